/*
 * Keeps a mail, its attachment rows and the link rows between them in step, by calling the row
 * classes of the three tables in one shared state. Storing goes from the mail to the attachment to
 * the link, because a link needs both ids; deleting reads the links first, because they alone lead
 * from a mail to its attachments. The writing methods each form one transaction, so a failure
 * leaves none of their rows behind. Reading and exporting commit nothing.
 */
#include "mail/MailXchangeMX.h"

#include "mail/AttachmentNames.h"
#include "mail/MailXchangeAttachmentFX.h"
#include "mail/MailXchangeFX.h"
#include "mail/MailXchangeXtabFX.h"

#include "framework/StateTransaction.h"
#include "framework/FileLog.h"

#include "platform/core/Exception.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QDir>
#include <QFileInfo>


namespace {

const QString AddMethod = QStringLiteral("TMailXchangeMX.Add");

// The text is dropped without an error when SilentLog() gives no log, so callers need not check
// for one.
void Debug(const QString &AMethod, const QString &AText)
{
    if (auto log = SilentLog())
        log->Add(TLogEntryType::letDebug, AMethod, AText);
}

const QString DeleteMethod = QStringLiteral("TMailXchangeMX.Delete");

} // namespace

int32_t TMailXchangeMX::Add(const TOrvantaMailParams &AMailParams)
{
    Debug(AddMethod, QStringLiteral("begin"));
    // The destructor writes "end" on a normal return and while an exception passes through, in
    // both cases after the state has been dropped.
    struct TEnd
    {
        ~TEnd() { Debug(AddMethod, QStringLiteral("end")); }
    } end;

    // Taken outside the try block, so that the handler has a state to drop whatever fails after
    // it.
    TXState state = TXState::Get(AddMethod);
    int32_t id = 0;
    try {
        // The mail is stored before its attachments, since its id goes into each link row.
        id = TMailXchangeFX::Add(state, AMailParams);
        if (!AMailParams.AttachmentFilenames.trimmed().isEmpty()) {
            ForEachAttachmentName(AMailParams.AttachmentFilenames, TAttachmentNameForm::anQuotesRemoved,
                                  [&](const QString &AName) {
                                      const QString quoted = u'"' + AName + u'"';
                                      // The mail is asked for the bare file name, so "C:/a/x.pdf,
                                      // C:/b/x.pdf" asks for "x.pdf" twice and the second file is
                                      // skipped as already present.
                                      if (!TMailXchangeAttachmentsFX::Exists(state, id, QFileInfo(AName).fileName())) {
                                          const int32_t attachment = TMailXchangeAttachmentsFX::Add(state, AName);
                                          // The store answers 0 for a file that does not exist;
                                          // linking that would leave a link row without an
                                          // attachment.
                                          if (attachment > 0) {
                                              Debug(AddMethod, QStringLiteral("Added attachment filename ") + quoted);
                                              TMailXchangeXtabFX::Add(state, id, attachment);
                                          }
                                      } else {
                                          Debug(AddMethod, QStringLiteral("Attachment filename ") + quoted
                                                               + QStringLiteral(" already existed in db"));
                                      }
                                  });
        }
    } catch (...) {
        // Passing false rolls back the mail row together with the attachments and links stored so
        // far, so no half-stored mail remains.
        TXState::Drop(state, false);
        throw;
    }
    TXState::Drop(state, true);
    return id;
}

int32_t TMailXchangeMX::AddAttachmentFile(int32_t AId, const QString &AAttachmentFilename)
{
    return InStateTransaction(QStringLiteral("TMailXchangeMX.AddAttachmentFile"), [&](TXState AState) {
        // A file that is not there is stored neither as an attachment nor as a link (the
        // store answers 0 for it), as Add does.
        const int32_t attachment = TMailXchangeAttachmentsFX::Add(AState, AAttachmentFilename);
        if (attachment > 0)
            TMailXchangeXtabFX::Add(AState, AId, attachment);
        return attachment;
    });
}

void TMailXchangeMX::Delete(int32_t AId)
{
    Debug(DeleteMethod, QStringLiteral("begin"));
    struct TEnd
    {
        ~TEnd() { Debug(DeleteMethod, QStringLiteral("end")); }
    } end;

    // The transaction covers all three tables; an exception in any step brings back the rows
    // deleted before it.
    InStateTransaction(DeleteMethod, [AId](TXState AState) {
        Debug(DeleteMethod, QStringLiteral("Deleting MailXchangeID: ") + QString::number(AId));
        {
            // The attachment ids can be found only through the link rows, so this pass must come
            // before those rows are deleted. The block closes the reading query before the delete
            // on the same table runs.
            TTemporaryInstance<TMailXchangeXtabFX> links(AState);
            links->Properties()->SetMailXchangeID(AId);
            links->Open();
            for (TDataSet *data = links->ActiveDataset(); !data->Eof(); data->Next())
                TMailXchangeAttachmentsFX::DeleteAttachmentFile(
                    AState, data->FieldByName(QStringLiteral("MailXchangeAttachmentID"))->AsInteger());
        }
        // The id set before Delete() limits the statement to this mail. Links go before the mail
        // row, so that no link is left naming a deleted mail.
        TTemporaryInstance<TMailXchangeXtabFX> removeLinks(AState);
        removeLinks->Properties()->SetMailXchangeID(AId);
        removeLinks->Delete();
        removeLinks->ExecSQL(false, true);
        TTemporaryInstance<TMailXchangeFX> removeMail(AState);
        removeMail->Properties()->SetID(AId);
        removeMail->Delete();
        removeMail->ExecSQL(false, true);
    });
    // Written after the transaction has ended, so this line is missing from the log when the
    // deletion failed.
    Debug(DeleteMethod, QStringLiteral("Deleted MailXchangeID: ") + QString::number(AId));
}

bool TMailXchangeMX::DeleteAttachmentFile(int32_t AId, const QString &AAttachmentFilename)
{
    return InStateTransaction(QStringLiteral("TMailXchangeMX.DeleteAttachmentFile"), [&](TXState AState) {
        // The ids are collected first and the query is released before the first delete, so that
        // rows are not removed from under the running read.
        QList<int32_t> attachments;
        {
            TTemporaryInstance<TMailXchangeAttachmentsFX> query(AState);
            query->SelectForAttachmentsFilename(AId, AAttachmentFilename);
            query->Open();
            for (TDataSet *data = query->ActiveDataset(); !data->Eof(); data->Next())
                attachments << data->FieldByName(QStringLiteral("ID"))->AsInteger();
        }
        for (int32_t attachment : attachments) {
            TMailXchangeAttachmentsFX::DeleteAttachmentFile(AState, attachment);
            // Links are removed by attachment id alone, whichever mail they name, since the
            // attachment row they point to is gone.
            TMailXchangeXtabFX::DeleteFileID(AState, attachment);
        }
        // Also reached when no attachment had that name: the list is then empty and nothing is
        // deleted.
        return true;
    });
}

void TMailXchangeMX::GetAttachments(int32_t AId, TClientDataSet *AClientDataset)
{
    TTemporaryInstance<TMailXchangeAttachmentsFX> query;
    query->SelectForAttachments(AId);
    query->Open();
    if (!AClientDataset)
        return;
    TDataSet *source = query->ActiveDataset();
    // The field definitions can be rebuilt only while the dataset is closed; rows and fields it
    // held before are lost.
    AClientDataset->Close();
    AClientDataset->FieldDefs().Clear();
    for (int i = 0; i < source->FieldCount(); ++i)
        AClientDataset->FieldDefs().Add(source->Fields(i)->FieldName(), source->Fields(i)->DataType(),
                                        source->Fields(i)->Size());
    AClientDataset->CreateDataSet();
    // Fields are copied by index, which works because the definitions were added in the order of
    // the source fields.
    for (source->First(); !source->Eof(); source->Next()) {
        AClientDataset->Append();
        for (int i = 0; i < source->FieldCount(); ++i)
            AClientDataset->Fields(i)->SetValue(source->Fields(i)->Value());
        AClientDataset->Post();
    }
    AClientDataset->First();
}

bool TMailXchangeMX::SaveAttachmentFile(int32_t AId, const QString &APath, const QString &AFilename)
{
    // Checked before a state is taken, so there is nothing to drop on this exit.
    if (APath.isEmpty())
        throw EInOutError(QStringLiteral("Unable to create directory"));
    QDir().mkpath(APath);
    TXState state = TXState::Get(QStringLiteral("TMailXchangeMX.SaveAttachmentFile"));
    try {
        const bool saved = TMailXchangeAttachmentsFX::SaveAttachmentFile(state, AId, APath, AFilename);
        // The answer is held in a variable so that the state goes back before returning; false,
        // because there is nothing to commit.
        TXState::Drop(state, false);
        return saved;
    } catch (...) {
        TXState::Drop(state, false);
        throw;
    }
}
