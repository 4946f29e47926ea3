/*
 * Moves values between Variant and ODBC buffers in both directions. For results, DescribeColumn
 * settles a field type from the driver's description and ReadColumn uses that type to pick the C
 * type to fetch, so their two switches must agree. For parameters, a Parameter first fixes its
 * kind, which then decides the buffer layout, the declared SQL type and how OutputValue reads the
 * bytes back. A Parameter is built, bound, run with its statement and only then asked for its
 * output. Driver failures while describing or reading raise through Check, whereas Bind hands its
 * result code to the caller.
 */
#include "platform/sql/odbc/OdbcValues.h"

#include "platform/sql/odbc/OdbcError.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <limits>

namespace OdbcValues {

namespace {

// SQL Server's own type codes (the driver's msodbcsql.h).
constexpr SQLSMALLINT SqlSsVariant = -150;
constexpr SQLSMALLINT SqlSsXml = -152;
constexpr SQLSMALLINT SqlSsTime2 = -154;

// The longest values of the short types (characters, bytes); longer values are sent as
// the long types, and columns longer than these are memos.
constexpr int MaxNVarChar = 4000;
constexpr int MaxVarChar = 8000;
constexpr int MaxVarBinary = 8000;

// Diagnostics belong to the latest call on a handle, so this must run before any other ODBC call
// is made on the statement.
[[noreturn]] void Fail(SQLHSTMT statement)
{
    throw OdbcError(SQL_HANDLE_STMT, statement);
}

// SQL_SUCCEEDED also accepts SQL_SUCCESS_WITH_INFO, so a truncated piece in ReadLong is no error
// here. SQL_NO_DATA does count as a failure, which is why ReadLong tests for it first.
void Check(SQLRETURN rc, SQLHSTMT statement)
{
    if (!SQL_SUCCEEDED(rc))
        Fail(statement);
}

// A fixed-size value; false for SQL NULL.
template<typename T>
bool ReadFixed(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType, T *value)
{
    SQLLEN indicator = 0;
    Check(SQLGetData(statement, number, cType, value, sizeof(T), &indicator), statement);
    // For NULL the driver reports only the indicator and writes no value, so callers must look at
    // the result before using what value points to.
    return indicator != SQL_NULL_DATA;
}

// A value of any length in pieces: text (UTF-16 code units, each piece terminated by the
// driver) or bytes. Empty optional for SQL NULL.
std::optional<QByteArray> ReadLong(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType)
{
    // Bytes at the end of each piece that hold the driver's terminator and must not be copied into
    // the result.
    const int terminator = cType == SQL_C_WCHAR ? 2 : cType == SQL_C_CHAR ? 1 : 0;
    QByteArray result;
    char piece[8192];
    while (true) {
        SQLLEN indicator = 0;
        // Repeated calls for the same column continue where the previous one stopped, so the loop
        // needs no offset of its own.
        const SQLRETURN rc = SQLGetData(statement, number, cType, piece, sizeof(piece), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc, statement);
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        // The indicator gives the bytes that were left before this call, not the bytes delivered,
        // so it is capped at the room. A binary value of 10000 bytes reports 10000 and yields
        // 8192, then reports 1808 and yields those. SQL_NO_TOTAL means the driver cannot tell the
        // length, and since the piece was cut, it is full.
        const qsizetype room = static_cast<qsizetype>(sizeof(piece)) - terminator;
        const qsizetype length =
            indicator == SQL_NO_TOTAL || indicator > room ? room : static_cast<qsizetype>(indicator);
        result.append(piece, length);
        // Plain success marks the last piece; a cut piece comes with SQL_SUCCESS_WITH_INFO and
        // sends the loop round again.
        if (rc == SQL_SUCCESS)
            break;
    }
    return result;
}

std::optional<QString> ReadText(SQLHSTMT statement, SQLUSMALLINT number)
{
    const std::optional<QByteArray> bytes = ReadLong(statement, number, SQL_C_WCHAR);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes->constData()), bytes->size() / 2);
}

// Money columns arrive under the decimal type codes, so the type name is what sets them apart from
// a plain decimal with four places.
bool IsMoney(const QString &typeName)
{
    return typeName.compare(QLatin1String("money"), Qt::CaseInsensitive) == 0
        || typeName.compare(QLatin1String("smallmoney"), Qt::CaseInsensitive) == 0;
}

QString CurrencyText(Currency value)
{
    const int64_t units = value.Units();
    // The sign is dropped in unsigned arithmetic because negating the smallest int64_t would
    // overflow, while 0 minus its unsigned image gives the right magnitude.
    const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    // The remainder is padded to four digits: without that, 0.05, whose remainder is 500, would
    // read as 0.500. The sign is written separately so that -0.05 keeps it although its whole part
    // is 0.
    return QStringLiteral("%1%2.%3")
        .arg(units < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / Currency::Scale)
        .arg(magnitude % Currency::Scale, 4, 10, QLatin1Char('0'));
}

} // namespace

SqlColumn DescribeColumn(SQLHSTMT statement, SQLUSMALLINT number)
{
    SQLWCHAR name[256];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    Check(SQLDescribeColW(statement, number, name, std::size(name), &nameLength, &sqlType, &size, &digits,
                          &nullable),
          statement);
    SqlColumn column;
    // The driver reports the full length of the name even when it had to cut it, so the length is
    // limited to the 255 characters that fit beside the terminator.
    column.name = FromSqlWChar(name, std::min<int>(nameLength, std::size(name) - 1));
    // A size beyond int becomes 0, the same value that stands for no stated limit, and the text
    // cases below treat 0 as long.
    const int length = size > static_cast<SQLULEN>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(size);
    switch (sqlType) {
    case SQL_BIT:
        column.type = TFieldType::ftBoolean;
        break;
    case SQL_TINYINT:
    case SQL_SMALLINT:
        column.type = TFieldType::ftSmallint;
        break;
    case SQL_INTEGER:
        column.type = TFieldType::ftInteger;
        break;
    case SQL_BIGINT:
        column.type = TFieldType::ftLargeint;
        break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        column.type = TFieldType::ftFloat;
        break;
    case SQL_DECIMAL:
    case SQL_NUMERIC: {
        SQLWCHAR typeName[64];
        SQLSMALLINT typeNameLength = 0;
        // Unlike SQLDescribeColW, this call counts its buffer and the returned length in bytes,
        // hence sizeof here and the division by 2 below.
        Check(SQLColAttributeW(statement, number, SQL_DESC_TYPE_NAME, typeName, sizeof(typeName), &typeNameLength,
                               nullptr),
              statement);
        const QString type = FromSqlWChar(typeName, std::min<int>(typeNameLength / 2, std::size(typeName) - 1));
        column.precision = length;
        column.scale = digits;
        // The money test comes first, as the number of decimals alone would make such a column
        // ftBCD. A numeric(10,2) becomes ftBCD and a numeric(18,6) becomes ftFMTBcd.
        column.type = IsMoney(type) ? TFieldType::ftCurrency
                      : digits <= 4 ? TFieldType::ftBCD
                                    : TFieldType::ftFMTBcd;
        break;
    }
    case SQL_TYPE_DATE:
    case SQL_DATE:
        column.type = TFieldType::ftDate;
        break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case SqlSsTime2:
        column.type = TFieldType::ftTime;
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        column.type = TFieldType::ftDateTime;
        break;
    case SQL_CHAR:
    case SQL_VARCHAR:
        // A varchar(8000) is still ftString; a size of 0 or anything above the limit becomes a
        // memo.
        column.type = length == 0 || length > MaxVarChar ? TFieldType::ftMemo : TFieldType::ftString;
        break;
    case SQL_LONGVARCHAR:
        column.type = TFieldType::ftMemo;
        break;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        column.type = length == 0 || length > MaxNVarChar ? TFieldType::ftWideMemo : TFieldType::ftWideString;
        break;
    case SQL_WLONGVARCHAR:
    case SqlSsXml:
        column.type = TFieldType::ftWideMemo;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        column.type = TFieldType::ftBlob;
        break;
    case SQL_GUID:
        column.type = TFieldType::ftGuid;
        // 32 hexadecimal digits, four hyphens and two braces, the length of what GuidText returns.
        column.size = 38;
        break;
    case SqlSsVariant:
    // Types not listed, variants among them, are described as wide text, which ReadColumn then
    // fetches through its own default branch.
    default:
        column.type = TFieldType::ftWideString;
        break;
    }
    // Only the bounded text types carry the size; memos and blobs keep the default from SqlColumn.
    if (column.type == TFieldType::ftString || column.type == TFieldType::ftWideString)
        column.size = length;
    return column;
}

// Takes its fetch type from column, which should be the description of this same column. The value
// is consumed by reading it, since SQLGetData does not start over, so call this once per column
// and row.
Variant ReadColumn(SQLHSTMT statement, SQLUSMALLINT number, const SqlColumn &column)
{
    switch (column.type) {
    case TFieldType::ftBoolean: {
        unsigned char value = 0;
        return ReadFixed(statement, number, SQL_C_BIT, &value) ? Variant(value != 0) : Null();
    }
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: {
        SQLINTEGER value = 0;
        return ReadFixed(statement, number, SQL_C_SLONG, &value) ? Variant(static_cast<int>(value)) : Null();
    }
    case TFieldType::ftLargeint: {
        SQLBIGINT value = 0;
        return ReadFixed(statement, number, SQL_C_SBIGINT, &value) ? Variant(static_cast<int64_t>(value)) : Null();
    }
    case TFieldType::ftFloat: {
        double value = 0;
        return ReadFixed(statement, number, SQL_C_DOUBLE, &value) ? Variant(value) : Null();
    }
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
        // Fetched as text because a double could not hold every decimal exactly. DecimalValue then
        // decides by the value, not by the column type, so an ftFMTBcd column holding 1.500000
        // also gives a Currency.
        const std::optional<QByteArray> text = ReadLong(statement, number, SQL_C_CHAR);
        return text ? DecimalValue(QString::fromLatin1(*text)) : Null();
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
        // One structure serves all three types, since ODBC converts dates and times to a
        // timestamp. A time converted this way gets the current date, which TimeOf removes below.
        SQL_TIMESTAMP_STRUCT value{};
        if (!ReadFixed(statement, number, SQL_C_TYPE_TIMESTAMP, &value))
            return Null();
        const TDateTime dateTime = FromTimestamp(value);
        if (column.type == TFieldType::ftDate)
            return Variant(DateOf(dateTime));
        if (column.type == TFieldType::ftTime)
            return Variant(TimeOf(dateTime));
        return Variant(dateTime);
    }
    case TFieldType::ftBlob: {
        const std::optional<QByteArray> bytes = ReadLong(statement, number, SQL_C_BINARY);
        return bytes ? Variant(*bytes) : Null();
    }
    case TFieldType::ftGuid: {
        SQLGUID value{};
        return ReadFixed(statement, number, SQL_C_GUID, &value) ? Variant(GuidText(value)) : Null();
    }
    // Wide strings, memos and types without a case of their own all end here, including narrow
    // text, which the driver converts to UTF-16.
    default: {
        const std::optional<QString> text = ReadText(statement, number);
        return text ? Variant(*text) : Null();
    }
    }
}

// Works on the digits as integers, so no rounding can occur. For "-12.34" the whole part is 12 and
// the fraction 34, scaled to 3400, which gives -123400 units. Text that does not qualify is
// returned as it came, with its spaces and sign.
Variant DecimalValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    const bool negative = trimmed.startsWith(u'-');
    const QStringView digits = QStringView(trimmed).mid(negative || trimmed.startsWith(u'+') ? 1 : 0);
    const qsizetype point = digits.indexOf(u'.');
    const QStringView whole = point < 0 ? digits : digits.left(point);
    QStringView fraction = point < 0 ? QStringView() : digits.mid(point + 1);
    // Zeros past the fourth decimal do not change the value, so 1.23450 still fits as 1.2345,
    // while 1.23456 keeps five digits and stays text.
    while (fraction.size() > 4 && fraction.endsWith(u'0'))
        fraction.chop(1);
    // An empty part counts as zero, so ".5" and "12." are both accepted; the test below rejects
    // text in which both parts are empty, such as a lone sign.
    bool wholeOk = whole.isEmpty();
    const int64_t wholeValue = whole.isEmpty() ? 0 : whole.toLongLong(&wholeOk);
    bool fractionOk = fraction.isEmpty();
    int64_t fractionValue = fraction.isEmpty() ? 0 : fraction.toLongLong(&fractionOk);
    // toLongLong would accept a sign inside either part, so "1.-5" has to be ruled out here. A
    // second point passes this test but makes the fraction fail to parse.
    const bool plainDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
    // The bound on the whole part is checked before the multiplication below, leaving room for the
    // largest fraction, so that neither the product nor the sum can overflow.
    if (!plainDigits || !wholeOk || !fractionOk || fraction.size() > 4 || (whole.isEmpty() && fraction.isEmpty())
        || wholeValue > std::numeric_limits<int64_t>::max() / Currency::Scale - 1)
        return Variant(text);
    // The fraction is scaled by its digit count, not its value: "5" becomes 5000 and "05" becomes
    // 500.
    for (qsizetype i = fraction.size(); i < 4; ++i)
        fractionValue *= 10;
    const int64_t units = wholeValue * Currency::Scale + fractionValue;
    return Variant(Currency::FromUnits(negative ? -units : units));
}

QString GuidText(const SQLGUID &guid)
{
    // The widths keep leading zeros, without which a small field would shorten the text.
    QString text = QStringLiteral("{%1-%2-%3-")
                       .arg(guid.Data1, 8, 16, QLatin1Char('0'))
                       .arg(guid.Data2, 4, 16, QLatin1Char('0'))
                       .arg(guid.Data3, 4, 16, QLatin1Char('0'));
    // Data4 holds the last two groups as single bytes; the hyphen falls after the first two of
    // them.
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            text += u'-';
        text += QStringLiteral("%1").arg(guid.Data4[i], 2, 16, QLatin1Char('0'));
    }
    return (text + u'}').toUpper();
}

SQL_TIMESTAMP_STRUCT ToTimestamp(TDateTime value)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    SQL_TIMESTAMP_STRUCT timestamp{};
    timestamp.year = static_cast<SQLSMALLINT>(year);
    timestamp.month = static_cast<SQLUSMALLINT>(month);
    timestamp.day = static_cast<SQLUSMALLINT>(day);
    timestamp.hour = static_cast<SQLUSMALLINT>(hour);
    timestamp.minute = static_cast<SQLUSMALLINT>(minute);
    timestamp.second = static_cast<SQLUSMALLINT>(second);
    // ODBC counts the fraction in billionths of a second, so 123 milliseconds become 123000000.
    timestamp.fraction = static_cast<SQLUINTEGER>(msec) * 1000000u;
    return timestamp;
}

TDateTime FromTimestamp(const SQL_TIMESTAMP_STRUCT &value)
{
    TDateTime result;
    // Integer division cuts the fraction, so 999999900 gives 999 and never carries into the next
    // second. A date that cannot be encoded raises an error instead of giving a substitute value.
    if (!TryEncodeDateTime(value.year, value.month, value.day, value.hour, value.minute, value.second,
                           static_cast<int>(value.fraction / 1000000u), result))
        throw ESqlError(0, QStringLiteral("22007"),
                        QStringLiteral("The date %1-%2-%3 lies outside the supported range.")
                            .arg(value.year)
                            .arg(value.month)
                            .arg(value.day),
                        true);
    return result;
}

// --- Parameter --------------------------------------------------------------------------

Parameter::Kind Parameter::KindOf(const Variant &value, TFieldType type)
{
    // These types decide on their own, whatever the value holds, and return before the array test
    // below, so an array given to a blob type is not refused here.
    switch (type) {
    case TFieldType::ftBlob:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftGraphic:
    case TFieldType::ftTypedBinary:
        return Kind::Binary;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        return Kind::Timestamp;
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return Kind::Decimal;
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftMemo:
        return Kind::NarrowText;
    default:
        break;
    }
    const bool unset = value.IsNull() || value.IsEmpty();
    // With no value to look at, the declared type has to supply the kind; this also covers an
    // output parameter, which usually starts without a value. A type without a case falls back to
    // text.
    if (unset) {
        switch (type) {
        case TFieldType::ftBoolean:
            return Kind::Boolean;
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
        case TFieldType::ftShortint:
        case TFieldType::ftByte:
            return Kind::Integer;
        case TFieldType::ftLargeint:
        case TFieldType::ftLongWord:
            return Kind::BigInt;
        case TFieldType::ftFloat:
        case TFieldType::ftSingle:
        case TFieldType::ftExtended:
            return Kind::Double;
        default:
            return Kind::Text;
        }
    }
    if (value.IsArray())
        throw ESqlError(0, QStringLiteral("07006"), QStringLiteral("An array cannot be bound to a parameter."), false);
    // A present value outweighs the remaining declared types: a double passed as ftInteger is
    // bound as a double, not cut to a whole number.
    switch (value.VarType()) {
    case varBoolean:
        return Kind::Boolean;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
        return Kind::Integer;
    case varLongWord:
    case varInt64:
    case varUInt64:
        return Kind::BigInt;
    case varSingle:
    case varDouble:
        return Kind::Double;
    case varCurrency:
        return Kind::Decimal;
    case varDate:
        return Kind::Timestamp;
    default:
        return Kind::Text;
    }
}

// The kind is fixed first, since the switch, Store and OutputValue all depend on it. Fixed-size
// kinds get their buffer here and Store fills it in place, whereas the text and binary kinds
// receive theirs in Store or in the output block.
Parameter::Parameter(const Variant &value, TFieldType type, SqlParamDirection direction)
    : m_kind(KindOf(value, type)), m_direction(direction)
{
    switch (m_kind) {
    case Kind::Boolean:
        m_cType = SQL_C_BIT;
        m_sqlType = SQL_BIT;
        m_columnSize = 1;
        m_buffer.resize(sizeof(unsigned char));
        break;
    case Kind::Integer:
        m_cType = SQL_C_SLONG;
        m_sqlType = SQL_INTEGER;
        m_columnSize = 10;
        m_buffer.resize(sizeof(SQLINTEGER));
        break;
    case Kind::BigInt:
        m_cType = SQL_C_SBIGINT;
        m_sqlType = SQL_BIGINT;
        m_columnSize = 19;
        m_buffer.resize(sizeof(SQLBIGINT));
        break;
    case Kind::Double:
        m_cType = SQL_C_DOUBLE;
        m_sqlType = SQL_DOUBLE;
        m_columnSize = 15;
        m_buffer.resize(sizeof(double));
        break;
    case Kind::Decimal:
        m_cType = SQL_C_CHAR;
        m_sqlType = SQL_DECIMAL;
        // Nineteen digits, four of them decimals, match the widest count of units an int64_t can
        // hold. With sign, point and terminator the text takes at most 22 bytes of the 32.
        m_columnSize = 19;
        m_digits = 4;
        m_buffer.resize(32);
        break;
    case Kind::Timestamp:
        m_cType = SQL_C_TYPE_TIMESTAMP;
        m_sqlType = SQL_TYPE_TIMESTAMP;
        // The length of "yyyy-mm-dd hh:mm:ss.fff", with three decimals for the milliseconds that
        // ToTimestamp supplies.
        m_columnSize = 23;
        m_digits = 3;
        m_buffer.resize(sizeof(SQL_TIMESTAMP_STRUCT));
        break;
    case Kind::Text:
        m_cType = SQL_C_WCHAR;
        m_sqlType = SQL_WVARCHAR;
        break;
    case Kind::NarrowText:
        m_cType = SQL_C_WCHAR;
        m_sqlType = SQL_VARCHAR;
        break;
    case Kind::Binary:
        m_cType = SQL_C_BINARY;
        m_sqlType = SQL_VARBINARY;
        break;
    }
    if (direction == SqlParamDirection::Output)
        m_indicator = SQL_NULL_DATA;
    else
        Store(value);
    // This has to follow Store, which replaces the buffer and sets the column size to the input's
    // length. An input of "abc" would otherwise leave room for only three characters in the reply;
    // taking the larger size also keeps a longer input whole.
    if (direction != SqlParamDirection::Input) {
        // Room for what the server sends back.
        if (m_kind == Kind::Text || m_kind == Kind::NarrowText) {
            m_buffer.resize(std::max<qsizetype>(m_buffer.size(), (MaxNVarChar + 1) * 2));
            m_columnSize = std::max<SQLULEN>(m_columnSize, MaxNVarChar);
        } else if (m_kind == Kind::Binary) {
            m_buffer.resize(std::max<qsizetype>(m_buffer.size(), MaxVarBinary));
            m_columnSize = std::max<SQLULEN>(m_columnSize, MaxVarBinary);
        }
    }
}

void Parameter::Store(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty()) {
        m_indicator = SQL_NULL_DATA;
        // A NULL of variable length still declares a width of one; for a parameter that also
        // returns data, the constructor raises it afterwards.
        if (m_kind == Kind::Text || m_kind == Kind::NarrowText || m_kind == Kind::Binary)
            m_columnSize = 1;
        return;
    }
    // Used by the fixed-size kinds only: the text and binary cases assign a new buffer, after
    // which this pointer no longer applies. The values are copied with memcpy because a byte
    // buffer promises no alignment.
    char *data = m_buffer.data();
    switch (m_kind) {
    case Kind::Boolean: {
        const unsigned char bit = value.ToBoolean() ? 1 : 0;
        std::memcpy(data, &bit, sizeof(bit));
        break;
    }
    case Kind::Integer: {
        const SQLINTEGER integer = value.ToInteger();
        std::memcpy(data, &integer, sizeof(integer));
        break;
    }
    case Kind::BigInt: {
        const SQLBIGINT integer = value.ToInt64();
        std::memcpy(data, &integer, sizeof(integer));
        break;
    }
    case Kind::Double: {
        const double number = value.ToDouble();
        std::memcpy(data, &number, sizeof(number));
        break;
    }
    case Kind::Decimal: {
        const QByteArray text = CurrencyText(value.ToCurrency()).toLatin1();
        std::memcpy(data, text.constData(), text.size() + 1);
        // The length leaves out the terminator that was copied along with the text.
        m_indicator = text.size();
        return;
    }
    case Kind::Timestamp: {
        const SQL_TIMESTAMP_STRUCT timestamp = ToTimestamp(value.ToDateTime());
        std::memcpy(data, &timestamp, sizeof(timestamp));
        break;
    }
    case Kind::Text:
    case Kind::NarrowText: {
        const QString text = value.ToString();
        // The terminator is copied too but not counted in the indicator. "abc" gives a buffer of 8
        // bytes, an indicator of 6 and a column size of 3, as the size is in characters.
        m_buffer = QByteArray(reinterpret_cast<const char *>(text.utf16()), (text.size() + 1) * 2);
        m_indicator = text.size() * 2;
        m_columnSize = std::max<SQLULEN>(text.size(), 1);
        if (m_kind == Kind::Text && text.size() > MaxNVarChar)
            m_sqlType = SQL_WLONGVARCHAR;
        if (m_kind == Kind::NarrowText && text.size() > MaxVarChar)
            m_sqlType = SQL_LONGVARCHAR;
        return;
    }
    case Kind::Binary: {
        m_buffer = value.ToByteArray();
        m_indicator = m_buffer.size();
        // Zero bytes still declare a width of one, while the indicator stays 0 and so differs from
        // SQL_NULL_DATA.
        m_columnSize = std::max<SQLULEN>(m_buffer.size(), 1);
        if (m_buffer.size() > MaxVarBinary)
            m_sqlType = SQL_LONGVARBINARY;
        return;
    }
    }
    m_indicator = static_cast<SQLLEN>(m_buffer.size());
}

SQLRETURN Parameter::Bind(SQLHSTMT statement, SQLUSMALLINT number)
{
    const SQLSMALLINT ioType = m_direction == SqlParamDirection::Input    ? SQL_PARAM_INPUT
                               : m_direction == SqlParamDirection::Output ? SQL_PARAM_OUTPUT
                                                                          : SQL_PARAM_INPUT_OUTPUT;
    // The driver keeps the addresses of the buffer and the indicator and uses them when the
    // statement runs. The non-const data() also detaches the array from any copy it shares, so
    // output written by the driver reaches this object alone.
    return SQLBindParameter(statement, number, ioType, m_cType, m_sqlType, m_columnSize, m_digits,
                            m_buffer.data(), m_buffer.size(), &m_indicator);
}

// Meaningful once the statement has run and the driver has filled the buffer and indicator. The
// kind chosen at construction decides the result, so a date or time parameter comes back as a full
// date and time.
Variant Parameter::OutputValue() const
{
    if (m_indicator == SQL_NULL_DATA)
        return Null();
    const char *data = m_buffer.constData();
    switch (m_kind) {
    case Kind::Boolean:
        return Variant(static_cast<unsigned char>(data[0]) != 0);
    case Kind::Integer: {
        SQLINTEGER integer;
        std::memcpy(&integer, data, sizeof(integer));
        return Variant(static_cast<int>(integer));
    }
    case Kind::BigInt: {
        SQLBIGINT integer;
        std::memcpy(&integer, data, sizeof(integer));
        return Variant(static_cast<int64_t>(integer));
    }
    case Kind::Double: {
        double number;
        std::memcpy(&number, data, sizeof(number));
        return Variant(number);
    }
    case Kind::Decimal:
        // The driver terminates the text, so its end is searched for within the buffer instead of
        // being taken from the indicator.
        return DecimalValue(QString::fromLatin1(data, qstrnlen(data, m_buffer.size())));
    case Kind::Timestamp: {
        SQL_TIMESTAMP_STRUCT timestamp;
        std::memcpy(&timestamp, data, sizeof(timestamp));
        return Variant(FromTimestamp(timestamp));
    }
    case Kind::Text:
    case Kind::NarrowText: {
        // SQL_NO_TOTAL is negative and must be replaced before the minimum is taken. When the
        // reply was cut, the indicator holds the full length: 5000 characters report 10000 bytes,
        // but a buffer of 8002 yields 8000, leaving out the terminator.
        const qsizetype bytes = std::min<qsizetype>(m_indicator == SQL_NO_TOTAL ? m_buffer.size() : m_indicator,
                                                    m_buffer.size() - 2);
        return Variant(QString::fromUtf16(reinterpret_cast<const char16_t *>(data), bytes / 2));
    }
    case Kind::Binary: {
        const qsizetype bytes = std::min<qsizetype>(m_indicator == SQL_NO_TOTAL ? m_buffer.size() : m_indicator,
                                                    m_buffer.size());
        return Variant(QByteArray(data, bytes));
    }
    }
    return Null();
}

} // namespace OdbcValues
