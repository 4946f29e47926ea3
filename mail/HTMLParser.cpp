/*
 * Turns lines of HTML into lists of text runs, links, images and frames, plus a title and meta
 * values. Execute reads one character at a time and hands finished runs to FoundText and finished
 * tags to FoundTag, which sends "A" tags on to FoundLink. These steps share the title state and
 * the parsed result, so what a tag does depends on the tags before it. Handlers run in the middle
 * of the scan. Positions from the string helpers count from 1, with 0 for not found.
 */
#include "mail/HTMLParser.h"

#include "platform/core/StrUtils.h"

namespace {

// The file-type groups in the order their rules are tried.
enum class TFileGroup { None, HTML, Image, Media, Java, ASP, PERL, PHP, ActiveX };

// Expects the extension in upper case and with its dot, as FoundLink passes it. The first match
// wins and two rules look for a substring, so ".SHTML" and ".PHTML" are both HTML, while ".PHP3"
// is PHP.
TFileGroup GroupOf(const QString &extension)
{
    if (Pos(QStringLiteral("HTM"), extension) > 0)
        return TFileGroup::HTML;
    if (MatchStr(extension, {QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".GIF"),
                             QStringLiteral(".TIF"), QStringLiteral(".PCX"), QStringLiteral(".PNG"),
                             QStringLiteral(".BMP")}))
        return TFileGroup::Image;
    if (MatchStr(extension, {QStringLiteral(".AVI"), QStringLiteral(".MP3"), QStringLiteral(".AU"),
                             QStringLiteral(".MOV"), QStringLiteral(".MPG"), QStringLiteral(".MPEG")}))
        return TFileGroup::Media;
    if (MatchStr(extension, {QStringLiteral(".JS"), QStringLiteral(".CLASS"), QStringLiteral(".JAVA")}))
        return TFileGroup::Java;
    if (extension == QLatin1String(".ASP"))
        return TFileGroup::ASP;
    if (MatchStr(extension, {QStringLiteral(".PL"), QStringLiteral(".CGI")}))
        return TFileGroup::PERL;
    if (Pos(QStringLiteral("PHP"), extension) > 0)
        return TFileGroup::PHP;
    if (extension == QLatin1String(".CAB"))
        return TFileGroup::ActiveX;
    return TFileGroup::None;
}

// The file name of an upper-cased link: the protocol ("...://" or "MAILTO:") taken off, then the
// part after the last "/" when it contains ".", cut at "?"; "" when that part has no ".".
QString LinkFileName(const QString &upperLink)
{
    QString rest = upperLink;
    const int protocolEnd = Pos(QStringLiteral("://"), rest);
    if (protocolEnd > 0) {
        rest = Copy(rest, protocolEnd + 3);
    } else {
        const int mailTo = Pos(QStringLiteral("MAILTO:"), rest);
        if (mailTo > 0)
            Delete(rest, mailTo, 7);
    }
    // Without a "/" LastDelimiter gives 0, so the copy starts at 1 and takes everything.
    // "A/INDEX.PHP?X=1" leaves "INDEX.PHP?X=1", which the cut at "?" below turns into "INDEX.PHP".
    const QString remainder = Copy(rest, LastDelimiter(QStringLiteral("/"), rest) + 1);
    if (Pos(u'.', remainder) == 0)
        return QString(); // the remainder belongs to the path
    const int parameters = Pos(u'?', remainder);
    return parameters > 0 ? Copy(remainder, 1, parameters - 1) : remainder;
}

} // namespace

QString HTMLAttributeValue(const QString &tag, const QString &attribute)
{
    // The position found in the upper-cased copy is then used on the tag as written, so
    // upper-casing must not change the length.
    const int start = Pos(UpperCase(attribute), UpperCase(tag));
    if (start == 0)
        return QString();
    // From the name up to and including the first blank outside double quotes.
    int end = start;
    bool quoted = false;
    for (; end <= tag.size(); ++end) {
        const QChar c = tag[end - 1];
        if (c == u'"')
            quoted = !quoted;
        else if (c == u' ' && !quoted)
            break;
    }
    // For "src" in IMG SRC="a b.gif" ALT=x the quotes hide the inner blank: start is 5 and the
    // part is SRC="a b.gif" with its blank. When no blank is found, end is one past the tag and
    // the count one too high, which Copy has to tolerate.
    const QString part = Copy(tag, start, end - start + 1);
    const int equals = Pos(u'=', part);
    if (equals == 0)
        return QString();
    const QString value = Copy(part, equals + 1);
    const int open = Pos(u'"', value);
    if (open == 0)
        return value;
    // In the value "a b.gif" the quotes stand at 1 and 9, so 7 characters are taken from position
    // 2. A missing closing quote gives 0 and thus a negative count, which yields an empty value.
    const int close = PosEx(QStringLiteral("\""), value, open + 1);
    return Copy(value, open + 1, close - open - 1);
}

void THTMLParser::Execute()
{
    m_parsed.Hyperlinks().Clear();
    m_parsed.Images().Clear();
    m_parsed.Emails().Clear();
    m_parsed.HTTPLinks().Clear();
    m_parsed.FTPLinks().Clear();
    m_parsed.LocalLinks().Clear();
    m_parsed.FramePages().Clear();
    m_parsed.Text().Clear();
    m_tagBuffer.clear();
    m_textBuffer.clear();

    // The count is taken once, so a handler must not remove input lines during the scan: the index
    // below would run past the end.
    m_totalLines = m_html.Count();
    for (int number = 1; number <= m_totalLines; ++number) {
        m_currentLine = number;
        const QString line = m_html[number - 1];
        for (const QChar c : line) {
            if (OnParsing)
                OnParsing(this, number, m_totalLines);
            if (c == u'<' && !m_inTag) {
                if (!m_textBuffer.isEmpty()) {
                    // The buffer is emptied before the text step runs, so a handler that throws
                    // does not leave the old run in it.
                    const QString text = m_textBuffer;
                    m_textBuffer.clear();
                    FoundText(text);
                }
                m_inTag = true;
                m_tagBuffer += c;
            } else if (c == u'>' && m_inTag) {
                // A "<" inside a tag is kept in the buffer, so a stray one is dropped here: "<b
                // <i" has its last "<" at 4, and the tag is "i".
                const QString tag = Copy(m_tagBuffer, LastDelimiter(QStringLiteral("<"), m_tagBuffer) + 1);
                m_tagBuffer.clear();
                m_inTag = false;
                FoundTag(tag);
            } else if (m_inTag) {
                m_tagBuffer += c;
            } else {
                m_textBuffer += c;
            }
        }
        m_parsedLines = number;
    }
}

void THTMLParser::FoundText(const QString &text)
{
    if (m_bufferingTitle)
        m_titleBuffer = text;
    m_parsed.Text().Add(text);
    if (!m_bufferingTitle && OnFoundText)
        OnFoundText(this, text);
}

void THTMLParser::FoundTag(const QString &tag)
{
    const QString upperTag = UpperCase(tag);
    // This stands before the name checks, so the "TITLE" tag that starts the collecting is not
    // itself put into the title.
    if (m_bufferingTitle && Pos(UpperCase(m_titleEndTag), upperTag) == 0)
        m_titleBuffer += u'<' + tag + u'>';
    // The handler runs before the tag takes effect: at "/TITLE", for example, Parsed still has the
    // earlier Title.
    if (Pos(QStringLiteral("!--"), tag) == 0 && OnFoundTag)
        OnFoundTag(this, tag);

    const int blank = Pos(u' ', tag);
    // A closing tag keeps its "/" in the name, so "/A" does not match "A" and adds no link.
    const QString name = blank > 0 ? Copy(upperTag, 1, blank - 1) : upperTag;
    if (name == QLatin1String("IMG")) {
        // An image without a "src" still adds an entry, an empty one.
        m_parsed.Images().Add(HTMLAttributeValue(tag, QStringLiteral("src")));
    } else if (name == QLatin1String("FRAME")) {
        m_parsed.FramePages().Add(HTMLAttributeValue(tag, QStringLiteral("src")));
    } else if (name == QLatin1String("META")) {
        const QString metaName = UpperCase(HTMLAttributeValue(tag, QStringLiteral("name")));
        if (metaName == QLatin1String("KEYWORD"))
            m_parsed.SetKeyword(HTMLAttributeValue(tag, QStringLiteral("content")));
        else if (metaName == QLatin1String("DESCRIPTION"))
            m_parsed.SetDescription(HTMLAttributeValue(tag, QStringLiteral("content")));
    } else if (name == QLatin1String("TITLE")) {
        m_bufferingTitle = true;
        m_titleEndTag = QStringLiteral("/TITLE");
    } else if (name == QLatin1String("/TITLE")) {
        m_bufferingTitle = false;
        m_parsed.SetTitle(m_titleBuffer);
        m_titleBuffer.clear();
    } else if (name == QLatin1String("!--")) {
        // The tag "!-- hi --" has 9 characters, so 2 are taken from the fifth on: "hi".
        if (OnFoundComment)
            OnFoundComment(this, Copy(tag, 5, static_cast<int>(tag.size()) - 7));
    } else if (name == QLatin1String("A")) {
        FoundLink(tag);
    }
}

void THTMLParser::FoundLink(const QString &tag)
{
    // An "A" tag without "href" gives an empty link, which ends up in both LocalLinks and
    // Hyperlinks.
    const QString link = HTMLAttributeValue(tag, QStringLiteral("href"));
    const QString upper = UpperCase(link);

    TLocalRemote *group = nullptr;
    switch (GroupOf(ExtractFileExt(LinkFileName(upper)))) {
    case TFileGroup::HTML: group = &m_parsed.HTML(); break;
    case TFileGroup::Image: group = &m_parsed.Image(); break;
    case TFileGroup::Media: group = &m_parsed.Media(); break;
    case TFileGroup::Java: group = &m_parsed.Java(); break;
    case TFileGroup::ASP: group = &m_parsed.ASP(); break;
    case TFileGroup::PERL: group = &m_parsed.PERL(); break;
    case TFileGroup::PHP: group = &m_parsed.PHP(); break;
    case TFileGroup::ActiveX: group = &m_parsed.ActiveX(); break;
    case TFileGroup::None: break;
    }
    const bool remote = Pos(QStringLiteral("HTTP://"), upper) > 0;
    // The link is stored as written; the upper-cased copy serves only for matching.
    if (group)
        (remote ? group->Remote() : group->Local()).Add(link);

    // The tests look anywhere in the link and the first match decides. The copy from 8 skips the
    // seven characters of "MAILTO:", so it counts on the link starting with them; a "?subject="
    // part stays in the entry.
    if (Pos(QStringLiteral("MAILTO:"), upper) > 0)
        m_parsed.Emails().Add(Copy(link, 8));
    else if (Pos(QStringLiteral("FTP://"), upper) > 0)
        m_parsed.FTPLinks().Add(link);
    else if (remote)
        m_parsed.HTTPLinks().Add(link);
    else if (Pos(QStringLiteral("://"), upper) == 0)
        m_parsed.LocalLinks().Add(link);
    else if (OnFoundHyperlink)
        OnFoundHyperlink(this, link);
    // Added last, so an OnFoundHyperlink handler does not yet find its link in the list.
    m_parsed.Hyperlinks().Add(link);
}
