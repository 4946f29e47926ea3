#include "business/LogOrvantaFX.h"

TLogOrvantaFX::TLogOrvantaFX(TComponent *AOwner, TXState AState) : TBaseLogOrvantaFX(AOwner, AState, StaticClassName())
{
}
