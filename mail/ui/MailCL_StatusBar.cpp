// The mail helpers that need the printer list.
#include "mail/MailCL.h"

#include "mail/MailSend.h"

#include "business/HotelSetupTX.h"

#include <QPrinterInfo>

QString TMailCL::DefaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

// Gathers the mail from three sources: the hotel's customer number selects the sender, the hotel
// settings give the recipient and the format number for the body, and the status bar panels and
// the default printer's name supply the content.
void TMailCL::SendStatusBarInfoMail(int32_t AHotelCustomerNumber, const QStringList &AStatusBarPanels)
{
    TMailSender sender;
    SetMailFromNameAndAddress(AHotelCustomerNumber, sender.FromName, sender.FromAddress);
    sender.ToAddress = THotelSetupTX::Setting(TSetting::hsLicenseHWDebugEmailAddress);
    sender.Subject = QStringLiteral("Orvanta login information");
    sender.Body = StatusBarInfoBody(AStatusBarPanels, THotelSetupTX::SettingInt(TSetting::hsMAPIFormat),
                                    DefaultPrinterName());
    QString errorMessage;
    sender.SendSMTPMail(errorMessage, TMailType::mltGeneral, true, TRwMAPIBodyFormat::fmtPlainText);
}
