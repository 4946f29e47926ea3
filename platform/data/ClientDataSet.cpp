/*
 * Keeps a dataset's rows in memory together with a log of the rows changed since the last merge,
 * and sends that log to a provider on request. Rows come from the provider, from an empty store
 * made by CreateDataSet, from the master's current record through a TDataSetField, or from another
 * dataset by CloneCursor. Delta turns the log into a packet, ApplyUpdates passes it to the
 * provider, and each logged row is then merged, undone or left pending through MergeRow and
 * UndoRow. Code that changes the log must afterwards call Touch and Resync on its own, as the two
 * row helpers do neither.
 */
#include "platform/data/ClientDataSet.h"

#include "platform/data/DataSetProvider.h"
#include "platform/data/DataSetRows.h"

#include <algorithm>
#include <exception>

TClientDataSet::TClientDataSet(TComponent *owner) : TDataSet(owner)
{
}

// The field holds a plain pointer to this dataset, so it is cleared here; this also covers the
// case where the field's own destructor is what deletes the dataset.
TClientDataSet::~TClientDataSet()
{
    SetProvider(nullptr);
    if (m_dataSetField) {
        m_dataSetField->m_nested = nullptr;
        RemoveFreeNotification(m_dataSetField);
    }
}

void TClientDataSet::Notification(TComponent *component, TOperation operation)
{
    TDataSet::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_provider)
        m_provider = nullptr;
    if (operation == TOperation::opRemove && component == m_dataSetField)
        m_dataSetField = nullptr;
}

// Makes this dataset the one that shows the field's nested rows, or detaches it when field is
// null. The dataset must be closed, because InternalOpen picks the source of its rows from this
// link.
void TClientDataSet::SetDataSetField(TDataSetField *field)
{
    if (field == m_dataSetField)
        return;
    CheckInactive();
    if (m_dataSetField) {
        m_dataSetField->m_nested = nullptr;
        RemoveFreeNotification(m_dataSetField);
    }
    m_dataSetField = field;
    if (!field)
        return;
    // A dataset the field made for itself is replaced. Its destructor sets field->m_nested to
    // null, so the new pointer must be stored after the delete, not before.
    if (field->m_nested && field->m_ownsNested)
        delete field->m_nested;
    field->m_nested = this;
    field->m_ownsNested = false;
    // Forgetting the rows shown last makes the next Follow compare against nothing left over from
    // the previous dataset.
    field->m_shownRows = nullptr;
    FreeNotification(field);
}

// --- nested rows ----------------------------------------------------------------------

TDataSetField::TDataSetField(TComponent *owner, TFieldType dataType) : TField(owner, dataType)
{
}

// An owned nested dataset goes with the field; one attached from outside survives and only loses
// its link back.
TDataSetField::~TDataSetField()
{
    if (m_nested && m_ownsNested) {
        delete m_nested;
    } else if (m_nested) {
        m_nested->m_dataSetField = nullptr;
        RemoveFreeNotification(m_nested);
    }
}

void TDataSetField::Notification(TComponent *component, TOperation operation)
{
    TField::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_nested)
        m_nested = nullptr;
}

// Creates the nested dataset on first use, owned by the field, unless SetDataSetField attached one
// before. Each call also brings it to the master's current record, so the result may be open or
// closed.
TClientDataSet *TDataSetField::NestedDataSet()
{
    if (!m_nested) {
        m_nested = new TClientDataSet(this);
        m_ownsNested = true;
        m_nested->SetLogChanges(false);
        m_nested->m_dataSetField = this;
    }
    Follow();
    return m_nested;
}

std::shared_ptr<TDataSetRows> TDataSetField::CurrentRows() const
{
    TDataSet *master = DataSet();
    return master && master->Active() ? master->NestedRows(*this) : nullptr;
}

// Reopens the nested dataset only when the master's current rows object is a different one,
// compared by address. While it is open on the same rows nothing happens, so its position is kept.
// With no rows to show, for instance when the master is closed, it is left closed.
void TDataSetField::Follow()
{
    std::shared_ptr<TDataSetRows> rows = CurrentRows();
    if (m_nested->Active() && rows.get() == m_shownRows)
        return;
    m_nested->Close();
    m_shownRows = rows.get();
    if (rows)
        static_cast<TDataSet *>(m_nested)->OpenWithRows(std::move(rows));
}

// A provider set directly wins over the name. The name is looked up among the owner's components
// on each call and not cached, and a component of another class counts as no provider.
TDataSetProvider *TClientDataSet::Provider() const
{
    if (m_provider)
        return m_provider;
    if (m_providerName.isEmpty() || !Owner())
        return nullptr;
    return dynamic_cast<TDataSetProvider *>(Owner()->FindComponent(m_providerName));
}

void TClientDataSet::SetProvider(TDataSetProvider *provider)
{
    ReplaceReference(m_provider, provider);
}

// --- rows -----------------------------------------------------------------------------

void TClientDataSet::InternalOpen()
{
    if (m_dataSetField) {
        std::shared_ptr<TDataSetRows> rows = m_dataSetField->CurrentRows();
        if (!rows)
            DatabaseError(QStringLiteral("The master of a nested dataset has no current record"));
        // Recorded so that a later Follow sees these rows as already shown and does not close and
        // reopen the dataset.
        m_dataSetField->m_shownRows = rows.get();
        AdoptRows(std::move(rows));
        return;
    }
    TDataSetProvider *provider = Provider();
    if (!provider)
        DatabaseError(QStringLiteral("Missing data provider or data packet"));
    Rows().LogChanges = m_logChanges;
    provider->FetchRows(FieldDefs(), [this](const QList<Variant> &values) { AppendFetchedRow(values); });
}

void TClientDataSet::InternalRefresh()
{
    TDataSetProvider *provider = Provider();
    if (!provider)
        return;
    // Refreshing with a filled log is refused, since the pending changes exist only in the rows
    // held here.
    if (ChangeCount() > 0)
        DatabaseError(QStringLiteral("Must apply updates before refreshing data"));
    TDataSet::InternalRefresh();
}

void TClientDataSet::InitFieldDefs()
{
    if (TDataSetProvider *provider = Provider())
        provider->GetFieldDefs(FieldDefs());
}

void TClientDataSet::CreateDataSet()
{
    CheckInactive();
    // Existing field definitions take precedence; only when there are none are they derived from
    // the fields. Fields of a kind other than fkData are passed over and get no column.
    if (FieldDefs().Count() == 0) {
        for (int i = 0; i < FieldCount(); ++i) {
            const TField *field = Fields(i);
            if (field->FieldKind() != TFieldKind::fkData)
                continue;
            TFieldDef &def = FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
            def.Precision = field->Precision();
            def.ProviderFlags = field->ProviderFlags();
        }
    }
    auto rows = std::make_shared<TDataSetRows>();
    rows->LogChanges = m_logChanges;
    OpenWithRows(std::move(rows));
}

void TClientDataSet::EmptyDataSet()
{
    CheckActive();
    Cancel();
    ClearRows();
    Resync();
}

// --- change log -----------------------------------------------------------------------

void TClientDataSet::SetLogChanges(bool value)
{
    // The member serves the next open; the flag in the rows takes effect at once, also for clones,
    // which share the same rows object.
    m_logChanges = value;
    if (Active())
        Rows().LogChanges = value;
}

int TClientDataSet::ChangeCount() const
{
    return Active() ? static_cast<int>(Rows().Changes.size()) : 0;
}

// Builds a separate packet holding one visible record per logged row, in log order, or returns
// null when nothing changed. ApplyUpdates relies on that order: record number n of the packet is
// entry n - 1 of Changes.
std::unique_ptr<TClientDataSet> TClientDataSet::Delta() const
{
    if (ChangeCount() == 0)
        return nullptr;
    const TDataSetRows &source = Rows();
    auto rows = std::make_shared<TDataSetRows>();
    rows->Columns = source.Columns;
    std::vector<TCellKind> kinds;
    for (int column = 0; column < source.Store.ColumnCount(); ++column)
        kinds.push_back(source.Store.Kind(column));
    rows->Store.SetColumns(kinds);
    rows->ColumnsDefined = true;
    rows->IsDelta = true;
    rows->Nested = source.Nested;
    for (int row : source.Changes) {
        const TUpdateStatus status = source.StatusOf(row);
        const int original = source.OriginalOf(row);
        const int copy = rows->Store.AddRow();
        // A deleted row shows the values it had before any change.
        rows->Store.CopyFrom(copy, source.Store, status == TUpdateStatus::usDeleted && original >= 0 ? original : row);
        rows->Order.push_back(copy);
        rows->SetStatus(copy, status);
        // The old values go into a second store row that is left out of Order, so it is reachable
        // through OriginalOf but is not a record. Two modified rows thus take store rows 0 and 2
        // as records, with 1 and 3 as their originals.
        if (status == TUpdateStatus::usModified && original >= 0) {
            const int old = rows->Store.AddRow();
            rows->Store.CopyFrom(old, source.Store, original);
            rows->SetOriginal(copy, old);
        }
    }
    auto delta = std::make_unique<TClientDataSet>();
    delta->SetLogChanges(false);
    delta->OpenWithRows(std::move(rows));
    for (int i = 0; i < delta->FieldCount(); ++i) {
        TField *field = delta->Fields(i);
        if (const TField *own = FindField(field->FieldName())) {
            field->SetProviderFlags(own->ProviderFlags());
            field->SetRequired(own->Required());
        }
    }
    return delta;
}

// Puts a row back to its state before the logged change. An inserted row leaves Order, while a
// deleted one is still in Order and needs only its values and status reset. The row's entry in
// Changes stays, because callers may be iterating over that list; they must remove it themselves.
void TClientDataSet::UndoRow(int row)
{
    TDataSetRows &rows = Rows();
    const int original = rows.OriginalOf(row);
    switch (rows.StatusOf(row)) {
    case TUpdateStatus::usInserted:
        std::erase(rows.Order, row);
        break;
    case TUpdateStatus::usModified:
    case TUpdateStatus::usDeleted:
        if (original >= 0)
            rows.Store.CopyInto(row, original);
        break;
    case TUpdateStatus::usUnmodified:
        break;
    }
    rows.SetStatus(row, TUpdateStatus::usUnmodified);
    rows.SetOriginal(row, -1);
}

// Accepts the current state as the unchanged one. A deleted row leaves Order only here, and
// dropping the link to the original means UndoRow can no longer restore it. As with UndoRow, the
// caller removes the entry from Changes.
void TClientDataSet::MergeRow(int row)
{
    TDataSetRows &rows = Rows();
    if (rows.StatusOf(row) == TUpdateStatus::usDeleted)
        std::erase(rows.Order, row);
    rows.SetStatus(row, TUpdateStatus::usUnmodified);
    rows.SetOriginal(row, -1);
}

void TClientDataSet::CancelUpdates()
{
    CheckActive();
    Cancel();
    TDataSetRows &rows = Rows();
    for (auto it = rows.Changes.rbegin(); it != rows.Changes.rend(); ++it)
        UndoRow(*it);
    rows.Changes.clear();
    rows.Touch();
    Resync();
}

void TClientDataSet::MergeChangeLog()
{
    CheckBrowseMode();
    TDataSetRows &rows = Rows();
    for (int row : rows.Changes)
        MergeRow(row);
    rows.Changes.clear();
    rows.Touch();
    Resync();
}

// During an edit or insert only that unposted input is dropped; undoing an already logged change
// of the same record takes a second call. Returns false when there was nothing to revert.
bool TClientDataSet::RevertRecord()
{
    CheckActive();
    if (State() == TDataSetState::dsInsert || State() == TDataSetState::dsEdit) {
        Cancel();
        return true;
    }
    const int row = CurrentRow();
    TDataSetRows &rows = Rows();
    if (row < 0 || rows.StatusOf(row) == TUpdateStatus::usUnmodified)
        return false;
    UndoRow(row);
    std::erase(rows.Changes, row);
    rows.Touch();
    Resync();
    return true;
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    CheckBrowseMode();
    if (ChangeCount() == 0)
        return 0;
    TDataSetProvider *provider = Provider();
    if (!provider)
        DatabaseError(QStringLiteral("Missing data provider or data packet"));

    // A copy, because its positions must keep matching the packet's records until the results have
    // been worked in.
    const std::vector<int> changed = Rows().Changes;
    std::unique_ptr<TClientDataSet> delta = Delta();
    const TApplyResult result = provider->ApplyUpdates(*delta, maxErrors);

    // Rows without a reported error are merged if the provider committed and stay pending if it
    // did not. Each reported error then overrides its own row's action, with raSkip unless the
    // handler chooses otherwise.
    std::vector<TReconcileAction> actions(changed.size(), TReconcileAction::raMerge);
    if (!result.Committed)
        std::fill(actions.begin(), actions.end(), TReconcileAction::raSkip);
    // A handler that raises stops the questions; what the provider wrote is still merged
    // before the exception goes on, so that it is never applied twice.
    bool aborted = false;
    std::exception_ptr handlerFailure;
    for (const TUpdateError &error : result.Errors) {
        TReconcileAction action = TReconcileAction::raSkip;
        if (!aborted && OnReconcileError) {
            try {
                delta->SetRecNo(error.RecNo);
                EReconcileError reconcileError(error.Message, error.ErrorCode);
                OnReconcileError(*delta, reconcileError, error.Kind, action);
            } catch (...) {
                handlerFailure = std::current_exception();
                aborted = true;
                action = TReconcileAction::raSkip;
            }
        }
        if (action == TReconcileAction::raAbort) {
            aborted = true;
            action = TReconcileAction::raSkip;
        }
        // Record numbers start at 1. With Changes {7, 3, 9}, an error at RecNo 2 sets actions[1],
        // which concerns row 3.
        actions[static_cast<size_t>(error.RecNo - 1)] = action;
    }

    TDataSetRows &rows = Rows();
    const TDataSetRows &packet = delta->Rows();
    const bool propagate = provider->Options().Contains(TProviderOption::poPropogateChanges);
    for (size_t i = 0; i < changed.size(); ++i) {
        switch (actions[i]) {
        case TReconcileAction::raMerge: {
            // Values the applying gave the record (a new identity ...) come back.
            const int packetRow = delta->ViewRow(static_cast<int>(i));
            // The status has to be read before MergeRow resets it. A deleted row is about to leave
            // Order, so it takes no values back.
            if (propagate && packet.IsRevised(packetRow) && rows.StatusOf(changed[i]) != TUpdateStatus::usDeleted)
                rows.Store.CopyFrom(changed[i], packet.Store, packetRow);
            MergeRow(changed[i]);
            break;
        }
        case TReconcileAction::raCancel:
        case TReconcileAction::raRefresh:
            UndoRow(changed[i]);
            break;
        default:
            break;
        }
    }
    // Merged and undone rows are now unmodified and leave the log; skipped ones remain for the
    // next attempt. If 7 and 9 were merged and 3 was skipped, {3} is left and the call returns 1.
    std::erase_if(rows.Changes, [&rows](int row) { return rows.StatusOf(row) == TUpdateStatus::usUnmodified; });
    rows.Touch();
    Resync();
    if (handlerFailure)
        std::rethrow_exception(handlerFailure);
    return static_cast<int>(result.Errors.size());
}

// --- indexes --------------------------------------------------------------------------

void TClientDataSet::SetIndexFieldNames(const QString &names)
{
    // A field list and a named index exclude each other, so setting either one clears the other.
    m_indexFieldNames = names;
    m_indexName.clear();
    ApplyIndex();
}

void TClientDataSet::SetIndexName(const QString &name)
{
    if (!name.isEmpty()
        && std::none_of(m_indexDefs.begin(), m_indexDefs.end(),
                        [&name](const TIndexDef &def) { return def.Name.compare(name, Qt::CaseInsensitive) == 0; }))
        DatabaseError(QStringLiteral("Index '%1' not found").arg(name));
    m_indexName = name;
    m_indexFieldNames.clear();
    ApplyIndex();
}

// Replaces an index of the same name, ignoring case. If that index was the current one,
// DeleteIndex also deselects it, and it must be chosen again with SetIndexName.
void TClientDataSet::AddIndex(const QString &name, const QString &fields, TIndexOptions options,
                              const QString &descFields, const QString &caseInsFields)
{
    DeleteIndex(name);
    m_indexDefs.push_back({name, fields, options, descFields, caseInsFields});
}

void TClientDataSet::DeleteIndex(const QString &name)
{
    std::erase_if(m_indexDefs, [&name](const TIndexDef &def) { return def.Name.compare(name, Qt::CaseInsensitive) == 0; });
    if (m_indexName.compare(name, Qt::CaseInsensitive) == 0) {
        m_indexName.clear();
        ApplyIndex();
    }
}

void TClientDataSet::ApplyIndex()
{
    auto listed = [](const QString &list, const QString &name) {
        for (const QString &item : list.split(u';'))
            if (item.trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    std::vector<TSortKey> keys;
    bool unique = false;
    if (!m_indexName.isEmpty()) {
        // The result is dereferenced without a check, so a non-empty m_indexName must name an
        // existing definition. SetIndexName refuses unknown names and DeleteIndex clears the name
        // along with its definition.
        const TIndexDef &def = *std::find_if(m_indexDefs.begin(), m_indexDefs.end(), [this](const TIndexDef &d) {
            return d.Name.compare(m_indexName, Qt::CaseInsensitive) == 0;
        });
        unique = def.Options.Contains(TIndexOption::ixUnique) || def.Options.Contains(TIndexOption::ixPrimary);
        for (const QString &name : def.Fields.split(u';')) {
            TSortKey key;
            key.FieldName = name.trimmed();
            // An option on the index applies to all its fields, a list only to the fields it
            // names. Fields "A; B" with DescFields "b" sorts A ascending and B descending.
            key.Descending = def.Options.Contains(TIndexOption::ixDescending) || listed(def.DescFields, key.FieldName);
            key.CaseInsensitive =
                def.Options.Contains(TIndexOption::ixCaseInsensitive) || listed(def.CaseInsFields, key.FieldName);
            keys.push_back(key);
        }
    } else if (!m_indexFieldNames.trimmed().isEmpty()) {
        for (const QString &name : m_indexFieldNames.split(u';'))
            keys.push_back({name.trimmed(), false, false});
    }
    SetSortKeys(std::move(keys), unique);
}

// --- clones ---------------------------------------------------------------------------

void TClientDataSet::CloneCursor(TClientDataSet *source, bool reset, bool keepSettings)
{
    Close();
    if (!source || !source->Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // With reset, keepSettings has no effect. Without either flag the source's filter, indexes and
    // read-only state are taken over; with keepSettings alone this dataset's own stay.
    if (reset) {
        SetFiltered(false);
        SetFilter(QString());
        m_indexName.clear();
        m_indexFieldNames.clear();
    } else if (!keepSettings) {
        SetFilter(source->Filter());
        SetFilterOptions(source->FilterOptions());
        SetFiltered(source->Filtered());
        m_indexDefs = source->m_indexDefs;
        m_indexName = source->m_indexName;
        m_indexFieldNames = source->m_indexFieldNames;
        m_readOnly = source->m_readOnly;
    }
    ApplyIndex();
    m_logChanges = source->m_logChanges;
    // The rows object is shared, not copied, so both datasets work on the same records and the
    // same change log, while the sort keys applied above are set on each dataset separately.
    OpenWithRows(source->SharedRows());
}
