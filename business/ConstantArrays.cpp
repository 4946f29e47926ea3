/*
 * Raises when the schema object is absent, spells column names as it does, and builds the list
 * column records that fill the constant arrays.
 */
#include "business/ConstantArrays.h"

#include "schema/OrvantaFX.h"
#include "schema/TableDef.h"

#include "platform/core/Exception.h"

const TOrvantaDef &SchemaObject()
{
    // Fails with a clear message when a column name is requested before the schema object exists.
    if (!OrvantaDef)
        throw Exception(
            QStringLiteral("The schema object is not created: no column names can be read."));
    return *OrvantaDef;
}

QString SchemaColumn(const TTableDef &ATable, const QString &AColumn)
{
    return ATable.GetItem(AColumn)->FieldName;
}

TColumnProperty ListColumn(const QString &AFieldName, const QString &ACaption, int32_t AWidth,
                           TSortOrder ASortOrder, bool ALockedWidth,
                           const QString &ALookUpForreignKey)
{
    // Field is not filled here and stays empty.
    TColumnProperty column;
    column.FieldName = AFieldName;
    column.Caption = ACaption;
    column.Width = AWidth;
    column.SortOrder = ASortOrder;
    column.LockedWidth = ALockedWidth;
    // Derived from the key, so flag and key cannot disagree.
    column.LookUp = !ALookUpForreignKey.isEmpty();
    column.LookUpForreignKey = ALookUpForreignKey;
    return column;
}
