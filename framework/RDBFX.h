#pragma once

#include "framework/DataComponents.h"
#include "framework/RDBFX_Sql.h"
#include "framework/SystemTL.h"
#include "framework/UnitController.h"

#include "platform/core/ModalResult.h"
#include "platform/data/ClientDataSet.h"

#include <QString>

#include <cstdint>
#include <functional>

class TDataSet;
class TStrings;

// The question a schema-maintenance step asks its caller after a failure. The callback sets
// ModalResult: 3 abort (the step raises EAbort with the failure's message), 4 retry (the
// step runs again), 5 ignore (the step returns false), 8 all (ignore this and every later
// failure of the process without asking); any other value raises the failure again.
// Description is the failure's message without its first line; AStatusCode the result of
// the step's last transaction check (1 held, 0 failed or not run).
using TDialogEvent = std::function<void(int32_t &ModalResult, const QString &QuestMsg, const QString &Description,
                                        int32_t AStatusCode)>;

// The SQL Server schema maintenance: its class operations change the database (tables,
// columns, constraints and indexes, update scripts and their run-once record, database
// objects and options, jobs and sessions, server versions); its instance operations put a
// catalogue query into the query's own texts for the caller to open.
//
// The executing operations do not stop at the first failure: each asks the caller through
// its TDialogEvent (see there) and, without a callback or after the answer "all", returns
// false. After each statement they check that the server has not rolled back the update
// run's transaction on its own (IsTransactionStateInSync), which counts as a failure.
//
// The statement texts come from TMSSQLRDBFXSql, which quotes every name and literal. The
// data sets of the schema tools are read by field name (see TMSSQLRDBFXSql's row types for
// the fields).
//
// Process-wide state (main thread only): the ignore-all switch (off at start), the
// transaction-check switch (on at start), the statistics snapshot and five cached lookups,
// freed at shutdown (ReleaseProcessState).
class TMSSQLRDBFX : public TExtQuery
{
    ORVANTA_CLASS(TMSSQLRDBFX)
public:
    explicit TMSSQLRDBFX(TComponent *AOwner = nullptr, TXState AState = {});
    ~TMSSQLRDBFX() override;

    // The answers of a TDialogEvent: the modal results of the failure question.
    static constexpr int32_t mrAbort = ::mrAbort;
    static constexpr int32_t mrRetry = ::mrRetry;
    static constexpr int32_t mrIgnore = ::mrIgnore;
    static constexpr int32_t mrAll = ::mrAll;

    // ---- tables, columns, constraints ---------------------------------------------------

    static QString AddColumnSQL(const QString &ANameTable, const QString &AName, const QString &AType,
                                const QString &ADefaultValue, int ALength, int ALengthDefault, bool AllowNulls,
                                bool Tmp, bool IsIdentity, bool IsComputed, const QString &AText);
    // Appends the CREATE TABLE lines for ANameTable from every row of AColumn (left past its
    // last row); the default of a column is taken from ADConstraint (when given), whose row
    // is then deleted.
    static void AddTableSQL(TStrings &SQL, const QString &ANameTable, TDataSet &AColumn, TDataSet *ADConstraint);
    // Creates the table named by the current row of TableDS.
    static bool CreateTable(const TDialogEvent &ADialogEvent, TXState AState, TDataSet &TableDS, TDataSet &ColumnDS,
                            TDataSet *ADConstraint);
    static bool DeleteTable(const TDialogEvent &ADialogEvent, TXState AState, const QString &AName);
    static QString DeleteColumnSQL(const QString &ANameTable, const QString &AName);
    static bool DeleteColumn(const TDialogEvent &ADialogEvent, TXState AState, const QString &ANameTable,
                             const QString &AName);
    // Adds (ukInsert), renames (ukModify) or changes (ukDelete) the column of the current
    // row of AColumnDS; a change the column path cannot make rebuilds the table through a
    // temporary table, and AllColumnsUseTmpTable then stays true for the table's later
    // columns. The original table is dropped only when the copy kept every row.
    static bool UpdateColumn(const TDialogEvent &ADialogEvent, TXState AState, const QString &ANameTable,
                             TDataSet &AColumnDS, TDataSet &OldColumnDS, TDataSet &ADConstraintDS,
                             TUpdateKind AUpdateKind, bool &AllColumnsUseTmpTable);
    // Copies Id, Name, Type, Length, LengthDefault, AllowNull and IsIdentity of the current
    // row of AColumnDS into the current row of ColumnDS and posts it.
    static void UpdateColumn(TDataSet &ColumnDS, TDataSet &AColumnDS);
    static QString RenameObjectSQL(const QString &OldName, const QString &NewName, const QString &ANameTable,
                                   const QString &ObjectType);
    // The text adding the constraint or index of AConstraintDS's current row, with its
    // columns from ANestedDS (for an index and a foreign key's own columns from its current
    // row, otherwise from its first) and, for a key, the index of ANestedHelper.
    static QString AddConstraintSQL(TConstraintType AType, const QString &ANameTable, TDataSet &AConstraintDS,
                                    TDataSet &ANestedDS, TDataSet *ANestedHelper);
    static bool AddConstraint(const TDialogEvent &ADialogEvent, TXState AState, const QString &ANameTable,
                              const QString &AName, const QString &ASQL);
    static bool DeleteConstraint(const TDialogEvent &ADialogEvent, TXState AState, const QString &ANameTable,
                                 const QString &AName, TConstraintType AType);
    // True when the transaction-check switch is off, else when the marker row of
    // HotelSetup reads 1 on AState (a query that fails reads false).
    static bool IsTransactionStateInSync(TXState AState);
    // Writes the marker (when Value is false, or AState is in a transaction) and sets the
    // transaction-check switch to Value.
    static void UpdateInTransaction(TXState AState, bool Value);
    // The statistics of the user tables, read on the first caller's state into the query's
    // client data set (open) and kept for the process; UpdateColumn reads it again, on its
    // own state, after dropping a statistic.
    static TMSSQLRDBFX *IndexStatistic(TXState AState);

    // Sets the query counting the constraints named :Name of kind :ConstraintType.
    void DeleteConstraintSQL();
    void SelectIndexColumnStatisticList();

    // ---- scripts, objects, options, jobs, sessions --------------------------------------

    // Sends Script batch by batch (batches separated by "GO" lines). True when every batch
    // ran or its failure was ignored by the caller's answer; false when nothing was sent or
    // a failure was swallowed without a question. A transaction rolled back by the server
    // stops the run with an exception.
    static bool ExecFileScript(const TDialogEvent &ADialogEvent, TXState AState, const TStrings &Script,
                               const QString &AFileName);
    // The names (upper case) of the scripts that have run; creates ScriptsOnce when missing.
    static void MakeScriptList(TXState AState, TStrings &AStringList);
    static void SaveScriptDoneOnce(TXState AState, const QString &AFileName);
    // Records the entries beginning with ":" (the name after it).
    static void SaveScriptList(TXState AState, const TStrings &AStringList);
    static bool DeleteDbObject(const TDialogEvent &ADialogEvent, TXState AState, const QString &AName,
                               const QString &APath, const QString &ASQL);
    static QString DeleteSPObjectSQL(const QString &ANameObject);
    static QString DeleteUDFObjectSQL(const QString &ANameObject);
    static QString DeleteViewObjectSQL(const QString &ANameObject);
    static void RecompileObject(TXState AState, const QString &AValue);
    static QString EnableAllTriggersSQL(bool Enabled);
    static bool HandleTriggers(const TDialogEvent &ADialogEvent, TXState AState, bool Enabled);
    static void UpdateSetOptions(TXState AState);
    static void UpdateCompatibilityMode(TXState AState);
    static void UpdateSingleMode(TXState AState, bool Value);
    // A query that cannot run reads as single-user mode.
    static bool GetSingleMode(TXState AState);
    static bool GetContainment(TXState AState);
    static bool GetIsDemoDb(TXState AState);
    // The server's release ("2008 R2", "2019"); empty on the embedded database, which has no
    // server version.
    static QString GetMSSQLVersion(TXState AState);
    // The server's product version; AVersion unchanged on the embedded database and when
    // the server gives no row.
    static TVersionNumber GetMSSQLVersionNew(TXState AState, const TVersionNumber &AVersion = {});
    static bool IsSQLJobExisting(const QString &ASQLJobID, TXState AState);
    static bool IsSQLJobRunning(const QString &AJobID, TXState AState);
    static void DisconnectDbAllSessions(TXState AState, const QString &ADatabaseName, int32_t SkipSpid);

    // The programmable objects of the given kinds, grouped as functions, views, procedures,
    // then inline functions and triggers, each group by name. The set must not be empty.
    void SelectObjects(TDbObjectTypeSet ADbObjectTypeSet);
    void SelectObjectText();
    void SelectTriggers();
    void SelectMode();
    void SelectContainment(const QString &ADbName);
    void SelectIsDemoDb();
    void SelectVersion();
    void SelectVersionNew();
    void SelectBackupJob(const QString &LBackupJobId);

    // ---- catalogue queries ----------------------------------------------------------------

    void SelectTableList();
    void SelectTableColumnList();
    void SelectIndexColumnList();
    void SelectPkey(const QString &ATableName);
    void SelectPkey();
    void SelectFkey(const QString &ATableName);
    void SelectFkey();
    void SelectDefaultConstraint(const QString &ATableName);
    void SelectDefaultConstraint();
    void SelectConstraintIsDisabled(const QString &AName);
    void SelectConstraintIsDisabled();
    void SelectConstraintIsForReplication(const QString &AName);
    void SelectConstraintIsForReplication();

    // The cached lookups: one prepared query each, kept for the process and run on the
    // state given to each call. The returned queries belong to the cache.
    static TMSSQLRDBFX *GetPrimaryKey(const QString &ATableName, TXState AState);
    static TMSSQLRDBFX *GetForeignKey(const QString &ATableName, TXState AState);
    static TMSSQLRDBFX *GetDefaultConstraint(const QString &ATableName, TXState AState);
    static bool GetConstraintIsDisabled(const QString &AName, TXState AState);
    // True unless the constraint is marked not for replication (also for a name that is no
    // constraint).
    static bool GetConstraintIsForReplication(const QString &AName, TXState AState);

    // Frees the statistics snapshot and the cached lookups (the unit's shutdown), and sets
    // the switches as at start-up: ignore-all off, transaction check on.
    static void ReleaseProcessState();

private:
    // Puts a catalogue text into the query's three parts.
    void SetQueryText(const TRDBFXQueryText &AText);
    // Whether the database lists tables to leave out (_DizExcludeTable).
    static bool ExcludeTablesExist();
};

namespace RDBFX {

// Shutdown frees the cached catalogue queries and the statistics snapshot before the
// states they run on go.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization() {}
    static void Finalization() { TMSSQLRDBFX::ReleaseProcessState(); }
};

} // namespace RDBFX
