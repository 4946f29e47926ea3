#include "framework/BaseMX.h"

#include "platform/data/ClientDataSet.h"

TBaseMX::TBaseMX(TComponent *AOwner) : TComponent(AOwner) {}

TBaseMX::~TBaseMX() = default;

bool TBaseMX::GetModified()
{
    const auto pending = [](TClientDataSet *dataSet) { return dataSet && dataSet->ChangeCount() > 0; };
    return pending(GetMasterDataset()) || pending(GetDetailDataset());
}

bool TBaseMX::Around(const TBaseMXEvent &ABefore, const std::function<bool()> &AStep, const TBaseMXEvent &AAfter)
{
    if (ABefore)
        ABefore(this);
    bool result = false;
    try {
        result = AStep();
    } catch (...) {
        if (AAfter)
            AAfter(this);
        throw;
    }
    if (AAfter)
        AAfter(this);
    return result;
}

bool TBaseMX::ReloadData()
{
    return Around(BeforeRefreshData, [this] { return RefreshData(); }, AfterRefreshData);
}

bool TBaseMX::ApplyUpdates(const QString &)
{
    return Around(BeforeApplyData, [this] { return ApplyData(); }, AfterApplyData);
}

void TBaseMX::SetApplyMode(TApplyMode Value)
{
    if (Value != FApplyMode && ApplyData())
        FApplyMode = Value;
}

TValidateDataSet *TBaseMX::ValidateDataSet()
{
    if (!FValidateDataSet)
        FValidateDataSet = new TValidateDataSet(this);
    return FValidateDataSet;
}
