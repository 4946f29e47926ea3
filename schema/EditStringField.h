#pragma once

#include "platform/data/Field.h"

// A string field that the program may set while its data set is browsed or edited: an
// internal calculated field whose value the data set stores with the row. The hotel settings
// use it for values computed per row that the user may still change.
class TEditStringField : public TStringField
{
    ORVANTA_CLASS(TEditStringField)
public:
    // A string field of kind fkInternalCalc with CanEdit set.
    explicit TEditStringField(TComponent *AOwner = nullptr);

    bool CanEdit() const { return FCanEdit; }
    void SetCanEdit(bool Value) { FCanEdit = Value; }

protected:
    // True while CanEdit is set, otherwise what the string field answers.
    bool GetCanModify() const override;

private:
    bool FCanEdit = true;
};
