// The mail sender's Exchange road end to end: the HTTPS client against the loopback HTTPS
// server's token and Exchange endpoints, with the mail log, the process log and the silent
// reports as a send leaves them.
#include "MaillogTestFixture.h"

#include "mail/CurlTls.h"
#include "mail/MailSend.h"

#include "support/HttpsTestServer.h"
#include "support/SmtpTestServer.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

using namespace MailLogTest;

// The value holds "&", "=", "+" and "/", which would break or change a form field if sent
// unencoded. Its percent-encoded form therefore differs from the plain one, and both have to be
// looked for in logs.
const QString ClientSecret = QStringLiteral("cs~Q8&x=y+z/secret");
const QString Token = QStringLiteral("eyJ0eXAi.tok-7f3a-secret");
const QString FrontPassword = QStringLiteral("pw-front"); // hsPassword
// This is the logon text as it stands in the mail log's error column and in the reports, with no
// line breaks between its parts. The process log has the same facts in another layout, which the
// first test spells out separately.
const QString Logon = QStringLiteral("TOrvantaMailCX.SendMailEWS: Successfully logged on. Exchange version: ")
                      + HttpsTestServer::Version() + QStringLiteral("Default store: Reception Mailbox");

// The process log with the type of each line, in place of the fixture's for a test.
class TTypedLog : public TUserLog
{
public:
    using TRecordingLog::Add;
    void Add(TLogEntryType AType, const QString &AMethodName, const QString &AString) override
    {
        // Type and line are stored under the same index, which the first test uses to look up the
        // type of a line it has found. That holds as long as the lines come in through this
        // overload, one per call.
        Types << AType;
        TRecordingLog::Add(AType, AMethodName, AString);
    }
    QList<TLogEntryType> Types;
};

// The elements ALocalName (prefix "t:") of an XML text, as text.
QStringList Elements(const QString &AXml, const QString &ALocalName)
{
    QStringList found;
    // After the name there must be a blank or ">", so "Name" does not match a longer element name.
    // The shortest match ends at the first closing tag, and the dot option lets a body run over
    // several lines. Entities stay encoded: "&" is returned as "&amp;".
    const QRegularExpression re(QStringLiteral("<t:%1(?: [^>]*)?>(.*?)</t:%1>").arg(ALocalName),
                                QRegularExpression::DotMatchesEverythingOption);
    for (auto it = re.globalMatch(AXml); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// The value of the attribute AName of the first element ALocalName.
QString AttributeOf(const QString &AXml, const QString &ALocalName, const QString &AName)
{
    // Either namespace prefix is accepted. When the element or the attribute is missing the result
    // is an empty string, so comparing with "" cannot tell a missing attribute from an empty one.
    const QRegularExpression re(QStringLiteral("<[mt]:%1 [^>]*%2=\"([^\"]*)\"").arg(ALocalName, AName));
    return re.match(AXml).captured(1);
}

// The operation of a request to the Exchange endpoint.
QString Operation(const HttpsTestServer::Request &ARequest)
{
    const QString action = ARequest.Header(QStringLiteral("SOAPAction"));
    // The operation is what follows the last slash, without the closing quote: a header ending in
    // /CreateItem" gives CreateItem. Without a slash the search returns -1 and the whole header is
    // taken, so a missing header gives an empty name.
    return action.mid(action.lastIndexOf(u'/') + 1).remove(u'"');
}

// Sets up a send over Exchange in steps: the constructor enters the settings that do not depend on
// a server, Start() runs one and enters its two addresses, Sender() gives a filled message and
// Send() sends it. A test then reads the server's requests, the mail log rows, m_typedLog and the
// recorded reports.
class MailSenderExchange : public MailSenderFixture
{
protected:
    MailSenderExchange()
    {
        SetSilentLog(&m_typedLog);
        // The secrets are listed plain and percent-encoded, because the token request carries them
        // in the encoded form and an echo of it could show either.
        MailPasswords << ClientSecret << Token << QString::fromLatin1(QUrl::toPercentEncoding(ClientSecret))
                      << QString::fromLatin1(QUrl::toPercentEncoding(Token));
        TCurlTls::SetExtraCaFile(SmtpTestCertificates::Get().Bundle());
        // Grant type 2 is the password grant and 3, set by a later test, is client credentials.
        // The user and password given here are the ones sent when nobody is signed in.
        Settings({{TSetting::hsMAPIFormat, "0"},
                  {TSetting::hsEmailExchangeWSEnabled, "1"},
                  {TSetting::hsEmailExchangeWSOAuth2GrantTypeNonGUI, "2"},
                  {TSetting::hsEmailExchangeWSOAuth2ApplicationClientIDNonGUI, "app-1234"},
                  {TSetting::hsEmailExchangeWSOAuth2ClientSecretNonGUI, ClientSecret},
                  {TSetting::hsEmailExchangeWSOAuth2ScopeNonGUI, "https://outlook.office365.com/.default"},
                  {TSetting::hsEmailExchangeWSOAuth2SendTimeOutNonGUI, "30"},
                  {TSetting::hsEmailExchangeWSOAuth2RedirectURINonGUI, "http://localhost:8080/ews"},
                  {TSetting::hsUserId, "front@hotel.example"},
                  {TSetting::hsPassword, FrontPassword},
                  {TSetting::hsEmailFromNonGUI, "nogui@hotel.example"}});
    }
    ~MailSenderExchange() override
    {
        TCurlTls::SetExtraCaFile(QString());
        // The lines are handed to the base fixture now, because m_typedLog is destroyed before the
        // base destructor runs. For the same reason the silent log is pointed back at m_log, which
        // belongs to the base and is still alive.
        ErrorTexts << m_typedLog.Lines;
        SetSilentLog(&m_log);
    }

    // An empty AFail gives a server that answers normally. The settings are overwritten on each
    // call, so the sender talks to the server started last, and the caller has to keep the
    // returned pointer for as long as it sends.
    std::unique_ptr<HttpsTestServer> Start(const QString &AFail = QString())
    {
        HttpsTestServer::Options options;
        options.Fail = AFail;
        options.Token = Token;
        auto server = std::make_unique<HttpsTestServer>(options);
        // ASSERT cannot be used in a function that returns a value, so the callers repeat this
        // check with ASSERT_TRUE and stop there.
        EXPECT_TRUE(server->IsRunning()) << server->Error().toStdString();
        Settings({{TSetting::hsEmailExchangeWSOAuth2ServiceURLNonGUI, server->ServiceUrl()},
                  {TSetting::hsEmailExchangeWSOAuth2TokenEndpointNonGUI, server->TokenUrl()}});
        return server;
    }

    std::unique_ptr<TMailSender> Sender()
    {
        auto sender = std::make_unique<TMailSender>(nullptr, nullptr);
        sender->FromAddress = QStringLiteral("desk@hotel.example");
        sender->FromName = QStringLiteral("Hotel Desk");
        sender->ToAddress = QStringLiteral("Guest One <guest@home.example>; second@home.example");
        sender->CcToAddress = QStringLiteral("cc@home.example");
        sender->BccToAddress = QStringLiteral("bcc@home.example");
        // The "&" here and the angle brackets in the body have to be escaped in the XML request
        // but must reach the mail log as they are.
        sender->Subject = QStringLiteral("Your stay & more");
        sender->Body = QStringLiteral("Dear guest,\n<welcome>");
        return sender;
    }

    bool Send(TMailSender &ASender, QString &AError, bool AUseGUI = false)
    {
        // The preset text makes a send that leaves the error alone visible: after a success the
        // text must be empty.
        AError = QStringLiteral("not cleared");
        // The format argument is plain text throughout. The test that expects HTML gets it by
        // setting hsMAPIFormat to 1, so that setting wins over this argument.
        const bool sent = ASender.SendSMTPMail(AError, TMailType::mltConfirmation, AUseGUI, TRwMAPIBodyFormat::fmtPlainText);
        ErrorTexts << AError;
        return sent;
    }

    // The form fields of the token request.
    static QUrlQuery TokenForm(const HttpsTestServer::Request &ARequest)
    {
        return QUrlQuery(QString::fromLatin1(ARequest.Body));
    }
    static QString Field(const QUrlQuery &AForm, const QString &AName)
    {
        // Full decoding gives back the original text, so it can be compared with the plain secret.
        // QUrlQuery does not turn "+" into a blank, so a "+" in a value shows up here as it was
        // sent.
        return AForm.queryItemValue(AName, QUrl::FullyDecoded);
    }

    TTypedLog m_typedLog;
};

TEST_F(MailSenderExchange, PasswordGrantSendsTheMessageWithEveryRecipientAndAttachment)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    // Both pairs of SMTP settings point to a server that is really listening. If the sender used
    // SMTP as well, or instead, the traffic would be recorded and the checks at the end would
    // fail.
    auto smtp = std::make_unique<SmtpTestServer>(SmtpTestServer::Options{});
    ASSERT_TRUE(smtp->IsRunning()) << smtp->Error().toStdString();
    Settings({{TSetting::hsHost, "127.0.0.1"}, {TSetting::hsSMTPPort, QString::number(smtp->Port())},
              {TSetting::hsHostNonGUI, "127.0.0.1"}, {TSetting::hsSMTPPortNonGUI, QString::number(smtp->Port())}});
    SignInAnna();
    QByteArray binary;
    // As 7 and 256 have no common factor, i * 7 % 256 runs through all 256 byte values before it
    // repeats. The 3000 bytes thus include zeros and line ends, which a text conversion on the way
    // would damage.
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>(i * 7 % 256);
    const QString first = m_dir.writeFile("invoice.pdf", "%PDF-1.4 invoice");
    const QString second = m_dir.writeFile("sub/photo.bin", binary);
    auto sender = Sender();
    sender->AttachmentFileName = first + "," + second;
    QString error;
    ASSERT_TRUE(Send(*sender, error)) << error.toStdString();
    EXPECT_EQ(error, "");
    EXPECT_EQ(sender->AttachmentFileName, "");

    const QList<HttpsTestServer::Request> requests = server->Requests();
    // One token request, GetFolder, CreateItem, one CreateAttachment for each of the two files,
    // and SendItem make six. The fixed indexes below rely on this.
    ASSERT_EQ(requests.size(), 6);
    // The token: Anna's Office 365 login.
    EXPECT_EQ(requests[0].Path, "/token");
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    const QUrlQuery form = TokenForm(requests[0]);
    EXPECT_EQ(Field(form, "grant_type"), "password");
    EXPECT_EQ(Field(form, "client_id"), "app-1234");
    EXPECT_EQ(Field(form, "client_secret"), ClientSecret);
    EXPECT_EQ(Field(form, "scope"), "https://outlook.office365.com/.default");
    // With Anna signed in, her own Office 365 login goes out rather than hsUserId and hsPassword
    // from the settings; the next test covers the other case.
    EXPECT_EQ(Field(form, "username"), "a@o365.example");
    EXPECT_EQ(Field(form, "password"), "o365pw-a");

    // The requests in order, each with the token and none acting for another mailbox.
    const QStringList operations = {"GetFolder", "CreateItem", "CreateAttachment", "CreateAttachment", "SendItem"};
    // Request 0 is the token, so request i belongs to operation i - 1. The mailbox header and the
    // impersonation element must both be missing, since with the password grant the login itself
    // decides the mailbox.
    for (int i = 1; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].Path, "/EWS/Exchange.asmx");
        EXPECT_EQ(Operation(requests[i]), operations[i - 1]);
        EXPECT_TRUE(QString::fromUtf8(requests[i].Body).contains("<m:" + operations[i - 1]));
        EXPECT_EQ(requests[i].Header("Authorization"), "Bearer " + Token);
        EXPECT_TRUE(requests[i].Header("Content-Type").startsWith("text/xml"));
        EXPECT_EQ(requests[i].Header("X-AnchorMailbox"), "");
        EXPECT_FALSE(requests[i].Body.contains("ExchangeImpersonation"));
    }
    EXPECT_EQ(AttributeOf(QString::fromUtf8(requests[1].Body), "DistinguishedFolderId", "Id"), "msgfolderroot");

    const QString item = QString::fromUtf8(requests[2].Body);
    // The message is first saved as a draft, because attachments are added to an existing item;
    // SendItem sends it after the last one.
    EXPECT_EQ(AttributeOf(item, "CreateItem", "MessageDisposition"), "SaveOnly");
    EXPECT_EQ(AttributeOf(item, "DistinguishedFolderId", "Id"), "drafts");
    // The inner call cuts out the block of one recipient kind and the outer one reads the
    // addresses in it. Without that step To, Cc and Bcc addresses would be mixed in one list.
    EXPECT_EQ(Elements(Elements(item, "ToRecipients").join(""), "EmailAddress"),
              QStringList({"guest@home.example", "second@home.example"}));
    // There is one name for two recipients: the second address was given without a display name
    // and must not get an empty Name element.
    EXPECT_EQ(Elements(Elements(item, "ToRecipients").join(""), "Name"), QStringList({"Guest One"}));
    EXPECT_EQ(Elements(Elements(item, "CcRecipients").join(""), "EmailAddress"), QStringList({"cc@home.example"}));
    EXPECT_EQ(Elements(Elements(item, "BccRecipients").join(""), "EmailAddress"), QStringList({"bcc@home.example"}));
    EXPECT_EQ(Elements(item, "Subject"), QStringList({"Your stay &amp; more"}));
    EXPECT_EQ(AttributeOf(item, "Body", "BodyType"), "Text");
    EXPECT_EQ(Elements(item, "Body"), QStringList({"Dear guest,\n&lt;welcome&gt;"}));
    EXPECT_FALSE(item.contains("desk@hotel.example")) << "the mailbox sends it";

    // One attachment per file: the bare name, the bytes, on the item's latest change key.
    const struct
    {
        QString name;
        QByteArray bytes;
        // Adding an attachment gives the item a new change key, and the next request has to carry
        // it. The first file goes on key 0, the second on key 1, and SendItem further down must
        // use key 2.
        QString changeKey;
    } files[] = {{"invoice.pdf", "%PDF-1.4 invoice", "CQAAAA-0"}, {"photo.bin", binary, "CQAAAA-1"}};
    for (int i = 0; i < 2; ++i) {
        const QString body = QString::fromUtf8(requests[3 + i].Body);
        // The second file lies in a subfolder, yet only photo.bin may be sent as its name.
        EXPECT_EQ(Elements(body, "Name"), QStringList({files[i].name}));
        ASSERT_EQ(Elements(body, "Content").size(), 1);
        EXPECT_EQ(QByteArray::fromBase64(Elements(body, "Content")[0].toLatin1()), files[i].bytes);
        EXPECT_EQ(AttributeOf(body, "ParentItemId", "Id"), "AAMkItem1");
        EXPECT_EQ(AttributeOf(body, "ParentItemId", "ChangeKey"), files[i].changeKey);
    }
    const QString send = QString::fromUtf8(requests[5].Body);
    EXPECT_EQ(AttributeOf(send, "ItemId", "Id"), "AAMkItem1");
    EXPECT_EQ(AttributeOf(send, "ItemId", "ChangeKey"), "CQAAAA-2");
    EXPECT_EQ(AttributeOf(send, "DistinguishedFolderId", "Id"), "sentitems");

    // The log row, the logon line, and nothing by SMTP.
    ASSERT_EQ(Rows().size(), 1);
    const TRow row = Rows().last();
    EXPECT_EQ(row["Result"], "SUCCESS");
    EXPECT_EQ(row["ErrorMessage"], "");
    // The row keeps the sender object's own values, unescaped, including the From address that was
    // left out of the request.
    EXPECT_EQ(row["Body"], sender->Body);
    EXPECT_EQ(row["Subject"], "Your stay & more");
    EXPECT_EQ(row["FromAddress"], "desk@hotel.example");
    EXPECT_EQ(row["ToAddress"], "Guest One <guest@home.example>; second@home.example");
    EXPECT_EQ(row["CCAddress"], "cc@home.example");
    EXPECT_EQ(row["BCCAddress"], "bcc@home.example");
    EXPECT_EQ(row["AttachmentFiles"], first + "," + second);
    EXPECT_EQ(row["MailType"], "2");
    EXPECT_EQ(row["UserIDNumber"], QString::number(UserAnna));
    // The SMTP columns stay empty although a host is configured, because this mail did not go that
    // way.
    EXPECT_EQ(row["SMTPServer"], "");
    EXPECT_EQ(row["SMTPPassword"], "");
    const qsizetype at = m_typedLog.Lines.indexOf("TOrvantaMailCX.SendMailEWS Successfully logged on.\r\nExchange version: "
                                                  + HttpsTestServer::Version() + "\r\nDefault store: Reception Mailbox");
    ASSERT_GE(at, 0) << m_typedLog.Lines.join('\n').toStdString();
    // The value() call returns a default type instead of failing if the index is out of range.
    EXPECT_EQ(m_typedLog.Types.value(at), TLogEntryType::letInfo);
    EXPECT_TRUE(TMadExceptDebugHandler::RecordedReports().isEmpty());
    EXPECT_TRUE(smtp->Wire().isEmpty());
    EXPECT_TRUE(smtp->Mails().isEmpty());
}

TEST_F(MailSenderExchange, PasswordGrantWithoutAnOffice365LoginAndNobodySignedIn)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    Settings({{TSetting::hsMAPIFormat, "1"}});
    // On the interactive road as well: nobody signed in asks for no sign-in.
    for (const bool gui : {false, true}) {
        SCOPED_TRACE(gui);
        auto sender = Sender();
        QString error;
        ASSERT_TRUE(Send(*sender, error, gui)) << error.toStdString();
    }
    const QList<HttpsTestServer::Request> requests = server->Requests();
    // Each of the two sends makes four requests: token, GetFolder, CreateItem and SendItem. A new
    // token is fetched per send, so the token requests are numbers 0 and 4.
    ASSERT_EQ(requests.size(), 8);
    for (const int i : {0, 4}) {
        const QUrlQuery form = TokenForm(requests[i]);
        EXPECT_EQ(Field(form, "username"), "front@hotel.example");
        EXPECT_EQ(Field(form, "password"), FrontPassword);
    }
    // hsMAPIFormat 1: the encoded body goes as HTML.
    const QString item = QString::fromUtf8(requests[2].Body);
    EXPECT_EQ(Operation(requests[2]), "CreateItem");
    EXPECT_EQ(AttributeOf(item, "Body", "BodyType"), "HTML");
    // The body is encoded twice, once as HTML and once for the XML around it. "<welcome>" becomes
    // "&lt;welcome&gt;" and then "&amp;lt;welcome&amp;gt;". The "<br/>" is added after the line
    // break as real markup, so it is escaped only once.
    EXPECT_EQ(Elements(item, "Body"), QStringList({"Dear guest,\n&lt;br/&gt;&amp;lt;welcome&amp;gt;"}));
    ASSERT_EQ(Rows().size(), 2);
    EXPECT_EQ(Rows()[0]["UserIDNumber"], "0");
    EXPECT_EQ(Rows()[1]["Result"], "SUCCESS");
}

// With client credentials the application signs in and not a person, so each Exchange request has
// to name the mailbox it acts for. Anna is signed in here to show that her login is still not
// sent.
TEST_F(MailSenderExchange, ClientCredentialsActForTheSenderOrTheHotelsUnattendedSender)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    Settings({{TSetting::hsEmailExchangeWSOAuth2GrantTypeNonGUI, "3"}});
    SignInAnna();
    // The three senders show how the mailbox is found: blanks around the address are cut off, a
    // display name is dropped, and an empty sender falls back to hsEmailFromNonGUI.
    const struct
    {
        QString from;
        QString mailbox;
    } cases[] = {{"  desk@hotel.example ", "desk@hotel.example"},
                 {"\"Front Desk\" <desk@hotel.example>", "desk@hotel.example"},
                 {"", "nogui@hotel.example"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mailbox.toStdString());
        // One server serves all three cases and keeps adding to its list, so the count before the
        // send marks where this case's requests begin.
        const qsizetype before = server->Requests().size();
        auto sender = Sender();
        sender->FromAddress = c.from;
        sender->HotelCustomerNumber = 1001;
        QString error;
        ASSERT_TRUE(Send(*sender, error)) << error.toStdString();
        const QList<HttpsTestServer::Request> requests = server->Requests().mid(before);
        ASSERT_EQ(requests.size(), 4);
        const QUrlQuery form = TokenForm(requests[0]);
        EXPECT_EQ(Field(form, "grant_type"), "client_credentials");
        EXPECT_EQ(Field(form, "client_id"), "app-1234");
        EXPECT_EQ(Field(form, "client_secret"), ClientSecret);
        EXPECT_FALSE(form.hasQueryItem("username"));
        EXPECT_FALSE(form.hasQueryItem("password"));
        for (int i = 1; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].Header("X-AnchorMailbox"), c.mailbox);
            // The mailbox must be the same in the header and in the body, and the list comparison
            // also demands that it is named exactly once per request.
            EXPECT_EQ(Elements(QString::fromUtf8(requests[i].Body), "SmtpAddress"), QStringList({c.mailbox}));
        }
    }
}

TEST_F(MailSenderExchange, ErrorsGiveFalseAFailedRowAndOneReport)
{
    const QString missing = m_dir.filePath("gone.pdf");
    // The column loggedOn says whether the failure came after the logon. A refused token or a 401
    // comes before it; the faults in CreateItem and SendItem and the unreadable file come after
    // it, and then the logon text goes into the row and the report.
    const struct
    {
        const char *fail;
        bool missingFile;
        QString message;
        bool loggedOn;
    } cases[] = {
        {"oauth", false, "invalid_client: AADSTS7000215: Invalid client secret provided.", false},
        {"401", false, "The Exchange service answered HTTP status 401: invalid_token: The token has expired", false},
        {"fault:CreateItem", false, "The request failed schema validation: the element Message is not valid.", true},
        {"error:SendItem", false,
         "ErrorAccessDenied: The caller has not been granted the right to send as this mailbox.", true},
        {"", true, "The attachment \"" + missing + "\" cannot be read: no such file", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fail);
        auto server = Start(c.fail);
        ASSERT_TRUE(server->IsRunning());
        // The whole list of reports is compared below, so a report from the case before would
        // count as a second one.
        TMadExceptDebugHandler::ClearRecordedReports();
        auto sender = Sender();
        if (c.missingFile)
            sender->AttachmentFileName = missing;
        QString error;
        EXPECT_FALSE(Send(*sender, error));
        EXPECT_EQ(error, c.message);
        const QString logon = c.loggedOn ? Logon : QString();
        const TRow row = Rows().last();
        EXPECT_EQ(row["Result"], "FAILED");
        // The caller gets the bare message, the row gets the logon text, a line break and the
        // message, and the report puts the logon text in brackets. Before a logon the row
        // therefore begins with the line break, while the report has no brackets at all.
        EXPECT_EQ(row["ErrorMessage"], logon + "\r\n" + c.message);
        EXPECT_EQ(TMadExceptDebugHandler::RecordedReports(),
                  QStringList({c.loggedOn ? "[" + logon + "] " + c.message : c.message}));
        // The files are read after the logon but before the draft is created, so a file that
        // cannot be read leaves no unfinished draft in the mailbox.
        if (c.missingFile) {
            for (const HttpsTestServer::Request &request : server->Requests())
                EXPECT_NE(Operation(request), "CreateItem") << "no draft before every file is read";
        }
    }
    EXPECT_EQ(Rows().size(), 5);
}

// These settings and senders have to be turned down before anything goes over the network. The
// server is running all the same, so that a request sent by mistake would be recorded and fail the
// last check.
TEST_F(MailSenderExchange, RefusedBeforeAnyRequest)
{
    auto server = Start();
    ASSERT_TRUE(server->IsRunning());
    const QString service = server->ServiceUrl();
    const QString token = server->TokenUrl();
    const QString httpService = QString(service).replace("https://", "http://");
    const QString httpToken = QString(token).replace("https://", "http://");
    // Each row differs from a working setup in one point, and the needle is the part of the error
    // that names it. Types 0 and 1 are known but need a browser, while 4 is unknown. The row
    // without a mailbox uses blanks, which must count as empty in both places.
    const struct
    {
        const char *name;
        QString service, token, grant, from, hotelFrom, needle;
    } cases[] = {
        {"http service", httpService, token, "2", "desk@hotel.example", "", "is not an https address"},
        {"http token endpoint", service, httpToken, "3", "desk@hotel.example", "", "is not an https address"},
        {"implicit", service, token, "0", "desk@hotel.example", "", "sign in through a browser"},
        {"authorize", service, token, "1", "desk@hotel.example", "", "sign in through a browser"},
        {"unknown grant", service, token, "4", "desk@hotel.example", "", "grant type 4 is not known"},
        {"no mailbox", service, token, "3", " ", " ", "no mailbox to send from"},
        {"a header line in the sender", service, token, "3", "desk@hotel.example\r\nX-Injected: 1", "",
         "from is not a mail address: The mail address \"desk@hotel.example\\r\\nX-Injected: 1\""},
        {"a header line in the hotel's sender", service, token, "3", "",
         "nogui@hotel.example\r\nX-Injected: 1", "from is not a mail address"},
        {"two mailboxes", service, token, "3", "desk@hotel.example; night@hotel.example", "",
         "\"desk@hotel.example; night@hotel.example\" is not exactly one mail address"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All four settings are written for every row, so nothing of the previous row remains in
        // force.
        Settings({{TSetting::hsEmailExchangeWSOAuth2ServiceURLNonGUI, c.service},
                  {TSetting::hsEmailExchangeWSOAuth2TokenEndpointNonGUI, c.token},
                  {TSetting::hsEmailExchangeWSOAuth2GrantTypeNonGUI, c.grant},
                  {TSetting::hsEmailFromNonGUI, c.hotelFrom}});
        auto sender = Sender();
        sender->FromAddress = c.from;
        QString error;
        EXPECT_FALSE(Send(*sender, error));
        EXPECT_TRUE(error.contains(c.needle)) << error.toStdString();
        EXPECT_EQ(Rows().last()["Result"], "FAILED");
        // No logon has taken place, so the text before the line break is empty and the row begins
        // with the break itself.
        EXPECT_EQ(Rows().last()["ErrorMessage"], "\r\n" + error);
    }
    EXPECT_TRUE(server->Requests().isEmpty());
}

TEST_F(MailSenderExchange, SecretsEchoedByTheServerAreScrubbed)
{
    // With Anna signed in her password is the one sent to the server, so it is among the secrets
    // an echo could bring back.
    SignInAnna();
    for (const char *fail : {"echo", "echo401"}) {
        SCOPED_TRACE(fail);
        auto server = Start(fail);
        ASSERT_TRUE(server->IsRunning());
        auto sender = Sender();
        QString error;
        EXPECT_FALSE(Send(*sender, error));
        // The asterisks show that something was really replaced. Without this check the loop below
        // would pass just as well on an error that held no echo at all.
        EXPECT_TRUE(error.contains("***")) << error.toStdString();
        for (const QString &secret : {ClientSecret, Token, QStringLiteral("o365pw-a")})
            EXPECT_FALSE(error.contains(secret)) << error.toStdString();
        EXPECT_EQ(Rows().last()["Result"], "FAILED");
    }
    // The fixture checks the process log, the reports and the rows.
}

// A server may echo a secret back encoded: percent-encoded in lower case, form-encoded with
// "+" for its blanks, or in base64. None of these reaches the error, the mail log or the report.
TEST_F(MailSenderExchange, SecretsEchoedEncodedAreScrubbed)
{
    // The blank, slash, plus, equals sign and the letter outside ASCII make the encodings differ
    // from the plain text and from each other. A simpler password would look the same in several
    // forms and test less.
    const QString password = QStringLiteral("front desk/p\u00e4ss+1=");
    const QString token = QStringLiteral("eyJ0eXAi.tok+7f/3a=");
    // Nobody signs in during this test, so this password from the settings is the one that goes to
    // the server.
    Settings({{TSetting::hsPassword, password}});
    const QByteArray passwordUtf8 = password.toUtf8();
    // For the password, "/" gives %2F, then %2f in lower case, and its blank gives %20 or "+". The
    // password has no capitals, so lowering it changes the escapes alone. Base64 is taken from the
    // UTF-8 bytes, where the letter outside ASCII is two bytes long.
    const QStringList forms = {password,
                               QString::fromLatin1(QUrl::toPercentEncoding(password)),
                               QString::fromLatin1(QUrl::toPercentEncoding(password)).toLower(),
                               QString::fromLatin1(QUrl::toPercentEncoding(password)).replace("%20", "+"),
                               QString::fromLatin1(passwordUtf8.toBase64()),
                               QString::fromLatin1(QUrl::toPercentEncoding(ClientSecret)).toLower(),
                               QString::fromLatin1(ClientSecret.toUtf8().toBase64()),
                               token,
                               QString::fromLatin1(QUrl::toPercentEncoding(token)).toLower(),
                               QString::fromLatin1(token.toUtf8().toBase64())};
    // Adding the forms to MailPasswords extends the base fixture's own checks to them, beyond the
    // error and the row looked at here.
    MailPasswords << forms;
    for (const char *fail : {"echoenc", "echoenc401"}) {
        SCOPED_TRACE(fail);
        // Start() would hand out the shared Token, so the server is set up here with this test's
        // own token, and its two addresses are entered by hand.
        HttpsTestServer::Options options;
        options.Fail = QString::fromLatin1(fail);
        options.Token = token;
        HttpsTestServer server(options);
        ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        Settings({{TSetting::hsEmailExchangeWSOAuth2ServiceURLNonGUI, server.ServiceUrl()},
                  {TSetting::hsEmailExchangeWSOAuth2TokenEndpointNonGUI, server.TokenUrl()}});
        auto sender = Sender();
        QString error;
        EXPECT_FALSE(Send(*sender, error));
        EXPECT_TRUE(error.contains("***")) << error.toStdString();
        for (const QString &form : forms)
            EXPECT_FALSE(error.contains(form)) << form.toStdString() << " in " << error.toStdString();
        // The row is checked apart from the error because it is a text of its own, with the logon
        // part in front, and is stored for good.
        const QString row = Rows().last()["ErrorMessage"];
        for (const QString &form : forms)
            EXPECT_FALSE(row.contains(form)) << form.toStdString() << " in " << row.toStdString();
    }
    // The fixture checks the process log and the reports for every form as well.
}

} // namespace
