#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseMailXchangeXtabFX.h"

#include <cstdint>

// The links of handed-over mails to their attachment rows (table MailXchangeXtab).
class TMailXchangeXtabFX : public TBaseMailXchangeXtabFX
{
    ORVANTA_CLASS(TMailXchangeXtabFX)
public:
    explicit TMailXchangeXtabFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Inserts one link row in AState.
    static void Add(TXState AState, int32_t AMailXchangeID, int32_t AMailXchangeAttachID);
    // Deletes the link rows of the attachment AAttachmentID in AState.
    static void DeleteFileID(TXState AState, int32_t AAttachmentID);
};
