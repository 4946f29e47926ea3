#pragma once

#include "platform/core/Component.h"

class TDataSet;

// A report's data pipeline over a data set: the report and the report functions read the
// records of its data set. The pipeline does not own the data set; it forgets one that is
// freed before it.
class TppDBPipeline : public TComponent
{
    ORVANTA_CLASS(TppDBPipeline)
public:
    explicit TppDBPipeline(TComponent *owner = nullptr, TDataSet *dataSet = nullptr);
    ~TppDBPipeline() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    TDataSet *m_dataSet = nullptr;
};
