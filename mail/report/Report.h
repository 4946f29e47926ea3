#pragma once

#include "mail/report/FunctionRegistry.h"
#include "mail/report/Producer.h"

#include "platform/core/Variant.h"

#include <QFont>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class TppDBPipeline;
class TppReport;

// Lengths in a report are layout units: thousandths of a millimetre.
constexpr int ppUnitsPerMM = 1000;

enum class TppAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TppBandKind { bkPageHeader, bkDetail, bkGroupFooter, bkSummary };

// --- the laid-out report ---------------------------------------------------------------

// One object as printed: its place on the line, its text, and its value (a number stays a
// number for the spreadsheets; Unassigned for a fixed text).
struct TppLaidCell
{
    int Left = 0;
    int Width = 0;
    TppAlignment Alignment = TppAlignment::taLeftJustify;
    QString Text;
    Variant Value;
};

// One printed band: a line of cells at a height from the top of its page.
struct TppLaidLine
{
    TppBandKind Band = TppBandKind::bkDetail;
    int Top = 0;
    int Height = 0;
    std::vector<TppLaidCell> Cells;
};

struct TppLaidPage
{
    std::vector<TppLaidLine> Lines;
};

// --- the objects of a band -------------------------------------------------------------

// An object of a band: a left edge and a width in layout units, and an alignment.
class TppPrintable : public TObject
{
    ORVANTA_CLASS(TppPrintable)
public:
    int Left = 0;
    int Width = 30 * ppUnitsPerMM;
    TppAlignment Alignment = TppAlignment::taLeftJustify;

    // The cell as the object prints now (its band is printing: the pipeline is on the record).
    virtual TppLaidCell Print(TppReport &report) = 0;

protected:
    TppLaidCell Cell(const QString &text, const Variant &value) const;
    // The text of a value under a display format (FormatFloat for numbers, FormatDateTime
    // for dates; without format the value's own text); blank for zero when asked.
    static QString FormatValue(const Variant &value, const QString &displayFormat, bool blankWhenZero);
};

// A fixed text.
class TppLabel : public TppPrintable
{
    ORVANTA_CLASS(TppLabel)
public:
    QString Caption;
    TppLaidCell Print(TppReport &report) override;
};

// The value of a field of the pipeline's current record.
class TppDBText : public TppPrintable
{
    ORVANTA_CLASS(TppDBText)
public:
    QString DataField;
    QString DisplayFormat;
    bool BlankWhenZero = false;
    TppLaidCell Print(TppReport &report) override;
};

// A value computed when its band prints: by OnCalc when set, else by the registered report
// function FunctionName with Params.
class TppVariable : public TppPrintable
{
    ORVANTA_CLASS(TppVariable)
public:
    std::function<Variant()> OnCalc;
    QString FunctionName;
    TraParams Params;
    QString DisplayFormat;
    bool BlankWhenZero = false;
    TppLaidCell Print(TppReport &report) override;
};

// A band: one line of objects, as high as the report's font asks.
class TppBand
{
public:
    explicit TppBand(TppBandKind kind) : m_kind(kind) {}
    TppBandKind Kind() const { return m_kind; }

    template<std::derived_from<TppPrintable> T>
    T &Add(int left, int width, TppAlignment alignment = TppAlignment::taLeftJustify)
    {
        auto object = std::make_unique<T>();
        object->Left = left;
        object->Width = width;
        object->Alignment = alignment;
        T &added = *object;
        m_objects.push_back(std::move(object));
        return added;
    }
    const std::vector<std::unique_ptr<TppPrintable>> &Objects() const { return m_objects; }
    // A band without objects does not print.
    bool Empty() const { return m_objects.empty(); }

private:
    TppBandKind m_kind;
    std::vector<std::unique_ptr<TppPrintable>> m_objects;
};

// A group: its footer prints after the last record of each run of equal values of the
// break field (compared as text).
class TppGroup
{
public:
    explicit TppGroup(const QString &breakName) : BreakName(breakName) {}
    QString BreakName;
    TppBand &Footer() { return m_footer; }

private:
    TppBand m_footer{TppBandKind::bkGroupFooter};
};

// The options of the spreadsheet export.
struct TppXlsSettings
{
    // What kinds of objects are exported. The bands hold text objects only (texts, data
    // and calculated values, all of kind "text"); the other switches are kept for reports
    // that set them.
    bool ExportText = true;
    bool ExportShapes = true;
    bool ExportImages = true;
    bool ExportRichText = true;
    bool ExportBarCodes = true;
    bool ExportOther = true;
    bool ExportLines = false;
    bool ExportTables = false;
    // A new column every ColSpacing layout units (thousandths of a millimetre): an object
    // goes into the column its left edge falls into.
    int ColSpacing = 11000;
    // Kept for reports that set them: everything always goes into one file, adjacent cells
    // are never merged and the page height is always ignored.
    bool SingleFile = true;
    bool MergeAdjacentCells = false;
    bool IgnorePageHeight = true;
    // Opens the file with the desktop's opener after the export.
    bool OpenFile = false;
};

// A band report over one data pipeline: a page header on every page, a detail band per
// record, group footers, and a summary at the end. Pages break between bands.
//
// The devices: "PDFFile" paints the pages into a PDF file (no widgets needed); "XLSReport"
// writes the laid-out lines into a sheet (one row per line, page height ignored); "XLSData"
// and "XlsxData" write the pipeline's records; "Printer" and "Screen" go through the hooks the
// engine's UI library and the previewer install.
class TppReport : public TppProducer
{
    ORVANTA_CLASS(TppReport)
public:
    explicit TppReport(TComponent *owner = nullptr);
    ~TppReport() override;

    TppDBPipeline *DataPipeline() const { return m_pipeline; }
    // The report does not own the pipeline; it forgets one that is freed before it.
    void SetDataPipeline(TppDBPipeline *pipeline);

    TppBand &PageHeader() { return m_pageHeader; }
    TppBand &Detail() { return m_detail; }
    TppBand &Summary() { return m_summary; }
    // Groups, outermost first.
    TppGroup &AddGroup(const QString &breakName);
    const std::vector<std::unique_ptr<TppGroup>> &Groups() const { return m_groups; }

    // The font of every band; a band is 1.25 times the font's size high.
    QFont Font;
    // The page in layout units (A4 portrait with 10 mm margins by default).
    int PageWidth = 210 * ppUnitsPerMM;
    int PageHeight = 297 * ppUnitsPerMM;
    int MarginTop = 10 * ppUnitsPerMM;
    int MarginBottom = 10 * ppUnitsPerMM;
    int MarginLeft = 10 * ppUnitsPerMM;

    TppXlsSettings XlsSettings;

    // The height of a band in layout units.
    int BandHeight() const;

    // Lays the report out (walking the pipeline's data set and computing the calculated
    // values) unless it is laid out already; Reset forgets the pages.
    const std::vector<TppLaidPage> &Pages();
    int PageCount() { return static_cast<int>(Pages().size()); }
    void Reset() override;

    // Paints the pages onto a paged device (a QPdfWriter, a QPrinter), setting its page size.
    // Stops between pages when the print was cancelled. Raises EReportError when the device
    // cannot be painted on.
    void PaintPages(QPagedPaintDevice &device);
    // Writes the pages into a PDF file.
    void WritePdf(const QString &fileName);

    // The printer device; the engine's UI library installs it (it prints through lp).
    using TPrinterDevice = std::function<void(TppReport &report, const QString &printerName)>;
    static void SetPrinterDevice(TPrinterDevice device);

protected:
    void Notification(TComponent *component, TOperation operation) override;
    void PrintToDevice(const QString &device, const QString &printerName, const QString &fileName) override;

private:
    void LayOut();

    TppDBPipeline *m_pipeline = nullptr;
    TppBand m_pageHeader{TppBandKind::bkPageHeader};
    TppBand m_detail{TppBandKind::bkDetail};
    TppBand m_summary{TppBandKind::bkSummary};
    std::vector<std::unique_ptr<TppGroup>> m_groups;
    std::vector<TppLaidPage> m_pages;
    bool m_laidOut = false;
};
