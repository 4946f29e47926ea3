#pragma once

#include "mail/report/Producer.h"

#include <QWidget>

class QLineEdit;
class QMdiArea;
class QPushButton;
class QStatusBar;
class QToolButton;
class TppReport;
class TppViewer;

// The print preview of every report of the process ("Screen"): a viewer with a bar of zoom and
// page buttons and edits, keyboard and wheel navigation, and a status bar. It frees itself
// when it closes.
//
// When the main form (TTForm::MainForm) is a main window around a QMdiArea the preview is a
// sub-window that fills the area at page width and cannot be moved or sized; otherwise it is
// a sizeable window, maximised at whole page when shown.
//
// The percentage edit takes up to three digits followed by " %"; Enter zooms to its number
// (100 when it is none, at least 10). The page edit takes up to five digits; Enter goes to
// that page when the report has it. Page Up, Page Down, Home and End page, the arrows scroll,
// Ctrl+P prints; other keys, and every key without a viewer, do nothing. A wheel step scrolls
// by its delta divided by 2.
class TrbPrintPreview : public QWidget, public TppCustomPreviewer
{
    ORVANTA_CLASS(TrbPrintPreview)
public:
    explicit TrbPrintPreview(QWidget *AParent = nullptr);
    ~TrbPrintPreview() override;

    // Gives the viewer the report when the producer is one.
    void Init(TppProducer *AProducer) override;
    // Nothing without a main form; otherwise as described above.
    void Show() override;
    TppViewer *GetViewer() const { return ppViewer1; }

    // Export actions for forms that offer them (no button of this form calls them). Each does
    // nothing while the report prints; Excel and Save2File also nothing without a report.
    // EMail: print dialog on, then TReportBuilderComponent::Email. Excel: print-to-archive and
    // print dialog off, then TReportBuilderComponent::Excel. Save2File: print-to-archive off,
    // print dialog on, then TReportBuilderComponent::Save2File.
    void EMail();
    void Excel();
    void Save2File();
    // With an MDI main form: ASender fills the area. ARefresh has no effect.
    static void Maximize(QWidget *ASender, bool ARefresh);

    // The main form's MDI area, or null when it is not an MDI frame.
    static QMdiArea *MainMdiArea();

    // The components.
    QWidget *pnlPreviewBar = nullptr;
    QToolButton *spbPreviewPrint = nullptr;
    QToolButton *spbAutoSearch = nullptr;
    QWidget *pnlStandardButtons = nullptr;
    QToolButton *spbPreviewWhole = nullptr;
    QToolButton *spbPreviewWidth = nullptr;
    QToolButton *spbPreview100Percent = nullptr;
    QLineEdit *mskPreviewPercentage = nullptr;
    QToolButton *spbPreviewFirst = nullptr;
    QToolButton *spbPreviewPrior = nullptr;
    QToolButton *spbPreviewNext = nullptr;
    QToolButton *spbPreviewLast = nullptr;
    QLineEdit *mskPreviewPage = nullptr;
    QPushButton *spbPreviewClose = nullptr;
    TppViewer *ppViewer1 = nullptr;
    QStatusBar *FStatusBar = nullptr;

    // Prints through the viewer unless the report prints already: print dialog on, printing
    // to a file and to the archive off.
    void spbPreviewPrintClick();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    TppReport *Report() const;
    bool HandleKey(QKeyEvent *AEvent);
    void ZoomButtonClick(QToolButton *AButton);
    void ApplyZoomOfButtons();
    void SyncZoomButtons();
    void ShowCalculatedZoom();
    void PercentageEntered();
    void PageEntered();
    void PageChanged();
    void PrintStateChanged();
    void LoadTexts();

    bool m_mdi = false;
    bool m_inPageChange = false;
};

namespace rbPrvDlg {
// Start: registers the preview as the previewer (replacing an earlier one). End: removes it.
class TUnitController
{
public:
    static void Initialization();
    static void Finalization();
};
} // namespace rbPrvDlg
