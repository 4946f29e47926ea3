#include "business/HotelSetupValueFX.h"

THotelSetupValueFX::THotelSetupValueFX(TComponent *AOwner, TXState AState)
    : TBaseHotelSetupValueFX(AOwner, AState, StaticClassName())
{
}

namespace HotelSetupValueFX {

void TUnitController::Initialization() {}

void TUnitController::Finalization() {}

} // namespace HotelSetupValueFX
