#pragma once

#include "platform/data/DataSet.h"

#include <memory>

class TDataSetProvider;

enum class TUpdateKind { ukModify, ukInsert, ukDelete };

// What the reconcile-error handler answers for a change that failed to apply:
// raSkip       keep the change in the log (the default without a handler)
// raAbort      keep it and every later failed change; stop asking
// raMerge      take the change as applied (drop it from the log, keep the values)
// raCorrect    keep the change in the log
// raCancel     undo the change in the data set
// raRefresh    undo the change in the data set
enum class TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

// The failure of one change while applying.
class EReconcileError : public EDatabaseError
{
    ORVANTA_CLASS(EReconcileError)
public:
    explicit EReconcileError(const QString &message = QString(), int errorCode = 0)
        : EDatabaseError(message), m_errorCode(errorCode)
    {
    }
    int ErrorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};

enum class TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
using TIndexOptions = Set<TIndexOption>;

// A named index of a client data set: key fields ";"-separated; DescFields and
// CaseInsFields name the key fields that sort descending or without regard to case.
struct TIndexDef
{
    QString Name;
    QString Fields;
    TIndexOptions Options;
    QString DescFields;
    QString CaseInsFields;
};

class TClientDataSet;
// Called for each change that failed to apply, with the change packet positioned on it.
using TReconcileErrorEvent = std::function<void(TClientDataSet &dataSet, EReconcileError &error,
                                                TUpdateKind updateKind, TReconcileAction &action)>;

// An in-memory data set that logs its changes: every insert, modification and delete
// is kept with the values before it until the log is applied (ApplyUpdates), merged
// (MergeChangeLog) or undone (CancelUpdates). Its rows come from a provider (when it
// opens), from CreateDataSet, or from another client data set whose rows it shares
// (CloneCursor: own position, filter and index over the same rows).
class TClientDataSet : public TDataSet
{
    ORVANTA_CLASS(TClientDataSet)
public:
    explicit TClientDataSet(TComponent *owner = nullptr);
    ~TClientDataSet() override;

    // Creates empty rows with the columns of FieldDefs (or, without definitions, of the
    // persistent fields) and opens.
    void CreateDataSet();
    // Drops every row and the change log.
    void EmptyDataSet();
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }

    // --- change log ---
    bool LogChanges() const { return m_logChanges; }
    void SetLogChanges(bool value);
    // The number of changed rows in the log (a row inserted and then deleted leaves none).
    int ChangeCount() const;
    // The change packet: one row per changed row, in the order of the first change, with
    // its UpdateStatus; fields give OldValue and NewValue. Null when nothing changed.
    std::unique_ptr<TClientDataSet> Delta() const;
    void CancelUpdates();
    void MergeChangeLog();
    // Undoes the changes of the current row; false when it has none.
    bool RevertRecord();

    // Posts a pending edit or insert and applies the change log through the provider,
    // record by record in log order, allowing MaxErrors failures (-1: any number). Each
    // failed change goes to OnReconcileError. When the provider committed, the applied
    // changes are merged into the data; when it rolled back, nothing was written and the
    // applied changes stay in the log. Returns the number of failed changes.
    virtual int ApplyUpdates(int maxErrors);
    TReconcileErrorEvent OnReconcileError;

    // --- provider ---
    // The provider: the one set directly, else the component named ProviderName among
    // the owner's components.
    TDataSetProvider *Provider() const;
    void SetProvider(TDataSetProvider *provider);
    const QString &ProviderName() const { return m_providerName; }
    void SetProviderName(const QString &name) { m_providerName = name; }

    // --- indexes ---
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    // An ascending, case-sensitive order by the named fields ("" for the natural order).
    void SetIndexFieldNames(const QString &names);
    const QString &IndexName() const { return m_indexName; }
    void SetIndexName(const QString &name);
    void AddIndex(const QString &name, const QString &fields, TIndexOptions options = {},
                  const QString &descFields = QString(), const QString &caseInsFields = QString());
    void DeleteIndex(const QString &name);
    const std::vector<TIndexDef> &IndexDefs() const { return m_indexDefs; }

    // Links the data set to a data-set field of a master: opening shows the rows nested
    // in the master's active row, and the data set follows the master as it moves.
    TDataSetField *DataSetField() const { return m_dataSetField; }
    void SetDataSetField(TDataSetField *field);

    // Shares the rows of Source and opens over them. Reset: start with no filter and
    // no index; otherwise, unless KeepSettings, take Source's filter, index and
    // read-only setting.
    void CloneCursor(TClientDataSet *source, bool reset, bool keepSettings = false);

protected:
    void InternalOpen() override;
    void InternalRefresh() override;
    void InitFieldDefs() override;
    bool GetCanModify() const override { return !m_readOnly; }
    void Notification(TComponent *component, TOperation operation) override;

private:
    void ApplyIndex();
    // Undoes the change of one row (any status).
    void UndoRow(int row);
    // Drops one row's change from the log, keeping the values.
    void MergeRow(int row);

    friend class TDataSetField;

    bool m_readOnly = false;
    bool m_logChanges = true;
    TDataSetField *m_dataSetField = nullptr;
    TDataSetProvider *m_provider = nullptr;
    QString m_providerName;
    QString m_indexFieldNames;
    QString m_indexName;
    std::vector<TIndexDef> m_indexDefs;
};
