/*
 * Holds the SQL text of a query and lists of column names. A change to the SQL lines runs through
 * Changed to the owning query, which can then react to its new statement. The name lists are
 * parsed from texts separated by ";" and can be joined back into one.
 */
#include "framework/DataComponents.h"

// ---- TStringListFX -----------------------------------------------------------------------

TStringListFX::TStringListFX(TExtQuery *AQuery) : FQuery(AQuery)
{
}

int TStringListFX::Add(const TObject &AObject, const QString &AProcName, const QString &S)
{
    BeginUpdate();
    Clear();
    const int index = TStringList::Add(QStringLiteral("/*%1.%2*/%3").arg(AObject.ClassName(), AProcName, S));
    EndUpdate();
    return index;
}

void TStringListFX::InsertField(const QString &AFieldName)
{
    for (int i = 0; i < Count(); ++i) {
        QString line = Strings(i);
        if (!line.contains(QLatin1String("FROM")))
            continue;
        const int from = line.indexOf(QLatin1String("FROM"), 0, Qt::CaseInsensitive);
        // With B, "SELECT A FROM T" becomes "SELECT A ,B FROM T". Only the first line with a FROM
        // is changed.
        line.replace(from, 4, QStringLiteral(",%1 FROM").arg(AFieldName));
        SetStrings(i, line);
        return;
    }
}

void TStringListFX::Changed()
{
    TStringList::Changed();
    if (FQuery)
        FQuery->DoSQLChanged();
}

// ---- TFieldNames -------------------------------------------------------------------------

TFieldNames::TFieldNames() : TCollection(ItemClass<TFieldName>())
{
}

TFieldNames::TFieldNames(const QString &FieldNames) : TFieldNames()
{
    Parse(FieldNames);
}

// "A; B" gives A and B. "A;;B" keeps an empty name in the middle, while a final ";" adds none.
void TFieldNames::Parse(const QString &FieldNames)
{
    Clear();
    qsizetype position = 0;
    while (position < FieldNames.size()) {
        qsizetype separator = FieldNames.indexOf(u';', position);
        if (separator < 0)
            separator = FieldNames.size();
        Add(FieldNames.mid(position, separator - position).trimmed());
        position = separator + 1;
    }
}

QString TFieldNames::Names() const
{
    QStringList names;
    for (int i = 0; i < Count(); ++i)
        names.append(Items(i)->FieldName());
    return names.join(u';');
}

TFieldName *TFieldNames::Add(const QString &AFieldName)
{
    auto *item = static_cast<TFieldName *>(TCollection::Add());
    item->SetFieldName(AFieldName);
    return item;
}

int TFieldNames::IndexOf(const QString &FieldName) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TFieldName *TFieldNames::Items(int I) const
{
    // The cast holds because the constructor registers TFieldName as the item class.
    return static_cast<TFieldName *>(TCollection::Items(I));
}

void TFieldNames::SetItems(int I, const TFieldName &Value)
{
    Items(I)->SetFieldName(Value.FieldName());
}
