/*
 * Works out who a mail comes from and which account sends it, and offers small helpers for line
 * breaks, signatures, picture folders and mail domains. Sender and login are chosen from the
 * settings, the signed-in user's staff data and the hotel's data. SendCaptureFailMail uses the
 * sender address chosen here to report a failed payment capture and writes its own failures to the
 * log.
 */
#include "mail/MailCL.h"

#include "services/LoginSMX.h"

#include "business/CustomerFX.h"
#include "business/HotelSetupTX.h"
#include "business/MailAddressesFX.h"
#include "business/PersonnelFX.h"
#include "mail/MailSend.h"
#include "mail/PersonnelSignatureMX.h"

#include "framework/FileLog.h"

#include "platform/core/MessageManager.h"
#include "platform/core/StringList.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <optional>

namespace {

// The signed-in user's number, or nothing when nobody is signed in (never the dialog).
std::optional<int32_t> SignedInUser()
{
    TLoginSMX *login = GetLoginSMX();
    // Asked before the number is read, so callers get nothing instead of the number of a user who
    // is not there.
    if (!login->SignedIn())
        return std::nullopt;
    return login->UserIDNumber();
}

// The signed-in user when the staff member's own values may stand in for the hotel's.
std::optional<int32_t> SignedInStaffUser(TSetting AUseStaffSetting)
{
    TLoginSMX *login = GetLoginSMX();
    // All three conditions must hold: somebody is signed in, it is not the master login, and the
    // given setting is on. Otherwise the callers go on to the hotel's values.
    if (!login->SignedIn() || login->IsMasterLogin() || !THotelSetupTX::SettingBool(AUseStaffSetting))
        return std::nullopt;
    return login->UserIDNumber();
}

// Whether AList holds AText with the same letter case (whatever the list's own setting).
bool ContainsExactly(const TStringList &AList, const QString &AText)
{
    for (int i = 0; i < AList.Count(); ++i)
        if (AList.Strings(i) == AText)
            return true;
    return false;
}

enum class TAccountPart : uint8_t
{
    apUserName,
    apPassword,
};

QString MailLogin(TAccountPart APart)
{
    // User name and password take the same path through the settings, so both come from the same
    // account; keep new cases common to both.
    const bool userName = APart == TAccountPart::apUserName;
    if (THotelSetupTX::SettingBool(TSetting::hsEmailUseStaffFromAddressIfExists)) {
        // Asked before hsAuthentication, so the Office 365 login is returned even when that
        // setting is off.
        if (THotelSetupTX::SettingBool(TSetting::hsEmailServerIsOffice365)) {
            const std::optional<int32_t> user = SignedInUser();
            // With staff accounts switched on there is no falling back to the hotel's account:
            // without a signed-in user the login is empty.
            if (!user)
                return QString();
            return userName ? TPersonnelFX::GetPersonnelEmailOffice365Loginusername(*user)
                            : TPersonnelFX::GetPersonnelEmailOffice365LoginPassword(*user);
        }
        if (!THotelSetupTX::SettingBool(TSetting::hsAuthentication))
            return QString();
        const std::optional<int32_t> user = SignedInUser();
        if (!user)
            return QString();
        return userName ? TPersonnelFX::GetPersonnelHotelEmailAddress(*user)
                        : TPersonnelFX::GetPersonnelHotelEmailPassword(*user);
    }
    // Without staff accounts the login is the hotel's own, and it is empty when authentication is
    // off.
    if (THotelSetupTX::SettingBool(TSetting::hsAuthentication))
        return THotelSetupTX::Setting(userName ? TSetting::hsUserId : TSetting::hsPassword);
    return QString();
}

} // namespace

QString TMailCL::GetMailFromAddress(int32_t AHotelCustomerNumber)
{
    QString address;
    // The order is the staff member's address, then the default mail address stored for the hotel,
    // then the hsEMail setting. The staff address is trimmed first, so one made of blanks counts
    // as missing. If all three are empty, the result is empty too.
    if (const std::optional<int32_t> user = SignedInStaffUser(TSetting::hsEmailUseStaffFromAddressIfExists))
        address = TPersonnelFX::GetPersonnelHotelEmailAddress(*user).trimmed();
    if (address.isEmpty())
        address = TMailAddressesFX::GetMailAddress(AHotelCustomerNumber, TMailAddressType::maDefaultMail);
    if (address.isEmpty())
        address = THotelSetupTX::Setting(TSetting::hsEMail);
    return address;
}

QString TMailCL::GetMailFromName(int32_t AHotelCustomerNumber)
{
    QString name;
    // Follows its own setting, separate from the one for the address, so a mail may carry the
    // staff member's name with the hotel's address.
    if (const std::optional<int32_t> user = SignedInStaffUser(TSetting::hsEmailUseStaffFirstLastNameAsFromName))
        name = TPersonnelFX::GetPersonnelFullNameFromLogin(*user).trimmed();
    if (name.isEmpty())
        name = TCustomerFX::GetLastName(AHotelCustomerNumber);
    if (name.isEmpty())
        name = THotelSetupTX::Setting(TSetting::hsHotelName);
    return name;
}

void TMailCL::SetMailFromNameAndAddress(int32_t AHotelCustomerNumber, QString &AFromName, QString &AFromAddress)
{
    AFromName = GetMailFromName(AHotelCustomerNumber);
    AFromAddress = GetMailFromAddress(AHotelCustomerNumber);
}

QString TMailCL::GetMailLinebreakCharacters(int32_t ABodyFormat)
{
    // An unknown format gives an empty string, and text joined with it then runs together without
    // a break.
    switch (ABodyFormat) {
    case 0:
    case 2:
        return QStringLiteral("\r\n");
    case 1:
        return QStringLiteral("<br>");
    default:
        return QString();
    }
}

QString TMailCL::GetMailLoginUsername(int32_t)
{
    // The hotel number is not used: the account depends only on the settings and the signed-in
    // user.
    return MailLogin(TAccountPart::apUserName);
}

QString TMailCL::GetMailLoginPassword(int32_t)
{
    return MailLogin(TAccountPart::apPassword);
}

QString OnlineImageFolder(TOnlineImageType AType)
{
    // There is no default label, so a compiler that warns about unhandled values can point out a
    // new type without a folder. The return after the switch covers values outside the
    // enumeration.
    switch (AType) {
    case TOnlineImageType::oitNone: return {};
    case TOnlineImageType::oitHotel: return QStringLiteral("Hotelpictures");
    case TOnlineImageType::oitRoomType: return QStringLiteral("RoomtypePictures");
    case TOnlineImageType::oitHallType: return QStringLiteral("HallTypePictures");
    case TOnlineImageType::oitProduct: return QStringLiteral("ProductPictures");
    case TOnlineImageType::oitWare: return QStringLiteral("WarePictures");
    case TOnlineImageType::oitSMTPMails: return QStringLiteral("SMTPMailPictures");
    case TOnlineImageType::oitSMPTSignature: return QStringLiteral("SMTPMailSignatures");
    }
    return {};
}

QString TMailCL::GetMailSignature(int32_t AUserIDNumber, TMailType AMailType)
{
    // The format comes from hsMAPIFormat and not from the caller, so a mail built in another
    // format still gets the signature in that one.
    return TPersonnelSignatureMX::GetSignature(AUserIDNumber, THotelSetupTX::SettingInt(TSetting::hsMAPIFormat),
                                               AMailType);
}

void TMailCL::GetValidMailDomains(TStringList *&ADomainList)
{
    // A null pointer is replaced by a new list that the caller then owns and must delete. A list
    // passed in is emptied and filled again.
    if (!ADomainList)
        ADomainList = new TStringList;
    ADomainList->Clear();
    TTemporaryInstance<TMailAddressesFX> query;
    query->SelectForValidMailDomains({});
    query->Open();
    for (TDataSet *data = query->ActiveDataset(); !data->Eof(); data->Next()) {
        // Counts on the query giving the domain as its first field.
        const QString domain = data->Fields(0)->AsString();
        if (!ContainsExactly(*ADomainList, domain))
            ADomainList->Add(domain);
    }
}

void TMailCL::SendCreateDestroyFormMessage(TOrvantamailAppMessageSet AValue)
{
    // The message is created here and handed over with its ownership, so nothing is left to free.
    TMessageManager::DefaultManager().SendMessage(std::make_unique<TMessage<TOrvantamailAppMessageSet>>(AValue));
}

QString TMailCL::StatusBarInfoBody(const QStringList &APanels, int32_t AFormat, const QString &APrinterName)
{
    const QString lineBreak = GetMailLinebreakCharacters(AFormat);
    QString body;
    for (const QString &panel : APanels) {
        // The test is on the text so far, not on the position: with format 1 the panels "", "A",
        // "B" give "A<br>B", but "A", "", "B" give "A<br><br>B".
        if (!body.isEmpty())
            body += lineBreak;
        body += panel;
    }
    // The break is added without a test, so with no panels the text starts with one.
    return body + lineBreak + QStringLiteral("Windows Default Printer: ") + APrinterName;
}

void TMailCL::SendCaptureFailMail(int32_t AReferenceNumber, int32_t AGuestNumber, int32_t AHcn, int32_t AErrorCode,
                                  const QString &AErrorText)
{
    // The text under which the log entries appear; it is not the name of this class, so search the
    // log for this one.
    const QString method = QStringLiteral("TCommonSchedulerTask.SendCaptureFailMail");
    // Declared outside the try block so that the handler can log what was set before the
    // exception.
    QString errorMessage;
    try {
        // The recipient is read for the given hotel. An empty setting means no mail is sent, and
        // nothing is logged about it.
        const QString recipient = THotelSetupTX::Setting(TSetting::hsMailToCheckout, AHcn);
        if (recipient.isEmpty())
            return;
        // A hotel that is not found gives an empty or null value, which becomes an empty name in
        // the text below instead of stopping the mail.
        const Variant hotelName = TCustomerFX::SharedHotels()->Client()->Lookup(TCustomerDef::CustomerNumber(), AHcn,
                                                                              TCustomerDef::LASTNAME());
        TMailSender sender(nullptr, nullptr);
        sender.Subject = QStringLiteral("Digital capture payment notification");
        // One arg call: a "%2" in the hotel's name or the error text stays as it is.
        sender.Body = QStringLiteral("On hotel %1 at capture payment of reservation with reference %2/%3 ")
                          .arg(VarIsEmptyOrNull(hotelName) ? QString() : hotelName.ToString(),
                               QString::number(AReferenceNumber), QString::number(AGuestNumber))
                      + QStringLiteral("\r\n\r\nfollowing problem occured: %1 - %2")
                            .arg(QString::number(AErrorCode), AErrorText);
        sender.ToAddress = recipient;
        sender.FromAddress = GetMailFromAddress(AHcn);
        // The hotel's own settings, also when nobody is signed in.
        sender.HotelCustomerNumber = AHcn;
        // A failure can come back in two ways, as text in errorMessage or as an exception, so both
        // are handled.
        sender.SendSMTPMail(errorMessage, TMailType::mltCapturePaymentError, false, TRwMAPIBodyFormat::fmtPlainText);
        if (!errorMessage.isEmpty())
            if (auto log = SilentLog())
                log->Add(TLogEntryType::letError, method, errorMessage);
    } catch (const Exception &E) {
        // The caller learns nothing of the failure: an Exception ends here and is logged together
        // with any text the sender had already set. The log itself may be unavailable, hence the
        // test.
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letError, method, QStringLiteral("ErrorMsg;ExcMsg"), {errorMessage, E.Message()},
                     TParamPrintStyle::ppsBasic2);
    }
}
