/*
 * Turns bands of objects and the records of a data set into pages of placed text cells, then
 * paints those pages or hands the report to another output. PrintToDevice drops the kept pages and
 * picks the output; Pages calls LayOut when no layout is kept, and LayOut asks the objects of a
 * band for their cells while the data set stands on the matching record. PaintPages works from
 * finished cells alone. The kept pages and their flag are the shared state, so a changed band or
 * font shows after Reset or the next print.
 */
#include "mail/report/Report.h"

#include "mail/report/EngineTexts.h"
#include "mail/report/Pipeline.h"
#include "mail/report/SheetExport.h"

#include "platform/core/Format.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

// --- objects ---------------------------------------------------------------------------

TppLaidCell TppPrintable::Cell(const QString &text, const Variant &value) const
{
    TppLaidCell cell;
    cell.Left = Left;
    cell.Width = Width;
    cell.Alignment = Alignment;
    cell.Text = text;
    cell.Value = value;
    return cell;
}

QString TppPrintable::FormatValue(const Variant &value, const QString &displayFormat, bool blankWhenZero)
{
    // Null and empty values leave before the conversions below, so a missing number prints as
    // nothing and not as 0.
    if (value.IsNull() || value.IsEmpty())
        return QString();
    const TVarType type = value.VarType();
    if (type == varDate)
        return displayFormat.isEmpty() ? value.ToString() : FormatDateTime(displayFormat, value.ToDateTime());
    if (VarIsNumeric(value)) {
        // The zero test looks at the unrounded number: 0 is blanked, while 0.004 still goes
        // through the format even if that rounds it to zero.
        const double number = value.ToDouble();
        if (blankWhenZero && number == 0)
            return QString();
        return displayFormat.isEmpty() ? value.ToString() : FormatFloat(displayFormat, number);
    }
    return value.ToString();
}

TppLaidCell TppLabel::Print(TppReport &)
{
    // A caption made of digits still reaches a sheet as text, because its value stays unassigned.
    return Cell(Caption, Variant());
}

TppLaidCell TppDBText::Print(TppReport &report)
{
    TppDBPipeline *pipeline = report.DataPipeline();
    if (!pipeline || !pipeline->DataSet())
        throw EReportError(QStringLiteral("The data text of field '%1' has no data pipeline").arg(DataField));
    const Variant value = pipeline->DataSet()->FieldByName(DataField)->Value();
    QString text = FormatValue(value, DisplayFormat, BlankWhenZero);
    // The number is kept beside its text so that a sheet can store it as a number. A zero that was
    // blanked carries its empty text instead, and dates and other values carry their formatted
    // text.
    return Cell(text, VarIsNumeric(value) && !text.isEmpty() ? value : Variant(text));
}

TppLaidCell TppVariable::Print(TppReport &)
{
    // Runs again at each print of the band, so a variable in the page header is computed once per
    // page. The function may move the data set; LayOut puts it back after the band.
    const Variant value = OnCalc ? OnCalc() : TraFunctionRegistry::Call(FunctionName, Params);
    QString text = FormatValue(value, DisplayFormat, BlankWhenZero);
    return Cell(text, VarIsNumeric(value) && !text.isEmpty() ? value : Variant(text));
}

// --- the report ------------------------------------------------------------------------

namespace {

TppReport::TPrinterDevice &PrinterDevice()
{
    static TppReport::TPrinterDevice device;
    return device;
}

QString GroupValue(TDataSet &dataSet, const TppGroup &group)
{
    return dataSet.FieldByName(group.BreakName)->AsString();
}

} // namespace

TppReport::TppReport(TComponent *owner) : TppProducer(owner)
{
    Font = QFont(QStringLiteral("DejaVu Sans"));
    Font.setPointSizeF(10);
}

TppReport::~TppReport()
{
    // Lets go of the pipeline while the report's own members still exist, since this path also
    // runs Reset on the kept pages.
    SetDataPipeline(nullptr);
}

void TppReport::SetDataPipeline(TppDBPipeline *pipeline)
{
    if (m_pipeline == pipeline)
        return;
    ReplaceReference(m_pipeline, pipeline);
    Reset();
}

void TppReport::Notification(TComponent *component, TOperation operation)
{
    TppProducer::Notification(component, operation);
    // Only the pointer is cleared. Pages already laid out hold copies of the texts and values, so
    // they stay readable without the pipeline.
    if (operation == TOperation::opRemove && component == m_pipeline)
        m_pipeline = nullptr;
}

TppGroup &TppReport::AddGroup(const QString &breakName)
{
    // Groups are held by pointer, so the returned reference stays good when later calls make the
    // vector grow. The order of the calls sets the nesting, the first group being the outermost.
    m_groups.push_back(std::make_unique<TppGroup>(breakName));
    return *m_groups.back();
}

// With the default 10 point font this gives 10 * 25.4 / 72 * 1000 * 1.25 = 4409.7, rounded to 4410
// units.
int TppReport::BandHeight() const
{
    // A point is 25.4 / 72 mm; the band leaves a quarter of the font size as line spacing.
    return static_cast<int>(std::lround(Font.pointSizeF() * 25.4 / 72 * ppUnitsPerMM * 1.25));
}

void TppReport::Reset()
{
    TppProducer::Reset();
    m_pages.clear();
    m_laidOut = false;
}

const std::vector<TppLaidPage> &TppReport::Pages()
{
    // The flag is set only after LayOut returns. If an object raises halfway, the next call lays
    // out again from the start instead of returning half the pages. The returned reference shows
    // the kept pages themselves, which Reset and the next print clear.
    if (!m_laidOut) {
        LayOut();
        m_laidOut = true;
    }
    return m_pages;
}

void TppReport::LayOut()
{
    m_pages.clear();
    const int height = BandHeight();
    const int bottom = PageHeight - MarginBottom;
    int top = 0;
    TDataSet *dataSet = m_pipeline ? m_pipeline->DataSet() : nullptr;
    // A band's objects may move the data set (a report function walks it to its end): the
    // walk of the report goes on from its own record.
    const auto cellsOf = [&](TppBand &band) {
        // A bookmark is taken only when the data set stands on a record; for an empty or finished
        // data set there is no place to return to.
        const bool onRecord = dataSet && dataSet->Active() && !dataSet->IsEmpty() && !dataSet->Eof();
        const TBookmark record = onRecord ? dataSet->GetBookmark() : TBookmark();
        std::vector<TppLaidCell> cells;
        for (const auto &object : band.Objects())
            cells.push_back(object->Print(*this));
        if (onRecord && dataSet->GetBookmark() != record)
            dataSet->GotoBookmark(record);
        return cells;
    };
    const auto newPage = [&] {
        m_pages.emplace_back();
        top = MarginTop;
        if (!m_pageHeader.Empty()) {
            m_pages.back().Lines.push_back({TppBandKind::bkPageHeader, top, height, cellsOf(m_pageHeader)});
            top += height;
        }
    };
    const auto printBand = [&](TppBand &band) {
        if (band.Empty())
            return;
        // A band that ends exactly at the bottom limit still fits. By default the limit is 287000
        // and lines start at 10000, so 62 lines of 4410 units fit, the page header included. The
        // height is not tested again after the break, so a band taller than the page prints once
        // and cannot cause endless new pages.
        if (m_pages.empty() || top + height > bottom)
            newPage();
        m_pages.back().Lines.push_back({band.Kind(), top, height, cellsOf(band)});
        top += height;
    };
    // Footers of the groups from the innermost up to (and with) group 'from'.
    const auto printFooters = [&](size_t from) {
        // The index is compared before it is lowered: with three groups and from = 1 the footers
        // of groups 2 and 1 print, and the loop ends without using an index below from.
        for (size_t g = m_groups.size(); g-- > from;)
            printBand(m_groups[g]->Footer());
    };

    // The first page is made unconditionally, so a report without data still has one page to
    // paint.
    newPage();
    if (dataSet && !dataSet->IsEmpty()) {
        std::vector<QString> current;
        dataSet->First();
        while (!dataSet->Eof()) {
            std::vector<QString> values;
            for (const auto &group : m_groups)
                values.push_back(GroupValue(*dataSet, *group));
            if (!current.empty()) {
                size_t changed = 0;
                // Finds the outermost group whose value changed. Going from (A, x) to (A, y) gives
                // 1 and closes the inner group only; going from (A, x) to (B, x) gives 0 and
                // closes both, although the inner value is the same. On the first record current
                // is empty, so no footer prints.
                while (changed < values.size() && values[changed] == current[changed])
                    ++changed;
                if (changed < values.size()) {
                    // The footers belong to the group that ended: print them with the
                    // record of that group still current.
                    dataSet->Prior();
                    printFooters(changed);
                    // Returns to the record that opened the new group, whose values were read
                    // before the step back; its detail band prints next.
                    dataSet->Next();
                }
            }
            current = std::move(values);
            printBand(m_detail);
            dataSet->Next();
        }
        // The loop has run past the end, so the last record is made current again for the footers
        // of the groups still open.
        dataSet->Last();
        printFooters(0);
        dataSet->Next();
    }
    printBand(m_summary);
}

void TppReport::PaintPages(QPagedPaintDevice &device)
{
    const std::vector<TppLaidPage> &pages = Pages();
    // The layout is set before the painter begins, so that it holds for the first page too. The
    // device margins are zero because the report places its own margins.
    device.setPageLayout(QPageLayout(QPageSize(QSizeF(double(PageWidth) / ppUnitsPerMM,
                                                      double(PageHeight) / ppUnitsPerMM),
                                               QPageSize::Millimeter),
                                     PageWidth > PageHeight ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        throw EReportError(QStringLiteral("The report cannot be painted on its device"));
    painter.setFont(Font);
    painter.setPen(Qt::black);
    // Dots per layout unit. At 1200 dots per inch this is 1200 / 25.4 / 1000, about 0.047, which
    // puts the 10000 unit left margin at about 472 dots.
    const double scaleX = device.logicalDpiX() / 25.4 / ppUnitsPerMM;
    const double scaleY = device.logicalDpiY() / 25.4 / ppUnitsPerMM;
    for (size_t p = 0; p < pages.size() && !Cancelled(); ++p) {
        // The device starts with its first page open, so a new one is asked for only from the
        // second page on.
        if (p > 0)
            device.newPage();
        if (PublisherBusy()) // a preview paints quietly
            Status(TppTexts::PrintingPage(int(p) + 1, int(pages.size())));
        for (const TppLaidLine &line : pages[p].Lines) {
            for (const TppLaidCell &cell : line.Cells) {
                if (cell.Text.isEmpty())
                    continue;
                // The left margin is added here because cell.Left counts from the margin, whereas
                // line.Top already includes the top margin from LayOut.
                const QRectF rect((MarginLeft + cell.Left) * scaleX, line.Top * scaleY, cell.Width * scaleX,
                                  line.Height * scaleY);
                Qt::Alignment alignment = Qt::AlignVCenter;
                switch (cell.Alignment) {
                case TppAlignment::taLeftJustify:
                    alignment |= Qt::AlignLeft;
                    break;
                case TppAlignment::taRightJustify:
                    alignment |= Qt::AlignRight;
                    break;
                case TppAlignment::taCenter:
                    alignment |= Qt::AlignHCenter;
                    break;
                }
                painter.drawText(rect, int(alignment | Qt::TextSingleLine), cell.Text);
            }
        }
    }
    painter.end();
}

void TppReport::WritePdf(const QString &fileName)
{
    if (fileName.isEmpty())
        throw EReportError(QStringLiteral("The report has no file name for its PDF file"));
    QPdfWriter writer(fileName);
    writer.setCreator(QStringLiteral("Orvanta"));
    writer.setTitle(Name());
    try {
        PaintPages(writer);
    } catch (const EReportError &) {
        throw EReportError(QStringLiteral("The PDF file %1 cannot be written").arg(fileName));
    }
}

void TppReport::SetPrinterDevice(TPrinterDevice device)
{
    PrinterDevice() = std::move(device);
}

void TppReport::PrintToDevice(const QString &device, const QString &printerName, const QString &fileName)
{
    // Every print lays the report out afresh (the calculated values are computed again).
    m_pages.clear();
    // Reset is not used for this, since it would also forget the outcome of the print dialog that
    // led to this print.
    m_laidOut = false;
    // The names are compared exactly, so the caller has to pass the canonical spelling.
    if (device == TppDevices::PDFFile) {
        WritePdf(fileName);
    } else if (device == TppDevices::XLSReport) {
        TppSheetExport::WriteReport(*this, fileName);
    } else if (device == TppDevices::XLSData || device == TppDevices::XlsxData) {
        TppSheetExport::WriteData(*this, fileName);
    } else if (device == TppDevices::Printer) {
        if (!PrinterDevice())
            throw EReportError(QStringLiteral("No printer device is installed"));
        PrinterDevice()(*this, printerName);
    } else {
        throw EReportError(QStringLiteral("The report cannot print to '%1'").arg(device));
    }
}
