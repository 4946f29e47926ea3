#pragma once

// The SQL resolver of the table query's provider: writes the changes of a client data set
// to one table over a driver connection. Included by DataComponents.h.

#include "platform/data/DataSetProvider.h"
#include "platform/sql/SqlDriver.h"

#include <QSet>
#include <QString>

#include <functional>

// Writes each change of a change packet as one statement in SQL Server's dialect, on the
// connection the source of the provider uses:
//
//     INSERT INTO [T] ([A],[B]) VALUES (:A,:B)                  the columns in update
//     UPDATE [T] SET [A]=:A WHERE [K]=:OLD_K                    the changed columns
//     DELETE FROM [T] WHERE [K]=:OLD_K AND [L] IS NULL          a null old value
//
// The rows are found by the provider's where-fields (with upWhereKeyOnly the key columns)
// and their old values; every statement must change exactly one row. Identity columns are
// never written; after an insert into a table with one, the identity the server generated
// is written back into the change packet (and reaches the client with poPropogateChanges).
// Updates and deletes on a table without key columns are refused.
//
// With the provider option poAutoRefresh each inserted or modified row is read back by its
// key after its statement, in the same unit of work:
//
//     SELECT [K],[A],[B] FROM [T] WHERE [K]=:KEY_K              the table's columns
//
// and the values read replace the record's in the change packet, so that what the server
// gave the row (defaults, columns other users changed) reaches the client with
// poPropogateChanges. A row of a table without key columns, or one no longer found, stays
// as it was written.
//
// The unit of work is a transaction of its own when the connection has none open; inside a
// caller's transaction it is a savepoint of it, so that a failed apply takes back only its
// own statements and the caller's transaction goes on.
class TSQLResolver : public TResolver
{
public:
    using TConnectionSource = std::function<SqlConnection *()>;

    // AConnection gives the connection at the start of each unit of work (a state may have
    // reconnected since the last one).
    explicit TSQLResolver(TConnectionSource AConnection);

    // Columns the server fills itself (identity columns), by name without regard to case,
    // in addition to the fields of type ftAutoInc.
    void SetIdentityFieldNames(const QStringList &ANames);

    void BeginUpdate(TDataSetProvider &AProvider) override;
    void EndUpdate(TDataSetProvider &AProvider, bool ACommit) override;
    // A failure is raised as EReconcileError with the server's native error number; a lost
    // connection (SQLSTATE class 08) gets SqlErrors::NetworkError.
    void ApplyRecord(TDataSetProvider &AProvider, TClientDataSet &ADelta, TUpdateKind AKind) override;

    // The statement that failed in the last unit of work, as the connection's trace holds
    // it (parameters of secret columns masked); empty when none failed.
    const TraceEntry &FailedStatement() const { return FFailedStatement; }

    // The savepoint a unit of work inside a caller's transaction works in.
    static inline const QString SavepointName = QStringLiteral("OrvApplyUpdates");

    // The batch that takes the work back to the savepoint.
    static QString RollbackToSavepointSQL();
    // Whether the error means that the connection is gone.
    static bool IsConnectionLoss(const ESqlError &E);
    // A name as a bracket-quoted identifier ("]" doubled).
    static QString QuoteName(const QString &AName);

private:
    struct TStatement
    {
        QString Text;
        QList<QPair<QString, TField *>> NewValues; // parameter, field
        QList<QPair<QString, TField *>> OldValues;
    };

    bool IsIdentity(const TField &AField) const;
    TField *IdentityField(TClientDataSet &ADelta) const;
    TStatement BuildInsert(const QString &ATable, TDataSetProvider &AProvider, TClientDataSet &ADelta) const;
    TStatement BuildUpdate(const QString &ATable, TDataSetProvider &AProvider, TClientDataSet &ADelta) const;
    TStatement BuildDelete(const QString &ATable, TDataSetProvider &AProvider, TClientDataSet &ADelta) const;
    // " WHERE [K]=:OLD_K AND ..." from the where-fields; raises for a table without keys.
    QString WhereClause(const QString &ATable, TDataSetProvider &AProvider, TClientDataSet &ADelta,
                        TStatement &AStatement) const;
    // Runs the statement (its rows to ARows); a failure becomes EReconcileError.
    int64_t Run(const TStatement &AStatement, SqlRowSink *ARows = nullptr);
    void WriteBackIdentity(TClientDataSet &ADelta);
    // The columns of the table among the packet's fields: written, key or identity ones.
    std::vector<TField *> TableColumns(TClientDataSet &ADelta) const;
    // Reads the record's row back by its key into the change packet (poAutoRefresh).
    void RefreshRecord(const QString &ATable, TDataSetProvider &AProvider, TClientDataSet &ADelta);
    SqlConnection &Connection() const;

    TConnectionSource FConnectionSource;
    SqlConnection *FConnection = nullptr;
    bool FOwnTransaction = false;
    QSet<QString> FIdentityFieldNames; // upper case
    TraceEntry FFailedStatement;
};
