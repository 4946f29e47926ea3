#include "mail/RecordingSmtpTransport.h"

#include <gtest/gtest.h>

namespace {

// Gives a complete message to one recipient, so a test varies only the TLS mode and the login.
// Empty user and password mean no login.
TSmtpParams Params(TclClientTlsMode mode, const QString &user, const QString &password)
{
    TSmtpParams params;
    params.Host = QStringLiteral("mail.example");
    params.Port = 587;
    params.TlsMode = mode;
    params.UserName = user;
    params.Password = password;
    params.EnvelopeFrom = QStringLiteral("front@hotel.example");
    params.Recipients = {QStringLiteral("guest@example.com")};
    params.Message = "Subject: x\r\n\r\nbody\r\n";
    return params;
}

TEST(RecordingSmtpTransport, IsTheProcessTransportWhileItLivesAndRecordsWhereItWouldConnect)
{
    {
        // The inner block ends the recorder's life before the check on the libcurl transport
        // below.
        TSmtpRecorder recorder;
        const TSmtpResult result = TSmtpTransport::Create()->Send(Params(TclClientTlsMode::ctImplicit, {}, {}));
        EXPECT_TRUE(result.Success);
        // Stops the test here if nothing was recorded, because first() must not be called on an
        // empty list.
        ASSERT_EQ(recorder.Count(), 1);
        const TRecordedSmtpSend send = recorder.Sends().first();
        EXPECT_EQ(send.Url, "smtps://mail.example:587");
        EXPECT_EQ(send.TlsModeUsed, TclClientTlsMode::ctImplicit);
        EXPECT_FALSE(send.LogsIn);
        EXPECT_EQ(send.Params.Recipients, QStringList{"guest@example.com"});
        EXPECT_EQ(send.Params.Message, "Subject: x\r\n\r\nbody\r\n");
    }
    // Gone: the libcurl transport again.
    EXPECT_NE(dynamic_cast<TCurlSmtpTransport *>(TSmtpTransport::Create().get()), nullptr);
}

TEST(RecordingSmtpTransport, CredentialsRequireTlsWhateverTheMode)
{
    struct Case {
        TclClientTlsMode mode;
        QString user;
        QString password;
        TclClientTlsMode used;
        const char *url;
    };
    const Case cases[] = {
        {TclClientTlsMode::ctNone, {}, {}, TclClientTlsMode::ctNone, "smtp://mail.example:587"},
        {TclClientTlsMode::ctAutomatic, {}, {}, TclClientTlsMode::ctAutomatic, "smtp://mail.example:587"},
        {TclClientTlsMode::ctNone, "u", "p", TclClientTlsMode::ctExplicit, "smtp://mail.example:587"},
        {TclClientTlsMode::ctAutomatic, "u", "p", TclClientTlsMode::ctExplicit, "smtp://mail.example:587"},
        {TclClientTlsMode::ctNone, {}, "p", TclClientTlsMode::ctExplicit, "smtp://mail.example:587"},
        {TclClientTlsMode::ctExplicit, "u", "p", TclClientTlsMode::ctExplicit, "smtp://mail.example:587"},
        {TclClientTlsMode::ctImplicit, "u", "p", TclClientTlsMode::ctImplicit, "smtps://mail.example:587"},
    };
    TSmtpRecorder recorder;
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // One recorder serves all the cases; without Clear the count would grow and first() would
        // still show the first case.
        recorder.Clear();
        const TSmtpResult result = TSmtpTransport::Create()->Send(Params(c.mode, c.user, c.password));
        EXPECT_EQ(result.TlsModeUsed, c.used);
        ASSERT_EQ(recorder.Count(), 1);
        EXPECT_EQ(recorder.Sends().first().TlsModeUsed, c.used);
        EXPECT_EQ(recorder.Sends().first().Url, c.url);
        EXPECT_EQ(recorder.Sends().first().LogsIn, !c.user.isEmpty() || !c.password.isEmpty());
    }
}

TEST(RecordingSmtpTransport, AnswersTheScriptedErrorsInOrderThenSuccess)
{
    TSmtpRecorder recorder;
    // Scripted errors form a queue and each send uses up one: the first send is refused, the
    // second times out and the third finds the queue empty and succeeds.
    recorder.ScriptError(TSmtpErrorKind::sekRefused, "RCPT failed: 550", "550 no such user");
    recorder.ScriptError(TSmtpErrorKind::sekTimeOut, "time-out");
    QList<TSmtpStatus> statuses;
    TSmtpParams params = Params(TclClientTlsMode::ctNone, {}, {});
    params.OnStatus = [&](TSmtpStatus status) { statuses.append(status); };

    TSmtpResult result = TSmtpTransport::Create()->Send(params);
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Kind, TSmtpErrorKind::sekRefused);
    EXPECT_EQ(result.ServerReply, "550 no such user");
    result = TSmtpTransport::Create()->Send(params);
    EXPECT_EQ(result.Kind, TSmtpErrorKind::sekTimeOut);
    // Drops what the two failed sends reported, so the list compared below belongs to the
    // successful send alone.
    statuses.clear();
    result = TSmtpTransport::Create()->Send(params);
    EXPECT_TRUE(result.Success);
    EXPECT_EQ(statuses, (QList<TSmtpStatus>{TSmtpStatus::ssResolving, TSmtpStatus::ssConnecting,
                                            TSmtpStatus::ssConnected, TSmtpStatus::ssTransferring,
                                            TSmtpStatus::ssDone}));
    // Failed sends are recorded too.
    EXPECT_EQ(recorder.Count(), 3);
}

TEST(SmtpScrubSecret, RemovesThePasswordAndTheBase64FormsALoginSends)
{
    TSmtpParams params = Params(TclClientTlsMode::ctExplicit, "clerk", "S3cret!pw");
    // The PLAIN login sends an empty identity, the user and the password, parted by zero bytes, as
    // one Base64 text. The length is given because the text starts with a zero byte and would
    // otherwise count as empty: 1 + 5 + 1 + 9 = 16.
    const QString plain = QString::fromLatin1(QByteArray("\0clerk\0S3cret!pw", 16).toBase64());
    // The LOGIN method sends the password in Base64 by itself, which gives a text different from
    // the one above.
    const QString login = QString::fromLatin1(QByteArray("S3cret!pw").toBase64());
    const QString text = "a S3cret!pw b " + plain + " c " + login;
    const QString scrubbed = SmtpScrubSecret(text, params);
    EXPECT_FALSE(scrubbed.contains("S3cret!pw"));
    EXPECT_FALSE(scrubbed.contains(plain));
    EXPECT_FALSE(scrubbed.contains(login));
    // The password gives way to three stars and the text around it stays readable.
    EXPECT_TRUE(scrubbed.startsWith("a *** b"));
}

} // namespace
