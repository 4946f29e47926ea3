#pragma once

#include "platform/core/DateTime.h"

#include <QString>

#include <span>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;
struct SqliteSession;

// What the registered functions of the embedded database share: reading their arguments,
// giving their results, and failing with one of SQL Server's errors.
namespace SqliteCalls {

SqliteSession *Session(sqlite3_context *context);

QString Text(sqlite3_value *value);
void ResultText(sqlite3_context *context, const QString &text);
void ResultDate(sqlite3_context *context, TDateTime date);

bool AnyNull(int argc, sqlite3_value **argv);
bool IsText(sqlite3_value *value);
bool IsNumber(sqlite3_value *value);
// Text with exactly the stored form of a date.
bool IsStoredDate(sqlite3_value *value);

// Fails the statement with one of SQL Server's errors (kept in the session for the
// connection's error report).
void Fail(sqlite3_context *context, int nativeError, const char *sqlState, const QString &message);
// Error 245: text that does not convert to a number.
void ConversionFailed(sqlite3_context *context, const QString &text, const char *type);
// Error 241: text that does not convert to a date.
void DateConversionFailed(sqlite3_context *context);

// A date argument: a number (days from 1900-01-01, as SQL Server counts them) or text in one of the forms
// SQL Server reads without a style; anything else fails with error 241.
bool DateArgument(sqlite3_context *context, sqlite3_value *value, TDateTime *date);

// A registered scalar function: its name, its number of arguments (one name may be
// registered for several), its code, and whether equal arguments always give equal results.
struct Function {
    const char *name;
    int arguments;
    void (*call)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};
// Registers the functions on a connection, each given the connection's session.
void RegisterFunctions(sqlite3 *db, SqliteSession *session, std::span<const Function> functions);

} // namespace SqliteCalls
