#pragma once

#include "platform/core/Variant.h"
#include "platform/sql/SqlDriver.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

struct sqlite3;
struct SqliteSession;
class SqliteConnection;

// What a user-defined function of the embedded database gets: its arguments in order
// (Null as Null, a stored date as a date, text as text, numbers as numbers, a binary
// value as 8-bit string), and read access to the database on the calling connection.
struct SqliteFunctionCall {
    QList<Variant> arguments;
    SqliteConnection *connection = nullptr;

    // Runs a query of the dialect with :name parameters from `values` on the calling
    // connection, inside its transaction, and answers its rows. A function reads only:
    // a statement that writes fails with SQL Server's error 443.
    SqlRowSet Query(const QString &text, const QHash<QString, Variant> &values = {}) const;
};

// A scalar function: what a statement calls as dbo.Name(arguments); it returns its value.
// A table function: what a statement names in FROM as dbo.Name(arguments); it returns
// its rows, each with a value per declared column. A failure is an ESqlError, whose
// number and text the statement fails with; any other exception fails it with its message.
using SqliteScalarFunction = std::function<Variant(const SqliteFunctionCall &call)>;
using SqliteTableFunction = std::function<std::vector<QList<Variant>>(const SqliteFunctionCall &call)>;

// A result column of a table function: its name and its T-SQL type ("int",
// "varchar(60)", "datetime" ...), which the result column gets.
struct SqliteTableColumn {
    QString name;
    QString type;
};

// The process-wide registry of the database's functions written in C++, by name without
// regard to case. The dialect bridge translates dbo.Name(...) of a registered scalar
// function into a call of it, and a table function in FROM into a table of its rows (on
// every connection, also those opened before the registration); it refuses a name not
// registered with SQL Server's error 4121 (a call) or 208 (in FROM), and a call with the
// wrong number of arguments with 313 (too few) or 8144 (too many). sysobjects lists the
// functions registered before a connection opened, scalar ones as "FN" and table ones as
// "TF".
class SqliteUserFunctions
{
public:
    enum class Kind { None, Scalar, Table };

    static void RegisterScalar(const QString &name, int arguments, SqliteScalarFunction function);
    // A name is a plain identifier (letters, digits, "_"); columns are named once each.
    static void RegisterTable(const QString &name, int arguments, const QList<SqliteTableColumn> &columns,
                              SqliteTableFunction function);
    static void Unregister(const QString &name);

    static Kind KindOf(const QString &name);
    // The number of arguments the function takes, or -1 when none has the name.
    static int Arguments(const QString &name);
    static SqliteScalarFunction FindScalar(const QString &name);
    static QList<SqliteTableColumn> Columns(const QString &name);
    static SqliteTableFunction FindTable(const QString &name);
    // The registered names with their sysobjects type ("FN" or "TF"), in registration order.
    static QList<QPair<QString, QString>> Catalogue();

    // The SQLite function that calls the scalar ones, orv_call('Name', arguments...), on a
    // connection.
    static void RegisterCaller(sqlite3 *db, SqliteSession *session);
    // The SQLite name of a table function's table (an eponymous virtual table).
    static QString TableName(const QString &name);
    // Makes that table known on a connection (once per connection and name).
    static void RegisterTableOn(sqlite3 *db, SqliteSession *session, const QString &name);
};
