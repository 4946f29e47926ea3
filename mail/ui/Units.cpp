/*
 * Adds the units of this folder to the program's list, after those of the mail and report layers
 * they build on, because the list's order is the start order.
 */
#include "mail/ui/Units.h"

#include "mail/ui/ReportBuilderComponent.h"
#include "mail/ui/ReportMail.h"
#include "mail/ui/rbPrvDlg.h"

#include "mail/Units.h"
#include "mail/report/ui/Units.h"

void RegisterMailUiUnits(TUnitList &units)
{
    RegisterMailUnits(units);
    RegisterReportUiUnits(units);
    units.Add<ReportMail::TUnitController>(QStringLiteral("ReportMail"));
    units.Add<ReportBuilderComponent::TUnitController>(QStringLiteral("ReportBuilderComponent"));
    units.Add<rbPrvDlg::TUnitController>(QStringLiteral("rbPrvDlg"));
}
