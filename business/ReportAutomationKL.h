#pragma once

#include "framework/UnitController.h"

#include <QString>

#include <array>

// The captions of the automated reports: what a report is, how it is delivered, when it runs
// and over which period. Filled at the unit's start-up (in the language of that moment),
// empty outside.

// "Digital Report", "Digital Export".
extern std::array<QString, 2> ReportAutomationTypeCaptions;
// The database procedure that creates a report's recurrence pattern (fixed).
extern std::array<QString, 1> RecurPatternProcedureName;
// One name per automated report, indexed by the report kind.
extern std::array<QString, 101> ReportAutomationReportNames;
// "Unknown", "Print", "Mail", "File", "FTP".
extern std::array<QString, 5> ReportAutomationOutputKinds;
// "Unknown", "HTML", "PDF", "RFT" (as the suite writes it), "Excel", "Text", "XML",
// "Xlsx Data File".
extern std::array<QString, 8> ReportAutomationFileFormats;
// What starts a report: a pattern, the night audit, a fire warning, security.
extern std::array<QString, 5> ReportAutomationTriggers;
// The periods a report covers, indexed by the period kind.
extern std::array<QString, 47> ReportAutomationPeriods;

namespace ReportAutomationKL {

// Start-up loads the captions; shutdown empties them. No caption is reloaded on a change of
// language.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace ReportAutomationKL
