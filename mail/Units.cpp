/*
 * Adds the mail library's units to the caller's list behind the services' units, libcurl's
 * process-wide set-up and clean-up among them.
 */
#include "mail/Units.h"

#include "mail/RBRoutines.h"
#include "mail/SmtpTransport.h"

#include "services/Units.h"

void RegisterMailUnits(TUnitList &units)
{
    RegisterServicesUnits(units);
    units.Add<RBRoutines::TUnitController>(QStringLiteral("RBRoutines"));
    units.Add(QStringLiteral("SmtpTransport"), &TCurlSmtpTransport::GlobalInitialize,
              &TCurlSmtpTransport::GlobalFinalize);
}
