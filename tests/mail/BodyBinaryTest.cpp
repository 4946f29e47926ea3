/*
 * Checks the stored form of a mail body: its length in seven-bit groups, followed by the text as
 * UTF-8. One test writes bodies and reads them back, the other feeds the reader broken bytes and
 * expects a matching error and an empty body.
 */
#include "mail/MailXchangeFX.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(BodyBinary, ReadsBackWhatTheStoreWrote)
{
    // The sizes sit at the steps of the length field: 127 still fits one seven-bit group, 128
    // needs two and 16384 three. The three accented letters take six UTF-8 bytes, so characters
    // and bytes differ.
    const QString bodies[] = {QString(127, u'a'), QString(128, u'b'), QString(16384, u'c'),
                              QStringLiteral("\u00e6\u00f8\u00e5"), QStringLiteral("x")};
    for (const QString &body : bodies) {
        SCOPED_TRACE(body.size());
        QString read = QStringLiteral("old");
        QString error = QStringLiteral("old");
        ASSERT_TRUE(TMailXchangeFX::BodyOfBodyBinary(TMailXchangeFX::BodyBinaryOf(body), read, error)) << error.toStdString();
        EXPECT_EQ(read, body);
        EXPECT_TRUE(error.isEmpty());
    }
}

TEST(BodyBinary, RefusesMalformedStoredBodies)
{
    // The length counts bytes: in the last row a length of 1 covers C3 but not the A6 that would
    // complete the character.
    const struct
    {
        const char *name;
        QByteArray stored;
        const char *errorPart;
    } cases[] = {
        {"empty", QByteArray(), "cut off"},
        {"length cut off", QByteArray::fromHex("8080"), "cut off"},
        {"six length groups", QByteArray::fromHex("808080808001") + QByteArray(8, 'x'), "more than 5 groups"},
        {"length beyond the data", QByteArray::fromHex("05") + "abcd", "beyond"},
        {"huge length", QByteArray::fromHex("FFFFFFFF0F") + "abcd", "beyond"},
        {"invalid UTF-8", QByteArray::fromHex("02C328"), "not UTF-8"},
        {"cut UTF-8 sequence", QByteArray::fromHex("01C3") + "\xA6", "not UTF-8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString body = QStringLiteral("old");
        QString error;
        EXPECT_FALSE(TMailXchangeFX::BodyOfBodyBinary(c.stored, body, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.errorPart))) << error.toStdString();
        EXPECT_TRUE(body.isEmpty());
    }
}

} // namespace
