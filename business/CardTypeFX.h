#pragma once

#include "business/BusinessObject.h"
#include "business/EnumArray.h"
#include "business/base/BaseCardTypeFX.h"

#include "framework/UnitController.h"

#include <QString>

#include <cstdint>
#include <memory>

// The kinds of card the hotel keeps read-outs of; the ordinal is stored in CardType.Type.
// Login cards are of kind ctLogin.
enum class TCardType : uint8_t {
    ctUnknown,
    ctVing,
    ctBonus,
    ctSocialSecurity,
    ctLogin,
    ctVIApaymentAdult,
    ctVIApaymentChild,
    ctSCCCampingCard,
    ctGiftCertificate,
    ctChargeCard,
    ctCustomerCard,
    ctCalverinReward,
    ctVelstrand,
    ctRoger,
    ctVelstrandReward,
    ctAeldreSagen,
    ctFDM,
    ctMatas,
    ctCoop,
    ctVelstrandCorporate,
    ctVelstrandLoyalty,
    ctPersonaleZonen,
    ctLOPlus,
    ctDSBPlus,
};
template<>
inline constexpr std::size_t EnumCount<TCardType> = std::size_t(TCardType::ctDSBPlus) + 1;

// The display name of each kind, written into CardType.Name by TCardTypeFX::AddMissingTypes.
extern const TEnumArray<TCardType, QString> CardTypeNames;

// The card kinds (table CardType): one row per kind in use, with its display name, whether
// it is enabled and its display order. The class functions without a state read the shared
// instance or the default state.
class TCardTypeFX : public TBaseCardTypeFX
{
    ORVANTA_CLASS(TCardTypeFX)
public:
    // On AState, or on the default state when none is given.
    explicit TCardTypeFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The unit's shared instance: every card kind ordered by SortNumber, then Name; opened
    // on first use and reloaded only by AddMissingTypes. Callers never free it.
    static TCardTypeFX *Shared();
    // Adds a disabled row named from CardTypeNames for each kind from ctVing to ctDSBPlus that
    // has none (never one for ctUnknown), in AState, and reloads the shared instance when it
    // exists. True when a row was added.
    static bool AddMissingTypes(TXState AState);
    // Whether the kind is enabled in the shared instance; false when it has no row.
    static bool Enabled(TCardType ACardType);
    // The Name of the kind's row (read fresh); empty when there is none.
    static QString GetCardName(TCardType ACardType);
    // The key of the kind's row; false when there is none (PK_CardType is then not written).
    static bool GetPK_CardType(TCardType ACardType, int32_t &PK_CardType);
};

namespace CardTypeFX {

// The unit-held shared instance (TCardTypeFX::Shared), empty until first use.
extern std::unique_ptr<TCardTypeFX> FShared;

// Initialization empties the global; Finalization frees the instance.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace CardTypeFX
