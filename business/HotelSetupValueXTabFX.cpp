#include "business/HotelSetupValueXTabFX.h"

THotelSetupValueXTabFX::THotelSetupValueXTabFX(TComponent *AOwner, TXState AState)
    : TBaseHotelSetupValueXTabFX(AOwner, AState, StaticClassName())
{
}
