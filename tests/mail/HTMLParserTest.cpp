/*
 * Pins what THTMLParser finds in HTML and the order in which it tells it. Most of the checks are
 * rows of one table: the input lines go into a parser, Execute runs, and TParserOutcome turns the
 * filled lists and the recorded events into quoted lines for comparison. Some rows run the parser
 * twice to show which state lives on between runs. The tests after the table cover the progress
 * event, the copying of the input and the reading of label and value pairs from error reports.
 */
#include "mail/HTMLParser.h"

#include "platform/core/StrUtils.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Everything a parser found, one line per finding in a fixed order, values quoted so blanks show:
// the lists of Parsed, Title, Keyword and Description when not empty, then the events in the
// order they came.
class TParserOutcome
{
public:
    // Hooks the parser's events up to m_events. The handlers hold this object's address, so it
    // must stay in place and alive as long as the parser may run; create it before the Execute
    // whose events are wanted.
    TParserOutcome(THTMLParser &parser, bool tagEvents) : m_parser(parser)
    {
        // Without the handler the tags are simply not recorded, which keeps rows with many links
        // short.
        if (tagEvents)
            parser.OnFoundTag = [this](TObject *, const QString &s) { m_events << "tag " + Quoted(s); };
        parser.OnFoundText = [this](TObject *, const QString &s) { m_events << "text " + Quoted(s); };
        parser.OnFoundComment = [this](TObject *, const QString &s) { m_events << "comment " + Quoted(s); };
        parser.OnFoundHyperlink = [this](TObject *, const QString &s) { m_events << "link " + Quoted(s); };
    }

    // Reads the parser's lists at the moment of the call, so call it after Execute. Events are
    // appended last; their place says nothing about when a list was filled.
    QStringList Lines()
    {
        TParsed &p = m_parser.Parsed();
        QStringList lines;
        // Keeps the parser's order and writes empty entries too: an image without a source shows
        // as Images followed by a pair of quotes.
        auto list = [&lines](const char *name, const TStringList &items) {
            for (const QString &item : items)
                lines << QString::fromLatin1(name) + ' ' + Quoted(item);
        };
        // Splits a group into its local and remote names. The temporary std::string lives until
        // the call of list has ended, which is long enough for its c_str().
        auto group = [&list](const char *name, TLocalRemote &g) {
            list((std::string(name) + ".Local").c_str(), g.Local());
            list((std::string(name) + ".Remote").c_str(), g.Remote());
        };
        // An empty value gives no line, so a row that expects no Title line states that the title
        // is empty.
        auto text = [&lines](const char *name, const QString &value) {
            if (!value.isEmpty())
                lines << QString::fromLatin1(name) + ' ' + Quoted(value);
        };
        list("Text", p.Text());
        list("Hyperlinks", p.Hyperlinks());
        list("Images", p.Images());
        list("Emails", p.Emails());
        list("HTTPLinks", p.HTTPLinks());
        list("FTPLinks", p.FTPLinks());
        list("LocalLinks", p.LocalLinks());
        list("FramePages", p.FramePages());
        group("HTML", p.HTML());
        group("Image", p.Image());
        group("Media", p.Media());
        group("Java", p.Java());
        group("ActiveX", p.ActiveX());
        group("ASP", p.ASP());
        group("PHP", p.PHP());
        group("PERL", p.PERL());
        text("Title", p.Title());
        text("Keyword", p.Keyword());
        text("Description", p.Description());
        // A row's outcome must therefore list the findings first, in the order of the calls above,
        // and the events after them.
        return lines + m_events;
    }

    // Drops the recorded events only; what the parser itself has collected stays.
    void ClearEvents() { m_events.clear(); }

private:
    static QString Quoted(const QString &s) { return '"' + s + '"'; }

    // Not owned; the parser has to outlive this object's use.
    THTMLParser &m_parser;
    QStringList m_events;
};

// One row of the table: the input of one or two runs and the exact lines that TParserOutcome has
// to give.
struct ParserCase
{
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest demands.
    const char *name;
    // An earlier Execute on the same parser (its findings are not part of the outcome's events).
    QStringList before;
    // The input of the run under test. Lines are joined without a separator, so a tag may begin in
    // one line and end in the next.
    QStringList lines;
    // Compared as a whole, so a missing, additional or misplaced line fails the row.
    QStringList outcome;
    // Whether the outcome lists the tags found (OnFoundTag).
    bool tagEvents = true;
};

// A text run is handed on when a tag follows it. In the first row "a" and "c" are each followed by
// a tag and are reported, while "d" ends the input and appears nowhere. With "a>b<x<i>" the lone
// ">" stays in the text, and the second "<" starts the tag anew, so "x" is dropped and the tag is
// "i".
const ParserCase Cases[] = {
    // Text runs.
    {"TheTrailingTextIsNeverHandedOn", {}, {"a<b>c</b>d"},
     {R"(Text "a")", R"(Text "c")", R"(text "a")", R"(tag "b")", R"(text "c")", R"(tag "/b")"}},
    {"LinesJoinWithoutSeparatorOnceATagFollows", {}, {"first line", "second line", "<br>"},
     {R"(Text "first linesecond line")", R"(text "first linesecond line")", R"(tag "br")"}},
    {"ATagSpansLines", {}, {"<img ", R"(src="p.gif">)"},
     {R"(Images "p.gif")", R"(tag "img src="p.gif"")"}},
    {"ARunOfBlanksIsARun", {}, {"<b> </b>"},
     {R"(Text " ")", R"(tag "b")", R"(text " ")", R"(tag "/b")"}},
    {"EntitiesStayAsWritten", {}, {"a&amp;b<br>"},
     {R"(Text "a&amp;b")", R"(text "a&amp;b")", R"(tag "br")"}},
    {"AnAngleBracketOutOfPlaceBelongsToTheTextOrTheTag", {}, {"a>b<x<i>"},
     {R"(Text "a>b")", R"(text "a>b")", R"(tag "i")"}},

    // Links.
    {"AnAbsoluteWebPage", {}, {R"(<a href="http://www.example.com/pages/index.html">)"},
     {R"(Hyperlinks "http://www.example.com/pages/index.html")",
      R"(HTTPLinks "http://www.example.com/pages/index.html")",
      R"(HTML.Remote "http://www.example.com/pages/index.html")",
      R"(tag "a href="http://www.example.com/pages/index.html"")"}},
    {"AMailAddress", {}, {R"(<a href="mailto:info@example.com">)"},
     {R"(Hyperlinks "mailto:info@example.com")", R"(Emails "info@example.com")",
      R"(tag "a href="mailto:info@example.com"")"}},
    {"TheMailTestLooksAtTheWholeLink", {}, {R"(<A HREF="HTTP://x/MAILTO:y">)"},
     {R"(Hyperlinks "HTTP://x/MAILTO:y")", R"(Emails "x/MAILTO:y")", R"(tag "A HREF="HTTP://x/MAILTO:y"")"}},
    {"ARelativeDocumentIsLocalInNoGroup", {}, {R"(<a href="docs/manual.pdf">)"},
     {R"(Hyperlinks "docs/manual.pdf")", R"(LocalLinks "docs/manual.pdf")", R"(tag "a href="docs/manual.pdf"")"}},
    {"AFileServer", {}, {R"(<a href="ftp://files.example.com/x.zip">)"},
     {R"(Hyperlinks "ftp://files.example.com/x.zip")", R"(FTPLinks "ftp://files.example.com/x.zip")",
      R"(tag "a href="ftp://files.example.com/x.zip"")"}},
    {"AnotherProtocolGoesToTheEvent", {}, {R"(<a href="news://x">)", R"(<a href="https://example.com/a.htm">)"},
     {R"(Hyperlinks "news://x")", R"(Hyperlinks "https://example.com/a.htm")", R"(HTML.Local "https://example.com/a.htm")",
      R"(tag "a href="news://x"")", R"(link "news://x")", R"(tag "a href="https://example.com/a.htm"")",
      R"(link "https://example.com/a.htm")"}},
    {"FileTypesByTheirRules", {},
     {R"(<a href="img/a.JPG"><a href="x.php?a=1"><a href="http://h/s.au"><a href="j.Class">)",
      R"(<a href="p.asp"><a href="cgi-bin/run.cgi"><a href="x.php3"><a href="c.cab"><a href="a.shtml">)",
      R"(<a href="noext"><a href="dir.d/"><a href="page?x=a.b"><a href="mailto:a@b.htm">)"},
     {R"(Hyperlinks "img/a.JPG")", R"(Hyperlinks "x.php?a=1")", R"(Hyperlinks "http://h/s.au")",
      R"(Hyperlinks "j.Class")", R"(Hyperlinks "p.asp")", R"(Hyperlinks "cgi-bin/run.cgi")",
      R"(Hyperlinks "x.php3")", R"(Hyperlinks "c.cab")", R"(Hyperlinks "a.shtml")", R"(Hyperlinks "noext")",
      R"(Hyperlinks "dir.d/")", R"(Hyperlinks "page?x=a.b")", R"(Hyperlinks "mailto:a@b.htm")",
      R"(Emails "a@b.htm")", R"(HTTPLinks "http://h/s.au")", R"(LocalLinks "img/a.JPG")",
      R"(LocalLinks "x.php?a=1")", R"(LocalLinks "j.Class")", R"(LocalLinks "p.asp")",
      R"(LocalLinks "cgi-bin/run.cgi")", R"(LocalLinks "x.php3")", R"(LocalLinks "c.cab")",
      R"(LocalLinks "a.shtml")", R"(LocalLinks "noext")", R"(LocalLinks "dir.d/")", R"(LocalLinks "page?x=a.b")",
      R"(HTML.Local "a.shtml")", R"(HTML.Local "mailto:a@b.htm")", R"(Image.Local "img/a.JPG")",
      R"(Media.Remote "http://h/s.au")", R"(Java.Local "j.Class")", R"(ActiveX.Local "c.cab")",
      R"(ASP.Local "p.asp")", R"(PHP.Local "x.php?a=1")", R"(PHP.Local "x.php3")", R"(PERL.Local "cgi-bin/run.cgi")"},
     false},

    // Attributes.
    {"AnAttributeIsFoundInsideAnotherName", {}, {R"(<a data-href="a.html" href="b.html">)"},
     {R"(Hyperlinks "a.html")", R"(LocalLinks "a.html")", R"(HTML.Local "a.html")",
      R"(tag "a data-href="a.html" href="b.html"")"}},
    {"AnUnquotedValueKeepsItsBlank", {}, {R"(<img src=a.gif alt=x><IMG SRC="b c.gif"><img alt=x>)"},
     {R"(Images "a.gif ")", R"(Images "b c.gif")", R"(Images "")", R"(tag "img src=a.gif alt=x")",
      R"(tag "IMG SRC="b c.gif"")", R"(tag "img alt=x")"}},
    {"AnAttributeWithoutValue", {}, {R"(<frame src><frame src="open)", R"(>)"},
     {R"(FramePages "")", R"(FramePages "")", R"(tag "frame src")", R"(tag "frame src="open")"}},
    {"FrameSources", {}, {R"(<frameset><frame name="top" src="top.htm"></frameset>)"},
     {R"(FramePages "top.htm")", R"(tag "frameset")", R"(tag "frame name="top" src="top.htm"")", R"(tag "/frameset")"}},

    // Meta, title, comments.
    {"MetaKeywordAndDescription", {}, {R"(<META NAME="KeyWord" CONTENT="hotel"><meta name="description" content="a b">)"},
     {R"(Keyword "hotel")", R"(Description "a b")", R"(tag "META NAME="KeyWord" CONTENT="hotel"")",
      R"(tag "meta name="description" content="a b"")"}},
    {"MetaKeywordsInThePluralAreNotTheKeyword", {}, {R"(<meta name="keywords" content="x">)"},
     {R"(tag "meta name="keywords" content="x"")"}},
    {"TheTitle", {}, {"<title>a</title>"},
     {R"(Text "a")", R"(Title "a")", R"(tag "title")", R"(tag "/title")"}},
    {"TheTitleKeepsTheLastRunAndTheTagsAfterIt", {}, {"<title>a<b>b</b></title>"},
     {R"(Text "a")", R"(Text "b")", R"(Title "b</b>")", R"(tag "title")", R"(tag "b")", R"(tag "/b")",
      R"(tag "/title")"}},
    // The comment is counted from the fifth character without the last three: a short tag gives
    // an empty comment, never the rest of the tag.
    {"Comments", {}, {"<!-- x --><!--><!----><!-- ab>"},
     {R"(comment "x")", R"(comment "")", R"(comment "")"}},

    // What a second Execute keeps.
    {"TheKeywordAndTheGroupsSurviveASecondExecute",
     {R"(<meta name="keyword" content="k"><a href="a.htm"><img src="i.gif">x<br>)"},
     {R"(<a href="b.htm">)"},
     {R"(Hyperlinks "b.htm")", R"(LocalLinks "b.htm")", R"(HTML.Local "a.htm")", R"(HTML.Local "b.htm")",
      R"(Keyword "k")", R"(tag "a href="b.htm"")"}},
    {"TitleBufferingSurvivesASecondExecute", {"<title>x"}, {"y</title>"},
     {R"(Text "y")", R"(Title "y")", R"(tag "/title")"}},
    {"AnOpenTagSurvivesASecondExecute", {"a<b"}, {"c>d<i>"},
     {R"(Text "d")", R"(tag "c")", R"(text "d")", R"(tag "i")"}},
};

// GoogleTest finds this overload through the type's namespace and shows the row's name in its
// messages; without it a failure would print the raw bytes of the struct.
void PrintTo(const ParserCase &c, std::ostream *os)
{
    *os << c.name;
}

// Needs no state of its own: each row gets a fresh parser inside the test body.
class HTMLParserTest : public ::testing::TestWithParam<ParserCase>
{
};

// Runs one row. The outcome is attached before the first run, so the handlers are the same for
// both runs and only the recorded events have to be cleared in between.
TEST_P(HTMLParserTest, Finds)
{
    const ParserCase &c = GetParam();
    THTMLParser parser;
    TParserOutcome outcome(parser, c.tagEvents);
    // The rows with an earlier run show what Execute leaves standing. After "a<b" the parser is
    // still inside a tag, so the next input "c>d<i>" first completes a tag "c"; the "b" is lost,
    // but the open state is not.
    if (!c.before.isEmpty()) {
        parser.HTML().AddStrings(c.before);
        parser.Execute();
        // The lists in Parsed are left alone on purpose: whether they keep or lose the first run's
        // findings is what the row checks.
        outcome.ClearEvents();
        // AddStrings appends, so without this the first input would be parsed a second time.
        parser.HTML().Clear();
    }
    parser.HTML().AddStrings(c.lines);
    parser.Execute();
    EXPECT_EQ(outcome.Lines(), c.outcome);
}

// Names each test after its row, so a failing case can be found and run by name instead of by its
// index in the table.
INSTANTIATE_TEST_SUITE_P(Cases, HTMLParserTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<ParserCase> &info) { return std::string(info.param.name); });

// The event comes once per character with the line number, counted from 1, and the number of
// lines. The input has two characters, an empty line and two more, which makes four calls.
TEST(HTMLParser, ProgressIsToldForEveryCharacter)
{
    THTMLParser parser;
    QStringList calls;
    // The calls are collected as "line/count" texts, so their number and order can be compared in
    // one step.
    parser.OnParsing = [&](TObject *sender, int line, int count) {
        EXPECT_EQ(sender, &parser);
        calls << QStringLiteral("%1/%2").arg(line).arg(count);
    };
    // The count of lines belongs to a run; before the first Execute it is zero.
    EXPECT_EQ(parser.TotalLines(), 0);
    parser.HTML().AddStrings(QStringList{"a<", "", "b>"});
    parser.Execute();
    // The empty second line has no character and so no call: the line number goes from 1 straight
    // to 3.
    EXPECT_EQ(calls, (QStringList{"1/3", "1/3", "3/3", "3/3"}));
    EXPECT_EQ(parser.TotalLines(), 3);
    EXPECT_EQ(parser.CurrentLine(), 3);
    EXPECT_EQ(parser.ParsedLines(), 3);
}

// Emptying the source between SetHTML and Execute shows that the parser works on its own lines and
// does not depend on the list it was given.
TEST(HTMLParser, SettingTheInputCopiesTheLines)
{
    TStringList source(QStringList{"<a href=\"x.htm\">"});
    THTMLParser parser;
    parser.SetHTML(source);
    source.Clear();
    parser.Execute();
    EXPECT_EQ(parser.Parsed().Hyperlinks().ToStringList(), QStringList{"x.htm"});
}

// The error-log viewer takes each value of an older HTML report from the text run after the run
// that starts with its label.
TEST(HTMLParser, AnOlderErrorReportGivesEachValueAfterItsLabel)
{
    // Each label and its value stand in neighbouring cells with no text between the tags, so they
    // become neighbouring text runs. A blank between two cells would be a run of its own and shift
    // the value by one.
    const QStringList report = {
        "<HTML><HEAD><TITLE>Error report</TITLE></HEAD><BODY>",
        "<TABLE BORDER=1>",
        "<TR><TD>Name :</TD><TD>Anna Berg</TD></TR>",
        "<TR><TD>0.5 System date</TD><TD>17-12-2026</TD></TR>",
        "<TR><TD>1.2 Name/Description</TD><TD>Reception</TD></TR>",
        "<TR><TD>2.5 Message</TD><TD>Access violation at address 0040A1B2 &amp; more</TD></TR>",
        "<TR><TD>Silent mode :</TD><TD>True</TD></TR>",
        "</TABLE></BODY></HTML>",
    };
    THTMLParser parser;
    parser.HTML().AddStrings(report);
    parser.Execute();
    const TStringList &runs = parser.Parsed().Text();
    // Looks for the first run that starts with the label, after removing double quotes and outer
    // blanks, and gives the run after it. For "Name :" the row "1.2 Name/Description" is no match,
    // as the label has to stand at the start.
    auto valueOf = [&runs](const QString &label) {
        // The bound leaves out the last run, which has no run after it to give a value; a label
        // without a value ends in the empty string.
        for (int i = 0; i + 1 < runs.Count(); ++i)
            if (StartsText(label, Trim(ReplaceStr(runs[i], "\"", ""))))
                return Trim(runs[i + 1]);
        return QString();
    };
    EXPECT_EQ(parser.Parsed().Title(), "Error report");
    // The entity is still written as in the source: the parser does not decode it, so a caller
    // that shows the text has to.
    EXPECT_EQ(valueOf("2.5 Message"), "Access violation at address 0040A1B2 &amp; more");
    EXPECT_EQ(valueOf("0.5 System date"), "17-12-2026");
    EXPECT_EQ(valueOf("1.2 Name/Description"), "Reception");
    EXPECT_EQ(valueOf("Silent mode :"), "True");
    EXPECT_EQ(valueOf("Name :"), "Anna Berg");
}

// The older report of the demo database's error log: one line, each label and its value in
// rows of their own.
TEST(HTMLParser, TheDemoDatabasesOlderReportGivesEachValueInTheRunAfterItsLabel)
{
    // Label and value are in separate table rows here, yet the runs alternate just as they do for
    // neighbouring cells, since the tags between them leave no run.
    THTMLParser parser;
    parser.HTML().Add("<HTML><BODY><TABLE>"
                      "<TR><TD>Name :</TD></TR><TR><TD>Bert Holm</TD></TR>"
                      "<TR><TD>0.5 System date</TD></TR><TR><TD>17-12-2026</TD></TR>"
                      "<TR><TD>1.2 Name/Description</TD></TR><TR><TD>Kestrane.exe</TD></TR>"
                      "<TR><TD>2.5 Message</TD></TR><TR><TD>The printer is not ready.</TD></TR>"
                      "<TR><TD>Silent mode :</TD></TR><TR><TD>FALSE</TD></TR>"
                      "</TABLE></BODY></HTML>");
    parser.Execute();
    // Compares the whole list, so an additional run anywhere, which would shift the pairs, is
    // noticed.
    EXPECT_EQ(parser.Parsed().Text().ToStringList(),
              (QStringList{"Name :", "Bert Holm", "0.5 System date", "17-12-2026", "1.2 Name/Description",
                           "Kestrane.exe", "2.5 Message", "The printer is not ready.", "Silent mode :", "FALSE"}));
}

} // namespace
