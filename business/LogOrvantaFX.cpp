/*
 * Writes change-log entries and selects them joined to a view log. Log works on a temporary
 * instance of its own; Select4ViewLog1 and Find work on the caller's, which must be opened between
 * the two, since Find searches rows already delivered.
 */
#include "business/LogOrvantaFX.h"

TLogOrvantaFX::TLogOrvantaFX(TComponent *AOwner, TXState AState) : TBaseLogOrvantaFX(AOwner, AState, StaticClassName())
{
}

int32_t TLogOrvantaFX::Log(TXState AState, TDateTime ADateTime, int32_t AUserIDNumber, const QString &AText)
{
    TTemporaryInstance<TLogOrvantaFX> insert(AState);
    insert->Insert();
    insert->Properties()->SetDateStamp(ADateTime);
    insert->Properties()->SetUserIdNumber(AUserIDNumber);
    insert->Properties()->SetText(AText);
    insert->ExecSQL(false, true);
    int32_t number = 0;
    // Asked of the instance that ran the insert, since the new number belongs to that statement.
    insert->GetIdentity(number, false);
    return number;
}

bool TLogOrvantaFX::Find(int32_t AValue)
{
    auto *client = dynamic_cast<TBasicClient *>(CurrentDataset());
    if (!client)
        return false;
    return client->Locate(QStringLiteral("FkViewLineId"), AValue);
}

void TLogOrvantaFX::Select4ViewLog1()
{
    // Exist answers below zero for an unknown column, so calling this twice on one instance adds
    // ViewId once.
    if (TableDef()->Exist(QStringLiteral("ViewId")) < 0)
        TableDef()->Add(*TableDef()->GetItem(TLogOrvantaDef::UserIdNumber()), QStringLiteral("ViewId"));
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("Select4VarTypes"), QStringLiteral("SELECT * FROM LogOrvanta LP (NOLOCK)"));
    SelectSQL().Add(QStringLiteral("  INNER JOIN ViewLog1 VL1 (NOLOCK) ON VL1.FkOrvantaLog = LP.LogNumber"));
    SelectSQL().EndUpdate();
}
