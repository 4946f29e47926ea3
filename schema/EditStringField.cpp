/*
 * Builds an internally calculated string field whose own flag can permit modification.
 */
#include "schema/EditStringField.h"

TEditStringField::TEditStringField(TComponent *AOwner) : TStringField(AOwner)
{
    SetFieldKind(TFieldKind::fkInternalCalc);
}

bool TEditStringField::GetCanModify() const
{
    return FCanEdit || TStringField::GetCanModify();
}
