#include "mail/report/Pipeline.h"

#include "platform/data/DataSet.h"

TppDBPipeline::TppDBPipeline(TComponent *owner, TDataSet *dataSet) : TComponent(owner)
{
    SetDataSet(dataSet);
}

TppDBPipeline::~TppDBPipeline()
{
    SetDataSet(nullptr);
}

void TppDBPipeline::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        RemoveFreeNotification(m_dataSet);
    m_dataSet = dataSet;
    if (m_dataSet)
        FreeNotification(m_dataSet);
}

void TppDBPipeline::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_dataSet)
        m_dataSet = nullptr;
}
