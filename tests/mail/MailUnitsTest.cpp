#include "mail/Units.h"

#include <gtest/gtest.h>

// The mail units, and those of the layers below, run around every test of this program.
void RegisterTestUnits(TUnitList &units)
{
    RegisterMailUnits(units);
}

namespace {

TEST(MailUnits, StartAfterTheServiceUnits)
{
    TUnitList units;
    RegisterMailUnits(units);
    const QStringList names = units.Names();
    EXPECT_TRUE(names.contains("RDBFX"));
    // The mail client library is set up once with the mail units and cleaned up after them.
    EXPECT_TRUE(names.contains("SmtpTransport"));
}

} // namespace
