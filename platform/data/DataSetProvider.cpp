/*
 * Hands the stored columns and rows of a source data set to a caller, and plays a packet of
 * changes back through a resolver. Reading opens a closed source for the length of the call, fills
 * the definitions, then passes the rows to a callback in the same column order. Applying walks the
 * packet from its first record, runs an event before and after the write, and collects failures
 * until the allowed number is passed. The field selections at the end can depend on the packet's
 * current record, so it must be positioned before they are called.
 */
#include "platform/data/DataSetProvider.h"

namespace {

TUpdateKind UpdateKindOf(TUpdateStatus status)
{
    switch (status) {
    case TUpdateStatus::usInserted: return TUpdateKind::ukInsert;
    case TUpdateStatus::usDeleted: return TUpdateKind::ukDelete;
    // An unmodified record lands here too and is handled as a modification.
    default: return TUpdateKind::ukModify;
    }
}

// The fields whose values a provider hands on: stored columns other than nested rows.
bool Stored(const TField &field)
{
    return (field.FieldKind() == TFieldKind::fkData || field.FieldKind() == TFieldKind::fkInternalCalc)
           && field.DataType() != TFieldType::ftDataSet;
}

bool Changed(const TField &field)
{
    // Unassigned marks an unchanged field of a modified row in a change packet. Null is a
    // different value, so a field cleared to null counts as changed.
    return !VarIsEmpty(field.NewValue());
}

// Opens a closed data set for the time of one call and closes it again.
class TOpenForCall
{
public:
    // The state is noted before opening, so a source that the caller already had open stays open
    // afterwards.
    explicit TOpenForCall(TDataSet &dataSet) : m_dataSet(dataSet), m_opened(!dataSet.Active())
    {
        if (m_opened)
            m_dataSet.Open();
    }
    ~TOpenForCall()
    {
        if (m_opened)
            m_dataSet.Close();
    }
    // A copy would close the data set a second time, or while the first guard still needs it open.
    TOpenForCall(const TOpenForCall &) = delete;
    TOpenForCall &operator=(const TOpenForCall &) = delete;

private:
    TDataSet &m_dataSet;
    bool m_opened;
};

void FillFieldDefs(const TDataSet &source, TFieldDefs &target)
{
    target.Clear();
    for (int i = 0; i < source.FieldCount(); ++i) {
        const TField &field = *source.Fields(i);
        // FetchRows filters with the same test in the same field order, so value i of a row
        // belongs to definition i.
        if (!Stored(field))
            continue;
        TFieldDef &def = target.Add(field.FieldName(), field.DataType(), field.Size(), field.Required());
        def.Precision = field.Precision();
        def.InternalCalcField = field.FieldKind() == TFieldKind::fkInternalCalc;
        def.ProviderFlags = field.ProviderFlags();
    }
}

} // namespace

TDataSetProvider::TDataSetProvider(TComponent *owner) : TComponent(owner)
{
}

TDataSetProvider::~TDataSetProvider()
{
    SetDataSet(nullptr);
}

void TDataSetProvider::SetDataSet(TDataSet *dataSet)
{
    ReplaceReference(m_dataSet, dataSet);
}

void TDataSetProvider::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Drops the pointer when the source is freed elsewhere; otherwise CheckDataSet would accept a
    // dangling one.
    if (operation == TOperation::opRemove && component == m_dataSet)
        m_dataSet = nullptr;
}

void TDataSetProvider::CheckDataSet() const
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("Missing DataSet property"));
}

QString TDataSetProvider::TableName() const
{
    QString name;
    // No CheckDataSet comes first, so the handler can be given a null data set.
    if (OnGetTableName)
        OnGetTableName(const_cast<TDataSetProvider *>(this), m_dataSet, name);
    return name;
}

void TDataSetProvider::GetFieldDefs(TFieldDefs &target)
{
    CheckDataSet();
    TOpenForCall open(*m_dataSet);
    FillFieldDefs(*m_dataSet, target);
}

void TDataSetProvider::FetchRows(TFieldDefs &target, const std::function<void(const QList<Variant> &)> &sink)
{
    CheckDataSet();
    // The guard's destructor also closes the source when the sink throws.
    TOpenForCall open(*m_dataSet);
    FillFieldDefs(*m_dataSet, target);
    std::vector<const TField *> fields;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (Stored(*m_dataSet->Fields(i)))
            fields.push_back(m_dataSet->Fields(i));
    const int count = m_dataSet->RecordCount();
    QList<Variant> values;
    for (int row = 0; row < count; ++row) {
        values.clear();
        for (const TField *field : fields)
            values.append(m_dataSet->RowValue(row, *field));
        // The list is cleared and refilled for the next row, so a sink that keeps the values must
        // copy them before it returns.
        sink(values);
    }
}

TApplyResult TDataSetProvider::ApplyUpdates(TClientDataSet &delta, int maxErrors)
{
    if (m_options.Contains(TProviderOption::poReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot apply updates to a read-only provider"));
    if (!m_resolver)
        throw EDatabaseError(QStringLiteral("The provider has no resolver"));

    TApplyResult result;
    // With maxErrors 0 the first failure stops the run (1 > 0). With 2, two failures still allow a
    // commit and a third ends the run. A negative number sets no limit.
    const auto tooMany = [&]() {
        return maxErrors >= 0 && static_cast<int>(result.Errors.size()) > maxErrors;
    };
    // Stands outside the try, so no EndUpdate follows when it throws.
    m_resolver->BeginUpdate(*this);
    try {
        const int count = delta.RecordCount();
        for (int recNo = 1; recNo <= count && !tooMany(); ++recNo) {
            delta.SetRecNo(recNo);
            const TUpdateKind kind = UpdateKindOf(delta.UpdateStatus());
            // The option checks and both events run inside this try: a refused record or a handler
            // raising an Exception is listed as that record's error, and the loop goes on while
            // the limit allows.
            try {
                if (kind == TUpdateKind::ukInsert && m_options.Contains(TProviderOption::poDisableInserts))
                    throw EDatabaseError(QStringLiteral("Inserts not allowed"));
                if (kind == TUpdateKind::ukModify && m_options.Contains(TProviderOption::poDisableEdits))
                    throw EDatabaseError(QStringLiteral("Modifications not allowed"));
                if (kind == TUpdateKind::ukDelete && m_options.Contains(TProviderOption::poDisableDeletes))
                    throw EDatabaseError(QStringLiteral("Deletes not allowed"));
                bool applied = false;
                // A handler that sets applied to true makes the loop skip the resolver for this
                // record; the after event still fires.
                DoBeforeUpdateRecord(m_dataSet, &delta, kind, applied);
                if (!applied)
                    m_resolver->ApplyRecord(*this, delta, kind);
                DoAfterUpdateRecord(m_dataSet, &delta, kind);
            } catch (const Exception &error) {
                const auto *reconcile = dynamic_cast<const EReconcileError *>(&error);
                result.Errors.push_back({recNo, kind, error.Message(), reconcile ? reconcile->ErrorCode() : 0});
            }
        }
    } catch (...) {
        // Reached by what the inner catch does not take, such as a failing SetRecNo or a type not
        // derived from Exception. The caller then gets the exception instead of a result.
        m_resolver->EndUpdate(*this, false);
        throw;
    }
    // Failures within the limit do not prevent the commit, so a committed result can still list
    // errors.
    result.Committed = !tooMany();
    m_resolver->EndUpdate(*this, result.Committed);
    return result;
}

void TDataSetProvider::DoBeforeUpdateRecord(TDataSet *sourceDS, TClientDataSet *deltaDS, TUpdateKind kind,
                                            bool &applied)
{
    if (BeforeUpdateRecord)
        BeforeUpdateRecord(this, sourceDS, deltaDS, kind, applied);
}

void TDataSetProvider::DoAfterUpdateRecord(TDataSet *sourceDS, TClientDataSet *deltaDS, TUpdateKind kind)
{
    if (AfterUpdateRecord)
        AfterUpdateRecord(this, sourceDS, deltaDS, kind);
}

std::vector<TField *> TDataSetProvider::WhereFields(TClientDataSet &delta) const
{
    std::vector<TField *> fields;
    for (int i = 0; i < delta.FieldCount(); ++i) {
        TField *field = delta.Fields(i);
        const TProviderFlags flags = field->ProviderFlags();
        bool use = false;
        // Take ID flagged pfInKey, and Name (changed) and City (unchanged) flagged pfInWhere:
        // upWhereKeyOnly picks ID, upWhereAll picks Name and City, upWhereChanged picks ID and
        // Name.
        switch (m_updateMode) {
        case TUpdateMode::upWhereKeyOnly:
            use = flags.Contains(TProviderFlag::pfInKey);
            break;
        case TUpdateMode::upWhereAll:
            use = flags.Contains(TProviderFlag::pfInWhere);
            break;
        case TUpdateMode::upWhereChanged:
            use = flags.Contains(TProviderFlag::pfInKey)
                  || (flags.Contains(TProviderFlag::pfInWhere) && Changed(*field));
            break;
        }
        if (use)
            fields.push_back(field);
    }
    return fields;
}

std::vector<TField *> TDataSetProvider::UpdateFields(TClientDataSet &delta, TUpdateKind kind) const
{
    std::vector<TField *> fields;
    if (kind == TUpdateKind::ukDelete)
        return fields;
    for (int i = 0; i < delta.FieldCount(); ++i) {
        TField *field = delta.Fields(i);
        if (!field->ProviderFlags().Contains(TProviderFlag::pfInUpdate))
            continue;
        // Setting a field to null is a change worth writing in a modification, while a null field
        // of an insert is left out.
        if (kind == TUpdateKind::ukModify ? Changed(*field) : !field->IsNull())
            fields.push_back(field);
    }
    return fields;
}
