#pragma once

#include "business/ColumnPropertyTL.h"

#include <QCoreApplication>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

class TOrvantaDef;
class TTableDef;

// What the constant units (the KL units) share to fill their arrays at start-up. Each filler
// takes as many entries as the array has, checked at compile time.

// The resource string ASource of the unit AContext in the current language; an empty source
// is an empty entry, never translated.
inline QString ResourceText(const char *AContext, const char *ASource)
{
    return *ASource ? QCoreApplication::translate(AContext, ASource) : QString();
}

// Fills an array with fixed texts (never translated).
template <std::size_t N, std::size_t M>
void SetLiterals(std::array<QString, N> &AArray, const char16_t *const (&ATexts)[M])
{
    static_assert(M == N, "one text per entry of the array");
    for (std::size_t i = 0; i < N; ++i)
        AArray[i] = QString::fromUtf16(ATexts[i]);
}

// Loads an array from the resource strings of the unit AContext, in array order. The sources
// are marked with QT_TRANSLATE_NOOP(AContext, ...).
template <std::size_t N, std::size_t M>
void LoadResources(std::array<QString, N> &AArray, const char *AContext,
                   const char *const (&ASources)[M])
{
    static_assert(M == N, "one resource string per entry of the array");
    for (std::size_t i = 0; i < N; ++i)
        AArray[i] = ResourceText(AContext, ASources[i]);
}

// Fills an array with the given entries.
template <class T, std::size_t N, std::size_t M>
void SetEntries(std::array<T, N> &AArray, const T (&AEntries)[M])
{
    static_assert(M == N, "one entry per entry of the array");
    for (std::size_t i = 0; i < N; ++i)
        AArray[i] = AEntries[i];
}

// Empties every entry of an array (the unit's shutdown).
template <class T, std::size_t N>
void EmptyEntries(std::array<T, N> &AArray)
{
    AArray.fill(T());
}

// The schema object (OrvantaDef); raises when it has not been created.
const TOrvantaDef &SchemaObject();
// The name of column AColumn of ATable as the schema object spells it; raises when the table
// has no such column.
QString SchemaColumn(const TTableDef &ATable, const QString &AColumn);

// A list column: LookUp is set when a lookup key is given.
TColumnProperty ListColumn(const QString &AFieldName, const QString &ACaption, int32_t AWidth,
                           TSortOrder ASortOrder = TSortOrder::sortNone, bool ALockedWidth = false,
                           const QString &ALookUpForreignKey = QString());
