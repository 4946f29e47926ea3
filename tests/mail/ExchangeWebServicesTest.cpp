// The Exchange answer reader and the address rule of the HTTPS client, as tables.
#include "mail/ExchangeWebServices.h"
#include "mail/HttpsClient.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

QByteArray Answer(const QByteArray &ABody, bool AVersion = true)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header>"
           + QByteArray(AVersion ? "<h:ServerVersionInfo MajorVersion=\"15\" MinorVersion=\"1\" MajorBuildNumber=\"2507\" "
                                   "MinorBuildNumber=\"6\" xmlns:h=\"urn:t\"/>"
                                 : "")
           + "</s:Header><s:Body xmlns:m=\"urn:m\" xmlns:t=\"urn:t\">" + ABody + "</s:Body></s:Envelope>";
}

QByteArray Message(const char *AClass, const QByteArray &AInner = {})
{
    return "<m:R ResponseClass=\"" + QByteArray(AClass) + "\">" + AInner + "</m:R>";
}

TEST(ExchangeAnswer, ReadsResultsAndErrors)
{
    const struct
    {
        const char *name;
        QByteArray body;
        bool ok;
        QString error;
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
        if (!c.ok && c.error.isEmpty())
            EXPECT_TRUE(answer.Error.startsWith("The Exchange service's answer cannot be read")) << answer.Error.toStdString();
        else
            EXPECT_EQ(answer.Error, c.error);
        if (c.ok) {
            EXPECT_EQ(answer.ServerDescription, c.description);
            EXPECT_EQ(answer.DisplayName, c.displayName);
            EXPECT_EQ(answer.ItemId, c.itemId);
            EXPECT_EQ(answer.ChangeKey, c.changeKey);
        }
    }
}

TEST(ExchangeRequests, WriteOnlyTheRecipientsThereAreAndEscapeTexts)
{
    TExchangeMessage message;
    message.Subject = QStringLiteral("<b>&</b>");
    message.Body = QStringLiteral("]]> \"x\"");
    message.To = {{QStringLiteral("A <B>"), QStringLiteral("a@b.example")}};
    const QString item = QString::fromUtf8(ExchangeRequest::CreateItem(message, QString()));
    EXPECT_TRUE(item.contains("<t:Subject>&lt;b&gt;&amp;&lt;/b&gt;</t:Subject>")) << item.toStdString();
    EXPECT_TRUE(item.contains("<t:Name>A &lt;B&gt;</t:Name><t:EmailAddress>a@b.example</t:EmailAddress>"));
    EXPECT_TRUE(item.contains("<t:Body BodyType=\"Text\">]]&gt; &quot;x&quot;</t:Body>")) << item.toStdString();
    EXPECT_FALSE(item.contains("CcRecipients"));
    EXPECT_FALSE(item.contains("BccRecipients"));
    EXPECT_FALSE(item.contains("ExchangeImpersonation"));
    const QString impersonated = QString::fromUtf8(ExchangeRequest::SendItem("I", "K", "box@hotel.example"));
    EXPECT_TRUE(impersonated.contains("<t:ExchangeImpersonation><t:ConnectingSID><t:SmtpAddress>box@hotel.example"
                                      "</t:SmtpAddress></t:ConnectingSID></t:ExchangeImpersonation>"))
        << impersonated.toStdString();
}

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
        if (!c.https) {
            THttpsRequest request;
            request.Url = c.url;
            const THttpsResponse response = THttpsClient().Post(request);
            EXPECT_FALSE(response.Answered);
            EXPECT_TRUE(response.ErrorText.contains("is not an https address")) << response.ErrorText.toStdString();
        }
    }
}

} // namespace
