/*
 * Lays a caption strip over the top of a form and passes its events through a list of hooks.
 * Ensure keeps it to one band per top-level window, found again among the window's children.
 * Adding a hook or setting a painter leads to Refresh, which decides whether the band shows and
 * adjusts the form's top margin to match. Events reach Dispatch from the band's own handlers and
 * from the filter on the form, which also reports a remade window to the hooks.
 */
#include "platform/ui/CaptionBand.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

TCaptionBand *TCaptionBand::Ensure(QWidget *AForm)
{
    if (!AForm)
        return nullptr;
    QWidget *form = AForm->window();
    if (TCaptionBand *band = Of(form))
        return band;
    return new TCaptionBand(form);
}

TCaptionBand *TCaptionBand::Of(const QWidget *AForm)
{
    if (!AForm)
        return nullptr;
    // The class declares no Q_OBJECT, so qobject_cast could not tell it apart; dynamic_cast can.
    for (QObject *child : AForm->window()->children())
        if (auto *band = dynamic_cast<TCaptionBand *>(child))
            return band;
    return nullptr;
}

TCaptionBand::TCaptionBand(QWidget *AForm) : QWidget(AForm), m_form(AForm)
{
    setObjectName(QStringLiteral("CaptionBand"));
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    m_form->installEventFilter(this);
    // The starting point for the comparison in eventFilter. Unlike winId, internalWinId does not
    // force a native window into being.
    m_lastWinId = m_form->internalWinId();
    m_lastFlags = m_form->windowFlags();
    hide();
}

// The band goes with its form; the form's event filter list drops it by itself.
TCaptionBand::~TCaptionBand() = default;

bool TCaptionBand::IsToolWindow() const
{
    // The whole type field is compared, since window types share bits: a splash screen's type
    // contains all the bits of Qt::Tool.
    return (m_form->windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
}

int TCaptionBand::BandHeight() const
{
    QStyleOptionTitleBar option;
    option.initFrom(m_form);
    option.titleBarFlags = IsToolWindow() ? Qt::Tool : Qt::Window;
    return style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, m_form);
}

void TCaptionBand::AddHook(ICaptionBandHook *AHook)
{
    if (std::find(m_hooks.begin(), m_hooks.end(), AHook) == m_hooks.end())
        m_hooks.push_back(AHook);
    Refresh();
}

void TCaptionBand::RemoveHook(ICaptionBandHook *AHook)
{
    std::erase(m_hooks, AHook);
    // Later: a hook leaves also while its form is being destroyed, and the band goes with it.
    QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
}

void TCaptionBand::SetCaptionPainter(TCaptionPainter APainter)
{
    m_captionPainter = std::move(APainter);
    Refresh();
}

void TCaptionBand::Refresh()
{
    const bool shown = !m_hooks.empty() || m_captionPainter;
    UpdateMargins(shown);
    if (shown) {
        setGeometry(0, 0, m_form->width(), BandHeight());
        raise();
        show();
        update();
    } else {
        hide();
    }
}

void TCaptionBand::UpdateMargins(bool AShown)
{
    const int wanted = AShown ? BandHeight() : 0;
    if (wanted == m_margin)
        return;
    QMargins margins = m_form->contentsMargins();
    // Swaps only the band's own share, so a margin the form set itself survives: with 5 of its own
    // and a band of 30 the top is 35, a band of 24 makes it 35 - 30 + 24 = 29, and hiding gives 5
    // again.
    margins.setTop(margins.top() - m_margin + wanted);
    m_margin = wanted;
    m_form->setContentsMargins(margins);
}

bool TCaptionBand::Dispatch(QEvent *AEvent, const std::function<void()> &AOwn)
{
    // Hooks may join or leave while the event runs, so the loops walk a copy and look each pointer
    // up in the live list before using it. A hook added meanwhile waits for the next event.
    const std::vector<ICaptionBandHook *> hooks = m_hooks;
    const auto present = [this](ICaptionBandHook *AHook) {
        return std::find(m_hooks.begin(), m_hooks.end(), AHook) != m_hooks.end();
    };
    bool handled = false;
    // A hook that sets handled suppresses only the band's own step; the remaining hooks still run
    // and can change the flag.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        if (present(*it))
            (*it)->BandPreProcess(*this, AEvent, handled);
    if (!handled && AOwn)
        AOwn();
    for (ICaptionBandHook *hook : hooks)
        if (present(hook))
            hook->BandPostProcess(*this, AEvent);
    return handled;
}

bool TCaptionBand::event(QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
        Dispatch(AEvent, [this, AEvent] { QWidget::event(AEvent); });
        return true;
    }
    // Paint and context menu events pass here undispatched, because their own handlers call
    // Dispatch; doing it here too would run the hooks twice.
    default:
        return QWidget::event(AEvent);
    }
}

bool TCaptionBand::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched != m_form)
        return QWidget::eventFilter(AWatched, AEvent);
    switch (AEvent->type()) {
    case QEvent::Resize:
        // Asks whether the band would show along with the form, so its width is also kept right
        // while the form itself is still hidden.
        if (isVisibleTo(m_form))
            setGeometry(0, 0, m_form->width(), BandHeight());
        break;
    case QEvent::WindowTitleChange:
    case QEvent::ActivationChange:
        Dispatch(AEvent, [this] { update(); });
        break;
    // A new child is stacked on top of its siblings and would cover the band.
    case QEvent::ChildAdded:
        raise();
        break;
    case QEvent::WinIdChange:
    case QEvent::ParentChange: {
        // Qt sets the new flags of a top-level window through setParent, which may keep its
        // native window or make a new one: either counts as the window made anew.
        const WId id = m_form->internalWinId();
        // Id 0 means no native window at present. The last real id is kept through that gap, so
        // going from A through 0 to B counts as a new window, while the very first creation does
        // not.
        const bool newWindow = id != 0 && m_lastWinId != 0 && id != m_lastWinId;
        const bool newFlags = m_form->windowFlags() != m_lastFlags;
        if (id != 0)
            m_lastWinId = id;
        m_lastFlags = m_form->windowFlags();
        if (newWindow || newFlags) {
            Refresh();
            const std::vector<ICaptionBandHook *> hooks = m_hooks;
            for (ICaptionBandHook *hook : hooks)
                if (std::find(m_hooks.begin(), m_hooks.end(), hook) != m_hooks.end())
                    hook->BandFormRecreated(*this);
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TCaptionBand::paintEvent(QPaintEvent *AEvent)
{
    Dispatch(AEvent, [this] {
        // The painter lives only inside this lambda, so it has ended before the hooks'
        // BandPostProcess runs and may open one on the band.
        QPainter painter(this);
        if (m_captionPainter) {
            m_captionPainter(painter, m_form);
            return;
        }
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(m_form->font());
        painter.drawText(rect().adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_form->windowTitle());
    });
}

void TCaptionBand::contextMenuEvent(QContextMenuEvent *AEvent)
{
    // popup returns at once, so the hooks' post-processing runs while the menu is still open.
    Dispatch(AEvent, [this, AEvent] { m_systemMenu.popup(AEvent->globalPos()); });
}
