/*
 * Keeps the table of card kinds in step with the enum and answers questions about single kinds.
 * Enabled reads the shared instance, which is loaded once and keeps its rows until a reload, while
 * the name and key lookups query the database at each call. AddMissingTypes works on an instance
 * of its own and then refreshes the shared one.
 */
#include "business/CardTypeFX.h"

#include "schema/tables/CardTypeDef.h"

// Indexed by the ordinal of TCardType, so the order must follow the enum: entry 4 is "Login" for
// ctLogin, entry 23 the last, for ctDSBPlus. A new kind needs its name at the same position.
const TEnumArray<TCardType, QString> CardTypeNames = {
    QStringLiteral("Unknown"),
    QStringLiteral("Keycard"),
    QStringLiteral("Bonus"),
    QStringLiteral("SocialSecurity"),
    QStringLiteral("Login"),
    QStringLiteral("VIA Payment Adult"),
    QStringLiteral("VIA Payment Child"),
    QStringLiteral("Camping"),
    QStringLiteral("Gift Certificate"),
    QStringLiteral("Charge Card"),
    QStringLiteral("Customer Card"),
    QStringLiteral("Calverin Rewards"),
    QStringLiteral("Velstrand"),
    QStringLiteral("Roger"),
    QStringLiteral("Velstrand Reward"),
    QStringLiteral("Ældresagen medlemskort"),
    QStringLiteral("FDM fordelskort"),
    QStringLiteral("Club Matas kort"),
    QStringLiteral("Coop medlemskort"),
    QStringLiteral("Velstrand Firmakort"),
    QStringLiteral("Velstrand Fordelskort"),
    QStringLiteral("PersonaleZonen medlemskort"),
    QStringLiteral("LO Plus"),
    QStringLiteral("DSB Plus"),
};

namespace CardTypeFX {

std::unique_ptr<TCardTypeFX> FShared;

void TUnitController::Initialization()
{
    FShared.reset();
}

void TUnitController::Finalization()
{
    // The shared instance has no owner, so this frees it.
    FShared.reset();
}

} // namespace CardTypeFX

TCardTypeFX::TCardTypeFX(TComponent *AOwner, TXState AState) : TBaseCardTypeFX(AOwner, AState, StaticClassName()) {}

TCardTypeFX *TCardTypeFX::Shared()
{
    return UnitShared<TCardTypeFX>(CardTypeFX::FShared, [](TCardTypeFX &ACardTypes) {
        // The sort numbers shape the select, so they are set in the preparation step, which runs
        // before the data set opens and only when the instance is created.
        ACardTypes.TableDef()->GetItem(TCardTypeDef::SortNumber())->SortNumber = 1;
        ACardTypes.TableDef()->GetItem(TCardTypeDef::Name())->SortNumber = 2;
    });
}

bool TCardTypeFX::AddMissingTypes(TXState AState)
{
    TCardTypeFX cardTypes(nullptr, AState);
    TDataSet *rows = cardTypes.Client();
    rows->Open();
    bool added = false;
    // Starts at 1 to leave out ctUnknown. A kind that has a row is skipped, which keeps its name
    // and enabled mark, and a second run adds nothing.
    for (std::size_t type = 1; type < EnumCount<TCardType>; ++type) {
        if (rows->Locate(TCardTypeDef::Type_(), Variant(static_cast<int32_t>(type))))
            continue;
        rows->Append();
        cardTypes.Properties()->SetType_(static_cast<int32_t>(type));
        cardTypes.Properties()->SetName(CardTypeNames[type]);
        cardTypes.Properties()->SetEnabled(false);
        rows->Post();
        added = true;
    }
    // The posted rows wait in the client data set until this call sends them together.
    cardTypes.Client()->ApplyUpdates(0);
    // Tests the global instead of calling Shared(), which would create and open an instance just
    // to reload it.
    if (CardTypeFX::FShared)
        CardTypeFX::FShared->ReloadDataset(-1, -1, false);
    return added;
}

bool TCardTypeFX::Enabled(TCardType ACardType)
{
    TCardTypeFX *shared = Shared();
    // Moves the cursor of the shared instance, so a caller that is walking its rows loses its
    // place.
    if (!shared->Client()->Locate(TCardTypeDef::Type_(), Variant(static_cast<int32_t>(ACardType))))
        return false;
    return shared->Properties()->Enabled();
}

QString TCardTypeFX::GetCardName(TCardType ACardType)
{
    TTemporaryInstance<TCardTypeFX> cardType;
    cardType->Properties()->SetType_(static_cast<int32_t>(ACardType));
    cardType->Open();
    return cardType->IsEmpty() ? QString() : cardType->Properties()->Name();
}

bool TCardTypeFX::GetPK_CardType(TCardType ACardType, int32_t &PK_CardType)
{
    TTemporaryInstance<TCardTypeFX> cardType;
    cardType->Properties()->SetType_(static_cast<int32_t>(ACardType));
    cardType->Open();
    if (cardType->IsEmpty())
        return false;
    // Written on success only; the caller has to check the result before using the key.
    PK_CardType = cardType->Properties()->PK_CardType();
    return true;
}
