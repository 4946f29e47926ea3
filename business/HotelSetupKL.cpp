/*
 * Turns the constant facts of each setting into the changeable table HotelSetupSettings, which is
 * filled during static initialization and made ready for use by the unit's start-up. Building
 * copies the facts into records; starting checks their order, derives missing search keys, marks
 * the entries as not cached and sets the defaults that depend on the machine or on other types.
 * Shutdown runs the same fill over the same table, which drops cached values and computed
 * defaults, so a later start-up begins from the built state again.
 */
#include "business/HotelSetupKL.h"

#include "business/ReservationTL.h"
#include "framework/FileCL.h"
#include "framework/StringCL.h"

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <QStringList>

// Matched to TTabPageName by position alone, so a page inserted into the enum needs its caption at
// the same place here. Caption and name may differ: tpnEvents, ordinal 12, shows "Course".
constinit const TEnumArray<TTabPageName, QStringView> TabPageCaptions = {{{
    u"Allotment",
    u"Arrangement",
    u"Automization",
    u"Bill",
    u"Bonus Points",
    u"Booking",
    u"Cashier",
    u"Channel",
    u"Check In",
    u"Cleaning",
    u"Commissions",
    u"Customer File",
    u"Course",
    u"DatabaseClean",
    u"Distributor",
    u"Duriro",
    u"Economy",
    u"EMail",
    u"Email server",
    u"File Locations",
    u"GDPR",
    u"Halls",
    u"Hall Scheduler",
    u"Header Names",
    u"InterFace",
    u"Key Systems",
    u"Letters",
    u"Maintenance",
    u"Misc",
    u"Ruvo",
    u"Name & Address",
    u"Name List",
    u"Night Audit",
    u"Online",
    u"Orderbo. & Budget",
    u"Owner",
    u"Pictures",
    u"Packets",
    u"Plans",
    u"Products",
    u"Rates",
    u"Report & List Design",
    u"Reservation Status",
    u"Room Assignment",
    u"Room Booking",
    u"SMS",
    u"Statistic",
    u"Stock",
    u"Table booking",
    u"Terminal",
    u"ToDo Rules",
    u"ToDo Setup",
    u"NotShown",
}}};

TSettingsTable HotelSetupSettings = BuildSettingsTable();

QString SettingName(TSetting ASetting)
{
    const auto ordinal = static_cast<std::size_t>(ASetting);
    // A broken table may name a value TSetting does not have: its ordinal stands for it.
    return ordinal < SettingValueNames.size() ? SettingValueNames[ordinal].toString() : QString::number(ordinal);
}

bool IsSecretSetting(TSetting ASetting)
{
    return SettingFacts[ASetting].Secret;
}

namespace {

// Puts every entry of ATable as the list builds it.
void FillSettingsTable(TSettingsTable &table)
{
    for (std::size_t index = 0; index < table.size(); ++index) {
        const TSettingFacts &facts = SettingFacts[index];
        TSettingRecord &entry = table[index];
        entry.Tab = facts.Tab;
        entry.SearchKey = facts.SearchKey.toString();
        entry.Default = facts.Default.toString();
        // Needed because shutdown runs this fill on a table that has been in use.
        entry.Cached.clear();
        entry.SettingType = facts.SettingType;
        entry.Kind = facts.Kind;
        entry.PH = facts.PH;
        entry.AG = false;
        // The mark for nothing cached is -1, which StartSettingsTable sets; 0 is only the state as
        // built.
        entry.Loaded = 0;
    }
}

} // namespace

TSettingsTable BuildSettingsTable()
{
    TSettingsTable table;
    FillSettingsTable(table);
    return table;
}

void CheckSettingsTable(const TSettingsTable &ATable)
{
    for (std::size_t index = 0; index < ATable.size(); ++index) {
        const TSetting setting = static_cast<TSetting>(index);
        // The table is indexed by setting, so a shifted entry would hand out another setting's key
        // and default.
        if (ATable[index].SettingType != setting)
            throw Exception(Format(QStringLiteral("HotelSetupKL (%s) <> HotelSetupTL (%s)"),
                                   {SettingName(ATable[index].SettingType), SettingName(setting)}));
    }
}

void StartSettingsTable(TSettingsTable &ATable)
{
    // Runs before any change, so a mismatch throws with the table still as it was.
    CheckSettingsTable(ATable);
    for (std::size_t index = 0; index < ATable.size(); ++index) {
        TSettingRecord &entry = ATable[index];
        // A key given by the list stays; otherwise hsHost, for example, becomes "Host".
        if (entry.SearchKey.isEmpty())
            entry.SearchKey = SettingName(static_cast<TSetting>(index)).mid(2);
        entry.Loaded = -1;
    }
    ATable[TSetting::hsCCITransactionTextSetup].Default = TString::ArrayToCSV(
        QStringLiteral(" "), QStringLiteral("["), QStringLiteral("]"),
        {QStringLiteral("CardTypeText"), QStringLiteral("CardNo"), QStringLiteral("ExpireDate"),
         QStringLiteral("ResearchNo"), QStringLiteral("AuthStatus"), QStringLiteral("AuthCode"),
         QStringLiteral("AccountCreditText")});
    const QString programFiles = TFileCL::SHSpecialFolder(38);
    ATable[TSetting::hsInterface_ISP_DB_LocalFolder].Default = programFiles + QStringLiteral("/FirstSpot/DataSource");
    ATable[TSetting::hsInterface_ISP_DB_PWD_EncryptorPath].Default = programFiles + QStringLiteral("/FirstSpot/Dispatcher");
    // Built from the range of the enum, so a reservation type added between the two ends joins the
    // default without a change here.
    ATable[TSetting::hsRuvoCheckoutResType].Default =
        TString::SetToCSV(TReservationTypeSet::Range(TReservationType::rtSingle, TReservationType::rtNone));
}

namespace HotelSetupKL {

void TUnitController::Initialization()
{
    StartSettingsTable(HotelSetupSettings);
}

void TUnitController::Finalization()
{
    FillSettingsTable(HotelSetupSettings);
}

} // namespace HotelSetupKL
