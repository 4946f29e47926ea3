/*
 * Shows a report through Qt's print preview, which asks for its pages by a paint signal that the
 * viewer answers with PaintPages. SetReport ties the viewer to a report by callbacks and a free
 * notification, and Detach undoes both. Zoom settings are stored first and then applied to the
 * preview. Page moves, whether from navigation or scrolling, meet in CheckPageChange, which
 * compares with the last page reported.
 */
#include "mail/report/ui/Viewer.h"

#include "mail/report/EngineTexts.h"
#include "mail/report/Report.h"

#include <QEvent>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

// Told when the report is freed, so the viewer forgets it.
class TppViewer::TReportLink : public TComponent
{
public:
    explicit TReportLink(TppViewer &viewer) : m_viewer(viewer) {}

protected:
    void Notification(TComponent *component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        // The pointer is cleared before the preview is refreshed, so the paint handler finds no
        // report and draws nothing instead of calling one that is being freed.
        if (operation == TOperation::opRemove && component == m_viewer.m_report) {
            m_viewer.m_report = nullptr;
            m_viewer.m_preview->updatePreview();
        }
    }

private:
    TppViewer &m_viewer;
};

TppViewer::TppViewer(QWidget *parent)
    : QWidget(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_link(std::make_unique<TReportLink>(*this))
{
    m_printer->setFullPage(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    layout->addWidget(m_preview);
    QObject::connect(m_preview, &QPrintPreviewWidget::paintRequested, m_preview, [this](QPrinter *printer) {
        if (!m_report)
            return;
        // An error while painting becomes the status text, because an exception must not travel
        // through Qt's signal delivery.
        try {
            m_report->PaintPages(*printer);
        } catch (const std::exception &e) {
            SetStatus(QString::fromUtf8(e.what()));
        }
    });
    // Scrolling changes the page as well.
    QObject::connect(m_preview, &QPrintPreviewWidget::previewChanged, m_preview, [this] { CheckPageChange(); });
    LoadTexts();
    ApplyZoom();
}

// The report may outlive the viewer, so its callbacks, which hold this viewer's address, have to
// be cleared here.
TppViewer::~TppViewer()
{
    Detach();
}

void TppViewer::Detach()
{
    if (!m_report)
        return;
    m_report->OnPrintStateChange = nullptr;
    m_report->OnStatusChange = nullptr;
    m_link->RemoveFreeNotification(m_report);
    m_report = nullptr;
}

void TppViewer::SetReport(TppReport *report)
{
    // Setting the same report again does nothing, not even a repaint; RegeneratePages is the way
    // to refresh it.
    if (report == m_report)
        return;
    Detach();
    m_report = report;
    if (m_report) {
        // Pairs with RemoveFreeNotification in Detach. The link and the callbacks are in place
        // before the preview is updated, so a status raised while the pages are painted already
        // reaches the viewer.
        m_link->FreeNotification(m_report);
        m_report->OnPrintStateChange = [this](TObject *) {
            if (OnPrintStateChange)
                OnPrintStateChange(this);
        };
        m_report->OnStatusChange = [this](const QString &status) { SetStatus(status); };
    }
    m_preview->updatePreview();
    ApplyZoom();
    // The new report's current page becomes the mark against which later page changes are
    // measured.
    m_lastPage = AbsolutePageNo();
}

void TppViewer::RegeneratePages()
{
    // The reset has to come before the preview update, which asks the report for its pages again.
    if (m_report)
        m_report->Reset();
    m_preview->updatePreview();
    ApplyZoom();
}

void TppViewer::SetZoomSetting(TppZoomSetting setting)
{
    m_zoomSetting = setting;
    ApplyZoom();
}

void TppViewer::SetZoomPercentage(int percentage)
{
    // Zero and negative values become 1, which ApplyZoom turns into a factor of 0.01; 150 gives
    // 1.5.
    m_zoomPercentage = std::max(1, percentage);
    m_zoomSetting = TppZoomSetting::zsPercentage;
    ApplyZoom();
}

void TppViewer::ApplyZoom()
{
    switch (m_zoomSetting) {
    case TppZoomSetting::zsWholePage:
        m_preview->fitInView();
        break;
    case TppZoomSetting::zsPageWidth:
        m_preview->fitToWidth();
        break;
    case TppZoomSetting::zs100Percent:
        // Custom mode ends any fit mode, which would otherwise fit the pages again when the window
        // is resized.
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(1.0);
        break;
    case TppZoomSetting::zsPercentage:
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(m_zoomPercentage / 100.0);
        break;
    }
}

// Taken from the preview, not from m_zoomPercentage, which keeps its value during the fit modes; a
// factor of 0.756 is reported as 76.
int TppViewer::CalculatedZoom() const
{
    return static_cast<int>(std::lround(m_preview->zoomFactor() * 100));
}

// Page numbers start at 1, and 0 stands for no pages.
int TppViewer::AbsolutePageNo() const
{
    return PageCount() == 0 ? 0 : m_preview->currentPage();
}

int TppViewer::PageCount() const
{
    return m_preview->pageCount();
}

void TppViewer::FirstPage()
{
    GotoPage(1);
}

void TppViewer::PriorPage()
{
    GotoPage(AbsolutePageNo() - 1);
}

void TppViewer::NextPage()
{
    GotoPage(AbsolutePageNo() + 1);
}

void TppViewer::LastPage()
{
    GotoPage(PageCount());
}

// The navigation methods rely on this range check. On page 1 PriorPage asks for 0, on page 5 of 5
// NextPage asks for 6, and with no pages LastPage asks for 0; all are ignored.
void TppViewer::GotoPage(int page)
{
    if (page < 1 || page > PageCount())
        return;
    m_preview->setCurrentPage(page);
    CheckPageChange();
}

void TppViewer::CheckPageChange()
{
    const int page = AbsolutePageNo();
    if (page == m_lastPage)
        return;
    // Stored before the callback runs, so a handler that navigates compares with the new page, and
    // a move seen by both GotoPage and the preview's signal is reported once.
    m_lastPage = page;
    if (OnPageChange)
        OnPageChange(this);
}

void TppViewer::Scroll(int dx, int dy)
{
    // The preview widget has no scrolling calls of its own, so its inner graphics view is looked
    // up; the scroll bars keep the values within their range.
    if (auto *view = m_preview->findChild<QGraphicsView *>()) {
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + dx);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + dy);
    }
}

int TppViewer::HorizontalScrollPosition() const
{
    auto *view = m_preview->findChild<QGraphicsView *>();
    return view ? view->horizontalScrollBar()->value() : 0;
}

int TppViewer::VerticalScrollPosition() const
{
    auto *view = m_preview->findChild<QGraphicsView *>();
    return view ? view->verticalScrollBar()->value() : 0;
}

void TppViewer::Print()
{
    if (!m_report || m_report->PublisherBusy())
        return;
    const QString device = m_report->DeviceType();
    m_report->SetDeviceType(TppDevices::Printer);
    // Puts the previous device back when Print returns or raises. It holds its own report pointer,
    // so it does not depend on m_report at that moment.
    struct TRestore
    {
        TppReport *report;
        QString device;
        ~TRestore() { report->SetDeviceType(device); }
    } restore{m_report, device};
    m_report->Print();
}

void TppViewer::Cancel()
{
    if (m_report)
        m_report->Cancel();
}

bool TppViewer::Busy() const
{
    return m_report && m_report->PublisherBusy();
}

void TppViewer::SetStatus(const QString &status)
{
    m_status = status;
    if (OnStatusChange)
        OnStatusChange(this);
}

void TppViewer::LoadTexts()
{
    m_texts.Cancel = TppTexts::Cancel();
    m_texts.Close = TppTexts::Close();
    m_texts.PrintReport = TppTexts::PrintReport();
    m_texts.AutoSearch = TppTexts::AutoSearch();
    m_texts.WholePage = TppTexts::WholePage();
    m_texts.PageWidth = TppTexts::PageWidth();
    m_texts.Zoom100 = TppTexts::Zoom100();
    m_texts.FirstPage = TppTexts::FirstPage();
    m_texts.PriorPage = TppTexts::PriorPage();
    m_texts.NextPage = TppTexts::NextPage();
    m_texts.LastPage = TppTexts::LastPage();
}

void TppViewer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The texts are reloaded before the callback, so a form that reads Texts() in its handler
        // gets the new language.
        LoadTexts();
        if (OnLanguageChange)
            OnLanguageChange(this);
    }
}
