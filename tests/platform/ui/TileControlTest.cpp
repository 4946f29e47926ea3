/*
 * Tests the tile control and the tile bar through what they paint and how they answer input.
 * Helpers build pixmaps, send mouse and key events directly to a widget, and set up tiles with
 * fixed colours and sizes; the tests then compare whole grabs with reference images and single
 * pixels with exact colours. Picture changes run on a manual clock, which the tests advance step
 * by step. The last tests ask for the computed layout of a tile's caption, glyph and shade without
 * needing a reference image.
 */
#include "platform/ui/TileControl.h"

#include "platform/core/Clock.h"

#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// TColor keeps red in the lowest byte and QRgb keeps blue there, so the bytes are taken apart and
// reordered: 0x018CFF becomes red 255, green 140, blue 1. The result is opaque, whatever the top
// byte held.
QRgb ToRgb(TColor AColor)
{
    return qRgb(GetRValue(AColor), GetGValue(AColor), GetBValue(AColor));
}

// A 48 x 48 glyph: a white ring with a bar, on transparency.
QPixmap Glyph()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(QRectF(6, 6, 36, 36));
    painter.drawLine(QPointF(24, 12), QPointF(24, 36));
    return pixmap;
}

QPixmap Plain(QColor AColor)
{
    QPixmap pixmap(40, 40);
    pixmap.fill(AColor);
    return pixmap;
}

void Mouse(QWidget &AWidget, QEvent::Type AType, QPoint APoint, Qt::MouseButton AButton = Qt::LeftButton)
{
    // Qt reports the buttons still held after the event, so a release of the one pressed button
    // carries none, while the button that caused it is passed separately.
    const Qt::MouseButtons buttons = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(AButton);
    QMouseEvent event(AType, QPointF(APoint), AWidget.mapToGlobal(QPointF(APoint)), AButton, buttons, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack
    // and callers can check the effect on the next line.
    QApplication::sendEvent(&AWidget, &event);
}

void Click(QWidget &AWidget, QPoint APoint, Qt::MouseButton AButton = Qt::LeftButton)
{
    Mouse(AWidget, QEvent::MouseButtonPress, APoint, AButton);
    Mouse(AWidget, QEvent::MouseButtonRelease, APoint, AButton);
}

// Moves without a held button, as hovering does; this is what changes the hot tile.
void MoveTo(QWidget &AWidget, QPoint APoint)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(APoint), AWidget.mapToGlobal(QPointF(APoint)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&AWidget, &event);
}

void Key(QWidget &AWidget, int AKey)
{
    // A real space key carries its character as text; the other keys used here are sent without
    // any.
    QKeyEvent event(QEvent::KeyPress, AKey, Qt::NoModifier, AKey == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(&AWidget, &event);
}

TTileItemText BottomLeftWrapped(const QString &ACaption)
{
    TTileItemText text;
    text.Caption = ACaption;
    text.Alignment = Qt::AlignLeft | Qt::AlignBottom;
    text.WordWrap = true;
    return text;
}

// The menu's look: tiles of 115, bold Segoe UI at -16, hot-track colour $B0FFFFFF,
// disabled tiles $777777, on a dark background.
void MenuLook(TTileControl &AControl)
{
    AControl.BeginUpdate();
    AControl.SetItemSize(115);
    AControl.SetItemIndent(10);
    AControl.SetGroupIndent(20);
    AControl.SetIndentHorz(10);
    AControl.SetIndentVert(10);
    AControl.SetCenterVert(true);
    AControl.SetHotTrackColor(0xB0FFFFFF);
    AControl.SetDisabledColor(0x777777);
    TFont font;
    font.Name = "Segoe UI";
    font.Height = -16;
    font.Style = {TFontStyle::fsBold};
    AControl.SetTileFont(font);
    QPalette palette = AControl.palette();
    // A fixed background keeps the grabs independent of the platform's own palette.
    palette.setColor(QPalette::Window, QColor(0x30, 0x30, 0x38));
    AControl.setPalette(palette);
    AControl.EndUpdate();
}

// The group keeps the new item. The returned pointer is for access, is not freed by the callers,
// and is valid until the item or its control goes.
TTileItem *AddTile(TTileGroup *AGroup, TTileItemSize ASize, const QString &ACaption, TColor ABegin, TColor AEnd)
{
    TTileItem *item = AGroup->CreateItem(ASize);
    item->SetText1(BottomLeftWrapped(ACaption));
    item->SetGradientBeginColor(ABegin);
    item->SetGradientEndColor(AEnd);
    return item;
}

// Two rows: an extra-large tile; a checked, a disabled and a large tile; four small tiles and
// a regular one with a border.
struct TMenuTiles
{
    TTileControl Control;
    TTileItem *Contact, *Login, *Disabled, *Large, *Bordered;
    std::vector<TTileItem *> Small;

    TMenuTiles()
    {
        MenuLook(Control);
        // The height decides the rows: 10 + 115 + 10 + 115 + 10 = 260 holds exactly two. The width
        // of 10 is a placeholder that SetAutoSize replaces with what the groups need.
        Control.resize(10, 260);
        Control.BeginUpdate();
        TTileGroup *g0 = Control.CreateGroup();
        Contact = AddTile(g0, TTileItemSize::tisExtraLarge, "After hours hotline: 555 0100", 0xEC7226, 0xEF8D2E);
        Contact->SetGlyph(Glyph());
        Contact->SetGlyphAlignment(Qt::AlignTop | Qt::AlignLeft);
        TTileGroup *g1 = Control.CreateGroup();
        Login = AddTile(g1, TTileItemSize::tisRegular, "Login", 0xC6B802, 0xC6B802);
        Login->SetGlyph(Glyph());
        Login->SetChecked(true);
        Disabled = AddTile(g1, TTileItemSize::tisRegular, "Night Audit (F8)", 0x018CFF, 0x018CFF);
        Disabled->SetGlyph(Glyph());
        Disabled->SetEnabled(false);
        Large = AddTile(g1, TTileItemSize::tisLarge, "Booking with a caption that wraps (F2)", 0x2647D2, 0x2E57DC);
        Large->SetGlyph(Glyph());
        Large->SetGlyphAlignment(Qt::AlignTop | Qt::AlignRight);
        TTileGroup *g2 = Control.CreateGroup();
        for (int i = 0; i < 4; ++i)
        {
            Small.push_back(AddTile(g2, TTileItemSize::tisSmall, "", 0x008A00, 0x00A600));
            // Half size, as a small tile has no room for the 48 pixel glyph.
            QPixmap glyph = Glyph().scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            Small.back()->SetGlyph(glyph);
        }
        Bordered = AddTile(g2, TTileItemSize::tisRegular, "Reports (F7)", 0xD88B8E, 0xD88B8E);
        Bordered->SetBorderColor(0xFFFFFF);
        Control.SetAutoSize(true);
        Control.EndUpdate();
    }
};

TEST(TileControlPaintTest, TilesWithGradientsGlyphsTextsChecksAndADisabledTile)
{
    TMenuTiles tiles;
    // The reference covers the whole look; the pixel checks below pin down single rules, so a
    // failure there says which one broke.
    EXPECT_MATCHES_REFERENCE(tiles.Control, "TilesMenuLook");

    const QImage image = GrabWidget(tiles.Control);
    // A disabled tile is flat $777777 where its glyph and text are not.
    const QRect disabled = tiles.Control.GetItemRect(tiles.Disabled);
    EXPECT_EQ(image.pixel(disabled.topLeft() + QPoint(2, 2)), ToRgb(0x777777));
    EXPECT_EQ(image.pixel(disabled.topRight() + QPoint(-2, 2)), ToRgb(0x777777));
    // The checked tile's corner is white; the unchecked one's is its face.
    const QRect login = tiles.Control.GetItemRect(tiles.Login);
    // Sixteen pixels in from the right on the top row lies within the check mark's corner. The
    // same spot on the unchecked large tile shows its begin colour.
    EXPECT_EQ(image.pixel(login.topRight() + QPoint(-16, 0)), qRgb(255, 255, 255));
    const QRect large = tiles.Control.GetItemRect(tiles.Large);
    EXPECT_EQ(image.pixel(large.topRight() + QPoint(-16, 0)), ToRgb(0x2647D2));
    // The gradient runs from the begin colour at the top to the end colour at the bottom.
    EXPECT_NE(image.pixel(large.bottomRight() + QPoint(-1, -1)), ToRgb(0x2647D2));
    // The border.
    const QRect bordered = tiles.Control.GetItemRect(tiles.Bordered);
    EXPECT_EQ(image.pixel(bordered.topLeft() + QPoint(0, 5)), qRgb(255, 255, 255));
    // One pixel further in the face begins, so the border is one pixel wide.
    EXPECT_EQ(image.pixel(bordered.topLeft() + QPoint(1, 5)), ToRgb(0xD88B8E));

    // Enabling the tile gives it its face again.
    tiles.Disabled->SetEnabled(true);
    // Needs a new grab, because the image above is a snapshot from before the change.
    EXPECT_EQ(GrabWidget(tiles.Control).pixel(disabled.topLeft() + QPoint(2, 2)), ToRgb(0x018CFF));
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject
{
public:
    int Count = 0;
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        Count += AEvent->type() == QEvent::Paint ? 1 : 0;
        // Returning false passes the event on, so counting does not suppress the painting.
        return false;
    }
};

TEST(TileControlPaintTest, ChangingEnabledRepaints)
{
    TMenuTiles tiles;
    tiles.Control.show();
    // The paints caused by showing must be over before the counter is installed. The second round
    // of events then proves that nothing is left to repaint, and the counts below belong to
    // SetEnabled alone.
    QApplication::processEvents();
    TPaintCounter counter;
    tiles.Control.installEventFilter(&counter);
    QApplication::processEvents();
    ASSERT_EQ(counter.Count, 0);
    tiles.Disabled->SetEnabled(true);
    QApplication::processEvents();
    EXPECT_EQ(counter.Count, 1);
    tiles.Disabled->SetEnabled(true); // no change, no repaint
    QApplication::processEvents();
    EXPECT_EQ(counter.Count, 1);
    tiles.Disabled->SetEnabled(false);
    QApplication::processEvents();
    EXPECT_EQ(counter.Count, 2);
}

TEST(TileControlPaintTest, TheHotTileIsFramedAtFullOpacity)
{
    TTileControl control;
    MenuLook(control);
    // Room for a single row: 10 + 115 + 10 = 135. The width again follows from the auto size.
    control.resize(10, 135);
    TTileGroup *group = control.CreateGroup();
    TTileItem *first = AddTile(group, TTileItemSize::tisRegular, "Cashier (F3)", 0x7900C0, 0x7900C0);
    TTileItem *second = AddTile(group, TTileItemSize::tisRegular, "Management (F5)", 0xC246B1, 0xC246B1);
    second->SetGlyph(Glyph());
    control.SetAutoSize(true);

    std::vector<std::pair<TTileItem *, TTileItem *>> changes;
    control.OnHotItemChange = [&](TTileItem *AOld, TTileItem *ANew) { changes.emplace_back(AOld, ANew); };
    const QRect rect = control.GetItemRect(second);
    MoveTo(control, rect.center());
    EXPECT_EQ(control.HotItem(), second);
    EXPECT_MATCHES_REFERENCE(control, "TilesHot");
    const QImage image = GrabWidget(control);
    // White, not white blended with the face at the colour's alpha.
    EXPECT_EQ(image.pixel(rect.topLeft() + QPoint(0, 20)), qRgb(255, 255, 255));
    // The frame is two pixels wide: offsets 0 and 1 are white, and offset 2 is the face again.
    EXPECT_EQ(image.pixel(rect.topLeft() + QPoint(1, 20)), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(rect.topLeft() + QPoint(2, 20)), ToRgb(0xC246B1));
    const QRect other = control.GetItemRect(first);
    EXPECT_EQ(image.pixel(other.topLeft() + QPoint(0, 20)), ToRgb(0x7900C0));

    // Goes straight from one tile to the other, which must be reported as one change from second
    // to first, without a step through null.
    MoveTo(control, other.center());
    MoveTo(control, QPoint(2, 2)); // the indent: no tile
    const std::vector<std::pair<TTileItem *, TTileItem *>> expected = {
        {nullptr, second}, {second, first}, {first, nullptr}};
    EXPECT_EQ(changes, expected);
}

TEST(TileControlPaintTest, TheTileBarWithAFocusedAndACheckedTile)
{
    TTileBar bar;
    // The reverse of the menu: here the width is given and the auto size works out the height,
    // replacing the 10.
    bar.resize(230, 10);
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Window, QColor(0x50, 0x5C, 0x6A));
    bar.setPalette(palette);
    bar.SetAutoSize(true);
    // Half the bar less two indents, so two tiles fit side by side and the four tiles make two
    // lines.
    bar.SetItemWidth(230 / 2 - 2 * bar.IndentHorz());
    TTileGroup *group = bar.CreateGroup();
    for (const char *name : {"ADMIN", "Front desk", "Night auditor", "Housekeeping"})
    {
        TTileItem *item = group->CreateItem(TTileItemSize::tisLarge);
        TTileItemText text;
        text.Caption = name;
        text.Alignment = Qt::AlignCenter;
        item->SetText1(text);
        item->SetGradientBeginColor(0xFF8811);
        item->SetGradientEndColor(0xFF8811);
        item->SetBorderColor(0xD76B00);
    }
    EXPECT_EQ(bar.Layout().Lines, 2);
    // Indent, tile, gap, tile, indent: 8 + 40 + 4 + 40 + 8 = 100.
    EXPECT_EQ(bar.height(), 8 + 40 + 4 + 40 + 8);
    group->Item(1)->SetChecked(true);
    bar.SetFocusedItem(group->Item(2));
    EXPECT_MATCHES_REFERENCE(bar, "TileBarFocusedChecked");
    const QImage image = GrabWidget(bar);
    // The focused tile also has a lighter face, 0xFFAC59 instead of 0xFF8811, read three pixels in
    // to stay clear of its frame.
    EXPECT_EQ(image.pixel(bar.GetItemRect(group->Item(2)).topLeft() + QPoint(3, 3)), ToRgb(0xFFAC59));
    EXPECT_EQ(image.pixel(bar.GetItemRect(group->Item(0)).topLeft() + QPoint(3, 3)), ToRgb(0xFF8811));
    EXPECT_EQ(image.pixel(bar.GetItemRect(group->Item(0)).topLeft()), ToRgb(0xD76B00));
}

TEST(TileBarTest, APressedTileIsDrawnInset)
{
    TTileBar bar;
    bar.resize(230, 100);
    TTileItem *item = bar.CreateGroup()->CreateItem();
    item->SetGradientBeginColor(0xFF8811);
    item->SetGradientEndColor(0xFF8811);
    const QRect rect = bar.GetItemRect(item);
    // Taken outside the tile before anything is pressed, to recognise the background where the
    // pressed tile has drawn back.
    const QRgb background = GrabWidget(bar).pixel(0, 0);
    Mouse(bar, QEvent::MouseButtonPress, rect.center());
    // While pressed, the tile shrinks by PressInset on its sides: one pixel in from the old corner
    // is background, and the face starts at PressInset.
    EXPECT_EQ(GrabWidget(bar).pixel(rect.topLeft() + QPoint(1, 1)), background);
    EXPECT_EQ(GrabWidget(bar).pixel(rect.topLeft() + QPoint(TTileControl::PressInset, TTileControl::PressInset)),
              ToRgb(0xFF8811));
    // Released, the tile is clicked and focused.
    Mouse(bar, QEvent::MouseButtonRelease, rect.center());
    EXPECT_EQ(GrabWidget(bar).pixel(rect.topLeft() + QPoint(1, 1)), ToRgb(bar.FocusedColor()));
    bar.SetPressAnimation(false);
    Mouse(bar, QEvent::MouseButtonPress, rect.center());
    // Without the press animation the tile keeps its full size while the button is down, so this
    // pixel still shows the focus frame from the earlier click.
    EXPECT_EQ(GrabWidget(bar).pixel(rect.topLeft() + QPoint(1, 1)), ToRgb(bar.FocusedColor()));
}

// ----- mouse and keys

TEST(TileControlMouseTest, ALeftClickFiresOnceARightClickNeverChecksADisabledTileDoesNotReact)
{
    TMenuTiles tiles;
    std::vector<std::string> events;
    // The disabled tile gets a handler too; otherwise its silence would prove nothing.
    for (TTileItem *item : {tiles.Contact, tiles.Large, tiles.Disabled})
        item->OnClick = [&events](TTileItem *ASender) { events.push_back("click " + ASender->Text1().Caption.toStdString()); };
    tiles.Control.OnItemClick = [&events](TTileItem *) { events.emplace_back("control"); };

    Click(tiles.Control, tiles.Control.GetItemRect(tiles.Large).center());
    // The tile's own handler runs before the control's, once each for one click.
    EXPECT_EQ(events, (std::vector<std::string>{"click Booking with a caption that wraps (F2)", "control"}));
    EXPECT_FALSE(tiles.Large->Checked());

    events.clear();
    Click(tiles.Control, tiles.Control.GetItemRect(tiles.Large).center(), Qt::RightButton);
    // This tile starts checked, so the right click is shown not to clear a check either.
    Click(tiles.Control, tiles.Control.GetItemRect(tiles.Login).center(), Qt::RightButton);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(tiles.Large->Checked());
    EXPECT_TRUE(tiles.Login->Checked());

    Click(tiles.Control, tiles.Control.GetItemRect(tiles.Disabled).center());
    MoveTo(tiles.Control, tiles.Control.GetItemRect(tiles.Disabled).center());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(tiles.Control.HotItem(), nullptr);
    // Hit testing still finds a disabled tile; it is the reaction to the mouse that is left out.
    EXPECT_EQ(tiles.Control.ItemAt(tiles.Control.GetItemRect(tiles.Disabled).center()), tiles.Disabled);

    // Pressed on one tile and released on another: no click.
    Mouse(tiles.Control, QEvent::MouseButtonPress, tiles.Control.GetItemRect(tiles.Contact).center());
    // A click needs press and release on the same tile, so neither of these two gets one.
    Mouse(tiles.Control, QEvent::MouseButtonRelease, tiles.Control.GetItemRect(tiles.Large).center());
    EXPECT_TRUE(events.empty());
}

TEST(TileControlMouseTest, ItemRectAndItemAtAgree)
{
    TMenuTiles tiles;
    for (TTileItem *item : {tiles.Contact, tiles.Login, tiles.Large, tiles.Small[3], tiles.Bordered})
    {
        const QRect rect = tiles.Control.GetItemRect(item);
        EXPECT_FALSE(rect.isNull());
        EXPECT_EQ(tiles.Control.ItemAt(rect.topLeft()), item);
        // bottomRight() of a QRect is the last pixel inside it, so both corners must hit the tile.
        EXPECT_EQ(tiles.Control.ItemAt(rect.bottomRight()), item);
    }
    EXPECT_EQ(tiles.Control.ItemAt(QPoint(0, 0)), nullptr);
    tiles.Login->SetVisible(false);
    // A hidden tile takes no place and has an empty rectangle, and so does a tile asked of a
    // control it does not belong to.
    EXPECT_EQ(tiles.Control.GetItemRect(tiles.Login), QRect());
    TTileControl other;
    EXPECT_EQ(other.GetItemRect(tiles.Large), QRect());
}

TEST(TileControlMouseTest, TheScrollButtonsScrollWhenTheGroupsDoNotFit)
{
    TMenuTiles tiles;
    // With auto size on, the width follows the groups; it has to be off before the control can be
    // made too narrow for them.
    tiles.Control.SetAutoSize(false);
    const int full = tiles.Control.width();
    tiles.Control.resize(300, tiles.Control.height());
    // The furthest scroll position is the part that does not fit: the full width less the 300
    // left.
    EXPECT_EQ(tiles.Control.ScrollMax(), full - 300);
    const QRect before = tiles.Control.GetItemRect(tiles.Large);
    Click(tiles.Control, QPoint(295, 100));
    // One click moves by 125, the tile size of 115 plus the indent of 10.
    EXPECT_EQ(tiles.Control.ScrollPos(), 125);
    // Item rectangles are in the control's visible coordinates, so they shift left as the position
    // grows, and ItemAt and clicks keep matching what is on screen.
    EXPECT_EQ(tiles.Control.GetItemRect(tiles.Large), before.translated(-125, 0));
    Click(tiles.Control, QPoint(5, 100));
    EXPECT_EQ(tiles.Control.ScrollPos(), 0);
    tiles.Control.SetScrollButtons(false);
    // The same point as before, which no longer scrolls once the buttons are switched off.
    Click(tiles.Control, QPoint(295, 100));
    EXPECT_EQ(tiles.Control.ScrollPos(), 0);
}

TEST(TileBarTest, ArrowsMoveTheFocusWithoutCyclingAndSpaceFiresTheCheckEvent)
{
    TTileBar bar;
    bar.resize(230, 200);
    // This width puts two tiles in a row, so the five tiles stand as 0 1, 2 3 and 4. The arrow
    // checks below rely on that grid.
    bar.SetItemWidth(109);
    TTileGroup *group = bar.CreateGroup();
    for (int i = 0; i < 5; ++i)
        group->CreateItem(TTileItemSize::tisLarge);
    std::vector<TTileItem *> checks;
    bar.OnItemCheck = [&checks](TTileItem *AItem) { checks.push_back(AItem); };
    int clicks = 0;
    bar.OnItemClick = [&clicks](TTileItem *) { ++clicks; };

    EXPECT_EQ(bar.FocusedItem(), nullptr);
    // Without a focused tile the first arrow lands on the first tile instead of moving past it.
    Key(bar, Qt::Key_Right);
    EXPECT_EQ(bar.FocusedItem(), group->Item(0));
    Key(bar, Qt::Key_Left); // the first: no cycling
    EXPECT_EQ(bar.FocusedItem(), group->Item(0));
    Key(bar, Qt::Key_Right);
    EXPECT_EQ(bar.FocusedItem(), group->Item(1));
    Key(bar, Qt::Key_Down);
    EXPECT_EQ(bar.FocusedItem(), group->Item(3));
    Key(bar, Qt::Key_Down); // the nearest tile of the last row
    EXPECT_EQ(bar.FocusedItem(), group->Item(4));
    Key(bar, Qt::Key_Down); // the last row: no cycling
    EXPECT_EQ(bar.FocusedItem(), group->Item(4));
    Key(bar, Qt::Key_Right); // the last tile: no cycling
    EXPECT_EQ(bar.FocusedItem(), group->Item(4));
    // Up goes from tile 4 to tile 2, directly above it, and not back to tile 3, where the focus
    // came from.
    Key(bar, Qt::Key_Up);
    EXPECT_EQ(bar.FocusedItem(), group->Item(2));

    Key(bar, Qt::Key_Space);
    EXPECT_TRUE(group->Item(2)->Checked());
    EXPECT_EQ(checks, std::vector<TTileItem *>{group->Item(2)});
    Key(bar, Qt::Key_Up);
    Key(bar, Qt::Key_Space); // multiple check: the other stays checked
    EXPECT_TRUE(group->Item(0)->Checked());
    EXPECT_TRUE(group->Item(2)->Checked());
    Key(bar, Qt::Key_Space);
    EXPECT_FALSE(group->Item(0)->Checked());
    // Three events for tile 2 checked, tile 0 checked and tile 0 unchecked: clearing a check is
    // reported too. Space raises no click event, so clicks stays at 0.
    EXPECT_EQ(checks.size(), 3U);
    EXPECT_EQ(clicks, 0);

    // A disabled tile is skipped; a click focuses the tile.
    group->Item(1)->SetEnabled(false);
    // The focus is on tile 0, and tile 1 is disabled, so it moves on to tile 2.
    Key(bar, Qt::Key_Right);
    EXPECT_EQ(bar.FocusedItem(), group->Item(2));
    Click(bar, bar.GetItemRect(group->Item(4)).center());
    EXPECT_EQ(bar.FocusedItem(), group->Item(4));
    EXPECT_EQ(clicks, 1);
    // Return acts as a click on the focused tile, unlike Space, which toggles the check.
    Key(bar, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
    // Deleting the focused tile must clear the focus, or FocusedItem() would return a pointer to a
    // freed item.
    group->DeleteItem(group->Item(4));
    EXPECT_EQ(bar.FocusedItem(), nullptr);
}

TEST(TileControlFocusTest, TabNeverLandsOnTheMenusControl)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *tiles = new TTileControl(&window);
    auto *after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(tiles);
    layout->addWidget(after);
    // Takes the control out of the Tab order and keeps clicks from focusing it. It stands between
    // the two edits, so Tab would otherwise stop there.
    tiles->setFocusPolicy(Qt::NoFocus);
    tiles->CreateGroup()->CreateItem();
    window.show();
    QApplication::setActiveWindow(&window);
    before->setFocus();
    ASSERT_TRUE(before->hasFocus());
    Key(*before, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    // The focus wraps round from the last edit to the first and passes the tiles again.
    Key(*after, Qt::Key_Tab);
    EXPECT_TRUE(before->hasFocus());
    // A click on a tile leaves the focus where it is; code may still give it the focus.
    Click(*tiles, tiles->GetItemRect(tiles->Group(0)->Item(0)).center());
    EXPECT_TRUE(before->hasFocus());
    // The focus policy limits Tab and clicks, not a direct call.
    tiles->setFocus();
    EXPECT_TRUE(tiles->hasFocus());
}

// ----- frames

TEST(TileFramesTest, TheSecondPictureShowsAfterTheIntervalWithTheFadeBetween)
{
    TManualClock clock;
    // Put in place before the control exists, so the tile's timers run on the manual clock. Locals
    // are destroyed in reverse, so the control goes first, while the clock is still there.
    TScopedClock scoped(clock);
    TTileControl control;
    control.resize(140, 140);
    TTileItem *item = control.CreateGroup()->CreateItem();
    item->SetFrames({Plain(QColor(255, 0, 0)), Plain(QColor(0, 0, 255))});
    const QPoint inside = control.GetItemRect(item).topLeft() + QPoint(4, 4);
    EXPECT_EQ(item->FrameIndex(), 0);
    EXPECT_EQ(GrabWidget(control).pixel(inside), qRgb(255, 0, 0));

    // One short of the interval nothing has started; the next step begins the fade, at progress 0.
    clock.Advance(TTileItem::FrameInterval - 1);
    EXPECT_FALSE(item->Fading());
    clock.Advance(1);
    EXPECT_TRUE(item->Fading());
    EXPECT_EQ(item->FadeProgress(), 0.0);
    clock.Advance(TTileItem::FadeTime / 2);
    EXPECT_DOUBLE_EQ(item->FadeProgress(), 0.5);
    const QRgb halfway = GrabWidget(control).pixel(inside);
    // Half of 255 is 127.5 for both the fading red and the rising blue; the tolerance allows for
    // rounding while blending.
    EXPECT_NEAR(qRed(halfway), 128, 2);
    EXPECT_NEAR(qBlue(halfway), 128, 2);
    clock.Advance(TTileItem::FadeTime / 2);
    EXPECT_FALSE(item->Fading());
    // The index changes at the end of the fade, so one picture takes FrameInterval plus FadeTime.
    EXPECT_EQ(item->FrameIndex(), 1);
    EXPECT_EQ(GrabWidget(control).pixel(inside), qRgb(0, 0, 255));

    // After the last picture the first comes again.
    clock.Advance(TTileItem::FrameInterval + TTileItem::FadeTime);
    EXPECT_EQ(item->FrameIndex(), 0);
}

TEST(TileFramesTest, ASuspendedTileKeepsItsPicture)
{
    TManualClock clock;
    TScopedClock scoped(clock);
    TTileControl control;
    control.resize(140, 140);
    TTileItem *item = control.CreateGroup()->CreateItem();
    item->SetFrames({Plain(Qt::red), Plain(Qt::blue), Plain(Qt::green)});
    // Stops 300 into the first fade, between two pictures.
    clock.Advance(TTileItem::FrameInterval + 300);
    ASSERT_TRUE(item->Fading());
    item->SuspendAnimation();
    // Suspending breaks off the fade and returns to the picture it started from, so index 0 and
    // plain red are expected instead of a blend.
    EXPECT_FALSE(item->Fading());
    EXPECT_EQ(clock.ActiveTimerCount(), 0);
    // Long enough for several changes had a timer been left running.
    clock.Advance(10 * TTileItem::FrameInterval);
    EXPECT_EQ(item->FrameIndex(), 0);
    EXPECT_EQ(GrabWidget(control).pixel(control.GetItemRect(item).center()), qRgb(255, 0, 0));

    item->ResumeAnimation();
    // Resuming starts a full interval afresh: the time spent suspended is not made up, so the
    // index is 1 and no higher.
    clock.Advance(TTileItem::FrameInterval + TTileItem::FadeTime);
    EXPECT_EQ(item->FrameIndex(), 1);
    // A hidden tile stops too; one picture alone never runs.
    item->SetVisible(false);
    EXPECT_EQ(clock.ActiveTimerCount(), 0);
    item->SetVisible(true);
    // With a single picture there is nothing to change to, so no timer is started even though the
    // tile is visible again.
    item->SetFrames({Plain(Qt::red)});
    EXPECT_EQ(clock.ActiveTimerCount(), 0);
}

} // namespace

namespace {

// Where the caption and the glyph of one tile stand, per tile size and caption: the caption
// breaks between words only (at a blank or after a hyphen), steps its font down where one word
// is wider than the tile, stays off the glyph; a small tile with a glyph shows the glyph alone.
TEST(TileContentLayoutTest, CaptionsBreakBetweenWordsStepDownAndLeaveTheGlyphItsRoom)
{
    struct Case
    {
        TTileItemSize Size;
        QString Caption;
        bool WithGlyph;
        bool Frames;
        int Lines;      // expected lines (-1: at least one)
        bool SteppedDown; // the font is smaller than the control's
    };
    // The cases differ in where a break is possible. "Management (F5)" breaks at its blank,
    // "Administration" has no break and needs a smaller font, and "Explore exe-files" may also
    // break after the hyphen. The small tile with a glyph expects 0 lines, and the last case adds
    // pictures, which bring in the shade.
    const Case cases[] = {
        {TTileItemSize::tisRegular, QStringLiteral("Management (F5)"), true, false, 2, false},
        {TTileItemSize::tisRegular, QStringLiteral("Hotel Setup (F6)"), true, false, 2, false},
        {TTileItemSize::tisRegular, QStringLiteral("Exit"), true, false, 1, false},
        {TTileItemSize::tisRegular, QStringLiteral("Administration"), true, false, 1, true},
        {TTileItemSize::tisSmall, QStringLiteral("Explore exe-files"), false, false, -1, true},
        {TTileItemSize::tisSmall, QStringLiteral("Daily report (F11)"), true, false, 0, false},
        {TTileItemSize::tisExtraLarge, QStringLiteral("After hours hotline:     +44 20 7946 0321"), true, true, -1,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Caption.toStdString());
        TTileControl control;
        control.SetItemSize(115);
        control.SetItemIndent(2);
        TFont font;
        font.Name = QStringLiteral("Segoe UI");
        font.Height = -16;
        font.Style = {TFontStyle::fsBold};
        control.SetTileFont(font);
        TTileItem *tile = control.CreateGroup()->CreateItem(c.Size);
        TTileItemText text;
        text.Caption = c.Caption;
        text.WordWrap = true;
        tile->SetText1(text);
        // The layout works with the glyph's size. The 160 x 160 pixmap is left unfilled, as
        // nothing is painted in this test.
        if (c.WithGlyph)
            tile->SetGlyph(c.Size == TTileItemSize::tisExtraLarge ? QPixmap(160, 160) : Glyph());
        if (c.Frames) {
            QPixmap white(64, 64);
            white.fill(Qt::white);
            tile->SetFrames({white, white});
        }
        control.resize(400, 400);
        const QRect rect = control.GetItemRect(tile);
        const TTileContentLayout content = control.ContentLayout(*tile, rect);
        if (c.Lines >= 0)
            EXPECT_EQ(int(content.Lines.size()), c.Lines);
        else
            EXPECT_FALSE(content.Lines.empty());
        EXPECT_TRUE(content.Fits);
        // A font height of -16 means 16 pixels, so a smaller pixel size shows that the font was
        // stepped down.
        EXPECT_EQ(content.Font.pixelSize() < 16, c.SteppedDown) << content.Font.pixelSize();
        // Joined again, the lines must give the whole caption, blanks included: "Management " and
        // "(F5)" keep the blank at the end of the first line. Without lines the text is empty too.
        EXPECT_EQ(content.LineTexts.join(QString()), content.Lines.empty() ? QString() : c.Caption);
        for (size_t l = 0; l < content.Lines.size(); ++l) {
            EXPECT_TRUE(rect.contains(content.Lines[l]));
            if (c.WithGlyph) {
                EXPECT_FALSE(content.Lines[l].intersects(content.Glyph));
            }
            // The last line ends where the caption ends, so the rule for breaks applies to the
            // lines before it.
            if (l + 1 < content.Lines.size()) {
                const QChar last = content.LineTexts[l].back();
                EXPECT_TRUE(last.isSpace() || last == QLatin1Char('-')) << content.LineTexts[l].toStdString();
            }
        }
        if (c.WithGlyph) {
            ASSERT_FALSE(content.Glyph.isNull());
            EXPECT_TRUE(rect.contains(content.Glyph));
        }
        // Over pictures the lines stand on a shade that covers them.
        EXPECT_EQ(content.Shade.isNull(), !c.Frames);
        for (const QRect &line : content.Lines) {
            if (c.Frames) {
                EXPECT_TRUE(content.Shade.contains(line));
            }
        }
    }
}

// White text over a white picture is read on its shade: the pixels under the caption are
// darker than the picture around it.
TEST(TileContentLayoutTest, TheCaptionOverAPictureStandsOnAShade)
{
    TTileControl control;
    control.SetItemSize(115);
    control.SetItemIndent(2);
    TTileItem *tile = control.CreateGroup()->CreateItem(TTileItemSize::tisExtraLarge);
    TTileItemText text;
    text.Caption = QStringLiteral("After hours hotline:");
    text.WordWrap = true;
    tile->SetText1(text);
    QPixmap white(64, 64);
    white.fill(Qt::white);
    // One picture is enough for a shade, although it never fades or changes.
    tile->SetFrames({white});
    control.resize(300, 300);
    const QRect rect = control.GetItemRect(tile);
    const TTileContentLayout content = control.ContentLayout(*tile, rect);
    ASSERT_FALSE(content.Shade.isNull());
    const QImage image = control.grab().toImage();
    // Two pixels from the left and just above the bottom edge of the shade, a spot near its
    // corner, where white letters should not disturb the measurement.
    const QPoint onShade(content.Shade.left() + 2, content.Shade.bottom() - 1);
    EXPECT_EQ(image.pixelColor(rect.topLeft() + QPoint(4, 4)), QColor(Qt::white));
    // The picture's white has a lightness of 255, so a value below 160 means a clear darkening
    // without fixing the shade's exact strength.
    EXPECT_LT(image.pixelColor(onShade).lightness(), 160);
}

} // namespace
