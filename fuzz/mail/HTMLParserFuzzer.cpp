// Scans arbitrary bytes, as lines, with the HTML parser twice on one parser (the second scan
// starts from what the first left): it must never crash, call OnParsing once per character, and
// hand on only text runs and tags that hold no angle bracket that would have ended them.
#include "mail/HTMLParser.h"

#include "platform/core/StrUtils.h"
#include "platform/core/StringList.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = DecodeTextFile(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    TStringList lines;
    lines.SetText(text);
    qsizetype characters = 0;
    for (const QString &line : lines)
        characters += line.size();

    THTMLParser parser;
    qsizetype parsing = 0;
    parser.OnParsing = [&](TObject *, int line, int count) {
        Check(line >= 1 && line <= count);
        ++parsing;
    };
    parser.OnFoundTag = [](TObject *, const QString &tag) {
        Check(!tag.contains(u'<') && !tag.contains(u'>') && !tag.contains(QStringLiteral("!--")));
    };
    parser.OnFoundText = [](TObject *, const QString &run) { Check(!run.isEmpty() && !run.contains(u'<')); };
    parser.OnFoundComment = [](TObject *, const QString &comment) { Check(!comment.contains(u'>')); };
    parser.OnFoundHyperlink = [](TObject *, const QString &link) { Check(link.contains(QStringLiteral("://"))); };

    parser.SetHTML(lines);
    for (int pass = 0; pass < 2; ++pass) {
        parsing = 0;
        parser.Execute();
        Check(parsing == characters);
        Check(parser.TotalLines() == lines.Count());
        for (const QString &run : parser.Parsed().Text())
            Check(!run.isEmpty() && !run.contains(u'<'));
        Check(parser.Parsed().Emails().Count() + parser.Parsed().HTTPLinks().Count() +
                  parser.Parsed().FTPLinks().Count() + parser.Parsed().LocalLinks().Count() <=
              parser.Parsed().Hyperlinks().Count());
    }
    return 0;
}
