#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/FieldType.h"
#include "platform/data/RowStore.h"

#include <QString>

struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

// How the embedded database stores the values of SQL Server's types (see
// docs/embedded-database.md): dates as text "yyyy-mm-dd hh:mm:ss.zzz", money and decimals
// as 8-byte floating point read back rounded to their scale, bit as integer 0/1, text as
// UTF-8 in the Unicode collation.
namespace SqliteValues {

// The type of a column from its declared type ("varchar(40)", "money", "datetime").
// Sets size (characters of a text type), precision and scale where the type has them.
TFieldType FieldTypeOf(QStringView declaredType, int *size, int *precision, int *scale);

// The stored text of a date and its reverse; Parse also accepts "yyyy-mm-dd",
// "yyyymmdd" and "yyyymmdd hh:mm[:ss[.zzz]]" as SQL Server does.
// datetime's precision, 1/300 second, is kept: a time is rounded to its nearest step.
QString DateText(TDateTime value);
// The stored text of a smalldatetime: rounded to the minute.
QString SmallDateText(TDateTime value);
bool ParseDate(QStringView text, TDateTime *value);
// Text that has exactly the stored form of a date.
bool LooksLikeStoredDate(const unsigned char *text, int length);

// Binds a value to a parameter (1-based). `type` chooses storage where the variant alone
// cannot (ftBlob binds bytes, date types bind a number as a date). Raises ESqlError for an
// array.
void Bind(sqlite3_stmt *statement, int index, const Variant &value, TFieldType type);

// The value of a column as a Variant of the column's type. A stored value that does not
// convert to the type comes back as it is stored, never as a silent 0.
Variant Read(sqlite3_stmt *statement, int column, TFieldType type, int scale);

// Writes the value of a column into a cell of a fetched row: what Read gives, converted
// to the cell's storage kind as TFetchedRow::Set converts it. The common pairs of stored
// value and cell kind are written directly, without a Variant.
void Store(sqlite3_stmt *statement, int column, TFieldType type, int scale, TFetchedRow &row, int cell);

// The type of an expression column (no declared type) from its first value.
TFieldType FieldTypeOfValue(sqlite3_stmt *statement, int column);

} // namespace SqliteValues
