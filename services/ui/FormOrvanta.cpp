/*
 * Colours a form's child controls for the running program part and keeps its painted caption in
 * step with window and application state. ApplyModuleColors loads the colours into members and
 * then walks the children, so the controls must exist before it runs. Window events, the
 * application state signal and SetCaptionColor all lead to UpdateCaptionColor, which compares its
 * result with m_paintedColor and touches the caption band only when they differ. The static
 * functions at the end find the main form's MDI windows and restore or activate one.
 */
#include "services/ui/FormOrvanta.h"

#include "services/ColorCL.h"
#include "services/SystemCL.h"
#include "services/ui/SlideToggle.h"

#include "business/HotelSetupTX.h"
#include "framework/CurrentModuleCL.h"

#include "platform/ui/CaptionBand.h"
#include "platform/ui/FormCreation.h"
#include "platform/ui/Shape.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>

namespace {

// The checked colour a slide toggle has at creation.
constexpr TColor ToggleCreationCheckedColor = 5157970;

// Gives AWidget the colours of APairs' roles, unless its palette was set by its own code.
void ColourWidget(QWidget *AWidget, TColor ABackground, std::optional<TColor> AText)
{
    // The setPalette call below sets this attribute itself, so a widget coloured once is skipped
    // when ApplyModuleColors runs again.
    if (AWidget->testAttribute(Qt::WA_SetPalette))
        return;
    QPalette palette = AWidget->palette();
    palette.setColor(QPalette::Window, TColorCL::ToQColor(ABackground));
    if (AText)
        palette.setColor(QPalette::WindowText, TColorCL::ToQColor(*AText));
    AWidget->setPalette(palette);
    // A plain child widget does not fill itself with its Window colour; without this the
    // background would stay unseen.
    AWidget->setAutoFillBackground(true);
}

std::function<bool()> &ApplicationIsActiveReader()
{
    static std::function<bool()> reader;
    return reader;
}

} // namespace

bool TFormOrvanta::ApplicationIsActive()
{
    // An empty std::function tests false, so installing null brings back Qt's own application
    // state.
    if (const std::function<bool()> &reader = ApplicationIsActiveReader())
        return reader();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void TFormOrvanta::SetApplicationIsActiveReader(std::function<bool()> AReader)
{
    ApplicationIsActiveReader() = std::move(AReader);
}

TFormOrvanta::TFormOrvanta(QWidget *AParent) : TForm(AParent)
{
    TFormCreationMark creating(this);
    m_stateConnection = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                [this](Qt::ApplicationState) { UpdateCaptionColor(); });
}

TFormOrvanta::~TFormOrvanta()
{
    m_destroying = true;
    // QObject would cut the connection only in its own destructor, after the members that the
    // lambda reaches are gone.
    disconnect(m_stateConnection);
}

void TFormOrvanta::SetCaptionColor(TColor Value)
{
    m_captionColor = Value;
    UpdateCaptionColor();
}

void TFormOrvanta::ApplyModuleColors()
{
    TSystemCL::GetFixedColors(m_backgroundColor, m_textColor, TCurrentModuleCL::ProgramPart());
    m_captionColorActive = THotelSetupTX::SettingBool(TSetting::hsEnableHotelColor);
    // Has to follow the assignment of m_captionColorActive, which UpdateCaptionColor reads.
    // clActiveCaption yields no colour, so a caption painted earlier is cleared here.
    SetCaptionColor(clActiveCaption);
    for (QWidget *widget : findChildren<QWidget *>()) {
        // The exact class test leaves out widgets that derive from QFrame, such as scroll areas
        // and item views. QLabel derives from it too, hence its own test.
        if (widget->metaObject() == &QFrame::staticMetaObject || qobject_cast<QLabel *>(widget)) {
            ColourWidget(widget, m_backgroundColor, m_textColor);
        } else if (qobject_cast<QCheckBox *>(widget)) {
            ColourWidget(widget, m_backgroundColor, std::nullopt);
        } else if (auto *shape = dynamic_cast<TShape *>(widget)) {
            if (shape->BrushColor() == clDefault)
                shape->SetBrushColor(m_backgroundColor);
        } else if (auto *toggle = dynamic_cast<TSlideToggle *>(widget)) {
            if (toggle->CheckedColor() == clDefault || toggle->CheckedColor() == ToggleCreationCheckedColor) {
                toggle->SetCheckedColor(m_backgroundColor);
                toggle->SetButtonColor(m_textColor);
            }
        }
    }
}

void TFormOrvanta::Maximize(QWidget *PForm, QWidget *CForm, bool)
{
    TTForm::Maximize(PForm, CForm);
}

void TFormOrvanta::UpdateCaptionColor()
{
    if (m_destroying)
        return;
    std::optional<TColor> color;
    // A form embedded in an MDI sub-window is not a window itself, so it gets no painted caption.
    const bool hasTitleBar = !(windowFlags() & Qt::FramelessWindowHint) && isWindow();
    if (m_captionColorActive && m_captionColor != -1 && m_captionColor != 0 && m_captionColor != clActiveCaption
        && hasTitleBar) {
        const bool active = ApplicationIsActive() || isActiveWindow();
        color = active ? m_captionColor : TColorCL::Lighter(m_captionColor, 35);
    }
    // Two empty optionals are equal, so a form never painted leaves here, and a run of resize
    // events costs little more than this comparison.
    if (color == m_paintedColor)
        return;
    m_paintedColor = color;
    if (color) {
        const TColor painted = *color;
        TCaptionBand::Ensure(this)->SetCaptionPainter([painted](QPainter &APainter, const QWidget *AForm) {
            TColorCL::DrawCaptionColor(APainter, AForm, painted);
        });
    } else if (TCaptionBand *band = TCaptionBand::Of(this)) {
        band->SetCaptionPainter({});
    }
}

void TFormOrvanta::ChangeFormStyle(TFormStyle AFormStyle)
{
    // Stored first, so a show event raised during the call below would already see the new style.
    m_formStyle = AFormStyle;
    TTForm::ChangeFormStyle(this, AFormStyle);
}

bool TFormOrvanta::event(QEvent *AEvent)
{
    const bool result = TForm::event(AEvent);
    switch (AEvent->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::WindowTitleChange:
    case QEvent::FocusOut:
    case QEvent::Resize:
        UpdateCaptionColor();
        break;
    default:
        break;
    }
    return result;
}

void TFormOrvanta::showEvent(QShowEvent *AEvent)
{
    // Sent before the window is shown on the screen.
    if (m_formStyle != TFormStyle::fsNormal && isWindow())
        move(0, y());
    TForm::showEvent(AEvent);
}

QList<QMdiSubWindow *> TFormOrvanta::MdiChildWindows()
{
    QWidget *main = TTForm::MainForm();
    if (!main)
        return {};
    QMdiArea *area = nullptr;
    if (auto *window = qobject_cast<QMainWindow *>(main))
        area = qobject_cast<QMdiArea *>(window->centralWidget());
    // The area may sit deeper than the central widget; findChild searches all levels.
    if (!area)
        area = main->findChild<QMdiArea *>();
    return area ? area->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow *>();
}

void TFormOrvanta::RestoreMdiChild(QMdiSubWindow *AWindow, bool ABringToFront)
{
    // Restoring comes before the visibility test and happens even when ABringToFront is false.
    if (AWindow->isMinimized())
        AWindow->showNormal();
    if (ABringToFront && AWindow->isEnabled() && AWindow->isVisible() && AWindow->mdiArea()) {
        AWindow->mdiArea()->setActiveSubWindow(AWindow);
        AWindow->raise();
    }
}
