#pragma once

#include "business/EnumArray.h"
#include "business/HotelSetupTL.h"
#include "framework/UnitController.h"

#include <QString>
#include <QStringView>

// The settings table: what the program knows of each hotel setting, built from the settings
// list (business/HotelSetup.tsv) when the program is built.

// The facts of one setting as the list gives them.
struct TSettingFacts
{
    TTabPageName Tab;
    // Its own search key; empty when the key is the value's name without its first two
    // characters.
    QStringView SearchKey;
    QStringView Default;
    TSetting SettingType;
    TSettingKind Kind;
    // The setting may have per-hotel values.
    bool PH;
    // The value is a password, PIN, access code, client secret, API key or connection
    // string: it is masked wherever it would be shown or logged.
    bool Secret;
};

// The facts of every setting, and the name of every value of TSetting ("hsHost"), generated
// from the list.
extern const TEnumArray<TSetting, TSettingFacts> SettingFacts;
extern const TEnumArray<TSetting, QStringView> SettingValueNames;

// The caption of each page of the hotel-setup program ("Name & Address" for tpnNameAddress).
extern const TEnumArray<TTabPageName, QStringView> TabPageCaptions;

using TSettingsTable = TEnumArray<TSetting, TSettingRecord>;

// The settings table of the program, one entry per setting. Until the unit starts it is the
// table as built (BuildSettingsTable); the start-up prepares it (StartSettingsTable) and the
// shutdown puts it back as built. The settings service writes Cached and Loaded; everybody else
// only reads it. Main thread only.
extern TSettingsTable HotelSetupSettings;

// The name of the setting's value ("hsHost").
QString SettingName(TSetting ASetting);
// Whether the setting's value is a secret (see TSettingFacts::Secret).
bool IsSecretSetting(TSetting ASetting);

// The table as built from the list: page, its own search key or empty, default, kind and
// per-hotel flag of each setting; Cached empty, AG false, Loaded 0.
TSettingsTable BuildSettingsTable();
// Raises Exception "HotelSetupKL (<entry's setting>) <> HotelSetupTL (<index's setting>)" at
// the first entry whose SettingType is not its index: the table does not match TSetting.
void CheckSettingsTable(const TSettingsTable &ATable);
// The start-up of a table: CheckSettingsTable; then every empty search key becomes the value's
// name without its first two characters and Loaded -1 (nothing cached); then the defaults that
// depend on the machine or on other types:
// - hsCCITransactionTextSetup: the card transaction's fields, each in brackets, joined by a
//   blank ("[CardTypeText] [CardNo] ...");
// - hsInterface_ISP_DB_LocalFolder and hsInterface_ISP_DB_PWD_EncryptorPath: the installation
//   prefix followed by "/FirstSpot/DataSource" and "/FirstSpot/Dispatcher";
// - hsRuvoCheckoutResType: the ordinals of every reservation type, "0,1,2,3,4,5,6,7,8".
void StartSettingsTable(TSettingsTable &ATable);

namespace HotelSetupKL {

// Start-up prepares HotelSetupSettings (StartSettingsTable; a table that does not match
// TSetting stops the start); shutdown puts it back as built.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace HotelSetupKL
