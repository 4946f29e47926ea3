// Feeds arbitrary text to the string library's parsers of typed-in and received text: e-mail
// addresses, currency amounts, Base64, dates and times. None of them may crash, and only
// the Base64 decoder may raise (EMimeError for a misplaced padding character).
//
// Input: the first byte chooses the parser (low three bits) and the text encoding (high bit:
// UTF-16 instead of UTF-8); the rest is the text.

#include "framework/StringCL.h"

#include "platform/core/DateTime.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

QString TextOf(const uint8_t *data, size_t size, bool utf16)
{
    const auto *bytes = reinterpret_cast<const char *>(data);
    if (!utf16)
        return QString::fromUtf8(bytes, static_cast<qsizetype>(size));
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
    return text;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void DecodeBase64(const QString &text)
{
    int discard = -1;
    try {
        const auto stream = TString::MIMEDeCode(text, discard);
        Require(stream && stream->pos() == 0 && discard >= 0 && discard <= 2);
        Require(stream->size() % 3 == 0);
    } catch (const EMimeError &) {
        Require(text.size() >= 2 && text[text.size() - 2] == u'=' && text.back() != u'=');
    }
}

// Encoding any bytes and decoding them again gives the bytes back, followed by one zero
// byte per padding character.
void RoundTripBase64(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    int discard = -1;
    const auto stream = TString::MIMEDeCode(TString::MIMEEncode(bytes, bytes.size()), discard);
    const QByteArray decoded = stream->readAll();
    Require(decoded.size() == bytes.size() + discard);
    Require(decoded.left(bytes.size()) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    const QString text = TextOf(data + 1, size - 1, selector & 0x80);
    switch (selector & 0x07) {
    case 0:
        TString::ValidEmailAddress(text);
        break;
    case 1:
        TString::ToCurrDef(text, Currency::FromUnits(-1));
        break;
    case 2:
        DecodeBase64(text);
        break;
    case 3:
        RoundTripBase64(data + 1, size - 1);
        break;
    case 4:
        TString::QualifyDate(EncodeDate(2022, 3, 15), text, QString());
        break;
    case 5: {
        const QString time = TString::QualifyTime(text);
        Require(time.isEmpty() || time.size() == 5);
        break;
    }
    case 6:
        TString::ToDateTime(text);
        TString::ToTime(text);
        break;
    default: {
        Currency value;
        QString code;
        TString::ExtractCurrencyNumberAndCurrencyCode(text, value, code);
        break;
    }
    }
    return 0;
}
