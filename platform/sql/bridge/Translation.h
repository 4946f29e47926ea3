#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One statement of a batch after translation. Most statements become SQLite text; the
// session statements of SQL Server's dialect become instructions for the driver.
struct BridgeStatement {
    enum class Kind {
        Query,               // SQLite text that returns rows
        Command,             // SQLite text that returns no rows (DML, DDL)
        SetLockTimeOut,      // SET LOCK_TIMEOUT n: lockTimeOut holds n
        Accepted,            // a session setting with no effect here (isolation level, NOCOUNT)
        SaveTransaction,     // IF (SELECT @@trancount) >= 1 Save Transaction <savepoint>
        RollbackTransaction, // the savepoint rollback batch: roll back to <savepoint> when in a transaction
    };

    Kind kind = Kind::Command;
    QString sql;
    // The caller's parameter names in the order of SQLite's ?1, ?2 ...; a name used
    // twice in the text is one parameter.
    QStringList parameters;
    // A write statement or a row-lock hint: the connection takes the write lock first.
    bool writeIntent = false;
    // The tables a SELECT reads with a row-lock hint (UPDLOCK, ROWLOCK ...), unquoted.
    QStringList rowLockTables;
    // The table an INSERT writes (for @@identity), unquoted.
    QString insertTable;
    // The table an INSERT, UPDATE or DELETE writes, unquoted.
    QString targetTable;
    int lockTimeOut = 0;
    QString savepoint;
};

struct Translation {
    std::vector<BridgeStatement> statements;
};

// The names the bridge and the SQLite driver share.
namespace EmbeddedDatabase {
// The registered collation of text columns: Unicode, ignoring case and trailing blanks.
inline const QString CollationName = QStringLiteral("UNICODE_CI");
// The schema name of the attached file that holds the tables written in autonomous
// transactions.
inline const QString AutonomousSchema = QStringLiteral("autonomous");
// Those tables.
bool IsAutonomousTable(QStringView name);
} // namespace EmbeddedDatabase
