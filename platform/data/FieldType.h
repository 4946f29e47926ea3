#pragma once

#include <QString>

// The data type of a field, with the original platform's names and ordinals (messages
// and stored settings print the ordinal, so the order is fixed).
enum class TFieldType : int {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
    ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
    ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
    ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob,
    ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
    ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended,
    ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

inline constexpr int FieldTypeCount = static_cast<int>(TFieldType::ftSingle) + 1;

// The identifier of a field type as written in source ("ftString").
QString FieldTypeIdent(TFieldType type);

// The name of a field type as messages print it ("String", "SmallInt", "FMTBcd").
QString FieldTypeName(TFieldType type);
