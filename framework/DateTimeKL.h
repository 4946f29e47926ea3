#pragma once

#include "framework/TranslationTL.h"
#include "framework/UnitController.h"

#include <QString>
#include <QStringView>

#include <array>

// Date and time format texts (Delphi's pattern letters) and the translatable day and month
// names. The formats are taken from the process-wide format settings at the unit's
// start-up; later changes of the settings are not taken over. Set at start-up, read-only
// afterwards.

extern QString DateFormatShort;        // the short date format
extern QString DateFormatDayMonth;     // "dd", the date separator, "MM"
extern QString DateFormatDayMonthYear; // DateFormatDayMonth, the date separator, "yy"
extern QString DateTimeFormatLong;     // DateFormatShort, " ", the long time format
extern QString DateTimeFormatShort;    // DateFormatShort, " ", TimeFormatShort
extern QString TimeFormatShort;        // the short time format

inline constexpr QStringView DateFormatYYYYMMDD = u"yyyymmdd";
inline constexpr QStringView DateFormatDDMMYYYY = u"ddmmyyyy";

// Monday and January are element 0.
extern std::array<QString, 7> DayNamesLong;
extern std::array<QString, 7> DayNamesShort;
extern std::array<QString, 12> MonthNamesLong;
extern std::array<QString, 12> MonthNamesShort;

// Reloads the long day names in the current language.
class TDateTimeRAH : public TRessourceArrayHandler
{
    ORVANTA_CLASS(TDateTimeRAH)
public:
    void Reload() override;
};

namespace DateTimeKL {

// Start-up loads the names, registers a TDateTimeRAH and sets the formats; shutdown empties
// them all.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace DateTimeKL
