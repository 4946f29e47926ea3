/*
 * Checks how ErrorLogReport turns an error report into its message, name, module, date and silent
 * flag. The HTML form is tested at two levels: ParseHtmlReportLines gets ready lines in which a
 * value follows its label, while ParseHtmlReport gets the markup and has to find those texts
 * first. ParsePlainReport reads plain text with label and value on one line. The HTML parsers also
 * take a date, which they return when the report holds none.
 */
#include "Kestrane/Units/ErrorLogReport.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

struct HtmlCase
{
    const char *name;
    QStringList lines;
    // In the order message, name, module, date and silent flag.
    TErrorLogReportFields expected;
};

// A fixed date handed to the parsers, so the results do not depend on the day the test runs.
const QString Today = QStringLiteral("17-12-2026");

} // namespace

TEST(ErrorLogReport, HtmlReportFieldsByLabel)
{
    // The full report shows that quotes around a label, blanks around a value and the case of the
    // silent label do not matter, and that 2.6 Message wins over 2.5 Message. A label with no line
    // after it leaves its field empty.
    const HtmlCase cases[] = {
        {"full report",
         {QStringLiteral("\"0.3 Name\""), QStringLiteral(" Front Desk "), QStringLiteral("0.5 System date"),
          QStringLiteral("01-02-2026"), QStringLiteral("1.2 Name/Description"), QStringLiteral("Reception"),
          QStringLiteral("2.5 Message"), QStringLiteral("older"), QStringLiteral("2.6 Message"),
          QStringLiteral("  Key violation  "), QStringLiteral("silent MODE : "), QStringLiteral("true")},
         {QStringLiteral("Key violation"), QStringLiteral("Front Desk"), QStringLiteral("Reception"),
          QStringLiteral("01-02-2026"), true}},
        {"without 2.6 Message, without system date",
         {QStringLiteral("2.5 Message"), QStringLiteral("From 2.5"), QStringLiteral("Silent mode :"), QStringLiteral("False")},
         {QStringLiteral("From 2.5"), QString(), QString(), Today, false}},
        {"0.3 Name followed by the terminal label",
         {QStringLiteral("0.3 Name"), QStringLiteral("0.4 Terminal name :"), QStringLiteral("DESK-2")},
         {QString(), QStringLiteral("DESK-2"), QString(), Today, false}},
        {"Name : before the others",
         {QStringLiteral("Name :"), QStringLiteral("Ann Berg"), QStringLiteral("0.3 Name"), QStringLiteral("other")},
         {QString(), QStringLiteral("Ann Berg"), QString(), Today, false}},
        {"label on the last line, nothing parsed", {QStringLiteral("2.6 Message")}, {QString(), QString(), QString(), Today, false}},
    };
    // The row's name is printed on a mismatch, because the loop runs on and the values alone would
    // not tell which row failed.
    for (const HtmlCase &c : cases)
        EXPECT_EQ(ErrorLogReport::ParseHtmlReportLines(c.lines, Today), c.expected) << c.name;
}

TEST(ErrorLogReport, PlainReportFiveLabels)
{
    // Only the first colon parts label from value, so "Table busy: retry" stays whole. The first
    // 2.6 Message is kept over the second, and the date is returned as written, without being
    // converted.
    const QString report = QStringLiteral("Orvanta information:\r\n"
                                          "  0.2 Name               : Ann Berg\r\n"
                                          "  0.4 System date        : 17. december 2026\r\n"
                                          "  0.5 Silently           : TRUE\r\n"
                                          "  2.3 Module Name   : Cashier\r\n"
                                          "  2.6 Message       : Table busy: retry\r\n"
                                          "  2.6 Message       : second\r\n");
    EXPECT_EQ(ErrorLogReport::ParsePlainReport(report),
              (TErrorLogReportFields{QStringLiteral("Table busy: retry"), QStringLiteral("Ann Berg"), QStringLiteral("Cashier"),
                                     QStringLiteral("17. december 2026"), true}));
    // Default fields stand for a report in which nothing was recognised. Lower-case "true" gives
    // them too, so the plain parser minds the case of the flag, whereas the HTML lines above
    // accept "true".
    TErrorLogReportFields loud;
    EXPECT_EQ(ErrorLogReport::ParsePlainReport(QStringLiteral("  0.5 Silently           : False\n")), loud);
    EXPECT_EQ(ErrorLogReport::ParsePlainReport(QStringLiteral("  0.5 Silently           : true\n")), loud);
    EXPECT_EQ(ErrorLogReport::ParsePlainReport(QStringLiteral("not a report")), loud);
}

TEST(ErrorLogReport, HtmlReportThroughItsTextRuns)
{
    // A report as the older exception report wrote it: each label and value in a cell of its own.
    const auto report = [](const QStringList &ACells) {
        QString html = QStringLiteral("<HTML>\r\n<BODY><TABLE>\r\n");
        // Every cell ends with a line break, so the parser must step over the breaks between cells
        // or it would take one for the value of the label before it.
        for (const QString &cell : ACells)
            html += QStringLiteral("<TR><TD>") + cell + QStringLiteral("</TD></TR>\r\n");
        return html + QStringLiteral("</TABLE></BODY></HTML>");
    };
    // Two rows go beyond the line tests: a label in bold inside its cell must still be found, and
    // "Disk", a line break and "full" become "Diskfull", because the break is dropped and no blank
    // takes its place.
    const struct
    {
        const char *name;
        // The whole markup as one text, unlike the separate lines of HtmlCase.
        QString note;
        TErrorLogReportFields expected;
    } cases[] = {
        {"every label",
         report({QStringLiteral("Name :"), QStringLiteral(" Bert Holm "), QStringLiteral("0.5 System date"),
                 QStringLiteral("16-03-2026"), QStringLiteral("1.2 Name/Description"), QStringLiteral("Kestrane"),
                 QStringLiteral("2.5 Message"), QStringLiteral("older"), QStringLiteral("2.6 Message"),
                 QStringLiteral("Key violation"), QStringLiteral("Silent mode :"), QStringLiteral("TRUE")}),
         {QStringLiteral("Key violation"), QStringLiteral("Bert Holm"), QStringLiteral("Kestrane"),
          QStringLiteral("16-03-2026"), true}},
        {"without 2.6 Message and system date",
         report({QStringLiteral("2.5 Message"), QStringLiteral("The printer is not ready."),
                 QStringLiteral("Silent mode :"), QStringLiteral("false")}),
         {QStringLiteral("The printer is not ready."), QString(), QString(), Today, false}},
        {"0.3 Name followed by the terminal label",
         report({QStringLiteral("<B>0.3 Name</B>"), QStringLiteral("0.4 Terminal name :"), QStringLiteral("DESK-2")}),
         {QString(), QStringLiteral("DESK-2"), QString(), Today, false}},
        // A run that spans lines is joined; the label in quotes still counts.
        {"a value over two lines",
         QStringLiteral("<HTML><P>\"2.6 Message\"</P><P>Disk\r\nfull</P></HTML>"),
         {QStringLiteral("Diskfull"), QString(), QString(), Today, false}},
        // The text after the last tag is never handed on.
        {"the value after the last tag", QStringLiteral("<HTML><P>2.6 Message</P>lost"),
         {QString(), QString(), QString(), Today, false}},
        {"no labels", QStringLiteral("<HTML><B>Hidden</B> Tagword</HTML>"), {QString(), QString(), QString(), Today, false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorLogReport::ParseHtmlReport(c.note, Today), c.expected) << c.name;
}
