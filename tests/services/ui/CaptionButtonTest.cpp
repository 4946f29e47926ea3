/*
 * Drives caption buttons through mouse events sent straight to the form's caption band, then
 * checks their state, layout, callbacks, menu entries, hints and drawing. Buttons are created for
 * a form, and the band of that form passes the input on to them. Callbacks are collected as
 * letters in one string, so a single comparison shows both which ones ran and in what order.
 * Positions count from the right edge: a PLACEMENT of 36 on a form 400 wide puts the left edge at
 * 364. Looks are compared with stored reference pictures.
 */
#include "services/ui/CaptionButton.h"

#include "framework/ui/FormCL.h"
#include "services/ColorCL.h"
#include "platform/core/Clock.h"
#include "platform/ui/FormCreation.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

// Sends one event and returns when it has been handled, so callers can check the state on the next
// line. As in Qt, the held buttons are those after the event: a press reports its button, a
// release none. A move reports none either, so in the dragging tests the event itself does not say
// that a button is held.
void Mouse(TCaptionBand &ABand, QEvent::Type AType, QPoint APos, Qt::MouseButton AButton = Qt::LeftButton)
{
    const Qt::MouseButtons buttons = AType == QEvent::MouseButtonRelease || AType == QEvent::MouseMove
                                         ? Qt::MouseButtons()
                                         : Qt::MouseButtons(AButton);
    const Qt::MouseButton button = AType == QEvent::MouseMove ? Qt::NoButton : AButton;
    QMouseEvent event(AType, QPointF(APos), ABand.mapToGlobal(QPointF(APos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&ABand, &event);
}

void Click(TCaptionBand &ABand, QPoint APos, Qt::MouseButton AButton = Qt::LeftButton)
{
    Mouse(ABand, QEvent::MouseButtonPress, APos, AButton);
    Mouse(ABand, QEvent::MouseButtonRelease, APos, AButton);
}

// ButtonRect is in the band's coordinates, so the result can go to Mouse and Click unchanged.
QPoint Centre(const TCustomCaptionButton &AButton)
{
    return AButton.ButtonRect.center();
}

class CaptionButtonTest : public ::testing::Test
{
protected:
    // The width of 400 is what the expected left edges are worked out from.
    CaptionButtonTest() { Form.resize(400, 200); }

    TCaptionButton *Add()
    {
        auto *button = new TCaptionButton(&Form);
        return button;
    }
    TCaptionBand &Band() { return *TCaptionBand::Of(&Form); }

    // Logs the button's events as letters: P pressed, R released, B button click, M menu
    // click, C click, D caption double click.
    void Log(TCustomCaptionButton &AButton)
    {
        AButton.OnPressed = [this](TCustomCaptionButton *) { Events += 'P'; };
        AButton.OnReleased = [this](TCustomCaptionButton *) { Events += 'R'; };
        AButton.OnButtonClick = [this](TCustomCaptionButton *) { Events += 'B'; };
        AButton.OnMenuClick = [this](TCustomCaptionButton *) { Events += 'M'; };
        AButton.OnClick = [this](TCustomCaptionButton *) { Events += 'C'; };
        AButton.OnCaptionDblClick = [this](TCustomCaptionButton *) { Events += 'D'; };
    }

    QWidget Form;
    // No test clears this, so a later check in the same test also sees the earlier letters, as
    // with "D" followed by "DBC".
    std::string Events;
};

TEST_F(CaptionButtonTest, Defaults)
{
    TCaptionButton *button = Add();
    EXPECT_FALSE(button->AllowPress());
    EXPECT_FALSE(button->Down());
    EXPECT_TRUE(button->Enabled());
    EXPECT_TRUE(button->GlyphTransparent());
    EXPECT_TRUE(button->GlyphUseBtnTextColor());
    EXPECT_TRUE(button->ShowHint());
    EXPECT_TRUE(button->Visible());
    EXPECT_EQ(button->SeparatorWidth(), 0);
    EXPECT_EQ(button->Sign(), QChar(u'A'));
    EXPECT_EQ(button->SignFont().Name, QStringLiteral("Arial"));
    EXPECT_EQ(button->SignFont().Color, clBtnText);
    EXPECT_EQ(button->SignLeft(), 0);
    EXPECT_EQ(button->SignTop(), 0);
    EXPECT_EQ(button->Style(), TCaptionButtonStyle::cbsAuto);
    EXPECT_EQ(button->XPStyleColor(), TCaptionButtonXPStyleColor::xpcBlue);
    EXPECT_FALSE(button->SystemMenu().ApplyToMenu());
    EXPECT_EQ(button->BtnOrder(), 0);
    // A lower bound only, because buttons made by other tests in the same run may have used
    // numbers already. The step to the next button is exact: one more for both uID and TooltipId.
    EXPECT_GE(button->uID, 5734);
    TCaptionButton *second = Add();
    EXPECT_EQ(second->uID, button->uID + 1);
    EXPECT_EQ(second->TooltipId, button->TooltipId + 1);
    EXPECT_EQ(second->CaptionButton().BtnOrder(), 1);
}

TEST_F(CaptionButtonTest, LayoutTable)
{
    struct TCase
    {
        const char *name;
        int separatorOfFirst;
        bool middleVisible;
        std::vector<int> placements; // of the visible buttons, in list order
    };
    // The first button stands at 36 and each further visible one 34 higher: 36, 70, 104. A
    // separator of 8 on the first moves it and all that follow, to 44, 78, 112. With the middle
    // button hidden the third takes its place at 70.
    const TCase cases[] = {
        {"three buttons", 0, true, {36, 70, 104}},
        {"a separator of 8 on the first", 8, true, {44, 78, 112}},
        {"an invisible button adds nothing", 0, false, {36, 70}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own form, so that buttons of an earlier case do not count in the
        // layout.
        QWidget form;
        form.resize(400, 200);
        auto *a = new TCaptionButton(&form);
        auto *b = new TCaptionButton(&form);
        auto *d = new TCaptionButton(&form);
        a->SetSeparatorWidth(static_cast<uint8_t>(c.separatorOfFirst));
        b->SetVisible(c.middleVisible);
        std::vector<int> placements;
        for (TCustomCaptionButton *button : {a, b, d})
            if (button->Visible())
                placements.push_back(button->PLACEMENT);
        EXPECT_EQ(placements, c.placements);
    }
}

TEST_F(CaptionButtonTest, OrderStandsRightToLeftAndMovesClamped)
{
    TCaptionButton *two = nullptr, *zero = nullptr, *one = nullptr;
    {
        // While the mark exists the form counts as being created, and the orders 2, 0 and 1 are
        // only remembered. Leaving the block sorts the buttons, so the checks on order and
        // PLACEMENT have to come after it.
        TFormCreationMark creating(&Form);
        two = Add();
        two->SetBtnOrder(2);
        zero = Add();
        zero->SetBtnOrder(0);
        one = Add();
        one->SetBtnOrder(1);
        EXPECT_EQ(two->BtnOrder(), 0); // sorted only when the form is complete
    }
    EXPECT_EQ(zero->BtnOrder(), 0);
    EXPECT_EQ(one->BtnOrder(), 1);
    EXPECT_EQ(two->BtnOrder(), 2);
    EXPECT_EQ(zero->PLACEMENT, 36);
    EXPECT_EQ(one->PLACEMENT, 70);
    EXPECT_EQ(two->PLACEMENT, 104);
    Band().repaint();
    // Order 0 is the rightmost button, and higher orders follow to the left.
    EXPECT_EQ(zero->ButtonRect.left(), 400 - 36);
    EXPECT_GT(zero->ButtonRect.left(), one->ButtonRect.left());
    EXPECT_GT(one->ButtonRect.left(), two->ButtonRect.left());

    // 500 is cut down to the last index, 2. The other two move up, so the button of order 1 now
    // stands at 36 and the moved one at 104.
    zero->SetBtnOrder(500);
    EXPECT_EQ(zero->BtnOrder(), 2);
    EXPECT_EQ(one->PLACEMENT, 36);
    EXPECT_EQ(zero->PLACEMENT, 104);
    // A negative order is raised to 0, which brings the button back to the right end.
    zero->SetBtnOrder(-1);
    EXPECT_EQ(zero->BtnOrder(), 0);
}

TEST_F(CaptionButtonTest, ToggleButtonClickedTwice)
{
    TCaptionButton *button = Add();
    button->SetAllowPress(true);
    Log(*button);
    Band().repaint();
    Click(Band(), Centre(*button));
    EXPECT_TRUE(button->Down());
    EXPECT_TRUE(button->ButtonDown);
    Click(Band(), Centre(*button));
    EXPECT_FALSE(button->Down());
    // The first click gives "PBC" as the button goes down, the second "RBC" as it comes up. The
    // press or release letter stands before the click letters.
    EXPECT_EQ(Events, "PBCRBC");
}

TEST_F(CaptionButtonTest, PlainButtonNeverStaysDown)
{
    TCaptionButton *button = Add();
    Log(*button);
    Band().repaint();
    Mouse(Band(), QEvent::MouseButtonPress, Centre(*button));
    // ButtonDown tells how the button is drawn at the moment, while Down is the lasting toggled
    // state. A plain button has only the first, and only while the mouse holds it.
    EXPECT_TRUE(button->ButtonDown);
    Mouse(Band(), QEvent::MouseButtonRelease, Centre(*button));
    EXPECT_FALSE(button->ButtonDown);
    EXPECT_FALSE(button->Down());
    // Without AllowPress setting Down has no effect, so callers must allow pressing first.
    button->SetDown(true);
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(Events, "BC");
}

TEST_F(CaptionButtonTest, ClickWhereDrawn)
{
    TCaptionButton *button = Add();
    Log(*button);
    Band().repaint();
    // The picture's left edge and one pixel left of it.
    Click(Band(), QPoint(button->ButtonRect.left(), 4));
    // The left edge belongs to the button and the pixel beside it does not, so this click adds no
    // letters.
    Click(Band(), QPoint(button->ButtonRect.left() - 1, 4));
    EXPECT_EQ(Events, "BC");
}

TEST_F(CaptionButtonTest, DraggingOffReleasesWithoutClickAndMenuShows)
{
    TCaptionButton *button = Add();
    Log(*button);
    QMenu popup;
    popup.addAction(QStringLiteral("One"));
    button->SetPopupMenu(&popup);
    Band().repaint();
    Mouse(Band(), QEvent::MouseButtonPress, Centre(*button));
    // Leaving the button while it is held draws it raised, and coming back draws it pressed again.
    // The press is thus remembered until the release.
    Mouse(Band(), QEvent::MouseMove, QPoint(10, 5));
    EXPECT_FALSE(button->ButtonDown);
    Mouse(Band(), QEvent::MouseMove, Centre(*button));
    EXPECT_TRUE(button->ButtonDown) << "drawn pressed again on return";
    Mouse(Band(), QEvent::MouseMove, QPoint(10, 5));
    Mouse(Band(), QEvent::MouseButtonRelease, QPoint(10, 5));
    // The release happens off the button, so neither B nor C is logged, yet the popup menu is up
    // afterwards.
    EXPECT_EQ(Events, "");
    EXPECT_TRUE(popup.isVisible());
    // The menu opens 2 pixels right of the button's left edge and 2 above the band's lower edge,
    // in screen coordinates.
    EXPECT_EQ(popup.pos(), Band().mapToGlobal(QPoint(button->ButtonRect.left() + 2, Band().height() - 2)));
    EXPECT_TRUE(button->MenuActive);
    // While the menu is up the band's events pass the button by.
    Click(Band(), Centre(*button));
    EXPECT_EQ(Events, "");
    // Hiding the menu clears MenuActive, and from then on the button takes clicks again.
    popup.hide();
    EXPECT_FALSE(button->MenuActive);
    Click(Band(), Centre(*button));
    EXPECT_EQ(Events, "BC");
    popup.hide();
}

TEST_F(CaptionButtonTest, RightButtonAndDoubleClicks)
{
    TCaptionButton *button = Add();
    Log(*button);
    Band().SystemMenu()->addAction(QStringLiteral("Close"));
    Band().repaint();
    // Neither a right click nor the context menu event that follows it has an effect over a
    // button: no letters are logged and the system menu stays closed.
    Click(Band(), Centre(*button), Qt::RightButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, Centre(*button), Band().mapToGlobal(Centre(*button)));
    QApplication::sendEvent(&Band(), &menu);
    EXPECT_FALSE(Band().SystemMenu()->isVisible());
    EXPECT_EQ(Events, "");

    // The point (20, 5) is on the free caption, far left of the only button, so the double click
    // counts for the caption and logs D.
    Mouse(Band(), QEvent::MouseButtonDblClick, QPoint(20, 5));
    Mouse(Band(), QEvent::MouseButtonRelease, QPoint(20, 5));
    EXPECT_EQ(Events, "D");
    Mouse(Band(), QEvent::MouseButtonDblClick, Centre(*button));
    Mouse(Band(), QEvent::MouseButtonRelease, Centre(*button));
    EXPECT_EQ(Events, "DBC") << "a double click on a button acts as a press";
}

// Turns the menu into a list of words that can be compared. The button's own entries are known by
// the number in their data: uID for the item, uID + 1000 for the separator before it and uID +
// 2000 for the one after. With a uID of 5734 these are 5734, 6734 and 7734. Entries without data
// read as 0, match none of them and appear with their text.
QStringList MenuLayout(QMenu &AMenu, int AId)
{
    QStringList result;
    for (QAction *action : AMenu.actions()) {
        const int data = action->data().toInt();
        if (data == AId + 1000)
            result << QStringLiteral("before");
        else if (data == AId + 2000)
            result << QStringLiteral("after");
        else if (data == AId)
            result << QStringLiteral("item:%1%2%3")
                          .arg(action->text(), action->isEnabled() ? "" : ",greyed", action->isChecked() ? ",checked" : "");
        else
            result << action->text();
    }
    return result;
}

TEST_F(CaptionButtonTest, SystemMenuItems)
{
    TCaptionButton *button = Add();
    QMenu &menu = *Band().SystemMenu();
    for (const char *text : {"Restore", "Move", "Close"})
        menu.addAction(QString::fromLatin1(text));
    Log(*button);
    // As long as no menu caption is set, the hint serves as the item's text.
    button->SetHint(QStringLiteral("Load your settings"));
    button->SetAllowPress(true);
    button->SystemMenu().SetSeparators(TMenuSeparators{TMenuSeparator::seBefore, TMenuSeparator::seAfter});
    // Positions count from 0, so 1 puts the item behind "Restore", with its separators directly
    // around it.
    button->SystemMenu().SetPosition(1);
    button->SystemMenu().SetApplyToMenu(true);
    EXPECT_TRUE(button->SystemMenu().Used);
    const int id = button->uID;
    EXPECT_EQ(MenuLayout(menu, id), QStringList({"Restore", "before", "item:Load your settings", "after", "Move", "Close"}));

    // The button can still be set down while disabled, and the menu shows both states at once.
    // Index 2 is the item, behind "Restore" and the first separator.
    button->SetEnabled(false);
    button->SetDown(true);
    EXPECT_EQ(MenuLayout(menu, id)[2], QStringLiteral("item:Load your settings,greyed,checked"));
    button->SetEnabled(true);
    button->SetDown(false);

    button->SystemMenu().SetSeparators(TMenuSeparators{TMenuSeparator::seAfter});
    button->SystemMenu().SetCaption(QStringLiteral("Load"));
    // Position 3 comes after the three foreign entries; the button's own item and separator are
    // not counted.
    button->SystemMenu().SetPosition(3);
    EXPECT_EQ(MenuLayout(menu, id), QStringList({"Restore", "Move", "Close", "item:Load", "after"}));
    button->SystemMenu().SetPosition(9); // beyond the count + 1: at the count
    EXPECT_EQ(MenuLayout(menu, id), QStringList({"Restore", "Move", "Close", "item:Load", "after"}));

    // Index 3 is the item, now that no separator stands before it. Choosing it toggles the button
    // like a click, but logs M in place of B and no P, although the button goes down.
    menu.actions()[3]->trigger();
    EXPECT_TRUE(button->Down());
    EXPECT_TRUE(menu.actions()[3]->isChecked());
    EXPECT_EQ(Events, "MC");

    // Switching this off takes out the separator together with the item and leaves the foreign
    // entries as they were.
    button->SystemMenu().SetApplyToMenu(false);
    EXPECT_EQ(MenuLayout(menu, id), QStringList({"Restore", "Move", "Close"}));
    delete button;
}

TEST_F(CaptionButtonTest, DestroyedButtonLeavesMenuAndLayout)
{
    TCaptionButton *first = Add();
    TCaptionButton *second = Add();
    first->SystemMenu().SetApplyToMenu(true);
    EXPECT_EQ(Band().SystemMenu()->actions().size(), 1);
    // Deleting a button must take its menu entry along and close the gap: the second button moves
    // from 70 to 36 and from order 1 to 0.
    delete first;
    EXPECT_EQ(Band().SystemMenu()->actions().size(), 0);
    EXPECT_EQ(second->PLACEMENT, 36);
    EXPECT_EQ(second->BtnOrder(), 0);
}

// Records the events it sees as "<name>:pre" and "<name>:post".
class TRecordingHook : public TcbFormHookComponent
{
public:
    TRecordingHook(QWidget *AForm, QString AName, QStringList &ALog)
        : TcbFormHookComponent(AForm), m_name(std::move(AName)), m_log(ALog)
    {
    }
    void FormRecreate() override { m_log << m_name + QStringLiteral(":recreate"); }

protected:
    void Refresh() override { m_log << m_name + QStringLiteral(":refresh"); }
    void PreProcess(QEvent *AEvent, bool &AHandled) override
    {
        // Only presses are recorded. Other events that come through the hook would make the
        // expected lists depend on painting and mouse moves.
        if (AEvent->type() == QEvent::MouseButtonPress)
            m_log << m_name + QStringLiteral(":pre");
        // The override only listens, so the event and its handled flag go on to the base class
        // unchanged.
        TcbFormHookComponent::PreProcess(AEvent, AHandled);
    }
    void PostProcess(QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::MouseButtonPress)
            m_log << m_name + QStringLiteral(":post");
        TcbFormHookComponent::PostProcess(AEvent);
    }

private:
    QString m_name;
    QStringList &m_log;
};

TEST_F(CaptionButtonTest, HookChainOrder)
{
    QStringList log;
    auto *first = new TRecordingHook(&Form, QStringLiteral("first"), log);
    new TRecordingHook(&Form, QStringLiteral("second"), log);
    Mouse(Band(), QEvent::MouseButtonPress, QPoint(5, 5));
    // The hooks nest: the one added last sees the event first on the way in and last on the way
    // out.
    EXPECT_EQ(log, QStringList({"second:pre", "first:pre", "first:post", "second:post"}));
    log.clear();
    // Removing the inner hook must leave the outer one working, with both of its calls.
    delete first;
    Mouse(Band(), QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_EQ(log, QStringList({"second:pre", "second:post"}));
}

TEST_F(CaptionButtonTest, TitleChangeRefreshes)
{
    QStringList log;
    new TRecordingHook(&Form, QStringLiteral("watch"), log);
    Form.setWindowTitle(QStringLiteral("Guests"));
    Form.setWindowTitle(QStringLiteral("Guests"));
    Form.setWindowTitle(QStringLiteral("Rooms"));
    // Three assignments give two refreshes, because setting "Guests" a second time changes
    // nothing.
    EXPECT_EQ(log, QStringList({"watch:refresh", "watch:refresh"}));
}

TEST_F(CaptionButtonTest, StayOnTopRecreatesWindow)
{
    QStringList log;
    new TRecordingHook(&Form, QStringLiteral("first"), log);
    TCaptionButton *button = Add();
    Log(*button);
    new TRecordingHook(&Form, QStringLiteral("second"), log);
    Form.show();
    // Drops what was recorded while the form was being set up and shown, so that only the style
    // change counts below.
    log.clear();
    TTForm::ChangeFormStyle(&Form, TFormStyle::fsStayOnTop);
    // Recreation runs through the hooks in the order they were added, the opposite of the order in
    // which they first see a press.
    EXPECT_EQ(log, QStringList({"first:recreate", "second:recreate"}));
    Band().repaint();
    log.clear();
    // A click that still arrives shows that the button is connected to the band after the window
    // has been recreated.
    Click(Band(), Centre(*button));
    EXPECT_EQ(Events, "BC");
}

TEST_F(CaptionButtonTest, ToolWindowSmallButtons)
{
    QWidget tool(nullptr, Qt::Tool);
    tool.resize(300, 100);
    auto *button = new TCaptionButton(&tool);
    TCaptionBand &band = *TCaptionBand::Of(&tool);
    band.repaint();
    EXPECT_TRUE(band.IsToolWindow());
    EXPECT_EQ(band.height(), band.BandHeight());
    // On a tool window the button follows the band's height: 4 less in height and 2 less in width,
    // which keeps it narrower than the usual 34.
    EXPECT_EQ(button->ButtonRect.height(), band.BandHeight() - 4);
    EXPECT_EQ(button->ButtonRect.width(), band.BandHeight() - 2);
    EXPECT_LT(button->ButtonRect.width(), 34);
    EXPECT_EQ(button->PLACEMENT, 36); // the layout adds 34 also for the small size
}

TEST_F(CaptionButtonTest, HintShownAndHiddenAfterPause)
{
    TManualClock clock;
    // From here on time moves only through Advance, so the pause can be tested to the exact step
    // without waiting. Declared after the clock, this object is destroyed before it.
    TScopedClock installed(clock);
    TCaptionButton *button = Add();
    button->SetHint(QStringLiteral("Save your settings"));
    Band().repaint();
    const QPoint at = Centre(*button);
    Mouse(Band(), QEvent::MouseMove, at);
    EXPECT_EQ(TCustomCaptionButton::ShownHint(), QStringLiteral("Save your settings"));
    // The hint's upper left corner lies 16 pixels right of and below the mouse position, in screen
    // coordinates.
    EXPECT_EQ(TCustomCaptionButton::ShownHintRect().topLeft(), Band().mapToGlobal(at) + QPoint(16, 16));
    EXPECT_GE(TCustomCaptionButton::ShownHintRect().width(), 40);
    // One step before the pause ends the hint is still up, and the next step removes it.
    clock.Advance(TCustomCaptionButton::HintHidePause - 1);
    EXPECT_FALSE(TCustomCaptionButton::ShownHint().isEmpty());
    clock.Advance(1);
    EXPECT_TRUE(TCustomCaptionButton::ShownHint().isEmpty());

    // With ShowHint off, the same mouse move at the same place brings up no hint, although the
    // text is still set.
    button->SetShowHint(false);
    Mouse(Band(), QEvent::MouseMove, at);
    EXPECT_TRUE(TCustomCaptionButton::ShownHint().isEmpty());
}

TEST_F(CaptionButtonTest, HintLeavesWithItsButton)
{
    TManualClock clock;
    TScopedClock installed(clock);
    TCaptionButton *button = Add();
    button->SetHint(QStringLiteral("Load default settings"));
    Mouse(Band(), QEvent::MouseMove, Centre(*button));
    EXPECT_FALSE(TCustomCaptionButton::ShownHint().isEmpty());
    // The shown hint is static and not part of the button, so the button has to take it down when
    // it is destroyed. Its timer must stop too, or it would still be running for a button that no
    // longer exists.
    delete button;
    EXPECT_TRUE(TCustomCaptionButton::ShownHint().isEmpty());
    EXPECT_EQ(clock.ActiveTimerCount(), 0);
}

TEST_F(CaptionButtonTest, CursorOverTheButton)
{
    TCaptionButton *button = Add();
    button->SetCursor(Qt::PointingHandCursor);
    button->SetCursorDown(Qt::ClosedHandCursor);
    // The cursor is set on the band, not on the button. It changes to the pressed shape while the
    // mouse is held and returns to the hover shape on release.
    Mouse(Band(), QEvent::MouseMove, Centre(*button));
    EXPECT_EQ(Band().cursor().shape(), Qt::PointingHandCursor);
    Mouse(Band(), QEvent::MouseButtonPress, Centre(*button));
    EXPECT_EQ(Band().cursor().shape(), Qt::ClosedHandCursor);
    Mouse(Band(), QEvent::MouseButtonRelease, Centre(*button));
    EXPECT_EQ(Band().cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(CaptionButtonTest, AllowPressOffReleasesAToggledButton)
{
    TCaptionButton *button = Add();
    button->SetAllowPress(true);
    button->SetDown(true);
    EXPECT_TRUE(button->Down());
    // A button that may no longer stay down is raised at once, both in its state and in its
    // drawing.
    button->SetAllowPress(false);
    EXPECT_FALSE(button->Down());
    EXPECT_FALSE(button->ButtonDown);
}

TEST_F(CaptionButtonTest, ButtonInNoForm)
{
    // Without a form there is no list to stand in, so the order stays at -1, setting it is ignored
    // and there is no system menu.
    TCaptionButton button(nullptr);
    EXPECT_EQ(button.BtnOrder(), -1);
    EXPECT_EQ(button.GetSystemMenuHandle(), nullptr);
    button.SetBtnOrder(3);
    EXPECT_EQ(button.BtnOrder(), -1);
}

TEST_F(CaptionButtonTest, CaptionColourOnTheBand)
{
    TCaptionButton *button = Add();
    // Hidden so that the button does not take part in the picture and only the caption colour is
    // measured.
    button->SetVisible(false);
    Band().SetCaptionPainter(
        [](QPainter &APainter, const QWidget *AForm) { TColorCL::DrawCaptionColor(APainter, AForm, TColor(0x00FF00)); });
    const QImage picture = GrabWidget(Band());
    // Green is the middle byte in both colour notations, so the check does not depend on whether
    // red or blue comes first.
    EXPECT_EQ(picture.pixel(1, 1), qRgb(0, 0xFF, 0));
}

// The three buttons of the layout settings, the second pressed and the third disabled.
class CaptionBandPaintTest : public ::testing::TestWithParam<TCaptionButtonStyle>
{
};

TEST_P(CaptionBandPaintTest, LayoutSettingsButtons)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("Guests"));
    form.resize(240, 60);
    const struct
    {
        QChar sign;
        int separator;
    } signs[] = {{u'L', 8}, {u'S', 0}, {u'D', 0}};
    std::vector<TCaptionButton *> buttons;
    {
        // The orders 0 to 2 take effect when this block ends, which is before the states are set
        // and the band is drawn.
        TFormCreationMark creating(&form);
        for (int i = 0; i < 3; ++i) {
            auto *button = new TCaptionButton(&form);
            button->SetBtnOrder(static_cast<TBtnOrder>(i));
            TFont font;
            font.Name = QStringLiteral("Arial");
            font.Color = clBtnText;
            button->SetSignFont(font);
            button->SetSign(signs[i].sign);
            button->SetSeparatorWidth(static_cast<uint8_t>(signs[i].separator));
            button->SetStyle(GetParam());
            buttons.push_back(button);
        }
    }
    // Pressing must be allowed before SetDown, which would otherwise do nothing, and the second
    // button would be drawn raised.
    buttons[1]->SetAllowPress(true);
    buttons[1]->SetDown(true);
    buttons[2]->SetEnabled(false);
    TCaptionBand &band = *TCaptionBand::Of(&form);
    // Each style has its own reference picture. The test runs with two styles only, so the other
    // branch stands for cbsWinXP.
    if (GetParam() == TCaptionButtonStyle::cbsWin9x)
        EXPECT_MATCHES_REFERENCE(band, "CaptionBandWin9x");
    else
        EXPECT_MATCHES_REFERENCE(band, "CaptionBandXP");
}

TEST(CaptionButtonGlyphTest, GlyphsPressedAndDisabled)
{
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is given to a button. The same holds
        // for the second picture below.
        QPainter painter(&glyph);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(2, 2, 13, 13);
        painter.drawLine(13, 2, 2, 13);
    }
    // A filled square instead of a cross, so that the picture shows which of the two glyphs a
    // pressed button uses.
    QPixmap glyphDown(16, 16);
    glyphDown.fill(Qt::transparent);
    {
        QPainter painter(&glyphDown);
        painter.fillRect(4, 4, 8, 8, Qt::black);
    }
    QWidget form;
    form.resize(200, 40);
    auto *plain = new TCaptionButton(&form);
    plain->SetStyle(TCaptionButtonStyle::cbsWin9x);
    plain->SetGlyph(glyph);
    auto *pressed = new TCaptionButton(&form);
    pressed->SetStyle(TCaptionButtonStyle::cbsWin9x);
    pressed->SetGlyph(glyph);
    pressed->SetGlyphDown(glyphDown);
    // Here too the permission comes first, because SetDown depends on it.
    pressed->SetAllowPress(true);
    pressed->SetDown(true);
    auto *disabled = new TCaptionButton(&form);
    disabled->SetStyle(TCaptionButtonStyle::cbsWin9x);
    // The same cross as on the plain button, so that any difference between the two comes from the
    // disabled drawing.
    disabled->SetGlyph(glyph);
    disabled->SetEnabled(false);
    EXPECT_MATCHES_REFERENCE(*TCaptionBand::Of(&form), "CaptionBandGlyphs");
}

// Runs the layout test once for each look, so both reference pictures are compared.
INSTANTIATE_TEST_SUITE_P(Looks, CaptionBandPaintTest,
                         ::testing::Values(TCaptionButtonStyle::cbsWinXP, TCaptionButtonStyle::cbsWin9x));

} // namespace
