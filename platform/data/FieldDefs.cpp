/*
 * Builds, searches and deep-copies the column definitions of a data set. Each definition is
 * allocated on its own, so a reference from Add or Find stays good while the list grows, until
 * Clear or Assign empties it. Copying recurses: Assign calls CopyFrom for each item, and CopyFrom
 * calls Assign for nested columns.
 */
#include "platform/data/FieldDefs.h"

#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"

TFieldDefs &TFieldDef::ChildDefs()
{
    // Made on first request, so SharedChildDefs stays null for a column without nested ones.
    if (!m_childDefs)
        m_childDefs = std::make_shared<TFieldDefs>();
    return *m_childDefs;
}

void TFieldDef::CopyFrom(const TFieldDef &source)
{
    Name = source.Name;
    DataType = source.DataType;
    Size = source.Size;
    Precision = source.Precision;
    Required = source.Required;
    InternalCalcField = source.InternalCalcField;
    ProviderFlags = source.ProviderFlags;
    // Lets go of the old list instead of refilling it, so that a holder of SharedChildDefs keeps
    // the columns it has.
    m_childDefs.reset();
    if (source.m_childDefs)
        ChildDefs().Assign(*source.m_childDefs);
}

TFieldDef &TFieldDefs::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[static_cast<size_t>(index)];
}

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType dataType, int size, bool required)
{
    TFieldDef &def = AddFieldDef();
    def.Name = name;
    def.DataType = dataType;
    def.Size = size;
    def.Required = required;
    return def;
}

TFieldDef &TFieldDefs::AddFieldDef()
{
    m_items.push_back(std::make_unique<TFieldDef>());
    return *m_items.back();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    // Add accepts duplicate names; the first one wins here.
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)]->Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TFieldDef &TFieldDefs::Find(const QString &name) const
{
    const int index = IndexOf(name);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return *m_items[static_cast<size_t>(index)];
}

void TFieldDefs::Clear()
{
    m_items.clear();
}

void TFieldDefs::Assign(const TFieldDefs &source)
{
    // Clear would otherwise empty the very list about to be copied.
    if (&source == this)
        return;
    Clear();
    for (const auto &item : source.m_items)
        AddFieldDef().CopyFrom(*item);
}

void TFieldDefs::Update()
{
    if (m_dataSet)
        m_dataSet->UpdateFieldDefs();
}
