/*
 * Draws extra buttons into a form's caption band and turns the band's events into clicks. A
 * TcbFormHookComponent registers with the window's TCaptionBand and receives its events in a step
 * before and a step after; TCustomCaptionButton adds hit testing, painting and the press state.
 * TacVirtualBtnList holds the buttons of each form and assigns PLACEMENT, from which UpdateRect
 * derives the rectangle. TSystemMenu mirrors a button as an item of the system menu, and both
 * routes end in Click. While the form is being created an order is only noted, and Loaded sorts
 * the buttons at the end.
 */
#include "services/ui/CaptionButton.h"

#include "platform/ui/FormCreation.h"
#include "services/ColorCL.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <array>

namespace {

// Both counters only rise, so no number is given out twice. TSystemMenu adds 1000 and 2000 to uID
// for its separators: the first button, 5734, uses 6734 and 7734.
int g_nextButtonId = 5734;
int g_nextTooltipId = 0;

// The hint of the caption buttons: shown while its timer does not run, hidden when it fires.
struct THinterWindow
{
    QLabel Label;
    TClockTimer Timer;
    // Only compared with the address of a button being destroyed, never dereferenced. It keeps its
    // value after the hint has timed out.
    const void *Owner = nullptr; // the button whose hint is shown

    THinterWindow() : Label(nullptr, Qt::ToolTip)
    {
        Label.setObjectName(QStringLiteral("CaptionButtonHint"));
        Label.setWordWrap(true);
        Label.setLayoutDirection(Qt::RightToLeft);
        Label.setAlignment(Qt::AlignRight | Qt::AlignTop);
        Label.setMargin(2);
        Timer.SetInterval(TCustomCaptionButton::HintHidePause);
        Timer.OnTimer = [this] {
            Label.hide();
            Timer.Stop();
        };
    }

    // Shows AText 16 pixels right of and below AMouse, laid out for a width of 40 pixels.
    void Show(const void *AOwner, const QString &AText, const QPoint &AMouse)
    {
        // A running timer means that a hint is still up. Further mouse moves neither move nor
        // prolong it, and the hint of another button has to wait until it is gone.
        if (Timer.IsActive())
            return;
        Timer.Start();
        Owner = AOwner;
        Label.setText(AText);
        const QFontMetrics metrics(Label.font());
        // The text wraps at 40 pixels, but one long word can make the rectangle wider. A text
        // measured as 40 by 30 gives a label of 46 by 34: the margin of 2 on both sides, and 2
        // more in width.
        QRect rect = metrics.boundingRect(QRect(0, 0, 40, 0), Qt::TextWordWrap | Qt::AlignRight, AText);
        if (rect.width() < 40)
            rect.setWidth(40);
        rect.adjust(0, 0, 2 * Label.margin() + 2, 2 * Label.margin());
        Label.setGeometry(QRect(AMouse + QPoint(16, 16), rect.size()));
        Label.show();
    }
};

THinterWindow *g_hinter = nullptr;

THinterWindow &Hinter()
{
    if (!g_hinter) {
        g_hinter = new THinterWindow;
        // The label is a widget and must not outlive the application object, so its deletion is
        // tied to the application's end and not left to static destruction. The pointer is cleared
        // because button destructors test it.
        qAddPostRoutine([] {
            delete g_hinter;
            g_hinter = nullptr;
        });
    }
    return *g_hinter;
}

// The background of a button in the XP look, one per colour: a rounded face with a white rim
// and a vertical gradient, transparent outside the corners.
const QImage &XPBackground(TCaptionButtonXPStyleColor AColor)
{
    // Painted once, on the first call, and shared from then on; Paint stretches the picture to the
    // button. The enum value is the index, so the colour table has to keep the order of
    // TCaptionButtonXPStyleColor.
    static const std::array<QImage, 5> pictures = [] {
        const std::array<std::pair<QColor, QColor>, 5> colors{{
            {QColor(0x4A, 0x8A, 0xF4), QColor(0x1C, 0x50, 0xC8)}, // "CB_XP_BLUE"
            {QColor(0x6C, 0xC0, 0x5A), QColor(0x2E, 0x80, 0x24)}, // "CB_XP_GREEN"
            {QColor(0xE8, 0x70, 0x50), QColor(0xB8, 0x32, 0x18)}, // "CB_XP_RED"
            {QColor(0xF0, 0xD0, 0x50), QColor(0xC0, 0x98, 0x10)}, // "CB_XP_YELLOW"
            {QColor(0xB0, 0x80, 0x58), QColor(0x78, 0x4C, 0x28)}, // "CB_XP_BROWN"
        }};
        std::array<QImage, 5> result;
        for (size_t i = 0; i < colors.size(); ++i) {
            QImage image(34, 18, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            QLinearGradient gradient(0, 0, 0, 18);
            gradient.setColorAt(0, colors[i].first);
            gradient.setColorAt(1, colors[i].second);
            painter.setBrush(gradient);
            painter.setPen(QPen(Qt::white, 1));
            // The offset of 0.5 centres the pen of 1 pixel on the border pixels: the outline
            // covers 0 to 34 across and 0 to 18 down, exactly the image.
            painter.drawRoundedRect(QRectF(0.5, 0.5, 33, 17), 3, 3);
            result[i] = image;
        }
        return result;
    }();
    return pictures[static_cast<size_t>(AColor)];
}

QPoint MousePos(QEvent *AEvent)
{
    // The cast holds for mouse events only, so callers check the type first. The position is
    // relative to the widget that received the event.
    return static_cast<QMouseEvent *>(AEvent)->position().toPoint();
}

} // namespace

// ---- hook components

THookList &THookList::Instance()
{
    static THookList list;
    return list;
}

void THookList::Remove(TcbFormHookComponent *AComponent)
{
    std::erase(m_items, AComponent);
}

bool THookList::Contains(const TcbFormHookComponent *AComponent) const
{
    // Compares addresses without touching the component.
    return std::find(m_items.begin(), m_items.end(), AComponent) != m_items.end();
}

// Any widget of the form will do as owner: window() leads to the top-level window, which becomes
// the QObject parent and so deletes the component with itself. Without an owner no band is
// attached, which the methods below test for.
TcbFormHookComponent::TcbFormHookComponent(QWidget *AOwnerForm)
    : QObject(AOwnerForm ? AOwnerForm->window() : nullptr), m_parentForm(AOwnerForm ? AOwnerForm->window() : nullptr)
{
    THookList::Instance().Add(this);
    if (m_parentForm) {
        m_oldCaption = m_parentForm->windowTitle();
        m_band = TCaptionBand::Ensure(m_parentForm);
        m_band->AddHook(this);
        m_hooked = true;
    }
}

TcbFormHookComponent::~TcbFormHookComponent()
{
    // The band has to drop the hook, or it would go on passing events to a destroyed object.
    if (m_band)
        m_band->RemoveHook(this);
    m_hooked = false;
    THookList::Instance().Remove(this);
}

void TcbFormHookComponent::RefreshNCArea()
{
    if (!m_band)
        return;
    // The buttons of a form share one band, so all their rectangles are computed anew before a
    // single repaint.
    if (TacRealButtonsList *list = TacVirtualBtnList::Instance().ListOf(m_parentForm))
        for (TCustomCaptionButton *button : list->Buttons)
            button->UpdateRect();
    m_band->update();
}

Qt::WindowFlags TcbFormHookComponent::GetWindowStyle() const
{
    return m_parentForm ? m_parentForm->windowFlags() : Qt::WindowFlags();
}

void TcbFormHookComponent::SetWindowStyle(Qt::WindowFlags AValue)
{
    if (!m_parentForm)
        return;
    // Qt hides a window when its flags change, so a form that was visible has to be shown again.
    const bool visible = m_parentForm->isVisible();
    m_parentForm->setWindowFlags(AValue);
    if (visible)
        m_parentForm->show();
}

QMenu *TcbFormHookComponent::GetSystemMenuHandle() const
{
    return m_band ? m_band->SystemMenu() : nullptr;
}

void TcbFormHookComponent::PreProcess(QEvent *, bool &) {}

void TcbFormHookComponent::PostProcess(QEvent *AEvent)
{
    if (AEvent->type() != QEvent::WindowTitleChange || !m_parentForm)
        return;
    // Comparing with the last title seen keeps an event without a real change from causing a
    // refresh.
    if (m_parentForm->windowTitle() != m_oldCaption) {
        m_oldCaption = m_parentForm->windowTitle();
        Refresh();
    }
}

void TcbFormHookComponent::BandPreProcess(TCaptionBand &, QEvent *AEvent, bool &AHandled)
{
    PreProcess(AEvent, AHandled);
}

void TcbFormHookComponent::BandPostProcess(TCaptionBand &, QEvent *AEvent)
{
    // The destructor takes the component out of THookList, and from then on PostProcess is not
    // called for it.
    if (THookList::Instance().Contains(this))
        PostProcess(AEvent);
}

void TcbFormHookComponent::BandFormRecreated(TCaptionBand &)
{
    FormRecreate();
}

// ---- the registry

TacVirtualBtnList &TacVirtualBtnList::Instance()
{
    static TacVirtualBtnList list;
    return list;
}

TacRealButtonsList *TacVirtualBtnList::ListOf(const QWidget *AForm)
{
    const auto it = m_formsList.find(AForm);
    return it == m_formsList.end() ? nullptr : &it->second;
}

void TacVirtualBtnList::Add(TCustomCaptionButton *AButton)
{
    // The first button of a form creates the entry here, and Remove erases it with the last one,
    // so a list returned by ListOf holds at least one button.
    TacRealButtonsList &list = m_formsList[AButton->ParentForm()];
    list.FormHandle = AButton->ParentForm();
    list.Buttons.push_back(AButton);
    Layout(AButton->ParentForm());
}

void TacVirtualBtnList::Remove(TCustomCaptionButton *AButton)
{
    TacRealButtonsList *list = ListOf(AButton->ParentForm());
    if (!list)
        return;
    std::erase(list->Buttons, AButton);
    if (list->Buttons.empty()) {
        m_formsList.erase(AButton->ParentForm());
        return;
    }
    Layout(AButton->ParentForm());
}

void TacVirtualBtnList::Layout(const QWidget *AForm)
{
    TacRealButtonsList *list = ListOf(AForm);
    if (!list)
        return;
    // PLACEMENT is the distance from the right edge of the band to the left edge of the button, so
    // the first visible button is the rightmost. With separators of 0 and 5 the values are 2 + 34
    // = 36 and 36 + 5 + 34 = 75. Hidden buttons take no room and keep their old value.
    int placement = 2;
    for (TCustomCaptionButton *button : list->Buttons) {
        if (!button->Visible())
            continue;
        placement += button->SeparatorWidth() + 34;
        button->PLACEMENT = placement;
    }
    // One call is enough, as RefreshNCArea updates the whole list of the form.
    if (!list->Buttons.empty())
        list->Buttons.front()->RefreshNCArea();
}

// ---- the system menu item

void TSystemMenu::SetApplyToMenu(bool AValue)
{
    m_applyToMenu = AValue;
    Reinsert();
}

void TSystemMenu::SetCaption(const QString &AValue)
{
    m_caption = AValue;
    Reinsert();
}

void TSystemMenu::SetPosition(uint16_t AValue)
{
    m_position = AValue;
    Reinsert();
}

void TSystemMenu::SetSeparators(TMenuSeparators AValue)
{
    m_separators = AValue;
    Reinsert();
}

void TSystemMenu::Remove()
{
    // The actions are children of the menu and may have gone with it; their QPointers are then
    // null and nothing is deleted twice.
    for (QPointer<QAction> *action : {&m_item, &m_before, &m_after}) {
        if (*action) {
            if (m_menu)
                m_menu->removeAction(*action);
            delete action->data();
        }
        *action = nullptr;
    }
    Used = false;
}

void TSystemMenu::Reinsert()
{
    // The item is rebuilt from scratch for each change. Removing it first avoids a second copy and
    // keeps the button's own old actions out of the count below.
    Remove();
    if (!m_applyToMenu)
        return;
    QMenu *menu = CaptionButton->GetSystemMenuHandle();
    if (!menu)
        return;
    m_menu = menu;
    const QList<QAction *> actions = menu->actions();
    const int count = static_cast<int>(actions.size());
    // The position counts all actions present, separators included. In a menu of 5, position 2
    // goes before the third action, while 9 becomes 5, which leaves before null and makes
    // insertAction append.
    const int position = m_position > count + 1 ? count : std::min<int>(m_position, count);
    QAction *before = position < count ? actions[position] : nullptr;

    m_item = new QAction(m_caption.isEmpty() ? CaptionButton->Hint() : m_caption, menu);
    m_item->setData(CaptionButton->uID);
    QFont font = m_item->font();
    font.setBold(true); // the default item
    m_item->setFont(font);
    m_item->setCheckable(true);
    m_item->setChecked(CaptionButton->Down());
    m_item->setEnabled(CaptionButton->Enabled());
    if (CaptionButton->PopupMenu())
        m_item->setMenu(CaptionButton->PopupMenu());
    // The raw pointer holds as long as the action does: the button's destructor calls Remove,
    // which deletes the action and with it the connection.
    QObject::connect(m_item, &QAction::triggered, menu, [button = CaptionButton] { button->MenuItemTriggered(); });
    menu->insertAction(before, m_item);
    if (m_separators.Contains(TMenuSeparator::seBefore)) {
        m_before = new QAction(menu);
        m_before->setSeparator(true);
        m_before->setData(CaptionButton->uID + 1000);
        menu->insertAction(m_item, m_before);
    }
    if (m_separators.Contains(TMenuSeparator::seAfter)) {
        m_after = new QAction(menu);
        m_after->setSeparator(true);
        m_after->setData(CaptionButton->uID + 2000);
        // Inserting in front of before puts the separator directly behind the item. In a menu A, B
        // with position 1 and both separators the result is A, separator, item, separator, B.
        menu->insertAction(before, m_after);
    }
    Used = true;
}

// ---- the wrapper

TBtnOrder TACaptionButton::BtnOrder() const { return m_button->BtnOrder(); }
// The wrapper keeps no copy of these properties. Its setters have the side effects of the button's
// own, such as a new layout after a change of order, separator or visibility.
void TACaptionButton::SetBtnOrder(TBtnOrder AValue) { m_button->SetBtnOrder(AValue); }
Qt::CursorShape TACaptionButton::Cursor() const { return m_button->Cursor(); }
void TACaptionButton::SetCursor(Qt::CursorShape AValue) { m_button->SetCursor(AValue); }
Qt::CursorShape TACaptionButton::CursorDown() const { return m_button->CursorDown(); }
void TACaptionButton::SetCursorDown(Qt::CursorShape AValue) { m_button->SetCursorDown(AValue); }
bool TACaptionButton::Enabled() const { return m_button->Enabled(); }
void TACaptionButton::SetEnabled(bool AValue) { m_button->SetEnabled(AValue); }
QString TACaptionButton::Hint() const { return m_button->Hint(); }
void TACaptionButton::SetHint(const QString &AValue) { m_button->SetHint(AValue); }
uint8_t TACaptionButton::SeparatorWidth() const { return m_button->SeparatorWidth(); }
void TACaptionButton::SetSeparatorWidth(uint8_t AValue) { m_button->SetSeparatorWidth(AValue); }
bool TACaptionButton::ShowHint() const { return m_button->ShowHint(); }
void TACaptionButton::SetShowHint(bool AValue) { m_button->SetShowHint(AValue); }
bool TACaptionButton::Visible() const { return m_button->Visible(); }
void TACaptionButton::SetVisible(bool AValue) { m_button->SetVisible(AValue); }

// ---- the button

TCustomCaptionButton::TCustomCaptionButton(QWidget *AOwnerForm) : TcbFormHookComponent(AOwnerForm), m_systemMenu(this)
{
    m_signFont.Name = QStringLiteral("Arial");
    m_signFont.Color = clBtnText;
    uID = g_nextButtonId++;
    TooltipId = g_nextTooltipId++;
    if (!ParentForm())
        return;
    TacVirtualBtnList::Instance().Add(this);
    // Loaded has to wait for the end of the form's creation, when the orders of its buttons have
    // been set. A button without a form has returned above and is in no list.
    TFormCreationMark::AtEnd(ParentForm(), this, [this] { Loaded(); });
}

TCustomCaptionButton::~TCustomCaptionButton()
{
    // Without this the end of the form's creation could call Loaded on a destroyed button.
    TFormCreationMark::Forget(this);
    m_visible = false;
    TacVirtualBtnList::Instance().Remove(this);
    // Only this button's own hint is taken down. Stopping the timer lets the next hint appear at
    // once.
    if (g_hinter && g_hinter->Owner == this) {
        g_hinter->Label.hide();
        g_hinter->Timer.Stop();
        g_hinter->Owner = nullptr;
    }
    m_systemMenu.Remove();
}

bool TCustomCaptionButton::Loading() const
{
    return ParentForm() && TFormCreationMark::IsCreating(ParentForm());
}

void TCustomCaptionButton::Loaded()
{
    TacRealButtonsList *list = TacVirtualBtnList::Instance().ListOf(ParentForm());
    if (!list)
        return;
    bool changed = false;
    std::vector<TCustomCaptionButton *> &buttons = list->Buttons;
    // A bubble sort that swaps only on a greater order, so buttons of equal order keep the
    // sequence of their registration. Orders 2, 0, 1 become 0, 2, 1 and then 0, 1, 2 in the first
    // pass. A run that finds the list sorted skips the layout.
    for (size_t pass = 0; pass + 1 < buttons.size(); ++pass)
        for (size_t i = 0; i + 1 < buttons.size() - pass; ++i)
            if (buttons[i]->m_btnOrder > buttons[i + 1]->m_btnOrder) {
                std::swap(buttons[i], buttons[i + 1]);
                changed = true;
            }
    if (changed)
        TacVirtualBtnList::Instance().Layout(ParentForm());
}

TBtnOrder TCustomCaptionButton::BtnOrder() const
{
    // The answer is the actual index in the list, not the stored m_btnOrder; -1 means that the
    // button is not registered.
    TacRealButtonsList *list = TacVirtualBtnList::Instance().ListOf(ParentForm());
    if (!list)
        return -1;
    const auto it = std::find(list->Buttons.begin(), list->Buttons.end(), this);
    return it == list->Buttons.end() ? TBtnOrder(-1) : TBtnOrder(it - list->Buttons.begin());
}

void TCustomCaptionButton::SetBtnOrder(TBtnOrder AValue)
{
    // The other buttons may not exist yet at this stage, so the order is only stored for Loaded to
    // sort by.
    if (Loading()) {
        m_btnOrder = AValue;
        return;
    }
    TacRealButtonsList *list = TacVirtualBtnList::Instance().ListOf(ParentForm());
    if (!list)
        return;
    std::vector<TCustomCaptionButton *> &buttons = list->Buttons;
    std::erase(buttons, this);
    // The button is out of the list here, so the upper limit is the number of the others. In A, B,
    // C, moving C to 0 gives C, A, B, and moving it to 9 clamps to 2 and leaves it last.
    const size_t index = std::clamp<int>(AValue, 0, static_cast<int>(buttons.size()));
    buttons.insert(buttons.begin() + static_cast<std::ptrdiff_t>(index), this);
    TacVirtualBtnList::Instance().Layout(ParentForm());
}

void TCustomCaptionButton::SetAllowPress(bool AValue)
{
    m_allowPress = AValue;
    // A button that may no longer stay down is raised, except while the mouse holds it.
    if (!AValue && m_down && !ButtonCaptured)
        SetDown(false);
}

void TCustomCaptionButton::SetDown(bool AValue)
{
    // Without m_allowPress a button cannot be set down, so true becomes false. OnPressed and
    // OnReleased are not raised here; they belong to the mouse release in PostProcess.
    m_down = m_allowPress && AValue;
    if (m_systemMenu.Item())
        m_systemMenu.Item()->setChecked(m_down);
    DrawPressed(m_down);
}

void TCustomCaptionButton::SetEnabled(bool AValue)
{
    m_enabled = AValue;
    if (m_systemMenu.Item())
        m_systemMenu.Item()->setEnabled(AValue);
    RefreshButton();
}

void TCustomCaptionButton::SetGlyph(const QPixmap &AValue)
{
    m_glyph = AValue;
    RefreshButton();
}

void TCustomCaptionButton::SetGlyphDown(const QPixmap &AValue)
{
    m_glyphDown = AValue;
    RefreshButton();
}

void TCustomCaptionButton::SetGlyphTransparent(bool AValue)
{
    m_glyphTransparent = AValue;
    RefreshButton();
}

void TCustomCaptionButton::SetGlyphUseBtnTextColor(bool AValue)
{
    m_glyphUseBtnTextColor = AValue;
    RefreshButton();
}

void TCustomCaptionButton::SetHint(const QString &AValue)
{
    m_hint = AValue;
    // Matches Reinsert, which takes the hint as the item's text when there is no caption of its
    // own.
    if (m_systemMenu.Item() && m_systemMenu.Caption().isEmpty())
        m_systemMenu.Item()->setText(AValue);
}

void TCustomCaptionButton::SetPopupMenu(QMenu *AValue)
{
    m_popupMenu = AValue;
    // The item receives its submenu only while it is built, so it has to be built again.
    m_systemMenu.Reinsert();
}

void TCustomCaptionButton::SetSeparatorWidth(uint8_t AValue)
{
    m_separatorWidth = AValue;
    TacVirtualBtnList::Instance().Layout(ParentForm());
}

void TCustomCaptionButton::SetSign(QChar AValue)
{
    m_sign = AValue;
    RefreshButton();
}

void TCustomCaptionButton::SetSignFont(const TFont &AValue)
{
    m_signFont = AValue;
    RefreshButton();
}

void TCustomCaptionButton::SetSignLeft(int AValue)
{
    m_signLeft = AValue;
    RefreshButton();
}

void TCustomCaptionButton::SetSignTop(int AValue)
{
    m_signTop = AValue;
    RefreshButton();
}

void TCustomCaptionButton::SetStyle(TCaptionButtonStyle AValue)
{
    m_style = AValue;
    RefreshButton();
}

void TCustomCaptionButton::SetVisible(bool AValue)
{
    m_visible = AValue;
    TacVirtualBtnList::Instance().Layout(ParentForm());
}

void TCustomCaptionButton::SetXPStyleColor(TCaptionButtonXPStyleColor AValue)
{
    m_xpStyleColor = AValue;
    RefreshButton();
}

void TCustomCaptionButton::RefreshButton()
{
    // A property changed in the middle of a press keeps the pressed look; at other times the look
    // falls back to m_down.
    DrawPressed(m_down || (ButtonCaptured && ButtonDown));
}

void TCustomCaptionButton::FormRecreate()
{
    TacVirtualBtnList::Instance().Layout(ParentForm());
    // The item goes into whichever system menu the band gives now.
    m_systemMenu.Reinsert();
}

void TCustomCaptionButton::DrawPressed(bool APressed)
{
    // ButtonDown is the look to paint and, during a capture, also decides whether the release
    // counts as a click. Painting itself waits for the paint event that update requests.
    ButtonDown = APressed;
    if (m_band)
        m_band->update();
}

void TCustomCaptionButton::UpdateRect()
{
    if (!m_band) {
        ButtonRect = QRect();
        return;
    }
    const int height = m_band->BandHeight();
    // A tool window's buttons are of the small caption size: square to its band.
    const int width = m_band->IsToolWindow() ? height - 2 : ButtonWidth - 2;
    // In a band 400 wide and 30 high, a PLACEMENT of 36 gives x 364, y 2 and a height of 26; in a
    // tool window the width is 28.
    ButtonRect = QRect(m_band->width() - PLACEMENT, 2, width, height - 4);
}

bool TCustomCaptionButton::HitTest(const QPoint &APos) const
{
    return m_visible && ButtonRect.contains(APos);
}

// To be called from the band's paint event only, since Qt does not let a QPainter open on a widget
// elsewhere. The button is composed in an image of its own size, so nothing can spill over
// ButtonRect.
void TCustomCaptionButton::Paint(bool APressed)
{
    if (!m_visible || Loading() || !m_band)
        return;
    const QSize size = ButtonRect.size();
    if (size.isEmpty())
        return;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const bool xpLook = m_style != TCaptionButtonStyle::cbsWin9x;
    const QPalette palette = m_band->palette();
    if (xpLook) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(image.rect(), XPBackground(m_xpStyleColor));
    } else {
        QStyleOptionButton option;
        option.initFrom(m_band);
        option.rect = image.rect();
        option.state = QStyle::State_Enabled | (APressed ? QStyle::State_Sunken : QStyle::State_Raised);
        m_band->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, m_band);
    }
    const int shift = APressed ? 1 : 0;
    // A pressed button without a picture of its own for that state uses the normal one, moved by
    // the shift.
    const QPixmap &glyph = APressed && !m_glyphDown.isNull() ? m_glyphDown : m_glyph;
    if (glyph.isNull()) {
        QFont font = m_signFont.ToQFont();
        // The height of the band replaces any size in m_signFont, for example 23 for a band of 30.
        // The lower limit is there because setPixelSize needs a positive value.
        font.setPixelSize(std::max(1, m_band->BandHeight() - 7));
        painter.setFont(font);
        // Twice the button's width leaves a wide sign room to stay centred. At width 32, not
        // pressed and with m_signLeft 0, the rectangle runs from -17 to 47, so its centre is at
        // 15.
        const QRect textRect(size.width() / 2 + m_signLeft - 1 + shift - size.width(), m_signTop + shift,
                             2 * size.width(), size.height() * 2);
        const int flags = Qt::AlignHCenter | Qt::AlignTop;
        if (!m_enabled) {
            // The light copy, one pixel right and down beneath the dark sign, gives the engraved
            // look of disabled text.
            painter.setPen(palette.color(QPalette::Light));
            painter.drawText(textRect.translated(1, 1), flags, QString(m_sign));
            painter.setPen(palette.color(QPalette::Dark));
        } else {
            painter.setPen(xpLook ? QColor(Qt::white) : TColorCL::ToQColor(m_signFont.Color));
        }
        painter.drawText(textRect, flags, QString(m_sign));
    } else {
        const QSize glyphSize(size.width() - 4, size.height() - 4);
        QPixmap picture = glyph.scaled(glyphSize);
        if (!m_glyphTransparent) {
            QPixmap opaque(picture.size());
            opaque.fill(palette.color(QPalette::Button));
            // The temporary painter ends with this statement, so the pixmap is finished before it
            // is assigned.
            QPainter(&opaque).drawPixmap(0, 0, picture);
            picture = opaque;
        } else if (m_glyphUseBtnTextColor) {
            QPainter tint(&picture);
            // SourceIn keeps the glyph's alpha and replaces its colours, so only the shape
            // survives. This is reached for transparent glyphs only, as an opaque one would turn
            // into a filled block.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(picture.rect(), palette.color(QPalette::ButtonText));
        }
        if (!m_enabled)
            picture = QIcon(picture).pixmap(glyphSize, QIcon::Disabled);
        painter.drawPixmap(2 + shift, 2 + shift, picture);
    }
    painter.end();
    QPainter band(m_band);
    band.drawImage(ButtonRect.topLeft(), image);
}

void TCustomCaptionButton::ReleaseCapture()
{
    // Only the flag is cleared; no mouse grab is touched.
    ButtonCaptured = false;
}

void TCustomCaptionButton::ShowHintAt(const QPoint &AGlobal)
{
    if (m_visible && m_enabled && m_showHint && !m_hint.isEmpty())
        Hinter().Show(this, m_hint, AGlobal);
}

QString TCustomCaptionButton::ShownHint()
{
    // Reads g_hinter directly, because Hinter() would create the window just to answer.
    return g_hinter && g_hinter->Label.isVisible() ? g_hinter->Label.text() : QString();
}

QRect TCustomCaptionButton::ShownHintRect()
{
    return g_hinter && g_hinter->Label.isVisible() ? g_hinter->Label.geometry() : QRect();
}

void TCustomCaptionButton::MenuItemTriggered()
{
    if (m_allowPress) {
        m_down = !m_down;
        DrawPressed(m_down);
    }
    // Qt has already flipped the checkable item when triggered arrives. The mark is set again from
    // m_down, which has not changed when m_allowPress is off.
    if (m_systemMenu.Item())
        m_systemMenu.Item()->setChecked(m_down);
    MenuCommand();
    MenuClick();
    Click();
}

void TCustomCaptionButton::ButtonClick()
{
    if (OnButtonClick)
        OnButtonClick(this);
}

void TCustomCaptionButton::MenuClick()
{
    if (OnMenuClick)
        OnMenuClick(this);
}

// Raised on both routes, after ButtonClick for the mouse and after MenuClick for the system menu,
// so one handler can serve both.
void TCustomCaptionButton::Click()
{
    if (OnClick)
        OnClick(this);
}

void TCustomCaptionButton::Pressed()
{
    if (OnPressed)
        OnPressed(this);
}

void TCustomCaptionButton::Released()
{
    if (OnReleased)
        OnReleased(this);
}

void TCustomCaptionButton::PreProcess(QEvent *AEvent, bool &AHandled)
{
    TcbFormHookComponent::PreProcess(AEvent, AHandled);
    if (MenuActive)
        return;
    // The band may have changed its size since the last event, and the hit tests need the present
    // rectangle.
    UpdateRect();
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Right clicks on the button are marked as handled, while left ones pass through to
        // PostProcess. AHandled is only ever set to true here, so the answer of an earlier hook
        // stands.
        if (static_cast<QMouseEvent *>(AEvent)->button() == Qt::RightButton && HitTest(MousePos(AEvent)))
            AHandled = true;
        break;
    case QEvent::ContextMenu:
        if (HitTest(static_cast<QContextMenuEvent *>(AEvent)->pos()))
            AHandled = true;
        break;
    default:
        break;
    }
}

void TCustomCaptionButton::PostProcess(QEvent *AEvent)
{
    TcbFormHookComponent::PostProcess(AEvent);
    if (MenuActive || !m_band)
        return;
    UpdateRect();
    switch (AEvent->type()) {
    case QEvent::Paint:
        Paint(ButtonDown);
        break;
    case QEvent::MouseButtonPress:
    // Qt reports the second press of a quick pair as a double click. It has to count as a press,
    // or the second of two fast clicks would be lost.
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        if (mouse->button() != Qt::LeftButton)
            break;
        const bool hit = HitTest(MousePos(AEvent));
        // A press on a disabled button meets neither branch and so changes nothing, not even an
        // existing capture.
        if (hit && m_enabled) {
            DrawPressed(true);
            m_band->setCursor(m_cursorDown);
            ButtonCaptured = true;
        } else if (!hit) {
            if (AEvent->type() == QEvent::MouseButtonDblClick && OnCaptionDblClick)
                OnCaptionDblClick(this);
            if (!m_down)
                DrawPressed(false);
            ReleaseCapture();
        }
        break;
    }
    case QEvent::MouseMove: {
        const QPoint pos = MousePos(AEvent);
        const bool hit = HitTest(pos);
        if (ButtonCaptured) {
            // The look follows the pointer while the mouse is held. A button that is not down
            // rises when the pointer leaves it, and since ButtonDown is then false, a release
            // there raises no click.
            DrawPressed(m_down || hit);
        } else if (hit) {
            m_band->setCursor(ButtonDown ? m_cursorDown : m_cursor);
            ShowHintAt(static_cast<QMouseEvent *>(AEvent)->globalPosition().toPoint());
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!ButtonCaptured || static_cast<QMouseEvent *>(AEvent)->button() != Qt::LeftButton)
            break;
        // The capture ends before any handler runs, so a property changed in a handler redraws the
        // button from m_down alone.
        ReleaseCapture();
        ButtonUp();
        if (ButtonDown) {
            if (m_allowPress) {
                // The new state and the check mark are in place before Pressed or Released,
                // ButtonClick and Click, in this order, so handlers read the final value of Down.
                m_down = !m_down;
                if (m_systemMenu.Item())
                    m_systemMenu.Item()->setChecked(m_down);
                if (m_down)
                    Pressed();
                else
                    Released();
            }
            ButtonClick();
            Click();
        }
        DrawPressed(m_down);
        m_band->setCursor(m_cursor);
        if (m_popupMenu) {
            // popup returns at once, so the flag is set beforehand and cleared when the menu
            // hides. The single-shot connection keeps one more from piling up with each opening.
            MenuActive = true;
            QPointer<TCustomCaptionButton> self(this);
            QObject::connect(m_popupMenu, &QMenu::aboutToHide, this, [self] {
                if (self)
                    self->MenuActive = false;
            }, Qt::SingleShotConnection);
            m_popupMenu->popup(m_band->mapToGlobal(QPoint(ButtonRect.left() + 2, m_band->height() - 2)));
        }
        break;
    }
    default:
        break;
    }
}
