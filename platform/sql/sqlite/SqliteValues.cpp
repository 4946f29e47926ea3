/*
 * Converts values between the program's types and what SQLite stores: integers, doubles, texts,
 * blobs and NULL. FieldTypeOf maps a declared T-SQL type to a field type, by which Bind, Read and
 * Store decide how a value goes in and comes out, while FieldTypeOfValue derives one from a stored
 * value itself. Dates are kept as text of one fixed 23-character form, written by DateText and
 * SmallDateText and read by a fast parser for that form with a more tolerant one behind it. Store
 * is the direct route into a result row and falls back on Read.
 */
#include "platform/sql/sqlite/SqliteValues.h"

#include "platform/sql/SqlError.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QTime>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace SqliteValues {

namespace {

bool TypeIs(QStringView base, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (base.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Gives an int when the value fits and 64 bits otherwise: 2147483647 is an int, 2147483648 is not.
// FieldTypeOfValue draws the line at the same place, so type and value agree.
Variant IntegerVariant(int64_t value)
{
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        return Variant(static_cast<int>(value));
    return Variant(value);
}

Currency RoundedCurrency(double value)
{
    return Currency::FromUnits(static_cast<int64_t>(std::llround(value * Currency::Scale)));
}

// Clears ok on failure but never sets it, so a caller can read several fields in a row and test ok
// once at the end.
int Digits(QStringView text, int from, int count, bool *ok)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        if (i >= text.size() || !text[i].isDigit()) {
            *ok = false;
            return 0;
        }
        value = value * 10 + text[i].digitValue();
    }
    return value;
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the year. An era is 400 years or 146097 days; y - 399 makes the division round
    // down for negative years.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, era 4, yoe 369, doy 306 and doe 135080, so the result is
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The stored form "yyyy-mm-dd hh:mm:ss.zzz" of a date on or after 1899-12-30, read
// without building a QDate (the common case of every date column).
bool ParseStoredDate(const unsigned char *text, int length, TDateTime *value)
{
    // Fixed positions: the digits checked together, then the separators.
    if (length != 23)
        return false;
    const auto digit = [text](int at) { return static_cast<unsigned>(text[at]) - unsigned('0'); };
    unsigned notDigit = 0;
    for (const int at : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22})
        notDigit |= digit(at) > 9 ? 1U : 0U;
    if (notDigit != 0 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':'
        || text[19] != '.')
        return false;
    const auto number = [&digit](int at, int digits) {
        int n = 0;
        for (int i = 0; i < digits; ++i)
            n = n * 10 + static_cast<int>(digit(at + i));
        return n;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2), msec = number(20, 3);
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || (month == 2 && day == 29 && !leap)
        || hour > 23 || minute > 59 || second > 59 || year < 1899)
        return false;
    // Day 0 is 1899-12-30, so 1900-01-01 12:00:00.000 is day 2 and half a day, 2.5. Earlier dates
    // are refused here and left to ParseDate, which Read tries next.
    constexpr int64_t Epoch = DaysFromCivil(1899, 12, 30);
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - Epoch;
    if (days < 0)
        return false;
    const int64_t msecs = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
    *value = TDateTime(static_cast<double>(days) + static_cast<double>(msecs) / MSecsPerDay);
    return true;
}

} // namespace

// The three outputs must point to valid integers, as they are cleared first on every path; a type
// sets only those that apply to it. The name is compared without case, after the part in brackets
// has been split off: decimal(10,6) gives the base decimal and the arguments 10 and 6.
TFieldType FieldTypeOf(QStringView declaredType, int *size, int *precision, int *scale)
{
    *size = *precision = *scale = 0;
    QStringView type = declaredType.trimmed();
    const qsizetype open = type.indexOf(u'(');
    QStringView base = (open < 0 ? type : type.left(open)).trimmed();
    QList<int> arguments;
    bool max = false;
    if (open >= 0) {
        const qsizetype close = type.indexOf(u')', open);
        for (QStringView argument : type.mid(open + 1, close - open - 1).split(u',')) {
            // (MAX), which the bridge writes as (-1), as SQL Server's catalogue does.
            if (argument.trimmed().compare(u"max", Qt::CaseInsensitive) == 0 || argument.trimmed() == u"-1")
                max = true;
            arguments << argument.trimmed().toInt();
        }
    }
    if (TypeIs(base, {"bit", "boolean"}))
        return TFieldType::ftBoolean;
    if (TypeIs(base, {"int", "integer"}))
        return TFieldType::ftInteger;
    if (TypeIs(base, {"smallint", "tinyint"}))
        return TFieldType::ftSmallint;
    if (TypeIs(base, {"bigint"}))
        return TFieldType::ftLargeint;
    if (TypeIs(base, {"float", "real", "double"}))
        return TFieldType::ftFloat;
    if (TypeIs(base, {"money", "smallmoney"})) {
        *precision = 19;
        *scale = 4;
        return TFieldType::ftCurrency;
    }
    // Without arguments the type is decimal(18,0), as in T-SQL. Up to 4 decimals the field is
    // ftBCD, which Read turns into a Currency; decimal(10,6) becomes ftFMTBcd, for which Read
    // rounds a stored double to the scale.
    if (TypeIs(base, {"decimal", "numeric"})) {
        *precision = arguments.value(0, 18);
        *scale = arguments.value(1, 0);
        return *scale <= 4 ? TFieldType::ftBCD : TFieldType::ftFMTBcd;
    }
    if (TypeIs(base, {"datetime", "smalldatetime", "datetime2", "timestamp"}))
        return TFieldType::ftDateTime;
    if (TypeIs(base, {"date"}))
        return TFieldType::ftDate;
    if (TypeIs(base, {"time"}))
        return TFieldType::ftTime;
    // varchar(60) has size 60, varchar alone size 1, and varchar(max) becomes a memo with size 0.
    if (TypeIs(base, {"varchar", "char"})) {
        if (max)
            return TFieldType::ftMemo;
        *size = arguments.value(0, 1);
        return TFieldType::ftString;
    }
    if (TypeIs(base, {"nvarchar", "nchar", "sysname"})) {
        if (max)
            return TFieldType::ftWideMemo;
        *size = arguments.value(0, TypeIs(base, {"sysname"}) ? 128 : 1);
        return TFieldType::ftWideString;
    }
    if (TypeIs(base, {"text"}))
        return TFieldType::ftMemo;
    if (TypeIs(base, {"ntext"}))
        return TFieldType::ftWideMemo;
    if (TypeIs(base, {"varbinary", "binary", "image", "blob"}))
        return TFieldType::ftBlob;
    if (TypeIs(base, {"uniqueidentifier"})) {
        *size = 38;
        return TFieldType::ftGuid;
    }
    return TFieldType::ftUnknown;
}

QString DateText(TDateTime value)
{
    QDate date = value.ToQDate();
    QTime time = value.ToQTime();
    // datetime counts in 1/300 s: .998 is stored as .997, .999 as the next second's .000.
    const int ticks = (time.msec() * 3 + 5) / 10;
    // In numbers: .002 is (6 + 5) / 10 = 1 tick and 11 / 3 = .003; .999 is 300 ticks and 1000 ms,
    // which a QTime cannot hold, so addMSecs below carries it into the second, the minute and even
    // the day. UTC keeps daylight saving gaps out of the sum.
    const int msec = (ticks * 10 + 1) / 3;
    if (msec != time.msec()) {
        const QDateTime rounded = QDateTime(date, QTime(time.hour(), time.minute(), time.second()), QTimeZone::utc()).addMSecs(msec);
        date = rounded.date();
        time = rounded.time();
    }
    return date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString SmallDateText(TDateTime value)
{
    const QDateTime exact(value.ToQDate(), value.ToQTime(), QTimeZone::utc());
    // smalldatetime counts in minutes: 29.998 seconds and less round down, more rounds up.
    const QTime time = exact.time();
    const int msecs = time.second() * 1000 + time.msec();
    // 12:30:29.998 gives 12:30 and 12:30:29.999 gives 12:31. The seconds are taken off first, so
    // adding 60 seconds lands on a full minute, on the next day for 23:59:30.
    const QDateTime minute = exact.addMSecs(-msecs).addSecs(msecs >= 29999 ? 60 : 0);
    return minute.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' + minute.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Accepts yyyy-mm-dd or yyyymmdd, optionally followed by a blank or T and hh:mm, hh:mm:ss or
// hh:mm:ss with a fraction. Blanks around the text are ignored. The output is written only on
// success, so a caller may go on with its own fallback.
bool ParseDate(QStringView text, TDateTime *value)
{
    text = text.trimmed();
    bool ok = true;
    int year = 0, month = 0, day = 0;
    int rest = 0;
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
        year = Digits(text, 0, 4, &ok);
        month = Digits(text, 5, 2, &ok);
        day = Digits(text, 8, 2, &ok);
        rest = 10;
    } else if (text.size() >= 8) {
        year = Digits(text, 0, 4, &ok);
        month = Digits(text, 4, 2, &ok);
        day = Digits(text, 6, 2, &ok);
        rest = 8;
    } else {
        return false;
    }
    const QDate date(year, month, day);
    if (!ok || !date.isValid())
        return false;
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (rest < text.size()) {
        if (text[rest] != u' ' && text[rest] != u'T')
            return false;
        const QStringView clock = text.mid(rest + 1);
        if (clock.size() < 5 || clock[2] != u':')
            return false;
        hour = Digits(clock, 0, 2, &ok);
        minute = Digits(clock, 3, 2, &ok);
        if (clock.size() > 5) {
            if (clock.size() < 8 || clock[5] != u':')
                return false;
            second = Digits(clock, 6, 2, &ok);
            if (clock.size() > 8) {
                if (clock[8] != u'.' || clock.size() < 10)
                    return false;
                // The first three digits count and shorter fractions are filled up: .5 becomes 500
                // ms. Further characters must be digits too but are then dropped, so .1239999
                // gives 123.
                const QStringView fraction = clock.mid(9, 3);
                msec = Digits(fraction, 0, static_cast<int>(fraction.size()), &ok);
                for (qsizetype i = fraction.size(); i < 3; ++i)
                    msec *= 10;
                for (qsizetype i = 12; i < clock.size(); ++i)
                    if (!clock[i].isDigit())
                        return false;
            }
        }
    }
    const QTime time(hour, minute, second, msec);
    if (!ok || !time.isValid())
        return false;
    *value = TDateTime::FromQDateTime(date, time);
    return true;
}

// Tests the shape alone, so 9999-99-99 99:99:99.999 itself passes; whether it is a real date is
// for the parsers to say. The length is in bytes, without a terminating zero.
bool LooksLikeStoredDate(const unsigned char *text, int length)
{
    // yyyy-mm-dd hh:mm:ss.zzz
    static const char shape[] = "9999-99-99 99:99:99.999";
    if (length != static_cast<int>(sizeof(shape)) - 1)
        return false;
    for (int i = 0; i < length; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == '9' ? !digit : text[i] != static_cast<unsigned char>(shape[i]))
            return false;
    }
    return true;
}

// The order of the tests decides: an array is refused, Null binds as NULL whatever the field type,
// then a blob field takes the value's bytes, and only after that does the value's own type count.
void Bind(sqlite3_stmt *statement, int index, const Variant &value, TFieldType type)
{
    const TVarType varType = value.VarType();
    if (value.IsArray())
        throw ESqlError(0, QStringLiteral("07006"), QStringLiteral("An array cannot be bound to a parameter."), false);
    if (varType == varEmpty || varType == varNull) {
        sqlite3_bind_null(statement, index);
        return;
    }
    const bool dateType = type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime
        || type == TFieldType::ftTimeStamp;
    const bool blobType = type == TFieldType::ftBlob || type == TFieldType::ftGraphic || type == TFieldType::ftBytes
        || type == TFieldType::ftVarBytes || type == TFieldType::ftTypedBinary;
    if (blobType) {
        const QByteArray bytes = value.ToByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the buffer, since the local bytes are gone before the
        // statement runs. The text bindings below need it for the same reason.
        sqlite3_bind_blob64(statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    // Dates are stored as text, so a number meant for a date field is converted too; as a number
    // it would sort before all the texts. A text for a date field is not converted and binds as it
    // stands.
    if (varType == varDate || (dateType && VarIsNumeric(value))) {
        const QByteArray text = DateText(value.ToDateTime()).toUtf8();
        sqlite3_bind_text(statement, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return;
    }
    switch (varType) {
    case varBoolean:
        sqlite3_bind_int(statement, index, value.ToBoolean() ? 1 : 0);
        return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        sqlite3_bind_int64(statement, index, value.ToInt64());
        return;
    case varSingle:
    case varDouble:
        sqlite3_bind_double(statement, index, value.ToDouble());
        return;
    case varCurrency:
        sqlite3_bind_double(statement, index, static_cast<double>(value.ToCurrency().Units()) / Currency::Scale);
        return;
    default: {
        const QString text = value.ToString();
        sqlite3_bind_text16(statement, index, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

// SQLite gives each value its own storage class, so one column can hold integers, doubles and
// texts; the storage class picks the branch and the field type the result. A column of numeric
// affinity stores 5.0 as the integer 5, which is why the integer branch builds Currency and double
// values too.
Variant Read(sqlite3_stmt *statement, int column, TFieldType type, int scale)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return Null();
    case SQLITE_INTEGER: {
        const int64_t value = sqlite3_column_int64(statement, column);
        switch (type) {
        case TFieldType::ftBoolean:
            return Variant(value != 0);
        case TFieldType::ftFloat:
            return Variant(static_cast<double>(value));
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD:
            return Variant(Currency::FromUnits(value * Currency::Scale));
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
            return Variant(TDateTime(static_cast<double>(value)));
        case TFieldType::ftLargeint:
            return Variant(value);
        default:
            return IntegerVariant(value);
        }
    }
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(statement, column);
        switch (type) {
        case TFieldType::ftBoolean:
            return Variant(value != 0);
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD:
            return Variant(RoundedCurrency(value));
        case TFieldType::ftFMTBcd: {
            // A decimal held as a double is brought back to its scale: 0.30000000000000004 with
            // scale 6 becomes 0.3.
            const double factor = std::pow(10.0, scale);
            return Variant(std::round(value * factor) / factor);
        }
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
            return Variant(TDateTime(value));
        default:
            return Variant(value);
        }
    }
    case SQLITE_TEXT: {
        const unsigned char *text = sqlite3_column_text(statement, column);
        const int length = sqlite3_column_bytes(statement, column);
        const bool dateType = type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime;
        TDateTime date;
        // The fast parser handles the normal case; other spellings and dates before 1899-12-30 go
        // through ParseDate. A text that neither accepts comes back as a string instead of failing
        // the read.
        if (dateType && ParseStoredDate(text, length, &date))
            return Variant(date);
        const QString string = QString::fromUtf8(reinterpret_cast<const char *>(text), length);
        if (dateType && ParseDate(string, &date))
            return Variant(date);
        return Variant(string);
    }
    default: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return Variant(QByteArray(bytes, sqlite3_column_bytes(statement, column)));
    }
    }
}

// Writes the value straight into the cell when storage class, field type and cell kind fit
// together, and otherwise leaves it to Read and row.Set at the end, which do the conversions.
void Store(sqlite3_stmt *statement, int column, TFieldType type, int scale, TFetchedRow &row, int cell)
{
    using enum TFieldType;
    const bool moneyType = type == ftCurrency || type == ftBCD;
    const bool dateType = type == ftDate || type == ftTime || type == ftDateTime;
    // The cell's value object, read through sqlite3_value_*: one column call per cell
    // instead of two or three. Safe as the connection is used by one thread at a time.
    sqlite3_value *stored = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(stored)) {
    case SQLITE_NULL:
        return; // the cell starts null
    case SQLITE_INTEGER: {
        const int64_t value = sqlite3_value_int64(stored);
        const TCellKind kind = row.Kind(cell);
        if (kind == TCellKind::Integer && type != ftBoolean && type != ftFloat && !moneyType && !dateType)
            return row.SetInteger(cell, value);
        if (kind == TCellKind::Boolean && type == ftBoolean)
            return row.SetBoolean(cell, value != 0);
        if (kind == TCellKind::Money && moneyType)
            return row.SetMoney(cell, Currency::FromUnits(value * Currency::Scale));
        break;
    }
    case SQLITE_FLOAT: {
        const double value = sqlite3_value_double(stored);
        const TCellKind kind = row.Kind(cell);
        // ftFMTBcd is left out because its doubles must first be rounded to the scale, which Read
        // does.
        if (kind == TCellKind::Float && type != ftBoolean && type != ftFMTBcd && !moneyType && !dateType)
            return row.SetDouble(cell, value);
        if (kind == TCellKind::Money && moneyType)
            return row.SetMoney(cell, RoundedCurrency(value));
        if (kind == TCellKind::Date && dateType)
            return row.SetDate(cell, TDateTime(value));
        break;
    }
    case SQLITE_TEXT: {
        const TCellKind kind = row.Kind(cell);
        const auto *text = sqlite3_value_text(stored);
        const int length = sqlite3_value_bytes(stored);
        TDateTime date;
        if (kind == TCellKind::Date && dateType && ParseStoredDate(text, length, &date))
            return row.SetDate(cell, date);
        if (kind == TCellKind::Text && !dateType)
            return row.SetUtf8Text(cell, QUtf8StringView(reinterpret_cast<const char *>(text), length));
        break;
    }
    default:
        break;
    }
    row.Set(cell, Read(statement, column, type, scale));
}

// Describes the value in the current row, so the statement must stand on one, and another row may
// give another type. NULL says nothing about a type and is taken as text. A text in the stored
// date form counts as a date by its shape alone.
TFieldType FieldTypeOfValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: {
        const int64_t value = sqlite3_column_int64(statement, column);
        return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
            ? TFieldType::ftInteger
            : TFieldType::ftLargeint;
    }
    case SQLITE_FLOAT:
        return TFieldType::ftFloat;
    case SQLITE_BLOB:
        return TFieldType::ftBlob;
    case SQLITE_TEXT:
        return LooksLikeStoredDate(sqlite3_column_text(statement, column), sqlite3_column_bytes(statement, column))
            ? TFieldType::ftDateTime
            : TFieldType::ftWideString;
    default:
        return TFieldType::ftWideString;
    }
}

} // namespace SqliteValues
