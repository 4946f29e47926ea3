#pragma once

// The mail log's and the mail sender's tests: the login tests' demo database (its mail log
// empty), the settings in memory, a recording process log, a scripted dialog provider, and
// readers for what a send wrote (log rows) and sent (the parts of a message).

#include "mail/MaillogFX.h"

#include "tests/services/login/LoginFixture.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedDialogProvider.h"

#include <gtest/gtest.h>

#include <QMap>

namespace MailLogTest {

using namespace LoginTest;

// One part of a composed message: its header lines and its bytes decoded from base64.
struct TPart
{
    QByteArray Headers;
    QByteArray Bytes;
};

// The header block of a message (up to the first empty line).
inline QByteArray HeaderBlock(const QByteArray &AMessage)
{
    return AMessage.left(AMessage.indexOf("\r\n\r\n") + 2);
}

// The parts of a multipart message, in order.
inline QList<TPart> Parts(const QByteArray &AMessage)
{
    const qsizetype at = AMessage.indexOf("boundary=\"") + 10;
    const QByteArray boundary = "--" + AMessage.mid(at, AMessage.indexOf('"', at) - at);
    QList<TPart> parts;
    const QByteArray &joined = AMessage;
    qsizetype from = joined.indexOf(boundary + "\r\n");
    while (from >= 0) {
        from += boundary.size() + 2;
        const qsizetype end = joined.indexOf("\r\n" + boundary, from - 2);
        const QByteArray part = joined.mid(from, end - from + 2);
        const qsizetype blank = part.indexOf("\r\n\r\n");
        parts.append({part.left(blank + 2), QByteArray::fromBase64(part.mid(blank + 4).replace("\r\n", ""))});
        from = joined.indexOf(boundary + "\r\n", end + 2);
    }
    return parts;
}

// A mail-log row: column name -> value as text.
using TRow = QMap<QString, QString>;

class MailSenderFixture : public LoginFixture
{
protected:
    MailSenderFixture()
    {
        // Anna has a hotel address and both mail logins; the others have none.
        m_database.Execute("UPDATE Personel SET EMailHotel = ' u@h.example ', EmailPassword = 'mailpw-a', "
                           "EmailOffice365LoginUsername = 'a@o365.example', EmailOffice365LoginPassword = 'o365pw-a' "
                           "WHERE UserIDNumber = 1");
        ArmSignInDialog();
    }

    ~MailSenderFixture() override { CheckMailSecrets(); }

    void ArmSignInDialog()
    {
        Login()->OnSignInDialog = [](TObject *) { ADD_FAILURE() << "a send asked for the sign-in"; };
    }

    void SignInAnna()
    {
        ASSERT_EQ(Login()->Login(TKestraneAreaFunctions::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false),
                  TLoginError::erNone);
    }

    void Settings(std::initializer_list<std::pair<TSetting, QString>> AValues)
    {
        for (const auto &[setting, value] : AValues)
            m_settings.Values[setting] = value;
    }

    // The mail-log rows, oldest first.
    QList<TRow> Rows() const
    {
        static const QStringList columns = {
            "MaillogID", "DateStamp", "AttachmentFiles", "BCCAddress", "Body", "CCAddress", "ErrorMessage",
            "FromAddress", "Result", "Subject", "ToAddress", "MailType", "UserIDNumber", "SMTPServer",
            "SMTPUsername", "SMTPPassword", "SMTPPort", "SMTPTLSSSLMode", "SMTPUseAuthentication", "SMTPUseEHLO",
            "SMTPUseSASL"};
        QList<TRow> rows;
        for (const QString &column : columns) {
            const QStringList values = m_database.Column(
                QStringLiteral("SELECT ISNULL(CONVERT(varchar(4000), %1), '<null>') FROM Maillog ORDER BY MaillogID").arg(column));
            while (rows.size() < values.size())
                rows.append(TRow());
            for (qsizetype i = 0; i < values.size(); ++i)
                rows[i][column] = values[i];
        }
        return rows;
    }

    // Every text a send may have left: the process log, the silent reports, the error texts
    // the tests collected and the statements of the states used. None holds a password of
    // the tests, its base64 form, or the AUTH PLAIN form of the password with any account
    // the sends logged in with (the mail log's user names).
    void CheckMailSecrets()
    {
        QStringList texts = m_log.Lines + TMadExceptDebugHandler::RecordedReports() + ErrorTexts;
        TXState state = TXState::Get(QStringLiteral("TMailSender.SendSMTPMail - Maillog"), {}, false);
        for (const TraceEntry &entry : state->SQLConnection()->Trace().Entries())
            texts << entry.ToString();
        TXState::Drop(state, false);
        for (const QString &row : m_database.Column("SELECT ISNULL(ErrorMessage, '') + ISNULL(SMTPPassword, '') FROM Maillog"))
            texts << row;
        const QStringList users = m_database.Column(
            "SELECT DISTINCT SMTPUsername FROM Maillog WHERE ISNULL(SMTPUsername, '') <> ''");
        for (const QString &secret : MailPasswords) {
            QStringList forms = {secret, QString::fromLatin1(secret.toUtf8().toBase64())};
            for (const QString &user : users)
                forms << QString::fromLatin1(('\0' + user.toUtf8() + '\0' + secret.toUtf8()).toBase64());
            for (const QString &text : texts)
                for (const QString &form : forms)
                    EXPECT_FALSE(text.contains(form)) << text.toStdString();
        }
    }

    ScriptedDialogProvider m_dialogs;
    QStringList ErrorTexts;
    QStringList MailPasswords = {"pw-front", "nogui-pw", "caller-pw", "mailpw-a", "o365pw-a", "indy-pw"};
};

} // namespace MailLogTest
