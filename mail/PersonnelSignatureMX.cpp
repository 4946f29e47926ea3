/*
 * Keeps signatures and the users linked to them in step: signature rows are written through
 * TSignatureFX, links through TPersonnelSignatureXtabFX. Methods that write both hand one state to
 * both, so a row and its link share the same commit or rollback. The single-value lookups run a
 * temporary query, read its first row and turn a missing row into an empty text or 0. The lookups
 * by mail type take that result as the sign to try a second select.
 */
#include "mail/PersonnelSignatureMX.h"

#include "mail/PersonnelSignatureXtabFX.h"
#include "mail/SignatureFX.h"

#include "framework/StateTransaction.h"

#include "business/PersonnelFX.h"
#include "business/PersonnelTL.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QList>

namespace {

// FirstValue reads whichever column stands first, so passing this one or SignatureIDColumn decides
// whether a lookup yields a text or an id.
const QString SignatureColumn = QStringLiteral("Signature.Signature");
const QString SignatureIDColumn = QStringLiteral("Signature.SignatureID");

// The staff members of user type 1 (ordinary users), read in AState.
QList<int32_t> OrdinaryUsers(TXState AState)
{
    TTemporaryInstance<TPersonnelFX> query(AState);
    query->Properties()->SetUserTypeNumber(static_cast<int32_t>(TUserType::utOrdinary));
    query->Open();
    QList<int32_t> users;
    // The ids are gathered before anything is written, so callers insert while walking a plain
    // list, not an open query.
    for (TDataSet *data = query->ActiveDataset(); !data->Eof(); data->Next())
        users << data->FieldByName(QStringLiteral("UserIDNumber"))->AsInteger();
    return users;
}

// The first column of the selection's first row; empty without rows.
TField *FirstValue(TSignatureFX &AQuery)
{
    // The returned field belongs to AQuery's data set and must be used before AQuery is opened
    // again or goes away; FirstText and FirstNumber convert it at once.
    AQuery.Open();
    TDataSet *data = AQuery.ActiveDataset();
    return data->IsEmpty() ? nullptr : data->Fields(0);
}

QString FirstText(TSignatureFX &AQuery)
{
    TField *field = FirstValue(AQuery);
    return field ? field->AsString() : QString();
}

// Without rows the answer is 0, which GetSignatureID treats as "no signature".
int32_t FirstNumber(TSignatureFX &AQuery)
{
    TField *field = FirstValue(AQuery);
    return field ? field->AsInteger() : 0;
}

int SignatureCount(int32_t AUserIDNumber, int32_t AFormat)
{
    TTemporaryInstance<TSignatureFX> query;
    query->SelectForUserSignatures(SignatureIDColumn, AUserIDNumber, AFormat);
    query->Open();
    return query->ActiveDataset()->RecordCount();
}

} // namespace

void TPersonnelSignatureMX::AddSignature(TXState AState, int32_t AUserIDNumber, int32_t AFormat, int32_t AType,
                                         const QString &ATitle, const QString &AValue)
{
    // The signature comes first because the link needs its new id.
    const int32_t id = TSignatureFX::AddSignature(AState, AFormat, AType, ATitle, AValue);
    TPersonnelSignatureXtabFX::Add(AState, AUserIDNumber, id);
}

void TPersonnelSignatureMX::SetSignature(TXState AState, int32_t ASignatureID, int32_t AUserIDNumber,
                                         int32_t AFormat, int32_t AType, const QString &ATitle,
                                         const QString &AValue)
{
    // An update changes the one shared row, so every user linked to it sees the new text;
    // AUserIDNumber and AFormat matter only for a new signature.
    if (ASignatureID <= 0)
        AddSignature(AState, AUserIDNumber, AFormat, AType, ATitle, AValue);
    else
        TSignatureFX::UpdateSignature(AState, ASignatureID, AType, ATitle, AValue);
}

void TPersonnelSignatureMX::DeleteSignature(TXState AState, int32_t AUserIDNumber, int32_t ASignatureID)
{
    // The link must go before the count, and in the same state, or the user's own link would still
    // be counted and the row would stay. With users 5 and 8 linked, deleting for 5 leaves a count
    // of 1 and keeps the signature; deleting for 8 then leaves 0 and removes it.
    TPersonnelSignatureXtabFX::Remove(AState, AUserIDNumber, ASignatureID);
    if (TPersonnelSignatureXtabFX::LinkCount(AState, ASignatureID) == 0)
        TSignatureFX::RemoveSignature(AState, ASignatureID);
}

void TPersonnelSignatureMX::DeleteSignatureFromAllUsers(TXState AState, int32_t ASignatureID)
{
    // Links go before the row, so no link is left pointing at a removed signature.
    TPersonnelSignatureXtabFX::RemoveAll(AState, ASignatureID);
    TSignatureFX::RemoveSignature(AState, ASignatureID);
}

bool TPersonnelSignatureMX::CanDeleteSignature(int32_t ASignatureID)
{
    return TPersonnelSignatureXtabFX::LinkCount({}, ASignatureID) == 0;
}

bool TPersonnelSignatureMX::SignatureHasMultipleUsers(TXState AState, int32_t ASignatureID)
{
    return TPersonnelSignatureXtabFX::LinkCount(AState, ASignatureID) > 1;
}

void TPersonnelSignatureMX::AssignSignatureToAllUsers(int32_t ASignatureID)
{
    // All users share the one signature row. Add skips existing links, so a repeated run adds
    // nothing.
    InStateTransaction(QStringLiteral("TMailSignaturesMX.AssignSignatureToAllUsers"), [&](TXState AState) {
        for (int32_t user : OrdinaryUsers(AState))
            TPersonnelSignatureXtabFX::Add(AState, user, ASignatureID);
    });
}

void TPersonnelSignatureMX::CopySignatureToAllUserIndividually(int32_t ASignatureID, int32_t AUserIDNumber)
{
    const QString stateName = QStringLiteral("TPersonnelSignatureMX.CopySignatureToAllUserIndividually");
    InStateTransaction(stateName, [&](TXState AState) {
        for (int32_t user : OrdinaryUsers(AState)) {
            // This user is passed over: with ordinary users 3, 5 and 8 and AUserIDNumber 5, copies
            // go to 3 and 8 only.
            if (user == AUserIDNumber)
                continue;
            // The copy is made inside the loop so that each user gets a separate row; one copy
            // made before it would be shared, and an edit would reach everyone.
            const int32_t copy = TSignatureFX::CopySignature(AState, ASignatureID);
            TPersonnelSignatureXtabFX::Add(AState, user, copy);
        }
    });
}

QString TPersonnelSignatureMX::GetSignature(TXState AState, int32_t AUserIDNumber, int32_t AFormat)
{
    TTemporaryInstance<TSignatureFX> query(AState);
    query->SelectForUserSignatures(SignatureColumn, AUserIDNumber, AFormat);
    return FirstText(*query);
}

QString TPersonnelSignatureMX::GetSignature(int32_t AUserIDNumber, int32_t AFormat)
{
    return GetSignature(TXState(), AUserIDNumber, AFormat);
}

QString TPersonnelSignatureMX::GetSignature(int32_t AUserIDNumber, int32_t AFormat, TMailType AMailType)
{
    TTemporaryInstance<TSignatureFX> query;
    query->SelectForUserSignatures(SignatureColumn, AUserIDNumber, AFormat, static_cast<int32_t>(AMailType));
    QString signature = FirstText(*query);
    // A signature found with an empty text counts as none here and also leads to the second
    // select.
    if (signature.isEmpty()) {
        query->SelectForFirstSignature(SignatureColumn, AUserIDNumber, AFormat);
        signature = FirstText(*query);
    }
    return signature;
}

int32_t TPersonnelSignatureMX::GetSignatureID(int32_t AUserIDNumber, int32_t AFormat, TMailType AMailType)
{
    TTemporaryInstance<TSignatureFX> query;
    query->SelectForUserSignatures(SignatureIDColumn, AUserIDNumber, AFormat, static_cast<int32_t>(AMailType));
    int32_t id = FirstNumber(*query);
    // Only the id decides: a row found for the mail type ends the search whatever its text.
    if (id <= 0) {
        query->SelectForFirstSignature(SignatureIDColumn, AUserIDNumber, AFormat);
        id = FirstNumber(*query);
    }
    return id;
}

QString TPersonnelSignatureMX::GetSignatureWithID(int32_t ASignatureID)
{
    TTemporaryInstance<TSignatureFX> query;
    query->Properties()->SetSignatureID(ASignatureID);
    query->Open();
    // The row is tested first because the property is read from the current row.
    return query->ActiveDataset()->IsEmpty() ? QString() : query->Properties()->Signature();
}

bool TPersonnelSignatureMX::HasMultipleSignatures(int32_t AUserIDNumber, int32_t AFormat)
{
    // No mail type is passed to the count, so signatures for different mail types add up.
    return SignatureCount(AUserIDNumber, AFormat) > 1;
}

std::unique_ptr<TClientDataSet> TPersonnelSignatureMX::GetSignaturesDataset(int32_t AUserIDNumber, int32_t AFormat)
{
    auto dataset = std::make_unique<TClientDataSet>();
    // The fields must be defined before CreateDataSet, which builds the structure from them. The
    // rows are then copied, so the result outlives the query; a user without signatures gets the
    // fields and no rows.
    dataset->FieldDefs().Add(QStringLiteral("SignatureID"), TFieldType::ftInteger, 0);
    dataset->FieldDefs().Add(QStringLiteral("SignatureType"), TFieldType::ftInteger, 0);
    dataset->FieldDefs().Add(QStringLiteral("SignatureTitle"), TFieldType::ftString, 255);
    dataset->CreateDataSet();
    TTemporaryInstance<TSignatureFX> query;
    query->SelectForSignatureList(AUserIDNumber, AFormat);
    query->Open();
    for (TDataSet *data = query->ActiveDataset(); !data->Eof(); data->Next()) {
        dataset->Append();
        for (const QString &name : {QStringLiteral("SignatureID"), QStringLiteral("SignatureType"),
                                    QStringLiteral("SignatureTitle")})
            dataset->FieldByName(name)->SetValue(data->FieldByName(name)->Value());
        dataset->Post();
    }
    // Appending leaves the cursor on the last row; the caller starts at the first.
    dataset->First();
    return dataset;
}
