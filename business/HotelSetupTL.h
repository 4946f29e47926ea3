#pragma once

#include "business/EnumArray.h"
#include "business/settings/Setting.h" // TSetting, generated from business/HotelSetup.tsv

#include "platform/core/Set.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// The types of the hotel settings. A setting is kept in the database as text under its search
// key: installation-wide in table HotelSetup, per hotel in HotelSetupValue and
// HotelSetupValueXTab. TSetting has one value per setting, in the order of the settings list
// (business/HotelSetup.tsv); the settings table of HotelSetupKL describes each.

// The pages of the hotel-setup program on which a setting is edited; tpnNotShown holds the
// settings the program does not show, and is the page of a search key that names no setting.
// The captions are TabPageCaptions of HotelSetupKL.
enum class TTabPageName {
    tpnAllotment,
    tpnArrangement,
    tpnAutomization,
    tpnBill,
    tpnBonusPoints,
    tpnBooking,
    tpnCashier,
    tpnChannel,
    tpnCheckIn,
    tpnCleaning,
    tpnCommissions,
    tpnCustomerFile,
    tpnEvents,
    tpnDatabaseClean,
    tpnDistributor,
    tpnDuriro,
    tpnEconomy,
    tpnEmail,
    tpnEmailServer,
    tpnFileLocation,
    tpnGDPR,
    tpnHalls,
    tpnHallScheduler,
    tpnHeaderNames,
    tpnInterface,
    tpnKeySystems,
    tpnLetters,
    tpnMaintenance,
    tpnMisc,
    tpnRuvo,
    tpnNameAddress,
    tpnNameList,
    tpnNightAudit,
    tpnOnline,
    tpnOrderBookAndBudget,
    tpnOwner,
    tpnPictures,
    tpnPackets,
    tpnPlans,
    tpnProducts,
    tpnRates,
    tpnReport,
    tpnResStatus,
    tpnRoomAssign,
    tpnRoomBooking,
    tpnSMS,
    tpnStatistic,
    tpnStock,
    tpnTableBooking,
    tpnTerminal,
    tpnToDoRules,
    tpnTodoSetup,
    tpnNotShown,
};
using TTabPageNameSet = Set<TTabPageName>;

template <>
inline constexpr std::size_t EnumCount<TTabPageName> = static_cast<std::size_t>(TTabPageName::tpnNotShown) + 1;

// The type of a setting's value, which fixes the typed read and write that fit it. Every value
// is stored as text; nothing branches on the kind.
enum class TSettingKind {
    skUnknown,
    skString,
    skBoolean,
    skInteger,
    skTime,
    skColor,
    skFloat,
    skDateTime,
    skDateTimeYYYYMMDD,
};

// Options of a setting's read. shoBreakOnFirstDiffDefault: the installation-wide read answers
// the first hotel value that differs from the default.
enum class TSettingOption {
    shoBreakOnFirstDiffDefault,
};
using TSettingOptionSet = Set<TSettingOption>;

// One entry of the settings table.
struct TSettingRecord
{
    TTabPageName Tab = TTabPageName::tpnNotShown;
    // The database key (column SearchKey of HotelSetup and HotelSetup_DefaultValues).
    QString SearchKey;
    // The built-in default as text.
    QString Default;
    // The last value read or written, for the customer number Loaded.
    QString Cached;
    // The setting this entry describes: the entry's index.
    TSetting SettingType = TSetting::hsDUMMYdoNOTuse;
    TSettingKind Kind = TSettingKind::skUnknown;
    // The setting may have per-hotel values.
    bool PH = false;
    // False in every entry.
    bool AG = false;
    // The customer number whose value Cached holds; -1: nothing cached.
    int32_t Loaded = 0;
};
