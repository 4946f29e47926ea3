/*
 * Serves the hotel settings from two layers of memory over the database, and feeds the three data
 * sets of a settings editor. The static half shares the table HotelSetupSettings, whose entries
 * each remember one value and the customer it belongs to, and one in-memory copy of the
 * installation-wide rows. Reads try the entry first, then the copy or the hotel's own value;
 * writes go to the database side first and then refresh the entry. The editor half belongs to each
 * object: moving in the master data set filters the detail and the log.
 */
#include "services/HotelSetupMX.h"

#include "business/BusinessObject.h"
#include "business/HotelList.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupKL.h"
#include "business/HotelSetupLogFX.h"
#include "business/HotelSetupValueFX.h"
#include "business/HotelSetupValueXTabFX.h"
#include "business/base/BaseSystemFX.h"

#include "framework/Context.h"
#include "framework/MadExceptDebugHandler.h"
#include "framework/Poolable.h"
#include "framework/StringCL.h"

#include "platform/core/Conversions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

#include <atomic>

namespace {

std::atomic<bool> LogSuppressed = false;

// The facade keeps a plain pointer to this object between Initialization and Finalization, so it
// has to live as long as the program.
THotelSetupService InstalledService;

// The in-memory copy of the current state pool; empty when that pool, and with it the copy,
// has gone.
TComponentRef<THotelSetupFX> Copy;

const QString HotelSetUpNumberField = QStringLiteral("HotelSetUpNumber");
const QString SearchKeyField = QStringLiteral("SearchKey");
const QString KeyValueField = QStringLiteral("KeyValue");

// Moves the shared copy to the row of the setting; false when it is closed or has none.
bool LocateSetting(THotelSetupFX &AShared, TSetting ASetting)
{
    // The cursor position is part of the result: CurrentNumber and the KeyValue read in HotelValue
    // use the row found here.
    TClientDataSet *client = AShared.Client();
    if (!client->Active())
        return false;
    return client->Locate(SearchKeyField, Variant(HotelSetupSettings[ASetting].SearchKey),
                          TLocateOptions{TLocateOption::loCaseInsensitive});
}

// The change log of one write, unless it is suppressed.
void LogChange(TXState AState, int32_t AHotelSetupNumber, const QString &ANewValue, TSetting ASetting,
               int32_t ACustomerNumber)
{
    if (!HotelSetupLogSuppressed())
        THotelSetupLogFX::LogChange(AState, AHotelSetupNumber, ANewValue, ASetting, ACustomerNumber);
}

// The HotelSetUpNumber of the shared copy's current row.
int32_t CurrentNumber(THotelSetupFX &AShared)
{
    // The cursor must already stand on the setting's row, placed there by LocateSetting or by the
    // write that has just added the row.
    return AShared.Client()->FieldByName(HotelSetUpNumberField)->AsInteger();
}

// The data set's filter on the master's setting.
void FilterOn(TClientDataSet *ADataSet, const QString &ANumber)
{
    ADataSet->DisableControls();
    try {
        if (ADataSet->Active()) {
            // The filter is off while its text changes, so the rows are filtered once, with the
            // new text. ANumber "12" gives "HotelSetUpNumber=12".
            ADataSet->SetFiltered(false);
            ADataSet->SetFilter(HotelSetUpNumberField + QStringLiteral("=") + ANumber);
            ADataSet->SetFiltered(true);
        }
    } catch (...) {
        // DisableControls needs its matching EnableControls on the failure path too, or the bound
        // controls would stay frozen.
        ADataSet->EnableControls();
        throw;
    }
    ADataSet->EnableControls();
}

} // namespace

bool HotelSetupLogSuppressed()
{
    return LogSuppressed.load();
}

bool SetHotelSetupLogSuppressed(bool Value)
{
    LogSuppressed.store(Value);
    return Value;
}

THotelSetupMX::THotelSetupMX(TComponent *AOwner) : TBaseMX(AOwner) {}

THotelSetupMX::~THotelSetupMX()
{
    // The data sets are ours; the log and the detail go before the master whose scrolling
    // filters them.
    delete FHotelSetupLogDetail;
    // Nulled at once, so that a scroll of the master during teardown makes MasterScrolled return
    // instead of using a deleted data set.
    FHotelSetupLogDetail = nullptr;
    delete FHotelSetupHotelDetail;
    FHotelSetupHotelDetail = nullptr;
    delete FHotelSetup;
    FHotelSetup = nullptr;
}

// --- reads ------------------------------------------------------------------------------------

THotelSetupFX *THotelSetupMX::Shared()
{
    if (THotelSetupFX *copy = Copy.Get())
        return copy;
    TXState::GetDefaultState();
    // The values cached so far were read from the copy of an earlier pool's database.
    for (TSettingRecord &entry : HotelSetupSettings)
        entry.Loaded = -1;
    THotelSetupFX *copy = NexusShared<THotelSetupFX>(SharedName, {}, GetPool());
    Copy.Set(copy);
    return copy;
}

QString THotelSetupMX::HotelValue(TSetting ASetting, int32_t ACustomerNumber)
{
    TSettingRecord &entry = HotelSetupSettings[ASetting];
    THotelSetupFX *shared = Shared();
    // Without an installation-wide row the hotel's own value is not even asked for. SetSetting
    // therefore creates that row before it stores a hotel value.
    if (!LocateSetting(*shared, ASetting))
        return entry.Default;
    QString value;
    if (THotelSetupValueFX::GetValueDom(entry.SearchKey, ACustomerNumber, value))
        return value;
    return shared->Client()->FieldByName(KeyValueField)->AsString();
}

QString THotelSetupMX::GetSetting(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet ASettingOptionSet)
{
    // Loaded uses -1 for "nothing cached". A caller's -1 has to become 0 before the comparison
    // below, or it would match an emptied entry and return its outdated text.
    if (ACustomerNumber == -1)
        ACustomerNumber = 0;
    TSettingRecord &entry = HotelSetupSettings[ASetting];
    // Cached values live as long as the copy they were read with.
    if (entry.Loaded == ACustomerNumber && Copy)
        return entry.Cached;

    QString result;
    if (ACustomerNumber > 0) {
        result = HotelValue(ASetting, ACustomerNumber);
    } else if (ASettingOptionSet.Contains(TSettingOption::shoBreakOnFirstDiffDefault)) {
        // With default "0" and hotels giving "0", "1", "0", the walk stops at the second hotel and
        // answers "1"; if each gives "0", the answer is the last "0".
        THotelListWalk walk(GetHotelList(StaticClassName(), QStringLiteral("GetSetting")));
        IHotelList &hotels = walk.List();
        while (!hotels.Eof()) {
            result = HotelValue(ASetting, hotels.CustomerNumber());
            if (result != entry.Default)
                break;
            hotels.Next();
        }
        // Leaves before the entry is filled: an entry stands for one customer number, while this
        // value was picked across hotels.
        return result;
    } else {
        result = Shared()->Setting(ASetting);
    }
    // Filled only after the read, because Shared() empties the whole table when it has to make a
    // new copy.
    entry.Cached = result;
    entry.Loaded = ACustomerNumber;
    return result;
}

bool THotelSetupMX::GetSettingBool(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet ASettingOptionSet)
{
    return THotelSetupTX::TextToBool(GetSetting(ASetting, ACustomerNumber, ASettingOptionSet),
                                     HotelSetupSettings[ASetting].Default);
}

int32_t THotelSetupMX::GetSettingInt(TSetting ASetting, int32_t ACustomerNumber)
{
    return THotelSetupTX::TextToInt(GetSetting(ASetting, ACustomerNumber), HotelSetupSettings[ASetting].Default);
}

double THotelSetupMX::GetSettingFloat(TSetting ASetting, int32_t ACustomerNumber)
{
    return THotelSetupTX::TextToFloat(GetSetting(ASetting, ACustomerNumber), HotelSetupSettings[ASetting].Default);
}

// --- writes -----------------------------------------------------------------------------------

bool THotelSetupMX::SetSetting(TXState AState, TSetting ASetting, const QString &AKeyValue, int32_t ACustomerNumber,
                               const QString &ALabelName, const QString &ATextValue)
{
    TSettingRecord &entry = HotelSetupSettings[ASetting];
    THotelSetupFX *shared = Shared();
    const bool found = LocateSetting(*shared, ASetting);
    if (ACustomerNumber < 1) {
        if (found) {
            // The row exists, so its number can be logged before the write. The customer number -1
            // marks an installation-wide change in the log.
            LogChange(AState, CurrentNumber(*shared), AKeyValue, ASetting, -1);
            shared->SetSetting(ASetting, AKeyValue, ALabelName, ATextValue, AState);
        } else {
            // The log entry needs the row's number, so here the row is written first and its
            // number read afterwards.
            shared->SetSetting(ASetting, AKeyValue, ALabelName, ATextValue, AState);
            LogChange(AState, CurrentNumber(*shared), AKeyValue, ASetting, -1);
        }
    } else {
        // The hotel's value is linked to the number of an installation-wide row, so a missing row
        // is added first, holding the default rather than the hotel's value.
        if (!found)
            shared->SetSetting(ASetting, entry.Default, QString(), QString(), AState);
        const int32_t number = CurrentNumber(*shared);
        LogChange(AState, number, AKeyValue, ASetting, ACustomerNumber);
        // A secret setting's value reaches the driver marked secret.
        const bool secret = IsSecretSetting(ASetting);
        int32_t valueNumber = 0;
        // A hotel that already has a value keeps its value row and link; only the text changes.
        if (THotelSetupValueFX::GetValueNumber(AState, number, ACustomerNumber, valueNumber)) {
            THotelSetupValueFX::EditValue(AState, valueNumber, AKeyValue, secret);
        } else {
            // The value row comes first because the link row stores the number it returns.
            valueNumber = THotelSetupValueFX::AppendValue(AState, AKeyValue, secret);
            THotelSetupValueXTabFX::AppendValue(AState, number, ACustomerNumber, valueNumber);
        }
    }

    // Reached only when the writes above have not raised, so a failed write never puts its value
    // into the cache.
    entry.Cached = AKeyValue;
    // A write for customer -1 leaves the entry marked empty, and the next read takes the value
    // from the shared copy.
    entry.Loaded = ACustomerNumber;
    // The settings of a duplicate pair share one row: the twin's cached value is overwritten.
    for (TSettingRecord &other : HotelSetupSettings) {
        // Keys are compared without regard to case, as in LocateSetting, so two settings count as
        // twins exactly when they would find the same row.
        if (other.SettingType != ASetting && other.SearchKey.compare(entry.SearchKey, Qt::CaseInsensitive) == 0)
            other.Loaded = -1;
    }
    return true;
}

void THotelSetupMX::CacheClear(bool Reload)
{
    // Without Reload, installation-wide values are next taken from the copy already in memory, so
    // changes made to the table elsewhere stay unseen; hotel values are asked of the database
    // again.
    for (TSettingRecord &entry : HotelSetupSettings)
        entry.Loaded = -1;
    // A copy not made yet is read when it is first used.
    if (!Reload)
        return;
    if (THotelSetupFX *copy = Copy.Get())
        copy->ReloadDataset(0);
}

// --- the hotel system date --------------------------------------------------------------------

TDateTime THotelSetupMX::SystemDate()
{
    // 0 stands for "not read yet", which is why an empty date is never kept.
    const TDateTime cached = THotelSetupFX::CachedSystemDate();
    if (cached.Value() != 0)
        return cached;
    try {
        TTemporaryInstance<TBaseSystemFX> query;
        query->SetReconnectEnabled(false);
        query->Open();
        if (query->ActiveDataset()->IsEmpty())
            throw Exception(query->ClassName() + QStringLiteral(".GetSystemDate: No SystemDate found in SYSTEM table!"));
        // DateOf drops the time of day: 45000.75 is cached as 45000. SystemDateTime relies on this
        // when it adds a time.
        THotelSetupFX::SetCachedSystemDate(DateOf(TString::ToDateTime(query->Properties()->SystemDate())));
    } catch (Exception &e) {
        TMadExceptDebugHandler::InvokeSilently(&e, StaticClassName() + QStringLiteral(".SystemDate"));
        // Caching the fallback means that later calls do not repeat the failed query; today's date
        // stays in use until the cached date is dropped or replaced.
        THotelSetupFX::SetCachedSystemDate(Date());
    }
    return THotelSetupFX::CachedSystemDate();
}

TDateTime THotelSetupMX::SystemDateTime()
{
    TTemporaryInstance<THotelSetupFX> query;
    query->SelectSystemDateTime();
    query->Open();
    const TDateTime now = query->Fields(0)->AsDateTime();
    // Only the time of day comes from the server. With system date 45000 and server time 46010.25,
    // the result is 45000.25, six in the morning of the system date.
    return SystemDate() + TimeOf(now).Value();
}

void THotelSetupMX::SystemDateReload()
{
    THotelSetupFX::ReloadSystemDate();
}

// --- the editor's data sets -------------------------------------------------------------------

TClientDataSet *THotelSetupMX::GetMasterDataset()
{
    if (!FHotelSetup) {
        // Held by the smart pointer until it is completely set up: if a step raises, the object is
        // freed, FHotelSetup stays null and the next call starts afresh.
        auto master = std::make_unique<THotelSetupFX>(nullptr, TXState());
        master->SelectForHotelSetupReport(false);
        // No search text: every row.
        master->CreateParamSQL(QStringLiteral("SearchKey"), TFieldType::ftString, Null());
        master->Client()->Open();
        TClientDataSet *client = master->Client();
        // An existing handler is kept and runs first. The lambda holds this, which is sound
        // because the destructor deletes the data set along with the object.
        client->AfterScroll = [this, before = client->AfterScroll](TDataSet &ADataSet) {
            if (before)
                before(ADataSet);
            MasterScrolled();
        };
        FHotelSetup = master.release();
    }
    THotelSetupFX::UpdatePageName(FHotelSetup->Client(), {});
    return FHotelSetup->Client();
}

TClientDataSet *THotelSetupMX::GetDetailDataset()
{
    // A new detail data set starts unfiltered; it follows the master from the next move on, once
    // the log data set exists as well.
    if (!FHotelSetupHotelDetail) {
        auto detail = std::make_unique<THotelSetupValueXTabFX>(nullptr, TXState());
        detail->SelectForHotelSearchDetail();
        detail->Client()->Open();
        FHotelSetupHotelDetail = detail.release();
    }
    return FHotelSetupHotelDetail->Client();
}

TClientDataSet *THotelSetupMX::HotelSetupLogDataSet()
{
    if (!FHotelSetupLogDetail) {
        auto log = std::make_unique<THotelSetupLogFX>(nullptr, TXState());
        log->SelectForHotelSearchLog();
        log->Client()->Open();
        FHotelSetupLogDetail = log.release();
    }
    return FHotelSetupLogDetail->Client();
}

void THotelSetupMX::MasterScrolled()
{
    if (!FHotelSetup || !FHotelSetupHotelDetail || !FHotelSetupLogDetail)
        return;
    TClientDataSet *master = FHotelSetup->Client();
    // Code that moves through the master with its controls disabled does not refilter at each row.
    // The filters then keep the earlier setting until a move with controls enabled.
    if (master->ControlsDisabled())
        return;
    const QString number =
        master->Active() ? IntToStr(master->FieldByName(HotelSetUpNumberField)->AsInteger()) : QStringLiteral("-666");
    // Both data sets get the same number, so the hotel values and the log entries shown belong to
    // one setting.
    FilterOn(FHotelSetupHotelDetail->Client(), number);
    FilterOn(FHotelSetupLogDetail->Client(), number);
}

void THotelSetupMX::Search(const QString &AString, bool ASearchKey, bool, bool)
{
    // GetMasterDataset creates and opens the master when needed, so Search may be the first call
    // on a new object.
    THotelSetupFX::Search(*GetMasterDataset(), AString, ASearchKey);
}

namespace HotelSetupMX {

void TUnitController::Initialization()
{
    SetHotelSetupLogSuppressed(false);
    THotelSetupTX::SetService(&InstalledService);
}

void TUnitController::Finalization()
{
    // Only the reference is dropped; the data set itself belongs to the state pool. With Copy
    // empty, GetSetting no longer accepts cached values.
    Copy.Clear();
    THotelSetupTX::SetService(nullptr);
    SetHotelSetupLogSuppressed(false);
}

} // namespace HotelSetupMX
