/*
 * Writes and removes the rows that link mails to attachments, in the state of the caller, who also
 * decides on commit or rollback.
 */
#include "mail/MailXchangeXtabFX.h"

TMailXchangeXtabFX::TMailXchangeXtabFX(TComponent *AOwner, TXState AState)
    : TBaseMailXchangeXtabFX(AOwner, AState, StaticClassName())
{
}

void TMailXchangeXtabFX::Add(TXState AState, int32_t AMailXchangeID, int32_t AMailXchangeAttachID)
{
    TTemporaryInstance<TMailXchangeXtabFX> insert(AState);
    insert->Insert();
    insert->Properties()->SetMailXchangeID(AMailXchangeID);
    insert->Properties()->SetMailXchangeAttachmentID(AMailXchangeAttachID);
    insert->ExecSQL(false, true);
}

void TMailXchangeXtabFX::DeleteFileID(TXState AState, int32_t AAttachmentID)
{
    TTemporaryInstance<TMailXchangeXtabFX> remove(AState);
    // The attachment id is the sole condition, so its links go whichever mail they belong to.
    remove->Properties()->SetMailXchangeAttachmentID(AAttachmentID);
    remove->Delete();
    remove->ExecSQL(false, true);
}
