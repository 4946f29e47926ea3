#pragma once

#include "platform/core/Component.h"
#include "platform/data/ClientDataSet.h"

#include <functional>
#include <memory>
#include <vector>

enum class TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

enum class TProviderOption {
    poFetchBlobsOnDemand, poFetchDetailsOnDemand, poIncFieldProps, poCascadeDeletes,
    poCascadeUpdates, poReadOnly, poAllowMultiRecordUpdates, poDisableInserts, poDisableEdits,
    poDisableDeletes, poNoReset, poAutoRefresh, poPropogateChanges, poAllowCommandText,
    poRetainServerOrder, poUseQuoteChar
};
using TProviderOptions = Set<TProviderOption>;

class TDataSetProvider;

// Writes changes to where the source data set's rows came from (the SQL resolver writes
// statements over the source's connection).
class TResolver
{
public:
    virtual ~TResolver() = default;
    // Starts the unit of work (its own transaction when none is open).
    virtual void BeginUpdate(TDataSetProvider &) {}
    // Ends it: commit when every failure was within the allowed number, else roll back.
    virtual void EndUpdate(TDataSetProvider &, bool commit) { (void)commit; }
    // Writes the change packet's current record; raises (EDatabaseError or any
    // Exception) when it fails.
    virtual void ApplyRecord(TDataSetProvider &provider, TClientDataSet &delta, TUpdateKind kind) = 0;
};

// One change that failed to apply.
struct TUpdateError
{
    int RecNo = 0; // position of the change in the packet, from 1
    TUpdateKind Kind = TUpdateKind::ukModify;
    QString Message;
    int ErrorCode = 0;
};

struct TApplyResult
{
    std::vector<TUpdateError> Errors;
    bool Committed = false;
};

using TUpdateRecordEvent =
    std::function<void(TObject *sender, TDataSet *sourceDS, TClientDataSet *deltaDS, TUpdateKind updateKind)>;
using TBeforeUpdateRecordEvent = std::function<void(TObject *sender, TDataSet *sourceDS, TClientDataSet *deltaDS,
                                                    TUpdateKind updateKind, bool &applied)>;
using TGetTableNameEvent = std::function<void(TObject *sender, TDataSet *dataSet, QString &tableName)>;

// Hands the rows of a source data set to client data sets and writes their changes back
// through a resolver.
class TDataSetProvider : public TComponent
{
    ORVANTA_CLASS(TDataSetProvider)
public:
    explicit TDataSetProvider(TComponent *owner = nullptr);
    ~TDataSetProvider() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    TProviderOptions Options() const { return m_options; }
    void SetOptions(TProviderOptions options) { m_options = options; }
    TUpdateMode UpdateMode() const { return m_updateMode; }
    void SetUpdateMode(TUpdateMode mode) { m_updateMode = mode; }
    TResolver *Resolver() const { return m_resolver.get(); }
    void SetResolver(std::unique_ptr<TResolver> resolver) { m_resolver = std::move(resolver); }

    TBeforeUpdateRecordEvent BeforeUpdateRecord;
    TUpdateRecordEvent AfterUpdateRecord;
    TGetTableNameEvent OnGetTableName;
    // The table the changes go to: OnGetTableName's answer, else empty.
    QString TableName() const;

    // The column definitions the source offers: its data and internal-calc fields, with
    // their provider flags. Opens the source for it when closed, and closes it again.
    void GetFieldDefs(TFieldDefs &target);
    // Reads every row of the source (definitions first, then the rows in the source's
    // order, without moving its cursor) into Sink. Opens the source when closed and
    // closes it again afterwards.
    void FetchRows(TFieldDefs &target, const std::function<void(const QList<Variant> &)> &sink);

    // Applies a change packet record by record, in order, inside one unit of work of the
    // resolver. A failure counts as an error; after more than MaxErrors errors (-1: no
    // limit) the run stops and the unit of work is rolled back, else committed.
    virtual TApplyResult ApplyUpdates(TClientDataSet &delta, int maxErrors);

    // The fields that find the changed record's row: with upWhereKeyOnly those flagged
    // pfInKey; with upWhereAll those flagged pfInWhere; with upWhereChanged the key fields
    // and the changed pfInWhere fields.
    std::vector<TField *> WhereFields(TClientDataSet &delta) const;
    // The fields a change writes: pfInUpdate fields, for a modification only the changed
    // ones, for an insert only those with a value.
    std::vector<TField *> UpdateFields(TClientDataSet &delta, TUpdateKind kind) const;

protected:
    // Before and after each record; an override calls the base, which fires the event.
    virtual void DoBeforeUpdateRecord(TDataSet *sourceDS, TClientDataSet *deltaDS, TUpdateKind kind, bool &applied);
    virtual void DoAfterUpdateRecord(TDataSet *sourceDS, TClientDataSet *deltaDS, TUpdateKind kind);
    void Notification(TComponent *component, TOperation operation) override;

private:
    void CheckDataSet() const;

    TDataSet *m_dataSet = nullptr;
    TProviderOptions m_options;
    TUpdateMode m_updateMode = TUpdateMode::upWhereAll;
    std::unique_ptr<TResolver> m_resolver;
};
