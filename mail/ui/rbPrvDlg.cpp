/*
 * The report preview window: a bar of zoom, page and search controls above a TppViewer, with a
 * status bar below. Buttons, edits, keys and the wheel end in calls on the viewer, whose callbacks
 * then refresh the page number, zoom text, status and busy look. The checked state of the three
 * zoom buttons holds the zoom mode; with all of them up a plain percentage applies. Init hands
 * over the report and has to come before Show, which reads it. Mailing and exporting set flags on
 * the report and pass it to TReportBuilderComponent.
 */
#include "mail/ui/rbPrvDlg.h"

#include "mail/ui/ReportBuilderComponent.h"

#include "mail/report/EngineTexts.h"
#include "mail/report/Report.h"
#include "mail/report/ui/Viewer.h"

#include "services/SystemCL.h"

#include "framework/ui/FormCL.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int BarHeight = 26;
// The lower bound of a typed percentage, in percent; the zoom modes of the buttons are not held to
// it.
constexpr int MinimumZoom = 10;
// The fixed colour set of the preview's panels.
constexpr TProgramPart PanelColorSet = TProgramPart(10);

// The button takes no focus, so a click leaves the keyboard where it was and the keys go on
// steering the preview.
QToolButton *SpeedButton(QWidget *AParent, const QString &AName)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QColor ToQColor(TColor AColor)
{
    return QColor(GetRValue(AColor), GetGValue(AColor), GetBValue(AColor));
}

// The view is an inner child of the preview widget and has to be searched for. The result is null
// when there is none, so callers check it.
QGraphicsView *PreviewView(TppViewer *AViewer)
{
    return AViewer->PreviewWidget()->findChild<QGraphicsView *>();
}

} // namespace

TrbPrintPreview::TrbPrintPreview(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("rbPrintPreview"));
    // Closing frees the form, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Print preview"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlPreviewBar = new QWidget(this);
    pnlPreviewBar->setObjectName(QStringLiteral("pnlPreviewBar"));
    pnlPreviewBar->setFixedHeight(BarHeight);
    pnlPreviewBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(pnlPreviewBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    spbPreviewPrint = SpeedButton(pnlPreviewBar, QStringLiteral("spbPreviewPrint"));
    spbPreviewPrint->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Hidden here, but its action is still reached with Ctrl+P through HandleKey.
    spbPreviewPrint->hide();
    spbAutoSearch = SpeedButton(pnlPreviewBar, QStringLiteral("spbAutoSearch"));
    spbAutoSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    pnlStandardButtons = new QWidget(pnlPreviewBar);
    pnlStandardButtons->setObjectName(QStringLiteral("pnlStandardButtons"));
    bar->addWidget(spbPreviewPrint);
    bar->addWidget(spbAutoSearch);
    bar->addWidget(pnlStandardButtons);
    bar->addStretch(1);

    auto *buttons = new QHBoxLayout(pnlStandardButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    spbPreviewWhole = SpeedButton(pnlStandardButtons, QStringLiteral("spbPreviewWhole"));
    spbPreviewWidth = SpeedButton(pnlStandardButtons, QStringLiteral("spbPreviewWidth"));
    spbPreview100Percent = SpeedButton(pnlStandardButtons, QStringLiteral("spbPreview100Percent"));
    for (QToolButton *button : {spbPreviewWhole, spbPreviewWidth, spbPreview100Percent}) {
        button->setCheckable(true);
        buttons->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, button] { ZoomButtonClick(button); });
    }
    mskPreviewPercentage = new QLineEdit(pnlStandardButtons);
    mskPreviewPercentage->setObjectName(QStringLiteral("mskPreviewPercentage"));
    mskPreviewPercentage->setMaxLength(5);
    // Lets through up to three digits with an optional "%", such as "75", "75%" or "75 %", and
    // also an empty edit. The longest text, "100 %", just fills the five characters allowed above.
    mskPreviewPercentage->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}( ?%)?")), mskPreviewPercentage));
    mskPreviewPercentage->setFixedWidth(50);
    buttons->addWidget(mskPreviewPercentage);
    spbPreviewFirst = SpeedButton(pnlStandardButtons, QStringLiteral("spbPreviewFirst"));
    spbPreviewPrior = SpeedButton(pnlStandardButtons, QStringLiteral("spbPreviewPrior"));
    spbPreviewNext = SpeedButton(pnlStandardButtons, QStringLiteral("spbPreviewNext"));
    spbPreviewLast = SpeedButton(pnlStandardButtons, QStringLiteral("spbPreviewLast"));
    const std::pair<QToolButton *, QStyle::StandardPixmap> pageIcons[] = {
        {spbPreviewFirst, QStyle::SP_MediaSkipBackward},
        {spbPreviewPrior, QStyle::SP_MediaSeekBackward},
        {spbPreviewNext, QStyle::SP_MediaSeekForward},
        {spbPreviewLast, QStyle::SP_MediaSkipForward},
    };
    for (const auto &[button, icon] : pageIcons) {
        button->setIcon(style()->standardIcon(icon));
        buttons->addWidget(button);
    }
    mskPreviewPage = new QLineEdit(pnlStandardButtons);
    mskPreviewPage->setObjectName(QStringLiteral("mskPreviewPage"));
    mskPreviewPage->setMaxLength(5);
    mskPreviewPage->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), mskPreviewPage));
    mskPreviewPage->setFixedWidth(50);
    buttons->addWidget(mskPreviewPage);
    spbPreviewClose = new QPushButton(pnlStandardButtons);
    spbPreviewClose->setObjectName(QStringLiteral("spbPreviewClose"));
    spbPreviewClose->hide();
    buttons->addWidget(spbPreviewClose);
    layout->addWidget(pnlPreviewBar);

    ppViewer1 = new TppViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->SetZoomSetting(TppZoomSetting::zsPageWidth);
    layout->addWidget(ppViewer1, 1);

    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName(QStringLiteral("FStatusBar"));
    FStatusBar->setSizeGripEnabled(false);
    FStatusBar->setAutoFillBackground(true);
    layout->addWidget(FStatusBar);

    TColor background = 0;
    TColor text = 0;
    TSystemCL::GetFixedColors(background, text, PanelColorSet);
    // The palette colour shows because both panels were set to fill their own background.
    for (QWidget *panel : {pnlPreviewBar, static_cast<QWidget *>(FStatusBar)}) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, ToQColor(background));
        panel->setPalette(palette);
    }

    connect(spbPreviewPrint, &QToolButton::clicked, this, [this] { spbPreviewPrintClick(); });
    connect(spbAutoSearch, &QToolButton::clicked, this, [this] {
        if (TppReport *report = Report())
            report->DisplayAutoSearchDialog();
    });
    connect(spbPreviewFirst, &QToolButton::clicked, this, [this] { ppViewer1->FirstPage(); });
    connect(spbPreviewPrior, &QToolButton::clicked, this, [this] { ppViewer1->PriorPage(); });
    connect(spbPreviewNext, &QToolButton::clicked, this, [this] { ppViewer1->NextPage(); });
    connect(spbPreviewLast, &QToolButton::clicked, this, [this] { ppViewer1->LastPage(); });
    // One button with two meanings: while the viewer works, a click only cancels the job and the
    // window stays; once idle, a click closes it. PrintStateChanged keeps the caption in step.
    connect(spbPreviewClose, &QPushButton::clicked, this, [this] {
        if (ppViewer1->Busy())
            ppViewer1->Cancel();
        else
            close();
    });
    // These callbacks are assigned, not connected, so Qt does not drop them when the form goes;
    // the destructor has to clear them.
    ppViewer1->OnStatusChange = [this](TppViewer *) { FStatusBar->showMessage(ppViewer1->Status()); };
    ppViewer1->OnPrintStateChange = [this](TppViewer *) { PrintStateChanged(); };
    ppViewer1->OnPageChange = [this](TppViewer *) { PageChanged(); };
    ppViewer1->OnLanguageChange = [this](TppViewer *) { LoadTexts(); };

    // The edits and the buttons share the form's keys.
    for (QWidget *child : pnlPreviewBar->findChildren<QWidget *>())
        child->installEventFilter(this);
    // Wheel events arrive at the viewport, not at the view around it, so the filter sits there.
    if (QGraphicsView *view = PreviewView(ppViewer1))
        view->viewport()->installEventFilter(this);

    m_mdi = MainMdiArea() != nullptr;
    if (m_mdi)
        ppViewer1->SetZoomSetting(TppZoomSetting::zsPageWidth);
    LoadTexts();
    // The size has to be set before the move, which centres by the form's own rectangle. On a free
    // area of 1920 x 1080 the 800 x 600 form lands at (560, 240).
    resize(800, 600);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The viewer is a child widget and is destroyed after this body, by the QWidget base. A callback
// fired in between would run on a form whose own part is already gone.
TrbPrintPreview::~TrbPrintPreview()
{
    ppViewer1->OnStatusChange = nullptr;
    ppViewer1->OnPrintStateChange = nullptr;
    ppViewer1->OnPageChange = nullptr;
    ppViewer1->OnLanguageChange = nullptr;
}

// Null when there is no main form, when it is not a QMainWindow, or when its central widget is not
// an MDI area. Show then opens a window of its own.
QMdiArea *TrbPrintPreview::MainMdiArea()
{
    auto *window = qobject_cast<QMainWindow *>(TTForm::MainForm());
    return window ? qobject_cast<QMdiArea *>(window->centralWidget()) : nullptr;
}

TppReport *TrbPrintPreview::Report() const
{
    return ppViewer1->Report();
}

// A producer that is not a TppReport, or null, leaves the viewer's report as it was.
void TrbPrintPreview::Init(TppProducer *AProducer)
{
    if (auto *report = dynamic_cast<TppReport *>(AProducer))
        ppViewer1->SetReport(report);
}

void TrbPrintPreview::Show()
{
    // Deletion is deferred, so the caller may finish with the pointer; the form is gone once the
    // event loop runs.
    if (!TTForm::MainForm()) {
        // Nothing to show it over: the form goes again.
        deleteLater();
        return;
    }
    TppReport *report = Report();
    const bool autoSearch = report && report->ShowAutoSearchDialog();
    spbAutoSearch->setVisible(autoSearch);

    if (QMdiArea *area = MainMdiArea()) {
        // The sub-window becomes the form's parent. The flags leave out the minimise, maximise and
        // close buttons.
        QMdiSubWindow *sub = area->addSubWindow(this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                          | Qt::WindowSystemMenuHint);
        // Closing the sub-window frees it together with the form it holds.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // Neither moved nor sized: no sizing border, and no move or size item in its menu.
        if (QMenu *menu = sub->systemMenu())
            for (QAction *action : menu->actions())
                if (action->text().remove(u'&') == QLatin1String("Move")
                    || action->text().remove(u'&') == QLatin1String("Size"))
                    menu->removeAction(action);
        sub->setOption(QMdiSubWindow::RubberBandMove, false);
        sub->show();
        // Done by hand through the geometry, not with the maximised state, so the sub-window keeps
        // its title bar inside the area.
        Maximize(sub, false);
        // On activation it fills the area again (the main window may have been resized).
        connect(area, &QMdiArea::subWindowActivated, sub, [sub](QMdiSubWindow *AActivated) {
            // The signal comes for other windows of the area too, and with null when none is
            // active. Passing sub as the context ends the connection with the sub-window, so the
            // captured pointer does not outlive it.
            if (AActivated == sub)
                Maximize(sub, false);
        });
    } else {
        // The flags must be set before showing, since setWindowFlags hides a widget that is
        // already visible.
        ppViewer1->SetZoomSetting(TppZoomSetting::zsWholePage);
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                       | Qt::WindowCloseButtonHint);
        showMaximized();
    }
    // The buttons have to take over the viewer's mode first. Were they all still up, the next call
    // would replace a fit mode by a plain percentage. Applying comes after showing, when the
    // window has been given its size.
    SyncZoomButtons();
    ApplyZoomOfButtons();
    mskPreviewPage->setText(QString::number(ppViewer1->AbsolutePageNo()));
    // With the focus in the viewer, keys it leaves unhandled travel up to keyPressEvent of this
    // form.
    ppViewer1->setFocus();
}

void TrbPrintPreview::Maximize(QWidget *ASender, bool)
{
    QMdiArea *area = MainMdiArea();
    if (!area || !ASender)
        return;
    // The viewport is the part of the area that sub-windows can cover, without frame and scroll
    // bars.
    const QSize size = area->viewport()->size();
    ASender->setGeometry(0, 0, size.width(), size.height());
    // Fixing the size also keeps the user from resizing. On a later call the old fixed size still
    // limits setGeometry, so it is this line that brings the new size.
    ASender->setFixedSize(size);
}

// A setting other than these three, such as a plain percentage, leaves all buttons up.
void TrbPrintPreview::SyncZoomButtons()
{
    const TppZoomSetting setting = ppViewer1->ZoomSetting();
    spbPreviewWhole->setChecked(setting == TppZoomSetting::zsWholePage);
    spbPreviewWidth->setChecked(setting == TppZoomSetting::zsPageWidth);
    spbPreview100Percent->setChecked(setting == TppZoomSetting::zs100Percent);
}

// Qt has toggled AButton before the click arrives. With "whole page" down, a click on "page width"
// finds that button already down, lifts the other, and the page width is applied.
void TrbPrintPreview::ZoomButtonClick(QToolButton *AButton)
{
    // One group in which all may be up: a click on the button that is down leaves all up.
    for (QToolButton *button : {spbPreviewWhole, spbPreviewWidth, spbPreview100Percent})
        if (button != AButton)
            button->setChecked(false);
    ApplyZoomOfButtons();
}

// Makes the viewer follow the buttons. With all of them up, the viewer's own percentage is set
// again.
void TrbPrintPreview::ApplyZoomOfButtons()
{
    if (spbPreviewWhole->isChecked())
        ppViewer1->SetZoomSetting(TppZoomSetting::zsWholePage);
    else if (spbPreviewWidth->isChecked())
        ppViewer1->SetZoomSetting(TppZoomSetting::zsPageWidth);
    else if (spbPreview100Percent->isChecked())
        ppViewer1->SetZoomSetting(TppZoomSetting::zs100Percent);
    else
        ppViewer1->SetZoomPercentage(ppViewer1->ZoomPercentage());
    // Comes last, since the figure shown is the one that results from the mode just set.
    ShowCalculatedZoom();
}

// Shows 75 as "75 %". PercentageEntered removes the sign and the blank, so the text can be
// confirmed as it stands.
void TrbPrintPreview::ShowCalculatedZoom()
{
    mskPreviewPercentage->setText(QString::number(ppViewer1->CalculatedZoom()) + QStringLiteral(" %"));
}

// "75 %" becomes 75. An empty edit or a lone "%" is no number and gives 100, while "5" is raised
// to 10. The edit then shows what the viewer made of it.
void TrbPrintPreview::PercentageEntered()
{
    QString digits = mskPreviewPercentage->text();
    digits.remove(u'%');
    bool ok = false;
    int percentage = digits.trimmed().toInt(&ok);
    if (!ok)
        percentage = 100;
    // A zoom of 0 would show no page at all.
    percentage = std::max(percentage, MinimumZoom);
    // The buttons go up before the zoom is set: setting it can report a page change, and
    // PageChanged would apply the mode of a button that is still down over the typed value.
    for (QToolButton *button : {spbPreviewWhole, spbPreviewWidth, spbPreview100Percent})
        button->setChecked(false);
    ppViewer1->SetZoomPercentage(percentage);
    ShowCalculatedZoom();
}

// An empty edit is no number and changes nothing. The page is not checked against the report's
// length here; that is left to GotoPage.
void TrbPrintPreview::PageEntered()
{
    bool ok = false;
    const int page = mskPreviewPage->text().trimmed().toInt(&ok);
    if (ok)
        ppViewer1->GotoPage(page);
}

void TrbPrintPreview::PageChanged()
{
    mskPreviewPage->setText(QString::number(ppViewer1->AbsolutePageNo()));
    // Applying the zoom scrolls, which may tell of a page change again.
    if (m_inPageChange)
        return;
    // A nested call still updates the page number above and skips only the zoom, which would
    // otherwise call itself again and again.
    m_inPageChange = true;
    // A mode chosen by button is applied anew for the page now shown; a plain percentage stays,
    // and only its text is refreshed.
    if (spbPreviewWhole->isChecked() || spbPreviewWidth->isChecked() || spbPreview100Percent->isChecked())
        ApplyZoomOfButtons();
    else
        ShowCalculatedZoom();
    m_inPageChange = false;
}

void TrbPrintPreview::PrintStateChanged()
{
    const bool busy = ppViewer1->Busy();
    // No page or percentage can be typed while the viewer works; the edits come back with the idle
    // state.
    mskPreviewPercentage->setEnabled(!busy);
    mskPreviewPage->setEnabled(!busy);
    if (busy) {
        for (QWidget *widget : {pnlPreviewBar, static_cast<QWidget *>(ppViewer1->PreviewWidget()),
                                static_cast<QWidget *>(FStatusBar)})
            widget->setCursor(Qt::WaitCursor);
        // Child widgets inherit the bar's wait cursor. This button needs an arrow of its own,
        // because it stays usable to cancel the job.
        spbPreviewClose->setCursor(Qt::ArrowCursor);
        spbPreviewClose->setText(ppViewer1->Texts().Cancel);
    } else {
        // The close button is in this list as well, to drop the arrow it was given while busy.
        for (QWidget *widget : {pnlPreviewBar, static_cast<QWidget *>(ppViewer1->PreviewWidget()),
                                static_cast<QWidget *>(FStatusBar), static_cast<QWidget *>(spbPreviewClose)})
            widget->unsetCursor();
        spbPreviewClose->setText(ppViewer1->Texts().Close);
    }
    // The new cursor shows at once.
    QCursor::setPos(QCursor::pos());
}

// Runs at construction and again at each language change of the viewer, so a new caption or hint
// belongs here and not in the constructor.
void TrbPrintPreview::LoadTexts()
{
    const TppViewerTexts &texts = ppViewer1->Texts();
    spbAutoSearch->setToolTip(texts.AutoSearch);
    spbPreviewPrint->setToolTip(texts.PrintReport);
    spbPreviewWhole->setToolTip(texts.WholePage);
    spbPreviewWidth->setToolTip(texts.PageWidth);
    spbPreview100Percent->setToolTip(texts.Zoom100);
    spbPreviewWhole->setText(texts.WholePage);
    spbPreviewWidth->setText(texts.PageWidth);
    spbPreview100Percent->setText(texts.Zoom100);
    spbPreviewFirst->setToolTip(texts.FirstPage);
    spbPreviewPrior->setToolTip(texts.PriorPage);
    spbPreviewNext->setToolTip(texts.NextPage);
    spbPreviewLast->setToolTip(texts.LastPage);
    // Asks for the busy state, so that a language change in the middle of a job keeps the "Cancel"
    // meaning.
    spbPreviewClose->setText(ppViewer1->Busy() ? texts.Cancel : texts.Close);
    // The width follows the translated caption, with 30 pixels added around the text.
    spbPreviewClose->setFixedWidth(spbPreviewClose->fontMetrics().horizontalAdvance(spbPreviewClose->text()) + 30);
}

// Does nothing without a report or while one is being published.
void TrbPrintPreview::spbPreviewPrintClick()
{
    TppReport *report = Report();
    if (!report || report->PublisherBusy())
        return;
    // These flags are set on the report itself and are not put back afterwards, so each action
    // sets those it depends on before it starts.
    report->SetShowPrintDialog(true);
    report->SetAllowPrintToFile(false);
    report->SetAllowPrintToArchive(false);
    ppViewer1->Print();
}

// True means the key is used up; with false the caller passes it on. Without a report no key is
// taken.
bool TrbPrintPreview::HandleKey(QKeyEvent *AEvent)
{
    if (!ppViewer1->Report())
        return false;
    const bool ctrl = AEvent->modifiers() & Qt::ControlModifier;
    // With Ctrl held only P is taken, so Ctrl+Home or Ctrl+C keep the meaning they have elsewhere.
    // Ctrl+P counts as used even when printing is not possible at the moment.
    if (ctrl) {
        if (AEvent->key() == Qt::Key_P) {
            spbPreviewPrintClick();
            return true;
        }
        return false;
    }
    QGraphicsView *view = PreviewView(ppViewer1);
    // One arrow key moves as far as one step of the view's scroll bar, or 20 when there is no
    // view.
    const int hStep = view ? view->horizontalScrollBar()->singleStep() : 20;
    const int vStep = view ? view->verticalScrollBar()->singleStep() : 20;
    switch (AEvent->key()) {
    case Qt::Key_PageUp:
        ppViewer1->PriorPage();
        return true;
    case Qt::Key_PageDown:
        ppViewer1->NextPage();
        return true;
    case Qt::Key_Home:
        ppViewer1->FirstPage();
        return true;
    case Qt::Key_End:
        ppViewer1->LastPage();
        return true;
    case Qt::Key_Up:
        ppViewer1->Scroll(0, -vStep);
        return true;
    case Qt::Key_Down:
        ppViewer1->Scroll(0, vStep);
        return true;
    case Qt::Key_Left:
        ppViewer1->Scroll(-hStep, 0);
        return true;
    case Qt::Key_Right:
        ppViewer1->Scroll(hStep, 0);
        return true;
    default:
        return false;
    }
}

bool TrbPrintPreview::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::Wheel) {
        QGraphicsView *view = PreviewView(ppViewer1);
        if (view && AWatched == view->viewport()) {
            // Towards the start of the report for a positive delta.
            ppViewer1->Scroll(0, -(static_cast<QWheelEvent *>(AEvent)->angleDelta().y() / 2));
            // Used up here, otherwise the view would scroll by itself as well.
            return true;
        }
    }
    // Sees the keys of the bar's controls before they do. Arrows, Home and End therefore steer the
    // preview even while an edit has the focus; digits and Backspace are not taken by HandleKey
    // and reach the edit.
    if (AEvent->type() == QEvent::KeyPress && AWatched != this && pnlPreviewBar->isAncestorOf(qobject_cast<QWidget *>(AWatched))) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        // Enter confirms an edit (whatever it holds); the rest of the keys are the form's.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (AWatched == mskPreviewPercentage) {
                PercentageEntered();
                return true;
            }
            if (AWatched == mskPreviewPage) {
                PageEntered();
                return true;
            }
        } else if (HandleKey(key)) {
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// Keys that are not taken go to the base class, which lets them travel on to the parent.
void TrbPrintPreview::keyPressEvent(QKeyEvent *AEvent)
{
    if (!HandleKey(AEvent))
        QWidget::keyPressEvent(AEvent);
}

void TrbPrintPreview::closeEvent(QCloseEvent *AEvent)
{
    // A running job is stopped before the close goes through, because closing deletes the form and
    // its viewer.
    ppViewer1->Cancel();
    QWidget::closeEvent(AEvent);
}

// Unlike Excel and Save2File this goes on without a report: Email raises its error for a missing
// settings object even then, and otherwise does nothing for a null producer.
void TrbPrintPreview::EMail()
{
    TppReport *report = Report();
    if (report && report->PublisherBusy())
        return;
    // Email keeps a bill's own dialog setting, so it is switched on here for bills too.
    if (report)
        report->SetShowPrintDialog(true);
    TReportBuilderComponent::Email(report);
}

void TrbPrintPreview::Excel()
{
    TppReport *report = Report();
    if (!report || report->PublisherBusy())
        return;
    report->SetAllowPrintToArchive(false);
    // Without the dialog, Save2File takes the road of the temporary file and its copy.
    report->SetShowPrintDialog(false);
    TReportBuilderComponent::Excel(report);
}

void TrbPrintPreview::Save2File()
{
    TppReport *report = Report();
    if (!report || report->PublisherBusy())
        return;
    report->SetAllowPrintToArchive(false);
    // With the dialog the user settles the file there. Excel sets the device to a sheet first;
    // here the one the file info holds is used.
    report->SetShowPrintDialog(true);
    TReportBuilderComponent::Save2File(report);
}

// Each preview gets a form of its own, made by this factory without a parent. It is not kept here,
// since the form frees itself on closing.
void rbPrvDlg::TUnitController::Initialization()
{
    TppFormRegistry::RegisterPreviewer([] { return new TrbPrintPreview; });
}

void rbPrvDlg::TUnitController::Finalization()
{
    TppFormRegistry::UnRegisterPreviewer();
}
