// The libcurl transport against a real SMTP server on the loopback address.
#include "mail/SmtpTransport.h"

#include "support/SmtpTestServer.h"

#include "services/RecordingLog.h"

#include <QJsonArray>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString User = QStringLiteral("frontdesk");
// The same pair goes to the client parameters and to the servers that check a login, so the two
// sides differ only in the wrong-login test, which gives its server another password on purpose.
const QString Password = QStringLiteral("Pw-7f3e!secret");

// The password in every form a login could carry it.
QList<QByteArray> SecretForms()
{
    const QByteArray user = User.toUtf8();
    const QByteArray password = Password.toUtf8();
    // Tests pick forms by index, so keep the order: 0 is the raw password, 1 its Base64 as AUTH
    // LOGIN sends it, 2 the Base64 of NUL, user, NUL, password as AUTH PLAIN sends it, 3 the same
    // with the user name also in front. The NULs are added as single characters because a C string
    // would end at them.
    return {password, password.toBase64(), (QByteArray(1, '\0') + user + '\0' + password).toBase64(),
            (user + '\0' + user + '\0' + password).toBase64()};
}

// Covers the three texts a result carries back to the caller, each against every form. EXPECT
// rather than ASSERT lets one run report all the texts that hold a secret.
void ExpectNoSecret(const TSmtpResult &result)
{
    for (const QByteArray &secret : SecretForms()) {
        const QString text = QString::fromUtf8(secret);
        EXPECT_FALSE(result.ErrorText.contains(text)) << result.ErrorText.toStdString();
        EXPECT_FALSE(result.ServerReply.contains(text)) << result.ServerReply.toStdString();
        EXPECT_FALSE(result.VerificationText.contains(text)) << result.VerificationText.toStdString();
    }
}

// Searches the server's record of the connection chunk by chunk, so a needle that spans two chunks
// does not count as found. Chunks that came under TLS are searched in their decrypted form, and
// their Tls flag tells them apart.
bool WireHolds(const SmtpTestServer &server, const QByteArray &needle, bool *onlyUnderTls = nullptr)
{
    bool found = false;
    // Starts as true and stays true when the needle is not found at all. Callers therefore check
    // the return value as well before they rely on the flag.
    if (onlyUnderTls)
        *onlyUnderTls = true;
    for (const SmtpTestServer::Chunk &chunk : server.Wire()) {
        if (chunk.Data.contains(needle)) {
            // The loop goes on after a hit, because a later chunk may hold the same needle in
            // clear and must still turn the flag to false.
            found = true;
            if (onlyUnderTls && !chunk.Tls)
                *onlyUnderTls = false;
        }
    }
    return found;
}

// The body tries out SMTP's dot rule. On the wire ".a line" becomes "..a line", "..and" becomes
// "...and" and the lone "." becomes "..". Sent undoubled, that lone dot would end the DATA phase,
// and the "end" line after it would be missing from the mail.
const QByteArray Message = "From: Front Desk <front@hotel.example>\r\n"
                           "To: guest@example.com\r\n"
                           "Subject: Your stay\r\n"
                           "\r\n"
                           "Dear guest,\r\n"
                           ".a line that starts with a dot\r\n"
                           "..and one with two\r\n"
                           ".\r\n"
                           "end\r\n";

// With the defaults the server gets no login to check, refuses no recipient and shows the
// certificate for the right host. Each test then names just what differs.
SmtpTestServer::Options Server(const QString &mode, const QString &user = {}, const QString &password = {},
                               const QStringList &refuse = {}, bool otherHostCertificate = false)
{
    SmtpTestServer::Options options;
    options.Mode = mode;
    options.User = user;
    options.Password = password;
    options.Refuse = refuse;
    options.OtherHostCertificate = otherHostCertificate;
    return options;
}

// The extra CA file is set through a static function, so it outlasts any single transport. It is
// installed before each test and cleared afterwards; a test that clears it for one case has to put
// it back before the next case.
class SmtpTransportLoopback : public ::testing::Test
{
protected:
    void SetUp() override { TSmtpTransport::SetExtraCaFile(SmtpTestCertificates::Get().Bundle()); }
    void TearDown() override { TSmtpTransport::SetExtraCaFile(QString()); }

    // The check here is an EXPECT because a gtest ASSERT can only be used in a function that
    // returns void. A server that failed to start is still returned, so callers assert IsRunning()
    // themselves before using it. The caller owns the server, which ends with the caller's scope.
    std::unique_ptr<SmtpTestServer> Start(const SmtpTestServer::Options &options)
    {
        auto server = std::make_unique<SmtpTestServer>(options);
        EXPECT_TRUE(server->IsRunning()) << server->Error().toStdString();
        return server;
    }

    // Builds a complete, valid request with one recipient, which tests then change field by field.
    // Without login, the user name and password keep their defaults, and that is what makes the
    // transport treat the send as one without a login.
    static TSmtpParams Params(const SmtpTestServer &server, TclClientTlsMode mode, bool login)
    {
        TSmtpParams params;
        params.Host = QStringLiteral("127.0.0.1");
        params.Port = server.Port();
        params.TlsMode = mode;
        if (login) {
            params.UserName = User;
            params.Password = Password;
        }
        params.EnvelopeFrom = QStringLiteral("front@hotel.example");
        params.Recipients = {QStringLiteral("guest@example.com")};
        params.Message = Message;
        // Of the tests that build on these parameters, only the stalled-server test lowers this
        // limit, to 500 ms.
        params.TimeOutMs = 20000;
        return params;
    }
};

TEST_F(SmtpTransportLoopback, PlainDeliversToEveryEnvelopeRecipientWithDotLinesIntact)
{
    auto server = Start({});
    ASSERT_TRUE(server->IsRunning());
    TSmtpParams params = Params(*server, TclClientTlsMode::ctNone, false);
    // The message's To header names only the first of these, so the other two can reach the server
    // only through the envelope.
    params.Recipients = {"guest@example.com", "copy@example.com", "hidden@example.com"};
    QList<TSmtpStatus> statuses;
    // The callback writes into a local list by reference, so the list has to outlive the Send
    // call.
    params.OnStatus = [&](TSmtpStatus status) { statuses.append(status); };

    // The transport is a temporary that is destroyed at the end of this statement, so the checks
    // below look at the finished result and at what the server recorded.
    const TSmtpResult result = TCurlSmtpTransport().Send(params);

    ASSERT_TRUE(result.Success) << result.ErrorText.toStdString();
    EXPECT_EQ(result.Kind, TSmtpErrorKind::sekNone);
    EXPECT_EQ(result.TlsModeUsed, TclClientTlsMode::ctNone);
    EXPECT_FALSE(result.TlsActive);
    EXPECT_TRUE(result.VerificationText.isEmpty());
    // The comparison is exact in order and number. DetailedStatus keeps its default here, so
    // neither ssProgress nor the two disconnecting steps may show up.
    EXPECT_EQ(statuses, (QList<TSmtpStatus>{TSmtpStatus::ssResolving, TSmtpStatus::ssConnecting,
                                            TSmtpStatus::ssConnected, TSmtpStatus::ssTransferring,
                                            TSmtpStatus::ssDone}));
    const QList<QJsonObject> mails = server->Mails();
    // An ASSERT, because the lines below index the first mail and must not run on an empty list.
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["from"].toString(), "front@hotel.example");
    EXPECT_EQ(mails[0]["to"].toArray().toVariantList(),
              (QVariantList{"guest@example.com", "copy@example.com", "hidden@example.com"}));
    EXPECT_FALSE(mails[0]["tls"].toBool());
    EXPECT_TRUE(mails[0]["user"].isNull());
    // The client doubled the leading dots on the wire; the server took them off again.
    EXPECT_EQ(server->MailBytes(0), Message);
    EXPECT_TRUE(WireHolds(*server, "\r\n..a line that starts with a dot\r\n"));
}

// With DetailedStatus the send also tells the upload's progress and the closing of the
// connection, which sends QUIT; a failed send tells that its connection was closed too.
TEST_F(SmtpTransportLoopback, DetailedStatusTellsTheProgressAndTheClosingWithItsQuit)
{
    struct Case
    {
        const char *name;
        QStringList recipients;
        QList<TSmtpStatus> statuses; // ssProgress told once or more is shown once
    };
    // The refusal answers the recipient command, before any message data is sent, so the second
    // list goes from ssConnected straight to the closing steps. Whether a case should succeed is
    // read from its list: it should if ssDone is in it.
    const Case cases[] = {
        {"delivered", {"guest@example.com"},
         {TSmtpStatus::ssResolving, TSmtpStatus::ssConnecting, TSmtpStatus::ssConnected, TSmtpStatus::ssTransferring,
          TSmtpStatus::ssProgress, TSmtpStatus::ssDone, TSmtpStatus::ssDisconnecting, TSmtpStatus::ssDisconnected}},
        {"refused", {"nobody@example.com"},
         {TSmtpStatus::ssResolving, TSmtpStatus::ssConnecting, TSmtpStatus::ssConnected, TSmtpStatus::ssDisconnecting,
          TSmtpStatus::ssDisconnected}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same kind of server, which refuses one recipient. The "delivered"
        // case simply does not write to that one.
        auto server = Start(Server("reject", {}, {}, {"nobody@example.com"}));
        ASSERT_TRUE(server->IsRunning());
        TSmtpParams params = Params(*server, TclClientTlsMode::ctNone, false);
        params.Recipients = c.recipients;
        params.DetailedStatus = true;
        QList<TSmtpStatus> statuses;
        // Filled in from inside the callback, because only at the moment ssDisconnecting is told
        // can one see whether QUIT has already reached the server.
        bool quitBeforeClosing = false;
        params.OnStatus = [&](TSmtpStatus status) {
            if (status == TSmtpStatus::ssDisconnecting)
                quitBeforeClosing = WireHolds(*server, "QUIT");
            // Folds repeats of ssProgress only: transferring, progress, progress, progress, done
            // is kept as transferring, progress, done. Any other status told twice is appended
            // twice and makes the comparison fail.
            if (statuses.isEmpty() || statuses.last() != status || status != TSmtpStatus::ssProgress)
                statuses.append(status);
        };

        const TSmtpResult result = TCurlSmtpTransport().Send(params);

        EXPECT_EQ(result.Success, c.statuses.contains(TSmtpStatus::ssDone)) << result.ErrorText.toStdString();
        EXPECT_EQ(statuses, c.statuses);
        // A failed send's connection is already closed when its closing is told.
        if (c.statuses.contains(TSmtpStatus::ssDone)) {
            // For a delivered mail the closing must be announced before it happens, so QUIT may
            // not be on the wire yet.
            EXPECT_FALSE(quitBeforeClosing);
        }
        // The server may log the last chunk a moment after the client closed.
        for (int i = 0; i < 200 && !WireHolds(*server, "QUIT"); ++i)
            QThread::msleep(10);
        // The loop above waits at most 200 times 10 ms, that is 2 seconds, and stops as soon as
        // QUIT is there. This check decides the outcome, so a QUIT that never comes is a failure
        // and not an endless wait.
        EXPECT_TRUE(WireHolds(*server, "QUIT\r\n"));
    }
}

TEST_F(SmtpTransportLoopback, StartTlsWithLoginSendsThePasswordOnlyUnderTls)
{
    // ctNone and ctAutomatic with a login both run as STARTTLS required.
    for (const TclClientTlsMode mode : {TclClientTlsMode::ctNone, TclClientTlsMode::ctAutomatic,
                                        TclClientTlsMode::ctExplicit}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // A new server for each mode keeps the counts of mails and login attempts at one per send.
        auto server = Start(Server("starttls", User, Password));
        ASSERT_TRUE(server->IsRunning());
        TSmtpParams params = Params(*server, mode, true);
        params.Host = QStringLiteral("localhost");
        QList<TSmtpStatus> statuses;
        params.OnStatus = [&](TSmtpStatus status) { statuses.append(status); };

        const TSmtpResult result = TCurlSmtpTransport().Send(params);

        ASSERT_TRUE(result.Success) << result.ErrorText.toStdString();
        // "localhost" may have two addresses to try; each step is still told once.
        EXPECT_EQ(statuses, (QList<TSmtpStatus>{TSmtpStatus::ssResolving, TSmtpStatus::ssConnecting,
                                                TSmtpStatus::ssConnected, TSmtpStatus::ssTransferring,
                                                TSmtpStatus::ssDone}));
        // TlsModeUsed tells the mode that was carried out, not the one asked for, so all three
        // requested modes must report ctExplicit.
        EXPECT_EQ(result.TlsModeUsed, TclClientTlsMode::ctExplicit);
        EXPECT_TRUE(result.TlsActive);
        EXPECT_TRUE(result.VerificationText.contains("verified")) << result.VerificationText.toStdString();
        const QList<QJsonObject> mails = server->Mails();
        ASSERT_EQ(mails.size(), 1);
        EXPECT_TRUE(mails[0]["tls"].toBool());
        // SASL on: the strongest the server offers (LOGIN and PLAIN here).
        EXPECT_EQ(mails[0]["mechanism"].toString(), "PLAIN");
        EXPECT_EQ(mails[0]["user"].toString(), User);
        EXPECT_EQ(mails[0]["password"].toString(), Password);
        const QList<QJsonObject> attempts = server->LoginAttempts();
        // Exactly one attempt: the login must not be tried first in clear or with another
        // mechanism.
        ASSERT_EQ(attempts.size(), 1);
        EXPECT_TRUE(attempts[0]["tls"].toBool());
        bool onlyUnderTls = false;
        // Form 2 is what AUTH PLAIN puts on the wire. Finding it shows that the login really
        // travelled, without which the TLS flag below would say nothing.
        EXPECT_TRUE(WireHolds(*server, SecretForms()[2], &onlyUnderTls));
        EXPECT_TRUE(onlyUnderTls);
        // Searches the TLS chunks too. AUTH PLAIN carries Base64, so the raw password must not
        // turn up anywhere, even encrypted.
        EXPECT_FALSE(WireHolds(*server, Password.toUtf8()));
        ExpectNoSecret(result);
    }
}

TEST_F(SmtpTransportLoopback, AutomaticWithoutLoginTakesStartTlsOnlyWhereOffered)
{
    struct Case {
        const char *mode;
        bool tls;
    };
    // The two rows differ only in what the server offers. The same request must end encrypted in
    // the first and in clear in the second.
    for (const Case &c : {Case{"starttls", true}, Case{"plain", false}}) {
        SCOPED_TRACE(c.mode);
        auto server = Start(Server(c.mode));
        ASSERT_TRUE(server->IsRunning());

        const TSmtpResult result = TCurlSmtpTransport().Send(Params(*server, TclClientTlsMode::ctAutomatic, false));

        ASSERT_TRUE(result.Success) << result.ErrorText.toStdString();
        // Unlike a send with a login, the mode stays ctAutomatic in both cases. Only TlsActive
        // tells the caller whether the mail went encrypted.
        EXPECT_EQ(result.TlsModeUsed, TclClientTlsMode::ctAutomatic);
        EXPECT_EQ(result.TlsActive, c.tls);
        // A verdict about the certificate exists exactly when TLS was used, since a plain
        // connection shows no certificate.
        EXPECT_EQ(result.VerificationText.isEmpty(), !c.tls);
        const QList<QJsonObject> mails = server->Mails();
        ASSERT_EQ(mails.size(), 1);
        EXPECT_EQ(mails[0]["tls"].toBool(), c.tls);
    }
}

// Without a TLS setting and without a login, STARTTLS is taken whenever the server offers it.
// A certificate that does not verify still carries the mail encrypted (as mail servers do
// among themselves), and the verdict says so; the process log gets it too.
TEST_F(SmtpTransportLoopback, NoTlsSettingWithoutLoginTakesStartTlsWheneverOffered)
{
    // The first two flags set the scene: which certificate the server shows and whether its
    // authority is known to the client. The last two are the expected outcome: whether the mail
    // goes encrypted and whether the verdict is a good one.
    struct Case {
        const char *name;
        const char *mode;
        bool otherHost;
        bool trustTestCertificates;
        bool tls;
        bool verified;
    };
    const Case cases[] = {
        {"offered, verified", "offer", false, true, true, true},
        {"required by the server, verified", "starttls", false, true, true, true},
        {"offered, certificate for another host", "offer", true, true, true, false},
        {"offered, certificate of no trusted authority", "offer", false, false, true, false},
        {"not offered", "plain", false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto server = Start(Server(c.mode, {}, {}, {}, c.otherHost));
        ASSERT_TRUE(server->IsRunning());
        if (!c.trustTestCertificates)
            TSmtpTransport::SetExtraCaFile(QString());
        // Created before the send so that its log lines land here, and anew for each case so that
        // the line count below belongs to one send.
        TRecordingLog log;
        QList<TSmtpStatus> statuses;
        TSmtpParams params = Params(*server, TclClientTlsMode::ctNone, false);
        params.Host = QStringLiteral("localhost");
        params.OnStatus = [&](TSmtpStatus status) { statuses.append(status); };

        const TSmtpResult result = TCurlSmtpTransport().Send(params);
        // Put back right after the send and before the first ASSERT, which would leave the test.
        // The next case counts on the test certificates being trusted again.
        TSmtpTransport::SetExtraCaFile(SmtpTestCertificates::Get().Bundle());

        ASSERT_TRUE(result.Success) << result.ErrorText.toStdString();
        EXPECT_EQ(result.TlsModeUsed, TclClientTlsMode::ctNone);
        EXPECT_EQ(result.TlsActive, c.tls);
        // Each step once, also where the first handshake refused the certificate.
        EXPECT_EQ(statuses, (QList<TSmtpStatus>{TSmtpStatus::ssResolving, TSmtpStatus::ssConnecting,
                                                TSmtpStatus::ssConnected, TSmtpStatus::ssTransferring,
                                                TSmtpStatus::ssDone}));
        const QList<QJsonObject> mails = server->Mails();
        // One mail also where the certificate was refused at first: going on without a verified
        // certificate must not deliver twice.
        ASSERT_EQ(mails.size(), 1);
        EXPECT_EQ(mails[0]["tls"].toBool(), c.tls);
        if (c.tls) {
            bool onlyUnderTls = false;
            // The sender command is looked for because it opens the mail transaction. If it shows
            // up under TLS only, the send did not fall back to a clear connection after the
            // certificate was refused.
            EXPECT_TRUE(WireHolds(*server, "MAIL FROM", &onlyUnderTls));
            EXPECT_TRUE(onlyUnderTls);
        }
        if (!c.tls) {
            EXPECT_TRUE(result.VerificationText.isEmpty()) << result.VerificationText.toStdString();
            EXPECT_TRUE(log.Lines.isEmpty()) << log.Lines.join('\n').toStdString();
        } else if (c.verified) {
            EXPECT_TRUE(result.VerificationText.startsWith("The server's certificate is verified"))
                << result.VerificationText.toStdString();
            // A verified certificate is no reason for a log entry. Only the unverified case below
            // writes one.
            EXPECT_TRUE(log.Lines.isEmpty()) << log.Lines.join('\n').toStdString();
        } else {
            EXPECT_TRUE(result.VerificationText.startsWith("The server's certificate is not trusted"))
                << result.VerificationText.toStdString();
            EXPECT_TRUE(result.VerificationText.contains("went encrypted without a verified certificate"))
                << result.VerificationText.toStdString();
            ASSERT_EQ(log.Lines.size(), 1);
            // The log line is the method's name followed by the very verdict the caller gets, so
            // the wording of the two cannot drift apart.
            EXPECT_EQ(log.Lines[0], "TCurlSmtpTransport.Send " + result.VerificationText);
        }
    }
}

// Where a setting asks for TLS, or a login travels, the certificate must verify, as before.
TEST_F(SmtpTransportLoopback, ATlsSettingOrALoginStillRequiresAVerifiedCertificate)
{
    struct Case {
        const char *name;
        TclClientTlsMode mode;
        bool login;
    };
    // Each row adds one thing to the send that went through above with the same kind of
    // certificate: a TLS mode or a login. Either one is enough to turn the unverified certificate
    // into a failure.
    const Case cases[] = {
        {"automatic", TclClientTlsMode::ctAutomatic, false},
        {"explicit", TclClientTlsMode::ctExplicit, false},
        {"no setting, with a login", TclClientTlsMode::ctNone, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto server = Start(Server("offer", User, Password, {}, true));
        ASSERT_TRUE(server->IsRunning());

        const TSmtpResult result = TCurlSmtpTransport().Send(Params(*server, c.mode, c.login));

        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.Kind, TSmtpErrorKind::sekTls);
        EXPECT_TRUE(result.VerificationText.startsWith("The server's certificate is not trusted"))
            << result.VerificationText.toStdString();
        // That word belongs to the verdict on a mail that went out despite its certificate.
        // Nothing was sent here, so the text must not claim it.
        EXPECT_FALSE(result.VerificationText.contains("encrypted")) << result.VerificationText.toStdString();
        EXPECT_TRUE(server->Mails().isEmpty());
        EXPECT_TRUE(server->LoginAttempts().isEmpty());
        // The send has to stop at the handshake, before the envelope's addresses are given to a
        // server that could not be verified.
        EXPECT_FALSE(WireHolds(*server, "MAIL FROM"));
        ExpectNoSecret(result);
    }
}

TEST_F(SmtpTransportLoopback, ALargeMessageArrivesWhole)
{
    auto server = Start(Server("implicit"));
    ASSERT_TRUE(server->IsRunning());
    TSmtpParams params = Params(*server, TclClientTlsMode::ctImplicit, false);
    // Grows to at least 3 MiB in lines of 76 characters plus CRLF, 78 bytes each, which makes
    // 40330 lines or 3145740 bytes. Each line begins with its own number in Base64, so a lost,
    // doubled or swapped piece shows in the comparison.
    QByteArray body;
    for (int i = 0; body.size() < 3 * 1024 * 1024; ++i)
        body += QByteArray::number(i).toBase64().leftJustified(76, 'x') + "\r\n";
    params.Message = "Subject: big\r\n\r\n" + body;

    const TSmtpResult result = TCurlSmtpTransport().Send(params);

    ASSERT_TRUE(result.Success) << result.ErrorText.toStdString();
    EXPECT_EQ(server->MailBytes(0), params.Message);
}

TEST_F(SmtpTransportLoopback, SaslOffLogsInWithAuthLogin)
{
    auto server = Start(Server("starttls", User, Password));
    ASSERT_TRUE(server->IsRunning());
    TSmtpParams params = Params(*server, TclClientTlsMode::ctExplicit, true);
    // The same server also offers PLAIN, which the test with SASL left on ends up using, so this
    // flag alone accounts for the other mechanism.
    params.UseSasl = false;

    const TSmtpResult result = TCurlSmtpTransport().Send(params);

    ASSERT_TRUE(result.Success) << result.ErrorText.toStdString();
    const QList<QJsonObject> mails = server->Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["mechanism"].toString(), "LOGIN");
    bool onlyUnderTls = false;
    // AUTH LOGIN sends the password as a Base64 line of its own, which is form 1 and not the
    // combined form that PLAIN uses.
    EXPECT_TRUE(WireHolds(*server, SecretForms()[1], &onlyUnderTls));
    EXPECT_TRUE(onlyUnderTls);
}

TEST_F(SmtpTransportLoopback, ImplicitTlsWithLoginDelivers)
{
    auto server = Start(Server("implicit", User, Password));
    ASSERT_TRUE(server->IsRunning());

    const TSmtpResult result = TCurlSmtpTransport().Send(Params(*server, TclClientTlsMode::ctImplicit, true));

    ASSERT_TRUE(result.Success) << result.ErrorText.toStdString();
    EXPECT_EQ(result.TlsModeUsed, TclClientTlsMode::ctImplicit);
    EXPECT_TRUE(result.TlsActive);
    EXPECT_FALSE(result.VerificationText.isEmpty());
    const QList<QJsonObject> mails = server->Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0]["tls"].toBool());
    EXPECT_EQ(mails[0]["user"].toString(), User);
    bool onlyUnderTls = false;
    // With implicit TLS the handshake comes before any SMTP command, so the login command may not
    // appear in a clear chunk.
    EXPECT_TRUE(WireHolds(*server, "AUTH", &onlyUnderTls));
    EXPECT_TRUE(onlyUnderTls);
}

TEST_F(SmtpTransportLoopback, LoginWithoutStartTlsOfferedFailsAndThePasswordNeverArrives)
{
    for (const TclClientTlsMode mode : {TclClientTlsMode::ctNone, TclClientTlsMode::ctAutomatic,
                                        TclClientTlsMode::ctExplicit}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // This server knows the login but offers no STARTTLS, so a client that put delivery first
        // could log in here in clear. All three modes must give up instead.
        auto server = Start(Server("auth", User, Password));
        ASSERT_TRUE(server->IsRunning());

        const TSmtpResult result = TCurlSmtpTransport().Send(Params(*server, mode, true));

        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.Kind, TSmtpErrorKind::sekTls);
        EXPECT_TRUE(result.ErrorText.contains("offers no STARTTLS")) << result.ErrorText.toStdString();
        EXPECT_TRUE(result.ErrorText.contains("login is only sent over TLS")) << result.ErrorText.toStdString();
        EXPECT_TRUE(server->LoginAttempts().isEmpty());
        EXPECT_TRUE(server->Mails().isEmpty());
        // Not even the command that opens a login may be sent. The loop below then rules out each
        // form of the password as well.
        EXPECT_FALSE(WireHolds(*server, "AUTH"));
        for (const QByteArray &secret : SecretForms())
            EXPECT_FALSE(WireHolds(*server, secret));
        ExpectNoSecret(result);
    }
}

TEST_F(SmtpTransportLoopback, AnUntrustedCertificateFailsTheSendAndNothingIsDelivered)
{
    struct Case {
        const char *name;
        bool otherHost;
        bool trustTestCertificates;
    };
    // Each row breaks one half of the certificate check: in the first the authority is known but
    // the host name is wrong, in the second the name is right but the authority is unknown.
    const Case cases[] = {
        {"certificate for another host", true, true},
        {"certificate of no trusted authority", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto server = Start(Server("starttls", User, Password, {}, c.otherHost));
        ASSERT_TRUE(server->IsRunning());
        if (!c.trustTestCertificates)
            TSmtpTransport::SetExtraCaFile(QString());

        const TSmtpResult result = TCurlSmtpTransport().Send(Params(*server, TclClientTlsMode::ctExplicit, true));

        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.Kind, TSmtpErrorKind::sekTls);
        EXPECT_TRUE(result.ErrorText.contains("certificate")) << result.ErrorText.toStdString();
        EXPECT_TRUE(result.VerificationText.contains("not trusted")) << result.VerificationText.toStdString();
        EXPECT_TRUE(server->Mails().isEmpty());
        EXPECT_TRUE(server->LoginAttempts().isEmpty());
        for (const QByteArray &secret : SecretForms())
            EXPECT_FALSE(WireHolds(*server, secret));
        ExpectNoSecret(result);
        // The checks since the send are all EXPECTs, which do not leave the test, so this line is
        // reached for each case. An ASSERT added above it would skip it.
        TSmtpTransport::SetExtraCaFile(SmtpTestCertificates::Get().Bundle());
    }
}

TEST_F(SmtpTransportLoopback, ARefusedRecipientFailsTheSendWithTheServersReply)
{
    auto server = Start(Server("reject", {}, {}, {"nobody@example.com"}));
    ASSERT_TRUE(server->IsRunning());
    TSmtpParams params = Params(*server, TclClientTlsMode::ctNone, false);
    // One good and one refused recipient: the whole send has to fail, and the good one must not
    // get the mail either.
    params.Recipients = {"guest@example.com", "nobody@example.com"};

    const TSmtpResult result = TCurlSmtpTransport().Send(params);

    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Kind, TSmtpErrorKind::sekRefused);
    EXPECT_TRUE(result.ErrorText.contains("550 5.1.1 <nobody@example.com>: Recipient address rejected"))
        << result.ErrorText.toStdString();
    // ServerReply begins with the bare reply code, whereas ErrorText only has to contain the reply
    // somewhere in its own wording.
    EXPECT_TRUE(result.ServerReply.startsWith("550 ")) << result.ServerReply.toStdString();
    EXPECT_TRUE(server->Mails().isEmpty());
}

TEST_F(SmtpTransportLoopback, AWrongLoginIsRefusedWithoutItsPasswordInTheTexts)
{
    // The server expects a different password, while its certificate is trusted, so the failure
    // can only come from the login step and is told apart from a TLS error.
    auto server = Start(Server("starttls", User, QStringLiteral("another one")));
    ASSERT_TRUE(server->IsRunning());

    const TSmtpResult result = TCurlSmtpTransport().Send(Params(*server, TclClientTlsMode::ctExplicit, true));

    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Kind, TSmtpErrorKind::sekAuthentication);
    EXPECT_TRUE(result.ErrorText.contains("535")) << result.ErrorText.toStdString();
    EXPECT_TRUE(server->Mails().isEmpty());
    ExpectNoSecret(result);
}

// The one real wait of these tests: the client keeps its own time.
TEST_F(SmtpTransportLoopback, AStalledServerTimesOut)
{
    auto server = Start(Server("stall"));
    ASSERT_TRUE(server->IsRunning());
    TSmtpParams params = Params(*server, TclClientTlsMode::ctNone, false);
    params.TimeOutMs = 500;

    const TSmtpResult result = TCurlSmtpTransport().Send(params);

    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Kind, TSmtpErrorKind::sekTimeOut);
    // The text quotes the limit that was set, so this string has to change together with TimeOutMs
    // above.
    EXPECT_TRUE(result.ErrorText.startsWith("The mail server did not answer in time (time-out 500 ms): ")) << result.ErrorText.toStdString();
    EXPECT_TRUE(server->Mails().isEmpty());
}

TEST_F(SmtpTransportLoopback, ANoServerAtThePortIsAConnectionError)
{
    // The inner block starts a server only to learn a port number and destroys it at the closing
    // brace. The port then has no listener, without the test having to guess a fixed number.
    int port = 0;
    {
        auto server = Start({});
        ASSERT_TRUE(server->IsRunning());
        port = server->Port();
    }
    TSmtpParams params;
    params.Host = QStringLiteral("127.0.0.1");
    params.Port = port;
    params.EnvelopeFrom = QStringLiteral("front@hotel.example");
    params.Recipients = {QStringLiteral("guest@example.com")};
    params.Message = Message;

    const TSmtpResult result = TCurlSmtpTransport().Send(params);

    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Kind, TSmtpErrorKind::sekConnection);
    EXPECT_FALSE(result.ErrorText.isEmpty());
}

// A plain TEST without the fixture, since no server and no certificates are needed when the
// request is turned down before connecting.
TEST(SmtpTransport, RefusesAnEnvelopeThatWouldWidenTheCommandsBeforeConnecting)
{
    struct Case {
        const char *name;
        QString from;
        QStringList to;
        QString host;
    };
    // Each row spoils one field. In the first, CRLF ends an SMTP command, so the rest would be
    // read as a second RCPT TO. In the second, ">" closes the address early and "SIZE=1" would
    // pass as a parameter of MAIL FROM. In the last, the slash would end the host part of a URL.
    const Case cases[] = {
        {"line break in a recipient", "a@b.example", {"a@b.example\r\nRCPT TO:<c@d.example>"}, "127.0.0.1"},
        {"angle bracket in the sender", "a@b.example> SIZE=1", {"c@d.example"}, "127.0.0.1"},
        {"blank in a recipient", "a@b.example", {"c @d.example"}, "127.0.0.1"},
        {"no recipient", "a@b.example", {}, "127.0.0.1"},
        {"empty recipient", "a@b.example", {""}, "127.0.0.1"},
        {"no host", "a@b.example", {"c@d.example"}, ""},
        {"a path in the host", "a@b.example", {"c@d.example"}, "evil.example/x?y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSmtpParams params;
        params.Host = c.host;
        params.Port = 1; // nothing listens there; a request error comes before any connection
        params.EnvelopeFrom = c.from;
        params.Recipients = c.to;
        QList<TSmtpStatus> statuses;
        params.OnStatus = [&](TSmtpStatus status) { statuses.append(status); };
        const TSmtpResult result = TCurlSmtpTransport().Send(params);
        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.Kind, TSmtpErrorKind::sekRequest) << result.ErrorText.toStdString();
        // The error may describe the bad value but must not carry its line break along.
        EXPECT_FALSE(result.ErrorText.contains('\r'));
        // ssResolving is the first step a send tells, so an empty list shows that no connection
        // was even begun.
        EXPECT_TRUE(statuses.isEmpty());
    }
}

} // namespace
