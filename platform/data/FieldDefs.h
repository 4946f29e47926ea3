#pragma once

#include "platform/core/Object.h"
#include "platform/core/Set.h"
#include "platform/data/FieldType.h"

#include <QString>
#include <memory>
#include <vector>

class TDataSet;
class TFieldDefs;

// How a provider uses a field when it writes changes: in the SET list or column list
// (in update), in the WHERE clause (in where), as part of the key (in key).
enum class TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = Set<TProviderFlag>;

// The definition of one column of a data set: what a field for it looks like.
class TFieldDef : public TObject
{
    ORVANTA_CLASS(TFieldDef)
public:
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;
    int Precision = 0;
    bool Required = false;
    // A column whose value the program computes and the data set stores.
    bool InternalCalcField = false;
    // The flags a field made for the column gets.
    TProviderFlags ProviderFlags{TProviderFlag::pfInUpdate, TProviderFlag::pfInWhere};

    // The columns of the rows nested in a data-set column (ftDataSet).
    TFieldDefs &ChildDefs();
    const std::shared_ptr<TFieldDefs> &SharedChildDefs() const { return m_childDefs; }
    void CopyFrom(const TFieldDef &source);

private:
    std::shared_ptr<TFieldDefs> m_childDefs;
};

// The column definitions of a data set, in column order. Names are compared without
// regard to case.
class TFieldDefs : public TObject
{
    ORVANTA_CLASS(TFieldDefs)
public:
    explicit TFieldDefs(TDataSet *dataSet = nullptr) : m_dataSet(dataSet) {}
    TFieldDefs(const TFieldDefs &) = delete;
    TFieldDefs &operator=(const TFieldDefs &) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TFieldDef &Items(int index) const;
    TFieldDef &operator[](int index) const { return Items(index); }

    TFieldDef &Add(const QString &name, TFieldType dataType, int size = 0, bool required = false);
    TFieldDef &AddFieldDef();
    // The definition of that name; raises EDatabaseError "Field 'Name' not found".
    TFieldDef &Find(const QString &name) const;
    int IndexOf(const QString &name) const;
    void Clear();
    void Assign(const TFieldDefs &source);

    // Reads the definitions from the data set's source without opening it (a statement's
    // column list, a provider's source).
    void Update();

private:
    TDataSet *m_dataSet;
    std::vector<std::unique_ptr<TFieldDef>> m_items;
};
