#pragma once

#include "framework/BaseMX.h"
#include "framework/SystemKL.h"

#include <QString>

// System-wide answers of the suite that need the database: a service without state of its
// own. It edits no data sets: DiscardData, ApplyData and MasterDataset raise EAbstractError.
class TSystemMX : public TBaseMX
{
    ORVANTA_CLASS(TSystemMX)
public:
    using TBaseMX::TBaseMX;

    // The fixed identifier of a program of the suite, from which its instance slots are named:
    // a braced GUID for the reception, cashier, hotel-setup, management, marketing, reports and
    // night-audit programs and the launcher, the empty text for every other program part.
    // With the hotel setting hsInstancePerDatabase on, "__<id>__" goes in front, <id> being
    // the database's id ("select db_id()" on the default state), so that instances working on
    // different databases count apart; a program part without identifier then answers
    // "__<id>__" alone. Nothing is cached: the setting and the id are read at every call, and
    // a failure to read the id reaches the caller.
    static QString GetUniqueModuleID(TProgramPart Module);

    void DiscardData() override;
    bool ApplyData() override;

protected:
    TClientDataSet *GetMasterDataset() override;
};
