#pragma once

#include "mail/MailTL.h"

#include "framework/BaseMX.h"

#include <cstdint>

// The mail-exchange store: a mail with its attachments, as the mail program reads them.
// Class methods; each takes its own state from the pool with a transaction, commits at the
// end, and rolls back when an exception leaves it (the exception passes on).
class TMailXchangeMX : public TBaseMX
{
    ORVANTA_CLASS(TMailXchangeMX)
public:
    using TBaseMX::TBaseMX;

    // Stores the mail (TMailXchangeFX::Add) and each listed attachment file once: the comma-
    // separated names are walked up to the first empty one, quotes removed; a name the mail
    // already has (compared without folder) is logged and skipped, a missing file is
    // skipped. Answers the mail's id.
    static int32_t Add(const TOrvantaMailParams &AMailParams);
    // Stores the file AAttachmentFilename and links it to mail AId, even when the mail has an
    // attachment of that name already; the new attachment's id. A file that does not exist
    // stores nothing and answers 0.
    static int32_t AddAttachmentFile(int32_t AId, const QString &AAttachmentFilename);
    // Deletes mail AId with its attachment rows and link rows, in one transaction. Process
    // log (debug): "begin", "Deleting MailXchangeID: <id>", "Deleted MailXchangeID: <id>",
    // and "end" also after an exception.
    static void Delete(int32_t AId);
    // Deletes mail AId's attachments named AAttachmentFilename with their link rows; true.
    static bool DeleteAttachmentFile(int32_t AId, const QString &AAttachmentFilename);
    // Reads mail AId's attachments on the default state and, when AClientDataset is given,
    // makes it a copy of them (the fields ID, Filename and AttachmentBinary).
    static void GetAttachments(int32_t AId, TClientDataSet *AClientDataset);
    // Creates the folder APath with its missing parents and writes mail AId's attachment
    // AFilename there (TMailXchangeAttachmentsFX::SaveAttachmentFile, whose answer it gives).
    // An empty APath raises EInOutError "Unable to create directory"; a folder that cannot be
    // created is not reported here (the write then fails). Nothing is committed.
    static bool SaveAttachmentFile(int32_t AId, const QString &APath, const QString &AFilename);

    void DiscardData() override {}
    bool ApplyData() override { return false; }

protected:
    TClientDataSet *GetMasterDataset() override { return nullptr; }
};
