/*
 * Checks TSlideToggle, a switch with the states unchecked, checked and grayed, in its behaviour
 * and its looks. The core is a table of cases: three toggles on one parent are set up, counting
 * handlers are attached, one action runs, and the states and event counts are compared. Mouse and
 * keyboard are imitated by events sent straight to the widget. Further tests cover the events
 * during a form's creation, the numbering of captions, the state in an ini file and the copying of
 * a toggle. Layout and painting are measured from CaptionLayout and Render or compared with stored
 * pictures.
 */
#include "services/ui/SlideToggle.h"

#include "platform/core/IniFile.h"
#include "platform/ui/FormCreation.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace {

QRgb ToRgb(TColor AColor)
{
    // A TColor has red in its lowest byte and a QRgb has blue there, so the channels are taken
    // apart instead of casting the number.
    return qRgb(GetRValue(AColor), GetGValue(AColor), GetBValue(AColor));
}

// Sends a press without a release, so the toggle has to react to the press itself. AX counts from
// the toggle's left edge: with the default caption room of 100, values below 100 hit the caption
// and the rest the slide. sendEvent delivers without looking for the widget under the mouse, so
// hidden toggles get the event as well.
void Click(TSlideToggle &AToggle, int AX)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(AX, 10), AToggle.mapToGlobal(QPointF(AX, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&AToggle, &press);
}

void PressSpace(TSlideToggle &AToggle)
{
    // Sent directly to the toggle, so it arrives without the toggle having the focus.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&AToggle, &key);
}

// "U", "C" or "G" per toggle.
char StateLetter(const TSlideToggle &AToggle)
{
    switch (AToggle.State())
    {
    case TCheckBoxState::cbUnchecked:
        return 'U';
    case TCheckBoxState::cbChecked:
        return 'C';
    case TCheckBoxState::cbGrayed:
        return 'G';
    }
    // Reached only by a value outside the enumeration.
    return '?';
}

// Three toggles on one parent, their OnChange and OnClick counted.
struct TGroup
{
    QWidget Parent;
    // Parent owns the toggles and deletes them; these pointers just refer to them.
    std::array<TSlideToggle *, 3> T{};
    std::array<int, 3> Changes{};
    std::array<int, 3> Clicks{};
    std::string Order;

    TGroup()
    {
        for (int i = 0; i < 3; ++i)
        {
            T[i] = new TSlideToggle(&Parent);
            // Rows 30 apart keep the toggles, 22 high, from overlapping.
            T[i]->move(0, 30 * i);
        }
    }
    // Not part of the constructor, so that changes made during a case's setup are not counted.
    void Count()
    {
        for (int i = 0; i < 3; ++i)
        {
            // The handlers keep this group's address, so the group must stay where it is once they
            // are attached.
            T[i]->OnChange = [this, i](TSlideToggle *) {
                ++Changes[i];
                Order += "change;";
            };
            T[i]->OnClick = [this, i](TSlideToggle *) {
                ++Clicks[i];
                Order += "click;";
            };
        }
    }
    // One letter per toggle from first to last; "UCU" means that only the second is checked.
    std::string States() const { return {StateLetter(*T[0]), StateLetter(*T[1]), StateLetter(*T[2])}; }
};

void InGroup(TGroup &AGroup, int AIndex, bool AAllowAllFalse)
{
    for (TSlideToggle *toggle : AGroup.T)
    {
        // The index alone does not decide everything: the space bar heeds AllowAllFalse for index
        // 0 as well, as the table below shows.
        toggle->SetGroupIndex(AIndex);
        toggle->SetAllowAllFalse(AAllowAllFalse);
    }
}

TEST(SlideToggleTest, ValuesAtCreation)
{
    TSlideToggle toggle;
    EXPECT_EQ(toggle.CaptionChecked(), "");
    EXPECT_EQ(toggle.CaptionUnChecked(), "");
    EXPECT_EQ(toggle.CaptionGrayed(), "");
    EXPECT_TRUE(toggle.CaptionClickable());
    // The caption takes the left 100 of the 200 pixels. Many click positions in these tests rest
    // on this number.
    EXPECT_EQ(toggle.CaptionXSpace(), 100);
    EXPECT_EQ(toggle.CaptionFont().Name, "Segoe UI");
    EXPECT_EQ(toggle.CaptionFont().Size(), 8);
    EXPECT_EQ(toggle.CaptionFont().Color, clBlack);
    EXPECT_EQ(toggle.ToggleTextFont().Name, "Segoe UI");
    EXPECT_EQ(toggle.ToggleTextFont().Size(), 12);
    EXPECT_EQ(toggle.ToggleTextFont().Color, clWhite);
    EXPECT_EQ(toggle.ToggleCheckedText(), "");
    EXPECT_EQ(toggle.ToggleUnCheckedText(), "");
    EXPECT_FALSE(toggle.Checked());
    EXPECT_FALSE(toggle.Down());
    EXPECT_FALSE(toggle.Grayed());
    EXPECT_FALSE(toggle.AllowGrayed());
    EXPECT_EQ(toggle.State(), TCheckBoxState::cbUnchecked);
    EXPECT_EQ(toggle.OwnerState(), TReportOwnerReservation::rorExcluded);
    EXPECT_EQ(toggle.GroupIndex(), 0);
    EXPECT_TRUE(toggle.AllowAllFalse());
    EXPECT_TRUE(toggle.AllowAllUp());
    EXPECT_TRUE(toggle.isEnabled());
    EXPECT_EQ(toggle.Alignment(), TAlignment::taLeftJustify);
    EXPECT_TRUE(toggle.WordWrap());
    EXPECT_EQ(toggle.IndentLevel(), 0);
    EXPECT_EQ(toggle.CheckedColor(), RGB(0x52, 0xB4, 0x4E));
    EXPECT_EQ(toggle.UnCheckedColor(), RGB(0xAA, 0xAA, 0xAA));
    EXPECT_EQ(toggle.GrayedColor(), RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(toggle.SlideDisabledColor(), RGB(0xDD, 0xDD, 0xDD));
    EXPECT_EQ(toggle.DisabledColor(), clWhite);
    EXPECT_EQ(toggle.ButtonColor(), clWhite);
    EXPECT_EQ(toggle.DisabledButtonColor(), RGB(0xDD, 0xDD, 0xDD));
    EXPECT_EQ(toggle.BackGroundColor(), clWhite);
    EXPECT_EQ(toggle.ButtonSize(), 30);
    EXPECT_EQ(toggle.ButtonAirGab(), 10);
    EXPECT_EQ(toggle.RoundCornerSize(), 19);
    EXPECT_EQ(toggle.BorderWidth(), 0);
    EXPECT_EQ(toggle.DisabledFramePenWidth(), 3);
    EXPECT_EQ(toggle.FocusRectWidth(), 1);
    EXPECT_TRUE(toggle.BlobPicture().isNull());
    EXPECT_FALSE(toggle.ThreeDotDebugTest());
    EXPECT_FALSE(toggle.DoubleSpaceBefore());
    EXPECT_EQ(toggle.size(), QSize(200, 22));
    EXPECT_TRUE(toggle.TabStop());
    EXPECT_EQ(toggle.focusPolicy(), Qt::StrongFocus);
    // Giving up the tab stop removes the toggle from the tab order but leaves it focusable by a
    // click.
    toggle.SetTabStop(false);
    EXPECT_EQ(toggle.focusPolicy(), Qt::ClickFocus);
}

// Start states, group settings, an action; the states of the three toggles and the events
// each raised.
TEST(SlideToggleTest, StateTable)
{
    struct Case
    {
        const char *Name;
        // May be null; the loop below then skips it.
        std::function<void(TGroup &)> Setup;
        std::function<void(TGroup &)> Action;
        const char *States;
        // For each toggle the number of OnChange events, which must equal that of OnClick.
        std::array<int, 3> Events;
    };
    const Case cases[] = {
        {"group without AllowAllFalse: checking the second unchecks the first",
         [](TGroup &g) {
             // Index 1 without AllowAllFalse acts like radio buttons. The first toggle is switched
             // off by the second, and both raise their events once.
             InGroup(g, 1, false);
             g.T[0]->SetChecked(true);
         },
         [](TGroup &g) { g.T[1]->SetChecked(true); }, "UCU", {1, 1, 0}},
        {"group without AllowAllFalse: unchecking the only one is refused",
         [](TGroup &g) {
             // The refusal is silent: the state stays and no event is raised.
             InGroup(g, 1, false);
             g.T[0]->SetChecked(true);
         },
         [](TGroup &g) { g.T[0]->SetChecked(false); }, "CUU", {0, 0, 0}},
        {"group without AllowAllFalse: the mouse cannot switch off the only one either",
         [](TGroup &g) {
             InGroup(g, 1, false);
             g.T[0]->SetChecked(true);
         },
         [](TGroup &g) { Click(*g.T[0], 150); }, "CUU", {0, 0, 0}},
        {"group with AllowAllFalse: the last one can be unchecked",
         [](TGroup &g) {
             InGroup(g, 1, true);
             g.T[0]->SetChecked(true);
         },
         [](TGroup &g) { g.T[0]->SetChecked(false); }, "UUU", {1, 0, 0}},
        {"group with AllowAllFalse: checking the third unchecks the first",
         [](TGroup &g) {
             // AllowAllFalse lifts only the rule that one must be on. At most one on still holds,
             // so the first is switched off.
             InGroup(g, 1, true);
             g.T[0]->SetChecked(true);
         },
         [](TGroup &g) { g.T[2]->SetChecked(true); }, "UUC", {1, 0, 1}},
        {"group index 0 is no group", [](TGroup &g) { g.T[0]->SetChecked(true); },
         [](TGroup &g) { g.T[1]->SetChecked(true); }, "CCU", {0, 1, 0}},
        {"Grayed without AllowGrayed is refused", nullptr, [](TGroup &g) { g.T[0]->SetGrayed(true); }, "UUU",
         {0, 0, 0}},
        {"State cbGrayed without AllowGrayed changes nothing", [](TGroup &g) { g.T[0]->SetChecked(true); },
         [](TGroup &g) { g.T[0]->SetState(TCheckBoxState::cbGrayed); }, "CUU", {0, 0, 0}},
        {"State cbGrayed with AllowGrayed unchecks, then grays",
         [](TGroup &g) {
             // Going from checked to grayed passes through unchecked, so one assignment raises the
             // events twice.
             g.T[0]->SetAllowGrayed(true);
             g.T[0]->SetChecked(true);
         },
         [](TGroup &g) { g.T[0]->SetState(TCheckBoxState::cbGrayed); }, "GUU", {2, 0, 0}},
        {"mouse with AllowGrayed: unchecked to grayed", [](TGroup &g) { g.T[0]->SetAllowGrayed(true); },
         [](TGroup &g) { Click(*g.T[0], 150); }, "GUU", {1, 0, 0}},
        {"mouse with AllowGrayed: grayed to checked",
         [](TGroup &g) {
             // The mouse goes round from unchecked to grayed, to checked and back to unchecked.
             // Leaving the grayed state counts 2, the other two steps 1 each.
             g.T[0]->SetAllowGrayed(true);
             g.T[0]->SetGrayed(true);
         },
         [](TGroup &g) { Click(*g.T[0], 150); }, "CUU", {2, 0, 0}},
        {"mouse with AllowGrayed: checked to unchecked",
         [](TGroup &g) {
             g.T[0]->SetAllowGrayed(true);
             g.T[0]->SetChecked(true);
         },
         [](TGroup &g) { Click(*g.T[0], 150); }, "UUU", {1, 0, 0}},
        {"mouse with AllowGrayed cycles on a click on the caption without CaptionClickable",
         [](TGroup &g) {
             // With AllowGrayed the place of the click does not matter: x = 20 is on the caption
             // and still moves the state on. In the next two cases, without it, x = 99 does
             // nothing while x = 100, the first pixel of the slide, toggles.
             g.T[0]->SetAllowGrayed(true);
             g.T[0]->SetCaptionClickable(false);
         },
         [](TGroup &g) { Click(*g.T[0], 20); }, "GUU", {1, 0, 0}},
        {"a click on the caption without CaptionClickable only takes the focus",
         [](TGroup &g) { g.T[0]->SetCaptionClickable(false); }, [](TGroup &g) { Click(*g.T[0], 99); }, "UUU",
         {0, 0, 0}},
        {"a click on the slide without CaptionClickable toggles", [](TGroup &g) { g.T[0]->SetCaptionClickable(false); },
         [](TGroup &g) { Click(*g.T[0], 100); }, "CUU", {1, 0, 0}},
        {"a click on the caption with CaptionClickable toggles", nullptr, [](TGroup &g) { Click(*g.T[0], 5); }, "CUU",
         {1, 0, 0}},
        {"space bar: unchecked to checked raises the events twice", nullptr, [](TGroup &g) { PressSpace(*g.T[0]); },
         "CUU", {2, 0, 0}},
        {"space bar with AllowGrayed: unchecked to grayed", [](TGroup &g) { g.T[0]->SetAllowGrayed(true); },
         [](TGroup &g) { PressSpace(*g.T[0]); }, "GUU", {2, 0, 0}},
        {"space bar: grayed to checked",
         [](TGroup &g) {
             // The space bar raises the events once more than the mouse for the same step: 3 here
             // against 2, and 2 against 1 for the other steps.
             g.T[0]->SetAllowGrayed(true);
             g.T[0]->SetGrayed(true);
         },
         [](TGroup &g) { PressSpace(*g.T[0]); }, "CUU", {3, 0, 0}},
        {"space bar: checked to unchecked", [](TGroup &g) { g.T[0]->SetChecked(true); },
         [](TGroup &g) { PressSpace(*g.T[0]); }, "UUU", {2, 0, 0}},
        {"space bar refuses to switch off the last one on without AllowAllFalse, also for index 0",
         [](TGroup &g) {
             // Index 0 forms no group for SetChecked, yet the space bar still looks at
             // AllowAllFalse and keeps the last toggle on.
             InGroup(g, 0, false);
             g.T[0]->SetChecked(true);
         },
         [](TGroup &g) { PressSpace(*g.T[0]); }, "CUU", {0, 0, 0}},
        {"while the mouse switches it off for index 0",
         [](TGroup &g) {
             // The same setup as in the case before, with the opposite outcome: the mouse skips
             // that check for index 0.
             InGroup(g, 0, false);
             g.T[0]->SetChecked(true);
         },
         [](TGroup &g) { Click(*g.T[0], 150); }, "UUU", {1, 0, 0}},
        {"space bar switches off one of two on without AllowAllFalse",
         [](TGroup &g) {
             // Both can be on because index 0 does not exclude. The second stays on, so the space
             // bar may switch off the first.
             InGroup(g, 0, false);
             g.T[0]->SetChecked(true);
             g.T[1]->SetChecked(true);
         },
         [](TGroup &g) { PressSpace(*g.T[0]); }, "UCU", {2, 0, 0}},
        {"other keys do nothing", nullptr,
         [](TGroup &g) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(g.T[0], &key);
         },
         "UUU", {0, 0, 0}},
        {"OwnerState rorOnly grays", [](TGroup &g) { g.T[0]->SetAllowGrayed(true); },
         [](TGroup &g) { g.T[0]->SetOwnerState(TReportOwnerReservation::rorOnly); }, "GUU", {1, 0, 0}},
        {"OwnerState rorIncluded checks", nullptr,
         [](TGroup &g) { g.T[0]->SetOwnerState(TReportOwnerReservation::rorIncluded); }, "CUU", {1, 0, 0}},
        {"OwnerState rorExcluded after rorIncluded unchecks",
         [](TGroup &g) { g.T[0]->SetOwnerState(TReportOwnerReservation::rorIncluded); },
         [](TGroup &g) { g.T[0]->SetOwnerState(TReportOwnerReservation::rorExcluded); }, "UUU", {1, 0, 0}},
        {"OwnerState compares with the value last written, not with State",
         [](TGroup &g) {
             // SetChecked does not touch the remembered OwnerState. Writing rorIncluded again is
             // therefore no change, and the toggle stays unchecked.
             g.T[0]->SetOwnerState(TReportOwnerReservation::rorIncluded);
             g.T[0]->SetChecked(false);
         },
         [](TGroup &g) { g.T[0]->SetOwnerState(TReportOwnerReservation::rorIncluded); }, "UUU", {0, 0, 0}},
        {"AllowGrayed false while grayed ungrays without events",
         [](TGroup &g) {
             // Withdrawing the permission resets the state to unchecked, but silently, unlike an
             // assignment to State.
             g.T[0]->SetAllowGrayed(true);
             g.T[0]->SetGrayed(true);
         },
         [](TGroup &g) { g.T[0]->SetAllowGrayed(false); }, "UUU", {0, 0, 0}},
        {"a disabled toggle ignores a click", [](TGroup &g) { g.T[0]->setEnabled(false); },
         [](TGroup &g) { Click(*g.T[0], 150); }, "UUU", {0, 0, 0}},
        {"a disabled toggle ignores the space bar", [](TGroup &g) { g.T[0]->setEnabled(false); },
         [](TGroup &g) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
             QApplication::sendEvent(g.T[0], &key);
         },
         "UUU", {0, 0, 0}},
        {"a disabled toggle takes Checked from code", [](TGroup &g) { g.T[0]->setEnabled(false); },
         [](TGroup &g) { g.T[0]->SetChecked(true); }, "CUU", {1, 0, 0}},
        {"a hidden toggle ignores a click", [](TGroup &g) { g.T[0]->hide(); }, [](TGroup &g) { Click(*g.T[0], 150); },
         "UUU", {0, 0, 0}},
        {"checking a member clears a disabled member of the group",
         [](TGroup &g) {
             // Being disabled shields against the user and not against the group: the first toggle
             // is still switched off and raises its events.
             InGroup(g, 1, false);
             g.T[0]->SetChecked(true);
             g.T[0]->setEnabled(false);
         },
         [](TGroup &g) { g.T[1]->SetChecked(true); }, "UCU", {1, 1, 0}},
        {"Clear switches off a toggle in no group", [](TGroup &g) { g.T[0]->SetChecked(true); },
         [](TGroup &g) { g.T[0]->Clear(); }, "UUU", {1, 0, 0}},
        {"Clear leaves the only one on of a group",
         [](TGroup &g) {
             // Clear is stricter than SetChecked(false), which may switch off the last one of such
             // a group, as an earlier case shows.
             InGroup(g, 1, true);
             g.T[0]->SetChecked(true);
         },
         [](TGroup &g) { g.T[0]->Clear(); }, "CUU", {0, 0, 0}},
        {"SetDefault grays", [](TGroup &g) { g.T[0]->SetAllowGrayed(true); }, [](TGroup &g) { g.T[0]->SetDefault(); },
         "GUU", {1, 0, 0}},
    };
    for (const Case &c : cases)
    {
        // Names the case in a failure message, since all of them share the checks below.
        SCOPED_TRACE(c.Name);
        TGroup group;
        // Shown before the setup: hidden toggles ignore clicks, and the case that hides one has to
        // do so after this.
        group.Parent.show();
        // Calling an empty std::function would throw.
        if (c.Setup)
            c.Setup(group);
        // Between setup and action, so that the counts belong to the action alone.
        group.Count();
        c.Action(group);
        EXPECT_EQ(group.States(), c.States);
        EXPECT_EQ(group.Changes, c.Events);
        EXPECT_EQ(group.Clicks, c.Events);
    }
}

TEST(SlideToggleTest, OnChangeComesBeforeOnClick)
{
    TGroup group;
    group.Count();
    group.T[0]->SetChecked(true);
    EXPECT_EQ(group.Order, "change;click;");
}

TEST(SlideToggleTest, APressTakesTheFocusAlsoWithoutTabStop)
{
    TGroup group;
    group.Parent.show();
    // A widget reports the focus only while its window is the active one.
    QApplication::setActiveWindow(&group.Parent);
    group.T[0]->SetTabStop(false);
    // With this off and no AllowGrayed, a press at x = 10 falls on the caption, so the focus is
    // the only thing it may change.
    group.T[0]->SetCaptionClickable(false);
    Click(*group.T[0], 10);
    EXPECT_TRUE(group.T[0]->hasFocus());
    EXPECT_FALSE(group.T[0]->Checked());
}

TEST(SlideToggleTest, GrayingTakesTheGrayedCaptionAndUngrayingTheCaptionOfTheState)
{
    TSlideToggle toggle;
    toggle.SetAllowGrayed(true);
    toggle.SetCaptionGrayed("Some");
    toggle.SetCaptionChecked("All");
    toggle.SetGrayed(true);
    EXPECT_EQ(toggle.Caption(), "Some");
    // Ungraying leads to unchecked, whose caption was not set, so the text in place is kept. The
    // step to checked below finds "All" and takes it.
    toggle.SetGrayed(false);
    EXPECT_EQ(toggle.Caption(), "Some") << "the unchecked caption is empty";
    toggle.SetState(TCheckBoxState::cbChecked);
    EXPECT_EQ(toggle.CaptionLayout().front().Text, "All");
}

// A form built in code with a toggle that is switched while the form is being created.
class TToggleForm : public QWidget
{
public:
    explicit TToggleForm(int &AEvents)
    {
        // Marks the form as being created until the constructor ends. Were the mark released
        // earlier, the assignments below would raise events.
        TFormCreationMark creating(this);
        Toggle = new TSlideToggle(this);
        // Attached before the state changes, so an event raised too early would be counted.
        Toggle->OnChange = [&AEvents](TSlideToggle *) { ++AEvents; };
        Toggle->OnClick = [&AEvents](TSlideToggle *) { ++AEvents; };
        Toggle->SetChecked(true);
        Toggle->SetAllowGrayed(true);
        Toggle->SetState(TCheckBoxState::cbGrayed);
    }
    TSlideToggle *Toggle;
};

TEST(SlideToggleTest, NoEventsWhileTheOwningFormIsBeingCreated)
{
    int events = 0;
    TToggleForm form(events);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(form.Toggle->State(), TCheckBoxState::cbGrayed);
    // One change back to unchecked raises OnChange and OnClick, which gives 2. The last toggle has
    // just an OnChange and adds 1.
    form.Toggle->SetState(TCheckBoxState::cbUnchecked);
    EXPECT_EQ(events, 2);

    // A toggle in no form raises its events.
    TSlideToggle alone;
    alone.OnChange = [&events](TSlideToggle *) { ++events; };
    alone.SetChecked(true);
    EXPECT_EQ(events, 3);
}

TEST(SlideToggleTest, CaptionsAtCreation)
{
    // The number is one more than the toggles the form holds, and a toggle directly on the form is
    // already among them: 1 + 1 for the first, 1 + 1 in the panel, which does not count itself,
    // then 3 + 1. The order of creation therefore matters.
    QWidget form;
    TSlideToggle direct(&form);
    EXPECT_EQ(direct.Caption(), "SlideToggle2") << "the first directly on a form counts itself";
    QWidget panel(&form);
    TSlideToggle inPanel(&panel);
    EXPECT_EQ(inPanel.Caption(), "SlideToggle2") << "in a panel of a form that already has one";
    TSlideToggle second(&form);
    EXPECT_EQ(second.Caption(), "SlideToggle4");
    TSlideToggle alone;
    EXPECT_EQ(alone.Caption(), "SlideToggle1") << "in no form";
}

TEST(SlideToggleTest, StoredState)
{
    struct Case
    {
        const char *Name;
        const char *Section; // the section's lines
        bool AllowGrayed;
        // The state before reading, which remains when the section offers nothing usable.
        TCheckBoxState Start;
        TCheckBoxState Read;
    };
    using S = TCheckBoxState;
    // State goes before Checked. A State other than 0, 1 or 2 counts as absent and leaves the
    // choice to Checked; without that too, nothing changes. A 2 needs AllowGrayed, otherwise it is
    // refused and does not fall back to unchecked.
    const Case cases[] = {
        {"State 2 with AllowGrayed", "State=2", true, S::cbChecked, S::cbGrayed},
        {"State 2 without AllowGrayed", "State=2", false, S::cbChecked, S::cbChecked},
        {"State 1", "State=1", false, S::cbUnchecked, S::cbChecked},
        {"State 0 before Checked", "State=0\r\nChecked=1", false, S::cbChecked, S::cbUnchecked},
        {"State 7 counts as absent: Checked", "State=7\r\nChecked=0", false, S::cbChecked, S::cbUnchecked},
        {"State 7 alone keeps the state", "State=7", false, S::cbChecked, S::cbChecked},
        {"State not a number counts as absent", "State=x\r\nChecked=1", false, S::cbUnchecked, S::cbChecked},
        {"only Checked true", "Checked=1", false, S::cbUnchecked, S::cbChecked},
        {"neither, checked", "Other=1", false, S::cbChecked, S::cbChecked},
        {"neither, unchecked", "Other=1", false, S::cbUnchecked, S::cbUnchecked},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TMemIniFile ini;
        ini.SetText(QStringLiteral("[Form_Toggle]\r\n") + QString::fromLatin1(c.Section));
        TSlideToggle toggle;
        // Before the reading, as the permission decides whether a stored 2 is taken.
        toggle.SetAllowGrayed(c.AllowGrayed);
        toggle.SetState(c.Start);
        toggle.ReadState(ini, "Form_Toggle");
        EXPECT_EQ(toggle.State(), c.Read);
    }
}

TEST(SlideToggleTest, SavingWritesTheStateAndDeletingRemovesIt)
{
    TMemIniFile ini;
    TSlideToggle toggle;
    toggle.SetAllowGrayed(true);
    toggle.SetState(TCheckBoxState::cbGrayed);
    toggle.SaveState(ini, "Form_Toggle");
    // The states are stored as numbers: 0 unchecked, 1 checked, 2 grayed.
    EXPECT_EQ(ini.ReadString("Form_Toggle", "State", ""), "2");
    // Deleting removes State alone; a Checked in the same section has to survive it.
    ini.WriteBool("Form_Toggle", "Checked", true);
    toggle.DeleteState(ini, "Form_Toggle");
    EXPECT_FALSE(ini.ValueExists("Form_Toggle", "State"));
    EXPECT_TRUE(ini.ValueExists("Form_Toggle", "Checked"));
}

TEST(SlideToggleTest, AssignTakesTheSourcesWidthLess52AsCaptionRoom)
{
    QWidget form;
    TSlideToggle source(&form);
    source.resize(300, 30);
    source.SetCheckedColor(RGB(1, 2, 3));
    source.SetButtonSize(20);
    source.SetGroupIndex(4);
    source.SetAllowGrayed(true);
    source.SetGrayed(true);
    source.SetTabStop(false);
    TSlideToggle target;
    target.Assign(source);
    // 300 - 52 = 248. The source's own CaptionXSpace, still 100, is not copied.
    EXPECT_EQ(target.CaptionXSpace(), 248);
    EXPECT_EQ(target.CheckedColor(), RGB(1, 2, 3));
    EXPECT_EQ(target.ButtonSize(), 20);
    EXPECT_EQ(target.GroupIndex(), 4);
    EXPECT_TRUE(target.AllowGrayed());
    EXPECT_FALSE(target.Grayed()) << "Grayed is assigned before AllowGrayed";
    EXPECT_FALSE(target.TabStop());
    // Assign also moves the target to the source's parent. Being a local declared after form,
    // target is destroyed first and leaves the form, so the form does not delete it.
    EXPECT_EQ(target.parentWidget(), &form);
    EXPECT_EQ(target.size(), QSize(300, 30));
}

// The knob's centre lies at A + p x (B - A) of the double-size drawing.
TEST(SlideToggleTest, KnobCentreAtTheTrackPosition)
{
    struct Case
    {
        TCheckBoxState State;
        double P;
        // The grayed knob is painted in the colour of a disabled button, although the toggle is
        // enabled.
        TColor Knob;
    };
    const TColor button = RGB(200, 30, 30);
    const TColor disabledButton = RGB(30, 30, 200);
    const Case cases[] = {
        {TCheckBoxState::cbUnchecked, 0.0, button},
        {TCheckBoxState::cbGrayed, 0.5, disabledButton},
        {TCheckBoxState::cbChecked, 1.0, button},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.P);
        TSlideToggle toggle;
        // No caption, so no text gets in among the pixels that are looked at.
        toggle.SetCaption("");
        toggle.SetAllowGrayed(true);
        toggle.SetButtonColor(button);
        toggle.SetDisabledButtonColor(disabledButton);
        toggle.SetState(c.State);
        const QImage image = toggle.Render();
        // The drawing is 400 wide for a toggle of 200. The track runs from 202 to 398, so a = 222
        // and b = 378. Halved, the centres lie at x = 111, 150 and 189.
        const int left = 2 * 100 + 2, right = 400 - 2;
        const double a = left + 30 - 10, b = right - 30 + 10;
        const double centre = (a + c.P * (b - a)) / 2;
        // Row 11 is the middle of the 22 rows.
        EXPECT_EQ(image.pixel(int(centre), 11), ToRgb(c.Knob));
        for (double other : {0.0, 0.5, 1.0})
        {
            // The two other places must not show the knob's colour, so a second knob or one of the
            // wrong width would be noticed.
            if (other != c.P)
            {
                EXPECT_NE(image.pixel(int((a + other * (b - a)) / 2), 11), ToRgb(c.Knob)) << other;
            }
        }
    }
}

TEST(SlideToggleTest, ALongCaptionWithoutWordWrapEndsInEllipsis)
{
    TSlideToggle toggle;
    toggle.SetWordWrap(false);
    toggle.SetCaption("A caption much longer than the room of the caption");
    const auto layout = toggle.CaptionLayout();
    ASSERT_EQ(layout.size(), 1U);
    EXPECT_TRUE(layout[0].Text.endsWith("... ")) << layout[0].Text.toStdString();
    // The ending "... " has four characters, so chopped(4) leaves the part that must be the
    // beginning of the caption.
    EXPECT_TRUE(QString("A caption much longer than the room of the caption").startsWith(layout[0].Text.chopped(4)));
    const QFontMetrics metrics(toggle.CaptionFont().ToQFont());
    EXPECT_LE(metrics.horizontalAdvance(layout[0].Text), 100);
    // One character more before the ending would exceed the room of 100, so the cut is as short as
    // it can be.
    EXPECT_GT(metrics.horizontalAdvance(layout[0].Text.chopped(4) + "x... "), 100) << "no more was cut than needed";
}

TEST(SlideToggleTest, AWrappedCaptionIsCentredVerticallyWithItsIndent)
{
    TSlideToggle toggle;
    toggle.resize(200, 60);
    toggle.SetIndentLevel(1);
    toggle.SetCaption("Show the rooms of every floor");
    const auto layout = toggle.CaptionLayout();
    ASSERT_GE(layout.size(), 2U);
    const int lineHeight = QFontMetrics(toggle.CaptionFont().ToQFont()).height();
    const int total = int(layout.size()) * lineHeight;
    // The block of lines is centred as a whole. Three lines of 13 pixels, for example, make 39 and
    // start at (60 - 39) / 2 = 10; one pixel is left for rounding.
    EXPECT_LE(std::abs(layout.front().Position.y() - (60 - total) / 2), 1);
    for (const auto &line : layout)
    {
        // One indent level puts two spaces before each line, not just before the first.
        EXPECT_TRUE(line.Text.startsWith("  ")) << line.Text.toStdString();
        EXPECT_EQ(line.Position.x(), 2 + 2);
    }
}

// N is one less than the length of the shortest run of "X" that with 8 pixels reaches the
// room; lines hold at most N characters, a longer word keeps a line of its own.
TEST(SlideToggleTest, WrappedLinesHoldAtMostNCharacters)
{
    TSlideToggle toggle;
    toggle.resize(200, 80);
    const QFontMetrics metrics(toggle.CaptionFont().ToQFont());
    QString run = "X";
    // With an "X" 7 pixels wide, 13 of them give 91 + 8 = 99 and 14 give 106. The run then stops
    // at 14, and n is 13.
    while (metrics.horizontalAdvance(run) + 8 < 100)
        run += 'X';
    const int n = int(run.size()) - 1;

    toggle.SetCaption("Rooms out of order need cleaning-staff today");
    QStringList texts;
    for (const auto &line : toggle.CaptionLayout())
    {
        EXPECT_LE(line.Text.size(), n) << line.Text.toStdString();
        EXPECT_FALSE(line.Text.startsWith(' ') || line.Text.endsWith(' ')) << line.Text.toStdString();
        texts << line.Text;
    }
    EXPECT_GE(texts.size(), 3);
    // The lines joined by spaces must give the caption again. A line may break after a hyphen,
    // where joining adds a space that was not there; the replacement removes it.
    EXPECT_EQ(texts.join(' ').replace("- ", "-"), "Rooms out of order need cleaning-staff today");

    toggle.SetCaption("Yes\nNo");
    ASSERT_EQ(toggle.CaptionLayout().size(), 1U) << "short neighbouring lines are joined again";
    EXPECT_EQ(toggle.CaptionLayout()[0].Text, "Yes No");

    // This one word is longer than n. It is not broken but keeps its line and is shortened with
    // the ending.
    toggle.SetCaption("Supercalifragilisticexpialidocious");
    const auto layout = toggle.CaptionLayout();
    ASSERT_EQ(layout.size(), 1U);
    EXPECT_TRUE(layout[0].Text.startsWith("Supercal") && layout[0].Text.endsWith("... ")) << layout[0].Text.toStdString();
}

// With a caption room of 8 pixels or less the caption is "... " and painting ends.
TEST(SlideToggleTest, ATinyCaptionRoomPaintsAndReturns)
{
    for (bool wordWrap : {true, false})
    {
        SCOPED_TRACE(wordWrap);
        TSlideToggle toggle;
        toggle.SetWordWrap(wordWrap);
        // 5 lies below the limit of 8, so even the indent set next adds nothing to the lines.
        toggle.SetCaptionXSpace(5);
        toggle.SetIndentLevel(3);
        toggle.SetCaption("Caption with words");
        for (const auto &line : toggle.CaptionLayout())
            EXPECT_EQ(line.Text, "... ");
        // Grabbing makes the toggle paint itself, so a picture of the full size shows that
        // painting came to its end.
        EXPECT_EQ(GrabWidget(toggle).size(), QSize(200, 22));
    }
}

// Pictures compared with references/SlideToggle*.png.
class SlideTogglePaintTest : public ::testing::Test
{
protected:
    void SetUp() override { Form.resize(300, 100); }
    TSlideToggle &Toggle(const QString &ACaption)
    {
        // Owned by Form, so callers use the returned reference and never delete it.
        auto *toggle = new TSlideToggle(&Form);
        toggle->SetCaption(ACaption);
        return *toggle;
    }
    QWidget Form;
};

TEST_F(SlideTogglePaintTest, States)
{
    TSlideToggle &toggle = Toggle("Smoking");
    EXPECT_MATCHES_REFERENCE(toggle, "SlideToggleOff");
    // The captions for the states are empty at creation, so "Smoking" stays in all four pictures.
    toggle.SetChecked(true);
    EXPECT_MATCHES_REFERENCE(toggle, "SlideToggleOn");
    // Must come first: without the permission SetGrayed is refused, and the picture would show the
    // checked state.
    toggle.SetAllowGrayed(true);
    toggle.SetGrayed(true);
    EXPECT_MATCHES_REFERENCE(toggle, "SlideToggleGrayed");
    // Back to checked before disabling, so the disabled picture is that of a toggle that is on.
    toggle.SetState(TCheckBoxState::cbChecked);
    toggle.setEnabled(false);
    EXPECT_MATCHES_REFERENCE(toggle, "SlideToggleDisabled");
}

TEST_F(SlideTogglePaintTest, Focused)
{
    TSlideToggle &toggle = Toggle("Smoking");
    Form.show();
    QApplication::setActiveWindow(&Form);
    toggle.setFocus();
    // Stops here if the focus was not given, because the picture would then differ for a reason
    // outside the painting.
    ASSERT_TRUE(toggle.hasFocus());
    EXPECT_MATCHES_REFERENCE(toggle, "SlideToggleFocused");
}

TEST_F(SlideTogglePaintTest, WordWrappedWithIndent)
{
    TSlideToggle &toggle = Toggle("Show the rooms of every floor");
    // Twice the usual height, to give the wrapped lines room.
    toggle.resize(200, 44);
    toggle.SetIndentLevel(2);
    EXPECT_MATCHES_REFERENCE(toggle, "SlideToggleWrappedIndent");
}

TEST_F(SlideTogglePaintTest, RightAndCentreAlignment)
{
    TSlideToggle &toggle = Toggle("Pets");
    toggle.SetAlignment(TAlignment::taRightJustify);
    EXPECT_MATCHES_REFERENCE(toggle, "SlideToggleRight");
    toggle.SetAlignment(TAlignment::taCenter);
    EXPECT_MATCHES_REFERENCE(toggle, "SlideToggleCentre");
    // The same right alignment once more without wrapping, compared with a picture of its own.
    toggle.SetWordWrap(false);
    toggle.SetAlignment(TAlignment::taRightJustify);
    EXPECT_MATCHES_REFERENCE(toggle, "SlideToggleRightNoWrap");
}

TEST_F(SlideTogglePaintTest, Picture)
{
    QPixmap picture(16, 16);
    picture.fill(QColor(0, 90, 160));
    {
        // The block ends the painter before the pixmap is handed on.
        QPainter painter(&picture);
        // A square of 8 in the middle of 16 leaves a border of 4 on all sides, so a shifted or
        // cropped picture would show.
        painter.fillRect(4, 4, 8, 8, QColor(250, 200, 0));
    }
    TSlideToggle &toggle = Toggle("Pool");
    toggle.SetBlobPicture(picture);
    EXPECT_MATCHES_REFERENCE(toggle, "SlideTogglePicture");
}

} // namespace
