/*
 * Builds a complete multipart/mixed mail, with its envelope sender and recipients, from the texts,
 * addresses and attachments collected beforehand. Compose parses the addresses first, writes the
 * headers through the folding helpers, then gathers the parts as views of their bytes and encodes
 * these straight into the result. The result is sized in advance, so the size calculation and the
 * base64 writer must agree to the byte. Attachment files are opened only in Compose and must still
 * be readable then. Addresses that do not parse and files that cannot be read end in an exception,
 * not in a partial mail.
 */
#include "mail/MimeComposer.h"

#include "platform/core/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <cstring>
#include <memory>
#include <optional>

namespace {

// The soft line length that folding aims at (RFC 5322 allows at most 998).
constexpr qsizetype FoldAt = 78;
// Bytes of UTF-8 per encoded word: 60 characters of base64, 72 with the frame.
constexpr qsizetype EncodedWordBytes = 45;
// A word longer than this is written as encoded words, which can be split anywhere.
constexpr qsizetype LongestPlainWord = 900;
// Bytes per base64 line: 57 give 76 characters.
constexpr qsizetype Base64LineBytes = 57;

const char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Must match WriteBase64Lines exactly, since callers size their buffer with it. A full line takes
// 76 characters and CRLF, 78 in all. For 100 bytes: one full line gives 78, the remaining 43 bytes
// give 15 groups, 60 characters and CRLF, so 140. No bytes give 0.
qsizetype Base64LinesSize(qsizetype ABytes)
{
    const qsizetype full = ABytes / Base64LineBytes;
    const qsizetype rest = ABytes % Base64LineBytes;
    return full * 78 + (rest ? (rest + 2) / 3 * 4 + 2 : 0);
}

// Writes AData as base64 lines to ADest, which has room for Base64LinesSize; answers the end.
char *WriteBase64Lines(const uchar *AData, qsizetype ASize, char *ADest)
{
    const uchar *in = AData;
    const uchar *const end = AData + ASize;
    char *out = ADest;
    while (end - in >= Base64LineBytes) {
        // A full line is 19 groups of three bytes, so padding can occur only in the last line.
        for (int group = 0; group < Base64LineBytes / 3; ++group) {
            const uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
            out[0] = Base64Alphabet[v >> 18];
            out[1] = Base64Alphabet[(v >> 12) & 63];
            out[2] = Base64Alphabet[(v >> 6) & 63];
            out[3] = Base64Alphabet[v & 63];
            in += 3;
            out += 4;
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    // Input of no bytes or of an exact multiple of 57 ends here; another CRLF would overrun the
    // computed size.
    if (in == end)
        return out;
    while (end - in >= 3) {
        const uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
        out[0] = Base64Alphabet[v >> 18];
        out[1] = Base64Alphabet[(v >> 12) & 63];
        out[2] = Base64Alphabet[(v >> 6) & 63];
        out[3] = Base64Alphabet[v & 63];
        in += 3;
        out += 4;
    }
    // Two bytes left over fill three characters and one pad: "Ma" becomes "TWE=".
    if (end - in == 2) {
        const uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8);
        out[0] = Base64Alphabet[v >> 18];
        out[1] = Base64Alphabet[(v >> 12) & 63];
        out[2] = Base64Alphabet[(v >> 6) & 63];
        out[3] = '=';
        out += 4;
    } else if (end - in == 1) {
        // One byte left over fills two characters and two pads: "M" becomes "TQ==".
        const uint32_t v = uint32_t(in[0]) << 16;
        out[0] = Base64Alphabet[v >> 18];
        out[1] = Base64Alphabet[(v >> 12) & 63];
        out[2] = '=';
        out[3] = '=';
        out += 4;
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// Tabs and line breaks count as not printable, and an empty text passes.
bool IsPrintableAscii(const QString &AText)
{
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7E)
            return false;
    }
    return true;
}

// Whether a piece of the folding below (a run of blanks and the word after it) is too long to
// stand on a line of its own.
bool HasLongWord(const QString &AText)
{
    qsizetype run = 0;
    bool inWord = false;
    for (const QChar c : AText) {
        const bool blank = c == u' ';
        // A blank after a word starts a new piece and counts as its first character. Ten blanks
        // before a word of 891 letters make a run of 901, which is too long although the word
        // itself is not.
        run = blank && inWord ? 1 : run + 1;
        inWord = !blank;
        if (run > LongestPlainWord)
            return true;
    }
    return false;
}

// The text as encoded words of at most EncodedWordBytes of UTF-8 each, never splitting a
// character.
QList<QByteArray> EncodedWords(const QString &AText)
{
    QList<QByteArray> words;
    QByteArray chunk;
    // An empty chunk yields no word, so an empty text gives an empty list.
    const auto flush = [&] {
        if (!chunk.isEmpty())
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < AText.size();) {
        // Both halves of a surrogate pair are converted together, because half a pair has no UTF-8
        // form of its own.
        const qsizetype length = AText.at(i).isHighSurrogate() && i + 1 < AText.size() ? 2 : 1;
        const QByteArray bytes = AText.mid(i, length).toUtf8();
        // Checked before appending, so a character moves as a whole: with 44 bytes collected, a
        // two-byte "é" would make 46 and starts the next word.
        if (chunk.size() + bytes.size() > EncodedWordBytes)
            flush();
        chunk += bytes;
        i += length;
    }
    flush();
    return words;
}

// Joins AName and the pieces into folded header lines: each piece goes on the current line
// when it fits within FoldAt, else on a new line. A piece that starts a new line needs a
// leading blank (the fold); APieceSeparator is put between pieces on one line or before the
// line break.
class TFolder
{
public:
    explicit TFolder(const QByteArray &AName) : m_out(AName + ':'), m_lineStart(0) {}

    // Appends APiece, which begins with the white space that separates it from what is before.
    void Add(const QByteArray &APiece)
    {
        const qsizetype lineLength = m_out.size() - m_lineStart;
        // The first piece stays on the line of the header name whatever its length, so that line
        // is never left empty. After that, a line of 70 takes a piece of 8 (78 in all), but a
        // piece of 9 goes to a new line.
        if (m_pieces > 0 && lineLength + APiece.size() > FoldAt) {
            m_out += "\r\n";
            m_lineStart = m_out.size();
        }
        m_out += APiece;
        ++m_pieces;
    }
    QByteArray Finish() { return m_out + "\r\n"; }

private:
    QByteArray m_out;
    qsizetype m_lineStart;
    int m_pieces = 0;
};

// Characters a display name may hold unquoted (atext and the blank).
bool IsAtextOrBlank(char16_t u)
{
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' ')
        return true;
    // The test for zero is needed because strchr also finds the terminating null; the upper bound
    // keeps the cast to char from turning other characters into ASCII.
    return u > 0 && u < 0x80 && std::strchr("!#$%&'*+-/=?^_`{|}~", static_cast<char>(u)) != nullptr;
}

// The display name as one or more pieces of a phrase.
QList<QByteArray> PhrasePieces(const QString &AName)
{
    const QString name = MimeHeader::HeaderSafe(AName).trimmed();
    if (name.isEmpty())
        return {};
    // A plain or quoted name is one piece that cannot be folded. Quoting can double its length, so
    // the limit is halved: 450 characters give at most 902 with the quotes, still within a legal
    // line. A tab inside the name also leads to encoded words.
    if (!IsPrintableAscii(name) || name.size() > LongestPlainWord / 2)
        return EncodedWords(name);
    bool plain = true;
    for (const QChar c : name)
        plain = plain && IsAtextOrBlank(c.unicode());
    // A full stop is not among the unquoted characters, so "J. Doe" is written in quotes while "J
    // Doe" stays bare.
    if (plain)
        return {name.toLatin1()};
    QByteArray quoted = "\"";
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            quoted += '\\';
        quoted += static_cast<char>(c.unicode());
    }
    return {quoted + '"'};
}

QByteArray MessageIdOf(const QByteArray &ARandom, const QString &AFromAddress)
{
    // Takes what follows the first "@"; without one, indexOf gives -1 and the whole text is used.
    const QString domain = AFromAddress.mid(AFromAddress.indexOf(u'@') + 1);
    return '<' + ARandom.toHex() + '@' + domain.toUtf8() + '>';
}

QByteArray DateOf(const QDateTime &ALocal)
{
    // The C locale keeps day and month names English, as the mail date format demands, whatever
    // language the program runs in.
    const QLocale c = QLocale::c();
    // The offset is split into sign, hours and minutes: -12600 seconds are -210 minutes, written
    // "-0330". The sign is taken off first, so that the division and remainder work on a positive
    // number.
    const int offset = ALocal.offsetFromUtc() / 60;
    const int absolute = offset < 0 ? -offset : offset;
    return c.toString(ALocal, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")).toLatin1()
           + (offset < 0 ? '-' : '+')
           + QByteArray::number(absolute / 60).rightJustified(2, '0')
           + QByteArray::number(absolute % 60).rightJustified(2, '0');
}

QByteArray PercentEncoded(const QString &AText)
{
    // The characters listed stay as they are. The apostrophe, "*" and "%" are not among them,
    // because they have a meaning of their own in the extended parameter form; a blank becomes
    // "%20".
    return AText.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

// The file-name parameter AParameter of a part header: quoted when it is printable ASCII and
// short, else RFC 2231 (UTF-8, percent-encoded), in numbered sections when long.
QByteArray FileNameParameter(const QByteArray &AParameter, const QString &AFileName)
{
    const QString name = AFileName;
    if (IsPrintableAscii(name) && name.size() <= 200) {
        QByteArray quoted;
        for (const QChar c : name) {
            if (c == u'"' || c == u'\\')
                quoted += '\\';
            quoted += static_cast<char>(c.unicode());
        }
        return AParameter + "=\"" + quoted + '"';
    }
    const QByteArray encoded = PercentEncoded(name);
    if (encoded.size() <= 200)
        return AParameter + "*=UTF-8''" + encoded;
    QByteArray out;
    qsizetype at = 0;
    for (int section = 0; at < encoded.size(); ++section) {
        // A section takes up to 60 characters, fewer when the cut would fall inside a triple: a
        // "%" in the 60th place leaves 59, one in the 59th leaves 58. The last section reaches the
        // end of the text and needs no such check.
        qsizetype length = qMin<qsizetype>(60, encoded.size() - at);
        // Never split a "%XX" triple.
        if (at + length < encoded.size()) {
            if (encoded.at(at + length - 1) == '%')
                length -= 1;
            else if (encoded.at(at + length - 2) == '%')
                length -= 2;
        }
        // Sections are separated by a folded line break, and only section 0 names the character
        // set; readers join them by number.
        if (section > 0)
            out += ";\r\n ";
        out += AParameter + '*' + QByteArray::number(section) + '*' + '=' + (section == 0 ? "UTF-8''" : "")
               + encoded.mid(at, length);
        at += length;
    }
    return out;
}

QByteArray TextContentType(TMimeTextType AType)
{
    // Plain text leaves the switch for the return below, which also serves a value outside the
    // enumeration.
    switch (AType) {
    case TMimeTextType::mtHTML:
        return "text/html; charset=UTF-8";
    case TMimeTextType::mtRichText:
        return "text/rtf; charset=UTF-8";
    case TMimeTextType::mtPlain:
        break;
    }
    return "text/plain; charset=UTF-8";
}

QByteArray RandomBytes(const TMimeComposer::TRandomBytes &ARandom, qsizetype ACount)
{
    if (ARandom) {
        QByteArray bytes = ARandom(ACount);
        // A supplied source may answer the wrong number of bytes: surplus ones are cut off and
        // absent ones become zero, so callers can rely on ACount.
        bytes.resize(ACount, '\0');
        return bytes;
    }
    QByteArray bytes(ACount, Qt::Uninitialized);
    for (char &b : bytes)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// The one mailbox of a sender text; none for an empty one.
std::optional<TMailAddress> SenderMailbox(const QString &AText)
{
    // Two addresses raise an error instead of the first being picked. The text goes through
    // HeaderSafe so that line breaks in it do not reach the message.
    const QList<TMailAddress> list = SplitMailAddresses(AText);
    if (list.isEmpty())
        return std::nullopt;
    if (list.size() != 1)
        throw EMailAddressError(QStringLiteral("The sender \"%1\" must be exactly one mail address.")
                                    .arg(MimeHeader::HeaderSafe(AText)));
    return list.front();
}

} // namespace

// Each control character, line separator or paragraph separator becomes one blank, so the length
// stays the same and a tab survives. A line break in a value thus cannot end the header line:
// "a\r\nb" becomes "a", two blanks, "b".
QString MimeHeader::HeaderSafe(const QString &AText)
{
    QString out = AText;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    return out;
}

QByteArray MimeHeader::Unstructured(const QByteArray &AName, const QString &AText)
{
    QString text = HeaderSafe(AText);
    // Folding below splits at blanks only, and a remaining tab would force the whole text into
    // encoded words.
    text.replace(u'\t', u' ');
    // Trailing blanks carry nothing and could only be folded onto a line of their own.
    while (text.endsWith(u' '))
        text.chop(1);
    TFolder folder(AName);
    // One character outside ASCII is enough to encode the whole text. The blank put before each
    // encoded word does not show up for the reader, as decoders drop white space between adjacent
    // encoded words.
    if (!IsPrintableAscii(text) || HasLongWord(text)) {
        for (const QByteArray &word : EncodedWords(text))
            folder.Add(' ' + word);
        return folder.Finish();
    }
    // Pieces: a run of blanks and the word after it; the first piece gets the blank after
    // the colon. Trailing blanks stay on the last piece.
    QByteArray piece = " ";
    bool inWord = false;
    const QByteArray bytes = text.toLatin1();
    for (const char c : bytes) {
        // "A b", two blanks and "c" give the pieces " A", " b" and "  c", which joined restore the
        // text. Leaving the word state here keeps further blanks with the next word instead of
        // making a piece of blanks alone.
        if (c == ' ' && inWord) {
            folder.Add(piece);
            piece.clear();
            inWord = false;
        }
        piece += c;
        inWord = inWord || c != ' ';
    }
    // For an empty text the piece is still the starting blank, so the header is written with an
    // empty value.
    if (!piece.isEmpty())
        folder.Add(piece);
    return folder.Finish();
}

QByteArray MimeHeader::Mailboxes(const QByteArray &AName, const QList<TMailAddress> &AAddresses)
{
    TFolder folder(AName);
    for (qsizetype i = 0; i < AAddresses.size(); ++i) {
        const TMailAddress &mailbox = AAddresses.at(i);
        const bool last = i + 1 == AAddresses.size();
        const QByteArray address = mailbox.Address.toUtf8();
        const QList<QByteArray> phrase = PhrasePieces(mailbox.Name);
        if (phrase.isEmpty()) {
            // The comma belongs to the piece of its address, so folding cannot move it to the
            // start of a line; the last mailbox gets none.
            folder.Add(' ' + address + (last ? "" : ","));
            continue;
        }
        for (const QByteArray &piece : phrase)
            folder.Add(' ' + piece);
        folder.Add(" <" + address + '>' + (last ? "" : ","));
    }
    return folder.Finish();
}

TMimeComposer::TMimeComposer(TRandomBytes ARandom) : m_random(std::move(ARandom))
{
}

// A later call replaces the earlier text. The flag tells an empty text, which still gets a part,
// from no text at all.
void TMimeComposer::SetText(TMimeTextType AType, const QString &AText)
{
    m_hasText = true;
    m_textType = AType;
    m_text = AText;
}

void TMimeComposer::AddAttachmentFile(const QString &APath)
{
    // Only the path is kept: the content is whatever the file holds when Compose runs.
    m_attachments.append({QFileInfo(APath).fileName(), APath, {}});
}

void TMimeComposer::AddAttachmentData(const QString &AFileName, const QByteArray &AData)
{
    m_attachments.append({AFileName, QString(), AData});
}

void TMimeComposer::AddAttachment(const TMimeAttachment &AAttachment)
{
    // When an attachment has a path, Compose reads the file and ignores its Data.
    m_attachments.append(AAttachment);
}

QByteArray TMimeComposer::Base64Lines(QByteArrayView AData)
{
    QByteArray out(Base64LinesSize(AData.size()), Qt::Uninitialized);
    WriteBase64Lines(reinterpret_cast<const uchar *>(AData.data()), AData.size(), out.data());
    return out;
}

TComposedMail TMimeComposer::Compose() const
{
    // All addresses are parsed before any file is opened, so a bad one fails early.
    const std::optional<TMailAddress> from = SenderMailbox(FromAddress);
    const QList<TMailAddress> to = SplitMailAddresses(ToAddress);
    const QList<TMailAddress> cc = SplitMailAddresses(CcAddress);
    const QList<TMailAddress> bcc = SplitMailAddresses(BccAddress);

    TComposedMail mail;
    if (from)
        mail.EnvelopeFrom = from->Address;
    // Bcc addresses go into the envelope recipients only; no header below names them. An address
    // listed in two fields appears twice.
    for (const QList<TMailAddress> *list : {&to, &cc, &bcc})
        for (const TMailAddress &address : *list)
            mail.Recipients << address.Address;

    // The encoded parts cannot contain the boundary, because "_" is not in the base64 alphabet.
    const QByteArray boundary = "=_" + RandomBytes(m_random, 16).toHex();
    const QByteArray messageId = MessageIdOf(RandomBytes(m_random, 16), from ? from->Address : QStringLiteral("@localhost"));

    QByteArray headers;
    headers += "Date: " + DateOf(Clock().NowLocal()) + "\r\n";
    headers += "Message-ID: " + messageId + "\r\n";
    if (from) {
        // Either the mailbox as parsed from FromAddress, or its address under FromName.
        headers += MimeHeader::Mailboxes("From", {FromAddressOnly ? *from : TMailAddress{FromName, from->Address}});
        if (!FromAddressOnly && !WithoutReplyTo)
            headers += MimeHeader::Mailboxes("Reply-To", {TMailAddress{QString(), from->Address}});
    }
    // An address header may not be empty, so To and Cc are left out when they have no mailbox.
    if (!to.isEmpty())
        headers += MimeHeader::Mailboxes("To", to);
    if (!cc.isEmpty())
        headers += MimeHeader::Mailboxes("Cc", cc);
    headers += MimeHeader::Unstructured("Subject", Subject);
    headers += "MIME-Version: 1.0\r\n";
    headers += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";

    // Each part: its header and the bytes it encodes (mapped for files, so never copied).
    struct TPart
    {
        QByteArray Header;
        QByteArrayView Bytes;
    };
    std::vector<TPart> parts;
    // Keeps the files open until the message is written: destroying a QFile ends its mapping and
    // would leave the views in the parts dangling. The text is held in a variable of its own for
    // the same reason.
    std::vector<std::unique_ptr<QFile>> files;
    const QByteArray text = m_text.toUtf8();
    if (m_hasText)
        parts.push_back({"--" + boundary + "\r\nContent-Type: " + TextContentType(m_textType)
                             + "\r\nContent-Transfer-Encoding: base64\r\n\r\n",
                         QByteArrayView(text)});
    for (const TMimeAttachment &attachment : m_attachments) {
        QByteArrayView bytes(attachment.Data);
        if (!attachment.Path.isEmpty()) {
            auto file = std::make_unique<QFile>(attachment.Path);
            if (!file->open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("The attachment \"%1\" cannot be read: %2")
                                      .arg(attachment.Path, file->errorString()));
            const qint64 size = file->size();
            // An empty file cannot be mapped, so it becomes a part without content.
            if (size > 0) {
                const uchar *mapped = file->map(0, size);
                if (!mapped)
                    throw EInOutError(QStringLiteral("The attachment \"%1\" cannot be read: %2")
                                          .arg(attachment.Path, file->errorString()));
                bytes = QByteArrayView(mapped, static_cast<qsizetype>(size));
            } else {
                bytes = QByteArrayView();
            }
            files.push_back(std::move(file));
        }
        // A delimiter must start on a new line; it does, as the headers and each part written
        // before it end in CRLF. The file name is given in both headers, since mail readers differ
        // in which one they use.
        parts.push_back({"--" + boundary + "\r\nContent-Type: application/octet-stream; "
                             + FileNameParameter("name", attachment.FileName)
                             + "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
                             + FileNameParameter("filename", attachment.FileName) + "\r\n\r\n",
                         bytes});
    }
    const QByteArray closing = "--" + boundary + "--\r\n";

    // This is the exact final length, so the message grows without being moved, even with large
    // attachments.
    qsizetype size = headers.size() + closing.size();
    for (const TPart &part : parts)
        size += part.Header.size() + Base64LinesSize(part.Bytes.size());
    mail.Message.reserve(size);
    mail.Message += headers;
    for (const TPart &part : parts) {
        mail.Message += part.Header;
        // The write position is noted before the resize; the encoder then fills exactly the room
        // added.
        const qsizetype at = mail.Message.size();
        mail.Message.resize(at + Base64LinesSize(part.Bytes.size()));
        WriteBase64Lines(reinterpret_cast<const uchar *>(part.Bytes.data()), part.Bytes.size(), mail.Message.data() + at);
    }
    mail.Message += closing;
    return mail;
}
