#pragma once

#include "platform/core/Component.h"
#include "platform/core/Units.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The business-object units of which only the unit controller exists in this system (their
// tables' business logic is not part of it): one data table, one generic controller. Each
// unit's Initialization empties its instance globals and text globals and sets its integer
// globals to their start values; its Finalization frees its instances, empties their globals
// and, where the table says so, empties the texts again. The instance globals own what they
// hold and stay empty in this system.
namespace ControllerOnlyUnits {

// One unit of the table.
struct TUnitDef
{
    const char *Name;
    // How many instance globals Finalization frees.
    int Instances;
    // The integer globals, by their start values.
    std::vector<int32_t> IntegerStarts;
    // How many text globals Initialization empties.
    int Texts;
    // Finalization empties the texts again.
    bool FinalizationEmptiesTexts;
};

// The globals of one unit.
struct TUnitGlobals
{
    std::vector<std::unique_ptr<TComponent>> Instances;
    std::vector<int32_t> Integers;
    QStringList Texts;
};

// The table, in the order the units start.
std::span<const TUnitDef> Table();
// The globals of the unit of that name; null for a unit not in the table.
TUnitGlobals *Globals(const QString &AUnitName);

// The generic controller, for the unit at AIndex of the table.
void Initialization(int AIndex);
void Finalization(int AIndex);

// Appends every unit of the table, in order.
void Register(TUnitList &units);

} // namespace ControllerOnlyUnits
