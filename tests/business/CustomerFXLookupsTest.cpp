// The per-customer lookups of the customer records on a real embedded database.
#include "CustomerFXTestFixture.h"

#include "platform/core/Clock.h"
#include "platform/sql/sqlite/SqliteFaults.h"

namespace {

using CustomerFXLookupsTest = CustomerFXTestFixture;

TEST_F(CustomerFXLookupsTest, ChosenTypeIsNotDefinedWhenTheReadFails)
{
    Guest(1234, QStringLiteral("Anna"), QStringLiteral("Berg"));
    Company(500, QStringLiteral("Nordlys A/S"));
    EXPECT_EQ(TCustomerFX::GetChosenType(1234), TChosenType::ctGuest);
    EXPECT_EQ(TCustomerFX::GetChosenType(500), TChosenType::ctCompany);

    // Single-user mode: opening waits once (on the manual clock) and fails again.
    TManualClock clock;
    TScopedClock scopedClock(clock);
    SqliteFaults::Inject(m_database.DatabaseFile(), {SqliteFaultKind::SingleUser, -1, 0, QStringLiteral("Customer")});
    EXPECT_EQ(TCustomerFX::GetChosenType(1234), TChosenType::ctNotDefined);
    EXPECT_THROW(TCustomerFX::GetCustomerTypeNumber(1234), Exception);
    SqliteFaults::Clear(m_database.DatabaseFile());
    EXPECT_EQ(TCustomerFX::GetChosenType(1234), TChosenType::ctGuest);
}

} // namespace
