#include "business/PersonnelLogInfoFX.h"

TPersonnelLogInfoFX::TPersonnelLogInfoFX(TComponent *AOwner, TXState AState)
    : TBasePersonnelLogInfoFX(AOwner, AState, StaticClassName())
{
}

void TPersonnelLogInfoFX::DeleteAll(TXState AXState)
{
    TExtQuery query(nullptr, AXState);
    query.SQL().Add(QStringLiteral("/*TPersonnelLogInfoFX.DeleteAll*/ DELETE PersonnelLogInfo"));
    // The text runs as written; every row is meant.
    query.ExecSQL(false, true);
}
