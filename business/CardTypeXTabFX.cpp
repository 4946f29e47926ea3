/*
 * Records which kinds a card counts as and answers from a shared, fully loaded copy of the links.
 * Adding writes through a separate query and then reloads that copy, so the lookup itself needs no
 * query once the copy is open.
 */
#include "business/CardTypeXTabFX.h"

#include "schema/tables/CardTypeXTabDef.h"

namespace CardTypeXTabFX {

std::unique_ptr<TCardTypeXTabFX> FShared;

void TUnitController::Initialization()
{
    FShared.reset();
}

void TUnitController::Finalization()
{
    FShared.reset();
}

} // namespace CardTypeXTabFX

TCardTypeXTabFX::TCardTypeXTabFX(TComponent *AOwner, TXState AState)
    : TBaseCardTypeXTabFX(AOwner, AState, StaticClassName())
{
}

TCardTypeXTabFX *TCardTypeXTabFX::Shared()
{
    return UnitShared(CardTypeXTabFX::FShared);
}

void TCardTypeXTabFX::CardTypeAdd(TXState AState, int32_t FK_CardType, int32_t FK_Card)
{
    {
        TCardTypeXTabFX link(nullptr, AState);
        link.Insert();
        link.Properties()->SetFK_CardType(FK_CardType);
        link.Properties()->SetFK_Card(FK_Card);
        link.ExecSQL(false, true);
    }
    // The inserting query is gone by now, as its block has ended. Shared() opens the instance if
    // this is its first use.
    Shared()->ReloadDataset(-1, -1, false);
}

bool TCardTypeXTabFX::CardTypeExist(int32_t FK_CardType, int32_t FK_Card)
{
    // The values must stand in the order of the field names, card before kind, which is the
    // reverse of the parameters. The search moves the shared cursor.
    return Shared()->Client()->Locate(TCardTypeXTabDef::FK_Card() + u';' + TCardTypeXTabDef::FK_CardType(),
                                      VarArrayOf({Variant(FK_Card), Variant(FK_CardType)}));
}
