#pragma once

// The base of the per-table accessors. Part of unit DataComponents (included by
// DataComponents.h).

#include "framework/DataComponents.h"

// Typed column properties over a table query. An accessor of one table derives from it and
// declares one getter and setter per column, typed after the column's field type, that
// read and write the query's typed array property of that type under the column's name as
// the schema object gives it. The accessors of all tables are generated with the table
// descriptors (tools/schemagen) as "framework/access/<Table>Access.h":
//
//     class TZipCodesAccess : public TTableAccess
//     {
//     public:
//         using TTableAccess::TTableAccess;
//         QString CityName() const { return FExtQuery->GetAsString(TZipCodesDef::CityName()); }
//         void SetCityName(const QString &Value) { FExtQuery->SetAsString(TZipCodesDef::CityName(), Value); }
//         ...
//     };
//
// A business object owns one accessor over its own query. On an open query a setter changes
// the current row and a getter reads it; on a closed query a setter sets a criterion.
//
// Only stored columns get a property: lookup and relation entries of the descriptor are no
// columns of the table. Field types map to the typed properties as follows: text and memo
// types to AsString; the integer types (identity included) to AsInteger; ftBoolean to
// AsBoolean; ftFloat to AsFloat; ftCurrency, ftBCD and ftFMTBcd to AsCurrency; ftDate, ftTime,
// ftDateTime and ftTimeStamp to AsDateTime (a TDateTime); blob types to AsBlob.
class TTableAccess
{
public:
    // The accessor reads and writes Owner, which it does not own.
    explicit TTableAccess(TExtQuery *Owner) : FExtQuery(Owner) {}
    virtual ~TTableAccess() = default;
    TTableAccess(const TTableAccess &) = delete;
    TTableAccess &operator=(const TTableAccess &) = delete;

protected:
    TExtQuery *FExtQuery;
};
