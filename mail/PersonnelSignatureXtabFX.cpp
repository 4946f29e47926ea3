/*
 * Reads and changes the user-to-signature links through short-lived instances working in the
 * caller's state. Each operation sets the key properties it needs, and the set of keys decides the
 * reach: both keys mean one link, the signature key alone means the links of all its users.
 */
#include "mail/PersonnelSignatureXtabFX.h"

#include "platform/data/DataSet.h"

TPersonnelSignatureXtabFX::TPersonnelSignatureXtabFX(TComponent *AOwner, TXState AState)
    : TBasePersonnelSignatureXtabFX(AOwner, AState, StaticClassName())
{
}

void TPersonnelSignatureXtabFX::Add(TXState AState, int32_t AUserIDNumber, int32_t ASignatureID)
{
    // This check keeps a single row per user and signature, which LinkCount relies on when it
    // takes rows for users.
    if (Exists(AState, AUserIDNumber, ASignatureID))
        return;
    TTemporaryInstance<TPersonnelSignatureXtabFX> insert(AState);
    insert->Insert();
    insert->Properties()->SetFK_UserIDNumber(AUserIDNumber);
    insert->Properties()->SetFK_SignatureID(ASignatureID);
    insert->ExecSQL(false, true);
}

bool TPersonnelSignatureXtabFX::Exists(TXState AState, int32_t AUserIDNumber, int32_t ASignatureID)
{
    TTemporaryInstance<TPersonnelSignatureXtabFX> query(AState);
    query->Properties()->SetFK_UserIDNumber(AUserIDNumber);
    query->Properties()->SetFK_SignatureID(ASignatureID);
    query->Open();
    return !query->ActiveDataset()->IsEmpty();
}

void TPersonnelSignatureXtabFX::Remove(TXState AState, int32_t AUserIDNumber, int32_t ASignatureID)
{
    TTemporaryInstance<TPersonnelSignatureXtabFX> remove(AState);
    remove->Properties()->SetFK_UserIDNumber(AUserIDNumber);
    // Both keys are needed: with the user alone, the deletion would take that user's other links
    // too.
    remove->Properties()->SetFK_SignatureID(ASignatureID);
    remove->Delete();
    remove->ExecSQL(false, true);
}

void TPersonnelSignatureXtabFX::RemoveAll(TXState AState, int32_t ASignatureID)
{
    TTemporaryInstance<TPersonnelSignatureXtabFX> remove(AState);
    // No user key is set, so the links of all users match.
    remove->Properties()->SetFK_SignatureID(ASignatureID);
    remove->Delete();
    remove->ExecSQL(false, true);
}

int TPersonnelSignatureXtabFX::LinkCount(TXState AState, int32_t ASignatureID)
{
    TTemporaryInstance<TPersonnelSignatureXtabFX> query(AState);
    query->Properties()->SetFK_SignatureID(ASignatureID);
    query->Open();
    // Counted in AState, so DeleteSignature sees the link it has just removed as gone.
    return query->ActiveDataset()->RecordCount();
}
