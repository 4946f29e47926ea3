/*
 * Turns the inherited select list into the whole statement: a change to it reaches DoSQLChanged,
 * which copies it into the base query's text.
 */
#include "business/PublicExtQuery.h"

#include <memory>

TPublicExtQuery::TPublicExtQuery(TComponent *AOwner, TXState AState) : TExtQuery(AOwner, AState, StaticClassName()) {}

TPublicExtQuery *TPublicExtQuery::CreateExt(TComponent *AOwner, const TTableDef *ATableDef)
{
    // Held by the smart pointer until the descriptor is bound, so an error there frees the query.
    auto query = std::make_unique<TPublicExtQuery>(AOwner);
    query->SetTableDef(ATableDef);
    return query.release();
}

void TPublicExtQuery::SetSQL(const TStrings &Value)
{
    SelectSQL().Assign(Value);
}

void TPublicExtQuery::DoSQLChanged()
{
    TExtQuery::DoSQLChanged();
    TBaseQuery::SQL().Assign(SelectSQL());
}
