/*
 * Shows a data set as a flat, read-only Qt table, with a row per record and a column per visible
 * field. Values are read from the data set on demand; just the field pointers are cached, and they
 * are rebuilt when the layout or the whole set changes. An observer turns data events into model
 * signals, and a helper component listens for the data set being freed. Attaching and detaching
 * keep these two registrations and the pointer in step.
 */
#include "platform/data/DataSetTableModel.h"

// Tells the model when its data set is freed.
class TDataSetTableModel::Link : public TComponent
{
public:
    explicit Link(TDataSetTableModel &model) : m_model(model) {}

protected:
    void Notification(TComponent *component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        // The pointer, observer id and cached fields are cleared together inside a reset, so views
        // let go of their indexes and the later Detach finds nothing to undo.
        if (operation == TOperation::opRemove && component == m_model.m_dataSet) {
            m_model.beginResetModel();
            m_model.m_dataSet = nullptr;
            m_model.m_observer = 0;
            m_model.m_columns.clear();
            m_model.endResetModel();
        }
    }

private:
    TDataSetTableModel &m_model;
};

TDataSetTableModel::TDataSetTableModel(TDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_link(std::make_unique<Link>(*this))
{
    Attach(dataSet);
    Reload();
}

TDataSetTableModel::~TDataSetTableModel()
{
    Detach();
}

void TDataSetTableModel::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // The reset spans the whole switch, so views do not query the model between the old columns
    // and the new ones.
    beginResetModel();
    Detach();
    Attach(dataSet);
    Reload();
    endResetModel();
}

void TDataSetTableModel::Attach(TDataSet *dataSet)
{
    m_dataSet = dataSet;
    if (!m_dataSet)
        return;
    m_link->FreeNotification(m_dataSet);
    m_observer = m_dataSet->AddDataObserver([this](TDataEvent event) { OnDataEvent(event); });
}

void TDataSetTableModel::Detach()
{
    if (!m_dataSet)
        return;
    m_dataSet->RemoveDataObserver(m_observer);
    m_link->RemoveFreeNotification(m_dataSet);
    m_dataSet = nullptr;
    m_observer = 0;
}

void TDataSetTableModel::Reload()
{
    // Callers other than the constructor wrap this in a model reset, because the column count can
    // change. A closed data set leaves no columns.
    m_columns.clear();
    if (!m_dataSet || !m_dataSet->Active())
        return;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (m_dataSet->Fields(i)->Visible())
            m_columns.push_back(m_dataSet->Fields(i));
}

void TDataSetTableModel::OnDataEvent(TDataEvent event)
{
    switch (event) {
    case TDataEvent::deLayoutChange:
    case TDataEvent::deDataSetChange:
        beginResetModel();
        Reload();
        endResetModel();
        break;
    case TDataEvent::deRecordChange: {
        // RecNo counts from 1 and model rows from 0, so record 3 refreshes row 2. The event names
        // no field, hence the whole row is signalled.
        const int row = m_dataSet->RecNo() - 1;
        if (row >= 0 && row < rowCount() && !m_columns.empty())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deUpdateState:
        break;
    }
}

TField *TDataSetTableModel::FieldOfColumn(int column) const
{
    // Counts visible fields: with A, hidden B and C, column 1 is C. An invalid index has column -1
    // and gives null.
    return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)]
                                                                      : nullptr;
}

int TDataSetTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->RecordCount();
}

int TDataSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TDataSetTableModel::data(const QModelIndex &index, int role) const
{
    const TField *field = FieldOfColumn(index.column());
    if (!field || !m_dataSet || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // Reads by row number, so painting does not depend on which record is current.
    const Variant value = m_dataSet->RowValue(index.row(), *field);
    if (role == Qt::DisplayRole)
        return VarToStr(value);
    return value.ToQVariant();
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    const TField *field = FieldOfColumn(section);
    return field ? QVariant(field->DisplayLabel()) : QVariant();
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex &index) const
{
    // Without ItemIsEditable, views open no editor even though data answers the edit role.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
