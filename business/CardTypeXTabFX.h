#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseCardTypeXTabFX.h"

#include "framework/UnitController.h"

#include <cstdint>
#include <memory>

// The kinds a card counts as (table CardTypeXTab).
class TCardTypeXTabFX : public TBaseCardTypeXTabFX
{
    ORVANTA_CLASS(TCardTypeXTabFX)
public:
    // On AState, or on the default state when none is given.
    explicit TCardTypeXTabFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The unit's shared instance: every link, opened on first use. Callers never free it.
    // It reads on the default state: links written in an open state are seen after the
    // commit and a reload (CardTypeAdd reloads it).
    static TCardTypeXTabFX *Shared();
    // Inserts the link in AState, then reloads the shared instance.
    static void CardTypeAdd(TXState AState, int32_t FK_CardType, int32_t FK_Card);
    // Whether the shared instance holds the link.
    static bool CardTypeExist(int32_t FK_CardType, int32_t FK_Card);
};

namespace CardTypeXTabFX {

// The unit-held shared instance (TCardTypeXTabFX::Shared), empty until first use.
extern std::unique_ptr<TCardTypeXTabFX> FShared;

// Initialization empties the global; Finalization frees the instance.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace CardTypeXTabFX
