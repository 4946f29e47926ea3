// The HTML scanner over a 1 MB error report in the older HTML form (the report repeated),
// against a plain loop over the same characters that only splits them at "<" and ">".
#include "mail/HTMLParser.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype ReportSize = 1024 * 1024;

// Appends whole copies of the report until ReportSize is reached, so the result overshoots by less
// than one copy. One copy has 432 characters without line ends, so 2428 copies give 1048896
// characters against the 1048576 asked for.
QStringList Report()
{
    const QStringList one = {
        "<HTML><BODY><TABLE>",
        "<TR><TD>Name :</TD></TR><TR><TD>Bert Holm</TD></TR>",
        "<TR><TD>0.5 System date</TD></TR><TR><TD>17-12-2026</TD></TR>",
        "<TR><TD>1.2 Name/Description</TD></TR><TR><TD>Kestrane.exe</TD></TR>",
        "<TR><TD>2.5 Message</TD></TR><TR><TD>The printer is not ready.</TD></TR>",
        "<TR><TD>Silent mode :</TD></TR><TR><TD>FALSE</TD></TR>",
        "<A HREF=\"http://support.example.com/faq/printer.html\">FAQ</A><IMG SRC=\"img/logo.png\">",
        "</TABLE></BODY></HTML>",
    };
    QStringList lines;
    qsizetype size = 0;
    while (size < ReportSize) {
        for (const QString &line : one) {
            lines << line;
            size += line.size();
        }
    }
    return lines;
}

void BM_HTMLParser(benchmark::State &state)
{
    const QStringList report = Report();
    THTMLParser parser;
    parser.HTML().AddStrings(report);
    qsizetype runs = 0;
    // The parser got its lines before the timing starts, so each round scans the same HTML again.
    for (auto _ : state) {
        parser.Execute();
        runs = parser.Parsed().Text().Count();
        benchmark::DoNotOptimize(runs);
    }
    // Counts one character as one byte, though a QChar takes two. The split below counts the same
    // way, so the two rates compare with each other.
    state.SetBytesProcessed(state.iterations() * ReportSize);
}
BENCHMARK(BM_HTMLParser)->Unit(benchmark::kMillisecond);

// The floor: every character looked at once, the text between "<" and ">" cut out and kept.
void BM_SplitAtAngleBrackets(benchmark::State &state)
{
    const QStringList report = Report();
    for (auto _ : state) {
        QStringList runs;
        QStringList tags;
        QString buffer;
        // Buffer and flag live outside the line loop, so a tag or text spread over two lines is
        // joined without a break.
        bool inTag = false;
        for (const QString &line : report) {
            for (const QChar c : line) {
                // "<TR><TD>Name :</TD>" gives the tags TR, TD and /TD and one run, "Name :"; the
                // empty buffer between adjacent tags adds no run. A "<" inside a tag goes to the
                // last branch and stays part of that tag.
                if (c == u'<' && !inTag) {
                    if (!buffer.isEmpty())
                        runs << buffer;
                    buffer.clear();
                    inTag = true;
                } else if (c == u'>' && inTag) {
                    tags << buffer;
                    buffer.clear();
                    inTag = false;
                } else {
                    buffer += c;
                }
            }
        }
        benchmark::DoNotOptimize(runs);
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(state.iterations() * ReportSize);
}
BENCHMARK(BM_SplitAtAngleBrackets)->Unit(benchmark::kMillisecond);

} // namespace
