#pragma once

#include "mail/MailTL.h"

#include "framework/BaseMX.h"

#include <cstdint>

// The mail-exchange store: a mail with its attachments, as the mail program reads them.
// Class methods; each takes its own state from the pool with a transaction, commits at the
// end, and rolls back when an exception leaves it (the exception passes on).
class TMailXchangeMX : public TBaseMX
{
    ORVANTA_CLASS(TMailXchangeMX)
public:
    using TBaseMX::TBaseMX;

    // Stores the mail (TMailXchangeFX::Add) and each listed attachment file once: the comma-
    // separated names are walked up to the first empty one, quotes removed; a name the mail
    // already has (compared without folder) is logged and skipped, a missing file is
    // skipped. Answers the mail's id.
    static int32_t Add(const TOrvantaMailParams &AMailParams);

    void DiscardData() override {}
    bool ApplyData() override { return false; }

protected:
    TClientDataSet *GetMasterDataset() override { return nullptr; }
};
