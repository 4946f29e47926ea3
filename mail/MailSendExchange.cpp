// The mail sender's Exchange road: SendExchangeWSMail.
#include "mail/MailSend.h"

#include "mail/CurlTls.h"
#include "mail/ExchangeWebServices.h"
#include "mail/MaillogFX.h"

#include "business/HotelSetupTX.h"
#include "business/PersonnelFX.h"

#include "framework/BaseX.h"
#include "framework/FileLog.h"
#include "framework/MadExceptDebugHandler.h"
#include "framework/StringCL.h"

#include <algorithm>

namespace {

const QString SendMailEWSMethod = QStringLiteral("TOrvantaMailCX.SendMailEWS");
const QString ExchangeStateName = QStringLiteral("TMailSender.SendExchangeWSMail");

// Turns the stored number of the OAuth 2 grant type into the enum. A number outside 0 to 3 also
// gives client credentials, so the result alone does not show a bad setting; SendExchangeWSMail
// keeps the raw number and checks that.
TOAuth2GrantType GrantTypeOf(int32_t AOrdinal)
{
    switch (AOrdinal) {
    case 0:
        return TOAuth2GrantType::oagtImplicit;
    case 1:
        return TOAuth2GrantType::oagtAuthorize;
    case 2:
        return TOAuth2GrantType::oagtPassword;
    default:
        return TOAuth2GrantType::oagtClientCredentials;
    }
}

// The walk of the attachment list, names as they stand; it ends at the first empty name.
QStringList AttachmentNames(QString AList)
{
    // AList is taken by value because ResolveNextToken is called on it again and again, each call
    // taking the next name off the front; the caller's list stays as it was.
    QStringList names;
    for (;;) {
        const QString name = TString::ResolveNextToken(AList, u',');
        if (name.isEmpty())
            return names;
        names << name;
    }
}

} // namespace

// Gathers the session settings, fills the mail log record, then logs on and sends inside one try
// block. An Exception raised there becomes the answer false with its text in
// AMailParams.ErrorMessage. Both outcomes then pass through the same code at the end, which writes
// one record to the mail log.
bool TMailSender::SendExchangeWSMail(TOrvantaMailParams &AMailParams, TRwMAPIBodyFormat AFormat)
{
    // The session: the unattended settings serve every send.
    TExchangeSettings settings;
    // Seconds; a day at most (0 or less: the client's 60 s).
    settings.TimeOutMs =
        std::clamp(THotelSetupTX::SettingInt(TSetting::hsEmailExchangeWSOAuth2SendTimeOutNonGUI), 0, 86400) * 1000;
    settings.ServiceUrl = THotelSetupTX::Setting(TSetting::hsEmailExchangeWSOAuth2ServiceURLNonGUI);
    const int32_t grantType = THotelSetupTX::SettingInt(TSetting::hsEmailExchangeWSOAuth2GrantTypeNonGUI);
    settings.GrantType = GrantTypeOf(grantType);
    settings.ClientId = THotelSetupTX::Setting(TSetting::hsEmailExchangeWSOAuth2ApplicationClientIDNonGUI);
    settings.ClientSecret = THotelSetupTX::Setting(TSetting::hsEmailExchangeWSOAuth2ClientSecretNonGUI);
    settings.TokenEndpoint = THotelSetupTX::Setting(TSetting::hsEmailExchangeWSOAuth2TokenEndpointNonGUI);
    settings.Scope = THotelSetupTX::Setting(TSetting::hsEmailExchangeWSOAuth2ScopeNonGUI);
    // Only the password grant needs a user's own logon. Name and password are looked up by
    // LoginUserIDNumber, and each falls back separately to its general setting when it is empty.
    if (settings.GrantType == TOAuth2GrantType::oagtPassword) {
        settings.UserName = TPersonnelFX::GetPersonnelEmailOffice365Loginusername(AMailParams.LoginUserIDNumber);
        if (settings.UserName.isEmpty())
            settings.UserName = THotelSetupTX::Setting(TSetting::hsUserId);
        settings.Password = TPersonnelFX::GetPersonnelEmailOffice365LoginPassword(AMailParams.LoginUserIDNumber);
        if (settings.Password.isEmpty())
            settings.Password = THotelSetupTX::Setting(TSetting::hsPassword);
    } else if (settings.GrantType == TOAuth2GrantType::oagtClientCredentials) {
        // Client credentials identify an application and not a user, so the mailbox has to be
        // named. The mail's sender comes first; a blank one, such as "  ", gives way to the sender
        // address set for the mail's hotel.
        settings.Mailbox = !AMailParams.FromAddress.trimmed().isEmpty()
                               ? AMailParams.FromAddress.trimmed()
                               : THotelSetupTX::Setting(TSetting::hsEmailFromNonGUI, AMailParams.HotelNumber).trimmed();
    }

    // Filled before the try block, so that a failed logon or send is logged with the same
    // addresses, subject and body as a successful one.
    TMaillogRecord record{};
    record.Body = AMailParams.Body;
    record.Subject = AMailParams.Subject;
    record.FromAddress = AMailParams.FromAddress;
    record.ToAddress = AMailParams.ToAddress;
    record.CCAddress = AMailParams.CCAddress;
    record.BCCAddress = AMailParams.BCCAddress;
    record.AttachmentFiles = AMailParams.AttachmentFilenames;
    record.MailType = AMailParams.MailType;

    // Stays empty until the logon has succeeded. Declared outside the try block because the
    // handler puts it in front of the error text, which shows how far the send got.
    QString logonText;
    bool sent = false;
    // The handler calls Scrub on the session, so it must outlive the try block.
    TExchangeSession session(settings);
    try {
        // Tests the raw number, since GrantTypeOf has already turned a value such as -1 into
        // client credentials. Raising inside the try block makes the refusal a FAILED record like
        // any other error, before any logon is tried.
        if (grantType < 0 || grantType > static_cast<int32_t>(TOAuth2GrantType::oagtClientCredentials))
            throw EExchangeError(QStringLiteral("The Exchange mail account's OAuth 2 grant type %1 is not known. "
                                                "Nothing was sent.")
                                     .arg(grantType));
        const TExchangeSession::TLogon logon = session.Logon();
        logonText = QStringLiteral("TOrvantaMailCX.SendMailEWS: Successfully logged on. Exchange version: ")
                    + logon.ServerDescription + QStringLiteral("Default store: ") + logon.StoreName;
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letInfo, SendMailEWSMethod,
                     QStringLiteral("Successfully logged on.\r\nExchange version: ") + logon.ServerDescription
                         + QStringLiteral("\r\nDefault store: ") + logon.StoreName);

        TExchangeMessage message;
        message.Subject = AMailParams.Subject;
        message.Body = AMailParams.Body;
        // HTML is sent when the caller asks for it, or when the caller asks for plain text and
        // hsMAPIFormat is 1. Unspecified and rich text bodies go out with Html false.
        message.Html = AFormat == TRwMAPIBodyFormat::fmtHTML
                       || (AFormat == TRwMAPIBodyFormat::fmtPlainText
                           && THotelSetupTX::SettingInt(TSetting::hsMAPIFormat) == 1);
        // The addresses are split after the logon, so an error raised here is logged together with
        // the logon text.
        message.To = SplitMailAddresses(AMailParams.ToAddress);
        message.Cc = SplitMailAddresses(AMailParams.CCAddress);
        message.Bcc = SplitMailAddresses(AMailParams.BCCAddress);
        message.AttachmentFiles = AttachmentNames(AMailParams.AttachmentFilenames);
        session.Send(message);
        // Reached only when Send has not raised; until then sent stays false.
        record.Result = QStringLiteral("SUCCESS");
        AMailParams.ErrorMessage.clear();
        sent = true;
    } catch (Exception &e) {
        // The scrubbed text is put back into the exception itself, because the caller, the mail
        // log and the debug handler all take their message from it.
        e.SetMessage(session.Scrub(e.Message()));
        AMailParams.ErrorMessage = e.Message();
        record.Result = QStringLiteral("FAILED");
        record.ErrorMessage = logonText + QStringLiteral("\r\n") + e.Message();
        TMadExceptDebugHandler::InvokeSilently(&e, logonText);
    }

    // The log record is written under a state of its own, fetched only after the send is over.
    TXState state = TXState::Get(ExchangeStateName);
    try {
        TMaillogFX::Add(state, record);
    } catch (...) {
        // The state is dropped on both paths, with false when Add raised. The exception is passed
        // on, so a failed log write reaches the caller as an exception and not as a send result.
        TXState::Drop(state, false);
        throw;
    }
    TXState::Drop(state, true);
    return sent;
}
