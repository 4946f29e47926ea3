#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseMailXchangeAttachmentsFX.h"

#include <QString>

#include <cstdint>

// The attachment files of handed-over mails (table MailXchangeAttachments): the bare file
// name and the file's content; MailXchangeXtab links them to their mail.
class TMailXchangeAttachmentsFX : public TBaseMailXchangeAttachmentsFX
{
    ORVANTA_CLASS(TMailXchangeAttachmentsFX)
public:
    explicit TMailXchangeAttachmentsFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Stores the file AFilename (every double quote removed) in AState as a new row with
    // its name without folder and its bytes; the row's identity, or 0 (nothing stored) when
    // the file does not exist. A file that exists but cannot be read raises EFOpenError.
    static int32_t Add(TXState AState, const QString &AFilename);
    // Whether mail AId has an attachment named AFilename (SelectForAttachmentsFilename).
    static bool Exists(TXState AState, int32_t AId, const QString &AFilename);
    // Writes the content of mail AId's attachment AFilename to the file APath + AFilename
    // (APath ends with a path delimiter), replacing it; true when such an attachment was found
    // and written. The names come from other programs, so only a plain file name is taken: an
    // AFilename that is empty, "." or "..", or that holds "/" or "\", answers false and
    // writes nothing. A file that cannot be written raises EFCreateError.
    static bool SaveAttachmentFile(TXState AState, int32_t AId, const QString &APath, const QString &AFilename);
    // Deletes the attachment row AAttachmentID in AState; true once the delete has run.
    static bool DeleteAttachmentFile(TXState AState, int32_t AAttachmentID);

    // The attachments of a mail.
    void SelectForAttachments(int32_t AMailXChangeID);
    // The same, only those named AFilename (a parameter of the query).
    void SelectForAttachmentsFilename(int32_t AMailXChangeID, const QString &AFilename);
};
