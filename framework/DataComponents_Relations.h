#pragma once

// Field creation of unit DataComponents (included by DataComponents.h); the relations and
// field creation of the table query are members of TExtQuery.

#include "framework/DataComponents.h"

// The field AFieldName of ADataSet: the one it has, or a new one owned by it of the class
// that suits ADataType (an identity column becomes an integer field of its size). Raises
// "DataComponents.CreateField: ftAutoInc. Unknown size (<size>!" and
// "DataComponents.CreateField: Unknown DataType (<ordinal>!". AVisible and AKeyField are
// not used: visibility follows the descriptors after opening.
TField *CreateField(TDataSet *ADataSet, const QString &AFieldName, TFieldType ADataType, int ASize, bool ARequired,
                    bool AVisible = true, bool AKeyField = false);
