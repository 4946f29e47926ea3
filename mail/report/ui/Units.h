#pragma once

#include "platform/core/Units.h"

// Appends the unit of the report engine's UI library: at start it installs the printer device
// (the report painted into a private temporary PDF that lp prints) and the print dialog; at its
// end it removes both. A program that prints reports registers it after its other units.
void RegisterReportUiUnits(TUnitList &units);

// The two steps of the unit, for programs and tests that install them by hand.
namespace ReportUi {
void InstallPrinterDevice();
void InstallPrintDialog();
void Uninstall();
} // namespace ReportUi
