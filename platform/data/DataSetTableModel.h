#pragma once

#include "platform/data/DataSet.h"

#include <QAbstractTableModel>
#include <memory>

// A read-only table over a data set, for the grids: one row per row in the data set's
// order (filter and index applied), one column per visible field, headed by its display
// label. The display role gives the field's text, the edit role its value. The model
// follows the data set through a data observer: opening, closing and changes of the rows
// reset it, a changed value of the current row updates that row; while the data set's
// controls are disabled it hears nothing. Reading never moves the data set's cursor.
class TDataSetTableModel : public QAbstractTableModel
{
public:
    explicit TDataSetTableModel(TDataSet *dataSet = nullptr, QObject *parent = nullptr);
    ~TDataSetTableModel() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    // The field shown in a column; null outside the columns.
    TField *FieldOfColumn(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    class Link;

    void Attach(TDataSet *dataSet);
    void Detach();
    void OnDataEvent(TDataEvent event);
    void Reload();

    TDataSet *m_dataSet = nullptr;
    int m_observer = 0;
    std::unique_ptr<Link> m_link;
    std::vector<TField *> m_columns;
};
