#pragma once

#include "platform/core/Clock.h"
#include "platform/core/Set.h"
#include "platform/ui/CaptionBand.h"
#include "platform/ui/Font.h"

#include <QCursor>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TCustomCaptionButton;

// A party in the events of its form's caption band (platform/ui/CaptionBand.h), owned by the
// form (a child object of it). The components of one form see each event of the band in the
// order of the hook list: pre-processing from the last registered to the first, the band's
// own handling unless one marked the event handled, post-processing from the first to the
// last. When the form's native window is created anew (its window flags change), each
// component of the form gets FormRecreate, in list order. A change of the form's title
// refreshes it (Refresh).
class TcbFormHookComponent : public QObject, protected ICaptionBandHook
{
public:
    explicit TcbFormHookComponent(QWidget *AOwnerForm);
    ~TcbFormHookComponent() override;

    QWidget *ParentForm() const { return m_parentForm; }
    bool Hooked() const { return m_hooked; }
    TCaptionBand *Band() const { return m_band; }

    // Lays out and repaints the band.
    void RefreshNCArea();
    Qt::WindowFlags GetWindowStyle() const;
    void SetWindowStyle(Qt::WindowFlags AValue);
    Qt::WindowFlags GetWindowExStyle() const { return GetWindowStyle(); }
    void SetWindowExStyle(Qt::WindowFlags AValue) { SetWindowStyle(AValue); }
    // The band's context menu, which stands for the system menu.
    QMenu *GetSystemMenuHandle() const;

    virtual void FormRecreate() {}

protected:
    virtual void PreProcess(QEvent *AEvent, bool &AHandled);
    virtual void PostProcess(QEvent *AEvent);
    virtual void Refresh() {}

    void BandPreProcess(TCaptionBand &ABand, QEvent *AEvent, bool &AHandled) override;
    void BandPostProcess(TCaptionBand &ABand, QEvent *AEvent) override;
    void BandFormRecreated(TCaptionBand &ABand) override;

    QPointer<TCaptionBand> m_band;

private:
    friend class THookList;
    bool m_hooked = false;
    QWidget *m_parentForm;
    QString m_oldCaption;
};

// The hook components of the process, in the order they were created.
class THookList
{
public:
    static THookList &Instance();
    const std::vector<TcbFormHookComponent *> &Items() const { return m_items; }
    void Add(TcbFormHookComponent *AComponent) { m_items.push_back(AComponent); }
    void Remove(TcbFormHookComponent *AComponent);
    bool Contains(const TcbFormHookComponent *AComponent) const;

private:
    std::vector<TcbFormHookComponent *> m_items;
};

// The caption buttons of one form, in layout order (the first stands rightmost).
struct TacRealButtonsList
{
    QWidget *FormHandle = nullptr;
    std::vector<TCustomCaptionButton *> Buttons;
};

// The caption buttons of the process, one list per form (keyed by the form, which keeps its
// buttons when its native window is created anew).
class TacVirtualBtnList
{
public:
    static TacVirtualBtnList &Instance();
    TacRealButtonsList *ListOf(const QWidget *AForm);
    void Add(TCustomCaptionButton *AButton);
    void Remove(TCustomCaptionButton *AButton);
    // The form's buttons from 2, each visible one adding SeparatorWidth + 34, as PLACEMENT.
    void Layout(const QWidget *AForm);
    int FormCount() const { return static_cast<int>(m_formsList.size()); }

private:
    std::map<const QWidget *, TacRealButtonsList> m_formsList;
};

// The button text colour of the system colours.
inline constexpr TColor clBtnText = clSystemColor | 18;

enum class TCaptionButtonStyle { cbsAuto, cbsWin9x, cbsWinXP };
enum class TCaptionButtonXPStyleColor { xpcBlue, xpcGreen, xpcRed, xpcYellow, xpcBrown };
enum class TMenuSeparator { seBefore, seAfter };
using TMenuSeparators = Set<TMenuSeparator>;
// -1 to 32767.
using TBtnOrder = int16_t;

// A button's item in the system menu (the band's context menu).
class TSystemMenu
{
public:
    explicit TSystemMenu(TCustomCaptionButton *AButton) : CaptionButton(AButton) {}

    bool ApplyToMenu() const { return m_applyToMenu; }
    void SetApplyToMenu(bool AValue);
    // The hint is used when empty.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &AValue);
    uint16_t Position() const { return m_position; }
    void SetPosition(uint16_t AValue);
    TMenuSeparators Separators() const { return m_separators; }
    void SetSeparators(TMenuSeparators AValue);

    TCustomCaptionButton *CaptionButton;
    // The items are in the menu.
    bool Used = false;

    // Takes the items out of the menu, and puts them in again when ApplyToMenu is set.
    void Reinsert();
    void Remove();
    // The button's item, its separators (null when not in the menu).
    QAction *Item() const { return m_item; }
    QAction *SeparatorBefore() const { return m_before; }
    QAction *SeparatorAfter() const { return m_after; }

private:
    bool m_applyToMenu = false;
    QString m_caption;
    uint16_t m_position = 0;
    TMenuSeparators m_separators;
    QPointer<QAction> m_item, m_before, m_after;
    QPointer<QMenu> m_menu;
};

// Forwards to the properties of a button.
class TACaptionButton
{
public:
    explicit TACaptionButton(TCustomCaptionButton *AButton) : m_button(AButton) {}
    TBtnOrder BtnOrder() const;
    void SetBtnOrder(TBtnOrder AValue);
    Qt::CursorShape Cursor() const;
    void SetCursor(Qt::CursorShape AValue);
    Qt::CursorShape CursorDown() const;
    void SetCursorDown(Qt::CursorShape AValue);
    bool Enabled() const;
    void SetEnabled(bool AValue);
    QString Hint() const;
    void SetHint(const QString &AValue);
    uint8_t SeparatorWidth() const;
    void SetSeparatorWidth(uint8_t AValue);
    bool ShowHint() const;
    void SetShowHint(bool AValue);
    bool Visible() const;
    void SetVisible(bool AValue);

private:
    TCustomCaptionButton *m_button;
};

// A push or toggle button at the right end of its form's caption band, with a sign or a
// glyph, a hint, a popup menu and an item in the system menu.
class TCustomCaptionButton : public TcbFormHookComponent
{
public:
    using TNotifyEvent = std::function<void(TCustomCaptionButton *Sender)>;

    explicit TCustomCaptionButton(QWidget *AOwnerForm);
    ~TCustomCaptionButton() override;

    // The hint's hide pause, the application's hint hide pause.
    static constexpr int HintHidePause = 2500;
    // Width of the picture plus its gap; the layout adds it per visible button.
    static constexpr int ButtonWidth = 36;

    bool AllowPress() const { return m_allowPress; }
    void SetAllowPress(bool AValue);
    // The button's index in its form's list (-1 without list); setting it outside loading
    // moves the button there, clamped to the list.
    TBtnOrder BtnOrder() const;
    void SetBtnOrder(TBtnOrder AValue);
    Qt::CursorShape Cursor() const { return m_cursor; }
    void SetCursor(Qt::CursorShape AValue) { m_cursor = AValue; }
    Qt::CursorShape CursorDown() const { return m_cursorDown; }
    void SetCursorDown(Qt::CursorShape AValue) { m_cursorDown = AValue; }
    bool Down() const { return m_down; }
    void SetDown(bool AValue);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool AValue);
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap &AValue);
    QPixmap GlyphDown() const { return m_glyphDown; }
    void SetGlyphDown(const QPixmap &AValue);
    bool GlyphTransparent() const { return m_glyphTransparent; }
    void SetGlyphTransparent(bool AValue);
    bool GlyphUseBtnTextColor() const { return m_glyphUseBtnTextColor; }
    void SetGlyphUseBtnTextColor(bool AValue);
    QString Hint() const { return m_hint; }
    void SetHint(const QString &AValue);
    QMenu *PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu *AValue);
    uint8_t SeparatorWidth() const { return m_separatorWidth; }
    void SetSeparatorWidth(uint8_t AValue);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool AValue) { m_showHint = AValue; }
    QChar Sign() const { return m_sign; }
    void SetSign(QChar AValue);
    // Arial, clBtnText.
    const TFont &SignFont() const { return m_signFont; }
    void SetSignFont(const TFont &AValue);
    int SignLeft() const { return m_signLeft; }
    void SetSignLeft(int AValue);
    int SignTop() const { return m_signTop; }
    void SetSignTop(int AValue);
    TCaptionButtonStyle Style() const { return m_style; }
    void SetStyle(TCaptionButtonStyle AValue);
    TSystemMenu &SystemMenu() { return m_systemMenu; }
    TACaptionButton &CaptionButton() { return m_captionButton; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool AValue);
    TCaptionButtonXPStyleColor XPStyleColor() const { return m_xpStyleColor; }
    void SetXPStyleColor(TCaptionButtonXPStyleColor AValue);

    TNotifyEvent OnButtonClick, OnMenuClick, OnClick, OnPressed, OnReleased, OnCaptionDblClick;

    // The command id in the system menu, from 5734.
    int uID = 0;
    // Distance of the button from the band's right end.
    int PLACEMENT = 0;
    bool MenuActive = false;
    bool ButtonCaptured = false;
    // Drawn pressed.
    bool ButtonDown = false;
    // The picture's place in band coordinates: where it is drawn and hit.
    QRect ButtonRect;
    // The hint's id, from 0.
    int TooltipId = 0;

    // Sorts the form's buttons by BtnOrder (stable) and lays them out when the order changed.
    // Runs when the form's construction mark ends (at once without one).
    void Loaded();
    void RefreshButton();
    void FormRecreate() override;
    bool Loading() const;

    // The hint currently shown (empty when none) and where (global coordinates).
    static QString ShownHint();
    static QRect ShownHintRect();

protected:
    virtual void ButtonUp() {}
    virtual void ButtonClick();
    virtual void MenuCommand() {}
    virtual void MenuClick();
    virtual void Click();
    virtual void Pressed();
    virtual void Released();

    void PreProcess(QEvent *AEvent, bool &AHandled) override;
    void PostProcess(QEvent *AEvent) override;
    void Refresh() override { RefreshButton(); }

private:
    friend class TSystemMenu;
    friend class TcbFormHookComponent;
    void Paint(bool APressed);
    void DrawPressed(bool APressed);
    bool HitTest(const QPoint &APos) const;
    void UpdateRect();
    void ReleaseCapture();
    void ShowHintAt(const QPoint &AGlobal);
    void MenuItemTriggered();

    TACaptionButton m_captionButton{this};
    bool m_allowPress = false;
    TBtnOrder m_btnOrder = -1;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
    Qt::CursorShape m_cursorDown = Qt::ArrowCursor;
    bool m_down = false;
    bool m_enabled = true;
    QPixmap m_glyph, m_glyphDown;
    bool m_glyphTransparent = true;
    bool m_glyphUseBtnTextColor = true;
    QString m_hint;
    QPointer<QMenu> m_popupMenu;
    uint8_t m_separatorWidth = 0;
    bool m_showHint = true;
    QChar m_sign = QLatin1Char('A');
    TFont m_signFont;
    int m_signLeft = 0;
    int m_signTop = 0;
    TCaptionButtonStyle m_style = TCaptionButtonStyle::cbsAuto;
    TSystemMenu m_systemMenu;
    bool m_visible = true;
    TCaptionButtonXPStyleColor m_xpStyleColor = TCaptionButtonXPStyleColor::xpcBlue;
};

// The published button.
class TCaptionButton : public TCustomCaptionButton
{
public:
    using TCustomCaptionButton::TCustomCaptionButton;
};

