#pragma once

#include "platform/sql/bridge/Translation.h"

#include <QString>

#include <memory>

// Translates the subset of SQL Server's dialect that the system sends into SQLite's,
// with a real tokenizer and a small parser. Comments (the origin tags) stay; [names],
// dbo. prefixes, table hints, TOP, OPTION (FAST n), N'...', string + (a registered
// function with T-SQL's rule), DELETE without FROM, the alias form 'Name' = expr, the
// @@ variables, the dialect's functions, the session SET statements, the savepoint
// statements, batches without separators, IF ... [ELSE ...] (a Condition statement that
// decides which statements run), local variables (DECLARE and SET @v = expression, Assign
// statements whose values the later statements read as parameters), the database's
// functions (dbo.Name(...) and table functions in FROM), MERGE of one source row (an UPDATE
// and an INSERT ... WHERE NOT EXISTS), WITH ... AS (SELECT ...) in front of a SELECT and the
// schema statements of schema maintenance
// (CREATE TABLE and INDEX, ALTER TABLE, DROP, sp_rename) are translated; a construct it
// does not know raises ESqlError (NotSupported) naming it, so a translation never changes
// the meaning silently. docs/embedded-database.md lists the rules. Translations are
// cached per text, process-wide and thread-safe.
class DialectBridge
{
public:
    static std::shared_ptr<const Translation> Translate(const QString &text);
    // Without the cache (for tests and the benchmark).
    static Translation TranslateUncached(const QString &text);
    // Empties the cache.
    static void ClearCache();
};
