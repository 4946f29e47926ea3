/*
 * Turns a stored report into fields through two lookups: in the HTML form a value stands on the
 * line after its label, in the plain form behind a colon on the label's own line. ParseHtmlReport
 * has the scanner make text lines, and ParseHtmlReportLines then tries labels in order of
 * preference; ParsePlainReport splits the lines itself and tries one label per field. A missing
 * label and an empty value look the same, and in the HTML form either one leads to the next
 * fallback.
 */
#include "Kestrane/Units/ErrorLogReport.h"

#include "mail/HTMLParser.h"

#include <QList>
#include <QStringView>

namespace ErrorLogReport {

QString HtmlLabelValue(const QStringList &ALines, const QString &ALabel)
{
    for (qsizetype i = 0; i < ALines.size(); ++i) {
        // Most lines hold no double quote: only those are copied to drop them.
        const QStringView line = QStringView(ALines[i]).trimmed();
        const bool labelled = line.contains(u'"')
                                  ? line.toString().remove(u'"').startsWith(ALabel, Qt::CaseInsensitive)
                                  : line.startsWith(ALabel, Qt::CaseInsensitive);
        // The first match ends the search, even when its value is empty.
        if (labelled)
            return i + 1 < ALines.size() ? ALines[i + 1].trimmed() : QString();
    }
    return {};
}

TErrorLogReportFields ParseHtmlReportLines(const QStringList &ALines, const QString &AToday)
{
    TErrorLogReportFields fields;
    fields.Description = HtmlLabelValue(ALines, QStringLiteral("2.6 Message"));
    if (fields.Description.isEmpty())
        fields.Description = HtmlLabelValue(ALines, QStringLiteral("2.5 Message"));
    fields.SystemDate = HtmlLabelValue(ALines, QStringLiteral("0.5 System date"));
    if (fields.SystemDate.isEmpty())
        fields.SystemDate = AToday;
    fields.User = HtmlLabelValue(ALines, QStringLiteral("Name :"));
    if (fields.User.isEmpty()) {
        fields.User = HtmlLabelValue(ALines, QStringLiteral("0.3 Name"));
        // When the name is blank, the next text line is already the following label, which would
        // pass for the user; clearing it lets the terminal lookups run.
        if (fields.User == QLatin1String("0.4 Terminal name :"))
            fields.User.clear();
    }
    if (fields.User.isEmpty())
        fields.User = HtmlLabelValue(ALines, QStringLiteral("Terminal name"));
    // Labels match only at the start of a line, so the numbered form needs its own lookup.
    if (fields.User.isEmpty())
        fields.User = HtmlLabelValue(ALines, QStringLiteral("0.4 Terminal name"));
    fields.ProgramPart = HtmlLabelValue(ALines, QStringLiteral("1.2 Name/Description"));
    fields.Silently =
        HtmlLabelValue(ALines, QStringLiteral("Silent mode :")).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    return fields;
}

TErrorLogReportFields ParseHtmlReport(const QString &ANote, const QString &AToday)
{
    THTMLParser parser;
    parser.HTML().SetText(ANote);
    parser.Execute();
    return ParseHtmlReportLines(parser.Parsed().Text().ToStringList(), AToday);
}

namespace {

// The lines of a text, split at CR LF, LF or CR.
QList<QStringView> Lines(QStringView AText)
{
    // The views point into AText, whose characters must outlive the list.
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << AText.mid(start, i - start);
        // CR LF is one break: "a", CR, LF, "b" gives two lines, not an empty third between them.
        if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines << AText.mid(start);
    return lines;
}

QString PlainLabelValue(const QList<QStringView> &ALines, QStringView ALabel)
{
    for (const QStringView line : ALines) {
        if (!line.contains(ALabel))
            continue;
        // Later colons stay in the value: "0.4 System date : 10:30" gives "10:30".
        const qsizetype colon = line.indexOf(u':');
        return colon < 0 ? QString() : line.mid(colon + 1).trimmed().toString();
    }
    return {};
}

} // namespace

TErrorLogReportFields ParsePlainReport(const QString &ANote)
{
    const QList<QStringView> lines = Lines(ANote);
    TErrorLogReportFields fields;
    fields.Description = PlainLabelValue(lines, u"2.6 Message");
    fields.ProgramPart = PlainLabelValue(lines, u"2.3 Module Name");
    fields.User = PlainLabelValue(lines, u"0.2 Name");
    fields.SystemDate = PlainLabelValue(lines, u"0.4 System date");
    // Unlike the HTML form, this comparison heeds letter case, so "True" gives false.
    fields.Silently = PlainLabelValue(lines, u"0.5 Silently") == QLatin1String("TRUE");
    return fields;
}

} // namespace ErrorLogReport
