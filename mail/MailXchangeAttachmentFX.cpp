/*
 * Keeps attachment files as database rows: it stores a file's bytes, looks them up by mail and
 * name, writes them back to disk and deletes them. Each static method works through a temporary
 * query object on the caller's state. Both lookups use SelectForAttachmentsFilename, which extends
 * the statement built by SelectForAttachments. That statement joins through MailXchangeXtab, and
 * Add does not write the link, so a new row is found by mail only once the link exists.
 */
#include "mail/MailXchangeAttachmentFX.h"

#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QFile>
#include <QFileInfo>

TMailXchangeAttachmentsFX::TMailXchangeAttachmentsFX(TComponent *AOwner, TXState AState)
    : TBaseMailXchangeAttachmentsFX(AOwner, AState, StaticClassName())
{
}

int32_t TMailXchangeAttachmentsFX::Add(TXState AState, const QString &AFilename)
{
    QString fileName = AFilename;
    // Names in an attachment list may be quoted: "/tmp/a b.pdf" with its quotes becomes the bare
    // path, which the file system can find.
    fileName.remove(u'"');
    QFile file(fileName);
    if (!file.exists())
        return 0;
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // The whole file is read before the query is made, so a file that cannot be opened raises
    // before any row is begun.
    const QByteArray content = file.readAll();

    TTemporaryInstance<TMailXchangeAttachmentsFX> query(AState);
    // A new attachment opens on no row (identities start at 1).
    query->Properties()->SetID(0);
    TDataSet *client = query->Client();
    client->Open();
    client->Insert();
    client->FieldByName(QStringLiteral("Filename"))->SetAsString(QFileInfo(fileName).fileName());
    client->FieldByName(QStringLiteral("AttachmentBinary"))->SetAsBytes(content);
    client->Post();
    query->Client()->ApplyUpdates(0);
    // The identity is asked for after ApplyUpdates, since the database assigns it when the row is
    // stored.
    int32_t id = 0;
    query->GetIdentity(id, false);
    return id;
}

bool TMailXchangeAttachmentsFX::Exists(TXState AState, int32_t AId, const QString &AFilename)
{
    TTemporaryInstance<TMailXchangeAttachmentsFX> query(AState);
    query->SelectForAttachmentsFilename(AId, AFilename);
    query->Open();
    return !query->ActiveDataset()->IsEmpty();
}

bool TMailXchangeAttachmentsFX::SaveAttachmentFile(TXState AState, int32_t AId, const QString &APath,
                                                   const QString &AFilename)
{
    // The name is appended to APath as it stands, so "/tmp/m/" with "../x" would name a file in
    // /tmp.
    if (AFilename.isEmpty() || AFilename == u'.' || AFilename == QLatin1String("..") || AFilename.contains(u'/')
        || AFilename.contains(u'\\'))
        return false;
    TTemporaryInstance<TMailXchangeAttachmentsFX> query(AState);
    query->SelectForAttachmentsFilename(AId, AFilename);
    query->Open();
    TDataSet *data = query->ActiveDataset();
    if (data->IsEmpty())
        return false;
    // The content is fetched before the file is opened, because opening truncates it; when no
    // attachment is found, an existing file keeps its content.
    const QByteArray content = data->FieldByName(QStringLiteral("AttachmentBinary"))->AsBytes();
    const QString fileName = APath + AFilename;
    QFile file(fileName);
    // A short write counts as a failure. The flush brings out errors on buffered bytes, such as a
    // full disk, while they can still be raised; closing in the destructor could not report them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()
        || !file.flush())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    return true;
}

bool TMailXchangeAttachmentsFX::DeleteAttachmentFile(TXState AState, int32_t AAttachmentID)
{
    TTemporaryInstance<TMailXchangeAttachmentsFX> remove(AState);
    remove->Properties()->SetID(AAttachmentID);
    remove->Delete();
    remove->ExecSQL(false, true);
    return true;
}

void TMailXchangeAttachmentsFX::SelectForAttachments(int32_t AMailXChangeID)
{
    ClearSQL(false);
    TStringListFX &sql = SelectSQL();
    sql.BeginUpdate();
    sql.Add(*this, QStringLiteral("SelectForAttachments"), QStringLiteral("SELECT MailXchangeAttachments.*"));
    sql.Add(QStringLiteral("FROM MailXchangeAttachments (NOLOCK)"));
    sql.Add(QStringLiteral("INNER JOIN MailXchangeXtab (NOLOCK) ON MailXchangeXtab.MailXchangeAttachmentID = "
                           "MailXchangeAttachments.ID"));
    sql.Add(QStringLiteral("INNER JOIN MailXchange (NOLOCK) ON MailXchange.ID = MailXchangeXtab.MailXchangeID"));
    // The ID is an integer, so it can go into the text directly. This condition must stay last, as
    // SelectForAttachmentsFilename adds its AND after it.
    sql.Add(QStringLiteral("WHERE MailXchange.ID = ") + QString::number(AMailXChangeID));
    sql.EndUpdate();
}

void TMailXchangeAttachmentsFX::SelectForAttachmentsFilename(int32_t AMailXChangeID, const QString &AFilename)
{
    SelectForAttachments(AMailXChangeID);
    SelectSQL().Add(QStringLiteral("AND MailXchangeAttachments.Filename = :Filename"));
    CreateSQL();
    // The name is bound as a parameter, so a quote in a file name cannot break the statement.
    ParamByName(QStringLiteral("Filename")).SetAsString(AFilename);
}
