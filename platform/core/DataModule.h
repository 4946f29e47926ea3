#pragma once

#include "platform/core/Component.h"

// A container of components without widgets (queries, image lists, services): it owns
// them as a component does. The launcher's and the services' data modules derive from it.
class TDataModule : public TComponent
{
    ORVANTA_CLASS(TDataModule)
public:
    explicit TDataModule(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
};
