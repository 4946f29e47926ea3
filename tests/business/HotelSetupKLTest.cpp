// The settings table as the program starts with it: the facts of the settings list, the
// start-up check, the search keys, the defaults set at start-up and the secret settings.
#include "business/HotelSetupKL.h"

#include "framework/FileCL.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// The values run from 0 to 2137 without a gap in the count, so the last one is the count less one.
// A setting added to the enumeration changes both numbers.
TEST(HotelSetupKL, EnumerationRunsFromThePlaceholderToTheLastSetting)
{
    EXPECT_EQ(EnumCount<TSetting>, 2138u);
    EXPECT_EQ(static_cast<int>(TSetting::hsAllotmentPeriodMode), 2137);
    EXPECT_EQ(SettingName(TSetting::hsDUMMYdoNOTuse), "hsDUMMYdoNOTuse");
    EXPECT_EQ(SettingName(TSetting::hsAllotmentPeriodMode), "hsAllotmentPeriodMode");
    EXPECT_EQ(SettingName(TSetting::hsHost), "hsHost");
    // A number outside the enumeration comes back as its digits and does not fail, so messages can
    // name a damaged value.
    EXPECT_EQ(SettingName(static_cast<TSetting>(5000)), "5000");
}

// Samples entries from the running table, after start-up has filled it. hsHotelName therefore
// already has the key "HotelName", which is empty in the table as built.
TEST(HotelSetupKL, FactsOfTheCatalogue)
{
    struct Case {
        TSetting setting;
        TTabPageName tab;
        // The key after start-up. It may differ from the setting's name, as "CashierDisabling"
        // does for hsCashierDisabled, and two settings may share one, as the two
        // RealDeleteTransactionUserID entries do on different pages.
        const char *searchKey;
        TSettingKind kind;
        bool perHotel;
        // Text whatever the kind: a port is "25" and a time is "08:00".
        const char *defaultValue;
    };
    using enum TSetting;
    using enum TTabPageName;
    using enum TSettingKind;
    const Case cases[] = {
        {hsDUMMYdoNOTuse, tpnArrangement, "DUMMY! USED FOR SETTINGS WHICH ARE NOT ADDED HERE YET!", skUnknown,
         false, ""},
        {hsHost, tpnEmail, "EMail_Host", skString, false, ""},
        {hsSMTPPort, tpnEmail, "EMail_Port", skInteger, false, "25"},
        {hsPassword, tpnEmail, "EMail_Password", skString, false, ""},
        {hsHotelName, tpnNameAddress, "HotelName", skString, false, "Hotel"},
        {haRealDeleteTransactionUserID, tpnBill, "RealDeleteTransactionUserID", skString, false, ""},
        {hsRealDeleteTransactionUserID, tpnCashier, "RealDeleteTransactionUserID", skString, false, ""},
        {hsAllowCommaInDebtorExport, tpnEconomy, "AllowCommaInDebtorExportTextfields", skString, false, ""},
        {hsAllowCommaInDebtorExportTextfields, tpnEconomy, "AllowCommaInDebtorExportTextfields", skString, false,
         ""},
        {hsCashierDisabled, tpnCashier, "CashierDisabling", skString, false, ""},
        {hsJanitorEmailNotificationEnabled, tpnMaintenance, "Interface.Tressily.eMailNotificationEnabled", skString,
         false, ""},
        {hsHoursUntilNextAllowedNightAuditRunTime, tpnNightAudit, "HoursUntilNextAllowedNightAuditRunTime", skTime,
         false, "08:00"},
        {hsHoursUntilNextAllowedNightAuditLastFinish, tpnNightAudit, "HoursUntilNextAllowedNightAuditLastFinish",
         skDateTime, false, "0"},
        {hsNoOfStars, tpnStatistic, "NoOfStars", skInteger, true, "1"},
        {hsCreditCardInterFace, tpnInterface, "CreditCardInterFace", skInteger, true, "0"},
        {hsDefaultPOS, tpnCustomerFile, "DefaultPOS", skInteger, false, "-1"},
        {hsEmailExchangeWSOAuth2SendTimeOutNonGUI, tpnEmail, "EmailExchangeWSOAuth2SendTimeOutNonGUI", skInteger,
         false, "60"},
        {hsEmailExchangeWSOAuth2RedirectURINonGUI, tpnEmail, "EmailExchangeWSOAuth2RedirectURINonGUI", skString,
         false, "http://localhost:8080/ews"},
        {hsEmailExchangeWSOAuth2ServiceURLNonGUI, tpnEmail, "EmailExchangeWSOAuth2ServiceURLNonGUI", skString,
         false, "https://outlook.office365.com/EWS/Exchange.asmx"},
        {hsLicenseHWDebugEmailAddress, tpnNotShown, "LicenseHWDebugEmailAddress", skString, false,
         "support@example.com"},
        {hsAutomaticLogoutDepartmentStr, tpnCashier, "AutomaticLogoutDepartmentStr", skString, false,
         "0123456789"},
        {hsReportAutomationUserName2, tpnReport, "ReportAutomationUserName2", skString, false, "Digital Reports 2"},
        {hsAllotmentPeriodMode, tpnAllotment, "AllotmentPeriodMode", skString, false, ""},
    };
    for (const Case &c : cases) {
        const TSettingRecord &entry = HotelSetupSettings[c.setting];
        // Puts the setting's name into each failure message, since the checks below look alike for
        // every case.
        SCOPED_TRACE(SettingName(c.setting).toStdString());
        EXPECT_EQ(entry.Tab, c.tab);
        EXPECT_EQ(entry.SearchKey, QString::fromUtf8(c.searchKey));
        EXPECT_EQ(entry.Kind, c.kind);
        EXPECT_EQ(entry.PH, c.perHotel);
        EXPECT_EQ(entry.Default, QString::fromUtf8(c.defaultValue));
        // The record must name the same setting as the place it stands in.
        EXPECT_EQ(entry.SettingType, c.setting);
    }
}

// Compares the running table with a freshly built one: the value must be there after start-up and
// must be absent before it, which shows that start-up set it.
TEST(HotelSetupKL, StartUpSetsTheDefaultsThatDependOnTheMachine)
{
    const QString programFiles = TFileCL::SHSpecialFolder(38);
    // With an empty folder the expected paths would shrink to "/FirstSpot/..." and could match a
    // default that was built wrongly.
    ASSERT_FALSE(programFiles.isEmpty());
    const std::pair<TSetting, QString> cases[] = {
        {TSetting::hsCCITransactionTextSetup,
         "[CardTypeText] [CardNo] [ExpireDate] [ResearchNo] [AuthStatus] [AuthCode] [AccountCreditText]"},
        {TSetting::hsInterface_ISP_DB_LocalFolder, programFiles + "/FirstSpot/DataSource"},
        {TSetting::hsInterface_ISP_DB_PWD_EncryptorPath, programFiles + "/FirstSpot/Dispatcher"},
        {TSetting::hsRuvoCheckoutResType, "0,1,2,3,4,5,6,7,8"},
    };
    // The table has 2138 records, so the copy is kept on the heap and not on the stack.
    const auto built = std::make_unique<TSettingsTable>(BuildSettingsTable());
    for (const auto &[setting, value] : cases) {
        SCOPED_TRACE(SettingName(setting).toStdString());
        EXPECT_EQ(HotelSetupSettings[setting].Default, value);
        EXPECT_NE((*built)[setting].Default, value);
    }
    // This text stays visible as the default if start-up is skipped.
    EXPECT_EQ((*built)[TSetting::hsCCITransactionTextSetup].Default, "<filled in init>");
}

// Goes through every setting and holds the running table against one that has not been started, so
// a rule broken by a single entry is reported with its name.
TEST(HotelSetupKL, StartUpFillsTheSearchKeysAndEmptiesTheCache)
{
    const auto built = std::make_unique<TSettingsTable>(BuildSettingsTable());
    QSet<QString> keys;
    for (std::size_t index = 0; index < HotelSetupSettings.size(); ++index) {
        const TSettingRecord &entry = HotelSetupSettings[index];
        const TSettingRecord &asBuilt = (*built)[index];
        const QString name = SettingName(static_cast<TSetting>(index));
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(entry.SettingType, static_cast<TSetting>(index));
        // Start-up sets -1, while a table as built has 0. Zero therefore does not show that an
        // entry has been prepared.
        EXPECT_EQ(entry.Loaded, -1);
        EXPECT_EQ(asBuilt.Loaded, 0);
        EXPECT_FALSE(entry.AG);
        EXPECT_TRUE(entry.Cached.isEmpty());
        // An entry with its own search key keeps it; the others get the name without "hs".
        EXPECT_EQ(entry.SearchKey, asBuilt.SearchKey.isEmpty() ? name.mid(2) : asBuilt.SearchKey);
        // A key taken from the name is two characters shorter than the name, so names of up to 62
        // characters fit. A longer one needs a search key of its own.
        EXPECT_LE(entry.SearchKey.size(), 60);
        // Lower case makes two keys that differ only in case count as one.
        keys.insert(entry.SearchKey.toLower());
    }
    // Without case the keys are unique but for the two pairs that share a row of HotelSetup.
    EXPECT_EQ(keys.size(), 2136);
}

// Works on the global table that the other tests read as well, so it has to end with the table
// started again.
TEST(HotelSetupKL, ShutdownPutsTheTableBackAsBuilt)
{
    // Changes made while running, which Finalization has to discard.
    HotelSetupSettings[TSetting::hsHost].Cached = QStringLiteral("mail.example.com");
    HotelSetupSettings[TSetting::hsHost].Loaded = 0;
    HotelSetupKL::TUnitController::Finalization();
    EXPECT_EQ(HotelSetupSettings[TSetting::hsHost].Cached, "");
    // The key was derived from the name at start-up, so putting the table back empties it again.
    EXPECT_EQ(HotelSetupSettings[TSetting::hsHotelName].SearchKey, "");
    EXPECT_EQ(HotelSetupSettings[TSetting::hsCCITransactionTextSetup].Default, "<filled in init>");
    // Restores the state the other tests expect. The checks before it do not end the test when
    // they fail, so it is always reached from them.
    HotelSetupKL::TUnitController::Initialization();
    EXPECT_EQ(HotelSetupSettings[TSetting::hsHotelName].SearchKey, "HotelName");
    EXPECT_EQ(HotelSetupSettings[TSetting::hsHost].Loaded, -1);
}

// The check passes both before and after start-up, so it does not depend on search keys or
// defaults having been filled in.
TEST(HotelSetupKL, StartUpCheckAcceptsTheTableAsBuilt)
{
    const auto table = std::make_unique<TSettingsTable>(BuildSettingsTable());
    EXPECT_EQ(MessageOf([&] { CheckSettingsTable(*table); }), "(no error)");
    EXPECT_EQ(MessageOf([&] { CheckSettingsTable(HotelSetupSettings); }), "(no error)");
}

// Each record names its setting, and the check compares that with the record's position. The
// message gives the setting found first and the one expected there second.
TEST(HotelSetupKL, StartUpCheckRejectsATableThatDoesNotMatchTheEnumeration)
{
    const auto table = std::make_unique<TSettingsTable>(BuildSettingsTable());
    // Puts two records in the wrong place, but only the first is reported: the position of hsHost
    // now holds hsSMTPPort.
    std::swap((*table)[TSetting::hsHost], (*table)[TSetting::hsSMTPPort]);
    const QString message = QStringLiteral("HotelSetupKL (hsSMTPPort) <> HotelSetupTL (hsHost)");
    EXPECT_EQ(MessageOf([&] { CheckSettingsTable(*table); }), message);
    // Starting the table runs the same check and gives the same message.
    EXPECT_EQ(MessageOf([&] { StartSettingsTable(*table); }), message);
    // Nothing was prepared: the check comes first.
    EXPECT_EQ((*table)[TSetting::hsHotelName].Loaded, 0);

    // An entry copied over the next one.
    const auto copied = std::make_unique<TSettingsTable>(BuildSettingsTable());
    (*copied)[TSetting::hsSMTPPort] = (*copied)[TSetting::hsHost];
    // The copied record is right in its own place, so the mismatch shows one position later, where
    // hsSMTPPort is expected and hsHost is found.
    EXPECT_EQ(MessageOf([&] { CheckSettingsTable(*copied); }), "HotelSetupKL (hsHost) <> HotelSetupTL (hsSMTPPort)");
}

// Checks the classification from both sides: the listed secrets are recognised, similar names are
// not, and the total leaves no room for others.
TEST(HotelSetupKL, SecretSettings)
{
    using enum TSetting;
    // The complete list. Several names do not contain the word password, such as the access codes,
    // pin codes, the API key and the connect string, so a search for that word would miss them.
    const TSetting secrets[] = {
        hsPassword,
        hsPasswordNonGUI,
        hsEmailExchangeWSOAuth2ClientSecret,
        hsEmailExchangeWSOAuth2ClientSecretNonGUI,
        hsAutoConfirmationPassword,
        hsInterface_ISP_DB_Password,
        hsCarResSOAPPassword,
        hsOdenseCPRNrPassword,
        hsViborgCprNrInterface_AccessCode,
        hsEniroSearch_PinCode,
        hsInterface_KeyCard_SmartAir_PushPicoPIN,
        hsTesaPinCodeByOrvanta,
        hsCashDrawerServiceConnectString,
        hsInternetPassword,
        hsAltinnLoginPassWord,
        hsAltinnLoginPassword2,
        hsLifePeaksAPIKey,
        hsEniroDenmarkPassword,
        hsEniroNorwayPassword,
        hsHallVeyoraFTPPassword,
        hsInterface_ShortMessageServices_Password,
        hsOrvantaOnlineFTPPassword,
        hsOnlinePaymentAccessCode,
        hsOnlinePaymentAccessCodeDemo,
        hsOnline20ImagePasswd,
        hsOverbookingPassword,
        hsOverbookingAllPassword,
        hsOverbookingAllotPassword,
    };
    // Names that speak of passwords or secrets, whose values are none.
    const TSetting others[] = {
        hsDefaultPasswordExpireAfter,
        hsMinimumPasswordLength,
        hsInterface_ISP_AllowUserPasswordModification,
        hsInterface_ISP_DB_PWD_EncryptorPath,
        hsCheckInOut_LoginPasswordIsRequired,
        hsOnlineLoginWithPwdParm,
        hsTextForSecretMeetings,
        hsEmailExchangeWSOAuth2TokenEndpoint,
        hsEmailExchangeWSOAuth2TokenEndpointNonGUI,
        hsUserId,
        hsHost,
    };
    for (TSetting setting : secrets)
        EXPECT_TRUE(IsSecretSetting(setting)) << SettingName(setting).toStdString();
    for (TSetting setting : others)
        EXPECT_FALSE(IsSecretSetting(setting)) << SettingName(setting).toStdString();
    // The list above has 28 entries, so the same count over the whole enumeration means that no
    // other setting is treated as secret. A new secret has to be added to the list and to this
    // number.
    int count = 0;
    for (std::size_t index = 0; index < EnumCount<TSetting>; ++index)
        count += IsSecretSetting(static_cast<TSetting>(index));
    EXPECT_EQ(count, 28);
}

// Captions are matched to pages by position, so a page inserted in the enumeration without its
// caption would give all later pages the wrong text.
TEST(HotelSetupKL, PageCaptions)
{
    const char *const captions[] = {
        "Allotment", "Arrangement", "Automization", "Bill", "Bonus Points", "Booking", "Cashier", "Channel",
        "Check In", "Cleaning", "Commissions", "Customer File", "Course", "DatabaseClean", "Distributor",
        "Duriro", "Economy", "EMail", "Email server", "File Locations", "GDPR", "Halls", "Hall Scheduler",
        "Header Names", "InterFace", "Key Systems", "Letters", "Maintenance", "Misc", "Ruvo", "Name & Address",
        "Name List", "Night Audit", "Online", "Orderbo. & Budget", "Owner", "Pictures", "Packets", "Plans",
        "Products", "Rates", "Report & List Design", "Reservation Status", "Room Assignment", "Room Booking", "SMS",
        "Statistic", "Stock", "Table booking", "Terminal", "ToDo Rules", "ToDo Setup", "NotShown",
    };
    // Must stop the test on a difference, because the loop below reads both arrays with the same
    // index.
    ASSERT_EQ(std::size(captions), TabPageCaptions.size());
    for (std::size_t index = 0; index < TabPageCaptions.size(); ++index)
        EXPECT_EQ(TabPageCaptions[index].toString(), QString::fromUtf8(captions[index])) << index;
    // The enumerator and its caption need not agree: tpnEvents is shown as "Course". Look pages up
    // by enumerator and not by the text.
    EXPECT_EQ(TabPageCaptions[TTabPageName::tpnEvents].toString(), "Course");
    EXPECT_EQ(TabPageCaptions[TTabPageName::tpnNotShown].toString(), "NotShown");

    // Uses the first and the last page, so the set has to reach across the whole enumeration.
    TTabPageNameSet pages{TTabPageName::tpnAllotment, TTabPageName::tpnNotShown};
    EXPECT_TRUE(pages.Contains(TTabPageName::tpnNotShown));
    EXPECT_FALSE(pages.Contains(TTabPageName::tpnEmail));
}

} // namespace
