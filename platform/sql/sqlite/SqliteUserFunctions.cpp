/*
 * Keeps one process-wide table of C++ functions under their upper-case names and lets SQLite
 * statements run them. A scalar function is reached through a single SQL function that takes the
 * name as its first argument; a table function is reached through a virtual table whose hidden
 * columns carry the arguments. Both paths look the function up when they run it and work on a copy
 * taken under the registry's mutex, so it runs with the lock released. Exceptions end at the
 * SQLite callbacks, which turn them into an error number, state and text.
 */
#include "platform/sql/sqlite/SqliteUserFunctions.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/bridge/Translation.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "platform/sql/sqlite/SqliteFunctionCalls.h"
#include "platform/sql/sqlite/SqliteSchemaRoutines.h"
#include "platform/sql/sqlite/SqliteValues.h"

#include <QHash>
#include <QRegularExpression>

#include <sqlite3.h>

#include <mutex>

using namespace SqliteCalls;

namespace {

// The fields that do not belong to the kind stay empty. A default-made entry, with kind None and
// no callable, is also what a lookup of an unknown name yields.
struct Registered {
    SqliteUserFunctions::Kind kind = SqliteUserFunctions::Kind::None;
    QString name;
    int arguments = 0;
    SqliteScalarFunction scalar;
    QList<SqliteTableColumn> columns;
    SqliteTableFunction table;
};

struct Registry {
    std::mutex mutex;
    QHash<QString, Registered> functions; // by upper-case name
    QStringList order;                    // upper-case names in registration order

    // The caller holds the mutex or is the constructor; std::mutex is not recursive, so it must
    // not be locked again here. A name registered again replaces the entry but keeps its place in
    // the order.
    void Insert(Registered function)
    {
        const QString key = function.name.toUpper();
        if (!functions.contains(key))
            order << key;
        functions.insert(key, std::move(function));
    }

    // The functions of the suite's schema are part of every embedded database.
    Registry()
    {
        // This runs while the static in Functions() is being built, so neither list may reach back
        // into SqliteUserFunctions: entering that initialisation again on the same thread is
        // undefined.
        for (const SqliteSchemaRoutines::ScalarFunction &function : SqliteSchemaRoutines::ScalarFunctions())
            Insert({SqliteUserFunctions::Kind::Scalar, function.name, function.arguments, function.function, {}, {}});
        for (const SqliteSchemaRoutines::TableFunction &function : SqliteSchemaRoutines::TableFunctions())
            Insert({SqliteUserFunctions::Kind::Table, function.name, function.arguments, {}, function.columns,
                    function.function});
    }
};

Registry &Functions()
{
    static Registry registry;
    return registry;
}

Variant Argument(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return Null();
    case SQLITE_INTEGER:
        return Variant(static_cast<int64_t>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_value_double(value));
    case SQLITE_BLOB:
        return Variant(QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value)));
    default: {
        // Text becomes a date only when it passes both the test for the stored form and the
        // parser; a text of the right shape with month 13 stays text.
        TDateTime date;
        if (IsStoredDate(value) && SqliteValues::ParseDate(Text(value), &date))
            return Variant(date);
        return Variant(Text(value));
    }
    }
}

void Result(sqlite3_context *context, const Variant &value)
{
    switch (value.VarType()) {
    case varEmpty:
    case varNull:
        sqlite3_result_null(context);
        return;
    case varBoolean:
        sqlite3_result_int(context, value.ToBoolean() ? 1 : 0);
        return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        sqlite3_result_int64(context, value.ToInt64());
        return;
    case varSingle:
    case varDouble:
    case varCurrency:
        sqlite3_result_double(context, value.ToDouble());
        return;
    case varDate:
        ResultDate(context, value.ToDateTime());
        return;
    default:
        ResultText(context, value.ToString());
    }
}

QString NotFound(const QString &name)
{
    return QStringLiteral("Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo.%1\", or the name is ambiguous.").arg(name);
}

// orv_call('Name', arguments...)
void Call(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const QString name = Text(argv[0]);
    // The copy keeps the callable alive while it runs, even when another thread unregisters the
    // name meanwhile.
    const SqliteScalarFunction function = SqliteUserFunctions::FindScalar(name);
    if (!function) {
        Fail(context, 4121, "42000", NotFound(name));
        return;
    }
    SqliteFunctionCall call;
    call.connection = Session(context)->connection;
    call.arguments.reserve(argc - 1);
    for (int i = 1; i < argc; ++i)
        call.arguments.append(Argument(argv[i]));
    // C++ exceptions must not pass through SQLite's C code, so they become the statement's error
    // here. An ESqlError keeps its own number and state; a std::exception gets 50000 and 42000.
    try {
        Result(context, function(call));
    } catch (const ESqlError &e) {
        Fail(context, e.NativeError(), e.SqlState().toLatin1().constData(), e.Message());
    } catch (const std::exception &e) {
        Fail(context, 50000, "42000", QString::fromUtf8(e.what()));
    }
}

// ---- table functions: an eponymous virtual table per function --------------------------
// Its columns are the function's result columns, then one hidden column per argument;
// FROM Name(a, b) gives the arguments as equality constraints on the hidden columns.

struct TableModule {
    SqliteSession *session;
    QString name;
};

// SQLite sees only the sqlite3_vtab base, and the callbacks cast back to this type. The member
// columns is also the index of the first hidden column, which is how BestIndex and Column tell
// arguments from results.
struct FunctionTable : sqlite3_vtab {
    TableModule *module = nullptr;
    int columns = 0;
    int arguments = 0;
};

struct FunctionCursor : sqlite3_vtab_cursor {
    std::vector<QList<Variant>> rows;
    QList<Variant> arguments;
    size_t row = 0;
};

QString QuoteName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

int Connect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **vtab, char **error)
{
    auto *module = static_cast<TableModule *>(aux);
    const QList<SqliteTableColumn> columns = SqliteUserFunctions::Columns(module->name);
    const int arguments = SqliteUserFunctions::Arguments(module->name);
    if (SqliteUserFunctions::KindOf(module->name) != SqliteUserFunctions::Kind::Table) {
        *error = sqlite3_mprintf("%s", NotFound(module->name).toUtf8().constData());
        return SQLITE_ERROR;
    }
    QStringList declarations;
    for (const SqliteTableColumn &column : columns) {
        int size = 0, precision = 0, scale = 0;
        const TFieldType type = SqliteValues::FieldTypeOf(column.type, &size, &precision, &scale);
        const bool text = type == TFieldType::ftString || type == TFieldType::ftWideString || type == TFieldType::ftMemo
            || type == TFieldType::ftWideMemo;
        declarations << QuoteName(column.name) + u' ' + column.type
                + (text ? QStringLiteral(" COLLATE ") + EmbeddedDatabase::CollationName : QString());
    }
    // The hidden columns follow the result columns, so argument a has the column index columns +
    // a. For one int column Number and one argument the text is CREATE TABLE x("Number"
    // int,orv_argument1 HIDDEN).
    for (int a = 0; a < arguments; ++a)
        declarations << QStringLiteral("orv_argument%1 HIDDEN").arg(a + 1);
    const int rc = sqlite3_declare_vtab(db, (QStringLiteral("CREATE TABLE x(") + declarations.join(u',') + u')').toUtf8().constData());
    if (rc != SQLITE_OK)
        return rc;
    auto *table = new FunctionTable();
    table->module = module;
    table->columns = static_cast<int>(columns.size());
    table->arguments = arguments;
    *vtab = table;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab *vtab)
{
    delete static_cast<FunctionTable *>(vtab);
    return SQLITE_OK;
}

// Finds for each argument the equality constraint that supplies it and asks SQLite to pass the
// values to Filter in argument order. With 3 result columns and 2 arguments, a constraint on
// column 4 is argument 1 and gets argvIndex 2, since argvIndex counts from 1 and 0 means unused.
int BestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info)
{
    const auto *table = static_cast<FunctionTable *>(vtab);
    std::vector<int> constraint(static_cast<size_t>(table->arguments), -1);
    for (int c = 0; c < info->nConstraint; ++c) {
        const auto &given = info->aConstraint[c];
        const int argument = given.iColumn - table->columns;
        // A constraint is unusable when its value comes from a table that this join order reads
        // later. Of several equalities on one argument the last is passed on, and SQLite still
        // checks the others against the value that Column returns.
        if (argument >= 0 && argument < table->arguments && given.op == SQLITE_INDEX_CONSTRAINT_EQ && given.usable)
            constraint[static_cast<size_t>(argument)] = c;
    }
    for (int a = 0; a < table->arguments; ++a) {
        const int c = constraint[static_cast<size_t>(a)];
        if (c < 0)
            return SQLITE_CONSTRAINT; // every argument is needed: this plan cannot run
        info->aConstraintUsage[c].argvIndex = a + 1;
        info->aConstraintUsage[c].omit = 1;
    }
    info->estimatedCost = 10;
    info->estimatedRows = 10;
    return SQLITE_OK;
}

int Open(sqlite3_vtab *, sqlite3_vtab_cursor **cursor)
{
    *cursor = new FunctionCursor();
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor *cursor)
{
    delete static_cast<FunctionCursor *>(cursor);
    return SQLITE_OK;
}

// Runs the function and stores all its rows. SQLite may call this repeatedly on one cursor, for
// instance once per row of an outer table in a join, so rows and position are reset first.
int Filter(sqlite3_vtab_cursor *base, int, const char *, int argc, sqlite3_value **argv)
{
    auto *cursor = static_cast<FunctionCursor *>(base);
    auto *table = static_cast<FunctionTable *>(base->pVtab);
    TableModule *module = table->module;
    cursor->rows.clear();
    cursor->row = 0;
    SqliteFunctionCall call;
    call.connection = module->session->connection;
    for (int i = 0; i < argc; ++i)
        call.arguments.append(Argument(argv[i]));
    cursor->arguments = call.arguments;
    // SQLite passes on only a result code and a text, so the number and state travel through the
    // session. The text must come from sqlite3_mprintf because SQLite frees it, and an earlier one
    // is freed first.
    const auto fail = [&](int native, const QString &state, const QString &message) {
        module->session->functionError = native;
        module->session->functionSqlState = state;
        sqlite3_free(table->zErrMsg);
        table->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
        return SQLITE_ERROR;
    };
    // Looked up anew on each run, so a replaced function takes effect on open connections and an
    // unregistered one fails with 208.
    const SqliteTableFunction function = SqliteUserFunctions::FindTable(module->name);
    if (!function)
        return fail(208, QStringLiteral("42S02"), QStringLiteral("Invalid object name 'dbo.%1'.").arg(module->name));
    try {
        cursor->rows = function(call);
    } catch (const ESqlError &e) {
        return fail(e.NativeError(), e.SqlState(), e.Message());
    } catch (const std::exception &e) {
        return fail(50000, QStringLiteral("42000"), QString::fromUtf8(e.what()));
    }
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor *base)
{
    ++static_cast<FunctionCursor *>(base)->row;
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor *base)
{
    const auto *cursor = static_cast<FunctionCursor *>(base);
    return cursor->row >= cursor->rows.size();
}

int Column(sqlite3_vtab_cursor *base, sqlite3_context *context, int column)
{
    const auto *cursor = static_cast<FunctionCursor *>(base);
    const int columns = static_cast<FunctionTable *>(base->pVtab)->columns;
    // A row with fewer values than declared columns reads as Null in the rest. An index from
    // columns upward answers an argument of this run.
    if (column < columns)
        Result(context, cursor->rows[cursor->row].value(column, Null()));
    else
        Result(context, cursor->arguments.value(column - columns, Null()));
    return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid)
{
    *rowid = static_cast<sqlite3_int64>(static_cast<FunctionCursor *>(base)->row) + 1;
    return SQLITE_OK;
}

// SQLite keeps a pointer to this structure, hence the static lifetime. The null xUpdate makes the
// tables read-only.
const sqlite3_module TableFunctionModule = {
    .iVersion = 0,
    .xCreate = nullptr, // eponymous only: no CREATE VIRTUAL TABLE
    .xConnect = Connect,
    .xBestIndex = BestIndex,
    .xDisconnect = Disconnect,
    .xDestroy = nullptr,
    .xOpen = Open,
    .xClose = Close,
    .xFilter = Filter,
    .xNext = Next,
    .xEof = Eof,
    .xColumn = Column,
    .xRowid = Rowid,
    .xUpdate = nullptr,
    .xBegin = nullptr,
    .xSync = nullptr,
    .xCommit = nullptr,
    .xRollback = nullptr,
    .xFindFunction = nullptr,
    .xRename = nullptr,
    .xSavepoint = nullptr,
    .xRelease = nullptr,
    .xRollbackTo = nullptr,
    .xShadowName = nullptr,
};

void FreeModule(void *module)
{
    delete static_cast<TableModule *>(module);
}

bool PlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

} // namespace

SqlRowSet SqliteFunctionCall::Query(const QString &text, const QHash<QString, Variant> &values) const
{
    if (!connection)
        throw ESqlError(0, QStringLiteral("HY000"), QStringLiteral("A database function ran without its connection."), true);
    return connection->FunctionQuery(text, values);
}

void SqliteUserFunctions::RegisterScalar(const QString &name, int arguments, SqliteScalarFunction function)
{
    std::lock_guard lock(Functions().mutex);
    Functions().Insert({Kind::Scalar, name, arguments, std::move(function), {}, {}});
}

void SqliteUserFunctions::RegisterTable(const QString &name, int arguments, const QList<SqliteTableColumn> &columns,
                                        SqliteTableFunction function)
{
    // The checks come before the lock and the insert, so a refused registration changes nothing.
    // Names differing only in case count as equal, as they would clash in the declared table.
    QStringList seen;
    for (const SqliteTableColumn &column : columns) {
        if (column.name.isEmpty() || seen.contains(column.name, Qt::CaseInsensitive))
            throw ESqlError(0, QStringLiteral("42000"), QStringLiteral("The table function %1 names a column twice or not at all.").arg(name), false);
        seen << column.name;
    }
    if (!PlainName(name) || columns.isEmpty())
        throw ESqlError(0, QStringLiteral("42000"), QStringLiteral("The table function '%1' needs a plain name and columns.").arg(name), false);
    std::lock_guard lock(Functions().mutex);
    Functions().Insert({Kind::Table, name, arguments, {}, columns, std::move(function)});
}

// Removes the name from both containers; a key left in the order would make Catalogue create an
// empty entry through operator[]. An unknown name changes nothing, and a call already running goes
// on with its copy.
void SqliteUserFunctions::Unregister(const QString &name)
{
    std::lock_guard lock(Functions().mutex);
    Functions().functions.remove(name.toUpper());
    Functions().order.removeAll(name.toUpper());
}

SqliteUserFunctions::Kind SqliteUserFunctions::KindOf(const QString &name)
{
    std::lock_guard lock(Functions().mutex);
    return Functions().functions.value(name.toUpper()).kind;
}

// Uses constFind because a default entry has 0 arguments, which could not be told from a
// registered function without arguments.
int SqliteUserFunctions::Arguments(const QString &name)
{
    std::lock_guard lock(Functions().mutex);
    const auto found = Functions().functions.constFind(name.toUpper());
    return found == Functions().functions.constEnd() ? -1 : found->arguments;
}

SqliteScalarFunction SqliteUserFunctions::FindScalar(const QString &name)
{
    std::lock_guard lock(Functions().mutex);
    return Functions().functions.value(name.toUpper()).scalar;
}

QList<SqliteTableColumn> SqliteUserFunctions::Columns(const QString &name)
{
    std::lock_guard lock(Functions().mutex);
    return Functions().functions.value(name.toUpper()).columns;
}

SqliteTableFunction SqliteUserFunctions::FindTable(const QString &name)
{
    std::lock_guard lock(Functions().mutex);
    return Functions().functions.value(name.toUpper()).table;
}

QList<QPair<QString, QString>> SqliteUserFunctions::Catalogue()
{
    std::lock_guard lock(Functions().mutex);
    QList<QPair<QString, QString>> catalogue;
    for (const QString &key : Functions().order) {
        const Registered &function = Functions().functions[key];
        catalogue.append({function.name, function.kind == Kind::Table ? QStringLiteral("TF") : QStringLiteral("FN")});
    }
    return catalogue;
}

// The -1 accepts any number of arguments, as one SQL function serves all scalar ones. It is not
// declared deterministic, since a function that queries the database can answer differently for
// equal arguments. The session is passed without a destructor and must outlive the calls.
void SqliteUserFunctions::RegisterCaller(sqlite3 *db, SqliteSession *session)
{
    sqlite3_create_function_v2(db, "orv_call", -1, SQLITE_UTF8, session, Call, nullptr, nullptr, nullptr);
}

// Lower case gives the spellings of a name one table: GetBalanceReceipt becomes
// orv_function_getbalancereceipt.
QString SqliteUserFunctions::TableName(const QString &name)
{
    return QStringLiteral("orv_function_") + name.toLower();
}

void SqliteUserFunctions::RegisterTableOn(sqlite3 *db, SqliteSession *session, const QString &name)
{
    // SQLite owns the module from here and releases it through FreeModule, even when the
    // registration fails, so it is not deleted here.
    auto *module = new TableModule{session, name};
    sqlite3_create_module_v2(db, TableName(name).toUtf8().constData(), &TableFunctionModule, module, FreeModule);
}
