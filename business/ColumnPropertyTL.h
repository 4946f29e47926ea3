#pragma once

#include <QString>

#include <cstdint>

// The description of one column of a list on the suite's screens, as the constant units lay
// out their lists.

// The initial sort direction of a list column.
enum class TSortOrder { sortNone, sortAscending, sortDescending };

struct TColumnProperty
{
    // The symbolic name of the grid column.
    QString Field;
    // The data-set field the column shows.
    QString FieldName;
    QString Caption;
    // In pixels; -1 where the list sets none.
    int32_t Width = 0;
    TSortOrder SortOrder = TSortOrder::sortNone;
    // The user cannot change the width.
    bool LockedWidth = false;
    // The column shows a value looked up through LookUpForreignKey.
    bool LookUp = false;
    QString LookUpForreignKey;

    friend bool operator==(const TColumnProperty &, const TColumnProperty &) = default;
};
