/*
 * Turns a field type into text by using its ordinal as the index into one of two parallel tables,
 * one for source identifiers and one for message names. A value outside the enumeration gives the
 * text of entry 0.
 */
#include "platform/data/FieldType.h"

namespace {
// Must follow the order of TFieldType entry by entry: ftLargeint is 25, so entry 25 is its text
// here and in Names. A type left out would shift the texts after it and leave a null pointer at
// the end.
const char *const Idents[FieldTypeCount] = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
    "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle",
    "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString", "ftLargeint", "ftADT",
    "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
    "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar",
    "ftWideMemo", "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte",
    "ftExtended", "ftConnection", "ftParams", "ftStream", "ftTimeStampOffset", "ftObject",
    "ftSingle"};

const char *const Names[FieldTypeCount] = {
    "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
    "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
    "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
    "LargeInt", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
    "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd", "FixedWideChar", "WideMemo",
    "OraTimeStamp", "OraInterval", "LongWord", "ShortInt", "Byte", "Extended", "Connection",
    "Params", "Stream", "TimeStampOffset", "Object", "Single"};

bool IsValid(TFieldType type)
{
    // The enumeration has a fixed int base, so a cast from a stored number can hold any int,
    // negative ones included.
    const int index = static_cast<int>(type);
    return index >= 0 && index < FieldTypeCount;
}
}

QString FieldTypeIdent(TFieldType type)
{
    return QString::fromLatin1(Idents[IsValid(type) ? static_cast<int>(type) : 0]);
}

QString FieldTypeName(TFieldType type)
{
    return QString::fromLatin1(Names[IsValid(type) ? static_cast<int>(type) : 0]);
}
