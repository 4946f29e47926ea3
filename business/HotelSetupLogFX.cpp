#include "business/HotelSetupLogFX.h"

THotelSetupLogFX::THotelSetupLogFX(TComponent *AOwner, TXState AState)
    : TBaseHotelSetupLogFX(AOwner, AState, StaticClassName())
{
}
