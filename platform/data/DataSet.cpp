#include "platform/data/DataSet.h"

#include "platform/data/DataSetRows.h"

TDataSet::TDataSet(TComponent *owner) : TComponent(owner), m_fieldDefs(this)
{
}

TDataSet::~TDataSet()
{
    // Closed without events: handlers may belong to objects already gone.
    m_state = TDataSetState::dsInactive;
    m_rows.reset();
    const std::vector<TField *> fields = m_fields;
    for (TField *field : fields) {
        field->m_dataSet = nullptr;
        delete field;
    }
    m_fields.clear();
}

void TDataSet::DatabaseError(const QString &message) const
{
    const QString name = Name();
    throw EDatabaseError(name.isEmpty() ? message : name + QStringLiteral(": ") + message);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckInactive() const
{
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

// --- open and close -------------------------------------------------------------------

void TDataSet::SetActive(bool value)
{
    if (value == Active())
        return;
    if (!value) {
        DoBeforeClose();
        SetState(TDataSetState::dsInactive);
        m_rows.reset();
        m_view.clear();
        m_pos = -1;
        m_currentRow = -1;
        CurrentRowChanged();
        InternalClose();
        DestroyDefaultFields();
        m_dataSetFields.clear();
        m_hasCalcFields = false;
        for (TField *field : m_fields)
            field->m_column = -1;
        NotifyObservers(TDataEvent::deLayoutChange);
        DoAfterClose();
        return;
    }

    DoBeforeOpen();
    m_opening = true;
    m_fetchBound = false;
    try {
        if (m_pendingRows) {
            AdoptRows(std::move(m_pendingRows));
        } else {
            m_rows = std::make_shared<TDataSetRows>();
            InternalOpen();
        }
        BindFields();
    } catch (...) {
        m_opening = false;
        m_rows.reset();
        m_pendingRows.reset();
        DestroyDefaultFields();
        m_dataSetFields.clear();
        m_hasCalcFields = false;
        for (TField *field : m_fields)
            field->m_column = -1;
        throw;
    }
    m_opening = false;
    m_viewVersion = 0;
    m_currentRow = -1;
    m_pos = -1;
    m_state = TDataSetState::dsBrowse;
    EnsureView();
    MoveTo(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deLayoutChange);
    DoAfterOpen();
    if (!m_view.empty())
        DoAfterScroll();
}

void TDataSet::OpenWithRows(std::shared_ptr<TDataSetRows> rows)
{
    CheckInactive();
    m_pendingRows = std::move(rows);
    try {
        Open();
    } catch (...) {
        m_pendingRows.reset();
        throw;
    }
}

void TDataSet::AdoptRows(std::shared_ptr<TDataSetRows> rows)
{
    m_rows = std::move(rows);
    if (!m_rows->ColumnsDefined)
        return;
    m_fieldDefs.Clear();
    for (const TDataSetColumn &column : m_rows->Columns) {
        if (column.Kind == TFieldKind::fkCalculated)
            continue;
        TFieldDef &def = m_fieldDefs.Add(column.Name, column.DataType, column.Size, column.Required);
        def.InternalCalcField = column.Kind == TFieldKind::fkInternalCalc;
        if (column.ChildDefs)
            def.ChildDefs().Assign(*column.ChildDefs);
    }
}

void TDataSet::UpdateFieldDefs()
{
    if (!Active())
        InitFieldDefs();
}

void TDataSet::AppendFetchedRow(const TFetchedCells &cells)
{
    if (!m_rows || !m_opening)
        DatabaseError(QStringLiteral("Rows can only be added while the dataset opens"));
    if (!m_fetchBound) {
        BindFields();
        m_fetchBound = true;
    }
    TRowStore &store = m_rows->Store;
    TFetchedRow row(store, store.AddRow(), m_fieldDefs.Count());
    cells.WriteTo(row);
    m_rows->Order.push_back(row.Row());
    m_rows->Touch();
}

void TDataSet::AppendFetchedRow(const QList<Variant> &values)
{
    AppendFetchedRow(TFetchedValues(values));
}

void TDataSet::ClearRows()
{
    if (m_rows)
        m_rows->ClearRows();
}

void TDataSet::InternalRefresh()
{
    ClearRows();
    m_opening = true;
    m_fetchBound = false;
    try {
        InternalOpen();
    } catch (...) {
        m_opening = false;
        throw;
    }
    m_opening = false;
}

// --- fields ---------------------------------------------------------------------------

void TDataSet::FieldAdded(TField *field)
{
    m_fields.push_back(field);
}

void TDataSet::FieldRemoved(TField *field)
{
    std::erase(m_fields, field);
    std::erase(m_dataSetFields, field);
}

TField *TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_fields[static_cast<size_t>(index)];
}

TField *TDataSet::FindField(const QString &name) const
{
    // Names equal without regard to case have the same length (case folding maps one
    // UTF-16 unit to one): the length passes over most fields, and a name given in the
    // field's own spelling is found by the plain comparison, which costs far less.
    for (TField *field : m_fields) {
        const QString &fieldName = field->FieldName();
        if (fieldName.size() == name.size()
            && (fieldName == name || fieldName.compare(name, Qt::CaseInsensitive) == 0))
            return field;
    }
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    if (TField *field = FindField(name))
        return field;
    DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

std::vector<TField *> TDataSet::FieldList(const QString &names) const
{
    std::vector<TField *> fields;
    for (const QString &name : names.split(u';'))
        fields.push_back(FieldByName(name.trimmed()));
    return fields;
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (TField *field : m_fields)
        names.append(field->FieldName());
    return names;
}

Variant TDataSet::FieldValues(const QString &names) const
{
    const std::vector<TField *> fields = FieldList(names);
    if (fields.size() == 1)
        return fields.front()->Value();
    QList<Variant> values;
    for (TField *field : fields)
        values.append(field->Value());
    return VarArrayOf(values);
}

void TDataSet::SetFieldValues(const QString &names, const Variant &value)
{
    const std::vector<TField *> fields = FieldList(names);
    if (fields.size() == 1) {
        fields.front()->SetValue(value);
        return;
    }
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->SetValue(value[VarArrayLowBound(value) + static_cast<int>(i)]);
}

void TDataSet::CreateDefaultFields()
{
    for (int i = 0; i < m_fieldDefs.Count(); ++i) {
        const TFieldDef &def = m_fieldDefs[i];
        TField *field = CreateFieldOfType(def.DataType, this);
        if (!field)
            DatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(def.Name));
        field->SetFieldName(def.Name);
        field->SetSize(def.Size);
        field->SetRequired(def.Required);
        field->SetPrecision(def.Precision);
        field->SetProviderFlags(def.ProviderFlags);
        if (def.InternalCalcField)
            field->m_fieldKind = TFieldKind::fkInternalCalc;
        field->m_dataSet = this;
        m_fields.push_back(field);
    }
    m_defaultFields = true;
}

void TDataSet::DestroyDefaultFields()
{
    if (!m_defaultFields)
        return;
    m_defaultFields = false;
    const std::vector<TField *> fields = m_fields;
    m_fields.clear();
    for (TField *field : fields) {
        field->m_dataSet = nullptr;
        delete field;
    }
}

void TDataSet::BindFields()
{
    TDataSetRows &rows = *m_rows;
    if (m_fields.empty())
        CreateDefaultFields();
    auto columnOf = [&rows](const QString &name) {
        for (size_t i = 0; i < rows.Columns.size(); ++i)
            if (rows.Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    };
    if (!rows.ColumnsDefined) {
        rows.AddColumns(m_fieldDefs);
        for (TField *field : m_fields) {
            const bool computed = field->FieldKind() == TFieldKind::fkCalculated
                                  || field->FieldKind() == TFieldKind::fkInternalCalc;
            if (computed && columnOf(field->FieldName()) < 0)
                rows.Columns.push_back({field->FieldName(), field->DataType(), field->Size(), false,
                                        field->FieldKind(), nullptr});
        }
        rows.FinishColumns();
    }
    m_hasCalcFields = false;
    m_dataSetFields.clear();
    for (TField *field : m_fields) {
        if (field->FieldKind() == TFieldKind::fkLookup || field->FieldKind() == TFieldKind::fkAggregate) {
            field->m_column = -1;
            continue;
        }
        field->m_column = columnOf(field->FieldName());
        if (field->m_column < 0)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(field->FieldName()));
        m_hasCalcFields = m_hasCalcFields || field->FieldKind() == TFieldKind::fkCalculated
                          || field->FieldKind() == TFieldKind::fkInternalCalc;
        if (auto *dataSetField = dynamic_cast<TDataSetField *>(field))
            m_dataSetFields.push_back(dataSetField);
    }
}

std::shared_ptr<TDataSetRows> TDataSet::NestedRows(const TDataSetField &field)
{
    const int row = ActiveRow();
    if (row < 0 || field.m_column < 0)
        return nullptr;
    TDataSetRows &rows = *m_rows;
    TRowStore &store = rows.Store;
    if (!store.IsNull(row, field.m_column))
        return rows.Nested[static_cast<size_t>(store.GetObject(row, field.m_column).ToInt64())];
    auto nested = std::make_shared<TDataSetRows>();
    if (const auto &childDefs = rows.Columns[static_cast<size_t>(field.m_column)].ChildDefs)
        nested->AddColumns(*childDefs);
    nested->FinishColumns();
    rows.Nested.push_back(nested);
    store.Set(row, field.m_column, Variant(static_cast<int64_t>(rows.Nested.size() - 1)));
    return nested;
}

void TDataSet::CurrentRowChanged()
{
    for (TDataSetField *field : m_dataSetFields)
        if (field->m_nested)
            field->Follow();
    CalculateFields();
}

// --- values ---------------------------------------------------------------------------

int TDataSet::ActiveRow() const
{
    switch (m_state) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        return m_editRow;
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
        return m_calcRow;
    case TDataSetState::dsInactive:
        return -1;
    default:
        return CurrentRow();
    }
}

Variant TDataSet::ReadValue(int row, const TField &field) const
{
    if (row < 0 || !m_rows)
        return Null();
    if (field.FieldKind() == TFieldKind::fkLookup)
        return LookupValue(row, field);
    if (field.m_column < 0 || field.DataType() == TFieldType::ftDataSet)
        return Null();
    return m_rows->Store.Get(row, field.m_column);
}

const TRowStore *TDataSet::StoredCell(const TField &field, int &row) const
{
    if (!m_rows || field.m_column < 0)
        return nullptr;
    row = ActiveRow();
    return row < 0 ? nullptr : &m_rows->Store;
}

Variant TDataSet::LookupValue(int row, const TField &field) const
{
    TDataSet *lookup = field.LookupDataSet();
    if (!lookup || !lookup->Active() || field.KeyFields().isEmpty())
        return Null();
    QList<Variant> keys;
    for (TField *keyField : FieldList(field.KeyFields()))
        keys.append(ReadValue(row, *keyField));
    const int found = lookup->FindRow(lookup->FieldList(field.LookupKeyFields()), keys, {});
    if (found < 0)
        return Null();
    return lookup->ReadValue(lookup->m_view[static_cast<size_t>(found)],
                             *lookup->FieldByName(field.LookupResultField()));
}

void TDataSet::WriteValue(TField &field, const Variant &value)
{
    const TFieldKind kind = field.FieldKind();
    const bool computed = kind == TFieldKind::fkCalculated || kind == TFieldKind::fkInternalCalc;
    int row = -1;
    switch (m_state) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        row = m_editRow;
        break;
    case TDataSetState::dsCalcFields:
        if (computed)
            row = m_calcRow;
        break;
    case TDataSetState::dsBrowse:
        if (kind == TFieldKind::fkInternalCalc)
            row = CurrentRow();
        break;
    default:
        break;
    }
    if (row < 0 && m_state == TDataSetState::dsBrowse && kind == TFieldKind::fkInternalCalc)
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (row < 0)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (m_state != TDataSetState::dsCalcFields && !field.CanModify())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.DisplayLabel()));
    if (field.m_column < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.DisplayLabel()));
    m_rows->Store.Set(row, field.m_column, value);
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert) {
        m_modified = true;
        if (kind == TFieldKind::fkData)
            CalculateFields();
    }
    NotifyObservers(TDataEvent::deRecordChange);
}

Variant TDataSet::OldValueOf(const TField &field) const
{
    int row = m_state == TDataSetState::dsEdit ? m_currentRow : CurrentRow();
    if (m_state == TDataSetState::dsInsert || row < 0 || field.m_column < 0)
        return Null();
    if (m_rows->StatusOf(row) == TUpdateStatus::usInserted)
        return Null();
    const int original = m_rows->OriginalOf(row);
    return m_rows->Store.Get(original >= 0 ? original : row, field.m_column);
}

bool TDataSet::NewValueUnchanged(const TField &field) const
{
    if (!m_rows || !m_rows->IsDelta || field.m_column < 0)
        return false;
    const int row = CurrentRow();
    const int original = m_rows->OriginalOf(row);
    return row >= 0 && m_rows->StatusOf(row) == TUpdateStatus::usModified && original >= 0
           && m_rows->Store.SameValue(row, original, field.m_column);
}

void TDataSet::WriteNewValue(const TField &field, const Variant &value)
{
    const int row = m_state == TDataSetState::dsBrowse ? CurrentRow() : -1;
    if (!m_rows || !m_rows->IsDelta || row < 0 || field.m_column < 0)
        DatabaseError(QStringLiteral("A new value can only be given to a record of a change packet"));
    m_rows->Store.Set(row, field.m_column, value);
    m_rows->MarkRevised(row);
}

void TDataSet::CalculateFields()
{
    if (!m_hasCalcFields)
        return;
    const int row = ActiveRow();
    if (row < 0)
        return;
    const TDataSetState saved = m_state;
    const int savedRow = m_calcRow;
    m_state = TDataSetState::dsCalcFields;
    m_calcRow = row;
    try {
        DoOnCalcFields();
    } catch (...) {
        m_state = saved;
        m_calcRow = savedRow;
        throw;
    }
    m_state = saved;
    m_calcRow = savedRow;
}

void TDataSet::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    if ((m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert) && m_editRow >= 0) {
        if (m_rows)
            m_rows->ReleaseScratch(m_editRow);
        m_editRow = -1;
    }
    m_state = state;
    m_modified = false;
    NotifyObservers(TDataEvent::deUpdateState);
}

// --- events ---------------------------------------------------------------------------

namespace {
void Fire(const TDataSetNotifyEvent &event, TDataSet &dataSet)
{
    if (event)
        event(dataSet);
}
} // namespace

void TDataSet::DoAfterCancel() { Fire(AfterCancel, *this); }
void TDataSet::DoAfterClose() { Fire(AfterClose, *this); }
void TDataSet::DoAfterDelete() { Fire(AfterDelete, *this); }
void TDataSet::DoAfterEdit() { Fire(AfterEdit, *this); }
void TDataSet::DoAfterInsert() { Fire(AfterInsert, *this); }
void TDataSet::DoAfterOpen() { Fire(AfterOpen, *this); }
void TDataSet::DoAfterPost() { Fire(AfterPost, *this); }
void TDataSet::DoAfterRefresh() { Fire(AfterRefresh, *this); }
void TDataSet::DoAfterScroll() { Fire(AfterScroll, *this); }
void TDataSet::DoBeforeCancel() { Fire(BeforeCancel, *this); }
void TDataSet::DoBeforeClose() { Fire(BeforeClose, *this); }
void TDataSet::DoBeforeDelete() { Fire(BeforeDelete, *this); }
void TDataSet::DoBeforeEdit() { Fire(BeforeEdit, *this); }
void TDataSet::DoBeforeInsert() { Fire(BeforeInsert, *this); }
void TDataSet::DoBeforeOpen() { Fire(BeforeOpen, *this); }
void TDataSet::DoBeforePost() { Fire(BeforePost, *this); }
void TDataSet::DoBeforeRefresh() { Fire(BeforeRefresh, *this); }
void TDataSet::DoBeforeScroll() { Fire(BeforeScroll, *this); }
void TDataSet::DoOnCalcFields() { Fire(OnCalcFields, *this); }
void TDataSet::DoOnNewRecord() { Fire(OnNewRecord, *this); }

// --- controls -------------------------------------------------------------------------

void TDataSet::DisableControls()
{
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0)
        NotifyObservers(TDataEvent::deDataSetChange);
}

int TDataSet::AddDataObserver(TDataObserver observer)
{
    const int id = m_nextObserverId++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void TDataSet::RemoveDataObserver(int id)
{
    std::erase_if(m_observers, [id](const auto &entry) { return entry.first == id; });
}

void TDataSet::NotifyObservers(TDataEvent event)
{
    if (m_disableCount > 0 || m_observers.empty())
        return;
    const auto observers = m_observers;
    for (const auto &entry : observers)
        entry.second(event);
}
