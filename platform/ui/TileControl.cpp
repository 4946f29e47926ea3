/*
 * Lays out, paints and runs a control of tiles in groups, which scrolls along one axis, and a bar
 * variant with keyboard focus. Setters of tiles, groups and the control end in Changed, which
 * repaints and, when places may have moved, calls Relayout; BeginUpdate and EndUpdate gather such
 * calls into one. Layout keeps the tile rectangles in content coordinates, and painting and hit
 * testing shift them by ContentOffset. A tile that is deleted, hidden or disabled first goes
 * through ItemRemoved, so that the hot and pressed pointers let go of it. TTileBar builds on this
 * by overriding the click, the face colours and the painting of a tile.
 */
#include "platform/ui/TileControl.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTextLayout>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

QColor TileColorToQColor(TColor AColor)
{
    if (IsSystemColor(AColor))
    {
        const QPalette palette = QApplication::palette();
        // The cases compare the low byte, which tells the system colours apart; one that is not
        // listed is shown as the palette's Window colour.
        switch (AColor & 0xFF)
        {
        case clWindowText & 0xFF:
            return palette.color(QPalette::WindowText);
        case clBtnFace & 0xFF:
            return palette.color(QPalette::Button);
        case clActiveCaption & 0xFF:
            return palette.color(QPalette::Highlight);
        default:
            return palette.color(QPalette::Window);
        }
    }
    return QColor(GetRValue(AColor), GetGValue(AColor), GetBValue(AColor));
}

// ----- TTileItem ------------------------------------------------------------------------

TTileItem::TTileItem(TTileGroup *AGroup, TTileItemSize ASize) : m_group(AGroup), m_size(ASize)
{
    // The handler keeps the tile's address. That holds while the group's list grows, because the
    // list stores pointers and the tile itself does not move.
    m_frameTimer.OnTimer = [this] { FrameTimer(); };
}

TTileItem::~TTileItem() = default;

TTileControl *TTileItem::Control() const
{
    return m_group->Control();
}

int TTileItem::Index() const
{
    // The position is searched for at each call and not stored, so it stays right after tiles
    // before this one are deleted.
    for (int i = 0; i < m_group->Count(); ++i)
        if (m_group->Item(i) == this)
            return i;
    return -1;
}

// ALayout is true when the change can move or resize tiles (size, visibility) and false when a
// repaint is enough.
void TTileItem::Changed(bool ALayout)
{
    Control()->Changed(ALayout);
}

void TTileItem::SetSize(TTileItemSize AValue)
{
    if (m_size == AValue)
        return;
    m_size = AValue;
    Changed(true);
}

void TTileItem::SetText1(const TTileItemText &AValue)
{
    if (m_text1 == AValue)
        return;
    m_text1 = AValue;
    Changed(false);
}

void TTileItem::SetCaption(const QString &AValue)
{
    // Works on a copy of the whole text, so that colour, alignment and wrapping stay as they are,
    // and leaves the test for a real change to SetText1.
    TTileItemText text = m_text1;
    text.Caption = AValue;
    SetText1(text);
}

void TTileItem::SetGlyph(const QPixmap &AValue)
{
    m_glyph = AValue;
    Changed(false);
}

void TTileItem::SetGlyphAlignment(Qt::Alignment AValue)
{
    m_glyphAlignment = AValue;
    Changed(false);
}

void TTileItem::SetGradientBeginColor(TColor AValue)
{
    m_gradientBegin = AValue;
    Changed(false);
}

void TTileItem::SetGradientEndColor(TColor AValue)
{
    m_gradientEnd = AValue;
    Changed(false);
}

void TTileItem::SetBorderColor(TColor AValue)
{
    m_borderColor = AValue;
    Changed(false);
}

void TTileItem::SetChecked(bool AValue)
{
    if (m_checked == AValue)
        return;
    m_checked = AValue;
    Changed(false);
}

void TTileItem::SetEnabled(bool AValue)
{
    if (m_enabled == AValue)
        return;
    m_enabled = AValue;
    if (!m_enabled)
        Control()->ItemRemoved(this); // no longer hot or pressed
    Changed(false);
}

void TTileItem::SetVisible(bool AValue)
{
    if (m_visible == AValue)
        return;
    m_visible = AValue;
    // A hidden tile has no place under the mouse any more, so it must not stay hot or pressed.
    // UpdateAnimation then stops its timer, or starts it again when the tile is shown.
    if (!m_visible)
        Control()->ItemRemoved(this);
    UpdateAnimation();
    Changed(true);
}

void TTileItem::SetFrames(std::vector<QPixmap> AFrames)
{
    m_frames = std::move(AFrames);
    m_frameIndex = 0;
    m_fadeStart = -1;
    // The timer has to be stopped here because UpdateAnimation leaves an active one alone; a fade
    // tick of the old pictures would otherwise run on with the new ones.
    m_frameTimer.Stop();
    UpdateAnimation();
    Changed(false);
}

double TTileItem::FadeProgress() const
{
    // A negative start time means that no fade is running. During a fade the result is the share
    // of FadeTime that has passed: a quarter of it gives 0.25. A late timer tick can come after
    // the end, hence the upper limit of 1.
    if (m_fadeStart < 0)
        return 0.0;
    const int64_t elapsed = GetTickCount64() - m_fadeStart;
    return std::clamp(double(elapsed) / double(FadeTime), 0.0, 1.0);
}

void TTileItem::SuspendAnimation()
{
    // The flag keeps UpdateAnimation from starting the timer until ResumeAnimation, even when
    // frames or visibility change meanwhile. The frame index stays, so the current picture
    // remains; a fade cut short needs a repaint to take the half-drawn next picture away.
    m_suspended = true;
    if (m_fadeStart >= 0)
    {
        m_fadeStart = -1;
        Changed(false);
    }
    m_frameTimer.Stop();
}

void TTileItem::ResumeAnimation()
{
    if (!m_suspended)
        return;
    m_suspended = false;
    // The animation does not continue where it stopped: the current picture is shown for a full
    // FrameInterval first.
    UpdateAnimation();
}

void TTileItem::UpdateAnimation()
{
    // One picture has nothing to fade into, so at least two are needed. FrameTimer relies on this
    // when it divides by the number of frames.
    const bool running = m_frames.size() >= 2 && m_visible && !m_suspended;
    if (!running)
    {
        m_frameTimer.Stop();
        m_fadeStart = -1;
        return;
    }
    // A timer that already runs is left alone, so that repeated calls do not put off the next
    // change of picture.
    if (!m_frameTimer.IsActive())
    {
        m_frameTimer.SetSingleShot(true);
        m_frameTimer.Start(FrameInterval);
    }
}

// Switches between two phases, told apart by m_fadeStart: a single wait of FrameInterval, then
// ticks every FadeStep until FadeProgress reaches 1. Each tick repaints, and PaintItem reads the
// progress from the clock, so lost ticks make a fade coarser but not longer.
void TTileItem::FrameTimer()
{
    if (m_fadeStart < 0)
    {
        // The interval is over: fade into the next frame.
        m_fadeStart = GetTickCount64();
        m_frameTimer.SetSingleShot(false);
        m_frameTimer.Start(FadeStep);
    }
    else if (FadeProgress() >= 1.0)
    {
        // The picture faded in becomes the current one, and the last is followed by the first:
        // with three frames, index 2 goes to (2 + 1) % 3 = 0.
        m_frameIndex = (m_frameIndex + 1) % int(m_frames.size());
        m_fadeStart = -1;
        m_frameTimer.SetSingleShot(true);
        m_frameTimer.Start(FrameInterval);
    }
    Changed(false);
}

// ----- TTileGroup -----------------------------------------------------------------------

TTileGroup::TTileGroup(TTileControl *AControl) : m_control(AControl) {}

TTileGroup::~TTileGroup() = default;

int TTileGroup::Index() const
{
    for (int i = 0; i < m_control->GroupCount(); ++i)
        if (m_control->Group(i) == this)
            return i;
    return -1;
}

TTileItem *TTileGroup::CreateItem(TTileItemSize ASize)
{
    // The group owns the tile. The returned pointer is good until DeleteItem, Clear or the end of
    // the group.
    m_items.push_back(std::unique_ptr<TTileItem>(new TTileItem(this, ASize)));
    m_control->Changed(true);
    return m_items.back().get();
}

void TTileGroup::DeleteItem(TTileItem *AItem)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [AItem](const auto &p) { return p.get() == AItem; });
    // A tile of another group, or null, is not found and nothing happens.
    if (it == m_items.end())
        return;
    // Must come before the erase: when the tile is hot, OnHotItemChange is called with it as the
    // old tile, so it still has to exist.
    m_control->ItemRemoved(AItem);
    m_items.erase(it);
    m_control->Changed(true);
}

void TTileGroup::Clear()
{
    // All tiles are let go before the first is destroyed, for the same reason as in DeleteItem.
    for (const auto &item : m_items)
        m_control->ItemRemoved(item.get());
    m_items.clear();
    m_control->Changed(true);
}

void TTileGroup::SetVisible(bool AValue)
{
    if (m_visible == AValue)
        return;
    m_visible = AValue;
    // The tiles keep their own Visible flag, so showing the group again brings back just those
    // that were visible before.
    if (!m_visible)
        for (const auto &item : m_items)
            m_control->ItemRemoved(item.get());
    m_control->Changed(true);
}

// ----- TTileControl ---------------------------------------------------------------------

TTileControl::TTileControl(QWidget *AParent) : QWidget(AParent)
{
    m_font.Name = QStringLiteral("Segoe UI");
    m_font.Height = -13;
    m_font.Color = clWhite;
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends mouse moves only while a button is held, and tiles would not
    // become hot under a free mouse.
    setMouseTracking(true);
}

TTileControl::~TTileControl()
{
    // Tiles stop their timers before the control goes.
    m_groups.clear();
}

TTileGroup *TTileControl::CreateGroup()
{
    m_groups.push_back(std::unique_ptr<TTileGroup>(new TTileGroup(this)));
    Changed(true);
    return m_groups.back().get();
}

void TTileControl::DeleteGroup(TTileGroup *AGroup)
{
    const auto it =
        std::find_if(m_groups.begin(), m_groups.end(), [AGroup](const auto &p) { return p.get() == AGroup; });
    if (it == m_groups.end())
        return;
    // The hot or pressed tile may belong to this group, so its tiles are released while they still
    // exist.
    for (int i = 0; i < AGroup->Count(); ++i)
        ItemRemoved(AGroup->Item(i));
    m_groups.erase(it);
    Changed(true);
}

// This setter and the ones for sizes and indents below write into m_params, which Layout passes on
// to LayoutTiles. They ask for a new layout even when the value is the same, so several calls are
// best put between BeginUpdate and EndUpdate.
void TTileControl::SetOrientation(TTileOrientation AValue)
{
    m_params.Orientation = AValue;
    Changed(true);
}

void TTileControl::SetItemSize(int AValue)
{
    m_params.ItemSize = AValue;
    Changed(true);
}

void TTileControl::SetItemIndent(int AValue)
{
    m_params.ItemIndent = AValue;
    Changed(true);
}

void TTileControl::SetGroupIndent(int AValue)
{
    m_params.GroupIndent = AValue;
    Changed(true);
}

void TTileControl::SetIndentHorz(int AValue)
{
    m_params.IndentHorz = AValue;
    Changed(true);
}

void TTileControl::SetIndentVert(int AValue)
{
    m_params.IndentVert = AValue;
    Changed(true);
}

void TTileControl::SetCenterVert(bool AValue)
{
    m_params.CenterVert = AValue;
    Changed(true);
}

void TTileControl::SetItemExtent(int AWidth, int AHeight)
{
    m_params.ItemWidth = AWidth;
    m_params.ItemHeight = AHeight;
    Changed(true);
}

void TTileControl::SetScrollButtons(bool AValue)
{
    // The scroll buttons lie over the tiles and take no room from them, so no new layout is
    // needed.
    m_scrollButtons = AValue;
    Changed(false);
}

void TTileControl::SetHotTrackColor(QRgb AValue)
{
    m_hotTrackColor = AValue;
    Changed(false);
}

void TTileControl::SetDisabledColor(TColor AValue)
{
    m_disabledColor = AValue;
    Changed(false);
}

void TTileControl::SetDefaultTileColor(TColor AValue)
{
    m_defaultTileColor = AValue;
    Changed(false);
}

void TTileControl::SetTileFont(const TFont &AValue)
{
    m_font = AValue;
    Changed(false);
}

void TTileControl::SetTransparent(bool AValue)
{
    m_transparent = AValue;
    // The attributes keep Qt from filling the background, and paintEvent leaves out its own fill
    // for the same setting; both are needed for what lies behind to show through.
    setAttribute(Qt::WA_NoSystemBackground, AValue);
    setAttribute(Qt::WA_TranslucentBackground, AValue);
    Changed(false);
}

void TTileControl::SetAutoSize(bool AValue)
{
    m_autoSize = AValue;
    Changed(true);
}

void TTileControl::BeginUpdate()
{
    // Calls can be nested; only the EndUpdate that brings the count back to 0 has an effect. After
    // two calls here, the first EndUpdate leaves the count at 1 and nothing is laid out or
    // painted.
    ++m_updateCount;
}

void TTileControl::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the count cannot become negative.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_pendingLayout)
        Changed(true);
    else if (m_updateCount == 0)
        update();
}

// Two flags are kept for a layout change. m_layoutValid is cleared at once, so that a rectangle
// asked for during an update is worked out from the current tiles. m_pendingLayout remembers that
// Relayout, with its resizing and limiting of the scroll position, is still due when the update
// ends.
void TTileControl::Changed(bool ALayout)
{
    if (ALayout)
    {
        m_layoutValid = false;
        m_pendingLayout = true;
    }
    if (m_updateCount > 0)
        return;
    if (m_pendingLayout)
        Relayout();
    update();
}

// Drops the control's pointers to the tile without touching the lists, and is therefore also used
// for tiles that are only hidden or disabled.
void TTileControl::ItemRemoved(const TTileItem *AItem)
{
    if (m_hotItem == AItem)
        SetHotItem(nullptr);
    if (m_pressedItem == AItem)
        m_pressedItem = nullptr;
}

// Works the rectangles out on the first request after a change and keeps them until m_layoutValid
// is cleared. The returned reference is to the stored layout, so a later recalculation changes
// what it shows.
const TTileLayout &TTileControl::Layout() const
{
    if (!m_layoutValid)
    {
        std::vector<TTileLayoutGroup> groups;
        groups.reserve(m_groups.size());
        for (const auto &group : m_groups)
        {
            TTileLayoutGroup g;
            g.Visible = group->Visible();
            // Hidden tiles are passed along with their flag and not left out, so that positions in
            // the result match those in the group; ItemAt and paintEvent use the same indexes for
            // both.
            for (int i = 0; i < group->Count(); ++i)
                g.Items.emplace_back(group->Item(i)->Size(), group->Item(i)->Visible());
            groups.push_back(std::move(g));
        }
        TTileLayoutParams params = m_params;
        params.Area = size();
        m_layout = LayoutTiles(groups, params);
        m_layoutValid = true;
    }
    return m_layout;
}

void TTileControl::Relayout()
{
    // Cleared before the resize below, which can lead through resizeEvent back into this method.
    // The inner call finds the size already equal to the content when the layout has not changed
    // with it, and then does not resize again.
    m_pendingLayout = false;
    m_layoutValid = false;
    const TTileLayout &layout = Layout();
    // Only the scrolling axis follows the content; the other one stays as the parent set it.
    if (m_autoSize)
    {
        if (m_params.Orientation == TTileOrientation::toHorizontal && width() != layout.Content.width())
            resize(layout.Content.width(), height());
        else if (m_params.Orientation == TTileOrientation::toVertical && height() != layout.Content.height())
            resize(width(), layout.Content.height());
    }
    // The content may have become shorter than the place scrolled to. With content 900 wide in a
    // control of 600 the limit is 300, so a position of 400 goes back to 300.
    m_scrollPos = std::clamp(m_scrollPos, 0, ScrollMax());
}

void TTileControl::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The control's size is an input of the layout, so the stored rectangles no longer hold.
    // During an update the work is left to EndUpdate.
    m_layoutValid = false;
    if (m_updateCount > 0)
        m_pendingLayout = true;
    else
        Relayout();
}

// The part of the content that does not fit: 1000 pixels in a control of 600 give 400, and content
// that fits gives 0, which also turns off the wheel and the buttons.
int TTileControl::ScrollMax() const
{
    const TTileLayout &layout = Layout();
    if (m_params.Orientation == TTileOrientation::toHorizontal)
        return std::max(0, layout.Content.width() - width());
    return std::max(0, layout.Content.height() - height());
}

void TTileControl::SetScrollPos(int AValue)
{
    // Callers may pass any value, such as the position plus a whole step; it is limited here. The
    // layout stays valid, because its rectangles do not depend on the scroll position.
    const int value = std::clamp(AValue, 0, ScrollMax());
    if (value == m_scrollPos)
        return;
    m_scrollPos = value;
    update();
}

// Added to a content position this gives the place in the control, subtracted from a mouse
// position it gives the content position. Scrolled by 50, a tile at 200 is drawn at 150.
QPoint TTileControl::ContentOffset() const
{
    return m_params.Orientation == TTileOrientation::toHorizontal ? QPoint(-m_scrollPos, 0) : QPoint(0, -m_scrollPos);
}

int TTileControl::ScrollStep() const
{
    if (m_params.Orientation == TTileOrientation::toHorizontal)
        return m_params.ItemSize + m_params.ItemIndent;
    // One row and its gap. With the height of 40 and the indent of 4 that TTileBar sets, a step is
    // 44 pixels.
    return (m_params.ItemHeight > 0 ? m_params.ItemHeight : m_params.ItemSize) + m_params.ItemIndent;
}

bool TTileControl::ScrollButtonsShown() const
{
    return m_scrollButtons && ScrollMax() > 0;
}

// ADirection is -1 for the button at the start and 1 for the one at the end; each is a strip
// across the whole control.
QRect TTileControl::ScrollButtonRect(int ADirection) const
{
    if (m_params.Orientation == TTileOrientation::toHorizontal)
        return ADirection < 0 ? QRect(0, 0, ScrollButtonSize, height())
                              : QRect(width() - ScrollButtonSize, 0, ScrollButtonSize, height());
    return ADirection < 0 ? QRect(0, 0, width(), ScrollButtonSize)
                          : QRect(0, height() - ScrollButtonSize, width(), ScrollButtonSize);
}

// The tile's rectangle in the control's coordinates, as scrolled now. It is null for a null tile,
// one of another control, and one that has no place in the layout.
QRect TTileControl::GetItemRect(const TTileItem *AItem) const
{
    if (AItem == nullptr || AItem->Control() != this)
        return {};
    const TTileLayout &layout = Layout();
    const int g = AItem->Group()->Index();
    const int i = AItem->Index();
    if (g < 0 || i < 0 || size_t(g) >= layout.Items.size() || size_t(i) >= layout.Items[size_t(g)].size())
        return {};
    const QRect rect = layout.Items[size_t(g)][size_t(i)];
    return rect.isNull() ? rect : rect.translated(ContentOffset());
}

TTileItem *TTileControl::ItemAt(const QPoint &APoint) const
{
    const TTileLayout &layout = Layout();
    // The mouse point is moved into content coordinates once, instead of moving each rectangle.
    const QPoint point = APoint - ContentOffset();
    for (size_t g = 0; g < m_groups.size() && g < layout.Items.size(); ++g)
        for (size_t i = 0; i < layout.Items[g].size(); ++i)
            if (!layout.Items[g][i].isNull() && layout.Items[g][i].contains(point))
                return m_groups[g]->Item(int(i));
    return nullptr;
}

void TTileControl::SetHotItem(TTileItem *AItem)
{
    if (m_hotItem == AItem)
        return;
    TTileItem *old = m_hotItem;
    // The new tile is stored before the handler runs, so a handler that looks at the control sees
    // the new state. Either of its two arguments can be null.
    m_hotItem = AItem;
    update();
    if (OnHotItemChange)
        OnHotItemChange(old, AItem);
}

void TTileControl::mousePressEvent(QMouseEvent *AEvent)
{
    const QPoint point = AEvent->position().toPoint();
    if (AEvent->button() != Qt::LeftButton)
        return; // a right click neither clicks nor checks
    // The buttons are tested before the tiles because they are drawn over them; a press there
    // scrolls and does not reach the tile below.
    if (ScrollButtonsShown())
        for (int direction : {-1, 1})
            if (ScrollButtonRect(direction).contains(point))
            {
                SetScrollPos(m_scrollPos + direction * ScrollStep());
                return;
            }
    TTileItem *item = ItemAt(point);
    m_pressedItem = item != nullptr && item->Enabled() ? item : nullptr;
    update();
}

void TTileControl::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() != Qt::LeftButton)
        return;
    // The pressed tile is taken out before the click handlers run, so they find the control
    // without one. Had the tile been deleted, hidden or disabled since the press, ItemRemoved
    // would have cleared the pointer.
    TTileItem *pressed = m_pressedItem;
    m_pressedItem = nullptr;
    update();
    // It counts as a click only when the button is released over the tile it was pressed on;
    // moving off the tile first cancels it.
    if (pressed != nullptr && ItemAt(AEvent->position().toPoint()) == pressed && pressed->Enabled())
        ItemClicked(pressed);
}

void TTileControl::ItemClicked(TTileItem *AItem)
{
    // The tile's own handler runs first, then the control's. TTileBar overrides this method to
    // move the focus before both.
    if (AItem->OnClick)
        AItem->OnClick(AItem);
    if (OnItemClick)
        OnItemClick(AItem);
}

void TTileControl::mouseMoveEvent(QMouseEvent *AEvent)
{
    TTileItem *item = ItemAt(AEvent->position().toPoint());
    // A disabled tile counts as none, so moving onto one ends the hot state of the tile before.
    SetHotItem(item != nullptr && item->Enabled() ? item : nullptr);
}

void TTileControl::leaveEvent(QEvent *AEvent)
{
    QWidget::leaveEvent(AEvent);
    SetHotItem(nullptr);
}

void TTileControl::wheelEvent(QWheelEvent *AEvent)
{
    // A wheel that only reports sideways movement scrolls as well; the vertical value wins when
    // both are there.
    const int delta = AEvent->angleDelta().y() != 0 ? AEvent->angleDelta().y() : AEvent->angleDelta().x();
    if (delta == 0 || ScrollMax() == 0)
    {
        // An ignored event goes on to the parent, so a scrolling parent can use the wheel when
        // there is nothing to scroll here.
        AEvent->ignore();
        return;
    }
    // Each event moves one step whatever the size of its delta, and a negative delta moves towards
    // the end.
    SetScrollPos(m_scrollPos + (delta < 0 ? ScrollStep() : -ScrollStep()));
}

std::pair<QColor, QColor> TTileControl::FaceColors(const TTileItem &AItem) const
{
    const TColor begin = AItem.GradientBeginColor() == clDefault ? m_defaultTileColor : AItem.GradientBeginColor();
    // A missing end colour takes the begin colour already chosen. A tile with only a begin colour
    // thus gets two equal ones, which PaintItem fills flat without a gradient.
    const TColor end = AItem.GradientEndColor() == clDefault ? begin : AItem.GradientEndColor();
    return {TileColorToQColor(begin), TileColorToQColor(end)};
}

namespace {

// APixmap scaled to cover ARect (cut to it, centred, the aspect kept).
void DrawCovering(QPainter &APainter, const QPixmap &APixmap, const QRect &ARect)
{
    if (APixmap.isNull())
        return;
    // Expanding makes the picture at least as large as the area in both directions. A picture of
    // 300 x 100 on a tile of 150 x 150 becomes 450 x 150, and the clip cuts 150 pixels off each
    // side.
    const QSize scaled = APixmap.size().scaled(ARect.size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(ARect.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
    APainter.save();
    APainter.setClipRect(ARect);
    APainter.drawPixmap(target, APixmap);
    APainter.restore();
}

// Places a size in an area; a direction without a flag is centred. The + 1 is there because
// QRect::right() and bottom() name the last pixel: in an area from 0 with width 100, a width of 30
// aligned right starts at 99 + 1 - 30 = 70.
QRect Aligned(const QSize &ASize, const QRect &AArea, Qt::Alignment AAlignment)
{
    int x = AArea.left() + (AArea.width() - ASize.width()) / 2;
    if (AAlignment & Qt::AlignLeft)
        x = AArea.left();
    else if (AAlignment & Qt::AlignRight)
        x = AArea.right() + 1 - ASize.width();
    int y = AArea.top() + (AArea.height() - ASize.height()) / 2;
    if (AAlignment & Qt::AlignTop)
        y = AArea.top();
    else if (AAlignment & Qt::AlignBottom)
        y = AArea.bottom() + 1 - ASize.height();
    return QRect(QPoint(x, y), ASize);
}

// The caption broken into lines of at most AWidth pixels between words only; ALines and
// AWidths get each line's text (as broken) and ink width. False when a line is wider.
bool BreakCaption(const QString &ACaption, const QFont &AFont, int AWidth, bool AWrap, std::vector<QString> &ALines,
                  std::vector<int> &AWidths)
{
    ALines.clear();
    AWidths.clear();
    QTextLayout layout(ACaption, AFont);
    QTextOption option;
    // WordWrap does not break inside a word, so a word longer than AWidth makes its line too wide
    // and the result false.
    option.setWrapMode(AWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    bool fits = true;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the line is read, since it decides how much text the line
        // takes.
        line.setLineWidth(AWidth);
        ALines.push_back(ACaption.mid(line.textStart(), line.textLength()));
        // Rounded up, so that a line of 50.2 pixels counts as 51 and is not taken to fit into 50.
        const int width = int(std::ceil(line.naturalTextWidth()));
        AWidths.push_back(width);
        fits = fits && width <= AWidth;
    }
    layout.endLayout();
    return fits;
}

} // namespace

// Places the caption first, making its font smaller until it fits, and gives the glyph the room
// that is left. PaintItem draws from the result and does not measure anew.
TTileContentLayout TTileControl::ContentLayout(const TTileItem &AItem, const QRect &ARect) const
{
    TTileContentLayout result;
    const bool small = AItem.Size() == TTileItemSize::tisSmall;
    const int padding = small ? TTileContentLayout::SmallPadding : TTileContentLayout::Padding;
    const QRect inner = ARect.adjusted(padding, padding, -padding, -padding);
    const QPixmap &glyph = AItem.Glyph();
    const TTileItemText &text = AItem.Text1();
    result.Font = m_font.ToQFont();
    // A small tile with a glyph: the glyph alone.
    const bool captionShown = !text.Caption.isEmpty() && !(small && !glyph.isNull());
    int glyphRoom = 0;
    // While the font size is being sought, half of the glyph's height and the gap are kept free
    // for it. A glyph 48 high in an inner height of 80 keeps 24 plus the gap, and the caption has
    // to do with the rest.
    if (!glyph.isNull() && captionShown)
        glyphRoom = std::min(glyph.height(), inner.height()) / 2 + TTileContentLayout::GlyphGap;

    int top = inner.top();
    int bottom = inner.bottom() + 1;
    if (captionShown) {
        std::vector<QString> lines;
        std::vector<int> widths;
        QFont font = result.Font;
        // A font whose size is given in points reports -1 pixels; QFontInfo then supplies the real
        // pixel size to count down from.
        int pixelSize = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        int lineHeight = 0;
        // Tries one pixel less each time, breaking the lines anew, because a smaller font may also
        // need fewer lines. It ends when width and height both fit, or at MinCaptionPixelSize,
        // where the caption is taken as it is. Here "wide" means that every line fits the width;
        // Fits reports only that, not the height.
        for (;; --pixelSize) {
            font.setPixelSize(std::max(1, pixelSize));
            const QFontMetrics metrics(font);
            lineHeight = metrics.height();
            const bool wide = BreakCaption(text.Caption, font, inner.width(), text.WordWrap, lines, widths);
            const bool high = int(lines.size()) * lineHeight + glyphRoom > inner.height();
            if ((wide && !high) || pixelSize <= TTileContentLayout::MinCaptionPixelSize) {
                result.Fits = wide;
                break;
            }
        }
        // The lines were broken and measured with this font, so the text must be drawn with it too
        // and not with the control's font.
        result.Font = font;
        const int blockHeight = int(lines.size()) * lineHeight;
        // The caption stands at the bottom unless its alignment says top or middle.
        int y = inner.bottom() + 1 - blockHeight;
        if (text.Alignment & Qt::AlignTop)
            y = inner.top();
        else if (text.Alignment & Qt::AlignVCenter)
            y = inner.top() + (inner.height() - blockHeight) / 2;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Limited to the inner width, so that a line too wide at the smallest size starts at
            // the left edge instead of being shifted out of the tile by centring or right
            // alignment.
            const int width = std::min(widths[i], inner.width());
            int x = inner.left();
            if (text.Alignment & Qt::AlignHCenter)
                x = inner.left() + (inner.width() - width) / 2;
            else if (text.Alignment & Qt::AlignRight)
                x = inner.right() + 1 - width;
            result.LineTexts.push_back(lines[i]);
            result.Lines.push_back(QRect(x, y + int(i) * lineHeight, width, lineHeight));
        }
        if (!result.Lines.empty()) {
            // The glyph gets the part below a caption at the top; for a caption at the bottom or
            // in the middle it gets the part above.
            if (text.Alignment & Qt::AlignTop)
                top = result.Lines.back().bottom() + 1 + TTileContentLayout::GlyphGap;
            else
                bottom = result.Lines.front().top() - TTileContentLayout::GlyphGap;
            // Only tiles with pictures are shaded, since plain faces do not disturb the text. The
            // shade spans the tile's full width and runs from half the padding above the first
            // line to the bottom edge.
            if (!AItem.Frames().empty())
                result.Shade = QRect(QPoint(ARect.left(), result.Lines.front().top() - padding / 2),
                                     QPoint(ARect.right(), ARect.bottom()));
        }
    }
    if (!glyph.isNull()) {
        // When the caption leaves no room, bottom can lie above top; the area then has height 0,
        // the glyph is scaled to nothing, and the isEmpty test leaves it out.
        const QRect area(QPoint(inner.left(), top), QPoint(inner.right(), std::max(top, bottom) - 1));
        QSize size = glyph.size();
        // A glyph is only made smaller, never larger: 64 x 64 in an area of 100 x 32 becomes 32 x
        // 32, while 16 x 16 stays as it is.
        if (size.width() > area.width() || size.height() > area.height())
            size = size.scaled(area.size().expandedTo(QSize(0, 0)), Qt::KeepAspectRatio);
        if (!size.isEmpty())
            result.Glyph = Aligned(size, area, AItem.GlyphAlignment());
    }
    return result;
}

void TTileControl::PaintItem(QPainter &APainter, const TTileItem &AItem, QRect ARect) const
{
    // Face
    if (!AItem.Enabled())
        APainter.fillRect(ARect, TileColorToQColor(m_disabledColor));
    else
    {
        // A virtual call, through which TTileBar gives the focused tile another face.
        const auto [begin, end] = FaceColors(AItem);
        if (begin == end)
            APainter.fillRect(ARect, begin);
        else
        {
            QLinearGradient gradient(ARect.topLeft(), ARect.bottomLeft());
            gradient.setColorAt(0, begin);
            gradient.setColorAt(1, end);
            APainter.fillRect(ARect, gradient);
        }
    }
    // Frames
    if (!AItem.Frames().empty())
    {
        const int index = AItem.FrameIndex();
        DrawCovering(APainter, AItem.Frames()[size_t(index)], ARect);
        if (AItem.Fading())
        {
            APainter.save();
            // The next picture is drawn over the current one with growing opacity, so at the end
            // of the fade it covers it fully, and FrameTimer can change the index without a
            // visible jump.
            APainter.setOpacity(AItem.FadeProgress());
            DrawCovering(APainter, AItem.Frames()[size_t(index + 1) % AItem.Frames().size()], ARect);
            APainter.restore();
        }
    }
    // Border
    if (AItem.BorderColor() != clNone)
    {
        APainter.setPen(TileColorToQColor(AItem.BorderColor()));
        APainter.setBrush(Qt::NoBrush);
        APainter.drawRect(ARect.adjusted(0, 0, -1, -1));
    }
    // Laid out in the rectangle passed in, so text and glyph follow when a subclass makes the tile
    // smaller.
    const TTileContentLayout content = ContentLayout(AItem, ARect);
    // Shade behind the text over pictures
    if (!content.Shade.isNull())
        APainter.fillRect(content.Shade, QColor(0, 0, 0, 0x8C));
    // Glyph
    if (!content.Glyph.isNull()) {
        APainter.save();
        APainter.setRenderHint(QPainter::SmoothPixmapTransform);
        APainter.drawPixmap(content.Glyph, AItem.Glyph());
        APainter.restore();
    }
    // Text, line by line as laid out
    if (!content.Lines.empty()) {
        APainter.save();
        APainter.setFont(content.Font);
        APainter.setPen(TileColorToQColor(AItem.Text1().Color));
        APainter.setClipRect(ARect);
        // drawText takes the y of the baseline, not of the top edge, so the ascent is added to
        // each line's top. The blanks left at the ends of broken lines are trimmed before drawing.
        const int ascent = QFontMetrics(content.Font).ascent();
        for (size_t i = 0; i < content.Lines.size(); ++i)
            APainter.drawText(QPoint(content.Lines[i].left(), content.Lines[i].top() + ascent),
                              content.LineTexts[i].trimmed());
        APainter.restore();
    }
    // Check mark
    if (AItem.Checked())
    {
        // The white corner is 24 pixels at most and no more than half the tile: a tile of 120 x 40
        // gets 20.
        const int side = std::min({24, ARect.width() / 2, ARect.height() / 2});
        QPainterPath corner;
        corner.moveTo(ARect.right() + 1 - side, ARect.top());
        corner.lineTo(ARect.right() + 1, ARect.top());
        corner.lineTo(ARect.right() + 1, ARect.top() + side);
        corner.closeSubpath();
        APainter.save();
        APainter.setRenderHint(QPainter::Antialiasing);
        APainter.fillPath(corner, Qt::white);
        // The mark has the colour of the face, so it looks cut out of the white corner.
        QPen pen(AItem.Enabled() ? FaceColors(AItem).first : TileColorToQColor(m_disabledColor));
        pen.setWidthF(std::max(1.5, side / 12.0));
        APainter.setPen(pen);
        const QPointF origin(ARect.right() + 1 - side / 2.0, ARect.top());
        // The points of the mark are given for a corner of 24 and scaled with it. At 24 a unit is
        // 1 pixel and the pen 2 wide; at 12 a unit is 0.5, and the pen is held at 1.5 so that it
        // stays visible.
        const double unit = side / 24.0;
        APainter.drawPolyline(QPolygonF{origin + QPointF(1 * unit, 5 * unit), origin + QPointF(4 * unit, 8 * unit),
                                        origin + QPointF(10 * unit, 2 * unit)});
        APainter.restore();
    }
    // Hot-track frame, at full opacity
    if (&AItem == m_hotItem)
    {
        // The alpha byte is set to full, so a colour given without one does not come out
        // transparent.
        QPen pen(QColor::fromRgb(m_hotTrackColor | 0xFF000000U));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        APainter.setPen(pen);
        APainter.setBrush(Qt::NoBrush);
        // A pen of 2 pixels reaches 1 pixel to each side of its line; moved in by 1, the frame
        // lies wholly inside the tile.
        APainter.drawRect(QRectF(ARect).adjusted(1, 1, -1, -1));
    }
}

void TTileControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_transparent)
        painter.fillRect(rect(), palette().color(QPalette::Window));
    const TTileLayout &layout = Layout();
    const QPoint offset = ContentOffset();
    for (size_t g = 0; g < m_groups.size() && g < layout.Items.size(); ++g)
        for (size_t i = 0; i < layout.Items[g].size(); ++i)
        {
            const QRect rect = layout.Items[g][i];
            if (rect.isNull())
                continue;
            const QRect placed = rect.translated(offset);
            // Tiles scrolled out of view are skipped, which saves laying out their captions.
            if (!placed.intersects(this->rect()))
                continue;
            PaintItem(painter, *m_groups[g]->Item(int(i)), placed);
        }
    // Drawn after the tiles, as the buttons lie over them. At either end of the content the button
    // that would lead further is left out.
    if (ScrollButtonsShown())
    {
        painter.setRenderHint(QPainter::Antialiasing);
        for (int direction : {-1, 1})
        {
            if ((direction < 0 && m_scrollPos == 0) || (direction > 0 && m_scrollPos >= ScrollMax()))
                continue;
            const QRect button = ScrollButtonRect(direction);
            painter.fillRect(button, QColor(0, 0, 0, 0x60));
            const QPointF c = QRectF(button).center();
            const double a = 5;
            QPolygonF arrow;
            // The tip points in the scroll direction: for direction 1 it is 5 pixels past the
            // centre and the base 5 before it, with corners 10 to each side.
            if (m_params.Orientation == TTileOrientation::toHorizontal)
                arrow << c + QPointF(direction * a, 0) << c + QPointF(-direction * a, -2 * a)
                      << c + QPointF(-direction * a, 2 * a);
            else
                arrow << c + QPointF(0, direction * a) << c + QPointF(-2 * a, -direction * a)
                      << c + QPointF(2 * a, -direction * a);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawPolygon(arrow);
        }
    }
}

// ----- TTileBar -------------------------------------------------------------------------

TTileBar::TTileBar(QWidget *AParent) : TTileControl(AParent)
{
    // The update block makes the setters below cause one layout instead of one each.
    BeginUpdate();
    SetOrientation(TTileOrientation::toVertical);
    SetIndentHorz(3);
    SetIndentVert(8);
    SetItemIndent(4);
    SetGroupIndent(8);
    SetItemExtent(120, 40);
    EndUpdate();
    setFocusPolicy(Qt::StrongFocus);
}

void TTileBar::SetPressAnimation(bool AValue)
{
    m_pressAnimation = AValue;
    update();
}

void TTileBar::SetFocusedColor(TColor AValue)
{
    m_focusedColor = AValue;
    update();
}

// Visible and enabled tiles in the order of groups and of tiles within them; Left and Right in
// keyPressEvent move along this list.
std::vector<TTileItem *> TTileBar::FocusableItems() const
{
    std::vector<TTileItem *> items;
    for (int g = 0; g < GroupCount(); ++g)
    {
        if (!Group(g)->Visible())
            continue;
        for (int i = 0; i < Group(g)->Count(); ++i)
            if (Group(g)->Item(i)->Visible() && Group(g)->Item(i)->Enabled())
                items.push_back(Group(g)->Item(i));
    }
    return items;
}

TTileItem *TTileBar::FocusedItem() const
{
    const std::vector<TTileItem *> items = FocusableItems();
    // A stored tile may have been deleted, hidden or disabled since. The pointer is only compared
    // with the current tiles, not followed, and is forgotten when it is not among them.
    if (std::find(items.begin(), items.end(), m_focusedItem) == items.end())
        m_focusedItem = nullptr;
    return m_focusedItem;
}

void TTileBar::SetFocusedItem(TTileItem *AItem)
{
    const std::vector<TTileItem *> items = FocusableItems();
    // Null and tiles that cannot have the focus are ignored, so the focus cannot be taken away
    // with this method.
    if (std::find(items.begin(), items.end(), AItem) == items.end() || AItem == m_focusedItem)
        return;
    m_focusedItem = AItem;
    update();
}

void TTileBar::ItemClicked(TTileItem *AItem)
{
    // The focus moves first, so the click handlers already see the clicked tile as the focused
    // one.
    SetFocusedItem(AItem);
    TTileControl::ItemClicked(AItem);
}

void TTileBar::keyPressEvent(QKeyEvent *AEvent)
{
    TTileItem *focused = FocusedItem();
    const std::vector<TTileItem *> items = FocusableItems();
    const bool arrow = AEvent->key() == Qt::Key_Left || AEvent->key() == Qt::Key_Right ||
                       AEvent->key() == Qt::Key_Up || AEvent->key() == Qt::Key_Down;
    if (focused == nullptr)
    {
        // The first arrow key focuses the first tile.
        if (arrow && !items.empty())
        {
            SetFocusedItem(items.front());
            AEvent->accept();
        }
        else
            TTileControl::keyPressEvent(AEvent);
        return;
    }
    // FocusedItem has just confirmed that the tile is in this list, so the search finds it.
    const auto position = std::find(items.begin(), items.end(), focused) - items.begin();
    switch (AEvent->key())
    {
    case Qt::Key_Left:
        // At the first tile, as at the last one for Right, the focus stays, but the key still
        // counts as used.
        if (position > 0)
            SetFocusedItem(items[size_t(position - 1)]);
        break;
    case Qt::Key_Right:
        if (size_t(position + 1) < items.size())
            SetFocusedItem(items[size_t(position + 1)]);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    {
        // The nearest tile of the next row in that direction.
        const QRect from = GetItemRect(focused);
        const bool down = AEvent->key() == Qt::Key_Down;
        TTileItem *best = nullptr;
        std::pair<int, int> bestDistance{std::numeric_limits<int>::max(), 0};
        for (TTileItem *item : items)
        {
            const QRect to = GetItemRect(item);
            // The gap between the rows; tiles of the same row or on the other side give 0 or less
            // and drop out. With tiles 40 high and 4 apart, a row ends at 39 and the next begins
            // at 44, which gives 5.
            const int dy = down ? to.top() - from.bottom() : from.top() - to.bottom();
            if (dy <= 0)
                continue;
            // Pairs compare by the row gap first and by the distance of the centres second. Of two
            // tiles in the next row, (5, 0) beats (5, 124), and both beat any tile of a row
            // further on.
            const std::pair<int, int> distance{dy, std::abs(to.center().x() - from.center().x())};
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = item;
            }
        }
        if (best != nullptr)
            SetFocusedItem(best);
        break;
    }
    case Qt::Key_Space:
        // OnItemCheck is raised for the key only; a call of SetChecked from code does not raise
        // it.
        focused->SetChecked(!focused->Checked());
        if (OnItemCheck)
            OnItemCheck(focused);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The base method is called directly, because this tile already has the focus.
        TTileControl::ItemClicked(focused);
        break;
    default:
        TTileControl::keyPressEvent(AEvent);
        // Returns before the accept below, so the base class decides what becomes of other keys.
        return;
    }
    AEvent->accept();
}

std::pair<QColor, QColor> TTileBar::FaceColors(const TTileItem &AItem) const
{
    // Both ends get the same colour, so the focused tile is painted flat whatever gradient it has,
    // and its check mark takes that colour too.
    if (&AItem == FocusedItem())
        return {TileColorToQColor(m_focusedColor), TileColorToQColor(m_focusedColor)};
    return TTileControl::FaceColors(AItem);
}

void TTileBar::PaintItem(QPainter &APainter, const TTileItem &AItem, QRect ARect) const
{
    // Only the painted rectangle shrinks, by PressInset on each side. The mouse still works with
    // the full rectangle of the layout, so a press near the edge is not lost.
    if (m_pressAnimation && &AItem == PressedItem())
        ARect.adjust(PressInset, PressInset, -PressInset, -PressInset);
    TTileControl::PaintItem(APainter, AItem, ARect);
}
