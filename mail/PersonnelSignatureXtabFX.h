#pragma once

#include "business/BusinessObject.h"
#include "business/base/BasePersonnelSignatureXtabFX.h"

#include <cstdint>

// The links of staff members to the signatures they may use (table PersonnelSignatureXtab).
class TPersonnelSignatureXtabFX : public TBasePersonnelSignatureXtabFX
{
    ORVANTA_CLASS(TPersonnelSignatureXtabFX)
public:
    explicit TPersonnelSignatureXtabFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Links the user to the signature unless the link exists.
    static void Add(TXState AState, int32_t AUserIDNumber, int32_t ASignatureID);
    static bool Exists(TXState AState, int32_t AUserIDNumber, int32_t ASignatureID);
    static void Remove(TXState AState, int32_t AUserIDNumber, int32_t ASignatureID);
    // Removes every link of the signature.
    static void RemoveAll(TXState AState, int32_t ASignatureID);
    // The number of users linked to the signature.
    static int LinkCount(TXState AState, int32_t ASignatureID);
};
