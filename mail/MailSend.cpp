/*
 * Two SMTP roads for a filled-in mail, plus a hand-over to the Exchange road. Both SMTP roads turn
 * the public fields into a composed message, copy its envelope and text into the transport's
 * parameters and block in the transport's Send. SendSMTPMail takes its server and account mostly
 * from the hotel settings and finishes an attempted send by writing a mail-log row, while
 * SendIndyEmail uses only the object's own fields and writes to the process log alone.
 * SetupServerAuth can fill those account fields and has to run before the send that needs them.
 * The sends empty or shorten the attachment list, so the fields describe one mail and not a
 * series.
 */
#include "mail/MailSend.h"

#include "mail/MailCL.h"
#include "mail/MaillogFX.h"
#include "mail/MimeComposer.h"
#include "mail/SmtpTransport.h"

#include "services/LoginSMX.h"
#include "services/SystemCL.h"

#include "business/HotelSetupTX.h"
#include "business/PersonnelFX.h"

#include "framework/BaseX.h"
#include "framework/FileLog.h"
#include "framework/MadExceptDebugHandler.h"
#include "framework/StringCL.h"

#include <QFileInfo>

namespace {

const QString SendSMTPMailMethod = QStringLiteral("TMailSender.SendSMTPMail");
const QString VerifyServerMethod = QStringLiteral("TMailSender.clSmtpVerifyServer");
const QString SendIndyEmailMethod = QStringLiteral("TMailSender.SendIndyEmail");
const QString MaillogStateName = QStringLiteral("TMailSender.SendSMTPMail - Maillog");

// How long a server may stay silent before a send gives up.
constexpr int SmtpTimeOutMs = 60000;
// The port of SendIndyEmail, and the one the Office 365 account submits on.
constexpr int SmtpPort = 25;
constexpr int Office365Port = 587;

void Log(TLogEntryType AType, const QString &AMethod, const QString &AText)
{
    // SilentLog may answer null; the entry is then dropped and the send goes on.
    if (auto log = SilentLog())
        log->Add(AType, AMethod, AText);
}

TclClientTlsMode TlsModeOf(int32_t AOrdinal)
{
    // The setting's number is mapped by hand, so an unexpected value such as 7 ends as ctNone and
    // not as an invalid enumerator.
    switch (AOrdinal) {
    case 1:
        return TclClientTlsMode::ctAutomatic;
    case 2:
        return TclClientTlsMode::ctImplicit;
    case 3:
        return TclClientTlsMode::ctExplicit;
    default:
        return TclClientTlsMode::ctNone;
    }
}

// Walks AList as the attachment list: each name before the next comma is taken from it
// (quotation marks removed with AStripQuotes); the walk ends at the first empty name.
QStringList TakeAttachmentNames(QString &AList, bool AStripQuotes)
{
    // The list is the caller's own string and is used up here: "a.pdf,b.pdf" answers two names.
    // Because an empty name is the end mark, "a.pdf,,b.pdf" answers only "a.pdf". With
    // AStripQuotes the test comes after the stripping, so a name that is empty without its
    // quotation marks ends the walk too.
    QStringList names;
    for (;;) {
        QString name = TString::ResolveNextToken(AList, u',');
        if (AStripQuotes)
            name = TString::StripQuotationMarks(name);
        if (name.isEmpty())
            return names;
        names << name;
    }
}

bool AttachmentExists(const QString &AName)
{
    // A folder exists but is no file, so both tests are needed to keep it out of the mail. A
    // relative name is looked up from the process's current directory.
    const QFileInfo info(AName);
    return info.exists() && info.isFile();
}

TMimeTextType MimeTextTypeOf(TRwMAPIBodyFormat AFormat)
{
    switch (AFormat) {
    case TRwMAPIBodyFormat::fmtHTML:
        return TMimeTextType::mtHTML;
    case TRwMAPIBodyFormat::fmtRichText:
        return TMimeTextType::mtRichText;
    case TRwMAPIBodyFormat::fmtUnspecified:
    case TRwMAPIBodyFormat::fmtPlainText:
        break;
    }
    return TMimeTextType::mtPlain;
}

// The signed-in user, or 0 when nobody is signed in (never the sign-in dialog).
int32_t SignedInUserOrZero()
{
    TLoginSMX *login = GetLoginSMX();
    return login->SignedIn() ? login->UserIDNumber() : 0;
}

// Writes the mail-log row in a state and transaction of its own; a failure rolls back and
// reaches the caller.
void WriteMaillog(const TMaillogRecord &ARecord)
{
    // The commit stands outside the try block, so a failure in it is not followed by a second Drop
    // of the same state. In the catch block the rollback comes before the rethrow, which keeps a
    // failed Add from leaving the state open.
    TXState state = TXState::Get(MaillogStateName);
    try {
        TMaillogFX::Add(state, ARecord);
    } catch (...) {
        TXState::Drop(state, false);
        throw;
    }
    TXState::Drop(state, true);
}

} // namespace

TMailSender::TMailSender(TComponent *AOwner) : TComponent(AOwner)
{
}

TMailSender::TMailSender(TComponent *AOwner, QWidget *AParentWindow, bool)
    : TMailSender(AOwner, AParentWindow)
{
}

TMailSender::TMailSender(TComponent *AOwner, QWidget *AParentWindow)
    : TComponent(AOwner), TextFormat(TRwMAPIBodyFormat::fmtPlainText), FParentWindow(AParentWindow), FSaveItemIn(1)
{
}

QString TMailSender::HTMLEncode(const QString &plaintext)
{
    // One pass over the source means that the "&" of an inserted entity is never encoded again:
    // "a<b" becomes "a&lt;b". The reserve adds an eighth for the longer entities, 900 characters
    // for a text of 800; the string still grows when that is too little.
    QString out;
    out.reserve(plaintext.size() + plaintext.size() / 8);
    for (const QChar c : plaintext) {
        switch (c.unicode()) {
        case u'\0':
            return out;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'\n':
            out += QStringLiteral("\n<br/>");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void TMailSender::SetupServerAuth(bool Gui)
{
    // Filling Host and Password here also changes a later unattended SendSMTPMail, which prefers
    // these fields to the installation's settings. FromName is overwritten as well, so a caller
    // with a sender name of its own sets it afterwards; FromAddress is left alone.
    TMailServer *server = THotelSetupTX::MailServerAuth();
    const TMailServerAuth account = Gui ? server->Gui() : server->NoGui();
    Host = account.Host;
    UseAuthentication = account.UseAuthentication;
    UserId = account.UserId;
    Password = account.Password;
    ClientTlsMode = TlsModeOf(account.ClientTlsMode);
    FromName = account.FromName;
}

// The order is: encode the body, branch off to Exchange, settle the sender, refuse empty
// addresses, compose, choose the account, send, log. Returns before the log step write no row
// here.
bool TMailSender::SendSMTPMail(QString &aErrorMessage, TMailType aMailType, bool aUseGUI,
                               TRwMAPIBodyFormat aRwMAPIBodyFormat)
{
    aErrorMessage.clear();
    TLoginSMX *login = GetLoginSMX();

    const int32_t mapiFormat = THotelSetupTX::SettingInt(TSetting::hsMAPIFormat);
    // With hsMAPIFormat 1 a plain body is later set as an HTML part, so its special characters
    // must be encoded first. This happens before the road is chosen, so the Exchange branch
    // carries the encoded text too. The Body field itself is replaced.
    if (aRwMAPIBodyFormat == TRwMAPIBodyFormat::fmtPlainText && mapiFormat == 1
        && !Body.contains(QStringLiteral("html"), Qt::CaseSensitive))
        Body = HTMLEncode(Body);

    if (THotelSetupTX::SettingBool(TSetting::hsEmailExchangeWSEnabled)) {
        TOrvantaMailParams params{};
        params.FromAddress = FromAddress;
        params.FromName = FromName;
        params.ToAddress = ToAddress;
        params.CCAddress = CcToAddress;
        params.BCCAddress = BccToAddress;
        params.Body = Body;
        params.Subject = Subject;
        params.AttachmentFilenames = AttachmentFileName;
        // Cleared only after the parameters have taken the list, so that this road consumes it as
        // the SMTP road does.
        AttachmentFileName.clear();
        params.MailType = aMailType;
        // Nobody signed in is no reason to ask for a sign-in: the road then runs as nobody.
        params.LoginHotelCustomerNumber = login->SignedIn() ? login->HotelCustomerNumber() : 0;
        params.LoginUserIDNumber = SignedInUserOrZero();
        // A hotel set by the caller wins: 12 stays 12, while 0 with hotel 7 signed in gives 7, and
        // 0 with nobody signed in stays 0.
        params.HotelNumber = HotelCustomerNumber >= 1 ? HotelCustomerNumber : params.LoginHotelCustomerNumber;
        const bool sent = SendExchangeWSMail(params, aRwMAPIBodyFormat);
        if (!sent)
            aErrorMessage = params.ErrorMessage;
        return sent;
    }
    // An unattended send never asks for a sign-in: without one it reads the installation's
    // values.
    const int32_t hotel = HotelCustomerNumber >= 1 ? HotelCustomerNumber
                          : aUseGUI                ? login->HotelCustomerNumber()
                          : login->SignedIn()      ? login->HotelCustomerNumber()
                                                   : 0;

    const bool office365 = THotelSetupTX::SettingBool(TSetting::hsEmailServerIsOffice365);
    // The setting only fills a blank sender, and it is the one lookup in this method that depends
    // on the hotel worked out above.
    if (FromAddress.trimmed().isEmpty())
        FromAddress = THotelSetupTX::Setting(aUseGUI ? TSetting::hsEmailFrom : TSetting::hsEmailFromNonGUI, hotel);
    // Unlike the setting before it, a staff address replaces even a sender the caller has filled
    // in. It applies to interactive sends only, and an empty staff address leaves the sender as it
    // was.
    if (aUseGUI && THotelSetupTX::SettingBool(TSetting::hsEmailUseStaffFromAddressIfExists)) {
        const int32_t user = login->UserIDNumber();
        const QString staffAddress = office365 ? TPersonnelFX::GetPersonnelEmailOffice365Loginusername(user)
                                               : TPersonnelFX::GetPersonnelHotelEmailAddress(user);
        if (!staffAddress.isEmpty())
            FromAddress = staffAddress;
    }

    // Tested only now, since the fall-backs above may have supplied the sender.
    if (FromAddress.trimmed().isEmpty() || ToAddress.trimmed().isEmpty()) {
        aErrorMessage = QStringLiteral("Both To and From address must be filled in\r\nTo address is \"%1\"\r\n"
                                       "From address is: \"%2\"")
                            .arg(ToAddress, FromAddress);
        return false;
    }

    TMaillogRecord record{};
    record.Body = Body;
    record.Subject = Subject;
    record.FromAddress = FromAddress;
    record.ToAddress = ToAddress;
    record.CCAddress = CcToAddress;
    record.BCCAddress = BccToAddress;
    // Must be copied before the attachment walk below, which consumes the field; the row would
    // otherwise lose the names. It keeps the list as given, including files that turn out not to
    // exist.
    record.AttachmentFiles = AttachmentFileName;
    record.MailType = aMailType;

    TMimeComposer composer;
    QString notices;
    for (const QString &name : TakeAttachmentNames(AttachmentFileName, true)) {
        if (AttachmentExists(name)) {
            composer.AddAttachmentFile(name);
            continue;
        }
        if (!notices.isEmpty())
            notices += QStringLiteral("\n\r");
        notices += QStringLiteral("Filename: ") + name + QStringLiteral(" do not exists.\n\rFile is NOT sent, but the "
                                                                         "remainder of the mail IS sent");
    }
    // Set before the send, so a successful one can return true with a non-empty text. A failure
    // replaces the notices with its own message.
    aErrorMessage = notices;

    // An explicit fmtHTML wins over the setting; for the other formats hsMAPIFormat decides.
    if (aRwMAPIBodyFormat == TRwMAPIBodyFormat::fmtHTML)
        composer.SetText(TMimeTextType::mtHTML, Body);
    else if (mapiFormat == 0 || mapiFormat == 2)
        composer.SetText(TMimeTextType::mtPlain, Body);
    else if (mapiFormat == 1)
        composer.SetText(TMimeTextType::mtHTML, Body);
    composer.FromAddressOnly = office365;
    composer.FromAddress = FromAddress;
    composer.FromName = FromName;
    composer.ToAddress = ToAddress;
    composer.CcAddress = CcToAddress;
    composer.BccAddress = BccToAddress;
    composer.Subject = Subject;

    TSmtpParams params;
    params.TimeOutMs = SmtpTimeOutMs;
    if (aUseGUI) {
        params.Host = THotelSetupTX::Setting(TSetting::hsHost);
        params.Port = THotelSetupTX::SettingInt(TSetting::hsSMTPPort);
        const int32_t user = SignedInUserOrZero();
        params.UserName = TMailCL::GetMailLoginUsername(user);
        // Without a user name the password is not even looked up, so none goes into the parameters
        // alone.
        if (!params.UserName.isEmpty())
            params.Password = TMailCL::GetMailLoginPassword(user);
        // An Office 365 server overrides the configured port and TLS setting with 587 and
        // STARTTLS; the EHLO and SASL settings are not read, so those two keep the defaults of
        // TSmtpParams.
        if (office365) {
            params.Port = Office365Port;
            params.TlsMode = TclClientTlsMode::ctExplicit;
        } else {
            params.UseEhlo = THotelSetupTX::SettingBool(TSetting::hsEMailUseEHLO);
            params.UseSasl = THotelSetupTX::SettingBool(TSetting::hsEmailUseSASL);
            params.TlsMode = TlsModeOf(THotelSetupTX::SettingInt(TSetting::hsEMailTLS));
        }
        record.SMTPUseAuthentication = THotelSetupTX::SettingBool(TSetting::hsAuthentication);
    } else {
        const QString hostNonGui = THotelSetupTX::Setting(TSetting::hsHostNonGUI);
        // The object's Host comes first, then the unattended setting, then the interactive one
        // when the unattended setting is blank. The port, EHLO, SASL and TLS values below come
        // from the unattended settings whichever host is chosen.
        params.Host = !Host.isEmpty()                     ? Host
                      : !hostNonGui.trimmed().isEmpty()  ? hostNonGui
                                                         : THotelSetupTX::Setting(TSetting::hsHost);
        params.Port = THotelSetupTX::SettingInt(TSetting::hsSMTPPortNonGUI);
        const bool authentication = THotelSetupTX::SettingBool(TSetting::hsAuthenticationNonGUI);
        // The setting alone decides whether to log in; the object's UseAuthentication plays no
        // part here. When it is off, UserId and Password are ignored even if filled.
        if (authentication) {
            params.UserName = !UserId.isEmpty() ? UserId : THotelSetupTX::Setting(TSetting::hsUserIdNonGUI);
            // The installation's password goes to the installation's server only.
            params.Password = !Host.isEmpty() || !Password.isEmpty() ? Password
                                                                     : THotelSetupTX::Setting(TSetting::hsPasswordNonGUI);
        }
        params.UseEhlo = THotelSetupTX::SettingBool(TSetting::hsEMailUseEHLONonGUI);
        params.UseSasl = THotelSetupTX::SettingBool(TSetting::hsEmailUseSASLNonGUI);
        params.TlsMode = TlsModeOf(THotelSetupTX::SettingInt(TSetting::hsEMailTLSNonGUI));
        record.SMTPUseAuthentication = authentication;
    }

    record.SMTPServer = params.Host;
    record.SMTPPort = params.Port;
    record.SMTPUsername = params.UserName;
    // Recorded before the attempt so that a row exists in full even if composing or sending
    // raises. The transport's answer replaces this expected mode with the one really used.
    record.SMTPTLSSSLMode = static_cast<int32_t>(SmtpEffectiveTlsMode(params));
    record.SMTPUseEHLO = params.UseEhlo;
    record.SMTPUseSASL = params.UseSasl;

    bool sent = false;
    try {
        // Composing lies inside the try block, so an Exception raised by it is logged as a failed
        // send as well.
        const TComposedMail mail = composer.Compose();
        params.EnvelopeFrom = mail.EnvelopeFrom;
        params.Recipients = mail.Recipients;
        params.Message = mail.Message;
        const TSmtpResult result = TSmtpTransport::Create()->Send(params);
        const QString verification = SmtpScrubSecret(result.VerificationText, params).trimmed();
        if (!verification.isEmpty())
            Log(TLogEntryType::letInfo, VerifyServerMethod, verification);
        // Taken over before the success test, so that a failed row shows the mode used too.
        record.SMTPTLSSSLMode = static_cast<int32_t>(result.TlsModeUsed);
        // Turning the failed result into an exception leads it through the same handler as errors
        // raised by the calls above.
        if (!result.Success)
            throw EMailSendError(SmtpScrubSecret(result.ErrorText, params));
        record.Result = QStringLiteral("SUCCESS");
        sent = true;
    } catch (Exception &e) {
        // An exception raised directly by the composer or the transport has not been scrubbed yet.
        // The cleaned text must be set first, because the caller's message, the row, the process
        // log, the silent report and the dialog all take it from here.
        e.SetMessage(SmtpScrubSecret(e.Message(), params));
        aErrorMessage = e.Message();
        record.Result = QStringLiteral("FAILED");
        record.ErrorMessage = e.Message();
        Log(TLogEntryType::letError, SendSMTPMailMethod, e.Message());
        TMadExceptDebugHandler::InvokeSilently(&e);
        if (aUseGUI)
            TDialog::MessageDLGCenter(TDialogWindow::None(), QStringLiteral("Error when sending e-mail:\r\n") + e.Message(),
                                      TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
    }

    // Reached after success and after a handled failure. If it raises, the caller gets an
    // exception instead of the result, although the mail may already have gone out; a blind repeat
    // could deliver it twice.
    WriteMaillog(record);
    return sent;
}

bool TMailSender::SendIndyEmail(QString &)
{
    TMimeComposer composer;
    composer.FromAddress = FromAddress;
    composer.FromName = FromName;
    // This road's message names its sender in the From header only.
    composer.WithoutReplyTo = true;
    composer.ToAddress = ToAddress;
    composer.CcAddress = CcToAddress;
    composer.BccAddress = BccToAddress;
    composer.Subject = Subject;
    composer.SetText(MimeTextTypeOf(TextFormat), Body);
    // Names are taken with their quotation marks, and one that is not an existing file is left out
    // without a notice.
    for (const QString &name : TakeAttachmentNames(AttachmentFileName, false))
        if (AttachmentExists(name))
            composer.AddAttachmentFile(name);

    TSmtpParams params;
    params.Host = Host;
    params.Port = SmtpPort;
    params.TimeOutMs = SmtpTimeOutMs;
    // With UseAuthentication off, UserId and Password stay out of the parameters even when they
    // are filled.
    if (UseAuthentication) {
        params.UserName = UserId;
        params.Password = Password;
    }
    const TComposedMail mail = composer.Compose();
    params.EnvelopeFrom = mail.EnvelopeFrom;
    params.Recipients = mail.Recipients;
    params.Message = mail.Message;
    // The callback has to be in place before Send, which runs the whole exchange in one blocking
    // call. It captures nothing, so it does not depend on this object's lifetime.
    params.OnStatus = [](TSmtpStatus AStatus) {
        if (AStatus == TSmtpStatus::ssConnected)
            Log(TLogEntryType::letInfo, SendIndyEmailMethod, QStringLiteral("After connect"));
        else if (AStatus == TSmtpStatus::ssTransferring)
            Log(TLogEntryType::letInfo, SendIndyEmailMethod, QStringLiteral("Going to send mail"));
    };

    Log(TLogEntryType::letInfo, SendIndyEmailMethod, QStringLiteral("before connect"));
    const TSmtpResult result = TSmtpTransport::Create()->Send(params);
    if (!result.Success) {
        // Only a refused login that was asked for becomes false. An authentication error with
        // UseAuthentication off raises like a connection failure, so callers must handle both
        // outcomes.
        if (UseAuthentication && result.Kind == TSmtpErrorKind::sekAuthentication) {
            Log(TLogEntryType::letInfo, SendIndyEmailMethod, QStringLiteral("Result: False due to UseAuthentication"));
            return false;
        }
        throw EMailSendError(SmtpScrubSecret(result.ErrorText, params));
    }
    Log(TLogEntryType::letInfo, SendIndyEmailMethod, QStringLiteral("Mail is send"));
    return true;
}
