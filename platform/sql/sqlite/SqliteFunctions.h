#pragma once

#include <QString>

#include <cstdint>

struct sqlite3;
class SqliteConnection;

// What the session functions of one connection read: SQL Server's @@spid, @@identity,
// @@rowcount and @@error, kept by the connection as it runs statements. A function that
// fails with a number of SQL Server's (a conversion, an overflow) leaves it here for the
// connection's error report.
struct SqliteSession {
    int spid = 0;
    bool hasIdentity = false;
    int64_t identity = 0;
    int64_t rowCount = 0;
    int lastError = 0;
    int functionError = 0;
    QString functionSqlState;
    // The connection, for the user-defined functions that read the database.
    SqliteConnection *connection = nullptr;
};

namespace SqliteFunctions {

// Registers on a connection: the collation UNICODE_CI (Unicode, ignoring case and
// trailing blanks), its case-sensitive twin UNICODE_CS (code points, ignoring trailing
// blanks) and LIKE matching the same way with T-SQL's patterns ([a-c], [^x]);
// string + (orv_add) with T-SQL's rule decided by the operand values; getdate,
// getutcdate, len, charindex, orv_convert (CONVERT and CAST), dateadd, datediff,
// datepart, datename, year, month, day, upper and lower over Unicode, space, orv_left, orv_right,
// a case-insensitive replace, orv_object_name (the table name object_id looks up); and
// the session functions orv_spid, orv_trancount, orv_identity, orv_rowcount, orv_error,
// orv_version, orv_inputbuffer, orv_db_id (DB_ID, the id of the database file).
// Also the functions of RegisterText and the caller of the user-defined functions
// (SqliteUserFunctions).
void Register(sqlite3 *db, SqliteSession *session);

// T-SQL's text and number functions that SQLite lacks or has with other rules:
// orv_substring, orv_datalength, orv_char, orv_nchar, orv_ascii, orv_unicode, orv_str,
// orv_replicate, orv_round, orv_abs, orv_floor, orv_ceiling, orv_user_name, orv_db_name.
void RegisterText(sqlite3 *db, SqliteSession *session);

// The declared type of a column of the first of `tables` (comma-separated) that has it, as
// SQLite's catalogue gives it; a column given as a number is the column at that position
// (from 1). Empty when no table has it.
QString DeclaredType(sqlite3 *db, const QString &tables, const QString &column);

// A statement's text before it is prepared: the bridge's orv_text_int/orv_text_real calls
// around a column compared with a number stay where the column is text and give way to the
// bare column elsewhere (its index still serves).
QString ResolveTextNumbers(sqlite3 *db, const QString &sql);

// The collation's comparison of two UTF-8 texts (exposed for tests and the benchmark): the
// order of ICU's root collator at strength secondary (case ignored, accents not: accented
// letters next to their base letter, then by accent), trailing blanks ignored; texts the
// collator holds equal compare without regard to case, so equal texts are the texts equal
// without regard to case. Printable ASCII takes a fast path with the same order.
int CompareText(const char *a, int aLength, const char *b, int bLength);
// The same without the fast path (for the fuzzer and tests).
int CompareTextByCollator(const char *a, int aLength, const char *b, int bLength);

// The collation's order, as the database files keep it: a file made under another order has
// its indexes on text rebuilt when it is opened. The order's number and ICU's version of it.
inline constexpr int CollationOrder = 2;
QString CollationVersion();

// The case-sensitive collation's comparison: code points, trailing blanks ignored.
int CompareTextCaseSensitive(const char *a, int aLength, const char *b, int bLength);

// T-SQL's LIKE for non-Unicode text: every character of the pattern counts, trailing
// blanks included, the value's own trailing blanks may stay unmatched; case ignored.
// escape 0 for none.
bool Like(const QString &value, const QString &pattern, QChar escape);

} // namespace SqliteFunctions
