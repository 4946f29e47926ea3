#pragma once

#include "business/ColumnPropertyTL.h"
#include "framework/TranslationTL.h"
#include "framework/UnitController.h"

#include <QString>

#include <array>

// The captions and the list layout of allotments. Filled at the unit's start-up, empty
// outside; the column names of database columns as the schema object spells them.

// The allotment list: name, description, start and end date, release days, deletion mark,
// hotel. Captions in the language of start-up.
extern std::array<TColumnProperty, 7> AllotmentColumns;
// Where an allotment comes from: "Inactive", "Orvanta", "Online" (fixed).
extern std::array<QString, 3> AllotmentSources;
// How an allotment's period is set; reloaded on a change of language.
extern std::array<QString, 2> AllotmentAvailabilityModes;

// Reloads AllotmentAvailabilityModes in the current language.
class TAllotmentRAH : public TRessourceArrayHandler
{
    ORVANTA_CLASS(TAllotmentRAH)
public:
    void Reload() override;
};

namespace AllotmentKL {

// Start-up fills the arrays and registers a TAllotmentRAH; shutdown empties them.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace AllotmentKL
