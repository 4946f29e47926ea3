// The cursor: its order over the shared rows (filter and sort keys), moving, bookmarks and
// searching.
#include "platform/data/DataSet.h"

#include "platform/data/DataSetRows.h"

#include <algorithm>

// Reads the fields a filter names from one row.
class TDataSetFilterRow : public TFilterRow
{
public:
    TDataSetFilterRow(const TDataSet &dataSet, int row) : m_dataSet(dataSet), m_row(row) {}
    Variant FieldValue(int index) const override
    {
        // The index counts the filter's field names. RebuildView resolves them into m_filterFields
        // in the same order before it tests the first row.
        return m_dataSet.ReadValue(m_row, *m_dataSet.m_filterFields[static_cast<size_t>(index)]);
    }

private:
    const TDataSet &m_dataSet;
    int m_row;
};

// --- the view -------------------------------------------------------------------------

int TDataSet::CurrentRow() const
{
    // Gives a row number in the store, or -1 without rows or with an empty view. During an edit or
    // insertion it is still the stored row under the cursor, not the scratch row.
    if (!m_rows)
        return -1;
    EnsureView();
    return m_pos >= 0 ? m_view[static_cast<size_t>(m_pos)] : -1;
}

int TDataSet::ViewRow(int index) const
{
    EnsureView();
    if (index < 0 || index >= static_cast<int>(m_view.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_view[static_cast<size_t>(index)];
}

// The view is rebuilt lazily: a change of the shared rows shows up as a different version, and the
// next reader pays for the rebuild. Code that uses m_view or m_pos directly has to call this
// first.
void TDataSet::EnsureView() const
{
    if (m_rows && m_viewVersion != m_rows->Version)
        RebuildView();
}

bool TDataSet::RowVisible(int row) const
{
    // A change packet shows its deleted rows; everywhere else they are gone.
    if (!m_rows->IsDelta && m_rows->StatusOf(row) == TUpdateStatus::usDeleted)
        return false;
    // The filter expression and the OnFilterRecord handler both have to accept the row. The
    // handler is not asked about a row that the expression has already rejected.
    if (!m_filtered)
        return true;
    if (!m_filter.IsEmpty()) {
        TFilterCompareRules rules;
        rules.CaseInsensitive = m_filterOptions.Contains(TFilterOption::foCaseInsensitive);
        rules.PartialCompare = !m_filterOptions.Contains(TFilterOption::foNoPartialCompare);
        if (!m_filter.Evaluate(TDataSetFilterRow(*this, row), rules))
            return false;
    }
    if (OnFilterRecord) {
        auto *self = const_cast<TDataSet *>(this);
        const TDataSetState saved = m_state;
        const int savedRow = m_calcRow;
        // While the handler runs, the state is dsFilter and m_calcRow names the tested row instead
        // of the current one. Both are put back on either way out, so a throwing handler does not
        // leave the data set in dsFilter.
        self->m_state = TDataSetState::dsFilter;
        self->m_calcRow = row;
        bool accept = true;
        try {
            OnFilterRecord(*self, accept);
        } catch (...) {
            self->m_state = saved;
            self->m_calcRow = savedRow;
            throw;
        }
        self->m_state = saved;
        self->m_calcRow = savedRow;
        return accept;
    }
    return true;
}

// Compares key by key and lets the first difference decide, with the sign turned for a descending
// key. The final comparison of row numbers makes the order total, so std::sort, which is not
// stable, gives a repeatable result and lower_bound finds one definite place.
bool TDataSet::KeyLess(int a, int b) const
{
    for (size_t i = 0; i < m_sortKeys.size(); ++i) {
        const TSortKey &key = m_sortKeys[i];
        int c = m_rows->Store.Compare(a, b, m_sortColumns[i], key.CaseInsensitive);
        if (key.Descending)
            c = -c;
        if (c != 0)
            return c < 0;
    }
    return a < b; // equal keys: the order in which the rows entered the data set
}

void TDataSet::RebuildView() const
{
    const TDataSetRows &rows = *m_rows;
    // Field names are resolved before the view is cleared, so an unknown name throws with the old
    // view intact. The version is stored after filtering and sorting, so a failure in between
    // leaves the view marked stale.
    m_filterFields.clear();
    if (m_filtered)
        for (const QString &name : m_filter.FieldNames())
            m_filterFields.push_back(FieldByName(name));
    ResolveSortColumns();
    m_view.clear();
    m_view.reserve(rows.Order.size());
    for (int row : rows.Order)
        if (RowVisible(row))
            m_view.push_back(row);
    if (!m_sortKeys.empty())
        std::sort(m_view.begin(), m_view.end(), [this](int a, int b) { return KeyLess(a, b); });
    m_viewVersion = rows.Version;

    // The cursor follows its row, not its position. If the row is no longer shown, the old
    // position is clamped: position 8 with three rows left becomes 2. An empty view gives -1.
    const auto found = std::find(m_view.begin(), m_view.end(), m_currentRow);
    if (found != m_view.end())
        m_pos = static_cast<int>(found - m_view.begin());
    else
        m_pos = m_view.empty() ? -1 : std::clamp(m_pos, 0, static_cast<int>(m_view.size()) - 1);
    m_currentRow = m_pos >= 0 ? m_view[static_cast<size_t>(m_pos)] : -1;
}

void TDataSet::Resync()
{
    m_viewVersion = 0;
    EnsureView();
    NotifyObservers(TDataEvent::deDataSetChange);
}

void TDataSet::SetSortKeys(std::vector<TSortKey> keys, bool unique)
{
    const bool viewFresh = Active() && m_viewVersion == m_rows->Version;
    m_sortKeys = std::move(keys);
    m_uniqueKeys = unique;
    if (!Active())
        return;
    // Without keys the rows go back to the stored order, which a sorted view no longer holds, so a
    // rebuild is needed. A stale view also has to be rebuilt before it can be sorted.
    if (!viewFresh || m_sortKeys.empty()) {
        Resync();
        return;
    }
    // The shown rows stay the same; only their order changes.
    ResolveSortColumns();
    std::sort(m_view.begin(), m_view.end(), [this](int a, int b) { return KeyLess(a, b); });
    const auto found = std::find(m_view.begin(), m_view.end(), m_currentRow);
    MoveTo(found == m_view.end() ? (m_view.empty() ? -1 : 0) : static_cast<int>(found - m_view.begin()));
    NotifyObservers(TDataEvent::deDataSetChange);
}

void TDataSet::ResolveSortColumns() const
{
    m_sortColumns.clear();
    for (const TSortKey &key : m_sortKeys) {
        const TField *field = FieldByName(key.FieldName);
        // Sorting compares cells in the store, so a field without a column there cannot be a key.
        // m_sortColumns runs parallel to m_sortKeys, and KeyLess and CheckUnique read both with
        // the same index.
        if (field->m_column < 0)
            DatabaseError(QStringLiteral("Field '%1' cannot be used in an index").arg(key.FieldName));
        m_sortColumns.push_back(field->m_column);
    }
}

void TDataSet::CheckUnique(int row, int exceptRow) const
{
    if (!m_uniqueKeys || m_sortKeys.empty())
        return;
    // Called for the resolved m_sortColumns, not for the view's rows. The loop goes over the whole
    // stored order, so a row hidden by the filter also counts as a duplicate, while deleted rows
    // do not.
    EnsureView();
    for (int other : m_rows->Order) {
        if (other == exceptRow || m_rows->StatusOf(other) == TUpdateStatus::usDeleted)
            continue;
        bool same = true;
        for (size_t i = 0; i < m_sortKeys.size() && same; ++i)
            same = m_rows->Store.Compare(row, other, m_sortColumns[i], m_sortKeys[i].CaseInsensitive) == 0;
        if (same)
            DatabaseError(QStringLiteral("Key violation."));
    }
}

// --- moving ---------------------------------------------------------------------------

void TDataSet::MoveTo(int index)
{
    // The bare cursor step: m_pos and m_currentRow change together, with no events and no change
    // of m_bof or m_eof, which are left to the caller. The index has to be -1 or lie within an
    // up-to-date view.
    m_pos = index;
    m_currentRow = index >= 0 ? m_view[static_cast<size_t>(index)] : -1;
}

int TDataSet::RecordCount() const
{
    if (!Active())
        return 0;
    EnsureView();
    return static_cast<int>(m_view.size());
}

bool TDataSet::Eof() const
{
    // Standing on the last row is not enough; m_eof is set by Last or by a move that runs past the
    // end. A closed or empty data set reports both ends, so a loop over the rows stops at once.
    return !Active() || m_eof || RecordCount() == 0;
}

bool TDataSet::Bof() const
{
    return !Active() || m_bof || RecordCount() == 0;
}

int TDataSet::RecNo() const
{
    if (!Active() || m_state == TDataSetState::dsInsert)
        return -1;
    EnsureView();
    return m_pos >= 0 ? m_pos + 1 : -1;
}

void TDataSet::First()
{
    CheckActive();
    // Comes before the view is used, because posting a pending record can add, hide or reorder
    // rows.
    CheckBrowseMode();
    DoBeforeScroll();
    EnsureView();
    MoveTo(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetScroll);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    EnsureView();
    // An empty view gives -1 here, the value MoveTo takes for no current row.
    MoveTo(static_cast<int>(m_view.size()) - 1);
    m_eof = true;
    m_bof = m_view.empty();
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetScroll);
    DoAfterScroll();
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Moves within the rows and returns the distance really covered, which is negative towards the
// start. Example: from position 3 of five rows, a distance of 4 aims at 7, so the cursor stops at
// 4 and the result is 1.
int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    EnsureView();
    if ((distance > 0 && Eof()) || (distance < 0 && Bof()) || distance == 0)
        return 0;
    const int count = static_cast<int>(m_view.size());
    const int target = m_pos + distance;
    int moved = distance;
    if (target >= count) {
        // Next on the last row also arrives here: it moves by 0 and sets m_eof, which is how a
        // forward loop ends.
        moved = count - 1 - m_pos;
        MoveTo(count - 1);
        m_eof = true;
        m_bof = false;
    } else if (target < 0) {
        moved = -m_pos;
        MoveTo(0);
        m_bof = true;
        m_eof = false;
    } else {
        MoveTo(target);
        m_bof = m_eof = false;
    }
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetScroll);
    DoAfterScroll();
    return moved;
}

void TDataSet::SetRecNo(int value)
{
    CheckActive();
    CheckBrowseMode();
    // Compared after CheckBrowseMode, since a post may already have moved the record to another
    // number. RecordCount then brings the view up to date for MoveTo.
    if (value == RecNo())
        return;
    if (value < 1 || value > RecordCount())
        DatabaseError(QStringLiteral("Record not found"));
    DoBeforeScroll();
    MoveTo(value - 1);
    m_bof = m_eof = false;
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetScroll);
    DoAfterScroll();
}

TBookmark TDataSet::GetBookmark() const
{
    const int row = Active() ? CurrentRow() : -1;
    // A bookmark holds the row number and the address of the rows object, so it still finds its
    // row after sorting. It is accepted by a data set that uses the same rows object and refused
    // by one with other rows.
    return row < 0 ? TBookmark() : TBookmark{row, m_rows.get()};
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    if (!Active() || bookmark.IsEmpty() || bookmark.Data != m_rows.get())
        return false;
    EnsureView();
    return std::find(m_view.begin(), m_view.end(), bookmark.Row) != m_view.end();
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckActive();
    CheckBrowseMode();
    // Tested after CheckBrowseMode, because a posted change can hide the bookmarked row. A row
    // outside the filter counts as not found.
    if (!BookmarkValid(bookmark))
        DatabaseError(QStringLiteral("Record not found"));
    DoBeforeScroll();
    MoveTo(static_cast<int>(std::find(m_view.begin(), m_view.end(), bookmark.Row) - m_view.begin()));
    m_bof = m_eof = false;
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetScroll);
    DoAfterScroll();
}

// --- searching ------------------------------------------------------------------------

namespace {

bool KeyMatches(const Variant &value, const Variant &key, TLocateOptions options)
{
    // An empty or null key matches just empty or null values, even with loPartialKey.
    if (VarIsEmptyOrNull(key))
        return VarIsEmptyOrNull(value);
    if (VarIsEmptyOrNull(value))
        return false;
    // One text operand is enough to compare as text, and the options apply here alone. With
    // loPartialKey the key "Sm" finds "Smith", and the key "1" finds the number 12.
    if (VarIsStr(key) || VarIsStr(value)) {
        const QString text = value.ToString();
        const QString wanted = key.ToString();
        const Qt::CaseSensitivity cs =
            options.Contains(TLocateOption::loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options.Contains(TLocateOption::loPartialKey))
            return text.startsWith(wanted, cs);
        return text.compare(wanted, cs) == 0;
    }
    try {
        // Values that cannot be compared with the key count as different, so one odd row does not
        // stop the search.
        return value == key;
    } catch (const EVariantError &) {
        return false;
    }
}

QList<Variant> KeyList(const Variant &keyValues, size_t count)
{
    QList<Variant> keys;
    // One key field takes a plain value or an array of one element; several fields need an array
    // of exactly that length. Bounds 0 and 1 give 1 - 0 + 1 = 2 values.
    if (count == 1 && !VarIsArray(keyValues)) {
        keys.append(keyValues);
        return keys;
    }
    if (!VarIsArray(keyValues) || static_cast<size_t>(VarArrayHighBound(keyValues) - VarArrayLowBound(keyValues) + 1) != count)
        throw EDatabaseError(QStringLiteral("The number of key values does not match the number of key fields"));
    for (int i = VarArrayLowBound(keyValues); i <= VarArrayHighBound(keyValues); ++i)
        keys.append(keyValues[i]);
    return keys;
}

} // namespace

// Scans the view from the top and returns the position of the first match, or -1, without moving
// the cursor. The values have to be as many as the fields, which KeyList ensures for both callers.
int TDataSet::FindRow(const std::vector<TField *> &fields, const QList<Variant> &values, TLocateOptions options) const
{
    EnsureView();
    for (size_t index = 0; index < m_view.size(); ++index) {
        const int row = m_view[index];
        bool match = true;
        for (size_t i = 0; i < fields.size() && match; ++i)
            match = KeyMatches(ReadValue(row, *fields[i]), values[static_cast<int>(i)], options);
        if (match)
            return static_cast<int>(index);
    }
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const Variant &keyValues, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const std::vector<TField *> fields = FieldList(keyFields);
    const QList<Variant> keys = KeyList(keyValues, fields.size());
    DoBeforeScroll();
    const int found = FindRow(fields, keys, options);
    // The cursor stays where it was and DoAfterScroll is not called, but a pending record has
    // already been posted or cancelled and DoBeforeScroll has run.
    if (found < 0)
        return false;
    MoveTo(found);
    m_bof = m_eof = false;
    CurrentRowChanged();
    NotifyObservers(TDataEvent::deDataSetScroll);
    DoAfterScroll();
    return true;
}

Variant TDataSet::Lookup(const QString &keyFields, const Variant &keyValues, const QString &resultFields)
{
    CheckActive();
    const std::vector<TField *> fields = FieldList(keyFields);
    // The search does not move the cursor or end an edit, unlike Locate. The empty options demand
    // a full, case-sensitive match, and FindRow has brought the view up to date for the access
    // below.
    const int found = FindRow(fields, KeyList(keyValues, fields.size()), {});
    if (found < 0)
        return Null();
    const int row = m_view[static_cast<size_t>(found)];
    const std::vector<TField *> results = FieldList(resultFields);
    // One result field gives its plain value, several give an array in the order of resultFields.
    // No match gives Null, which a caller cannot tell from a found field that is null.
    if (results.size() == 1)
        return ReadValue(row, *results.front());
    QList<Variant> values;
    for (TField *field : results)
        values.append(ReadValue(row, *field));
    return VarArrayOf(values);
}

Variant TDataSet::RowValue(int index, const TField &field) const
{
    return ReadValue(ViewRow(index), field);
}

// --- filter ---------------------------------------------------------------------------

void TDataSet::ChangeFilter(const std::function<void()> &change)
{
    // Applies a change of the filter settings as a unit: the old settings are copied, the change
    // is made, the view is rebuilt, and the copies are put back if the rebuild throws.
    const bool wasFiltered = m_filtered;
    if (Active() && wasFiltered)
        CheckBrowseMode();
    const QString text = m_filterText;
    const TFilterExpression filter = m_filter;
    const TFilterOptions options = m_filterOptions;
    change();
    // While filtering is off before and after, the new text or options are merely stored. A field
    // name the data set does not know then shows up when the filter is switched on.
    if (!Active() || (!wasFiltered && !m_filtered))
        return;
    if (!wasFiltered)
        CheckBrowseMode();
    try {
        Resync();
    } catch (...) {
        // A filter that cannot be applied (an unknown field, values that do not compare)
        // leaves the data set as it was.
        m_filterText = text;
        m_filter = filter;
        m_filterOptions = options;
        m_filtered = wasFiltered;
        // The failed rebuild may have left a partly filled view, so it is built again from the
        // restored settings before the error goes on to the caller.
        Resync();
        throw;
    }
    First();
}

void TDataSet::SetFilter(const QString &text)
{
    // Parsed before the settings are touched, so a text that fails to parse changes nothing. The
    // lambda moves from this local, which works because ChangeFilter calls it once, before
    // returning.
    TFilterExpression parsed = TFilterExpression::Parse(text);
    ChangeFilter([&] {
        m_filterText = text;
        m_filter = std::move(parsed);
    });
}

void TDataSet::SetFiltered(bool value)
{
    if (value != m_filtered)
        ChangeFilter([&] { m_filtered = value; });
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options != m_filterOptions)
        ChangeFilter([&] { m_filterOptions = options; });
}
