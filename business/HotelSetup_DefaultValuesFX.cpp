#include "business/HotelSetup_DefaultValuesFX.h"

THotelSetup_DefaultValuesFX::THotelSetup_DefaultValuesFX(TComponent *AOwner, TXState AState)
    : TBaseHotelSetup_DefaultValuesFX(AOwner, AState, StaticClassName())
{
    SetName(ComponentName);
}
