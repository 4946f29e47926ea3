#pragma once

#include "mail/report/FunctionRegistry.h"

// The report functions of the suite's report code. Every function class derives from
// TaSystemFunction and is shown under the category "Add new routines". The unit registers them
// in the function registry at start, in this order, and unregisters them by name at its end:
//
//   CommaStr             the values of a field of all records, as text joined with ", "
//   Forfaldsdato         a date plus days, moved off a weekend to the next Monday
//   ForfaldsdatoStr      the same date as text in the process's short date format
//   Summering            the sum of a field over all records (Null values skipped)
//   SummeringWithOption  the same sum over the records whose field N equals V
//   TotalAntal           the number of records (the text argument is not used)
//   TotalStatus          the number of records whose field "PladsStatus" equals the text
//   Modulus10            the text followed by its Luhn check digit
//
// A function with a pipeline argument walks the pipeline's data set from the first record to
// the end and leaves it there. The functions never raise: any failure (a field the data set
// does not have, a value that does not convert, a missing argument) gives "" or 0; Modulus10
// then gives no result (Unassigned).
namespace RBRoutines {

class TUnitController
{
public:
    static void Initialization();
    static void Finalization();
};

// The registry names, in the order of registration.
QStringList FunctionNames();

} // namespace RBRoutines

class TaSystemFunction : public TraSystemFunction
{
    ORVANTA_CLASS(TaSystemFunction)
public:
    QString Category() const override;
};

#define ORVANTA_REPORT_FUNCTION(Name)                                                       \
    class Name : public TaSystemFunction                                                    \
    {                                                                                       \
        ORVANTA_CLASS(Name)                                                                 \
    public:                                                                                 \
        QString Signature() const override;                                                 \
        Variant ExecuteFunction(const TraParams &params) override;                          \
    };

ORVANTA_REPORT_FUNCTION(TCommaStr)
ORVANTA_REPORT_FUNCTION(TForfaldsdato)
ORVANTA_REPORT_FUNCTION(TForfaldsdatoStr)
ORVANTA_REPORT_FUNCTION(TSummering)
ORVANTA_REPORT_FUNCTION(TSummeringWithOption)
ORVANTA_REPORT_FUNCTION(TTotalAntal)
ORVANTA_REPORT_FUNCTION(TTotalStatus)
ORVANTA_REPORT_FUNCTION(TModulus10)

#undef ORVANTA_REPORT_FUNCTION
