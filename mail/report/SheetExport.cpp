/*
 * Writes a report into a spreadsheet file in one of two ways: WriteReport places the laid-out
 * cells in a grid, and WriteData dumps the records of the data set under a row of field names.
 * Both settle the final file name first, build the sheet in a TWorkbook, check the result of each
 * cell they write, and call Close before the file may be opened. An error on the way raises an
 * exception, and the workbook's destructor then clears up, so Close is the one path that leaves a
 * finished file.
 */
#include "mail/report/SheetExport.h"

#include "mail/report/Pipeline.h"
#include "mail/report/Report.h"

#include "framework/FileCL.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <set>

namespace {

// A workbook being written: freed without a file when the writing fails.
class TWorkbook
{
public:
    // Both raises below happen while m_book is still null. The destructor does not run for a
    // constructor that raises, so nothing may be held at those points.
    explicit TWorkbook(const QString &fileName) : m_fileName(fileName), m_encoded(QFile::encodeName(fileName))
    {
        if (fileName.isEmpty())
            throw EReportError(QStringLiteral("The report has no file name for its sheet"));
        m_book = workbook_new(m_encoded.constData());
        if (!m_book)
            throw EReportError(QStringLiteral("The sheet %1 cannot be created").arg(fileName));
        m_sheet = workbook_add_worksheet(m_book, nullptr);
    }
    ~TWorkbook()
    {
        // The pointer is still set only when Close was not reached, for instance when a cell was
        // refused. The memory is freed and no file stays under the name.
        if (m_book) {
            lxw_workbook_free(m_book);
            QFile::remove(m_fileName);
        }
    }
    TWorkbook(const TWorkbook &) = delete;
    TWorkbook &operator=(const TWorkbook &) = delete;

    lxw_worksheet *Sheet() const { return m_sheet; }
    lxw_format *Format(lxw_format_alignments alignment, const char *numberFormat = nullptr)
    {
        // The format belongs to the workbook and is freed with it, so callers keep the pointer
        // only while the workbook is open. Each call adds another format, which is why the writers
        // make theirs once and reuse them for all cells.
        lxw_format *format = workbook_add_format(m_book);
        if (alignment != LXW_ALIGN_NONE)
            format_set_align(format, alignment);
        if (numberFormat)
            format_set_num_format(format, numberFormat);
        return format;
    }
    void Check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw EReportError(QStringLiteral("The sheet %1 cannot be written: %2")
                                   .arg(m_fileName, QString::fromUtf8(lxw_strerror(error))));
    }
    void Close()
    {
        // The pointer is cleared before the call because workbook_close frees the workbook even
        // when it fails; the destructor would otherwise free it a second time. The file is removed
        // before Check raises, so a failed close leaves no partial sheet.
        lxw_workbook *book = m_book;
        m_book = nullptr;
        const lxw_error error = workbook_close(book);
        if (error != LXW_NO_ERROR)
            QFile::remove(m_fileName);
        Check(error);
    }

private:
    QString m_fileName;
    QByteArray m_encoded;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
};

lxw_format_alignments AlignmentOf(TppAlignment alignment)
{
    switch (alignment) {
    case TppAlignment::taRightJustify:
        return LXW_ALIGN_RIGHT;
    case TppAlignment::taCenter:
        return LXW_ALIGN_CENTER;
    case TppAlignment::taLeftJustify:
        break;
    }
    return LXW_ALIGN_LEFT;
}

void OpenWhenAsked(const TppReport &report, const QString &fileName)
{
    // Runs after Close, because the library writes the file only then.
    if (report.XlsSettings.OpenFile)
        TFileCL::ExecuteAndWait(fileName, QString(), 1, false);
}

enum class TCellType { ctText, ctNumber, ctDate, ctDateTime, ctTime, ctBoolean };

TCellType CellTypeOf(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle:
        return TCellType::ctNumber;
    case TFieldType::ftDate:
        return TCellType::ctDate;
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftOraTimeStamp:
        return TCellType::ctDateTime;
    case TFieldType::ftTime:
        return TCellType::ctTime;
    case TFieldType::ftBoolean:
        return TCellType::ctBoolean;
    // Types not listed above are written through their text form, so a new field type still
    // exports without a change here.
    default:
        return TCellType::ctText;
    }
}

} // namespace

void TppSheetExport::WriteReport(TppReport &report, const QString &AFileName)
{
    const QString fileName = TppDevices::SheetFileName(AFileName);
    // The layout is made before the workbook, so an error in a field or a calculation raises
    // before there is a workbook to clear up.
    const std::vector<TppLaidPage> &pages = report.Pages();
    TWorkbook book(fileName);
    lxw_format *formats[3] = {book.Format(LXW_ALIGN_LEFT), book.Format(LXW_ALIGN_RIGHT),
                              book.Format(LXW_ALIGN_CENTER)};
    const auto formatOf = [&](TppAlignment alignment) {
        switch (AlignmentOf(alignment)) {
        case LXW_ALIGN_RIGHT:
            return formats[1];
        case LXW_ALIGN_CENTER:
            return formats[2];
        default:
            return formats[0];
        }
    };
    // At least 1, because the left edges are divided by it.
    const int spacing = std::max(1, report.XlsSettings.ColSpacing);
    lxw_row_t row = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        for (const TppLaidLine &line : pages[p].Lines) {
            // The page height is ignored: the page header shows once, above everything.
            if (p > 0 && line.Band == TppBandKind::bkPageHeader)
                continue;
            if (report.XlsSettings.ExportText) {
                // Columns used so far on this line; the set starts empty again for the next one.
                std::set<int> taken;
                for (const TppLaidCell &cell : line.Cells) {
                    if (cell.Text.isEmpty())
                        continue;
                    // With the default spacing of 11000, a left edge of 25000 falls into column 2.
                    // If an earlier cell of the line took that column, the cell moves right to the
                    // next free one: edges 22000, 30000 and 33000 give columns 2, 3 and 4. Objects
                    // added to the band first get the first choice, and a negative edge counts as
                    // 0.
                    int column = std::max(0, cell.Left) / spacing;
                    while (taken.count(column))
                        ++column;
                    taken.insert(column);
                    lxw_format *format = formatOf(cell.Alignment);
                    // The stored number is written, not its formatted text, so the sheet can
                    // calculate with it; the report's display format is not carried over.
                    if (VarIsNumeric(cell.Value))
                        book.Check(worksheet_write_number(book.Sheet(), row, lxw_col_t(column),
                                                          cell.Value.ToDouble(), format));
                    else
                        book.Check(worksheet_write_string(book.Sheet(), row, lxw_col_t(column),
                                                          cell.Text.toUtf8().constData(), format));
                }
            }
            // Counts lines without text too, and lines left out because ExportText is off, so the
            // rows keep the spacing of the report.
            ++row;
        }
    }
    book.Close();
    OpenWhenAsked(report, fileName);
}

void TppSheetExport::WriteData(TppReport &report, const QString &AFileName)
{
    const QString fileName = TppDevices::SheetFileName(AFileName);
    TppDBPipeline *pipeline = report.DataPipeline();
    TDataSet *dataSet = pipeline ? pipeline->DataSet() : nullptr;
    // Covers both a missing pipeline and a pipeline without a data set, before a workbook is made.
    if (!dataSet)
        throw EReportError(QStringLiteral("The report has no data pipeline to export"));
    TWorkbook book(fileName);
    // Dates and times are stored as plain numbers, and only these formats make them readable: 0.5
    // under the time format shows as 12:00:00.
    lxw_format *date = book.Format(LXW_ALIGN_NONE, "yyyy-mm-dd");
    lxw_format *dateTime = book.Format(LXW_ALIGN_NONE, "yyyy-mm-dd hh:mm:ss");
    lxw_format *time = book.Format(LXW_ALIGN_NONE, "hh:mm:ss");
    lxw_worksheet *sheet = book.Sheet();

    std::vector<TField *> fields;
    std::vector<TCellType> types;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField *field = dataSet->Fields(i);
        fields.push_back(field);
        // The cell type is settled once per column, so fields and types share their index, which
        // is also the column number in the sheet.
        types.push_back(CellTypeOf(field->DataType()));
        book.Check(worksheet_write_string(sheet, 0, lxw_col_t(i), field->FieldName().toUtf8().constData(), nullptr));
    }
    // Row 0 holds the field names. An empty data set therefore gives a sheet with that row alone.
    lxw_row_t row = 1;
    if (!dataSet->IsEmpty()) {
        // The walk covers the whole data set from its first record, wherever it stood before, and
        // leaves it at its end.
        dataSet->First();
        while (!dataSet->Eof()) {
            for (size_t i = 0; i < fields.size(); ++i) {
                TField *field = fields[i];
                // A null leaves its cell empty, where a conversion could show a 0 or a false. The
                // column comes from the field index, so later fields do not shift left.
                if (field->IsNull())
                    continue;
                const lxw_col_t column = lxw_col_t(i);
                switch (types[i]) {
                case TCellType::ctNumber:
                    book.Check(worksheet_write_number(sheet, row, column, field->AsFloat(), nullptr));
                    break;
                case TCellType::ctDate:
                    book.Check(worksheet_write_number(sheet, row, column, field->AsDateTime().Value(), date));
                    break;
                case TCellType::ctDateTime:
                    book.Check(worksheet_write_number(sheet, row, column, field->AsDateTime().Value(), dateTime));
                    break;
                case TCellType::ctTime:
                    book.Check(worksheet_write_number(sheet, row, column, field->AsDateTime().Value(), time));
                    break;
                case TCellType::ctBoolean:
                    book.Check(worksheet_write_boolean(sheet, row, column, field->AsBoolean(), nullptr));
                    break;
                case TCellType::ctText:
                    book.Check(worksheet_write_string(sheet, row, column, field->AsString().toUtf8().constData(), nullptr));
                    break;
                }
            }
            ++row;
            dataSet->Next();
        }
    }
    book.Close();
    OpenWhenAsked(report, fileName);
}
