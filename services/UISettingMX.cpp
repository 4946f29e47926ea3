/*
 * Keeps named settings of a user as rows of TUISettingFX and moves them between the database,
 * files, streams and other users. Saving, loading and LoadSettingByType are static and use data
 * sets outside the instance, while CopySetting, DeleteSetting, RefreshData and ApplyData share
 * FUISettingFX. With a set of kinds, copying and deleting change only that data set, so ApplyData
 * has to follow on the same object. EnsureData makes the shared data set on demand.
 */
#include "services/UISettingMX.h"

#include "framework/DataComponents_Client.h"

#include "platform/data/Field.h"

#include <QFile>
#include <QIODevice>

#include <memory>

namespace {

// The shared data set of LoadSettingByType.
std::unique_ptr<TUISettingFX> g_settingsByType;

// The row of the user, name and type on the default state: its Setting, or nothing.
bool ReadSetting(const QString &ASettingName, int32_t AUserIdNumber, TUISettingType AType, QByteArray &ASetting)
{
    // The properties narrow the query and are therefore set before Open. Eof right after opening
    // means that no row matched; ASetting then keeps what the caller passed, and CopySetting
    // relies on this for its empty array.
    TTemporaryInstance<TUISettingFX> query;
    query->Properties()->SetUserIdNumber(AUserIdNumber);
    query->Properties()->SetName(ASettingName);
    query->Properties()->SetType_(static_cast<int32_t>(AType));
    query->Client()->Open();
    if (query->Client()->Eof())
        return false;
    ASetting = query->Client()->FieldByName(QStringLiteral("Setting"))->AsBytes();
    return true;
}

} // namespace

TUISettingMX::TUISettingMX(TComponent *AOwner) : TBaseMX(AOwner)
{
}

TUISettingMX::~TUISettingMX()
{
    // EnsureData creates the data set without an owner, so nobody else deletes it.
    delete FUISettingFX;
}

bool TUISettingMX::SaveSetting(TXState AState, const QString &AName, int32_t AUserIdNumber, const Variant &ASetting,
                               TUISettingType AType)
{
    TTemporaryInstance<TUISettingFX> query(AState);
    // Type is not part of this lookup. A row found under the name and user is reused and its Type
    // overwritten, after which ReadSetting finds it under the new type only.
    query->Properties()->SetName(AName);
    query->Properties()->SetUserIdNumber(AUserIdNumber);
    TDataSet *client = query->Client();
    client->Open();
    if (client->Eof()) {
        client->Insert();
        client->FieldByName(QStringLiteral("Name"))->SetAsString(AName);
        client->FieldByName(QStringLiteral("UserIdNumber"))->SetAsInteger(AUserIdNumber);
    } else {
        client->Edit();
    }
    client->FieldByName(QStringLiteral("Setting"))->SetAsBytes(ASetting.ToString().toUtf8());
    client->FieldByName(QStringLiteral("Type"))->SetAsInteger(static_cast<int32_t>(AType));
    client->Post();
    // Post leaves the row in the client data set; ApplyUpdates sends it on.
    query->Client()->ApplyUpdates(0);
    return true;
}

void TUISettingMX::SaveIniFile(TXState AState, const QString &AFileName, const QString &ASettingName,
                               int32_t AUserIdNumber, TUISettingType AType)
{
    QFile file(AFileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    // The bytes are decoded here and encoded again in SaveSetting, so the file has to be UTF-8 to
    // come back unchanged.
    SaveSetting(AState, ASettingName, AUserIdNumber, Variant(QString::fromUtf8(file.readAll())), AType);
}

bool TUISettingMX::LoadIniFile(const QString &AFileName, const QString &ASettingName, int32_t AUserIdNumber,
                               TUISettingType AType)
{
    QByteArray setting;
    // The row is read before the file is opened, because Truncate would empty an existing file
    // even when there is no setting to write.
    if (!ReadSetting(ASettingName, AUserIdNumber, AType, setting))
        return false;
    QFile file(AFileName);
    // A short write or a failed flush counts as a failure too, so a full disk is reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(setting) != setting.size()
        || !file.flush())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
    return true;
}

bool TUISettingMX::LoadIniFile(const QString &ASettingName, int32_t AUserIdNumber, QIODevice &AStream,
                               TUISettingType AType)
{
    QByteArray setting;
    if (!ReadSetting(ASettingName, AUserIdNumber, AType, setting))
        return false;
    AStream.write(setting);
    AStream.seek(0);
    return true;
}

TUISettingFX *TUISettingMX::LoadSettingByType(TUISettingType AType)
{
    if (!g_settingsByType)
        g_settingsByType = std::make_unique<TUISettingFX>(nullptr, TXState());
    TUISettingFX *query = g_settingsByType.get();
    // Both are closed before Type changes, so that Open fetches the rows of the new type. The
    // object is the same for each call, so a caller must be done with the rows of an earlier one.
    query->Client()->Close();
    query->Close();
    query->Properties()->SetType_(static_cast<int32_t>(AType));
    query->Client()->Open();
    return query;
}

TUISettingFX *TUISettingMX::EnsureData(bool AFresh)
{
    // Pointers taken earlier from Data or GetMasterDataset are invalid after this and have to be
    // fetched again.
    if (AFresh) {
        delete FUISettingFX;
        FUISettingFX = nullptr;
    }
    if (!FUISettingFX)
        FUISettingFX = new TUISettingFX(nullptr, State());
    return FUISettingFX;
}

bool TUISettingMX::CopySetting(TUISettingKindSet AUiSettingKindSet, int32_t AUserIdSource,
                               const QString &AUserIdCSVDest)
{
    if (AUserIdSource <= 0 || AUserIdCSVDest.isEmpty())
        return false;
    if (AUiSettingKindSet.IsEmpty()) {
        // The old data set is deleted here with any changes still pending in it, so apply those
        // first.
        EnsureData(true)->CopyDSLAll(AUserIdSource, AUserIdCSVDest);
        return false;
    }
    TUISettingFX *data = EnsureData();
    data->Client()->Close();
    data->Close();
    data->SelectByUserCSV(AUserIdCSVDest);
    data->Client()->Open();
    for (TUISettingKind kind : AllUISettingKinds) {
        if (!AUiSettingKindSet.Contains(kind))
            continue;
        // The old rows go before the new one is inserted; the other order would delete the new row
        // as well.
        data->SettingDelete(kind, AUserIdCSVDest);
        // A source without a row of the kind gives its destinations an empty one.
        QByteArray setting;
        // The kind's number is the index, so UISettingKindNames has to keep the order of the enum.
        ReadSetting(UISettingKindNames()[static_cast<size_t>(kind)].SettingName, AUserIdSource,
                    TUISettingType::uistZivaIniFile, setting);
        data->SettingInsert(kind, AUserIdCSVDest, &setting);
    }
    return true;
}

bool TUISettingMX::DeleteSetting(TUISettingKindSet AUiSettingKindSet, int32_t AUserIdSource)
{
    if (AUiSettingKindSet.IsEmpty() || AUserIdSource <= 0)
        return false;
    TUISettingFX *data = EnsureData();
    data->Client()->Close();
    data->Close();
    data->SelectByUserCSV(QString::number(AUserIdSource));
    data->Client()->Open();
    for (TUISettingKind kind : AllUISettingKinds)
        if (AUiSettingKindSet.Contains(kind))
            data->SettingDelete(kind, QString::number(AUserIdSource));
    return true;
}

bool TUISettingMX::ApplyData()
{
    if (!FUISettingFX || !FUISettingFX->HasClient())
        return false;
    FUISettingFX->Client()->ApplyUpdates(0);
    return true;
}

bool TUISettingMX::RefreshData()
{
    TUISettingFX *data = EnsureData();
    TDataSet *client = data->Client();
    if (!client->Active())
        client->Open();
    // A client that is already filtered keeps its own filter, so repeated calls change nothing.
    if (!client->Filtered()) {
        // The table has no column MarkAsDeleted: only the system row is left out.
        client->SetFilter(QStringLiteral("Name <> 'System'"));
        client->SetFiltered(true);
    }
    return true;
}

TClientDataSet *TUISettingMX::GetMasterDataset()
{
    return FUISettingFX && FUISettingFX->HasClient() ? FUISettingFX->Client() : nullptr;
}

namespace UISettingMX {

void TUnitController::Initialization()
{
    g_settingsByType.reset();
}

void TUnitController::Finalization()
{
    g_settingsByType.reset();
}

} // namespace UISettingMX
