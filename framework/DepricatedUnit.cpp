#include "framework/DepricatedUnit.h"

TExtSQLQuery::~TExtSQLQuery()
{
    WaitForAsynchronStep();
}

void TExtSQLQuery::SetActive(bool Value)
{
    try {
        TBaseQuery::SetActive(Value);
    } catch (const Exception &e) {
        const TXState state = State();
        // An ordinary failure (a syntax error inside a transaction) leaves the connection
        // and its transaction alone.
        if (!e.Message().contains(QLatin1String("Lock request")) && state && state->Writeable() && !state->IsAlive())
            state->Reconnect();
        throw;
    }
}
