/*
 * Runs the start-up and shutdown of the units listed in Table() and checks the state kept in their
 * named globals. The test dirties some globals first, calls Initialize, fills the instance slots
 * with TCounted objects, then calls Finalize and counts how many died. The order matters: values
 * set before Initialize show that it resets them, and objects put in after it show that Finalize
 * frees them.
 */
#include "business/ControllerOnlyUnits.h"
#include "business/Units.h"

#include <gtest/gtest.h>

namespace {

// A component that counts how many of its kind are alive.
class TCounted : public TComponent
{
public:
    TCounted() { ++Alive; }
    ~TCounted() override { --Alive; }
    // Shared by all TCounted objects, so the test compares the count before and after Finalize
    // instead of expecting a fixed number.
    static inline int Alive = 0;
};

TEST(ControllerOnlyUnits, StartUpSetsTheStartValuesAndShutdownFreesEveryInstance)
{
    using namespace ControllerOnlyUnits;
    // Every unit of the table runs in the business units' start-up.
    TUnitList business;
    RegisterBusinessUnits(business);
    for (const TUnitDef &unit : Table())
        EXPECT_TRUE(business.Contains(QString::fromLatin1(unit.Name))) << unit.Name;

    TUnitList units;
    Register(units);
    ASSERT_EQ(units.Count(), static_cast<int>(Table().size()));
    // Globals left over from earlier use are emptied by the start-up.
    Globals(QStringLiteral("WareFX"))->Integers = {7, 7, 7, 7};
    Globals(QStringLiteral("WareGroupFX"))->Texts = {QStringLiteral("left"), QStringLiteral("over")};
    units.Initialize();

    EXPECT_EQ(Globals(QStringLiteral("WareFX"))->Integers, (std::vector<int32_t>{0, 0, 0, 2}));
    EXPECT_EQ(Globals(QStringLiteral("CreditCardMX"))->Integers, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Globals(QStringLiteral("RoomFX"))->Integers, (std::vector<int32_t>{0}));
    EXPECT_EQ(Globals(QStringLiteral("WareGroupFX"))->Texts, QStringList({QString(), QString()}));
    EXPECT_EQ(Globals(QStringLiteral("NoSuchFX")), nullptr);

    int instances = 0;
    for (const TUnitDef &unit : Table()) {
        TUnitGlobals *globals = Globals(QString::fromLatin1(unit.Name));
        ASSERT_EQ(static_cast<int>(globals->Instances.size()), unit.Instances) << unit.Name;
        for (auto &instance : globals->Instances) {
            EXPECT_EQ(instance, nullptr) << unit.Name;
            // The slot owns its object, so freeing it in Finalize runs the destructor and lowers
            // Alive.
            instance = std::make_unique<TCounted>();
            ++instances;
        }
    }
    // The sum of the Instances numbers in the table; adding or removing an instance in any unit
    // changes it.
    EXPECT_EQ(instances, 46);
    Globals(QStringLiteral("WareGroupFX"))->Texts = {QStringLiteral("A"), QStringLiteral("B")};

    const int alive = TCounted::Alive;
    units.Finalize();
    EXPECT_EQ(TCounted::Alive, alive - instances);
    for (const TUnitDef &unit : Table()) {
        for (const auto &instance : Globals(QString::fromLatin1(unit.Name))->Instances)
            EXPECT_EQ(instance, nullptr) << unit.Name;
    }
    EXPECT_EQ(Globals(QStringLiteral("WareGroupFX"))->Texts, QStringList({QString(), QString()}));
    // The integers keep their values through the shutdown.
    EXPECT_EQ(Globals(QStringLiteral("CreditCardMX"))->Integers, (std::vector<int32_t>{1, 2}));
}

} // namespace
