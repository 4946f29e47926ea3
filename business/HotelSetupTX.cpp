/*
 * Serves typed reads and writes of hotel settings by handing them to one installed service and
 * converting between its text and Booleans, numbers and dates. A read turns customer -1 into 0,
 * fetches the text and parses it. A typed write formats its value and ends in SetSetting, which
 * owns the transaction and has the service's caches dropped after a rollback. The service and the
 * hotel list are borrowed pointers that must be installed before use; until then the calls that
 * need them raise. The mail accounts are built from the same reads and then kept in a component of
 * the nexus.
 */
#include "business/HotelSetupTX.h"

#include "business/HotelList.h"
#include "business/HotelSetupKL.h"

#include "framework/Context.h"
#include "framework/DeploymentSettings.h"
#include "framework/StringCL.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"

#include <atomic>
#include <memory>

namespace {

// The atomic protects the pointer, not the object behind it, so the owner has to keep the service
// alive until no call is still using it.
std::atomic<IHotelSetupService *> InstalledService = nullptr;
std::atomic<IHotelList *> InstalledHotelList = nullptr;

// Both the lookup and the creation in MailServerAuth use this name; if they differed, each call
// would create another component.
const QString MailServerAuthName = QStringLiteral("THotelSetupTX_MailServerAuth");

// A read for customer -1 is a read of the installation-wide value.
int32_t ReadCustomer(int32_t ACustomerNumber)
{
    // Just -1 is mapped: -1 gives 0, while 0 and 7 pass unchanged. SetSetting does not come
    // through here and hands its customer number to the service as given.
    return ACustomerNumber == -1 ? 0 : ACustomerNumber;
}

} // namespace

// --- the hotel list ---------------------------------------------------------------------------

IHotelList &GetHotelList(const QString &AClassName, const QString &AMethod)
{
    // Loaded once, so the pointer tested is the pointer returned even when SetHotelList runs in
    // between.
    IHotelList *list = InstalledHotelList.load();
    if (!list)
        throw EOrvantaException(AClassName, AMethod,
                                QStringLiteral("The hotel list (TCustomerFX.SharedHotels) is not installed."));
    return *list;
}

// Returns the list installed before, so a caller can put it back later. Null uninstalls the list,
// after which GetHotelList raises.
IHotelList *SetHotelList(IHotelList *AHotelList)
{
    return InstalledHotelList.exchange(AHotelList);
}

int32_t TDataSetHotelList::CustomerNumber() const
{
    return FDataSet.FieldByName(QStringLiteral("CustomerNumber"))->AsInteger();
}

void TDataSetHotelList::GotoBookmark(const TBookmark &ABookmark)
{
    // An empty bookmark, or one whose row is no longer valid, leaves the list on its current row
    // instead of failing.
    if (!ABookmark.IsEmpty() && FDataSet.BookmarkValid(ABookmark))
        FDataSet.GotoBookmark(ABookmark);
}

THotelListWalk::~THotelListWalk()
{
    // The destructor also runs while an error from a write is unwinding the stack. An exception
    // leaving it would end the process, so nothing may escape.
    try {
        FList.GotoBookmark(FBookmark);
    } catch (...) {
        // The walk's own error (or result) counts; the list merely stays where it is.
    }
}

// --- TMailServer ------------------------------------------------------------------------------

TMailServer::TMailServer(TComponent *AOwner) : TComponent(AOwner) {}

// Callers get a copy, so changing it does not touch the kept account. The loaded flag is not reset
// anywhere, not even by CacheClear, so a setting changed later is not seen by this instance.
TMailServerAuth TMailServer::Gui()
{
    if (!FLoadedGui) {
        // Filled in a local first: if one of the reads raises, FGui and the flag stay untouched
        // and the next call reads everything again.
        TMailServerAuth gui;
        gui.Host = THotelSetupTX::Setting(TSetting::hsHost);
        gui.UseAuthentication = THotelSetupTX::SettingBool(TSetting::hsAuthentication);
        gui.UserId = THotelSetupTX::Setting(TSetting::hsUserId);
        gui.Password = THotelSetupTX::Setting(TSetting::hsPassword);
        gui.ClientTlsMode = THotelSetupTX::SettingInt(TSetting::hsEMailTLS);
        gui.UseEHLO = THotelSetupTX::SettingBool(TSetting::hsEMailUseEHLO);
        gui.UseSASL = THotelSetupTX::SettingBool(TSetting::hsEmailUseSASL);
        const QString from = THotelSetupTX::Setting(TSetting::hsEmailFrom);
        if (!from.isEmpty())
            gui.FromName = from;
        FGui = gui;
        FLoadedGui = true;
    }
    return FGui;
}

TMailServerAuth TMailServer::NoGui()
{
    if (!FLoadedNoGui) {
        TMailServerAuth noGui;
        noGui.Host = THotelSetupTX::Setting(TSetting::hsHostNonGUI);
        // The host alone decides whether the unattended account exists. Without it the other
        // settings are not read, and the user id or password of a half-filled account is ignored.
        const bool exists = !noGui.Host.isEmpty();
        if (exists) {
            noGui.UseAuthentication = THotelSetupTX::SettingBool(TSetting::hsAuthenticationNonGUI);
            noGui.UserId = THotelSetupTX::Setting(TSetting::hsUserIdNonGUI);
            noGui.Password = THotelSetupTX::Setting(TSetting::hsPasswordNonGUI);
            noGui.ClientTlsMode = THotelSetupTX::SettingInt(TSetting::hsEMailTLSNonGUI);
            noGui.UseEHLO = THotelSetupTX::SettingBool(TSetting::hsEMailUseEHLONonGUI);
            noGui.UseSASL = THotelSetupTX::SettingBool(TSetting::hsEmailUseSASLNonGUI);
            const QString from = THotelSetupTX::Setting(TSetting::hsEmailFromNonGUI);
            if (!from.isEmpty())
                noGui.FromName = from;
        }
        FNoGui = noGui;
        // The absence of a host is remembered too, so later calls go straight to Gui() without
        // reading the settings again.
        FHostNoGuiExist = exists;
        FLoadedNoGui = true;
    }
    return FHostNoGuiExist ? FNoGui : Gui();
}

// After a rollback the service's caches may hold what was written before it (the value cached
// for a hotel, a row added to the in-memory copy of the installation-wide values): they are
// dropped and read again. A failure of that leaves the copy closed, whose reads then raise.
static void ForgetRolledBack(IHotelSetupService &AService)
{
    // One caller is inside a catch block about to rethrow. An exception escaping from here would
    // replace the write's error, so a failed reload is swallowed.
    try {
        AService.CacheClear(true);
    } catch (...) {
        // The write's own result or error is the one the caller hears of.
    }
}

// --- reads ------------------------------------------------------------------------------------

bool THotelSetupTX::TextToBool(const QString &AText, const QString &ADefault)
{
    // The default counts only when the text cannot be parsed: "0" with default "1" gives false,
    // while "abc" with default "1" gives true. If neither can be parsed the result is false.
    bool value = false;
    if (TryStrToBool(AText, value))
        return value;
    return TryStrToBool(ADefault, value) && value;
}

int32_t THotelSetupTX::TextToInt(const QString &AText, const QString &ADefault)
{
    int value = 0;
    if (TryStrToInt(AText, value))
        return value;
    // A failed parse answers a plain 0 rather than whatever the parser left in value. So "12x"
    // with default "5" gives 5, and with default "x" gives 0.
    return TryStrToInt(ADefault, value) ? value : 0;
}

double THotelSetupTX::TextToFloat(const QString &AText, const QString &ADefault)
{
    // Text and default are both parsed with the process's format settings, so "2,5" is 2.5 only
    // where the comma is the decimal separator; elsewhere the default is tried.
    double value = 0.0;
    if (TryStrToFloat(AText, value))
        return value;
    return TryStrToFloat(ADefault, value) ? value : 0.0;
}

QString THotelSetupTX::Setting(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet ASettingOptionSet)
{
    return Service(QStringLiteral("Setting")).GetSetting(ASetting, ReadCustomer(ACustomerNumber), ASettingOptionSet);
}

bool THotelSetupTX::SettingBool(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet ASettingOptionSet)
{
    // The method name passed to Service appears in the error raised when no service is installed,
    // so each read passes its own.
    const QString text = Service(QStringLiteral("SettingBool")).GetSetting(ASetting, ReadCustomer(ACustomerNumber), ASettingOptionSet);
    return TextToBool(text, HotelSetupSettings[ASetting].Default);
}

int32_t THotelSetupTX::SettingInt(TSetting ASetting, int32_t ACustomerNumber)
{
    const QString text = Service(QStringLiteral("SettingInt")).GetSetting(ASetting, ReadCustomer(ACustomerNumber), {});
    return TextToInt(text, HotelSetupSettings[ASetting].Default);
}

double THotelSetupTX::SettingFloat(TSetting ASetting, int32_t ACustomerNumber)
{
    const QString text = Service(QStringLiteral("SettingFloat")).GetSetting(ASetting, ReadCustomer(ACustomerNumber), {});
    return TextToFloat(text, HotelSetupSettings[ASetting].Default);
}

TDateTime THotelSetupTX::SettingTime(TSetting ASetting, int32_t ACustomerNumber)
{
    const QString text = Service(QStringLiteral("SettingTime")).GetSetting(ASetting, ReadCustomer(ACustomerNumber), {});
    TDateTime value;
    // Unlike the numeric reads this one skips the setting's default, so unreadable text and a
    // stored midnight both come back as 0.
    return TryStrToTime(text, value) ? value : TDateTime(0);
}

TDateTime THotelSetupTX::SettingDateTime(TSetting ASetting, int32_t ACustomerNumber)
{
    return TString::ToDateTime(Service(QStringLiteral("SettingDateTime")).GetSetting(ASetting, ReadCustomer(ACustomerNumber), {}));
}

TDateTime THotelSetupTX::SettingDateTimeYYYYMMDD(TSetting ASetting, int32_t ACustomerNumber)
{
    // Uses the same conversion as SettingDateTime, so TString::ToDateTime has to understand the
    // eight digits that SetSettingDateTimeYYYYMMDD writes, such as 20300105.
    return TString::ToDateTime(
        Service(QStringLiteral("SettingDateTimeYYYYMMDD")).GetSetting(ASetting, ReadCustomer(ACustomerNumber), {}));
}

// --- writes -----------------------------------------------------------------------------------

bool THotelSetupTX::SetSetting(TSetting ASetting, const QString &AKeyValue, int32_t ACustomerNumber,
                               const QString &ALabelName, const QString &ATextValue)
{
    // Fetched before the state is taken, so a missing service raises while there is nothing to
    // roll back.
    IHotelSetupService &service = Service(QStringLiteral("SetSetting"));
    const TXState state = TXState::Get(StaticClassName() + QStringLiteral(".SetSetting"));
    bool result = false;
    try {
        // The test for a number above 0 is essential: SettingInt can answer 0 when no master hotel
        // is set, and an installation-wide write for customer 0 would then match it and be spread
        // over every hotel.
        if (ACustomerNumber > 0 && ACustomerNumber == SettingInt(TSetting::hsTravelAgentMasterHotel, 0)) {
            // The travel-agent master's value holds for every hotel.
            THotelListWalk walk(GetHotelList(StaticClassName(), QStringLiteral("SetSetting")));
            IHotelList &hotels = walk.List();
            // All hotels are written in one state. With hotels 3, 5 and 8 and a failure at 5,
            // hotel 8 is not tried and the value of 3 is rolled back as well. An empty list leaves
            // result false, which also counts as not stored.
            while (!hotels.Eof()) {
                result = service.SetSetting(state, ASetting, AKeyValue, hotels.CustomerNumber(), ALabelName, ATextValue);
                if (!result)
                    break;
                hotels.Next();
            }
        } else {
            result = service.SetSetting(state, ASetting, AKeyValue, ACustomerNumber, ALabelName, ATextValue);
        }
    } catch (...) {
        // The rollback has its own try, because an exception from Drop would otherwise leave this
        // handler before the caches are dropped and the first error is rethrown.
        try {
            TXState::Drop(state, false);
        } catch (...) {
            // The write's own error is the one the caller hears of.
        }
        // Has to follow the rollback, so that the reload finds the restored values and not the
        // abandoned ones.
        ForgetRolledBack(service);
        throw;
    }
    // Commits on true and rolls back on false. It stands outside the try so that an exception from
    // Drop does not reach the handler, which would drop the same state a second time.
    TXState::Drop(state, result);
    if (!result)
        ForgetRolledBack(service);
    return result;
}

bool THotelSetupTX::SetSettingBool(TSetting ASetting, bool AKeyValue, int32_t ACustomerNumber,
                                   const QString &ALabelName, const QString &ATextValue)
{
    // Keep the text "1" for true: THotelSetupValueXTabFX::SelectCustomerNumbersWithSettingEnabled
    // compares the stored value with exactly that.
    return SetSetting(ASetting, AKeyValue ? QStringLiteral("1") : QStringLiteral("0"), ACustomerNumber, ALabelName,
                      ATextValue);
}

bool THotelSetupTX::SetSettingInt(TSetting ASetting, int32_t AKeyValue, int32_t ACustomerNumber,
                                  const QString &ALabelName, const QString &ATextValue)
{
    return SetSetting(ASetting, IntToStr(AKeyValue), ACustomerNumber, ALabelName, ATextValue);
}

bool THotelSetupTX::SetSettingTime(TSetting ASetting, TDateTime AKeyValue, int32_t ACustomerNumber,
                                   const QString &ALabelName, const QString &ATextValue)
{
    // In this format nn means minutes, as mm would be the month. Seconds are lost: 14:35:50 is
    // stored as 14:35.
    return SetSetting(ASetting, FormatDateTime(QStringLiteral("hh:nn"), AKeyValue), ACustomerNumber, ALabelName,
                      ATextValue);
}

bool THotelSetupTX::SetSettingFloat(TSetting ASetting, double AKeyValue, int32_t ACustomerNumber,
                                    const QString &ALabelName, const QString &ATextValue)
{
    return SetSetting(ASetting, FloatToStr(AKeyValue), ACustomerNumber, ALabelName, ATextValue);
}

bool THotelSetupTX::SetSettingDateTime(TSetting ASetting, TDateTime AKeyValue, int32_t ACustomerNumber,
                                       const QString &ALabelName, const QString &ATextValue)
{
    // The text follows the process's settings, so the same moment is stored differently under
    // other settings. SetSettingDateTimeYYYYMMDD has a fixed form but drops the time of day.
    const TFormatSettings &settings = FormatSettings();
    return SetSetting(ASetting,
                      FormatDateTime(settings.ShortDateFormat + QStringLiteral(" ") + settings.LongTimeFormat, AKeyValue),
                      ACustomerNumber, ALabelName, ATextValue);
}

bool THotelSetupTX::SetSettingDateTimeYYYYMMDD(TSetting ASetting, TDateTime AKeyValue, int32_t ACustomerNumber,
                                               const QString &ALabelName, const QString &ATextValue)
{
    return SetSetting(ASetting, FormatDateTime(QStringLiteral("yyyymmdd"), AKeyValue), ACustomerNumber, ALabelName,
                      ATextValue);
}

// --- the system date, the cache, the backup folder, the mail accounts ---------------------------

TDateTime THotelSetupTX::SystemDateGet()
{
    return Service(QStringLiteral("SystemDateGet")).SystemDate();
}

TDateTime THotelSetupTX::SystemDateTimeGet()
{
    return Service(QStringLiteral("SystemDateTimeGet")).SystemDateTime();
}

TDateTime THotelSetupTX::SystemDateTimeLocalGet()
{
    const TDateTime date = Service(QStringLiteral("SystemDateTimeLocalGet")).SystemDate();
    // The date stays the hotel's even when the computer is already a day ahead: hotel date 5
    // January and a clock at 02:30 on 6 January give 5 January 02:30.
    return ComposeDateTime(date, Time());
}

void THotelSetupTX::SystemDateReload()
{
    Service(QStringLiteral("SystemDateReload")).SystemDateReload();
}

void THotelSetupTX::CacheClear(bool AReload)
{
    IHotelSetupService &service = Service(QStringLiteral("CacheClear"));
    // This also forgets the system date, whereas ForgetRolledBack calls the service directly and
    // leaves that date cached.
    service.CacheClear(AReload);
    service.SystemDateReload();
}

QString THotelSetupTX::GetFileBackupPath()
{
    const QString path = Setting(TSetting::hsFileBackUpPath, 0);
    if (!path.isEmpty())
        return path;
    // An empty result means that no folder is configured, and callers have to allow for it.
    if (!TXState::IsHosted())
        return QString();
    const QString share = TDeploymentSettings::Value(TXState::IsHostedNO() ? QString::fromUtf16(HostingBackupShareNOSetting)
                                                                          : QString::fromUtf16(HostingBackupShareSetting));
    // The share S:\backup and the database HotelA give S:\backup\HotelA; the format supplies the
    // one separator.
    return Format(QStringLiteral("%s\\%s"), {share, TXState::GetDefaultState()->GetDatabaseName()});
}

TMailServer *THotelSetupTX::MailServerAuth()
{
    TComponent *nexus = GetNexus();
    if (TComponent *found = nexus->FindComponent(MailServerAuthName)) {
        if (auto *server = dynamic_cast<TMailServer *>(found))
            return server;
        // A component of another type under this name is reported, since creating a second one
        // with the same name would make the lookup ambiguous.
        throw EOrvantaException(StaticClassName(), QStringLiteral("MailServerAuth"),
                                QStringLiteral("The component %1 is no TMailServer.").arg(MailServerAuthName));
    }
    // The unique_ptr frees the component if SetName raises. After release the nexus, as its owner,
    // frees it.
    auto server = std::make_unique<TMailServer>(nexus);
    server->SetName(MailServerAuthName);
    return server.release();
}

void THotelSetupTX::SetService(IHotelSetupService *AService)
{
    InstalledService.store(AService);
}

IHotelSetupService &THotelSetupTX::Service(const QString &AMethod)
{
    // A single load serves both the test and the return, so a concurrent SetService(nullptr)
    // cannot turn the result into a null reference.
    IHotelSetupService *service = InstalledService.load();
    if (!service)
        throw EOrvantaException(StaticClassName(), AMethod,
                                QStringLiteral("The hotel settings service (THotelSetupMX) is not installed."));
    return *service;
}
