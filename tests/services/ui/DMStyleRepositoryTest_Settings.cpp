#include "services/ui/DMStyleRepository.h"

#include "business/HotelSetupFX.h"
#include "business/HotelSetupTX.h"
#include "framework/Context.h"
#include "services/HotelSetupMX.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The repository's decimals of prices come from the hotel setting, the source the unit of the
// style repository installs at start-up.
class DMStyleRepositorySettingTest : public TestDatabaseFixture
{
protected:
    DMStyleRepositorySettingTest()
        : TestDatabaseFixture({"HotelSetup", "HotelSetupValue", "HotelSetupValueXTab", "HotelSetup_DefaultValues"})
    {
        FreeShared();
    }
    ~DMStyleRepositorySettingTest() override { FreeShared(); }

    static void FreeShared()
    {
        for (const QString &name : {THotelSetupMX::SharedName, THotelSetupFX::LockName, THotelSetupFX::ServiceName})
            delete GetNexus()->FindComponent(name);
        THotelSetupMX::CacheClear(false);
    }
};

TEST_F(DMStyleRepositorySettingTest, TheCurrencyItemFollowsTheHotelSetting)
{
    m_database.Execute(
        QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('NumberOfDecimalsInPrices', '3')"));
    // The source the services' widget units installed at the test program's start.
    EXPECT_EQ(TDMStyleRepository().cxEditRepositoryCurrencyItem.DisplayFormat, ",0.000;-,0.000");
}

} // namespace
