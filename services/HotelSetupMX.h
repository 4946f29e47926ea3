#pragma once

#include "business/HotelSetupTL.h"
#include "business/HotelSetupTX.h"

#include "framework/BaseMX.h"
#include "framework/UnitController.h"

#include "platform/core/DateTime.h"

#include <QString>

#include <cstdint>

class TClientDataSet;
class THotelSetupFX;
class THotelSetupLogFX;
class THotelSetupValueXTabFX;

// Whether the change log of the hotel settings is suppressed (false at start). The launcher
// sets it around writes that must not be logged; it stays set until cleared.
bool HotelSetupLogSuppressed();
// Sets the flag; answers the value set.
bool SetHotelSetupLogSuppressed(bool Value);

// The hotel settings service: reads, caches, writes and logs the settings for the facade
// THotelSetupTX, behind which it installs itself at start-up; and the master, detail and log
// data sets of a settings editor.
//
// Reads come, in this order, from the one-entry cache of the settings table (the last value
// read or written for each setting and its customer number), from the shared in-memory copy
// of table HotelSetup (the component "THotelSetupMX_FX" of the state pool, read once per pool
// and again only by CacheClear with Reload; it goes with the pool, and the values cached
// with it go too) for the installation-wide value, or, for one
// hotel, from the database function dbo.GetHotelSetupKeyValue. Main thread only.
class THotelSetupMX : public TBaseMX
{
    ORVANTA_CLASS(THotelSetupMX)
public:
    // The name of the shared settings data set under the state pool.
    static inline const QString SharedName = QStringLiteral("THotelSetupMX_FX");

    explicit THotelSetupMX(TComponent *AOwner = nullptr);
    ~THotelSetupMX() override;

    // The value text of ASetting (customer -1 counts as 0):
    // - the cached value when the setting's entry holds this customer's value;
    // - for a hotel (1 or more): the hotel value, then cached for it. The hotel value is what
    //   dbo.GetHotelSetupKeyValue gives for the setting's search key (also empty text), or,
    //   when the function gives no row, the installation-wide row's KeyValue; the built-in
    //   default when the shared copy is closed or has no row for the setting;
    // - for 0 with shoBreakOnFirstDiffDefault: the hotel values of the hotel list (IHotelList)
    //   in order up to the first that differs from the default (else the last; empty without
    //   hotels); nothing cached;
    // - for 0 otherwise: the value of the shared copy (THotelSetupFX::Setting), then cached.
    static QString GetSetting(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet ASettingOptionSet = {});
    // GetSetting read as a Boolean, else the default so, else false.
    static bool GetSettingBool(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet ASettingOptionSet = {});
    // GetSetting read as an integer, else the default so, else 0.
    static int32_t GetSettingInt(TSetting ASetting, int32_t ACustomerNumber);
    // GetSetting read as a number with the process's format settings, else the default so, else 0.
    static double GetSettingFloat(TSetting ASetting, int32_t ACustomerNumber);

    // Writes the value in AState, with a change-log entry unless the log is suppressed or
    // nobody is logged in (a logged-in user number of 0 or less raises). Installation-wide
    // (customer below 1): the HotelSetup row through the shared copy. A hotel: its
    // HotelSetupValue row (created with its link when there is none); a setting without a
    // HotelSetup row gets one with the built-in default first, unlogged. The value is then
    // cached for the customer, and the setting that shares its search key (the twin of a
    // duplicate pair) forgets its cached value. True; failures raise. Committing is the
    // caller's.
    static bool SetSetting(TXState AState, TSetting ASetting, const QString &AKeyValue, int32_t ACustomerNumber,
                           const QString &ALabelName, const QString &ATextValue);
    // Every entry of the settings table forgets its cached value; with Reload the shared copy
    // is read again from the database (a copy not made yet is read at its first use).
    static void CacheClear(bool Reload);

    // The hotel system date (date part only): cached; otherwise read from the single row of
    // table SYSTEM. When the read fails (also for a missing row: Exception
    // "TBaseSystemFX.GetSystemDate: No SystemDate found in SYSTEM table!"), the failure goes to
    // the silent exception report and today's date (without a time of day) is cached. An
    // empty SystemDate gives 0 and caches nothing, so the next call reads again.
    static TDateTime SystemDate();
    // The hotel system date plus the database server's current time of day.
    static TDateTime SystemDateTime();
    // Forgets the cached system date.
    static void SystemDateReload();

    // The shared settings data set "THotelSetupMX_FX" of the state pool (GetPool), created on
    // the default state and opened with every HotelSetup row at the pool's first call, which
    // also empties the cache of the settings table; freed with the pool.
    static THotelSetupFX *Shared();

    // Fills the master data set with the settings whose search key, label or text contains
    // AString; with ASearchKey also with the defaults of settings that have no HotelSetup row
    // and whose search key contains it (HotelSetUpNumber Number + 9000, UserGroup -1).
    // ALabelName and ATextValue have no effect.
    void Search(const QString &AString, bool ASearchKey, bool ALabelName, bool ATextValue);
    // The change log of the settings (created and opened on first use).
    TClientDataSet *HotelSetupLogDataSet();

    void DiscardData() override {}
    // The service has nothing to apply: false.
    bool ApplyData() override { return false; }
    void ValidateRowData(TDataSet *) override {}
    bool ValidateData() override { return true; }

protected:
    // The editor's settings (SelectForHotelSetupReport), created and opened on first use,
    // with the page of each row filled in at every call; moving in it filters the detail and
    // the log data sets to the current setting.
    TClientDataSet *GetMasterDataset() override;
    // The per-hotel values (SelectForHotelSearchDetail), created and opened on first use.
    TClientDataSet *GetDetailDataset() override;
    // Always false.
    bool GetModified() override { return false; }

private:
    // After each move of the master: the detail and the log data set show the rows of its
    // HotelSetUpNumber ("=-666" while the master is closed).
    void MasterScrolled();
    // The hotel value of the setting for one hotel (see GetSetting).
    static QString HotelValue(TSetting ASetting, int32_t ACustomerNumber);

    THotelSetupFX *FHotelSetup = nullptr;
    THotelSetupValueXTabFX *FHotelSetupHotelDetail = nullptr;
    THotelSetupLogFX *FHotelSetupLogDetail = nullptr;
};

// The service as the facade reaches it.
class THotelSetupService : public IHotelSetupService
{
public:
    QString GetSetting(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet ASettingOptionSet) override
    {
        return THotelSetupMX::GetSetting(ASetting, ACustomerNumber, ASettingOptionSet);
    }
    bool SetSetting(TXState AState, TSetting ASetting, const QString &AKeyValue, int32_t ACustomerNumber,
                    const QString &ALabelName, const QString &ATextValue) override
    {
        return THotelSetupMX::SetSetting(AState, ASetting, AKeyValue, ACustomerNumber, ALabelName, ATextValue);
    }
    void CacheClear(bool AReload) override { THotelSetupMX::CacheClear(AReload); }
    TDateTime SystemDate() override { return THotelSetupMX::SystemDate(); }
    TDateTime SystemDateTime() override { return THotelSetupMX::SystemDateTime(); }
    void SystemDateReload() override { THotelSetupMX::SystemDateReload(); }
};

namespace HotelSetupMX {

// Initialization installs the service behind THotelSetupTX and clears the suppression flag;
// Finalization uninstalls it.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace HotelSetupMX
