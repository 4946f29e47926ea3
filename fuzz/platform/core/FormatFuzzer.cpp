// Feeds Delphi-style format texts and argument lists to Format, and the same text to
// FormatFloat, FormatCurr, FormatDateTime and the text readers. Nothing may crash; the
// only failures allowed are the system's exceptions.
//
// Input: the format text (UTF-8) up to the first NUL byte, then argument records, each a
// kind byte followed by its data:
//   0 int (4 bytes)   1 int64 (8)   2 double (8)   3 money units (8)   4 text (length byte + bytes)
//   5 bool (1)        6 char (1)    7 Null        8 Unassigned         9 pointer (8)
#include "platform/core/Conversions.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <cstdint>
#include <cstring>

namespace {

class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_pos >= m_size; }
    uint8_t Byte() { return AtEnd() ? 0 : m_data[m_pos++]; }
    template<typename T>
    T Value()
    {
        T value{};
        const size_t n = std::min(sizeof(T), m_size - std::min(m_pos, m_size));
        std::memcpy(&value, m_data + m_pos, n);
        m_pos += n;
        return value;
    }
    QByteArray Bytes(size_t count)
    {
        count = std::min(count, m_size - std::min(m_pos, m_size));
        QByteArray bytes(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(count));
        m_pos += count;
        return bytes;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

template<typename Fn>
void Guarded(Fn fn)
{
    try {
        fn();
    } catch (const Exception &) {
        // A clear error is the expected answer to bad input.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *end = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    const size_t formatSize = end ? size_t(end - data) : size;
    const QString format = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(formatSize));
    Reader reader(data + formatSize, size - formatSize);
    reader.Byte(); // the NUL

    TVarRecs args;
    double firstFloat = 0.0;
    int64_t firstInteger = 0;
    while (!reader.AtEnd() && args.size() < 64) {
        switch (reader.Byte() % 10) {
        case 0:
            args.emplace_back(reader.Value<int32_t>());
            break;
        case 1:
            firstInteger = reader.Value<int64_t>();
            args.emplace_back(firstInteger);
            break;
        case 2:
            firstFloat = reader.Value<double>();
            args.emplace_back(firstFloat);
            break;
        case 3:
            args.emplace_back(Currency::FromUnits(reader.Value<int64_t>()));
            break;
        case 4:
            args.emplace_back(QString::fromUtf8(reader.Bytes(reader.Byte())));
            break;
        case 5:
            args.emplace_back(reader.Byte() != 0);
            break;
        case 6:
            args.emplace_back(char(reader.Byte()));
            break;
        case 7:
            args.emplace_back(Null());
            break;
        case 8:
            args.emplace_back(Variant());
            break;
        default:
            args.emplace_back(reinterpret_cast<const void *>(reader.Value<uintptr_t>()));
            break;
        }
    }

    const TFormatSettings settings = TFormatSettings::Invariant();
    Guarded([&] { Format(format, args, settings); });
    Guarded([&] { FormatFloat(format, firstFloat, settings); });
    Guarded([&] { FormatCurr(format, Currency::FromUnits(firstInteger), settings); });
    Guarded([&] { FormatDateTime(format, TDateTime(firstFloat), settings); });
    Guarded([&] {
        TFormatSettings custom = settings;
        custom.ShortDateFormat = format;
        custom.LongTimeFormat = format;
        FormatDateTime(QStringLiteral("c"), TDateTime(firstFloat), custom);
        StrToDateTimeDef(format, TDateTime(), custom);
    });
    Guarded([&] {
        StrToFloatDef(format, 0.0, settings);
        StrToCurrDef(format, Currency(), settings);
        StrToInt64Def(format, 0);
        StrToDateTimeDef(format, TDateTime(), settings);
        FloatToStr(firstFloat, settings);
        Variant(format).ToDouble();
    });
    return 0;
}
