// Editing: insert, append, edit, post, cancel, delete, refresh.
#include "platform/data/DataSet.h"

#include "platform/data/DataSetRows.h"

#include <algorithm>

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

// Ends a pending edit or insertion before an operation that needs the browse state: a record with
// changes is posted, an untouched one is cancelled. Post can throw, for a required field or a
// duplicate key, and the caller's operation is then abandoned with the record still open.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert) {
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::Insert()
{
    BeginInsertion(false);
}

void TDataSet::Append()
{
    BeginInsertion(true);
}

void TDataSet::BeginInsertion(bool append)
{
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
    // The place is kept as a row number, not a position, so it survives a rebuild of the view
    // before Post. -1 means the end, which is also what CurrentRow gives for an empty data set.
    const int before = append ? -1 : CurrentRow();
    const int scratch = m_rows->AcquireScratch();
    SetState(TDataSetState::dsInsert);
    m_editRow = scratch;
    m_insertBefore = before;
    m_bof = m_eof = false;
    DoOnNewRecord();
    // Cleared after DoOnNewRecord, so defaults filled in there do not count as changes: moving
    // away from a new record nobody typed into cancels it instead of posting it.
    m_modified = false;
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return;
    if (RecordCount() == 0) {
        Insert();
        return;
    }
    CheckCanModify();
    DoBeforeEdit();
    const int row = CurrentRow();
    const int scratch = m_rows->AcquireScratch();
    // Editing works on a scratch copy. The stored row keeps its old values until Post copies the
    // scratch row back, so Cancel has nothing to undo.
    m_rows->Store.CopyInto(scratch, row);
    SetState(TDataSetState::dsEdit);
    m_editRow = scratch;
    NotifyObservers(TDataEvent::deRecordChange);
    DoAfterEdit();
}

void TDataSet::CheckRequiredFields()
{
    for (TField *field : m_fields) {
        // Read-only fields and fields of other kinds than fkData are exempt, so a required field
        // that cannot be filled in does not block the post.
        if (field->Required() && !field->ReadOnly() && field->FieldKind() == TFieldKind::fkData
            && field->IsNull())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(field->DisplayLabel()));
    }
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    DoBeforePost();
    CheckRequiredFields();

    TDataSetRows &rows = *m_rows;
    int row;
    if (m_state == TDataSetState::dsInsert) {
        // The unique check runs before a stored row or the order is touched, so a key violation
        // leaves the record open in its scratch row. -1 excludes no row, while an edit excludes
        // its own stored row.
        CheckUnique(m_editRow, -1);
        row = rows.Store.CopyRow(m_editRow);
        // If the remembered row has left the order, find returns the end and the new row goes
        // last.
        const auto at = m_insertBefore < 0 ? rows.Order.end()
                                           : std::find(rows.Order.begin(), rows.Order.end(), m_insertBefore);
        rows.Order.insert(at, row);
        if (rows.LogChanges) {
            rows.SetStatus(row, TUpdateStatus::usInserted);
            rows.Changes.push_back(row);
        }
    } else {
        row = m_currentRow;
        CheckUnique(m_editRow, row);
        // The original is saved at the first logged change, before CopyInto overwrites the row.
        // Later edits of a modified or inserted row keep the first original and add no second
        // entry to Changes.
        if (rows.LogChanges && rows.StatusOf(row) == TUpdateStatus::usUnmodified) {
            rows.SetOriginal(row, rows.Store.CopyRow(row));
            rows.SetStatus(row, TUpdateStatus::usModified);
            rows.Changes.push_back(row);
        }
        rows.Store.CopyInto(row, m_editRow);
    }
    const bool inserted = m_state == TDataSetState::dsInsert;
    const int before = m_insertBefore;
    // Read before Touch: the posted row can be placed by hand just when the view matched the rows
    // before this change. Otherwise the version is set to 0 and EnsureView rebuilds.
    const bool viewFresh = m_viewVersion == rows.Version;
    rows.Touch();
    SetState(TDataSetState::dsBrowse);
    m_insertBefore = -1;
    m_currentRow = row;
    if (!viewFresh || !PlacePostedRow(row, inserted, before))
        m_viewVersion = 0;
    EnsureView();
    m_bof = m_eof = false;
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetChange);
    DoAfterPost();
}

// Updates the view for one posted row without filtering and sorting the rest again. False means
// the place could not be determined, and Post then falls back to a rebuild.
bool TDataSet::PlacePostedRow(int row, bool inserted, int before)
{
    if (!inserted) {
        if (m_pos < 0 || m_view[static_cast<size_t>(m_pos)] != row)
            return false;
        // Taken out first, because its key may have changed and lower_bound needs the remaining
        // rows to be in order.
        m_view.erase(m_view.begin() + m_pos);
    }
    int index;
    if (!RowVisible(row)) {
        // The row left the cursor's rows: the neighbour at its place becomes current.
        m_viewVersion = m_rows->Version;
        // Example: the last of four rows (m_pos 3) is edited so that the filter rejects it. Three
        // rows remain, and the clamp gives index 2.
        index = m_view.empty() ? -1 : std::clamp(m_pos, 0, static_cast<int>(m_view.size()) - 1);
        MoveTo(index);
        return true;
    }
    if (!m_sortKeys.empty()) {
        index = static_cast<int>(std::lower_bound(m_view.begin(), m_view.end(), row,
                                                  [this](int a, int b) { return KeyLess(a, b); })
                                 - m_view.begin());
    } else if (!inserted) {
        index = m_pos;
    } else if (before < 0) {
        index = static_cast<int>(m_view.size());
    } else {
        const auto at = std::find(m_view.begin(), m_view.end(), before);
        if (at == m_view.end())
            return false;
        index = static_cast<int>(at - m_view.begin());
    }
    m_view.insert(m_view.begin() + index, row);
    m_viewVersion = m_rows->Version;
    MoveTo(index);
    return true;
}

void TDataSet::Cancel()
{
    CheckActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    DoBeforeCancel();
    // An insertion never changed m_pos or m_currentRow, so leaving the state brings the cursor
    // back to the row it was on.
    SetState(TDataSetState::dsBrowse);
    m_insertBefore = -1;
    EnsureView();
    m_bof = m_eof = false;
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetChange);
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0)
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    CheckCanModify();
    DoBeforeDelete();
    DoBeforeScroll();
    SetState(TDataSetState::dsBrowse);

    TDataSetRows &rows = *m_rows;
    const int row = CurrentRow();
    // The row that follows (or, at the end, precedes) becomes current.
    const int next = m_pos + 1 < static_cast<int>(m_view.size()) ? m_view[static_cast<size_t>(m_pos) + 1]
                     : m_pos > 0                                 ? m_view[static_cast<size_t>(m_pos) - 1]
                                                                 : -1;
    const bool viewFresh = m_viewVersion == rows.Version;
    const TUpdateStatus status = rows.StatusOf(row);
    // With logging, a stored row stays in the order marked usDeleted, and a modified one is
    // already listed in Changes. A row inserted since logging began leaves no trace, as its
    // insertion and deletion cancel out.
    if (rows.LogChanges && status != TUpdateStatus::usInserted) {
        rows.SetStatus(row, TUpdateStatus::usDeleted);
        if (status == TUpdateStatus::usUnmodified)
            rows.Changes.push_back(row);
    } else {
        std::erase(rows.Order, row);
        std::erase(rows.Changes, row);
        rows.SetStatus(row, TUpdateStatus::usUnmodified);
    }
    rows.Touch();
    m_currentRow = next;
    if (viewFresh) {
        m_view.erase(m_view.begin() + m_pos);
        m_viewVersion = rows.Version;
        // Example: in the view 4, 7, 9, deleting 7 at position 1 leaves 9 at position 1. Deleting
        // 9 at position 2 leaves two rows, so the cursor steps back to position 1.
        MoveTo(next < 0 ? -1 : m_pos < static_cast<int>(m_view.size()) ? m_pos : m_pos - 1);
    }
    EnsureView();
    m_bof = m_view.empty();
    m_eof = m_view.empty();
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    DoBeforeRefresh();
    const int recNo = RecNo();
    InternalRefresh();
    m_viewVersion = 0;
    EnsureView();
    if (m_view.empty())
        MoveTo(-1);
    else
        MoveTo(std::clamp(recNo, 1, static_cast<int>(m_view.size())) - 1);
    m_bof = m_view.empty();
    m_eof = m_view.empty();
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetChange);
    DoAfterRefresh();
}

void TDataSet::AppendRecord(const QList<Variant> &values)
{
    Append();
    // Values go to fields by position. Surplus values are ignored, and a value at the place of a
    // field that is not fkData is skipped but still uses up its position.
    const int count = std::min(static_cast<int>(values.size()), FieldCount());
    for (int i = 0; i < count; ++i)
        if (m_fields[static_cast<size_t>(i)]->FieldKind() == TFieldKind::fkData)
            m_fields[static_cast<size_t>(i)]->SetValue(values[i]);
    Post();
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    if (m_state == TDataSetState::dsInsert)
        return TUpdateStatus::usInserted;
    const int row = Active() ? CurrentRow() : -1;
    return row < 0 ? TUpdateStatus::usUnmodified : m_rows->StatusOf(row);
}
