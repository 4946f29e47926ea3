#pragma once

#include "mail/MailTL.h"

#include "platform/core/Component.h"
#include "platform/core/Exception.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// A send that failed: the SMTP client's text (with the server's reply), never a password.
ORVANTA_DECLARE_EXCEPTION(EMailSendError, Exception)

// The component through which the system sends a mail itself over SMTP. A caller creates one
// per mail, fills the fields and calls a send operation; every send runs on the calling
// thread and blocks it until the server has answered (at most 60 s without a reply). The
// transport is TSmtpTransport's (SmtpTransport.h) and the message TMimeComposer's.
//
// A send consumes AttachmentFileName (the list is walked with TString::ResolveNextToken and
// ends at the first empty name), and SendSMTPMail may change FromAddress and Body.
//
// Credentials travel only over TLS: whenever a user name or password is sent, the connection
// is TLS from its start (ctImplicit) or STARTTLS is required, whatever the TLS setting says;
// a server that offers no STARTTLS fails the send before the password is sent.
class TMailSender : public TComponent
{
    ORVANTA_CLASS(TMailSender)
public:
    // Every field zero: TextFormat fmtUnspecified, save-folder type 0, no parent window.
    explicit TMailSender(TComponent *AOwner = nullptr);
    // TextFormat fmtPlainText, save-folder type 1; AUseDefaultProfile has no effect.
    TMailSender(TComponent *AOwner, QWidget *AParentWindow, bool AUseDefaultProfile);
    TMailSender(TComponent *AOwner, QWidget *AParentWindow);

    QString FromName;
    QString FromAddress;
    QString Subject;
    QString SubjectNotification; // not used by any send
    QString Body;
    // Address lists: "addr" or "Name <addr>" items separated by "," or ";".
    QString ToAddress;
    QString BccToAddress;
    QString CcToAddress;
    // Attachment file names separated by commas; consumed by a send.
    QString AttachmentFileName;
    bool ShowDialog = false; // the desktop mail client's road only
    // The server and account of SendIndyEmail, and of an unattended SendSMTPMail when not empty.
    QString Host;
    QString UserId;
    QString Password; // a secret: never logged or shown
    bool UseAuthentication = false;
    // Filled by SetupServerAuth; no send reads it.
    TclClientTlsMode ClientTlsMode = TclClientTlsMode::ctNone;
    int32_t ClientHandle = 0; // not used
    bool EmailAborted = false; // not used
    // The text part's type for SendIndyEmail.
    TRwMAPIBodyFormat TextFormat = TRwMAPIBodyFormat::fmtUnspecified;
    // The hotel whose sender settings SendSMTPMail reads; below 1 the signed-in hotel.
    int32_t HotelCustomerNumber = 0;

    QWidget *ParentWindow() const { return FParentWindow; }
    // The folder type the desktop mail client's save road stores a message in.
    int32_t SaveItemIn() const { return FSaveItemIn; }
    void SetSaveItemIn(int32_t AValue) { FSaveItemIn = AValue; }

    // Sends over SMTP with the interactive (aUseGUI) or the unattended account of the hotel
    // settings and writes one mail-log row (state "TMailSender.SendSMTPMail - Maillog"). True
    // when the server took the mail. Refused without a row: From or To empty (the text names
    // both). With hsEmailExchangeWSEnabled on, the mail goes by SendExchangeWSMail instead and
    // nothing goes by SMTP; its error message comes back in aErrorMessage. A failed send puts the
    // client's text into aErrorMessage, writes the process-log line and a silent report, and
    // on the interactive road shows "Error when sending e-mail:" CR LF and the text. After a
    // successful send aErrorMessage holds the notice of each listed attachment that did not
    // exist (the mail went without it), else nothing. A failure to write the log row is
    // raised after the send.
    bool SendSMTPMail(QString &aErrorMessage, TMailType aMailType, bool aUseGUI, TRwMAPIBodyFormat aRwMAPIBodyFormat);
    // Sends to Host (port 25), with UserId and Password when UseAuthentication is on, the text
    // part typed by TextFormat, From (FromName and FromAddress; no Reply-To), To, Cc and Bcc,
    // and the attachments that exist. No log row;
    // AErrorMsg is never set. A refused login gives false; every other failure raises
    // EMailSendError.
    bool SendIndyEmail(QString &AErrorMsg);
    // Copies the interactive (Gui) or the unattended account of THotelSetupTX::MailServerAuth
    // into Host, UseAuthentication, UserId, Password, ClientTlsMode and FromName.
    void SetupServerAuth(bool Gui);

    // The text with '"', '&', '<' and '>' as "&quot;", "&amp;", "&lt;" and "&gt;" (the text
    // ends at a NUL), and "<br/>" after every line feed.
    static QString HTMLEncode(const QString &plaintext);

    // --- the Exchange road --------------------------------------------------------------------
    // Sends AMailParams through Exchange Web Services (SOAP over HTTPS) with an OAuth 2 token
    // of the hotel's unattended Exchange settings, which serve interactive sends too; a new
    // token for every send. The password grant logs in as the Office 365 login of
    // LoginUserIDNumber, else hsUserId and hsPassword; client credentials act for FromAddress,
    // else the hotel's hsEmailFromNonGUI (HotelNumber). To, Cc and Bcc are delivered; the body
    // goes as HTML when AFormat is fmtHTML, or when it is fmtPlainText and hsMAPIFormat is 1.
    // Attachment names are taken as they stand. Writes the process-log line of the logon and
    // one mail-log row (state "TMailSender.SendExchangeWSMail"). True when the mail was sent;
    // otherwise AMailParams.ErrorMessage holds why, the row is "FAILED" with the logon text
    // built so far, CR LF and the message, and a silent report carries the logon text.
    // Refused the same way before any request: an address that is not https, the implicit and
    // authorize grants, client credentials without a mailbox. No signed-in user is needed.
    bool SendExchangeWSMail(TOrvantaMailParams &AMailParams,
                            TRwMAPIBodyFormat AFormat = TRwMAPIBodyFormat::fmtPlainText);
    // --- The desktop mail client ---

    // Sends by the road of hsMAPIType, after checking that every listed attachment (names as
    // they stand, up to the first empty one) is an existing file; a missing one gives false
    // and "Error sending mail. Attachment does not exists!", and nothing is started.
    //   0: the desktop mail client (below);
    //   1: the same, after the log line that Extended MAPI is not available on this system;
    //   2: SendSMTPMail(AErrorMsg, aMailType, true, fmtPlainText);
    //   any other value: false, AErrorMsg unchanged.
    // The desktop mail client's road opens the client's message form through "xdg-email" with
    // the subject, body, Bcc and To addresses and copies of the attachments (Cc and TextFormat
    // are not used). The copies lie in a private folder under the temporary folder and are
    // kept until the program ends, since the client reads them after xdg-email has returned.
    // True when xdg-email opened the form (exit status 0). The client cannot send a mail by
    // itself: ShowDialog false gives false and a text saying so, and nothing is started. A To
    // or Bcc address that starts with "mailto:" (in any case) is refused with a text naming
    // it before anything is started: xdg-email would read it as a whole mail address, fields
    // such as "attach=" included. xdg-email may run the client in the foreground: when it has
    // not returned within 60 seconds it is ended (a client it started stays open) and the
    // result is false with a text saying so.
    // Every road but the desktop client's brings the parent window to the front last.
    bool SendEmail(QString &AErrorMsg, TMailType aMailType);

    // How the parent window is brought to the front after SendEmail; the mail library's UI
    // installs the forms' own (an empty hook does nothing).
    using TBringToFront = std::function<void(QWidget *AWindow)>;
    static void SetBringToFront(TBringToFront AHook);

private:
    bool SendSimpleMail(QString &AErrorMsg);
    bool InitExtendedMAPI(QString &AErrorMsg);

    QWidget *FParentWindow = nullptr;
    int32_t FSaveItemIn = 0;
};
