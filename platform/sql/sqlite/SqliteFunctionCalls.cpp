#include "platform/sql/sqlite/SqliteFunctionCalls.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/sqlite/SqliteDates.h"
#include "platform/sql/sqlite/SqliteFunctions.h"
#include "platform/sql/sqlite/SqliteValues.h"

#include <sqlite3.h>

namespace SqliteCalls {

SqliteSession *Session(sqlite3_context *context)
{
    return static_cast<SqliteSession *>(sqlite3_user_data(context));
}

QString Text(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void ResultText(sqlite3_context *context, const QString &text)
{
    sqlite3_result_text16(context, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

void ResultDate(sqlite3_context *context, TDateTime date)
{
    ResultText(context, SqliteValues::DateText(date));
}

bool AnyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

bool IsText(sqlite3_value *value)
{
    return sqlite3_value_type(value) == SQLITE_TEXT;
}

bool IsNumber(sqlite3_value *value)
{
    const int type = sqlite3_value_type(value);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

bool IsStoredDate(sqlite3_value *value)
{
    return IsText(value) && SqliteValues::LooksLikeStoredDate(sqlite3_value_text(value), sqlite3_value_bytes(value));
}

void Fail(sqlite3_context *context, int nativeError, const char *sqlState, const QString &message)
{
    SqliteSession *session = Session(context);
    session->functionError = nativeError;
    session->functionSqlState = QString::fromLatin1(sqlState);
    sqlite3_result_error(context, message.toUtf8().constData(), -1);
}

void ConversionFailed(sqlite3_context *context, const QString &text, const char *type)
{
    Fail(context, SqlErrors::ConversionFailed, "22018",
         QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
             .arg(text, QLatin1String(type)));
}

void DateConversionFailed(sqlite3_context *context)
{
    Fail(context, SqliteDates::ConversionFailed, "22007", SqliteDates::ConversionFailedText);
}

bool DateArgument(sqlite3_context *context, sqlite3_value *value, TDateTime *date)
{
    if (IsNumber(value)) {
        // SQL Server counts days from 1900-01-01 (TDateTime from 1899-12-30).
        *date = TDateTime(sqlite3_value_double(value) + 2);
        return true;
    }
    if (SqliteDates::Parse(Text(value), SqliteDates::NoStyle, date) == SqliteDates::Parsed::Date)
        return true;
    DateConversionFailed(context);
    return false;
}

void RegisterFunctions(sqlite3 *db, SqliteSession *session, std::span<const Function> functions)
{
    for (const Function &f : functions)
        sqlite3_create_function_v2(db, f.name, f.arguments, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   session, f.call, nullptr, nullptr, nullptr);
}

} // namespace SqliteCalls
