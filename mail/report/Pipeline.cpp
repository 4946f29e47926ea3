/*
 * Ties a pipeline to a data set it does not own, changing the link in SetDataSet and clearing it
 * in Notification.
 */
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
    ReplaceReference(m_dataSet, dataSet);
}

void TppDBPipeline::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // The comparison keeps the link when another component is removed.
    if (operation == TOperation::opRemove && component == m_dataSet)
        m_dataSet = nullptr;
}
