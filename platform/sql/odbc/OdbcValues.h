#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/FieldType.h"
#include "platform/sql/SqlDriver.h"
#include "platform/sql/odbc/OdbcHandle.h"

#include <QByteArray>

#include <vector>

// How values cross the ODBC interface: columns are read with SQLGetData into the
// system's types, parameters are laid out for SQLBindParameter.
//
// Columns: bit -> Boolean; tinyint, smallint -> ftSmallint; int -> ftInteger; bigint ->
// ftLargeint; real, float -> ftFloat; money, smallmoney -> ftCurrency; decimal and
// numeric -> ftBCD (Currency) up to four decimals, ftFMTBcd (the exact text) beyond;
// date, time, datetime, datetime2 -> TDateTime to the millisecond; char and varchar ->
// ftString (ftMemo when long), nchar and nvarchar -> ftWideString (ftWideMemo), both
// read as UTF-16; binary kinds -> ftBlob (bytes); uniqueidentifier -> ftGuid, the text
// in upper case within braces; anything else -> its text.
namespace OdbcValues {

// The metadata of result column `number` (1-based).
SqlColumn DescribeColumn(SQLHSTMT statement, SQLUSMALLINT number);

// The value of column `number` of the current row, Null for SQL NULL. Raises ESqlError
// from the statement's diagnostics when the driver fails.
Variant ReadColumn(SQLHSTMT statement, SQLUSMALLINT number, const SqlColumn &column);

// A decimal's exact text ("-12.3400") as Currency when it fits four decimals and the
// range, otherwise the text itself.
Variant DecimalValue(const QString &text);
// A GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString GuidText(const SQLGUID &guid);
// Dates to and from ODBC's timestamp, to the millisecond (finer fractions are cut).
SQL_TIMESTAMP_STRUCT ToTimestamp(TDateTime value);
TDateTime FromTimestamp(const SQL_TIMESTAMP_STRUCT &value);

// One parameter value laid out for SQLBindParameter; the buffer lives with the object,
// which must stay in place (not be moved) from Bind until the statement has run.
// `type` chooses the storage where the value alone cannot: a blob type binds bytes, a
// date type a date, a money type an exact decimal, an 8-bit text type (ftString,
// ftFixedChar, ftMemo) sends the text as varchar so that it compares with varchar
// columns without a conversion, and it types a Null. An output parameter without a type
// is read back as text.
class Parameter
{
public:
    Parameter(const Variant &value, TFieldType type, SqlParamDirection direction);
    Parameter(const Parameter &) = delete;
    Parameter &operator=(const Parameter &) = delete;

    // Binds the value to marker `number` (1-based); returns the driver's result code.
    SQLRETURN Bind(SQLHSTMT statement, SQLUSMALLINT number);
    // The value the server returned into an output parameter.
    Variant OutputValue() const;

private:
    enum class Kind { Boolean, Integer, BigInt, Double, Decimal, Timestamp, Text, NarrowText, Binary };
    static Kind KindOf(const Variant &value, TFieldType type);
    void Store(const Variant &value);

    Kind m_kind;
    SqlParamDirection m_direction;
    SQLSMALLINT m_cType = 0;
    SQLSMALLINT m_sqlType = 0;
    SQLULEN m_columnSize = 0;
    SQLSMALLINT m_digits = 0;
    QByteArray m_buffer;
    SQLLEN m_indicator = 0;
};

} // namespace OdbcValues
