/*
 * Switches the filter on deleted rows by rewriting the inherited condition list, so conditions
 * added earlier are lost with each switch.
 */
#include "business/ProductBaseFX.h"

TProductBaseFX::TProductBaseFX(TComponent *AOwner, TXState AState, const QString &AClassName)
    : TExtQuery(AOwner, AState, AClassName)
{
}

void TProductBaseFX::IncludeMarkAsDeleted(bool Value)
{
    WhereSQL().Clear();
    if (!Value)
        WhereSQL().Add(QStringLiteral("AND IsNull(MarkAsDeleted,0)=0"));
}
