#pragma once

#include "platform/core/Object.h"
#include "platform/core/StringList.h"

#include <QString>

#include <functional>

// Link targets of one file type, split by where they point: Remote holds those whose link
// contains "HTTP://" (any case), Local all others.
class TLocalRemote : public TObject
{
    ORVANTA_CLASS(TLocalRemote)
public:
    TStringList &Local() { return m_local; }
    const TStringList &Local() const { return m_local; }
    TStringList &Remote() { return m_remote; }
    const TStringList &Remote() const { return m_remote; }

private:
    TStringList m_local;
    TStringList m_remote;
};

// What THTMLParser found in its input.
class TParsed : public TObject
{
    ORVANTA_CLASS(TParsed)
public:
    // The target of every "A" tag, as written.
    TStringList &Hyperlinks() { return m_hyperlinks; }
    // The "src" of every "IMG" tag.
    TStringList &Images() { return m_images; }
    // The addresses of "MAILTO:" links (the link from its eighth character).
    TStringList &Emails() { return m_emails; }
    // Link targets by kind: "FTP://", "HTTP://", and those without any "://".
    TStringList &HTTPLinks() { return m_httpLinks; }
    TStringList &FTPLinks() { return m_ftpLinks; }
    TStringList &LocalLinks() { return m_localLinks; }
    // The "src" of every "FRAME" tag.
    TStringList &FramePages() { return m_framePages; }
    // Link targets by file type.
    TLocalRemote &HTML() { return m_html; }
    TLocalRemote &Image() { return m_image; }
    TLocalRemote &Media() { return m_media; }
    TLocalRemote &Java() { return m_java; }
    TLocalRemote &ActiveX() { return m_activeX; }
    TLocalRemote &ASP() { return m_asp; }
    TLocalRemote &PHP() { return m_php; }
    TLocalRemote &PERL() { return m_perl; }
    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    QString Keyword() const { return m_keyword; }
    void SetKeyword(const QString &keyword) { m_keyword = keyword; }
    QString Description() const { return m_description; }
    void SetDescription(const QString &description) { m_description = description; }
    // The text runs between tags, in order.
    TStringList &Text() { return m_text; }

private:
    TStringList m_hyperlinks;
    TStringList m_images;
    TStringList m_emails;
    TStringList m_httpLinks;
    TStringList m_ftpLinks;
    TStringList m_localLinks;
    TStringList m_framePages;
    TLocalRemote m_html;
    TLocalRemote m_image;
    TLocalRemote m_media;
    TLocalRemote m_java;
    TLocalRemote m_activeX;
    TLocalRemote m_asp;
    TLocalRemote m_php;
    TLocalRemote m_perl;
    QString m_title;
    QString m_keyword;
    QString m_description;
    TStringList m_text;
};

// A small, forgiving HTML scanner: it splits its input into text runs and tags, keeps the text
// runs, and collects links, images, frames, the title and the meta keyword and description. It
// builds no tree, decodes no entities, adds no implied elements and keeps blanks as they are: the
// error-log viewer reads a report's values as the text run after their label.
//
// Execute scans HTML character by character:
// - A "<" outside a tag hands the text run gathered so far (when not empty) to the text step and
//   starts a tag. A ">" inside a tag ends it: the tag text is what follows the tag's last "<".
//   Every other character belongs to the tag or to the text run. Line ends add nothing, so runs
//   and tags continue across lines. The text after the last tag is never handed on.
// - Text step: the run is added to Parsed.Text; while the title is being collected it replaces
//   the title so far, else it goes to OnFoundText.
// - Tag step: while the title is being collected, a tag other than the title's end tag (a tag
//   containing "/TITLE", any case) is appended to it with its angle brackets. A tag without
//   "!--" goes to OnFoundTag. The tag's name is its text up to the first blank, upper-cased:
//   "IMG" adds its "src" to Images, "FRAME" to FramePages; "META" with name "KEYWORD" or
//   "DESCRIPTION" (any case) sets Keyword or Description from "content"; "TITLE" starts
//   collecting the title and "/TITLE" sets Title; "!--" gives OnFoundComment the tag text from
//   its fifth character without its last three ("<!-->" gives ""; "<!---->" is a tag named
//   "!----", and no comment); "A" takes the link step.
// - Attribute value: the attribute's name is looked for anywhere in the tag, without regard to
//   case (so "href" is found in "data-href"); from there up to and including the first blank
//   outside double quotes (or to the tag's end), the value is what follows the first "=": the
//   text between its first two double quotes when it has one (empty when not closed), else all of
//   it, a trailing blank included. No attribute, or no "=", gives "".
// - Link step: the "href" is added to Hyperlinks; its file type (the extension of the part after
//   the last "/", cut at "?", when that part contains ".") puts it into the first matching group
//   (HTML: "HTM" in it; Image; Media; Java; ASP; PERL; PHP: "PHP" in it; ActiveX); and it goes to
//   Emails (the link contains "MAILTO:"), FTPLinks ("FTP://"), HTTPLinks ("HTTP://"), LocalLinks
//   (no "://") or else to OnFoundHyperlink. Matching is without regard to case; "HTTPS://" is not
//   "HTTP://".
//
// A second Execute clears the lists of links, images, e-mails, frames and text runs and the
// buffers of tag and text, but keeps the eight file-type groups, Title, Keyword, Description,
// whether it is inside a tag, and the title being collected.
class THTMLParser : public TObject
{
    ORVANTA_CLASS(THTMLParser)
public:
    using TParsingEvent = std::function<void(TObject *sender, int lineNumber, int lineCount)>;
    using TFoundEvent = std::function<void(TObject *sender, const QString &text)>;

    THTMLParser() = default;
    THTMLParser(const THTMLParser &) = delete;
    THTMLParser &operator=(const THTMLParser &) = delete;

    // The input lines; setting copies them.
    TStrings &HTML() { return m_html; }
    void SetHTML(const TStrings &html) { m_html.Assign(html); }
    TParsed &Parsed() { return m_parsed; }

    // Progress: the input's line count, the line being scanned and the last line scanned
    // (numbered from 1).
    int TotalLines() const { return m_totalLines; }
    int CurrentLine() const { return m_currentLine; }
    int ParsedLines() const { return m_parsedLines; }

    void Execute();

    // Once per character scanned, with its line number and the line count.
    TParsingEvent OnParsing;
    // A tag's text without its angle brackets (not for tags containing "!--").
    TFoundEvent OnFoundTag;
    // A text run found while no title is being collected.
    TFoundEvent OnFoundText;
    TFoundEvent OnFoundComment;
    // A link with a protocol other than FTP, HTTP and MAILTO.
    TFoundEvent OnFoundHyperlink;

private:
    void FoundText(const QString &text);
    void FoundTag(const QString &tag);
    void FoundLink(const QString &tag);

    TStringList m_html;
    TParsed m_parsed;
    int m_totalLines = 0;
    int m_currentLine = 0;
    int m_parsedLines = 0;
    bool m_inTag = false;
    QString m_tagBuffer;
    QString m_textBuffer;
    bool m_bufferingTitle = false;
    QString m_titleBuffer;
    QString m_titleEndTag;
};

// The value of Attribute in Tag (the tag's text without angle brackets), by the scanner's rule.
QString HTMLAttributeValue(const QString &tag, const QString &attribute);
