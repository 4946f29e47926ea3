#pragma once

#include "platform/core/Clock.h"
#include "platform/core/Color.h"
#include "platform/ui/Font.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// No colour: a tile whose border colour is clNone has no border.
inline constexpr TColor clNone = 0x1FFFFFFF;

// The size of a tile, in cells of the regular tile's side: small a quarter of a cell (four
// share one cell), regular one cell, large two cells side by side, extra large two by two.
enum class TTileItemSize { tisSmall, tisRegular, tisLarge, tisExtraLarge };

// How groups stand: left to right, their tiles filling columns top to bottom (the tile
// control), or top to bottom, their tiles filling rows left to right (the tile bar).
enum class TTileOrientation { toHorizontal, toVertical };

// ---------------------------------------------------------------------------------------
// Layout

struct TTileLayoutGroup
{
    bool Visible = true;
    // The tiles in order: their size and visibility.
    std::vector<std::pair<TTileItemSize, bool>> Items;
};

struct TTileLayoutParams
{
    TTileOrientation Orientation = TTileOrientation::toHorizontal;
    // The side of a regular tile (a cell), and the gap between two cells.
    int ItemSize = 120;
    int ItemIndent = 10;
    // The gap between two groups.
    int GroupIndent = 56;
    // The margin left and right, and top and bottom, of the content.
    int IndentHorz = 0;
    int IndentVert = 0;
    // Horizontal form: the block of groups centred in the height (never above IndentVert).
    bool CenterVert = false;
    // Vertical form: the size of every tile (0: ItemSize).
    int ItemWidth = 0;
    int ItemHeight = 0;
    // The control's client size. The horizontal form reads only its height, the vertical
    // form only its width.
    QSize Area;
};

struct TTileLayout
{
    // Per group, per tile: its bounds in content coordinates (null for a hidden tile or a
    // tile of a hidden group).
    std::vector<std::vector<QRect>> Items;
    // Per group: the bounds of its tiles together (null for a hidden group or one without
    // visible tiles).
    std::vector<QRect> Groups;
    // The extent of the content with its indents: the auto-size width of the horizontal
    // form, the auto-size height of the vertical one.
    QSize Content;
    // Horizontal form: the rows of cells a group column holds. Vertical form: the tiles per row.
    int Lines = 0;
};

// Where every tile stands; a pure function of the groups and the parameters.
//
// Horizontal form. A column holds Lines = (Area height − 2 × IndentVert + ItemIndent) div
// (ItemSize + ItemIndent) cells, at least 1 (at least 2 in a group with an extra-large tile).
// Groups stand left to right, GroupIndent apart, starting at IndentHorz; hidden groups and
// groups without visible tiles take no room. A group places its visible tiles in order, each
// at the first free place, in column order (top to bottom, then the next column to the
// right), that is not before the place of the tile placed before it: a regular tile takes
// one cell, a large tile that cell and the one right of it, an extra-large tile a square of
// two by two. A small tile takes a quarter of a cell, (ItemSize − ItemIndent) div 2 square:
// consecutive small tiles share one cell in reading order (top left, top right, bottom left,
// bottom right); any other tile closes a shared cell. A group is as wide as its columns;
// the tiles stand at IndentVert from the top, or, with CenterVert, the block of the highest
// group is centred in the height.
//
// Vertical form. Every visible tile is ItemWidth × ItemHeight; a row holds (Area width −
// 2 × IndentHorz + ItemIndent) div (ItemWidth + ItemIndent) tiles, at least 1. Groups stand
// top to bottom, GroupIndent apart, starting at IndentVert; tiles fill the rows of their
// group left to right from IndentHorz.
TTileLayout LayoutTiles(const std::vector<TTileLayoutGroup> &AGroups, const TTileLayoutParams &AParams);

// ---------------------------------------------------------------------------------------
// Tiles

class TTileControl;
class TTileGroup;
class TTileItem;

// A text of a tile: drawn in the tile's rectangle less its padding (8 pixels; 4 on a small
// tile), in the control's font; with WordWrap it breaks between words only (a hyphen is a
// place to break: "exe-" / "files"), never inside a word. See TTileContentLayout.
struct TTileItemText
{
    QString Caption;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignBottom;
    TColor Color = clWhite;
    bool WordWrap = false;

    friend bool operator==(const TTileItemText &, const TTileItemText &) = default;
};

// Where a tile's glyph and first text stand (TTileControl::ContentLayout), in the
// coordinates of the tile rectangle it was made for:
// - The caption takes the lines it needs at the bottom (top, centre) of the padded area, each
//   line placed by the text's horizontal alignment. When a single word is wider than the
//   text width, or the lines do not fit in the height (leaving the glyph at least half its
//   height), the caption's font steps down one pixel at a time, to MinCaptionPixelSize at
//   the least.
// - The glyph stands in the space the caption leaves (above bottom-aligned lines, below
//   top-aligned ones), placed by GlyphAlignment, scaled down (never up) when it does not fit;
//   it never overlaps the caption.
// - A small tile with a glyph shows its glyph alone (its caption is left to the hint that the
//   tile's owner shows below it); a small tile without a glyph shows its caption.
// - Over pictures (a tile with frames) the lines stand on a shade (Shade: the tile's width,
//   from above the first line to the bottom), so that the white text is read over any
//   picture.
struct TTileContentLayout
{
    static constexpr int Padding = 8;
    static constexpr int SmallPadding = 4;
    // The smallest pixel size a caption steps down to; a word that is wider even then is cut
    // at the tile's edge.
    static constexpr int MinCaptionPixelSize = 9;
    // The gap between the glyph and the caption's lines.
    static constexpr int GlyphGap = 2;

    QRect Glyph; // null: no glyph drawn
    QFont Font;  // the caption's font
    // The caption's lines in order: their text as broken (trailing blanks kept, so the lines
    // joined give the caption), and the rectangle of their ink (the text width without the
    // trailing blanks, one line high).
    QStringList LineTexts;
    std::vector<QRect> Lines;
    QRect Shade; // null: no shade
    // Whether every line fits the text width (false only when even the smallest size did not).
    bool Fits = true;
};

// One tile. Every change repaints its control (or lays it out again, for Size and Visible).
//
// Frames: a tile with two or more frames shows each for FrameInterval milliseconds, then
// fades into the next during FadeTime milliseconds (the next drawn over it with an opacity
// rising from 0 to 1), and starts over with the first after the last. The frames cover the
// tile's face above its gradient, below its glyph and texts. They run on the injectable
// clock's timer (TClockTimer), redrawn every FadeStep milliseconds while fading, and only
// while the tile is visible and its animation is not suspended.
class TTileItem
{
public:
    static constexpr int64_t FrameInterval = 5000;
    static constexpr int64_t FadeTime = 1000;
    static constexpr int64_t FadeStep = 40;

    using TClickEvent = std::function<void(TTileItem *Sender)>;

    ~TTileItem();
    TTileItem(const TTileItem &) = delete;
    TTileItem &operator=(const TTileItem &) = delete;

    TTileGroup *Group() const { return m_group; }
    TTileControl *Control() const;
    int Index() const;

    TTileItemSize Size() const { return m_size; }
    void SetSize(TTileItemSize AValue);

    const TTileItemText &Text1() const { return m_text1; }
    void SetText1(const TTileItemText &AValue);
    // Sets the first text's caption only.
    void SetCaption(const QString &AValue);

    // Drawn at its natural size, placed by GlyphAlignment inside the padding (centred).
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap &AValue);
    Qt::Alignment GlyphAlignment() const { return m_glyphAlignment; }
    void SetGlyphAlignment(Qt::Alignment AValue);

    // The face runs from the begin colour at the top to the end colour at the bottom.
    // clDefault stands for the control's DefaultTileColor.
    TColor GradientBeginColor() const { return m_gradientBegin; }
    void SetGradientBeginColor(TColor AValue);
    TColor GradientEndColor() const { return m_gradientEnd; }
    void SetGradientEndColor(TColor AValue);
    // A one-pixel frame inside the tile; clNone (the default) draws none.
    TColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(TColor AValue);

    bool Checked() const { return m_checked; }
    void SetChecked(bool AValue);
    // A disabled tile is drawn on a flat face of the control's DisabledColor and ignores
    // the mouse and the keys.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool AValue);
    // A hidden tile takes no room.
    bool Visible() const { return m_visible; }
    void SetVisible(bool AValue);
    intptr_t Tag() const { return m_tag; }
    void SetTag(intptr_t AValue) { m_tag = AValue; }

    const std::vector<QPixmap> &Frames() const { return m_frames; }
    // Replaces the frames and starts over with the first.
    void SetFrames(std::vector<QPixmap> AFrames);
    // The frame shown (the one faded from while fading); -1 without frames.
    int FrameIndex() const { return m_frames.empty() ? -1 : m_frameIndex; }
    // The opacity of the next frame while fading (0 to 1); 0 when not fading.
    double FadeProgress() const;
    bool Fading() const { return m_fadeStart >= 0; }
    // Suspending stops the frames where they are (a fade in progress is dropped, the frame
    // shown stays); resuming shows it for a full FrameInterval again. Suspends do not nest.
    void SuspendAnimation();
    void ResumeAnimation();
    bool AnimationSuspended() const { return m_suspended; }

    // Raised by a left click on the enabled tile (and by Enter on the focused tile of the
    // tile bar), before the control's OnItemClick.
    TClickEvent OnClick;

private:
    friend class TTileGroup;
    friend class TTileControl;
    TTileItem(TTileGroup *AGroup, TTileItemSize ASize);

    void Changed(bool ALayout);
    // Starts or stops the frame timer by the tile's state.
    void UpdateAnimation();
    void FrameTimer();

    TTileGroup *m_group;
    TTileItemSize m_size;
    TTileItemText m_text1;
    QPixmap m_glyph;
    Qt::Alignment m_glyphAlignment = Qt::AlignCenter;
    TColor m_gradientBegin = clDefault;
    TColor m_gradientEnd = clDefault;
    TColor m_borderColor = clNone;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    intptr_t m_tag = 0;
    std::vector<QPixmap> m_frames;
    int m_frameIndex = 0;
    int64_t m_fadeStart = -1; // tick count the fade began at; -1 when not fading
    bool m_suspended = false;
    TClockTimer m_frameTimer;
};

// A group of tiles, in order.
class TTileGroup
{
public:
    ~TTileGroup();
    TTileGroup(const TTileGroup &) = delete;
    TTileGroup &operator=(const TTileGroup &) = delete;

    TTileControl *Control() const { return m_control; }
    int Index() const;

    // A new tile at the end of the group.
    TTileItem *CreateItem(TTileItemSize ASize = TTileItemSize::tisRegular);
    // Removes and destroys the tile (no-op for a tile of another group).
    void DeleteItem(TTileItem *AItem);
    // Removes and destroys every tile.
    void Clear();
    int Count() const { return int(m_items.size()); }
    TTileItem *Item(int AIndex) const { return m_items.at(size_t(AIndex)).get(); }

    // A hidden group and its tiles take no room.
    bool Visible() const { return m_visible; }
    void SetVisible(bool AValue);

private:
    friend class TTileControl;
    explicit TTileGroup(TTileControl *AControl);

    TTileControl *m_control;
    std::vector<std::unique_ptr<TTileItem>> m_items;
    bool m_visible = true;
};

// A control of tiles in groups (see LayoutTiles for where they stand).
//
// Look of a tile: its gradient (a flat face of DisabledColor when disabled), its frames,
// its border, its glyph and first text; a checked tile carries a white triangle with a check
// mark in its top-right corner; the hot tile (the enabled tile under the mouse) is framed,
// 2 pixels wide, in HotTrackColor drawn at full opacity (the colour's alpha is not applied).
// In the tile-bar form (TTileBar) the focused tile's face is FocusedColor, and a pressed
// tile is drawn inset by PressInset pixels while PressAnimation is on.
//
// Mouse: a left press and release on the same enabled tile raises its OnClick, then
// OnItemClick. A right click does nothing (never toggles Checked). Moving the mouse tracks
// the hot tile and raises OnHotItemChange. With ScrollButtons on and the content wider (in
// the vertical form: higher) than the control, arrow buttons of ScrollButtonSize pixels at
// the two ends scroll by one cell; the mouse wheel scrolls too.
//
// The control has Qt's focus policy (StrongFocus unless set otherwise; the tile menu sets
// NoFocus, which keeps Tab off it while code can still give it the focus). Tiles never take
// the focus themselves; only the tile bar keeps a focused tile for its keys.
class TTileControl : public QWidget
{
public:
    using TItemEvent = std::function<void(TTileItem *AItem)>;
    using THotItemEvent = std::function<void(TTileItem *AOld, TTileItem *ANew)>;

    static constexpr int ScrollButtonSize = 20;
    static constexpr int PressInset = 3;

    explicit TTileControl(QWidget *AParent = nullptr);
    ~TTileControl() override;

    // ----- groups
    TTileGroup *CreateGroup();
    void DeleteGroup(TTileGroup *AGroup);
    int GroupCount() const { return int(m_groups.size()); }
    TTileGroup *Group(int AIndex) const { return m_groups.at(size_t(AIndex)).get(); }

    // ----- settings (each change lays the tiles out again)
    TTileOrientation Orientation() const { return m_params.Orientation; }
    void SetOrientation(TTileOrientation AValue);
    // The regular tile's side (120).
    int ItemSize() const { return m_params.ItemSize; }
    void SetItemSize(int AValue);
    // The gap between tiles (10).
    int ItemIndent() const { return m_params.ItemIndent; }
    void SetItemIndent(int AValue);
    // The gap between groups (56).
    int GroupIndent() const { return m_params.GroupIndent; }
    void SetGroupIndent(int AValue);
    // The margins of the content (0).
    int IndentHorz() const { return m_params.IndentHorz; }
    void SetIndentHorz(int AValue);
    int IndentVert() const { return m_params.IndentVert; }
    void SetIndentVert(int AValue);
    // The content centred in the height (off).
    bool CenterVert() const { return m_params.CenterVert; }
    void SetCenterVert(bool AValue);
    // Arrow buttons when the groups do not fit (on).
    bool ScrollButtons() const { return m_scrollButtons; }
    void SetScrollButtons(bool AValue);
    // The frame of the hot tile, as ARGB (0xAARRGGBB; white).
    QRgb HotTrackColor() const { return m_hotTrackColor; }
    void SetHotTrackColor(QRgb AValue);
    // The face of a disabled tile (0x808080).
    TColor DisabledColor() const { return m_disabledColor; }
    void SetDisabledColor(TColor AValue);
    // The face of a tile whose gradient colours are clDefault (0xD77800).
    TColor DefaultTileColor() const { return m_defaultTileColor; }
    void SetDefaultTileColor(TColor AValue);
    // The tiles' font ("Segoe UI", height -13).
    const TFont &TileFont() const { return m_font; }
    void SetTileFont(const TFont &AValue);
    // Transparent: nothing is drawn behind the tiles (off: the palette's window colour).
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool AValue);
    // Auto-size: the width (vertical form: the height) follows the content (off).
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool AValue);

    // Changes between BeginUpdate and the matching EndUpdate are laid out and drawn once, at
    // the EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updateCount > 0; }

    // ----- tiles on screen
    // The tile's bounds in the control's client coordinates (scrolling included); null for
    // a hidden tile or a tile of another control.
    QRect GetItemRect(const TTileItem *AItem) const;
    // The visible tile at a point of the client area (disabled ones included); none there.
    TTileItem *ItemAt(const QPoint &APoint) const;
    // The enabled tile under the mouse.
    TTileItem *HotItem() const { return m_hotItem; }
    const TTileLayout &Layout() const;
    // Where the glyph and the first text of the tile stand when it is drawn in ARect.
    TTileContentLayout ContentLayout(const TTileItem &AItem, const QRect &ARect) const;
    // The content's scroll position in pixels, and its range.
    int ScrollPos() const { return m_scrollPos; }
    void SetScrollPos(int AValue);
    int ScrollMax() const;

    TItemEvent OnItemClick;
    THotItemEvent OnHotItemChange;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;

    // Vertical-form settings, used by TTileBar.
    void SetItemExtent(int AWidth, int AHeight);
    int ItemExtentWidth() const { return m_params.ItemWidth; }
    int ItemExtentHeight() const { return m_params.ItemHeight; }

    // Paints one tile in ARect (the tile bar adds its focused face and press inset).
    virtual void PaintItem(QPainter &APainter, const TTileItem &AItem, QRect ARect) const;
    // The face colour of an enabled tile at its top and bottom.
    virtual std::pair<QColor, QColor> FaceColors(const TTileItem &AItem) const;
    // A click on an enabled tile (after its press and release).
    virtual void ItemClicked(TTileItem *AItem);
    TTileItem *PressedItem() const { return m_pressedItem; }

private:
    friend class TTileItem;
    friend class TTileGroup;

    // A tile or group changed: lay out again (ALayout) or only repaint.
    void Changed(bool ALayout);
    void ItemRemoved(const TTileItem *AItem);
    void Relayout();
    void SetHotItem(TTileItem *AItem);
    // The scroll buttons shown (none when everything fits or they are off).
    bool ScrollButtonsShown() const;
    QRect ScrollButtonRect(int ADirection) const;
    int ScrollStep() const;
    QPoint ContentOffset() const;

    std::vector<std::unique_ptr<TTileGroup>> m_groups;
    TTileLayoutParams m_params;
    mutable TTileLayout m_layout;
    mutable bool m_layoutValid = false;
    bool m_scrollButtons = true;
    QRgb m_hotTrackColor = 0xFFFFFFFF;
    TColor m_disabledColor = 0x808080;
    TColor m_defaultTileColor = 0xD77800;
    TFont m_font;
    bool m_transparent = false;
    bool m_autoSize = false;
    int m_updateCount = 0;
    bool m_pendingLayout = false;
    int m_scrollPos = 0;
    TTileItem *m_hotItem = nullptr;
    TTileItem *m_pressedItem = nullptr;
};

// The tile-bar form of the control: groups top to bottom, every tile ItemWidth ×
// ItemHeight, horizontal indent 3, vertical indent 8, item indent 4 (the login frame's),
// StrongFocus.
//
// It keeps a focused tile, whose face is drawn in FocusedColor: none at first (and again
// when the focused tile is hidden, disabled or deleted), the first enabled visible tile at
// the first arrow key, a tile clicked, or the one code sets. Left and Right move it to the previous and next tile, Up and Down to the nearest tile of the
// row above and below; it stops at the ends (no cycling). Space checks or unchecks the
// focused tile and raises OnItemCheck (check mode multiple: other tiles keep their state);
// Enter clicks it. A click on a tile focuses it.
class TTileBar : public TTileControl
{
public:
    explicit TTileBar(QWidget *AParent = nullptr);

    int ItemWidth() const { return ItemExtentWidth(); }
    void SetItemWidth(int AValue) { SetItemExtent(AValue, ItemExtentHeight()); }
    int ItemHeight() const { return ItemExtentHeight(); }
    void SetItemHeight(int AValue) { SetItemExtent(ItemExtentWidth(), AValue); }

    // Press animation (on): the pressed tile drawn inset.
    bool PressAnimation() const { return m_pressAnimation; }
    void SetPressAnimation(bool AValue);
    // The face of the focused tile (0xFFAC59 as the login frame sets it).
    TColor FocusedColor() const { return m_focusedColor; }
    void SetFocusedColor(TColor AValue);

    // The focused tile; none when it is no longer visible and enabled.
    TTileItem *FocusedItem() const;
    // Focuses an enabled visible tile of this control (ignored otherwise).
    void SetFocusedItem(TTileItem *AItem);

    // A tile checked or unchecked by the keyboard.
    TItemEvent OnItemCheck;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void PaintItem(QPainter &APainter, const TTileItem &AItem, QRect ARect) const override;
    std::pair<QColor, QColor> FaceColors(const TTileItem &AItem) const override;
    void ItemClicked(TTileItem *AItem) override;

private:
    // The enabled visible tiles in order.
    std::vector<TTileItem *> FocusableItems() const;

    bool m_pressAnimation = true;
    TColor m_focusedColor = 0xFFAC59;
    mutable TTileItem *m_focusedItem = nullptr;
};

// The Qt colour of a TColor (system colours through the application's palette).
QColor TileColorToQColor(TColor AColor);
