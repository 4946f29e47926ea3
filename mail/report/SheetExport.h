#pragma once

#include <QString>

class TppReport;

// The spreadsheet devices, written with libxlsxwriter in the XML spreadsheet format, always
// under a ".xlsx" name (TppDevices::SheetFileName: a ".xls" name asked for is written as
// ".xlsx"). A file that cannot be written raises EReportError and leaves no file.
namespace TppSheetExport {

// "XLSReport": the report as laid out, the page height ignored (the page header once). Each
// printed band becomes a row; each object a cell in the column its left edge falls into (a
// new column every XlsSettings.ColSpacing layout units; an object whose column is taken in
// its row moves to the next free one). Numbers are written as numbers, texts as texts, each
// with its object's alignment. Cells are never merged and no lines are drawn.
void WriteReport(TppReport &report, const QString &fileName);

// "XLSData" and "XlsxData": the pipeline's data set, a header row of the field names, then a
// row per record: numbers as numbers, dates and times as dates with a date format, Booleans as
// Booleans, everything else as text; Null leaves the cell empty. The data set is left at its
// end.
void WriteData(TppReport &report, const QString &fileName);

} // namespace TppSheetExport
