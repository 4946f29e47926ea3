#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/RowStore.h"

#include <vector>

// A storage column of the shared rows.
struct TDataSetColumn
{
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;
    bool Required = false;
    TFieldKind Kind = TFieldKind::fkData;
    std::shared_ptr<TFieldDefs> ChildDefs; // columns of nested rows (ftDataSet)
};

// The rows that a data set and its clones share: the packed storage, the natural order
// (deleted rows of the change log stay in it, marked, until the log is merged), the change
// log, and a version that every change raises so that each cursor rebuilds its order.
struct TDataSetRows
{
    std::vector<TDataSetColumn> Columns;
    bool ColumnsDefined = false;
    TRowStore Store;
    std::vector<int> Order;
    uint64_t Version = 1;

    bool LogChanges = false;
    // A change packet: NewValue gives Unassigned for unchanged fields of modified rows.
    bool IsDelta = false;
    std::vector<TUpdateStatus> Status; // by row id (missing: unmodified)
    std::vector<int> Original;         // by row id: the row holding the values before the
                                       // first change (-1: none)
    std::vector<int> Changes;          // row ids in the order of their first change

    std::vector<int> FreeScratch;
    // Rows of a change packet given new values while they were applied (by row id).
    std::vector<bool> Revised;
    void MarkRevised(int row)
    {
        if (Revised.size() <= static_cast<size_t>(row))
            Revised.resize(static_cast<size_t>(row) + 1, false);
        Revised[static_cast<size_t>(row)] = true;
    }
    bool IsRevised(int row) const { return static_cast<size_t>(row) < Revised.size() && Revised[static_cast<size_t>(row)]; }
    // The nested rows of data-set columns; a cell holds the index into this list.
    std::vector<std::shared_ptr<TDataSetRows>> Nested;

    // Adds a column per definition (before FinishColumns).
    void AddColumns(const TFieldDefs &defs)
    {
        for (int i = 0; i < defs.Count(); ++i) {
            const TFieldDef &def = defs[i];
            Columns.push_back({def.Name, def.DataType, def.Size, def.Required,
                               def.InternalCalcField ? TFieldKind::fkInternalCalc : TFieldKind::fkData,
                               def.SharedChildDefs()});
        }
    }
    // Lays the storage out for the columns.
    void FinishColumns()
    {
        std::vector<TCellKind> kinds;
        for (const TDataSetColumn &column : Columns)
            kinds.push_back(CellKindOf(column.DataType));
        Store.SetColumns(kinds);
        ColumnsDefined = true;
    }

    void Touch() { ++Version; }

    TUpdateStatus StatusOf(int row) const
    {
        return row >= 0 && static_cast<size_t>(row) < Status.size() ? Status[static_cast<size_t>(row)]
                                                                      : TUpdateStatus::usUnmodified;
    }
    void SetStatus(int row, TUpdateStatus status)
    {
        if (Status.size() <= static_cast<size_t>(row))
            Status.resize(static_cast<size_t>(row) + 1, TUpdateStatus::usUnmodified);
        Status[static_cast<size_t>(row)] = status;
    }
    int OriginalOf(int row) const
    {
        return row >= 0 && static_cast<size_t>(row) < Original.size() ? Original[static_cast<size_t>(row)] : -1;
    }
    void SetOriginal(int row, int original)
    {
        if (Original.size() <= static_cast<size_t>(row))
            Original.resize(static_cast<size_t>(row) + 1, -1);
        Original[static_cast<size_t>(row)] = original;
    }

    // A row for edited values, all null; give it back with ReleaseScratch.
    int AcquireScratch()
    {
        int row;
        if (FreeScratch.empty()) {
            row = Store.AddRow();
        } else {
            row = FreeScratch.back();
            FreeScratch.pop_back();
            for (int column = 0; column < Store.ColumnCount(); ++column)
                Store.SetNull(row, column);
        }
        return row;
    }
    void ReleaseScratch(int row) { FreeScratch.push_back(row); }

    // Drops the rows and the change log (the columns stay).
    void ClearRows()
    {
        Store.Clear();
        Order.clear();
        Status.clear();
        Original.clear();
        Changes.clear();
        FreeScratch.clear();
        Touch();
    }
};
