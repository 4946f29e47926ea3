/*
 * Pins down the byte layout of two fixed-length records and reads them back. A request takes 541
 * bytes and a mail hand-off 268, and the decoder tells them apart by that length. Numbers are
 * stored with the low byte first, and each string fills 256 bytes: a length byte, the characters,
 * then zeros. Changing the order or size of a field shifts the offsets checked here.
 */
#include "business/ModuleComTL.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char *AHex)
{
    return QByteArray::fromHex(AHex);
}

// Negative numbers and a negative date are included so that the sign is checked in the integer and
// the floating-point fields.
TModuleRequestData SampleRequest()
{
    TModuleRequestData request;
    request.Action = TCommunicationAction::caOpenReservation;
    request.ReferenceNumber = 4711;
    request.GuestNumber = -4711;
    request.CustomerNumber = -2;
    request.StartDate = TDateTime(46022.75); // a date at 18:00
    request.EndDate = TDateTime(-1.5);
    request.ReferenceNumberStr = QStringLiteral("R4711");
    request.GuestNumberCSV = QStringLiteral("1,2,3");
    return request;
}

} // namespace

TEST(ModuleComTL, RequestHasItsFieldsAtTheirOffsets)
{
    const QByteArray data = SampleRequest().Encode();
    // The length is 1 for the action, 3 times 4 for the numbers, 2 times 8 for the dates and 2
    // times 256 for the strings. ASSERT stops the test here, since the reads below rely on that
    // size.
    ASSERT_EQ(data.size(), 541);
    EXPECT_EQ(static_cast<uint8_t>(data[0]), 2);
    // 4711 is 0x1267, so the bytes are 67 12 00 00; its negative, in the next field, is the two's
    // complement.
    EXPECT_EQ(data.mid(1, 4), Hex("67120000"));
    EXPECT_EQ(data.mid(5, 4), Hex("99edffff"));
    EXPECT_EQ(data.mid(9, 4), Hex("feffffff"));
    EXPECT_EQ(data.mid(13, 8), Hex("00000000d878e640"));
    EXPECT_EQ(data.mid(21, 8), Hex("000000000000f8bf"));
    EXPECT_EQ(data.mid(29, 6), QByteArray("\x05R4711", 6));
    EXPECT_EQ(data.mid(35, 250), QByteArray(250, '\0'));
    // The literal is split because "\x05" directly followed by a digit would be read as one longer
    // hex escape.
    EXPECT_EQ(data.mid(285, 6), QByteArray("\x05" "1,2,3", 6));
    EXPECT_EQ(data.mid(291), QByteArray(250, '\0'));
}

TEST(ModuleComTL, MailHandOffCarriesTheIdTwiceAndVersionOneLast)
{
    TMailHandOffData handOff;
    handOff.MailXChangeID = 1234567;
    handOff.MailXChangeIDText = QStringLiteral("1234567");
    handOff.LoginHotelCustomerNumber = -3;
    const QByteArray data = handOff.Encode();
    // 4 for the id, 256 for its text, then 4 each for the customer number and the version. The
    // test never sets the version.
    ASSERT_EQ(data.size(), 268);
    EXPECT_EQ(data.mid(0, 4), Hex("87d61200"));
    EXPECT_EQ(data.mid(4, 8), QByteArray("\x07" "1234567", 8));
    EXPECT_EQ(data.mid(12, 248), QByteArray(248, '\0'));
    EXPECT_EQ(data.mid(260, 4), Hex("fdffffff"));
    EXPECT_EQ(data.mid(264, 4), Hex("01000000"));
}

TEST(ModuleComTL, ShortStringsAreWindows1252CutAt255)
{
    struct TCase
    {
        QString Text;
        QByteArray Expected; // the length byte and the characters
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // outside the basic plane
    // The last case has 254 letters and two UTF-16 units, 256 in all; the cut at 255 leaves one
    // "?" of the pair.
    const TCase cases[] = {
        {QString(), QByteArray(1, '\0')},
        {QString::fromUtf8("\xE2\x82\xAC"), QByteArray("\x01\x80", 2)},  // the euro sign
        {QString::fromUtf8("\xC5\x82"), QByteArray("\x01?", 2)},          // no Windows-1252 byte
        {QString::fromUtf8("\xC3\xA6"), QByteArray("\x01\xE6", 2)},       // Latin-1 range
        {emoji, QByteArray("\x02??", 3)},                                  // one "?" per UTF-16 unit
        {QString(300, u'x'), QByteArray(1, '\xFF') + QByteArray(255, 'x')},
        {QString(254, u'x') + emoji, QByteArray(1, '\xFF') + QByteArray(254, 'x') + '?'},
    };
    for (const TCase &c : cases) {
        const QByteArray encoded = ModuleComRecords::EncodeShortString(c.Text);
        ASSERT_EQ(encoded.size(), 256);
        EXPECT_EQ(encoded.left(c.Expected.size()), c.Expected) << c.Text.left(20).toStdString();
        EXPECT_EQ(encoded.mid(c.Expected.size()), QByteArray(256 - c.Expected.size(), '\0'));
    }
}

TEST(ModuleComTL, DecoderReadsBackWhatWasEncoded)
{
    const TModuleRequestData request = SampleRequest();
    EXPECT_EQ(std::get<TModuleRequestData>(ModuleComRecords::Decode(request.Encode())), request);

    // A text of 300 characters comes back with 255, so only this field is compared and not the
    // whole record.
    TModuleRequestData long_ = request;
    long_.ReferenceNumberStr = QString(300, u'7');
    EXPECT_EQ(std::get<TModuleRequestData>(ModuleComRecords::Decode(long_.Encode())).ReferenceNumberStr,
              QString(255, u'7'));

    TMailHandOffData handOff;
    handOff.MailXChangeID = 42;
    handOff.MailXChangeIDText = QStringLiteral("42");
    handOff.LoginHotelCustomerNumber = 9;
    EXPECT_EQ(std::get<TMailHandOffData>(ModuleComRecords::Decode(handOff.Encode())), handOff);
}

TEST(ModuleComTL, DecoderRefusesOtherLengthsAndUnknownActions)
{
    // Besides 0, these are the lengths one below and one above each record size.
    for (const int size : {0, 267, 269, 540, 542})
        EXPECT_THROW(ModuleComRecords::Decode(QByteArray(size, '\0')), EModuleComRecordError) << size;
    // The length is right here, so the action byte alone must cause the refusal.
    QByteArray data = SampleRequest().Encode();
    data[0] = static_cast<char>(CommunicationActionCount);
    EXPECT_THROW(ModuleComRecords::Decode(data), EModuleComRecordError);
}
