// The per-customer lookups: class functions that read one value of one customer.
#include "business/CustomerFX.h"

#include "schema/tables/CustomerDef.h"

TChosenType TCustomerFX::GetCustomerTypeNumber(int32_t aCustomerNumber)
{
    TTemporaryInstance<TCustomerFX> query;
    query->Properties()->SetCustomerNumber(aCustomerNumber);
    query->Open();
    return static_cast<TChosenType>(query->Properties()->CustomerTypeNumber());
}

TChosenType TCustomerFX::GetChosenType(int32_t aNumber)
{
    // Callers map a customer they cannot read to "no type": whatever fails on the way
    // (the connection, the database, the read) answers ctNotDefined.
    try {
        return GetCustomerTypeNumber(aNumber);
    } catch (...) {
        return TChosenType::ctNotDefined;
    }
}
