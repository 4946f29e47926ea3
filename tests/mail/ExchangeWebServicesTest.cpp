// The Exchange answer reader, the address rule and the answer cap of the HTTPS client, and the
// masking of the secrets in the forms a server echoes them in.
#include "mail/ExchangeWebServices.h"
#include "mail/CurlTls.h"
#include "mail/HttpsClient.h"

#include "support/HttpsTestServer.h"

#include <QScopeGuard>
#include <QUrl>

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Wraps ABody in a SOAP envelope. The prefixes m, t and h are bound to short made-up URIs, so the
// expected results hold only while the reader does not insist on the real Exchange namespaces.
// Without AVersion the header is empty, and the server description is then expected to be empty
// too.
QByteArray Answer(const QByteArray &ABody, bool AVersion = true)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header>"
           + QByteArray(AVersion ? "<h:ServerVersionInfo MajorVersion=\"15\" MinorVersion=\"1\" MajorBuildNumber=\"2507\" "
                                   "MinorBuildNumber=\"6\" xmlns:h=\"urn:t\"/>"
                                 : "")
           + "</s:Header><s:Body xmlns:m=\"urn:m\" xmlns:t=\"urn:t\">" + ABody + "</s:Body></s:Envelope>";
}

// One response message. The element is just called R, so what marks it as a response message for
// the reader is its ResponseClass attribute, not its name.
QByteArray Message(const char *AClass, const QByteArray &AInner = {})
{
    return "<m:R ResponseClass=\"" + QByteArray(AClass) + "\">" + AInner + "</m:R>";
}

// Runs whole answers through ReadExchangeAnswer. A Warning counts as success, while one Error
// message fails the answer even when a Success message stands before it. The error text is put
// together as code, colon, message, although the message comes first in the XML; a fault gives its
// faultstring with the outer blanks removed.
TEST(ExchangeAnswer, ReadsResultsAndErrors)
{
    const struct
    {
        const char *name;
        QByteArray body;
        bool ok;
        // Left empty in a failing row, it means that the answer could not be read at all; the test
        // then checks only the fixed beginning of the error text.
        QString error;
        // The four values expected of an accepted answer. The description is the version joined
        // with dots, as in 15.1.2507.6, and an attachment answer gives a new change key but no
        // item id.
        QString description, displayName, itemId, changeKey;
    } cases[] = {
        {"folder", Answer(Message("Success", "<m:Folders><t:Folder><t:DisplayName>Desk &amp; Co</t:DisplayName>"
                                             "</t:Folder></m:Folders>")),
         true, "", "15.1.2507.6", "Desk & Co", "", ""},
        {"a display name outside a folder is not the store's",
         Answer(Message("Success", "<t:DisplayName>Other</t:DisplayName>")), true, "", "15.1.2507.6", "", "", ""},
        {"item", Answer(Message("Success", "<t:ItemId Id=\"I1\" ChangeKey=\"K1\"/>")), true, "", "15.1.2507.6", "",
         "I1", "K1"},
        {"attachment", Answer(Message("Success", "<t:AttachmentId Id=\"A\" RootItemId=\"I1\" RootItemChangeKey=\"K2\"/>")),
         true, "", "15.1.2507.6", "", "", "K2"},
        {"warning", Answer(Message("Warning"), false), true, "", "", "", "", ""},
        {"error", Answer(Message("Success") + Message("Error", "<m:MessageText>No.</m:MessageText><m:ResponseCode>"
                                                               "ErrorAccessDenied</m:ResponseCode>")),
         false, "ErrorAccessDenied: No.", "15.1.2507.6", "", "", ""},
        {"error without texts", Answer(Message("Error")), false,
         "The Exchange service reported an error without a text.", "15.1.2507.6", "", "", ""},
        {"fault", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode>x"
                  "</faultcode><faultstring> Bad request. </faultstring></s:Fault></s:Body></s:Envelope>",
         false, "Bad request.", "", "", "", ""},
        {"no response message", Answer("<m:Nothing/>"), false,
         "The Exchange service's answer holds no response message.", "15.1.2507.6", "", "", ""},
        {"empty", "", false, "", "", "", "", ""},
        {"cut short", Answer(Message("Success")).left(120), false, "", "", "", "", ""},
        {"not XML", "{\"error\": 1}", false, "", "", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TExchangeAnswer answer = ReadExchangeAnswer(c.body);
        EXPECT_EQ(answer.Ok, c.ok);
        // The rest of such an error depends on the XML reader's own wording, so only the start is
        // compared. Three rows come here: the empty answer, the one cut after 120 bytes, which
        // ends inside the version element, and the JSON text.
        if (!c.ok && c.error.isEmpty())
            EXPECT_TRUE(answer.Error.startsWith("The Exchange service's answer cannot be read")) << answer.Error.toStdString();
        else
            EXPECT_EQ(answer.Error, c.error);
        // These fields are compared for accepted answers only; a failing row's description is not
        // looked at.
        if (c.ok) {
            EXPECT_EQ(answer.ServerDescription, c.description);
            EXPECT_EQ(answer.DisplayName, c.displayName);
            EXPECT_EQ(answer.ItemId, c.itemId);
            EXPECT_EQ(answer.ChangeKey, c.changeKey);
        }
    }
}

// The requests are checked as text. Subject, body and recipient name carry characters that are
// special in XML, so a value written without escaping would break the request or change its
// structure.
TEST(ExchangeRequests, WriteOnlyTheRecipientsThereAreAndEscapeTexts)
{
    TExchangeMessage message;
    message.Subject = QStringLiteral("<b>&</b>");
    // The sequence "]]>" may not stand in XML character data, so its ">" has to be escaped as
    // well.
    message.Body = QStringLiteral("]]> \"x\"");
    // Only To is filled, so the elements for Cc and Bcc have to be left out altogether, not
    // written empty.
    message.To = {{QStringLiteral("A <B>"), QStringLiteral("a@b.example")}};
    // An empty second argument means no impersonation, which the missing ExchangeImpersonation
    // element shows below.
    const QString item = QString::fromUtf8(ExchangeRequest::CreateItem(message, QString()));
    EXPECT_TRUE(item.contains("<t:Subject>&lt;b&gt;&amp;&lt;/b&gt;</t:Subject>")) << item.toStdString();
    EXPECT_TRUE(item.contains("<t:Name>A &lt;B&gt;</t:Name><t:EmailAddress>a@b.example</t:EmailAddress>"));
    EXPECT_TRUE(item.contains("<t:Body BodyType=\"Text\">]]&gt; &quot;x&quot;</t:Body>")) << item.toStdString();
    EXPECT_FALSE(item.contains("CcRecipients"));
    EXPECT_FALSE(item.contains("BccRecipients"));
    EXPECT_FALSE(item.contains("ExchangeImpersonation"));
    // With a mailbox address as the last argument the request names that mailbox in its
    // impersonation header.
    const QString impersonated = QString::fromUtf8(ExchangeRequest::SendItem("I", "K", "box@hotel.example"));
    EXPECT_TRUE(impersonated.contains("<t:ExchangeImpersonation><t:ConnectingSID><t:SmtpAddress>box@hotel.example"
                                      "</t:SmtpAddress></t:ConnectingSID></t:ExchangeImpersonation>"))
        << impersonated.toStdString();
}

// The rule takes blanks around the address and a scheme in capitals, but refuses another scheme, a
// missing scheme, a missing host and an empty text.
TEST(HttpsClient, OnlyHttpsAddressesAreSent)
{
    const struct
    {
        QString url;
        bool https;
    } cases[] = {{"https://outlook.office365.com/EWS/Exchange.asmx", true},
                 {" https://localhost:8443/token ", true},
                 {"http://outlook.office365.com/EWS/Exchange.asmx", false},
                 {"HTTPS://host.example/", true},
                 {"ftp://host.example/", false},
                 {"https:///path", false},
                 {"outlook.office365.com", false},
                 {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(THttpsClient::IsHttpsUrl(c.url), c.https);
        // Post is tried with the refused addresses only; the accepted ones would make the test
        // reach out to real hosts.
        if (!c.https) {
            THttpsRequest request;
            request.Url = c.url;
            const THttpsResponse response = THttpsClient().Post(request);
            // Answered stays false because the address is turned down before there is any server
            // to answer; the reason is in ErrorText.
            EXPECT_FALSE(response.Answered);
            EXPECT_TRUE(response.ErrorText.contains("is not an https address")) << response.ErrorText.toStdString();
        }
    }
}

// An answer larger than the cap is cut off and fails the request, whether it announces its
// length or just keeps sending; nothing of it is kept.
TEST(HttpsClient, AnAnswerBeyondTheCapIsCutOff)
{
    // The test server's certificate comes from the test's own authority, so the client has to be
    // given that bundle before it connects.
    TCurlTls::SetExtraCaFile(SmtpTestCertificates::Get().Bundle());
    // The setting is static and outlives the test. The guard clears it on every way out, including
    // the early return of the ASSERT in the loop.
    const auto restore = qScopeGuard([] { TCurlTls::SetExtraCaFile(QString()); });
    // 64 MiB, sixteen times the client's cap of 4 MiB, so the answer passes the cap long before it
    // ends.
    constexpr qint64 Sent = 64 * 1024 * 1024;
    for (const QString &fail : {QStringLiteral("big:%1").arg(Sent), QStringLiteral("bigdeclared:%1").arg(Sent)}) {
        SCOPED_TRACE(fail.toStdString());
        HttpsTestServer::Options options;
        options.Fail = fail;
        HttpsTestServer server(options);
        ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        THttpsRequest request;
        request.Url = server.TokenUrl();
        request.Body = "grant_type=password";
        // A generous limit of one minute, so that the cap and not the time ends the request.
        request.TimeOutMs = 60000;
        // Pins the default cap, which the test does not set itself: 4 * 1024 * 1024 is the 4194304
        // named in the error text below.
        EXPECT_EQ(request.MaxAnswerBytes, 4 * 1024 * 1024);

        const THttpsResponse response = THttpsClient().Post(request);

        EXPECT_FALSE(response.Answered);
        EXPECT_TRUE(response.ErrorText.startsWith("The server's answer is larger than 4194304 bytes; it was cut off"))
            << response.ErrorText.toStdString();
        EXPECT_TRUE(response.Body.isEmpty());
    }
}

// A server may echo a secret in another encoding than the one it was sent in. Each row places one
// such form in a text, and the whole form has to become three stars.
TEST(SecretScrub, EncodedFormsOfTheSecretsAreMasked)
{
    // The password holds the characters that encodings treat differently: a blank, a slash, a
    // letter outside ASCII, a plus and an equals sign. Its 16 UTF-8 bytes give base64 with two
    // padding signs, so the form without padding is a different text.
    const QString password = QStringLiteral("my pass/w\u00f6rd+1=");
    const QString token = QStringLiteral("eyJ0.a+b/c=");
    const QByteArray passwordUtf8 = password.toUtf8();
    const struct
    {
        const char *name;
        // The secret as the server sends it back. Hex digits occur in both cases, and one row
        // encodes just some of the characters, so comparing with a single fully encoded form would
        // not be enough.
        QString echoed;
    } cases[] = {
        {"as it stands", password},
        {"percent-encoded, upper case", QString::fromLatin1(QUrl::toPercentEncoding(password))},
        {"percent-encoded, lower case", QStringLiteral("my%20pass%2fw%c3%b6rd%2b1%3d")},
        {"percent-encoded in part", QStringLiteral("my%20pass/w\u00f6rd%2B1=")},
        {"form-encoded, + for the blank", QStringLiteral("my+pass%2Fw%C3%B6rd%2B1%3D")},
        {"base64", QString::fromLatin1(passwordUtf8.toBase64())},
        {"base64 without padding", QString::fromLatin1(passwordUtf8.toBase64(QByteArray::OmitTrailingEquals))},
        {"base64url", QString::fromLatin1(passwordUtf8.toBase64(QByteArray::Base64UrlEncoding))},
        {"token percent-encoded, lower case", QStringLiteral("eyJ0.a%2bb%2fc%3d")},
        {"token in base64", QString::fromLatin1(token.toUtf8().toBase64())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The brackets touch the secret on both sides, so masking a character too many or too few
        // shows in the result.
        const QString text = QStringLiteral("error: [") + c.echoed + QStringLiteral("] refused");
        EXPECT_EQ(ScrubEncodedSecrets(text, {password, token}), QStringLiteral("error: [***] refused"));
    }
    // Other texts stay as they are; "+" stands for a blank only.
    EXPECT_EQ(ScrubEncodedSecrets(QStringLiteral("my+pass+word"), {password, token}), QStringLiteral("my+pass+word"));
    // The secret's characters are taken as they are, never as a pattern.
    EXPECT_EQ(ScrubEncodedSecrets(QStringLiteral("bxc(d b.c(d"), {QStringLiteral("b.c(d")}), QStringLiteral("bxc(d ***"));
}

} // namespace
