/*
 * Checks how long objects live when a data module, form or frame base class is combined with a
 * counted interface, and how FocusMenu picks the control to focus. Without an owner the last
 * release destroys the object; with one, counting is off and the owner destroys it. The probes
 * report their destruction through a counter in the test, and Kinds wraps the three base classes
 * in the same callbacks so that each lifetime test runs over all of them. create has to come first
 * in each round, as it fills the owner pointer that freeOwner resets.
 */
#include "Kestrane/Units/ui/qzInterfacedClasses.h"

#include "support/ExceptionMessage.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The virtual base leaves one shared IInterface in a probe, so that the counting of its
// TDataModule, TForm or TFrame base answers calls made through IProbe.
class IProbe : public virtual IInterface
{
public:
    virtual int Answer() = 0;
};

// One probe per interposer, counting its destructions.
class ProbeModule : public qzInterfacedClasses::TDataModule, public IProbe
{
public:
    ProbeModule(TComponent *AOwner, int *ADestroyed) : TDataModule(AOwner), destroyed(ADestroyed)
    {
        // A reference taken and dropped inside the constructor cannot free the object.
        IntfPtr<IProbe> self(this);
    }
    // The counter lies outside the object, so it can still be read after the destruction.
    ~ProbeModule() override { ++*destroyed; }
    int Answer() override { return 42; }
    // Belongs to the test and must outlive the probe, whose destructor writes to it.
    int *destroyed;
};

class ProbeForm : public qzInterfacedClasses::TForm, public IProbe
{
public:
    ProbeForm(QWidget *AParent, int *ADestroyed) : TForm(AParent), destroyed(ADestroyed)
    {
        // The count goes to 1 and back to 0 here, which must not destroy a form still under
        // construction.
        IntfPtr<IProbe> self(this);
    }
    ~ProbeForm() override { ++*destroyed; }
    int Answer() override { return 42; }
    int *destroyed;
};

class ProbeFrame : public qzInterfacedClasses::TFrame, public IProbe
{
public:
    ProbeFrame(QWidget *AParent, int *ADestroyed) : TFrame(AParent), destroyed(ADestroyed)
    {
        IntfPtr<IProbe> self(this);
    }
    ~ProbeFrame() override { ++*destroyed; }
    int Answer() override { return 42; }
    int *destroyed;
};

// One interposer kind: creates a probe with or without owner, and frees the owner.
struct Kind
{
    const char *name;
    // Without an owner the caller has to end the probe itself, by its last release or by free.
    std::function<IProbe *(bool AOwned, int *ADestroyed)> create;
    // Free belongs to the concrete class, so each kind casts the interface back to its own probe
    // type.
    std::function<void(IProbe *)> free;
    std::function<void()> freeOwner;
};

// Keep the owner alive between create and freeOwner. Each create replaces the owner before it, and
// Form and Frame share one pointer, so one kind has to be finished before the next begins.
std::unique_ptr<TComponent> componentOwner;
std::unique_ptr<QWidget> widgetOwner;

std::vector<Kind> Kinds()
{
    return {
        {"DataModule",
         [](bool AOwned, int *ADestroyed) -> IProbe * {
             // Made even when the probe gets no owner, so freeOwner can be called either way.
             componentOwner = std::make_unique<TComponent>();
             return qzInterfacedClasses::Create<ProbeModule>(AOwned ? componentOwner.get() : nullptr, ADestroyed);
         },
         [](IProbe *AProbe) { dynamic_cast<ProbeModule *>(AProbe)->Free(); },
         [] { componentOwner.reset(); }},
        {"Form",
         [](bool AOwned, int *ADestroyed) -> IProbe * {
             widgetOwner = std::make_unique<QWidget>();
             return qzInterfacedClasses::Create<ProbeForm>(AOwned ? widgetOwner.get() : nullptr, ADestroyed);
         },
         [](IProbe *AProbe) { dynamic_cast<ProbeForm *>(AProbe)->Free(); },
         [] { widgetOwner.reset(); }},
        {"Frame",
         [](bool AOwned, int *ADestroyed) -> IProbe * {
             widgetOwner = std::make_unique<QWidget>();
             return qzInterfacedClasses::Create<ProbeFrame>(AOwned ? widgetOwner.get() : nullptr, ADestroyed);
         },
         [](IProbe *AProbe) { dynamic_cast<ProbeFrame *>(AProbe)->Free(); },
         [] { widgetOwner.reset(); }},
    };
}

TEST(InterfacedClasses, AnObjectWithoutOwnerLivesUntilItsFirstReferenceIsDropped)
{
    for (const Kind &kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        int destroyed = 0;
        IProbe *probe = kind.create(false, &destroyed);
        EXPECT_EQ(destroyed, 0);
        // The count starts at 0, not at 1: creation itself holds no reference.
        EXPECT_EQ(probe->_AddRef(), 1);
        EXPECT_EQ(probe->_AddRef(), 2);
        EXPECT_EQ(probe->_Release(), 1);
        EXPECT_EQ(destroyed, 0);
        // The object is destroyed inside this call, and probe must not be used afterwards.
        EXPECT_EQ(probe->_Release(), 0);
        EXPECT_EQ(destroyed, 1);
        kind.freeOwner();
    }
}

TEST(InterfacedClasses, AnObjectWithAnOwnerIsNeverDestroyedByReleases)
{
    for (const Kind &kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        int destroyed = 0;
        IProbe *probe = kind.create(true, &destroyed);
        // Six releases against three references: with real counting the object would be gone in
        // the first round.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(probe->_AddRef(), -1);
            EXPECT_EQ(probe->_Release(), -1);
            EXPECT_EQ(probe->_Release(), -1);
        }
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(probe->Answer(), 42);
        // The owner takes the probe with it, exactly once.
        kind.freeOwner();
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(InterfacedClasses, FreeWithReferencesLeftIsRefusedAndTheObjectStillWorks)
{
    for (const Kind &kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        int destroyed = 0;
        IProbe *probe = kind.create(false, &destroyed);
        {
            // Brings the count to 1, which makes Free raise an error. The end of the block drops
            // this last reference and so destroys the object.
            IntfPtr<IProbe> reference(probe);
            EXPECT_EQ(MessageOf([&] { kind.free(probe); }), QStringLiteral("Invalid pointer operation"));
            EXPECT_EQ(destroyed, 0);
            EXPECT_EQ(reference->Answer(), 42);
        }
        EXPECT_EQ(destroyed, 1);

        // Without references left, Free destroys.
        probe = kind.create(false, &destroyed);
        kind.free(probe);
        // The counter runs on from the first probe, hence 2.
        EXPECT_EQ(destroyed, 2);
        kind.freeOwner();
    }
}

TEST(InterfacedClasses, FocusMenuFocusesTheTileControlOfTheMenuForm)
{
    // A decoy: its tile control has the right name but sits in a form with another name, so a
    // search by the control's name alone could pick it.
    auto other = std::make_unique<QWidget>();
    other->setObjectName(QStringLiteral("FormOther"));
    auto *otherTiles = new QWidget(other.get());
    otherTiles->setObjectName(QStringLiteral("TileControlMenu"));
    otherTiles->setFocusPolicy(Qt::StrongFocus);

    auto menu = std::make_unique<QWidget>();
    menu->setObjectName(QStringLiteral("FormMenu"));
    auto *first = new QWidget(menu.get());
    // Takes the focus first, so that a move to the tiles can be seen.
    first->setFocusPolicy(Qt::StrongFocus);
    auto *tiles = new QWidget(menu.get());
    tiles->setObjectName(QStringLiteral("TileControlMenu"));
    tiles->setFocusPolicy(Qt::StrongFocus);
    menu->show();
    first->setFocus();
    // focusWidget gives the child that last got setFocus, even while the window is not active, so
    // the test does not depend on the window system.
    ASSERT_EQ(menu->focusWidget(), first);

    qzInterfacedClasses::TForm::FocusMenu();
    EXPECT_EQ(menu->focusWidget(), tiles);
    EXPECT_EQ(other->focusWidget(), nullptr);
}

TEST(InterfacedClasses, FocusMenuFindsTheMenuFormInsideATopLevelForm)
{
    // The menu is a child widget of the backdrop; a tile control of the backdrop itself is
    // not the menu's.
    auto backdrop = std::make_unique<QWidget>();
    backdrop->setObjectName(QStringLiteral("FormBackdrop"));
    auto *backdropTiles = new QWidget(backdrop.get());
    backdropTiles->setObjectName(QStringLiteral("TileControlOther"));
    backdropTiles->setFocusPolicy(Qt::StrongFocus);
    // Here the menu is no window itself, so looking through the top-level widgets alone would miss
    // it. The raw pointers are children that the backdrop deletes.
    auto *menu = new QWidget(backdrop.get());
    menu->setObjectName(QStringLiteral("FormMenu"));
    auto *first = new QWidget(menu);
    first->setFocusPolicy(Qt::StrongFocus);
    auto *tiles = new QWidget(menu);
    tiles->setObjectName(QStringLiteral("TileControlMenu"));
    tiles->setFocusPolicy(Qt::StrongFocus);
    backdrop->show();
    first->setFocus();
    // Asked of the backdrop, which is the window and keeps track of the focus for the menu's
    // children too.
    ASSERT_EQ(backdrop->focusWidget(), first);

    qzInterfacedClasses::TForm::FocusMenu();
    EXPECT_EQ(backdrop->focusWidget(), tiles);
}

} // namespace
