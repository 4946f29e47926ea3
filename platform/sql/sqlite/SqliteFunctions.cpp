#include "platform/sql/sqlite/SqliteFunctions.h"

#include "platform/core/Clock.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/StatementTrace.h"
#include "platform/sql/bridge/Translation.h"
#include "platform/sql/sqlite/SqliteDates.h"
#include "platform/sql/sqlite/SqliteFunctionCalls.h"
#include "platform/sql/sqlite/SqliteUserFunctions.h"
#include "platform/sql/sqlite/SqliteValues.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <sqlite3.h>

#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// ---- arguments and results -------------------------------------------------------

using namespace SqliteCalls;

QString TrimTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// ---- collation and LIKE ------------------------------------------------------------

int CollationCompare(void *, int aLength, const void *a, int bLength, const void *b)
{
    return SqliteFunctions::CompareText(static_cast<const char *>(a), aLength, static_cast<const char *>(b), bLength);
}

int CaseSensitiveCollationCompare(void *, int aLength, const void *a, int bLength, const void *b)
{
    return SqliteFunctions::CompareTextCaseSensitive(static_cast<const char *>(a), aLength, static_cast<const char *>(b), bLength);
}

void LikeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    QChar escape;
    if (argc == 3) {
        const QString e = Text(argv[2]);
        if (e.size() != 1) {
            Fail(context, 506, "22019", QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.").arg(e));
            return;
        }
        escape = e[0];
    }
    // like(pattern, value): SQLite passes the pattern first.
    sqlite3_result_int(context, SqliteFunctions::Like(Text(argv[1]), Text(argv[0]), escape) ? 1 : 0);
}

// ---- string + ----------------------------------------------------------------------

// T-SQL's +: Null gives Null; two texts concatenate; two numbers add; a text and a
// number convert the text to the number's type (a failure is SQL Server's error 245); a
// stored date plus a number adds days.
void AddFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    sqlite3_value *a = argv[0];
    sqlite3_value *b = argv[1];
    if (sqlite3_value_type(a) == SQLITE_NULL || sqlite3_value_type(b) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    if (!IsNumber(a) && !IsNumber(b)) {
        if (sqlite3_value_type(a) == SQLITE_BLOB && sqlite3_value_type(b) == SQLITE_BLOB) {
            QByteArray bytes(static_cast<const char *>(sqlite3_value_blob(a)), sqlite3_value_bytes(a));
            bytes.append(static_cast<const char *>(sqlite3_value_blob(b)), sqlite3_value_bytes(b));
            sqlite3_result_blob64(context, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            return;
        }
        const QByteArray joined = QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(a)), sqlite3_value_bytes(a))
            + QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(b)), sqlite3_value_bytes(b));
        sqlite3_result_text(context, joined.constData(), static_cast<int>(joined.size()), SQLITE_TRANSIENT);
        return;
    }
    if (IsStoredDate(a) || IsStoredDate(b)) {
        TDateTime date;
        DateArgument(context, IsStoredDate(a) ? a : b, &date);
        ResultDate(context, date + sqlite3_value_double(IsStoredDate(a) ? b : a));
        return;
    }
    // Convert a text operand to the type of the other.
    const bool integer = (IsNumber(a) ? sqlite3_value_type(a) : sqlite3_value_type(b)) == SQLITE_INTEGER
        && (IsNumber(b) ? sqlite3_value_type(b) : sqlite3_value_type(a)) == SQLITE_INTEGER;
    int64_t integers[2] = {0, 0};
    double doubles[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        sqlite3_value *v = argv[i];
        if (IsNumber(v)) {
            integers[i] = sqlite3_value_int64(v);
            doubles[i] = sqlite3_value_double(v);
            continue;
        }
        const QString text = Text(v).trimmed();
        bool ok = false;
        if (integer) {
            integers[i] = text.toLongLong(&ok);
        } else {
            doubles[i] = text.toDouble(&ok);
        }
        if (!ok) {
            if (integer)
                ConversionFailed(context, Text(v), "int");
            else
                Fail(context, 8114, "22018", QStringLiteral("Error converting data type varchar to float."));
            return;
        }
    }
    if (integer) {
        int64_t sum = 0;
        if (__builtin_add_overflow(integers[0], integers[1], &sum)) {
            Fail(context, 8115, "22003", QStringLiteral("Arithmetic overflow error converting expression to data type bigint."));
            return;
        }
        sqlite3_result_int64(context, sum);
    } else {
        sqlite3_result_double(context, doubles[0] + doubles[1]);
    }
}

// ---- dates ---------------------------------------------------------------------------

void GetDate(sqlite3_context *context, int, sqlite3_value **)
{
    ResultDate(context, Clock().Now());
}

void GetUtcDate(sqlite3_context *context, int, sqlite3_value **)
{
    ResultDate(context, TDateTime::FromQDateTime(Clock().NowUtc()));
}

// Milliseconds from 1899-12-30 00:00 on the calendar, and back; unlike the TDateTime value
// itself this counts straight through dates before 1899-12-30.
int64_t CalendarMsecs(TDateTime date)
{
    static const QDate origin(1899, 12, 30);
    return origin.daysTo(date.ToQDate()) * MSecsPerDay + date.ToQTime().msecsSinceStartOfDay();
}

TDateTime FromCalendarMsecs(int64_t msecs)
{
    static const QDate origin(1899, 12, 30);
    const int64_t days = msecs >= 0 ? msecs / MSecsPerDay : -((-msecs + MSecsPerDay - 1) / MSecsPerDay);
    return TDateTime::FromQDateTime(origin.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs - days * MSecsPerDay)));
}

enum class DatePart { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond, Unknown };

DatePart PartOf(const QString &name)
{
    static const std::pair<const char *, DatePart> parts[] = {
        {"year", DatePart::Year}, {"yy", DatePart::Year}, {"yyyy", DatePart::Year},
        {"quarter", DatePart::Quarter}, {"qq", DatePart::Quarter}, {"q", DatePart::Quarter},
        {"month", DatePart::Month}, {"mm", DatePart::Month}, {"m", DatePart::Month},
        {"dayofyear", DatePart::DayOfYear}, {"dy", DatePart::DayOfYear}, {"y", DatePart::DayOfYear},
        {"day", DatePart::Day}, {"dd", DatePart::Day}, {"d", DatePart::Day},
        {"week", DatePart::Week}, {"wk", DatePart::Week}, {"ww", DatePart::Week},
        {"weekday", DatePart::Weekday}, {"dw", DatePart::Weekday},
        {"hour", DatePart::Hour}, {"hh", DatePart::Hour},
        {"minute", DatePart::Minute}, {"mi", DatePart::Minute}, {"n", DatePart::Minute},
        {"second", DatePart::Second}, {"ss", DatePart::Second}, {"s", DatePart::Second},
        {"millisecond", DatePart::Millisecond}, {"ms", DatePart::Millisecond}};
    for (const auto &[text, part] : parts)
        if (name == QLatin1String(text))
            return part;
    return DatePart::Unknown;
}

bool PartArgument(sqlite3_context *context, sqlite3_value *value, DatePart *part)
{
    *part = PartOf(Text(value));
    if (*part == DatePart::Unknown)
        Fail(context, 155, "42000", QStringLiteral("'%1' is not a recognized datepart option.").arg(Text(value)));
    return *part != DatePart::Unknown;
}

void DateAdd(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (AnyNull(3, argv)) {
        sqlite3_result_null(context);
        return;
    }
    DatePart part;
    TDateTime date;
    if (!PartArgument(context, argv[0], &part) || !DateArgument(context, argv[2], &date))
        return;
    const int64_t n = static_cast<int64_t>(std::trunc(sqlite3_value_double(argv[1])));
    const QDate day = date.ToQDate();
    const QTime time = date.ToQTime();
    switch (part) {
    case DatePart::Year:
        ResultDate(context, TDateTime::FromQDateTime(day.addYears(static_cast<int>(n)), time));
        return;
    case DatePart::Quarter:
        ResultDate(context, TDateTime::FromQDateTime(day.addMonths(static_cast<int>(n * 3)), time));
        return;
    case DatePart::Month:
        ResultDate(context, TDateTime::FromQDateTime(day.addMonths(static_cast<int>(n)), time));
        return;
    default: {
        static const std::pair<DatePart, int64_t> units[] = {
            {DatePart::Week, 7LL * MSecsPerDay}, {DatePart::DayOfYear, MSecsPerDay}, {DatePart::Day, MSecsPerDay},
            {DatePart::Weekday, MSecsPerDay}, {DatePart::Hour, MSecsPerDay / HoursPerDay},
            {DatePart::Minute, MSecsPerDay / MinsPerDay}, {DatePart::Second, MSecsPerSec}, {DatePart::Millisecond, 1}};
        for (const auto &[unit, msecs] : units)
            if (unit == part) {
                ResultDate(context, FromCalendarMsecs(CalendarMsecs(date) + n * msecs));
                return;
            }
    }
    }
}

// Boundaries of a part crossed between the start of time and a date.
int64_t PartIndex(DatePart part, TDateTime date)
{
    const QDate day = date.ToQDate();
    const int64_t msecs = CalendarMsecs(date);
    const int64_t days = msecs >= 0 ? msecs / MSecsPerDay : -((-msecs + MSecsPerDay - 1) / MSecsPerDay);
    const auto floorDivide = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    switch (part) {
    case DatePart::Year:
        return day.year();
    case DatePart::Quarter:
        return day.year() * 4 + (day.month() - 1) / 3;
    case DatePart::Month:
        return day.year() * 12 + day.month() - 1;
    case DatePart::Week:
        // Weeks start on Sunday; 1899-12-30 was a Saturday.
        return floorDivide(days + 6, 7);
    case DatePart::Hour:
        return floorDivide(msecs, MSecsPerDay / HoursPerDay);
    case DatePart::Minute:
        return floorDivide(msecs, MSecsPerDay / MinsPerDay);
    case DatePart::Second:
        return floorDivide(msecs, MSecsPerSec);
    case DatePart::Millisecond:
        return msecs;
    default:
        return days;
    }
}

void DateDiff(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (AnyNull(3, argv)) {
        sqlite3_result_null(context);
        return;
    }
    DatePart part;
    TDateTime start, end;
    if (!PartArgument(context, argv[0], &part) || !DateArgument(context, argv[1], &start) || !DateArgument(context, argv[2], &end))
        return;
    sqlite3_result_int64(context, PartIndex(part, end) - PartIndex(part, start));
}

int PartValue(DatePart part, TDateTime date)
{
    const QDate day = date.ToQDate();
    const QTime time = date.ToQTime();
    switch (part) {
    case DatePart::Year:
        return day.year();
    case DatePart::Quarter:
        return (day.month() - 1) / 3 + 1;
    case DatePart::Month:
        return day.month();
    case DatePart::DayOfYear:
        return day.dayOfYear();
    case DatePart::Day:
        return day.day();
    case DatePart::Week:
        return (day.dayOfYear() + QDate(day.year(), 1, 1).dayOfWeek() % 7 - 1) / 7 + 1;
    case DatePart::Weekday:
        return day.dayOfWeek() % 7 + 1; // Sunday is 1
    case DatePart::Hour:
        return time.hour();
    case DatePart::Minute:
        return time.minute();
    case DatePart::Second:
        return time.second();
    default:
        return time.msec();
    }
}

void DatePartFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (AnyNull(2, argv)) {
        sqlite3_result_null(context);
        return;
    }
    DatePart part;
    TDateTime date;
    if (PartArgument(context, argv[0], &part) && DateArgument(context, argv[1], &date))
        sqlite3_result_int(context, PartValue(part, date));
}

// DATENAME: the English name of the month and the weekday, the number of any other part.
void DateNameFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (AnyNull(2, argv)) {
        sqlite3_result_null(context);
        return;
    }
    DatePart part;
    TDateTime date;
    if (!PartArgument(context, argv[0], &part) || !DateArgument(context, argv[1], &date))
        return;
    const int value = PartValue(part, date);
    if (part == DatePart::Month)
        ResultText(context, SqliteDates::MonthName(value));
    else if (part == DatePart::Weekday)
        ResultText(context, SqliteDates::WeekdayName(value));
    else
        ResultText(context, QString::number(value));
}

template<DatePart Part>
void DatePartOf(sqlite3_context *context, int, sqlite3_value **argv)
{
    TDateTime date;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else if (DateArgument(context, argv[0], &date))
        sqlite3_result_int(context, PartValue(Part, date));
}

// ---- CONVERT and CAST ----------------------------------------------------------------

// Text to a date in a style: error 241 for text that does not have a form of the style;
// for a day that does not exist 242 when converting to datetime (241 to date), as for a
// datetime before 1753.
bool TextToDate(sqlite3_context *context, const QString &text, int style, TFieldType target, TDateTime *date)
{
    switch (SqliteDates::Parse(text, style, date)) {
    case SqliteDates::Parsed::Date:
        if (target == TFieldType::ftDate || date->ToQDate().year() >= 1753)
            return true;
        break;
    case SqliteDates::Parsed::NoFit:
        DateConversionFailed(context);
        return false;
    case SqliteDates::Parsed::OutOfRange:
        break;
    case SqliteDates::Parsed::UnknownStyle:
        Fail(context, SqlErrors::NotSupported, "42000",
             QStringLiteral("The embedded database does not support CONVERT to a date with style %1.").arg(style));
        return false;
    }
    if (target == TFieldType::ftDate)
        DateConversionFailed(context);
    else
        Fail(context, SqliteDates::OutOfRange, "22007", SqliteDates::OutOfRangeText);
    return false;
}

// The declared type of a column of the first of `tables` (comma-separated) that has it; a
// column given as a number is the table's column at that position (from 1). Empty when no
// table has it.
QString LookUpDeclaredType(sqlite3 *db, const QString &tables, const QString &column)
{
    bool byPosition = false;
    const int position = column.toInt(&byPosition);
    if (!byPosition) {
        // From the schema in memory: no statement runs, nothing of the file is read.
        const QByteArray columnName = column.toUtf8();
        for (const QString &table : tables.split(u',', Qt::SkipEmptyParts)) {
            const char *declared = nullptr;
            if (sqlite3_table_column_metadata(db, nullptr, table.toUtf8().constData(), columnName.constData(), &declared,
                                              nullptr, nullptr, nullptr, nullptr)
                == SQLITE_OK)
                return declared && *declared ? QString::fromUtf8(declared) : QStringLiteral("?");
        }
        return QString();
    }
    const char *sql = "SELECT type FROM pragma_table_info(?1) WHERE cid = ?2 - 1";
    for (const QString &table : tables.split(u',', Qt::SkipEmptyParts)) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return QString();
        }
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(statement, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 2, position);
        QString type;
        const bool found = sqlite3_step(statement) == SQLITE_ROW;
        if (found)
            type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        if (found)
            return type.isEmpty() ? QStringLiteral("?") : type;
    }
    return QString();
}

// orv_as_column('tables', 'column', value): a text literal compared with a column or
// written into one, converted to the column's declared type as SQL Server converts it:
// to a date (rounded to the type's precision; error 241 or 242 when it is none), to an
// integer (error 245), to a number (error 8114); any other type takes the text as it is.
void AsColumn(sqlite3_context *context, int, sqlite3_value **argv)
{
    sqlite3_value *value = argv[2];
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        sqlite3_result_value(context, value);
        return;
    }
    // The column's type is looked up once per statement.
    QString declared;
    if (const auto *known = static_cast<const QString *>(sqlite3_get_auxdata(context, 1))) {
        declared = *known;
    } else {
        declared = LookUpDeclaredType(sqlite3_context_db_handle(context), Text(argv[0]), Text(argv[1])).toLower();
        sqlite3_set_auxdata(context, 1, new QString(declared), [](void *p) { delete static_cast<QString *>(p); });
    }
    const QString *type = &declared;
    int size = 0, precision = 0, scale = 0;
    const TFieldType target = SqliteValues::FieldTypeOf(*type, &size, &precision, &scale);
    const QString text = Text(value);
    switch (target) {
    case TFieldType::ftDateTime:
    case TFieldType::ftDate: {
        TDateTime date;
        if (!TextToDate(context, text, SqliteDates::NoStyle, target, &date))
            return;
        if (target == TFieldType::ftDate)
            ResultDate(context, TDateTime(std::floor(date.Value())));
        else if (type->startsWith(QLatin1String("smalldatetime")))
            ResultText(context, SqliteValues::SmallDateText(date));
        else
            ResultDate(context, date);
        return;
    }
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftLargeint:
    case TFieldType::ftBoolean: {
        bool ok = false;
        const qint64 number = text.trimmed().toLongLong(&ok);
        if (!ok) {
            ConversionFailed(context, text, target == TFieldType::ftBoolean ? "bit" : "int");
            return;
        }
        sqlite3_result_int64(context, target == TFieldType::ftBoolean ? (number != 0) : number);
        return;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        if (!ok) {
            Fail(context, 8114, "22018",
                 QStringLiteral("Error converting data type varchar to %1.").arg(target == TFieldType::ftFloat ? u"float" : u"numeric"));
            return;
        }
        sqlite3_result_double(context, number);
        return;
    }
    default:
        sqlite3_result_value(context, value);
    }
}

// A number rounded half away from zero to `scale` decimals as the decimal it was written
// as: 2.675 (whose double is a little less) gives 2.68, as SQL Server's exact decimal does.
double RoundDecimal(double value, int scale)
{
    const double factor = std::pow(10.0, scale);
    const double nearest = QString::number(value * factor, 'g', 15).toDouble();
    return std::round(nearest) / factor;
}

// orv_money(x): a step of money arithmetic, rounded to money's 4 decimals.
void Money(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (!IsNumber(argv[0])) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    sqlite3_result_double(context, RoundDecimal(sqlite3_value_double(argv[0]), 4));
}

// orv_money_text(value [, 'tables', 'column']): money as text, with two decimals (7.5 is
// '7.50'). With a column, only when its declared type is money or smallmoney; any other
// value passes unchanged.
void MoneyText(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    sqlite3_value *value = argv[0];
    if (!IsNumber(value)) {
        sqlite3_result_value(context, value);
        return;
    }
    if (argc == 3) {
        QString declared;
        if (const auto *known = static_cast<const QString *>(sqlite3_get_auxdata(context, 2))) {
            declared = *known;
        } else {
            declared = LookUpDeclaredType(sqlite3_context_db_handle(context), Text(argv[1]), Text(argv[2])).toLower();
            sqlite3_set_auxdata(context, 2, new QString(declared), [](void *p) { delete static_cast<QString *>(p); });
        }
        if (declared != u"money" && declared != u"smallmoney") {
            sqlite3_result_value(context, value);
            return;
        }
    }
    ResultText(context, QString::number(RoundDecimal(RoundDecimal(sqlite3_value_double(value), 4), 2), 'f', 2));
}

// orv_text_int('tables', 'column', value) and orv_text_real(...): a text column compared
// with a number compares numbers, as SQL Server converts the text (int and numeric rank
// above text): '007' is 7; a text that is no number fails with error 245 (8114 against a
// number with decimals). The driver drops the call where the column is not text
// (SqliteFunctions::ResolveTextNumbers), so a number column keeps its index.
template<bool Real>
void TextNumber(sqlite3_context *context, int, sqlite3_value **argv)
{
    sqlite3_value *value = argv[2];
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        sqlite3_result_value(context, value);
        return;
    }
    const QString text = Text(value);
    bool ok = false;
    if (Real) {
        const double number = text.trimmed().toDouble(&ok);
        if (ok)
            sqlite3_result_double(context, number);
        else
            Fail(context, 8114, "22018", QStringLiteral("Error converting data type varchar to numeric."));
        return;
    }
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (ok)
        sqlite3_result_int64(context, number);
    else
        ConversionFailed(context, text, "int");
}

// orv_recursion_level(n): n, the level of a row of a recursive common table expression;
// beyond 100 levels SQL Server's error 530.
void RecursionLevel(sqlite3_context *context, int, sqlite3_value **argv)
{
    const int64_t level = sqlite3_value_int64(argv[0]);
    if (level > 100) {
        Fail(context, 530, "42000",
             QStringLiteral("The statement terminated. The maximum recursion 100 has been exhausted before statement "
                            "completion."));
        return;
    }
    sqlite3_result_int64(context, level);
}

void Convert(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const QString type = Text(argv[0]);
    sqlite3_value *value = argv[1];
    const int style = argc > 2 ? sqlite3_value_int(argv[2]) : SqliteDates::NoStyle;
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    int size = 0, precision = 0, scale = 0;
    const TFieldType target = SqliteValues::FieldTypeOf(type, &size, &precision, &scale);
    // A text type without a length holds 30 characters in CONVERT and CAST.
    if (!type.contains(u'(')
        && (type == QLatin1String("varchar") || type == QLatin1String("nvarchar") || type == QLatin1String("char")
            || type == QLatin1String("nchar")))
        size = 30;
    switch (target) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo: {
        QString text;
        if (IsStoredDate(value)) {
            TDateTime date;
            SqliteValues::ParseDate(Text(value), &date);
            if (!SqliteDates::Format(date, style, &text)) {
                if (style == 127 || style == 130 || style == 131)
                    Fail(context, SqlErrors::NotSupported, "42000",
                         QStringLiteral("The embedded database does not support CONVERT from a date with style %1.").arg(style));
                else
                    Fail(context, 281, "42000",
                         QStringLiteral("%1 is not a valid style number when converting from datetime to a character string.").arg(style));
                return;
            }
        } else if (sqlite3_value_type(value) == SQLITE_FLOAT) {
            text = QString::number(sqlite3_value_double(value), 'g', 15);
        } else {
            text = Text(value);
        }
        if (size > 0 && text.size() > size)
            text.truncate(size);
        if (size > 0 && (type.startsWith(QLatin1String("char")) || type.startsWith(QLatin1String("nchar"))))
            text = text.leftJustified(size, u' ');
        ResultText(context, text);
        return;
    }
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftLargeint:
    case TFieldType::ftBoolean: {
        int64_t result = 0;
        if (sqlite3_value_type(value) == SQLITE_INTEGER) {
            result = sqlite3_value_int64(value);
        } else if (sqlite3_value_type(value) == SQLITE_FLOAT) {
            result = static_cast<int64_t>(std::trunc(sqlite3_value_double(value)));
        } else {
            bool ok = false;
            const QString text = Text(value).trimmed();
            result = text.toLongLong(&ok);
            if (!ok && target == TFieldType::ftBoolean && (text.compare(u"true", Qt::CaseInsensitive) == 0 || text.compare(u"false", Qt::CaseInsensitive) == 0)) {
                result = text.compare(u"true", Qt::CaseInsensitive) == 0;
                ok = true;
            }
            if (!ok) {
                ConversionFailed(context, Text(value), target == TFieldType::ftBoolean ? "bit" : "int");
                return;
            }
        }
        sqlite3_result_int64(context, target == TFieldType::ftBoolean ? (result != 0) : result);
        return;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
        double result = 0;
        if (IsNumber(value)) {
            result = sqlite3_value_double(value);
        } else {
            bool ok = false;
            result = Text(value).trimmed().toDouble(&ok);
            if (!ok) {
                Fail(context, 8114, "22018", QStringLiteral("Error converting data type varchar to numeric."));
                return;
            }
        }
        if (target != TFieldType::ftFloat)
            result = RoundDecimal(result, scale);
        sqlite3_result_double(context, result);
        return;
    }
    case TFieldType::ftDateTime:
    case TFieldType::ftDate: {
        TDateTime date;
        if (IsNumber(value))
            date = TDateTime(sqlite3_value_double(value) + 2); // SQL Server counts days from 1900-01-01
        else if (!TextToDate(context, Text(value), style, target, &date))
            return;
        if (target == TFieldType::ftDate)
            date = TDateTime(std::floor(date.Value()));
        if (type.startsWith(QLatin1String("smalldatetime"), Qt::CaseInsensitive))
            ResultText(context, SqliteValues::SmallDateText(date));
        else
            ResultDate(context, date);
        return;
    }
    default:
        Fail(context, SqlErrors::NotSupported, "42000", QStringLiteral("The embedded database does not support CONVERT to %1.").arg(type));
    }
}

// ---- strings -------------------------------------------------------------------------

void Len(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        sqlite3_result_int64(context, TrimTrailingBlanks(Text(argv[0])).size());
}

void CharIndex(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const QString needle = Text(argv[0]);
    const QString haystack = Text(argv[1]);
    const qsizetype from = argc > 2 ? std::max<qsizetype>(sqlite3_value_int(argv[2]) - 1, 0) : 0;
    if (needle.isEmpty()) {
        sqlite3_result_int(context, 0);
        return;
    }
    sqlite3_result_int64(context, haystack.indexOf(needle, from, Qt::CaseInsensitive) + 1);
}

// Upper and lower case one UTF-16 unit at a time, so the length never changes.
template<bool Upper>
void ChangeCase(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    QString text = Text(argv[0]);
    for (QChar &c : text)
        c = Upper ? c.toUpper() : c.toLower();
    ResultText(context, text);
}

void Space(sqlite3_context *context, int, sqlite3_value **argv)
{
    const int64_t n = sqlite3_value_int64(argv[0]);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || n < 0)
        sqlite3_result_null(context);
    else
        ResultText(context, QString(static_cast<qsizetype>(std::min<int64_t>(n, 8000)), u' '));
}

template<bool Left>
void Side(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (AnyNull(2, argv)) {
        sqlite3_result_null(context);
        return;
    }
    const int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        Fail(context, 536, "42000", QStringLiteral("Invalid length parameter passed to the %1 function.").arg(Left ? u"left" : u"right"));
        return;
    }
    const QString text = Text(argv[0]);
    ResultText(context, Left ? text.left(static_cast<qsizetype>(n)) : text.right(static_cast<qsizetype>(n)));
}

void Replace(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv)) {
        sqlite3_result_null(context);
        return;
    }
    QString text = Text(argv[0]);
    const QString find = Text(argv[1]);
    if (!find.isEmpty())
        text.replace(find, Text(argv[2]), Qt::CaseInsensitive);
    ResultText(context, text);
}

// ---- session -------------------------------------------------------------------------

void Spid(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, Session(context)->spid);
}

void TranCount(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, sqlite3_get_autocommit(sqlite3_context_db_handle(context)) ? 0 : 1);
}

void Identity(sqlite3_context *context, int, sqlite3_value **)
{
    const SqliteSession *session = Session(context);
    if (session->hasIdentity)
        sqlite3_result_int64(context, session->identity);
    else
        sqlite3_result_null(context);
}

void RowCount(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int64(context, Session(context)->rowCount);
}

void Error(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, Session(context)->lastError);
}

void Version(sqlite3_context *context, int, sqlite3_value **)
{
    ResultText(context, QStringLiteral("Orvanta embedded database (SQLite %1)").arg(QLatin1String(sqlite3_libversion())));
}

// DB_ID(): the database's id, the same for every connection to one database file and
// different between files: a number from 1 to 2^31 - 1 made from the SHA-256 digest of the
// canonical path of the main file (symbolic links resolved). A database without a file (in
// memory) answers 0.
void DbId(sqlite3_context *context, int, sqlite3_value **)
{
    const char *file = sqlite3_db_filename(sqlite3_context_db_handle(context), "main");
    if (!file || !*file) {
        sqlite3_result_int(context, 0);
        return;
    }
    const QString name = QString::fromUtf8(file);
    const QString canonical = QFileInfo(name).canonicalFilePath();
    const QByteArray digest =
        QCryptographicHash::hash((canonical.isEmpty() ? name : canonical).toUtf8(), QCryptographicHash::Sha256);
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | static_cast<uint8_t>(digest[i]);
    constexpr uint32_t largest = std::numeric_limits<int32_t>::max();
    sqlite3_result_int64(context, static_cast<int64_t>(bits % largest) + 1);
}

// The table name object_id looks up: the name of a literal such as '[T]' or 'dbo.T'
// without its brackets and dbo. prefix; Null for a name qualified otherwise.
void ObjectName(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const QStringList parts = EmbeddedDatabase::ObjectNameParts(Text(argv[0]));
    if (parts.size() == 1 || (parts.size() == 2 && parts[0].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0))
        ResultText(context, parts.back());
}

void InputBuffer(sqlite3_context *context, int, sqlite3_value **argv)
{
    ResultText(context, StatementTrace::LastOf(sqlite3_value_int(argv[0])).ToString());
}

// ---- LIKE patterns -------------------------------------------------------------------

struct PatternElement {
    enum Kind { AnyRun, AnyOne, Literal, Set } kind;
    QChar literal;
    QList<QPair<QChar, QChar>> ranges;
    bool negated = false;

    bool Matches(QChar c) const
    {
        if (kind == AnyOne)
            return true;
        const QChar folded = c.toCaseFolded();
        if (kind == Literal)
            return folded == literal;
        bool inside = false;
        for (const auto &[low, high] : ranges) {
            if (low == high) {
                inside = inside || folded == low;
                continue;
            }
            // A range [a-c] spans the collation's order: á is between a and c.
            const QByteArray character = QString(c).toUtf8();
            const QByteArray from = QString(low).toUtf8();
            const QByteArray to = QString(high).toUtf8();
            inside = inside
                || (SqliteFunctions::CompareText(character.constData(), int(character.size()), from.constData(), int(from.size())) >= 0
                    && SqliteFunctions::CompareText(character.constData(), int(character.size()), to.constData(), int(to.size())) <= 0);
        }
        return inside != negated;
    }
};

QList<PatternElement> ParsePattern(const QString &pattern, QChar escape)
{
    QList<PatternElement> elements;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!escape.isNull() && c == escape && i + 1 < pattern.size()) {
            elements.append({PatternElement::Literal, pattern[++i].toCaseFolded(), {}, false});
        } else if (c == u'%') {
            if (elements.isEmpty() || elements.back().kind != PatternElement::AnyRun)
                elements.append({PatternElement::AnyRun, {}, {}, false});
        } else if (c == u'_') {
            elements.append({PatternElement::AnyOne, {}, {}, false});
        } else if (c == u'[' && pattern.indexOf(u']', i + 1) > i + 1) {
            const qsizetype close = pattern.indexOf(u']', i + 1);
            PatternElement set{PatternElement::Set, {}, {}, false};
            qsizetype j = i + 1;
            if (pattern[j] == u'^' && j + 1 < close) {
                set.negated = true;
                ++j;
            }
            for (; j < close; ++j) {
                if (j + 2 < close && pattern[j + 1] == u'-') {
                    set.ranges.append({pattern[j].toCaseFolded(), pattern[j + 2].toCaseFolded()});
                    j += 2;
                } else {
                    set.ranges.append({pattern[j].toCaseFolded(), pattern[j].toCaseFolded()});
                }
            }
            elements.append(set);
            i = close;
        } else {
            elements.append({PatternElement::Literal, c.toCaseFolded(), {}, false});
        }
    }
    return elements;
}

// The collator of the collation: the root locale (English's order), case ignored, accents
// not (strength secondary). One per thread, as ICU's collators are used by one thread at a
// time; with the rank of each printable ASCII character in its order, for the fast path.
struct Collator {
    UCollator *collator = nullptr;
    std::array<uint8_t, 128> asciiRank{};

    Collator()
    {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
        ucol_setStrength(collator, UCOL_SECONDARY);
        std::vector<char> characters;
        for (char c = 0x20; c < 0x7f; ++c)
            characters.push_back(c);
        std::stable_sort(characters.begin(), characters.end(), [this](char x, char y) {
            UErrorCode error = U_ZERO_ERROR;
            return ucol_strcollUTF8(collator, &x, 1, &y, 1, &error) == UCOL_LESS;
        });
        uint8_t next = 0;
        for (size_t i = 0; i < characters.size(); ++i) {
            UErrorCode error = U_ZERO_ERROR;
            if (i > 0 && ucol_strcollUTF8(collator, &characters[i - 1], 1, &characters[i], 1, &error) != UCOL_EQUAL)
                ++next;
            asciiRank[static_cast<size_t>(characters[i])] = next;
        }
    }
    ~Collator() { ucol_close(collator); }
    Collator(const Collator &) = delete;
    Collator &operator=(const Collator &) = delete;
};

const Collator &TextCollator()
{
    thread_local const Collator collator;
    return collator;
}

} // namespace

namespace SqliteFunctions {

QString DeclaredType(sqlite3 *db, const QString &tables, const QString &column)
{
    return LookUpDeclaredType(db, tables, column);
}

QString ResolveTextNumbers(sqlite3 *db, const QString &sql)
{
    if (!sql.contains(QLatin1String("orv_text_")))
        return sql;
    static const QRegularExpression call(
        QStringLiteral("orv_text_(?:int|real)\\('((?:[^']|'')*)', '((?:[^']|'')*)', ([^()']*)\\)"));
    QString resolved;
    qsizetype done = 0;
    for (auto match = call.globalMatch(sql); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QString tables = found.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
        const QString column = found.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
        int size = 0, precision = 0, scale = 0;
        const QString type = DeclaredType(db, tables, column);
        const TFieldType fieldType = SqliteValues::FieldTypeOf(type, &size, &precision, &scale);
        const bool text = fieldType == TFieldType::ftString || fieldType == TFieldType::ftWideString
            || fieldType == TFieldType::ftMemo || fieldType == TFieldType::ftWideMemo || fieldType == TFieldType::ftFixedChar;
        resolved += QStringView(sql).mid(done, found.capturedStart() - done);
        resolved += text ? found.captured(0) : found.captured(3);
        done = found.capturedEnd();
    }
    resolved += QStringView(sql).mid(done);
    return resolved;
}

int CompareTextCaseSensitive(const char *a, int aLength, const char *b, int bLength)
{
    while (aLength > 0 && a[aLength - 1] == ' ')
        --aLength;
    while (bLength > 0 && b[bLength - 1] == ' ')
        --bLength;
    // UTF-8's byte order is the code points' order.
    const int order = std::memcmp(a, b, static_cast<size_t>(std::min(aLength, bLength)));
    return order != 0 ? order : aLength - bLength;
}

int CompareTextByCollator(const char *a, int aLength, const char *b, int bLength)
{
    while (aLength > 0 && a[aLength - 1] == ' ')
        --aLength;
    while (bLength > 0 && b[bLength - 1] == ' ')
        --bLength;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order = ucol_strcollUTF8(TextCollator().collator, a, aLength, b, bLength, &status);
    if (U_SUCCESS(status) && order != UCOL_EQUAL)
        return order == UCOL_LESS ? -1 : 1;
    // Equal to the collator: equal texts are those equal without regard to case, as before
    // (the collator also holds equal what differs in ignorable characters only).
    return QString::compare(QString::fromUtf8(a, aLength), QString::fromUtf8(b, bLength), Qt::CaseInsensitive);
}

int CompareText(const char *a, int aLength, const char *b, int bLength)
{
    while (aLength > 0 && a[aLength - 1] == ' ')
        --aLength;
    while (bLength > 0 && b[bLength - 1] == ' ')
        --bLength;
    // Printable ASCII: the collator's order is that of each character's rank (no character
    // of it is ignorable, expands or contracts), so the first difference decides; a
    // character after it cannot change the primary difference.
    const std::array<uint8_t, 128> &rank = TextCollator().asciiRank;
    const auto printable = [](unsigned char c) { return c >= 0x20 && c < 0x7f; };
    const int common = std::min(aLength, bLength);
    for (int i = 0; i < common; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (!printable(ca) || !printable(cb))
            return CompareTextByCollator(a, aLength, b, bLength);
        if (rank[ca] != rank[cb])
            return rank[ca] - rank[cb];
    }
    // Equal up to the shorter one's end (ranks equal only without regard to case).
    const char *rest = aLength > bLength ? a : b;
    for (int i = common; i < std::max(aLength, bLength); ++i)
        if (!printable(static_cast<unsigned char>(rest[i])))
            return CompareTextByCollator(a, aLength, b, bLength);
    return aLength - bLength;
}

QString CollationVersion()
{
    UVersionInfo version;
    ucol_getVersion(TextCollator().collator, version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return QStringLiteral("%1 %2").arg(CollationOrder).arg(QString::fromLatin1(text));
}

bool Like(const QString &text, const QString &pattern, QChar escape)
{
    // Every character of the pattern counts, its trailing blanks included; the value's own
    // trailing blanks may stay unmatched (SQL Server's rule for non-Unicode text).
    const QList<PatternElement> elements = ParsePattern(pattern, escape);
    const auto onlyBlanksFrom = [&text](qsizetype t) {
        for (; t < text.size(); ++t)
            if (text[t] != u' ')
                return false;
        return true;
    };
    // Greedy matching with one backtrack point at the last %.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (true) {
        if (p == elements.size() && onlyBlanksFrom(t))
            return true;
        if (t == text.size()) {
            while (p < elements.size() && elements[p].kind == PatternElement::AnyRun)
                ++p;
            return p == elements.size();
        }
        if (p < elements.size() && elements[p].kind == PatternElement::AnyRun) {
            starP = p++;
            starT = t;
        } else if (p < elements.size() && elements[p].Matches(text[t])) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
}

void Register(sqlite3 *db, SqliteSession *session)
{
    const QByteArray collation = EmbeddedDatabase::CollationName.toUtf8();
    sqlite3_create_collation(db, collation.constData(), SQLITE_UTF8, nullptr, CollationCompare);
    const QByteArray caseSensitive = EmbeddedDatabase::CaseSensitiveCollationName.toUtf8();
    sqlite3_create_collation(db, caseSensitive.constData(), SQLITE_UTF8, nullptr, CaseSensitiveCollationCompare);

    static const Function functions[] = {
        {"like", 2, LikeFunction, true},
        {"like", 3, LikeFunction, true},
        {"orv_add", 2, AddFunction, true},
        {"getdate", 0, GetDate, false},
        {"getutcdate", 0, GetUtcDate, false},
        {"len", 1, Len, true},
        {"charindex", 2, CharIndex, true},
        {"charindex", 3, CharIndex, true},
        {"orv_recursion_level", 1, RecursionLevel, false},
        {"orv_as_column", 3, AsColumn, true},
        {"orv_money", 1, Money, true},
        {"orv_money_text", 1, MoneyText, true},
        {"orv_text_int", 3, TextNumber<false>, true},
        {"orv_text_real", 3, TextNumber<true>, true},
        {"orv_money_text", 3, MoneyText, true},
        {"orv_convert", 2, Convert, true},
        {"orv_convert", 3, Convert, true},
        {"dateadd", 3, DateAdd, true},
        {"datediff", 3, DateDiff, true},
        {"datepart", 2, DatePartFunction, true},
        {"datename", 2, DateNameFunction, true},
        {"year", 1, DatePartOf<DatePart::Year>, true},
        {"month", 1, DatePartOf<DatePart::Month>, true},
        {"day", 1, DatePartOf<DatePart::Day>, true},
        {"upper", 1, ChangeCase<true>, true},
        {"lower", 1, ChangeCase<false>, true},
        {"space", 1, Space, true},
        {"orv_left", 2, Side<true>, true},
        {"orv_right", 2, Side<false>, true},
        {"replace", 3, Replace, true},
        {"orv_spid", 0, Spid, false},
        {"orv_trancount", 0, TranCount, false},
        {"orv_identity", 0, Identity, false},
        {"orv_rowcount", 0, RowCount, false},
        {"orv_error", 0, Error, false},
        {"orv_version", 0, Version, true},
        {"orv_db_id", 0, DbId, true},
        {"orv_inputbuffer", 1, InputBuffer, false},
        {"orv_object_name", 1, ObjectName, true},
    };
    SqliteCalls::RegisterFunctions(db, session, functions);
    RegisterText(db, session);
    SqliteUserFunctions::RegisterCaller(db, session);
}

} // namespace SqliteFunctions
