/*
 * Reads a written spreadsheet back so that tests can look at single cells. Sheet::Read fetches
 * three parts of the zip file through the unzip program: the shared strings, the styles and the
 * first sheet. The first two must be read before the sheet, because its cells refer to strings and
 * styles by index. Cells are then looked up by row and column. A file that unzip cannot read gives
 * an empty sheet, not an error.
 */
#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// Reads the first sheet of an XML spreadsheet file (through unzip): every cell with its type,
// its value (shared strings resolved), its horizontal alignment and number format.
struct SheetCell
{
    bool IsNumber = false;  // a number cell (no type attribute, or "n")
    bool IsBoolean = false; // type "b"
    QString Value;
    QString Alignment;    // "left", "right", "center" or ""
    QString NumberFormat; // the custom format code, or ""
};

struct Sheet
{
    // Sorted as text, so "A10" comes before "A2"; the order of the map is not the order of the
    // rows.
    QMap<QString, SheetCell> Cells; // by reference ("B3")
    int MergedCells = 0;
    // The highest row number with a cell, not the number of filled rows; Columns is found the same
    // way.
    int Rows = 0;
    int Columns = 0;

    // Null when the file has no such cell. The pointer goes into Cells and is valid as long as
    // this sheet lives unchanged.
    const SheetCell *At(int row, int column) const // both from 1
    {
        const auto it = Cells.find(Ref(row, column));
        return it == Cells.end() ? nullptr : &it.value();
    }
    static QString Ref(int row, int column)
    {
        QString letters;
        // The letters count from 1 and have no zero, hence c - 1: column 28 gives B, then 1 gives
        // A, so "AB"; 26 gives "Z".
        for (int c = column; c > 0; c = (c - 1) / 26)
            letters.prepend(QChar(u'A' + (c - 1) % 26));
        return letters + QString::number(row);
    }

    static QByteArray Part(const QString &file, const QString &part)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
        unzip.waitForFinished(60000);
        return unzip.readAllStandardOutput();
    }

    static Sheet Read(const QString &file)
    {
        Sheet sheet;
        QStringList strings;
        {
            QXmlStreamReader xml(Part(file, QStringLiteral("xl/sharedStrings.xml")));
            while (!xml.atEnd()) {
                xml.readNext();
                // The n-th t element becomes entry n, from 0, the number a cell of type "s" holds.
                // This takes one t per shared string.
                if (xml.isStartElement() && xml.name() == QLatin1String("t"))
                    strings << xml.readElementText();
            }
        }
        QMap<QString, QString> numberFormats; // id -> code
        QList<QPair<QString, QString>> styles; // (alignment, numFmtId) per cellXfs entry
        {
            QXmlStreamReader xml(Part(file, QStringLiteral("xl/styles.xml")));
            // Other lists in this part can hold xf elements too; a cell's style index counts those
            // inside cellXfs.
            bool inCellXfs = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("numFmt"))
                        numberFormats[xml.attributes().value("numFmtId").toString()] =
                            xml.attributes().value("formatCode").toString();
                    else if (xml.name() == QLatin1String("cellXfs"))
                        inCellXfs = true;
                    else if (inCellXfs && xml.name() == QLatin1String("xf"))
                        styles.append({QString(), xml.attributes().value("numFmtId").toString()});
                    else if (inCellXfs && xml.name() == QLatin1String("alignment"))
                        styles.last().first = xml.attributes().value("horizontal").toString();
                } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                    inCellXfs = false;
                }
            }
        }
        QXmlStreamReader xml(Part(file, QStringLiteral("xl/worksheets/sheet1.xml")));
        QString ref;
        SheetCell cell;
        QString type;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
                ref = xml.attributes().value("r").toString();
                type = xml.attributes().value("t").toString();
                cell = SheetCell();
                cell.IsNumber = type.isEmpty() || type == QLatin1String("n");
                cell.IsBoolean = type == QLatin1String("b");
                // A cell without the attribute gives 0, the first style.
                const int style = xml.attributes().value("s").toInt();
                if (style < styles.size()) {
                    cell.Alignment = styles[style].first;
                    cell.NumberFormat = numberFormats.value(styles[style].second);
                }
            } else if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
                const QString v = xml.readElementText();
                cell.Value = type == QLatin1String("s") ? strings.value(v.toInt()) : v;
            } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                sheet.Cells[ref] = cell;
                int column = 0;
                int i = 0;
                // "AB12" gives 1, then 1 * 26 + 2 = 28, and i stops at the digits, so the row is
                // 12.
                for (; i < ref.size() && ref[i].isLetter(); ++i)
                    column = column * 26 + (ref[i].unicode() - u'A' + 1);
                sheet.Columns = std::max(sheet.Columns, column);
                sheet.Rows = std::max(sheet.Rows, ref.mid(i).toInt());
            } else if (xml.isStartElement() && xml.name() == QLatin1String("mergeCell")) {
                ++sheet.MergedCells;
            }
        }
        return sheet;
    }
};
