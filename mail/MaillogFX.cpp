/*
 * Writes the log of sent mails and reads it back, either as a list or as the body of a single row.
 * Adding and cleaning up run in the state of the caller, while the body is read without one. The
 * list method only prepares the SQL of its own object; the caller opens it afterwards.
 */
#include "mail/MaillogFX.h"

#include "business/LoginState.h"

#include "framework/DataComponents_StoredProc.h"

namespace {

const QString CleanupProcedure = QStringLiteral("MailLogCleanup");

} // namespace

TMaillogFX::TMaillogFX(TComponent *AOwner, TXState AState) : TBaseMaillogFX(AOwner, AState, StaticClassName())
{
}

void TMaillogFX::Add(TXState AState, const TMaillogRecord &AMaillog)
{
    ILoginState &login = GetLoginState();
    // The user number is asked for only after the login state has been checked, so a send without
    // a sign-in can be logged as well.
    const int32_t user = login.LoginState() == TLoginState::lsLoggedIn ? login.UserIDNumber() : 0;
    TTemporaryInstance<TMaillogFX> insert(AState);
    insert->Insert();
    TMaillogAccess *row = insert->Properties();
    row->SetBCCAddress(AMaillog.BCCAddress);
    row->SetBody(AMaillog.Body);
    row->SetCCAddress(AMaillog.CCAddress);
    row->SetErrorMessage(AMaillog.ErrorMessage);
    row->SetFromAddress(AMaillog.FromAddress);
    row->SetResult(AMaillog.Result);
    row->SetSubject(AMaillog.Subject);
    row->SetToAddress(AMaillog.ToAddress);
    row->SetUserIDNumber(user);
    row->SetAttachmentFiles(AMaillog.AttachmentFiles);
    row->SetSMTPPassword(QString());
    row->SetSMTPPort(AMaillog.SMTPPort);
    row->SetSMTPServer(AMaillog.SMTPServer);
    row->SetSMTPTLSSSLMode(AMaillog.SMTPTLSSSLMode);
    row->SetSMTPUseAuthentication(AMaillog.SMTPUseAuthentication);
    row->SetSMTPUseEHLO(AMaillog.SMTPUseEHLO);
    row->SetSMTPUsername(AMaillog.SMTPUsername);
    row->SetSMTPUseSASL(AMaillog.SMTPUseSASL);
    row->SetMailType(static_cast<int32_t>(AMaillog.MailType));
    insert->ExecSQL(false, true);
}

bool TMaillogFX::Cleanup(TXState AState)
{
    // Checked before the procedure object is built, since that needs a state to run in.
    if (!AState)
        return false;
    TExtStoredProc procedure(nullptr, CleanupProcedure, AState);
    procedure.ExecProc();
    return true;
}

QString TMaillogFX::GetMailBody(int32_t AMailLogID)
{
    TTemporaryInstance<TMaillogFX> query;
    // The id must be set before Open(), as it selects the row to read.
    query->Properties()->SetMaillogID(AMailLogID);
    query->Open();
    if (query->ActiveDataset()->IsEmpty())
        return QString();
    return query->Properties()->Body();
}

void TMaillogFX::SelectForMailLog(bool ASelectMailBody)
{
    QStringList lines = {QStringLiteral("SELECT"), QStringLiteral("Maillog.MaillogID,"), QStringLiteral("MailLog.DateStamp,"),
                         QStringLiteral("Maillog.BCCAddress,")};
    // Each column line brings its own comma, so this one can be left out without breaking the
    // list. Without it the result has no Body field to read.
    if (ASelectMailBody)
        lines << QStringLiteral("Maillog.Body,");
    // NOLOCK reads without waiting for transactions that are writing, so a row that is later
    // rolled back can appear in the list.
    lines << QStringLiteral("Maillog.CCAddress,") << QStringLiteral("Maillog.ErrorMessage,")
          << QStringLiteral("Maillog.FromAddress,") << QStringLiteral("Maillog.Result,") << QStringLiteral("Maillog.Subject,")
          << QStringLiteral("Maillog.ToAddress,") << QStringLiteral("Maillog.UserIDNumber,")
          << QStringLiteral("Maillog.AttachmentFiles,") << QStringLiteral("Maillog.SMTPPassword,")
          << QStringLiteral("Maillog.SMTPPort,") << QStringLiteral("Maillog.SMTPServer,")
          << QStringLiteral("Maillog.SMTPTLSSSLMode,") << QStringLiteral("Maillog.SMTPUseAuthentication,")
          << QStringLiteral("Maillog.SMTPUseEHLO,") << QStringLiteral("Maillog.SMTPUsername,")
          << QStringLiteral("Maillog.SMTPUseSASL,") << QStringLiteral("Maillog.Mailtype,")
          << QStringLiteral("Personel.UserIDCode") << QStringLiteral("FROM MailLog WITH (NOLOCK)")
          << QStringLiteral("INNER JOIN Personel WITH (NOLOCK) ON Personel.UserIDNumber = MailLog.UserIDNumber");
    // Clearing first lets the method be called again on the same object, with the other setting
    // too, without piling up a second statement.
    TStringListFX &select = SelectSQL();
    select.BeginUpdate();
    select.Clear();
    for (const QString &line : lines)
        select.Add(line);
    select.EndUpdate();
    SetOrderBySQL(QStringLiteral("ORDER BY MailLogID DESC"));
}
