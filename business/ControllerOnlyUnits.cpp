/*
 * Runs the start and shutdown of a fixed table of units through one pair of generic functions. The
 * row index ties everything together: row i of the table describes the globals at position i, and
 * Register hands that index to the callbacks of each unit. Starting a unit rebuilds its globals
 * from its row, and shutting it down frees its instances.
 */
#include "business/ControllerOnlyUnits.h"

namespace ControllerOnlyUnits {

namespace {

const std::vector<TUnitDef> &Units()
{
    static const std::vector<TUnitDef> units = {
        {"ReservationFX", 5, {}, 0, false},
        {"RoomFX", 1, {0}, 0, false},
        // Three integers emptied; the unit's start then sets a fourth to 2.
        {"WareFX", 11, {0, 0, 0, 2}, 0, false},
        {"CreditCardTypeWareXTabFX", 1, {}, 0, false},
        {"CreditCardMX", 1, {1, 2}, 0, false},
        {"PrinterFX", 2, {}, 0, false},
        {"PaperTraySetupFX", 1, {}, 0, false},
        {"ReservationMeetingXTabFX", 0, {0}, 0, false},
        {"TypeNoNameFX", 1, {}, 0, false},
        {"ProductFX", 0, {0}, 0, false},
        {"ProductExtendedFX", 1, {}, 0, false},
        {"RoomTypeFX", 5, {}, 0, false},
        {"RoomLineXTabFX", 0, {0}, 0, false},
        {"HallTypeFX", 1, {}, 0, false},
        {"HallFX", 1, {}, 0, false},
        {"ConferenceRoomTypeFX", 1, {}, 0, false},
        {"ReservationRoomLineFX", 1, {}, 0, false},
        {"SeatingFX", 1, {}, 0, false},
        {"KitchenNoteFX", 1, {}, 0, false},
        {"RoomBookingStatusYieldFX", 1, {}, 0, false},
        {"HallXTabFX", 1, {}, 0, false},
        {"FolioRestTableChairXtabFX", 1, {}, 0, false},
        {"LockedReservationFX", 1, {}, 0, false},
        {"WareLinkGroupFX", 1, {}, 0, false},
        {"WareDepartmentXtabFX", 1, {}, 0, false},
        {"WareGroupFX", 3, {}, 2, true},
        {"CategoryFX", 2, {}, 0, false},
    };
    return units;
}

std::vector<TUnitGlobals> &AllGlobals()
{
    // Sized once from the table and not resized afterwards, so a pointer handed out by Globals
    // stays valid.
    static std::vector<TUnitGlobals> globals(Units().size());
    return globals;
}

} // namespace

std::span<const TUnitDef> Table()
{
    return Units();
}

TUnitGlobals *Globals(const QString &AUnitName)
{
    const std::vector<TUnitDef> &units = Units();
    for (size_t i = 0; i < units.size(); ++i) {
        // The comparison is case-sensitive: "warefx" finds nothing and gives null.
        if (AUnitName == QLatin1StringView(units[i].Name))
            return &AllGlobals()[i];
    }
    return nullptr;
}

void Initialization(int AIndex)
{
    const TUnitDef &unit = Units().at(AIndex);
    TUnitGlobals &globals = AllGlobals().at(AIndex);
    // Clearing first frees whatever an earlier start left behind; resize alone would keep the
    // existing entries. The new entries are all null.
    globals.Instances.clear();
    globals.Instances.resize(unit.Instances);
    globals.Integers = unit.IntegerStarts;
    globals.Texts = QStringList(unit.Texts, QString());
}

void Finalization(int AIndex)
{
    const TUnitDef &unit = Units().at(AIndex);
    TUnitGlobals &globals = AllGlobals().at(AIndex);
    // Each instance is freed and its global left empty.
    for (auto it = globals.Instances.rbegin(); it != globals.Instances.rend(); ++it)
        it->reset();
    // For WareGroupFX this gives two empty texts again. The integers keep their last values until
    // the next Initialization.
    if (unit.FinalizationEmptiesTexts)
        globals.Texts = QStringList(unit.Texts, QString());
}

void Register(TUnitList &units)
{
    const std::vector<TUnitDef> &table = Units();
    for (size_t i = 0; i < table.size(); ++i) {
        const int index = static_cast<int>(i);
        // The index is captured by value, so each callback keeps its own row after the loop has
        // moved on.
        units.Add(QString::fromLatin1(table[i].Name), [index] { Initialization(index); },
                  [index] { Finalization(index); });
    }
}

} // namespace ControllerOnlyUnits
