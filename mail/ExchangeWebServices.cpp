/*
 * Sends mail through Exchange Web Services: it builds SOAP requests, posts them over HTTPS with an
 * OAuth 2 bearer token and reads the XML answers. Logon has to come before Send, because it checks
 * the settings, fixes the mailbox to act for and stores the token that later calls carry. Send
 * then passes the item id and the newest change key from one answer into the next request. A
 * failure in a session goes through Fail, which scrubs the text and throws, so the steps after it
 * do not run.
 */
#include "mail/ExchangeWebServices.h"

#include "mail/CurlTls.h"
#include "mail/HttpsClient.h"
#include "mail/MailAddress.h"
#include "mail/MimeComposer.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString SoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString TypesNs = QStringLiteral("http://schemas.microsoft.com/exchange/services/2006/types");
const QString MessagesNs = QStringLiteral("http://schemas.microsoft.com/exchange/services/2006/messages");
// The operation name is appended directly, so the closing slash must stay: for GetFolder the
// SOAPAction value ends in "messages/GetFolder".
const QByteArray SoapActionBase = "http://schemas.microsoft.com/exchange/services/2006/messages/";

// Writes one request: the envelope, the header (the schema version, and the impersonation of
// AMailbox when given) and the body that ABody writes.
template <typename F>
QByteArray Envelope(const QString &AMailbox, F ABody)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Declared before the first element opens, so the three prefixes land on the Envelope and the
    // elements inside reuse them.
    w.writeNamespace(SoapNs, QStringLiteral("soap"));
    w.writeNamespace(TypesNs, QStringLiteral("t"));
    w.writeNamespace(MessagesNs, QStringLiteral("m"));
    w.writeStartElement(SoapNs, QStringLiteral("Envelope"));
    w.writeStartElement(SoapNs, QStringLiteral("Header"));
    w.writeEmptyElement(TypesNs, QStringLiteral("RequestServerVersion"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("Exchange2013_SP1"));
    // Empty with the password grant, where the token already stands for the user and no
    // impersonation is written.
    if (!AMailbox.isEmpty()) {
        w.writeStartElement(TypesNs, QStringLiteral("ExchangeImpersonation"));
        w.writeStartElement(TypesNs, QStringLiteral("ConnectingSID"));
        w.writeTextElement(TypesNs, QStringLiteral("SmtpAddress"), AMailbox);
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement(); // Header
    w.writeStartElement(SoapNs, QStringLiteral("Body"));
    // ABody must close every element it opens; otherwise the end calls below would close its
    // elements instead of Body and Envelope.
    ABody(w);
    w.writeEndElement(); // Body
    w.writeEndElement(); // Envelope
    w.writeEndDocument();
    return out;
}

// Writes a folder by its well-known name, such as "drafts". The element closes itself, so callers
// must not add an end call for it.
void DistinguishedFolder(QXmlStreamWriter &w, const QString &AId)
{
    w.writeEmptyElement(TypesNs, QStringLiteral("DistinguishedFolderId"));
    w.writeAttribute(QStringLiteral("Id"), AId);
}

// The name decides the namespace: "ParentItemId" of CreateAttachment belongs to the messages
// schema, "ItemId" of SendItem to the types schema. Like DistinguishedFolder, it leaves no element
// open.
void ItemId(QXmlStreamWriter &w, const QString &AName, const QString &AId, const QString &AChangeKey)
{
    w.writeEmptyElement(AName == QLatin1String("ParentItemId") ? MessagesNs : TypesNs, AName);
    w.writeAttribute(QStringLiteral("Id"), AId);
    w.writeAttribute(QStringLiteral("ChangeKey"), AChangeKey);
}

void Recipients(QXmlStreamWriter &w, const QString &AName, const QList<TMailAddress> &AAddresses)
{
    // Without addresses the whole element is left out, rather than written with no mailbox in it.
    if (AAddresses.isEmpty())
        return;
    w.writeStartElement(TypesNs, AName);
    for (const TMailAddress &address : AAddresses) {
        w.writeStartElement(TypesNs, QStringLiteral("Mailbox"));
        if (!address.Name.isEmpty())
            w.writeTextElement(TypesNs, QStringLiteral("Name"), address.Name);
        w.writeTextElement(TypesNs, QStringLiteral("EmailAddress"), address.Address);
        w.writeEndElement();
    }
    w.writeEndElement();
}

// A missing attribute and an empty one both give an empty string, and the callers treat them
// alike.
QString Attribute(const QXmlStreamReader &r, const char *AName)
{
    return r.attributes().value(QLatin1String(AName)).toString();
}

// The parameter AName of a "WWW-Authenticate" value (quoted or not).
QString AuthenticateParameter(const QString &AValue, const QString &AName)
{
    // The name must start the value or follow a blank or comma, and only blanks may stand between
    // it and the "=". So in 'Bearer error="invalid_token", error_description="expired"' the name
    // "error" finds invalid_token and does not match error_description.
    const QRegularExpression re(QStringLiteral("(?:^|[\\s,])%1\\s*=\\s*(?:\"([^\"]*)\"|([^\\s,]*))")
                                    .arg(QRegularExpression::escape(AName)));
    const QRegularExpressionMatch match = re.match(AValue);
    if (!match.hasMatch())
        return {};
    // Group 1 holds a quoted value and group 2 a bare one; at most one of them is filled.
    return match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
}

// "error: description" of an OAuth answer, or the one that is there.
QString JoinError(const QString &AError, const QString &ADescription)
{
    // With both texts empty the result is empty too, which callers take as "no reason given" and
    // replace with a text of their own.
    if (AError.isEmpty())
        return ADescription;
    if (ADescription.isEmpty())
        return AError;
    return AError + QStringLiteral(": ") + ADescription;
}

} // namespace

// Reads the answer in one pass and matches elements by local name, whatever their prefix; only
// Fault is also checked by namespace. The verdict is reached after the loop, since an error may
// still follow data already collected.
TExchangeAnswer ReadExchangeAnswer(const QByteArray &ABody)
{
    TExchangeAnswer answer;
    QXmlStreamReader r(ABody);
    QString faultString;
    bool inFault = false;
    bool inFolders = false;
    int responses = 0;
    // The response message of class "Error" being read, and the first one read.
    int errorDepth = -1;
    // Number of elements open at the moment. readElementText consumes the end tag of its element,
    // so each call of it below needs its own decrement, or errorDepth would no longer meet the
    // right end tag.
    int depth = 0;
    QString errorCode;
    QString errorText;
    QString firstError;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Compared before the decrement, so it is the message's own end tag that matches. With
            // Envelope at 1, Body 2, the response 3, ResponseMessages 4 and the message 5,
            // errorDepth is 5, while the message's children close at 6 or deeper.
            if (depth == errorDepth) {
                if (firstError.isEmpty())
                    firstError = JoinError(errorCode, errorText);
                // Keeps firstError filled even when the message has neither code nor text; left
                // empty, it would let the answer end as Ok.
                if (firstError.isEmpty())
                    firstError = QStringLiteral("The Exchange service reported an error without a text.");
                errorDepth = -1;
            }
            if (r.name() == QLatin1String("Fault"))
                inFault = false;
            if (r.name() == QLatin1String("Folders"))
                inFolders = false;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const auto name = r.name();
        const QString responseClass = Attribute(r, "ResponseClass");
        // A response message is recognised by this attribute, not by its element name, which
        // differs from operation to operation.
        if (!responseClass.isEmpty()) {
            ++responses;
            // A class other than these two counts as an error. While one error message is open, a
            // nested one does not restart the collection.
            if (responseClass != QLatin1String("Success") && responseClass != QLatin1String("Warning")
                && errorDepth < 0) {
                errorDepth = depth;
                errorCode.clear();
                errorText.clear();
            }
        }
        if (name == QLatin1String("Fault") && r.namespaceUri() == SoapNs) {
            inFault = true;
            answer.Fault = true;
        } else if (inFault && name == QLatin1String("faultstring")) {
            // IncludeChildElements takes in the text of nested elements, where the default mode
            // would raise a reader error and make the whole answer unreadable.
            faultString = r.readElementText(QXmlStreamReader::IncludeChildElements);
            --depth;
        } else if (name == QLatin1String("ServerVersionInfo")) {
            QStringList numbers;
            for (const char *part : {"MajorVersion", "MinorVersion", "MajorBuildNumber", "MinorBuildNumber"}) {
                const QString value = Attribute(r, part);
                if (!value.isEmpty())
                    numbers << value;
            }
            answer.ServerDescription = numbers.join(u'.');
            const QString version = Attribute(r, "Version");
            // The blank is written only after numbers, so a header with just the version gives
            // "(V2018_01_08)" without a leading blank.
            if (!version.isEmpty())
                answer.ServerDescription += (numbers.isEmpty() ? QString() : QStringLiteral(" ")) + u'(' + version + u')';
        } else if (errorDepth >= 0 && name == QLatin1String("ResponseCode")) {
            // Read only inside an error message, because successful messages carry a ResponseCode
            // as well ("NoError").
            errorCode = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            --depth;
        } else if (errorDepth >= 0 && name == QLatin1String("MessageText")) {
            errorText = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            --depth;
        } else if (name == QLatin1String("Folders")) {
            // Limits DisplayName to the folders of the answer, as other elements may bear the same
            // name.
            inFolders = true;
        } else if (inFolders && name == QLatin1String("DisplayName") && answer.DisplayName.isEmpty()) {
            answer.DisplayName = r.readElementText(QXmlStreamReader::IncludeChildElements);
            --depth;
        } else if (name == QLatin1String("ItemId") && answer.ItemId.isEmpty()) {
            // Id and change key are taken together from the first ItemId, so they belong to the
            // same item.
            answer.ItemId = Attribute(r, "Id");
            answer.ChangeKey = Attribute(r, "ChangeKey");
        } else if (name == QLatin1String("AttachmentId")) {
            // Adding an attachment changes the parent item, and its new change key arrives here.
            // It replaces an earlier one; if several attachments are listed, the last key stays.
            const QString changeKey = Attribute(r, "RootItemChangeKey");
            if (!changeKey.isEmpty())
                answer.ChangeKey = changeKey;
        }
    }
    if (r.hasError()) {
        // Cleared because a fault read from a broken document is not relied on. Call then reports
        // the HTTP status when it is not 200, so an HTML error page with status 502 gives the
        // status and not an XML error.
        answer.Fault = false;
        answer.Error = QStringLiteral("The Exchange service's answer cannot be read: %1 (line %2)")
                           .arg(r.errorString())
                           .arg(r.lineNumber());
    } else if (answer.Fault) {
        answer.Error = faultString.trimmed().isEmpty() ? QStringLiteral("The Exchange service answered a SOAP fault.")
                                                       : faultString.trimmed();
    } else if (!firstError.isEmpty()) {
        answer.Error = firstError;
    } else if (responses == 0) {
        // Well-formed XML without a response message, such as an unrelated page, must not pass as
        // success.
        answer.Error = QStringLiteral("The Exchange service's answer holds no response message.");
    } else {
        answer.Ok = true;
    }
    return answer;
}

namespace ExchangeRequest {

QByteArray GetFolder(const QString &AMailbox)
{
    return Envelope(AMailbox, [](QXmlStreamWriter &w) {
        w.writeStartElement(MessagesNs, QStringLiteral("GetFolder"));
        w.writeStartElement(MessagesNs, QStringLiteral("FolderShape"));
        // The Default shape includes the display name, which Logon returns as the store's name.
        w.writeTextElement(TypesNs, QStringLiteral("BaseShape"), QStringLiteral("Default"));
        w.writeEndElement();
        w.writeStartElement(MessagesNs, QStringLiteral("FolderIds"));
        DistinguishedFolder(w, QStringLiteral("msgfolderroot"));
        w.writeEndElement();
        w.writeEndElement();
    });
}

// Builds the draft that CreateAttachment and SendItem refer to later by its id.
QByteArray CreateItem(const TExchangeMessage &AMessage, const QString &AMailbox)
{
    return Envelope(AMailbox, [&AMessage](QXmlStreamWriter &w) {
        w.writeStartElement(MessagesNs, QStringLiteral("CreateItem"));
        // SaveOnly stores the message without sending it, which leaves time to add the
        // attachments.
        w.writeAttribute(QStringLiteral("MessageDisposition"), QStringLiteral("SaveOnly"));
        w.writeStartElement(MessagesNs, QStringLiteral("SavedItemFolderId"));
        DistinguishedFolder(w, QStringLiteral("drafts"));
        w.writeEndElement();
        w.writeStartElement(MessagesNs, QStringLiteral("Items"));
        w.writeStartElement(TypesNs, QStringLiteral("Message"));
        // The schema defines the children of Message as a sequence, so subject, body and the three
        // recipient lists must keep this order.
        w.writeTextElement(TypesNs, QStringLiteral("Subject"), AMessage.Subject);
        w.writeStartElement(TypesNs, QStringLiteral("Body"));
        w.writeAttribute(QStringLiteral("BodyType"), AMessage.Html ? QStringLiteral("HTML") : QStringLiteral("Text"));
        // The writer escapes the markup, so an HTML body travels as text and cannot break the
        // envelope.
        w.writeCharacters(AMessage.Body);
        w.writeEndElement();
        Recipients(w, QStringLiteral("ToRecipients"), AMessage.To);
        Recipients(w, QStringLiteral("CcRecipients"), AMessage.Cc);
        Recipients(w, QStringLiteral("BccRecipients"), AMessage.Bcc);
        w.writeEndElement(); // Message
        w.writeEndElement(); // Items
        w.writeEndElement(); // CreateItem
    });
}

QByteArray CreateAttachment(const QString &AItemId, const QString &AChangeKey, const QString &AName,
                            const QByteArray &AContent, const QString &AMailbox)
{
    return Envelope(AMailbox, [&](QXmlStreamWriter &w) {
        w.writeStartElement(MessagesNs, QStringLiteral("CreateAttachment"));
        ItemId(w, QStringLiteral("ParentItemId"), AItemId, AChangeKey);
        w.writeStartElement(MessagesNs, QStringLiteral("Attachments"));
        w.writeStartElement(TypesNs, QStringLiteral("FileAttachment"));
        w.writeTextElement(TypesNs, QStringLiteral("Name"), AName);
        // Base64 turns 3 bytes into 4 characters, so 300 bytes of content become 400 in the
        // request. Its characters are all ASCII, so the Latin-1 conversion loses nothing.
        w.writeTextElement(TypesNs, QStringLiteral("Content"), QString::fromLatin1(AContent.toBase64()));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    });
}

// AChangeKey must be the item's latest, as Exchange refuses to send on an outdated one.
QByteArray SendItem(const QString &AItemId, const QString &AChangeKey, const QString &AMailbox)
{
    return Envelope(AMailbox, [&](QXmlStreamWriter &w) {
        w.writeStartElement(MessagesNs, QStringLiteral("SendItem"));
        w.writeAttribute(QStringLiteral("SaveItemToFolder"), QStringLiteral("true"));
        w.writeStartElement(MessagesNs, QStringLiteral("ItemIds"));
        ItemId(w, QStringLiteral("ItemId"), AItemId, AChangeKey);
        w.writeEndElement();
        w.writeStartElement(MessagesNs, QStringLiteral("SavedItemFolderId"));
        DistinguishedFolder(w, QStringLiteral("sentitems"));
        w.writeEndElement();
        w.writeEndElement();
    });
}

} // namespace ExchangeRequest

// Only stores the settings; they are checked in Logon, so constructing a session does not raise a
// refusal.
TExchangeSession::TExchangeSession(TExchangeSettings ASettings) : FSettings(std::move(ASettings))
{
}

QList<QString> TExchangeSession::Secrets() const
{
    QList<QString> secrets;
    // The token is empty until Logon has fetched it, so the list grows by one then. Empty values
    // are left out.
    for (const QString &secret : {FSettings.ClientSecret, FSettings.Password, FToken}) {
        if (!secret.isEmpty())
            secrets << secret;
    }
    return secrets;
}

QString TExchangeSession::Scrub(const QString &AText) const
{
    return ScrubEncodedSecrets(AText, Secrets());
}

// Being the one place here that throws EExchangeError, it also ensures that server texts quoted in
// a message are scrubbed. Callers rely on it not returning: several have no break or return after
// it.
void TExchangeSession::Fail(const QString &AText) const
{
    throw EExchangeError(Scrub(AText));
}

// Makes no request itself. It must run before RequestToken, which takes a grant other than
// password to be client credentials.
void TExchangeSession::CheckRefusals()
{
    switch (FSettings.GrantType) {
    case TOAuth2GrantType::oagtImplicit:
    case TOAuth2GrantType::oagtAuthorize:
        Fail(QStringLiteral("The Exchange mail account is set to an OAuth 2 grant type that needs a person to sign in "
                            "through a browser; set it to the password or the client-credentials grant. Nothing was sent."));
    case TOAuth2GrantType::oagtPassword:
        break;
    case TOAuth2GrantType::oagtClientCredentials: {
        // The mailbox goes into a header and the requests: exactly one address, and only its
        // bare address.
        QList<TMailAddress> mailboxes;
        // A malformed address raises a different exception type, turned here into the one that
        // callers of a session expect.
        try {
            mailboxes = SplitMailAddresses(FSettings.Mailbox);
        } catch (const EMailAddressError &e) {
            Fail(QStringLiteral("The Exchange mail account uses client credentials, but the mailbox to send "
                                "from is not a mail address: %1 Nothing was sent.")
                     .arg(e.Message()));
        }
        if (mailboxes.isEmpty())
            Fail(QStringLiteral("The Exchange mail account uses client credentials, but no mailbox to send from is given "
                                "(neither a sender address nor the hotel's unattended sender address). Nothing was sent."));
        if (mailboxes.size() != 1)
            Fail(QStringLiteral("The Exchange mail account uses client credentials, but the mailbox to send "
                                "from \"%1\" is not exactly one mail address. Nothing was sent.")
                     .arg(MimeHeader::HeaderSafe(FSettings.Mailbox.trimmed())));
        // From here on FMailbox drives both the impersonation in Envelope and the anchor header in
        // Call. With the password grant it stays empty, which switches the impersonation off.
        FMailbox = mailboxes.front().Address;
        break;
    }
    }
    // Both addresses are checked up front, so a bad service address is refused before credentials
    // go to the token endpoint.
    for (const auto &[what, url] : {std::pair{QStringLiteral("service address"), FSettings.ServiceUrl},
                                    std::pair{QStringLiteral("token endpoint"), FSettings.TokenEndpoint}}) {
        if (!THttpsClient::IsHttpsUrl(url))
            Fail(QStringLiteral("The Exchange %1 \"%2\" is not an https address; credentials are only sent over TLS. "
                                "Nothing was sent.")
                     .arg(what, url.trimmed()));
    }
}

// Posts the grant as a form and returns the access token; each other outcome ends in Fail.
QString TExchangeSession::RequestToken()
{
    QByteArray form;
    const auto add = [&form](const char *AName, const QString &AValue) {
        if (!form.isEmpty())
            form += '&';
        // Percent-encoding keeps "&" and "=" inside a value from splitting the form: the password
        // "a&b=c" is sent as "a%26b%3Dc".
        form += AName + QByteArray("=") + QUrl::toPercentEncoding(AValue);
    };
    const bool password = FSettings.GrantType == TOAuth2GrantType::oagtPassword;
    add("grant_type", password ? QStringLiteral("password") : QStringLiteral("client_credentials"));
    add("client_id", FSettings.ClientId);
    if (!FSettings.ClientSecret.isEmpty())
        add("client_secret", FSettings.ClientSecret);
    add("scope", FSettings.Scope);
    if (password) {
        add("username", FSettings.UserName);
        add("password", FSettings.Password);
    }

    THttpsRequest request;
    request.Url = FSettings.TokenEndpoint;
    request.Headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    request.Body = form;
    request.TimeOutMs = FSettings.TimeOutMs;
    const THttpsResponse response = THttpsClient().Post(request);
    if (!response.Answered)
        Fail(QStringLiteral("The OAuth 2 token endpoint could not be reached: ") + response.ErrorText);

    // A body that is not a JSON object gives an empty object, hence an empty token and error, and
    // ends in the status message at the bottom.
    const QJsonObject json = QJsonDocument::fromJson(response.Body).object();
    const QString token = json.value(QStringLiteral("access_token")).toString();
    // Both are required: a 200 without a token is still a failure.
    if (response.Status == 200 && !token.isEmpty())
        return token;
    const QString error = JoinError(json.value(QStringLiteral("error")).toString(),
                                    json.value(QStringLiteral("error_description")).toString());
    if (!error.isEmpty())
        Fail(error);
    Fail(QStringLiteral("The OAuth 2 token endpoint answered HTTP status %1 without an access token.").arg(response.Status));
}

// Posts one operation and returns only when the status is 200 and the answer is Ok, so callers
// need not test Ok or Error. AOperation must name the operation that ABody holds.
TExchangeAnswer TExchangeSession::Call(const char *AOperation, const QByteArray &ABody)
{
    THttpsRequest request;
    request.Url = FSettings.ServiceUrl;
    request.Headers = {{"Content-Type", "text/xml; charset=utf-8"},
                       {"Accept", "text/xml"},
                       {"SOAPAction", '"' + SoapActionBase + AOperation + '"'},
                       {"Authorization", "Bearer " + FToken.toUtf8()}};
    if (FSettings.GrantType == TOAuth2GrantType::oagtClientCredentials)
        request.Headers.append({"X-AnchorMailbox", FMailbox.toUtf8()});
    request.Body = ABody;
    request.TimeOutMs = FSettings.TimeOutMs;
    const THttpsResponse response = THttpsClient().Post(request);
    if (!response.Answered)
        Fail(QStringLiteral("The Exchange service could not be reached: ") + response.ErrorText);
    // Parsed whatever the status, because SOAP 1.1 over HTTP delivers faults with status 500 and
    // their text says more than the number.
    const TExchangeAnswer answer = ReadExchangeAnswer(response.Body);
    if (response.Status == 200 && answer.Ok)
        return answer;
    // With status 200 the answer is not Ok at this point, so Error is filled; with another status
    // only a fault's text is used.
    if (response.Status == 200 || answer.Fault)
        Fail(answer.Error);
    QString text = QStringLiteral("The Exchange service answered HTTP status %1").arg(response.Status);
    const QString authenticate = QString::fromUtf8(response.Header("WWW-Authenticate"));
    // A refused token is explained in this header, not in the body. Without the two parameters in
    // it, the raw header value is shown.
    if (response.Status == 401 && !authenticate.isEmpty()) {
        QString error = JoinError(AuthenticateParameter(authenticate, QStringLiteral("error")),
                                  AuthenticateParameter(authenticate, QStringLiteral("error_description")));
        text += QStringLiteral(": ") + (error.isEmpty() ? authenticate.trimmed() : error);
    }
    Fail(text);
}

// The order matters: the checks fill FMailbox, the token goes into the header of the call, and
// GetFolder then proves that both work before a message is created.
TExchangeSession::TLogon TExchangeSession::Logon()
{
    CheckRefusals();
    FToken = RequestToken();
    const TExchangeAnswer answer = Call("GetFolder", ExchangeRequest::GetFolder(FMailbox));
    return {answer.ServerDescription, answer.DisplayName};
}

// Needs an earlier Logon, which supplies the token and mailbox used by each call here.
void TExchangeSession::Send(const TExchangeMessage &AMessage)
{
    QList<QPair<QString, QByteArray>> attachments;
    // The contents are held in memory until sent, so an unreadable file fails here, while nothing
    // exists on the server yet.
    for (const QString &name : AMessage.AttachmentFiles) {
        QFile file(name);
        // A folder is rejected by isFile and reported as "no such file"; a file that exists but
        // will not open is reported with the system's reason.
        if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("The attachment \"%1\" cannot be read: %2").arg(name, QFileInfo(name).isFile()
                                                                                          ? file.errorString()
                                                                                          : QStringLiteral("no such file")));
        attachments.append({QFileInfo(name).fileName(), file.readAll()});
    }

    const TExchangeAnswer created = Call("CreateItem", ExchangeRequest::CreateItem(AMessage, FMailbox));
    // Without the id the draft can neither take attachments nor be sent.
    if (created.ItemId.isEmpty())
        Fail(QStringLiteral("The Exchange service created the message but gave no item id."));
    const QString itemId = created.ItemId;
    // Each call must use the key from the one before. With two attachments, CreateItem gives K1,
    // the first attachment turns it into K2, the second into K3, and SendItem uses K3.
    QString changeKey = created.ChangeKey;
    for (const auto &[name, content] : attachments) {
        const TExchangeAnswer attached =
            Call("CreateAttachment",
                 ExchangeRequest::CreateAttachment(itemId, changeKey, name, content, FMailbox));
        // An answer without a key leaves the previous one in use.
        if (!attached.ChangeKey.isEmpty())
            changeKey = attached.ChangeKey;
    }
    // The answer is not needed, since Call throws unless the service reports success.
    Call("SendItem", ExchangeRequest::SendItem(itemId, changeKey, FMailbox));
}
