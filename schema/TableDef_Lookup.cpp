/*
 * Defines a field whose value comes from another data set, taking its data type and size from the
 * result field there.
 */
#include "schema/TableDef.h"

#include "platform/data/DataSet.h"

TAttribute *TTableDef::AddLookup(const QString &AFieldName, TDataSet *LookupDataSet,
                                 const QString &AKeyFieldNames,
                                 const QString &ALookupKeyFieldNames,
                                 const QString &ALookupResultFieldName)
{
    const TField *result = LookupDataSet->FieldByName(ALookupResultFieldName);
    TAttribute *attribute =
        Items(Add(AFieldName, result->DataType(), result->Size(), false, true, false, 0, 0,
                  AKeyFieldNames, ALookupKeyFieldNames, QStringLiteral("virtuel"),
                  ALookupResultFieldName));
    // Add receives only field names, so the data set they refer to is attached afterwards.
    attribute->BasicTab = LookupDataSet;
    attribute->Original = false;
    return attribute;
}
