/*
 * Checks how TMimeComposer builds a mail and how SplitMailAddresses and MimeHeader treat the texts
 * that go into it. Whole messages are compared byte for byte with golden files, which works only
 * because the fixture fixes the clock and the random bytes; single rules, such as line lengths,
 * are checked directly by ExpectWireForm and HeaderLines. A test takes a prepared composer from
 * the fixture, changes the fields it is about and calls Compose. The address and base64 tests need
 * no composer and stand outside the fixture.
 */
#include "mail/MimeComposer.h"

#include "platform/core/Clock.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Random bytes 0, 1, 2, ... counting on over the calls, so composed mails are fixed.
TMimeComposer::TRandomBytes CountingRandom()
{
    // The counter is shared, so copies of the returned function go on with one count instead of
    // each starting at 0. After 255 the bytes begin at 0 again.
    auto next = std::make_shared<int>(0);
    return [next](qsizetype ACount) {
        QByteArray bytes;
        for (qsizetype i = 0; i < ACount; ++i)
            bytes += static_cast<char>((*next)++ & 0xFF);
        return bytes;
    };
}

// Takes the name without its extension. The path lies in the source tree, so an update run
// rewrites the files there and not copies in a build folder.
QString GoldenPath(const QString &AName)
{
    return QDir(QStringLiteral(ORVANTA_TEST_SOURCE_DIR)).filePath(QStringLiteral("tests/mail/golden/") + AName + ".eml");
}

// Compares AMessage with the golden file AName; with ORVANTA_UPDATE_REFERENCES=1 writes it.
void ExpectGolden(const QString &AName, const QByteArray &AMessage)
{
    QFile file(GoldenPath(AName));
    // An update run returns before the comparison and so proves nothing about the message's
    // content. The ASSERT lines leave only this helper; the calling test goes on after them.
    if (qgetenv("ORVANTA_UPDATE_REFERENCES") == "1") {
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AMessage);
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no golden file " << file.fileName().toStdString();
    const QByteArray golden = file.readAll();
    EXPECT_EQ(AMessage.toStdString(), golden.toStdString()) << AName.toStdString();
}

// Splitting at the line feed leaves the carriage return on each line except the last, because the
// cut is made before the final CR LF. Callers therefore compare with a trailing "\r". The
// continuation lines of a folded header are entries of their own.
QList<QByteArray> HeaderLines(const QByteArray &AMessage)
{
    return AMessage.left(AMessage.indexOf("\r\n\r\n")).split('\n');
}

// Every line ends in CR LF and is at most 998 characters long; no CR or LF stands alone.
void ExpectWireForm(const QByteArray &AMessage)
{
    ASSERT_TRUE(AMessage.endsWith("\r\n"));
    // Without the closing CR LF the split gives no empty entry at the end, but the last line then
    // has no carriage return: "a\r\nb\r\n" becomes "a\r" and "b".
    const QList<QByteArray> lines = AMessage.chopped(2).split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray body = line.endsWith('\r') ? line.chopped(1) : line;
        // The last line is recognised by its address, so the loop variable has to stay a
        // reference. A missing carriage return on any other line means a line feed stood alone.
        EXPECT_TRUE(&line == &lines.back() || line.endsWith('\r')) << line.toStdString();
        EXPECT_FALSE(body.contains('\r')) << line.toStdString();
        EXPECT_LE(body.size(), 998);
    }
}

class MimeComposerTest : public ::testing::Test
{
protected:
    MimeComposerTest() : m_scoped(m_clock)
    {
        // Anything a message takes from the clock must match the golden files. With the zone one
        // hour ahead, 09:07:03 UTC is 10:07:03 local time, so mixing up the two would show.
        m_clock.SetNowUtc(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3), QTimeZone::utc()));
        m_clock.SetTimeZone(QTimeZone(3600));
    }

    // Each call starts a new random count at 0, so a message does not depend on composers made
    // earlier. No text is set; tests that need one call SetText.
    TMimeComposer Composer()
    {
        TMimeComposer composer(CountingRandom());
        composer.FromAddress = "desk@hotel.example";
        composer.FromName = "Hotel Desk";
        composer.ToAddress = "guest@home.example";
        composer.Subject = "Your stay";
        return composer;
    }

    // Has to be declared before m_scoped, which is built from it and must be destroyed first.
    TManualClock m_clock;
    TScopedClock m_scoped;
    TempDir m_dir;
};

// The widest case: both list separators, names with addresses, Cc and Bcc, a text with bare line
// feeds and two files, one with a non-ASCII name. Recipients must hold the bare addresses in the
// order To, Cc, Bcc, since the Bcc addresses appear nowhere but there.
TEST_F(MimeComposerTest, PlainTextWithTwoAttachments)
{
    // 17 + 100 = 117 bytes make 156 base64 characters, more than two lines of 76 can hold.
    const QString first = m_dir.writeFile("invoice.pdf", QByteArray("%PDF-1.4 invoice\n", 17) + QByteArray(100, '\x01'));
    const QString second = m_dir.writeFile(QString::fromUtf8("Kvittering æøå.txt"), "receipt\r\n");
    TMimeComposer composer = Composer();
    composer.ToAddress = "Guest One <one@home.example>; two@home.example";
    composer.CcAddress = "cc@home.example";
    composer.BccAddress = "hidden@home.example, Other Hidden <hidden2@home.example>";
    composer.SetText(TMimeTextType::mtPlain, QString::fromUtf8("Dear guest,\n.a line that starts with a dot\nThank you — æ"));
    composer.AddAttachmentFile(first);
    composer.AddAttachmentFile(second);
    const TComposedMail mail = composer.Compose();
    ExpectGolden("plain-two-attachments", mail.Message);
    ExpectWireForm(mail.Message);
    EXPECT_EQ(mail.EnvelopeFrom, "desk@hotel.example");
    EXPECT_EQ(mail.Recipients, QStringList({"one@home.example", "two@home.example", "cc@home.example",
                                            "hidden@home.example", "hidden2@home.example"}));
    // Both Bcc addresses contain "hidden", so one search covers them; the next line looks for the
    // header's name.
    EXPECT_FALSE(mail.Message.contains("hidden")) << "Bcc is never in the message";
    EXPECT_FALSE(mail.Message.contains("Bcc"));
}

TEST_F(MimeComposerTest, HtmlForm)
{
    TMimeComposer composer = Composer();
    composer.SetText(TMimeTextType::mtHTML, "<html><body>Room &lt;101&gt;</body></html>");
    ExpectGolden("html", composer.Compose().Message);
}

TEST_F(MimeComposerTest, Office365FromHeaderIsTheAddressAlone)
{
    // FromName is still "Hotel Desk" from Composer(), so the expected header shows that
    // FromAddressOnly makes the composer leave the name out.
    TMimeComposer composer = Composer();
    composer.FromAddressOnly = true;
    composer.FromAddress = "login@o365.example";
    composer.SetText(TMimeTextType::mtPlain, "Hello");
    const QByteArray message = composer.Compose().Message;
    ExpectGolden("office365-from", message);
    const QList<QByteArray> headers = HeaderLines(message);
    EXPECT_TRUE(headers.contains("From: login@o365.example\r"));
    for (const QByteArray &line : headers)
        EXPECT_FALSE(line.startsWith("Reply-To")) << line.toStdString();
}

TEST_F(MimeComposerTest, SubjectAndDisplayNameAreHeaderSafe)
{
    TMimeComposer composer = Composer();
    // The comma and the quotes are special in an address header, so the name must arrive in quotes
    // with its inner quotes escaped by backslashes.
    composer.FromName = "Smith, \"Johnny\" J.";
    // Left as it is, the line break would end the subject and make the rest a Bcc header. The CR
    // and the LF each turn into one blank, hence the two blanks in the decoded text.
    composer.Subject = QString::fromUtf8("Bill æ\r\nBcc: victim@evil.example");
    composer.SetText(TMimeTextType::mtPlain, "Hello");
    const QByteArray message = composer.Compose().Message;
    ExpectGolden("header-safety", message);
    const QList<QByteArray> headers = HeaderLines(message);
    EXPECT_TRUE(headers.contains("From: \"Smith, \\\"Johnny\\\" J.\" <desk@hotel.example>\r"));
    for (const QByteArray &line : headers)
        EXPECT_FALSE(line.startsWith("Bcc")) << line.toStdString();
    // The subject decodes to the text with the line break as blanks.
    QByteArray decoded;
    // Collects the base64 part of each encoded word. The bytes are joined first and decoded as
    // UTF-8 only at the end. The slice searched relies on MIME-Version coming after Subject.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    const QString subject = QString::fromLatin1(message.mid(message.indexOf("Subject:"), message.indexOf("MIME-Version") - message.indexOf("Subject:")));
    for (auto it = word.globalMatch(subject); it.hasNext();)
        decoded += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    EXPECT_EQ(QString::fromUtf8(decoded), QString::fromUtf8("Bill æ  Bcc: victim@evil.example"));
}

TEST_F(MimeComposerTest, LongSubjectIsFolded)
{
    TMimeComposer composer = Composer();
    QString subject;
    // Each word takes 9 characters with its blank, so 112 words give 1008. The cut to 1000 leaves
    // 111 whole words and a single "w".
    for (int i = 0; subject.size() < 1000; ++i)
        subject += QStringLiteral("word%1 ").arg(i, 4, 10, QLatin1Char('0'));
    subject.truncate(1000);
    composer.Subject = subject;
    composer.SetText(TMimeTextType::mtPlain, "Hello");
    const QByteArray message = composer.Compose().Message;
    ExpectGolden("long-subject", message);
    ExpectWireForm(message);
    const qsizetype from = message.indexOf("Subject:") + 8;
    // Folding only puts CR LF before a blank that is already there. Removing the CR LF must
    // therefore give back the subject exactly, after the blank that follows the colon.
    const QByteArray unfolded = message.mid(from, message.indexOf("\r\nMIME-Version") - from).replace("\r\n", "");
    EXPECT_EQ(unfolded, ' ' + subject.trimmed().toLatin1());
    // 78 characters plus the carriage return that HeaderLines leaves on the line.
    for (const QByteArray &line : HeaderLines(message))
        EXPECT_LE(line.size(), 79) << line.toStdString();
}

TEST_F(MimeComposerTest, HeaderLinesStayWithinTheLimitWhateverTheText)
{
    // Each text is tried as a subject and as a display name. The last literal is in two pieces
    // because "\x01c" would be read as one hexadecimal escape.
    const QString cases[] = {
        QString(3000, u'x'),                         // one word too long to fold
        QString(2000, u' ') + "x",                   // blanks before a word
        QString::fromUtf8("æ").repeated(1500),       // non-ASCII
        QString::fromUtf8("😀").repeated(700),       // characters of two UTF-16 units
        QString(1500, u'\n'),                        // line breaks only
        "a\tb\x01" "c\x7F",                          // control characters
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.left(20).toStdString());
        const QByteArray subject = MimeHeader::Unstructured("Subject", text);
        const QByteArray name = MimeHeader::Mailboxes("From", {{text, "a@b.example"}});
        for (const QByteArray &header : {subject, name}) {
            ExpectWireForm(header);
            // Only printable ASCII may remain, so a tab fails as well. A byte above 0x7F fails
            // whether char is signed or not: it is either negative or too large.
            for (const QByteArray &line : header.chopped(2).split('\n'))
                for (const char c : line.endsWith('\r') ? line.chopped(1) : line)
                    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
        }
    }
}

TEST(MimeComposerBase64, LinesOf76DecodingToTheBytes)
{
    // 57 bytes fill one line of 76 characters exactly, and 56 do so with padding; 58 need a second
    // line of 4, and 114 fill two lines. Size 0 skips the line checks, because ExpectWireForm
    // demands a closing CR LF.
    for (const qsizetype size : {0, 1, 2, 3, 56, 57, 58, 114, 1000}) {
        SCOPED_TRACE(size);
        QByteArray data(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            data[i] = static_cast<char>(i * 7 + 3);
        const QByteArray lines = TMimeComposer::Base64Lines(data);
        EXPECT_EQ(QByteArray(lines).replace("\r\n", ""), data.toBase64());
        if (size > 0) {
            ExpectWireForm(lines);
            for (const QByteArray &line : lines.chopped(2).split('\n'))
                EXPECT_LE(line.size(), 77);
        }
    }
}

TEST(MailAddressSplitter, AcceptedLists)
{
    // Commas and semicolons both separate, and blank entries are dropped. Within quotes neither
    // separators nor angle brackets count: "Berg, Anna" stays one name, and the list it starts
    // gives two addresses, not three.
    const struct
    {
        const char *list;
        QList<TMailAddress> expected;
    } cases[] = {
        {"a@b.example", {{"", "a@b.example"}}},
        {" a@b.example , c@d.example;e@f.example ", {{"", "a@b.example"}, {"", "c@d.example"}, {"", "e@f.example"}}},
        {",,a@b.example;;", {{"", "a@b.example"}}},
        {"", {}},
        {" ; , ", {}},
        {"Anna Berg <a@b.example>", {{"Anna Berg", "a@b.example"}}},
        {"\"Berg, Anna\" <a@b.example>, c@d.example", {{"Berg, Anna", "a@b.example"}, {"", "c@d.example"}}},
        {"\"Say \\\"hi\\\"\" <a@b.example>", {{"Say \"hi\"", "a@b.example"}}},
        {"<a@b.example>", {{"", "a@b.example"}}},
        {"\"Desk <front>\" <a@b.example>", {{"Desk <front>", "a@b.example"}}},
        {"Æsa Øst <æ@ø.example>", {{"Æsa Øst", "æ@ø.example"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(SplitMailAddresses(QString::fromUtf8(c.list)), c.expected);
    }
}

TEST(MailAddressSplitter, RefusedListsNameTheAddress)
{
    // "named" is the text the error must quote: the whole entry, or only the part in angle
    // brackets where the fault lies there. Control characters appear as visible escapes, so a real
    // line feed becomes a backslash and an n.
    const struct
    {
        const char *list;
        const char *named;
    } cases[] = {
        {"a@b.example\r\nBcc: c@d.example", "a@b.example\\r\\nBcc: c@d.example"},
        {"ok@b.example, a b@c.example", "a b@c.example"},
        {"a@b@c.example", "a@b@c.example"},
        {"ab.example", "ab.example"},
        {"@b.example", "@b.example"},
        {"a@", "a@"},
        {"Name <a@b.example", "Name <a@b.example"},
        {"Name <a@b.example> x", "Name <a@b.example> x"},
        {"Name <a<b@c.example>", "a<b@c.example"},
        {"\"x <y>\" <a@b.example> z", "\"x <y>\" <a@b.example> z"},
        {"Name <a>b@c.example>", "a>b@c.example"},
        {"a\x01@b.example", "a\\x01@b.example"},
        {"a\t@b.example", "a\\t@b.example"},
        {"\"unclosed <a@b.example>", "\"unclosed <a@b.example>"},
        {"x\"y@b.example", "x\"y@b.example"},
        {"Name <a@b.example\nX: y>", "a@b.example\\nX: y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        try {
            SplitMailAddresses(QString::fromLatin1(c.list));
            ADD_FAILURE() << "accepted";
        } catch (const EMailAddressError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.named))) << e.Message().toStdString();
            // The message must stay on one line even when the refused address contains line
            // breaks.
            EXPECT_FALSE(e.Message().contains(u'\r') || e.Message().contains(u'\n'));
        }
    }
    // 310 characters in all: well formed, but too long to be accepted.
    EXPECT_THROW(SplitMailAddresses(QString(300, u'a') + "@b.example"), EMailAddressError);
}

TEST_F(MimeComposerTest, RefusedAddressesStopTheMail)
{
    const struct
    {
        const char *name;
        QString TMimeComposer::*field;
        const char *value;
    } cases[] = {
        {"To with a header", &TMimeComposer::ToAddress, "a@b.example\r\nBcc: c@d.example"},
        {"Cc", &TMimeComposer::CcAddress, "c d@e.example"},
        {"Bcc", &TMimeComposer::BccAddress, "nothing"},
        {"two senders", &TMimeComposer::FromAddress, "a@b.example, c@d.example"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new composer for each case, so the field chosen through the member pointer is the only
        // bad one. The two senders would be a valid To list; From takes a single address.
        TMimeComposer composer = Composer();
        composer.*c.field = QString::fromLatin1(c.value);
        EXPECT_THROW(composer.Compose(), EMailAddressError);
    }
}

TEST_F(MimeComposerTest, WithoutASenderNoFromHeader)
{
    TMimeComposer composer = Composer();
    // A blank address counts as none. FromName is still set and must not bring about a From header
    // by itself.
    composer.FromAddress = " ";
    const TComposedMail mail = composer.Compose();
    EXPECT_EQ(mail.EnvelopeFrom, "");
    for (const QByteArray &line : HeaderLines(mail.Message))
        EXPECT_FALSE(line.startsWith("From") || line.startsWith("Reply-To")) << line.toStdString();
}

TEST_F(MimeComposerTest, UnreadableAttachmentIsAnError)
{
    TMimeComposer composer = Composer();
    // Stands outside the EXPECT_THROW: adding a missing file must succeed, and the error comes
    // when Compose reads it.
    composer.AddAttachmentFile(m_dir.filePath("missing.pdf"));
    EXPECT_THROW(composer.Compose(), EInOutError);
}

TEST_F(MimeComposerTest, DataAttachmentAndLongNonAsciiName)
{
    TMimeComposer composer = Composer();
    // Each "é" takes six characters as %C3%A9, so the name needs about 720 and must be split into
    // numbered pieces, of which filename*0* is the first. "eA==" is the base64 of the one byte
    // "x", directly followed by the next boundary.
    composer.AddAttachmentData(QString::fromUtf8("é").repeated(120) + ".txt", QByteArray("x"));
    const QByteArray message = composer.Compose().Message;
    ExpectWireForm(message);
    EXPECT_TRUE(message.contains("filename*0*=UTF-8''%C3%A9")) << message.toStdString();
    EXPECT_TRUE(message.contains("\r\n\r\neA==\r\n--=_")) << message.toStdString();
}

} // namespace
