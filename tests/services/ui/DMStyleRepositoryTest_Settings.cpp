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

// The repository's decimals of prices come from the hotel setting once the program's start-up
// has chosen it as their source.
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
    TDMStyleRepository::UseHotelSettingForDecimalsInPrices();
    const QString format = TDMStyleRepository().cxEditRepositoryCurrencyItem.DisplayFormat;
    TDMStyleRepository::SetDecimalsInPricesSource({});
    EXPECT_EQ(format, ",0.000;-,0.000");
}

} // namespace
