#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QPrintPreviewWidget;
class QPrinter;
class TComponent;
class TppReport;

enum class TppZoomSetting { zsWholePage, zsPageWidth, zs100Percent, zsPercentage };

// The report engine's texts that a preview form shows, as last loaded (see TppTexts).
struct TppViewerTexts
{
    QString Cancel;
    QString Close;
    QString PrintReport;
    QString AutoSearch;
    QString WholePage;
    QString PageWidth;
    QString Zoom100;
    QString FirstPage;
    QString PriorPage;
    QString NextPage;
    QString LastPage;
};

// The viewer of a report's pages, over Qt's print preview: zoom, page navigation, scrolling,
// printing and cancelling. It takes over the report's OnPrintStateChange and OnStatusChange
// while it shows the report.
//
// The dead space around the pages is Qt's own: QPrintPreviewWidget fixes it and offers no
// setting, so a form's wish for another (30 pixels) is not followed.
class TppViewer : public QWidget
{
public:
    explicit TppViewer(QWidget *parent = nullptr);
    ~TppViewer() override;

    TppReport *Report() const { return m_report; }
    // Shows the report's pages (laying it out when it is not yet); null shows nothing. The
    // viewer does not own the report; it forgets one that is freed before it.
    void SetReport(TppReport *report);
    // Lays the report out again and shows the new pages.
    void RegeneratePages();

    // --- zoom ---
    TppZoomSetting ZoomSetting() const { return m_zoomSetting; }
    void SetZoomSetting(TppZoomSetting setting);
    int ZoomPercentage() const { return m_zoomPercentage; }
    // Sets the zoom setting to a percentage (at least 1).
    void SetZoomPercentage(int percentage);
    // The zoom as shown, in percent (whole page and page width depend on the window's size).
    int CalculatedZoom() const;

    // --- pages ---
    int AbsolutePageNo() const;
    int PageCount() const;
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    // Goes to a page; a number outside the pages is ignored.
    void GotoPage(int page);
    // Scrolls the pages by pixels.
    void Scroll(int dx, int dy);
    int HorizontalScrollPosition() const;
    int VerticalScrollPosition() const;

    // --- printing ---
    // Prints the report to the printer (after its print dialog, when it has that on); nothing
    // while it is printing already.
    void Print();
    void Cancel();
    bool Busy() const;
    QString Status() const { return m_status; }
    std::function<void(TppViewer *sender)> OnStatusChange;
    std::function<void(TppViewer *sender)> OnPrintStateChange;
    // Told when the page shown changes (by navigation or scrolling).
    std::function<void(TppViewer *sender)> OnPageChange;

    // --- texts ---
    const TppViewerTexts &Texts() const { return m_texts; }
    // Told after the texts were reloaded on a language change.
    std::function<void(TppViewer *sender)> OnLanguageChange;

    QPrintPreviewWidget *PreviewWidget() const { return m_preview; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void LoadTexts();
    void ApplyZoom();
    void SetStatus(const QString &status);
    void Detach();
    void CheckPageChange();

    class TReportLink;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<TReportLink> m_link;
    QPrintPreviewWidget *m_preview = nullptr;
    TppReport *m_report = nullptr;
    TppZoomSetting m_zoomSetting = TppZoomSetting::zsPageWidth;
    int m_zoomPercentage = 100;
    QString m_status;
    int m_lastPage = 0;
    TppViewerTexts m_texts;
};
