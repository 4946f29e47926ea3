#pragma once

#include "mail/MailTL.h"

#include "platform/core/BaseCL.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TStringList;

// Where a picture uploaded for the suite's web pages belongs; each but oitNone has a folder
// on the picture server.
enum class TOnlineImageType : uint8_t
{
    oitNone,
    oitHotel,
    oitRoomType,
    oitHallType,
    oitProduct,
    oitWare,
    oitSMTPMails,
    oitSMPTSignature,
};

// The picture server's folder of AType: "Hotelpictures" ... "SMTPMailSignatures"; empty for
// oitNone.
QString OnlineImageFolder(TOnlineImageType AType);

// The small mail decisions the programs of the suite share: who a mail is from, which account
// the interactive SMTP road logs in with, which line break a body uses.
//
// The rules look at the signed-in user only when somebody is signed in (TLoginSMX::SignedIn),
// so none of them opens the sign-in dialog, and none raises for a missing value: each
// fall-back ends in a setting, possibly empty. Main thread only.
class TMailCL : public TBaseCL
{
    ORVANTA_CLASS(TMailCL)
public:
    // The sender's address: with a signed-in user who is not the service login and
    // hsEmailUseStaffFromAddressIfExists on, the user's hotel mail address (trimmed); when
    // still empty, the default mail address of the hotel customer AHotelCustomerNumber; when
    // still empty, hsEMail.
    static QString GetMailFromAddress(int32_t AHotelCustomerNumber);
    // The sender's name: with a signed-in user who is not the service login and
    // hsEmailUseStaffFirstLastNameAsFromName on, the user's full name (trimmed); when still
    // empty, the last name of the customer AHotelCustomerNumber (the hotel's name); when
    // still empty, hsHotelName.
    static QString GetMailFromName(int32_t AHotelCustomerNumber);
    // Both of the above.
    static void SetMailFromNameAndAddress(int32_t AHotelCustomerNumber, QString &AFromName, QString &AFromAddress);
    // CR LF for the body formats 0 and 2, "<br>" for 1, empty for any other.
    static QString GetMailLinebreakCharacters(int32_t ABodyFormat);
    // The interactive SMTP account's user name and password. The staff values are read for the
    // signed-in user whatever AUserIDNumber says:
    // - hsEmailUseStaffFromAddressIfExists on: with hsEmailServerIsOffice365, the user's
    //   Office 365 login (empty when nobody is signed in); otherwise, with hsAuthentication on
    //   and somebody signed in, the user's hotel mail address and hotel mail password; else
    //   empty;
    // - otherwise with hsAuthentication on: hsUserId and hsPassword;
    // - otherwise empty.
    static QString GetMailLoginUsername(int32_t AUserIDNumber);
    static QString GetMailLoginPassword(int32_t AUserIDNumber);
    // The user's signature for the mail type in the body format hsMAPIFormat, with the
    // signature store's fall-back.
    static QString GetMailSignature(int32_t AUserIDNumber, TMailType AMailType);
    // The distinct domains of the hotel customers' default mail addresses, each once (compared
    // with case). ADomainList is created when it is null and cleared first.
    static void GetValidMailDomains(TStringList *&ADomainList);
    // Uploads the picture file ASrcFilename to the picture server and answers its web address.
    // The file goes, under ATargetFilename's name without folder, into the server's folder
    // "<login hotel's name with blanks as _>/<OnlineImageFolder(AMailImageType)>" (both levels
    // created when missing); the address is PictureServerAddressPrefix, that folder, "/" and
    // the name. The server and its account are deployment settings (PictureServerHost,
    // PictureServerPort, 2121 when absent, PictureServerUserName, PictureServerPassword,
    // PictureServerAddressPrefix); the connection is FTP in passive mode with explicit TLS
    // required before the login, and the server's certificate verified.
    // Raises for a missing deployment setting, a hotel name that cannot be a folder (empty,
    // "." or "..", or holding "/" or "\"), and a failure to connect, to secure the
    // connection, to log in or to make the folder. A refused or failed transfer of the file
    // answers "" with the reason in AErrMessage. The password is never part of a message.
    static QString UploadImageGetURL(const QString &ASrcFilename, const QString &ATargetFilename,
                                     TOnlineImageType AMailImageType, QString &AErrMessage);
    // Tells the process's subscribers of TMessage<TOrvantamailAppMessageSet>, through the
    // default message manager and at once, that a mail form was opened or closed.
    static void SendCreateDestroyFormMessage(TOrvantamailAppMessageSet AValue);

    // The body of the status-bar information mail: the panel texts joined by the line break
    // of the body format AFormat (none before the first, none while the body is still
    // empty), then the line break once more, "Windows Default Printer: " and APrinterName.
    static QString StatusBarInfoBody(const QStringList &APanels, int32_t AFormat, const QString &APrinterName);
    // Mails the status bar's panel texts and the default printer's name, from the sender of
    // AHotelCustomerNumber to hsLicenseHWDebugEmailAddress, subject "Orvanta login
    // information", by the interactive SMTP road as plain text. A failed send is not
    // reported. Defined in the mail UI library, which knows the printers.
    static void SendStatusBarInfoMail(int32_t AHotelCustomerNumber, const QStringList &AStatusBarPanels);
    // The name of the system's default printer; empty when there is no print service.
    // Defined in the mail UI library.
    static QString DefaultPrinterName();
    // Tells hsMailToCheckout of the hotel AHcn, by the unattended SMTP road, that capturing the
    // payment of the reservation AReferenceNumber/AGuestNumber failed with AErrorCode and
    // AErrorText. Nothing is sent when that setting is empty. A failed send, or an exception,
    // goes to the process log only.
    static void SendCaptureFailMail(int32_t AReferenceNumber, int32_t AGuestNumber, int32_t AHcn, int32_t AErrorCode,
                                    const QString &AErrorText);
};
