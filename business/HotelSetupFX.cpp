#include "business/HotelSetupFX.h"

#include <atomic>

namespace {

// The cached hotel system date; 0 when nothing is cached.
std::atomic<double> CachedDate = 0;

} // namespace

THotelSetupFX::THotelSetupFX(TComponent *AOwner, TXState AState) : TBaseHotelSetupFX(AOwner, AState, StaticClassName())
{
    ReloadSystemDate();
}

void THotelSetupFX::ReloadSystemDate()
{
    SetCachedSystemDate(TDateTime());
}

TDateTime THotelSetupFX::CachedSystemDate()
{
    return TDateTime(CachedDate.load());
}

void THotelSetupFX::SetCachedSystemDate(TDateTime AValue)
{
    CachedDate.store(AValue.Value());
}

namespace HotelSetupFX {

void TUnitController::Initialization()
{
    THotelSetupFX::ReloadSystemDate();
}

void TUnitController::Finalization()
{
    THotelSetupFX::ReloadSystemDate();
}

} // namespace HotelSetupFX
