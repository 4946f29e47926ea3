/*
 * Checks the small shared pieces the launcher is built on: the slot for the menu view factory, the
 * owner of modules, the counted holder for pictures, and the conversions of rectangles and keys.
 * The slot, the assert handler and the file version belong to the process and outlive a test.
 * MenuFactorySlot therefore empties the slot before and after its tests, and the version test ends
 * by setting an empty text.
 */
#include "Kestrane/Units/qzKestraneAPI.h"

#include "platform/core/Component.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The assert handler is a plain function without a context argument, so its messages have to go to
// a variable outside the fixture.
std::vector<std::string> recordedAsserts;
void RecordAssert(const char *AMessage)
{
    recordedAsserts.emplace_back(AMessage);
}

// The slot tests tell these two apart by address; their bodies do not matter.
void FactoryA(QWidget *, IntfPtr<IKestraneViewMenu> &) {}
void FactoryB(QWidget *, IntfPtr<IKestraneViewMenu> &) {}

class MenuFactorySlot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Unregistering removes a factory only when it is the stored one, so the stored one is
        // asked for and handed back. This empties the slot whatever an earlier test left in it.
        TKestraneSystem::UnregisterMenuViewFactory(TKestraneSystem::MenuViewFactory());
        recordedAsserts.clear();
        SetKestraneAssertHandler(RecordAssert);
    }
    void TearDown() override
    {
        TKestraneSystem::UnregisterMenuViewFactory(TKestraneSystem::MenuViewFactory());
        SetKestraneAssertHandler(nullptr);
    }
};

TEST_F(MenuFactorySlot, ALaterRegistrationReplacesTheEarlierOne)
{
    TKestraneSystem::RegisterMenuViewFactory(FactoryA);
    TKestraneSystem::RegisterMenuViewFactory(FactoryB);
    EXPECT_EQ(TKestraneSystem::MenuViewFactory(), &FactoryB);
}

TEST_F(MenuFactorySlot, UnregisteringAnotherFactoryKeepsTheStoredOne)
{
    TKestraneSystem::RegisterMenuViewFactory(FactoryA);
    TKestraneSystem::UnregisterMenuViewFactory(FactoryB);
    EXPECT_EQ(TKestraneSystem::MenuViewFactory(), &FactoryA);
    TKestraneSystem::UnregisterMenuViewFactory(FactoryA);
    EXPECT_EQ(TKestraneSystem::MenuViewFactory(), nullptr);
}

TEST_F(MenuFactorySlot, CreatingAMenuViewWithAnEmptySlotIsAProgrammingError)
{
    IntfPtr<IKestraneViewMenu> menu;
    // The recording handler returns, so the call goes on after the assertion and must leave menu
    // empty.
    TKestraneSystem::CreateMenuView(nullptr, menu);
    ASSERT_EQ(recordedAsserts.size(), 1U);
    EXPECT_FALSE(menu);
}

TEST(KestraneSystem, MyselfAnswersNilWithTheBuiltInSwitchesAndTheOwnerWhenModulesAreOwned)
{
    TComponent owner;
    EXPECT_FALSE(OwnedModules);
    // Nil here follows from OwnedModules being false. OwnerOfModules takes the switch as an
    // argument, so both outcomes can be checked.
    EXPECT_EQ(TKestraneSystem::Myself(&owner), nullptr);
    EXPECT_EQ(TKestraneSystem::OwnerOfModules(true, &owner), &owner);
    EXPECT_EQ(TKestraneSystem::OwnerOfModules(false, &owner), nullptr);
    EXPECT_TRUE(MinimizeWhenDeactivated);
    EXPECT_FALSE(SeeThroughMask);
}

struct Probe
{
    explicit Probe(int *ADestroyed) : destroyed(ADestroyed) {}
    ~Probe() { ++*destroyed; }
    int *destroyed;
};

TEST(AutoFree, APictureIsFreedWithItsLastReference)
{
    int destroyed = 0;
    IntfPtr<IAutoFree<Probe>> first(new TAutoFree<Probe>(new Probe(&destroyed)));
    {
        IntfPtr<IAutoFree<Probe>> second = first;
        // second still holds the object, so it stays; the end of the block drops the last
        // reference.
        first.reset();
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(second->Obj()->destroyed, &destroyed);
    }
    EXPECT_EQ(destroyed, 1);

    IntfPtr<IAutoFreeBitmap> picture(new TAutoFree<QImage>(new QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_EQ(picture->Obj()->width(), 4);
}

TEST(KestraneTypes, RectanglesKeepTheExclusiveRightAndBottom)
{
    const TRect rect = TRect::FromQRect(QRect(10, 20, 30, 40));
    // Left 10 plus width 30 gives right 40, and top 20 plus height 40 gives bottom 60.
    // QRect::right() is left + width - 1, hence the 39 below.
    EXPECT_EQ(rect, (TRect{10, 20, 40, 60}));
    EXPECT_EQ(rect.ToQRect(), QRect(10, 20, 30, 40));
    EXPECT_EQ(rect.ToQRect().right(), 39);
}

TEST(KestraneTypes, KeysTravelInTheObjectSlot)
{
    // Both int limits and -1 show that no bit or sign is lost on the way through the pointer. The
    // lowest int is written as a difference because 2147483648 does not fit an int.
    for (int key : {0, -1, 1, 113, 2147483647, -2147483647 - 1})
        EXPECT_EQ(KestraneObjectToKey(KestraneKeyToObject(key)), key);
    EXPECT_EQ(VK_F2 - 107, 6);
}

TEST(KestraneTypes, TheFileVersionIsOneProcessWideText)
{
    SetKestraneFileVersion(QStringLiteral("1.2.3.4 (x)"));
    EXPECT_EQ(KestraneFileVersion(), QStringLiteral("1.2.3.4 (x)"));
    SetKestraneFileVersion(QString());
}

} // namespace
