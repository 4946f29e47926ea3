// Relations of a table query and the creation of its fields from the descriptors.
#include "framework/DataComponents.h"

#include "platform/core/Format.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"
#include "platform/data/Params.h"
#include "schema/OrvantaFX.h"

namespace {

// The detail of a relation entry (or the lookup data set of a lookup column) is made in
// the master's state, or on its connection when it has none.
void ShareConnection(TExtQuery &AMaster, TExtQuery &ADetail)
{
    if (AMaster.State())
        ADetail.SetState(AMaster.State());
    else
        ADetail.SetSQLConnection(AMaster.SQLConnection());
}

// A new table query owned by AMaster on a copy of the schema object's descriptor ATableName.
TExtQuery *NewQueryOnTable(TExtQuery &AMaster, const QString &ATableName)
{
    auto *query = new TExtQuery(&AMaster, AMaster.State());
    if (!AMaster.State())
        query->SetSQLConnection(AMaster.SQLConnection());
    query->SetTableDef(OrvantaDef ? OrvantaDef->GetTableByName(ATableName) : nullptr);
    return query;
}

// Disables the controls of two data sets for a scope.
class TControlsOff
{
public:
    TControlsOff(TDataSet &A, TDataSet &B) : FA(A), FB(B)
    {
        FA.DisableControls();
        FB.DisableControls();
    }
    ~TControlsOff()
    {
        FB.EnableControls();
        FA.EnableControls();
    }
    TControlsOff(const TControlsOff &) = delete;
    TControlsOff &operator=(const TControlsOff &) = delete;

private:
    TDataSet &FA;
    TDataSet &FB;
};

// The detail descriptor ADetailName takes the key AKeyName of every master row: an IN
// criterion of integers.
void TakeAllMasterKeys(TExtQuery &AMaster, TDataSet &AMasterData, TExtQuery &ADetail, const QString &AKeyName,
                       const QString &ADetailName)
{
    const TBookmark position = AMasterData.GetBookmark();
    const bool autoSync = AMaster.AutoSync();
    AMaster.SetAutoSyncOnly(false);
    const auto restore = [&] {
        if (AMasterData.BookmarkValid(position))
            AMasterData.GotoBookmark(position);
        AMaster.SetAutoSyncOnly(autoSync);
    };
    try {
        TStringList keys;
        for (AMasterData.First(); !AMasterData.Eof(); AMasterData.Next()) {
            const int32_t key = AMasterData.FieldByName(AKeyName)->AsInteger();
            keys.AddObject(ADetailName, IntegerToObject(key));
        }
        ADetail.TableDef()->Add(ADetailName, keys);
    } catch (const Exception &E) {
        restore();
        throw Exception(Format(QStringLiteral("%s.Syncronize: Field definition not defined correctly!\r\r%s"),
                               {AMaster.ClassName(), E.Message()}));
    }
    restore();
}

void SynchronizeCriteria(TExtQuery &AMaster, TDataSet &AMasterData, const TAttribute &AEntry, TExtQuery &ADetail)
{
    const QStringList keyNames = AEntry.KeyNames.split(u';');
    const QStringList detailNames = AEntry.FKeyNames.split(u';');
    for (qsizetype i = 0; i < keyNames.size() && i < detailNames.size(); ++i) {
        const QString key = keyNames[i].trimmed();
        const QString detail = detailNames[i].trimmed();
        if (!AMasterData.Active()) {
            ADetail.TableDef()->Add(detail, AMaster.TableDef()->GetItem(key)->FieldValue);
        } else if (AMaster.SelectMode().Contains(TSelectMode::smAllRelated)) {
            TakeAllMasterKeys(AMaster, AMasterData, ADetail, key, detail);
        } else {
            const Variant value = AMasterData.FieldByName(key)->Value();
            TSelectModeSet mode = ADetail.SelectMode();
            if (value.IsEmpty()) {
                mode.Include(TSelectMode::smNone);
            } else {
                mode.Exclude(TSelectMode::smNone);
                ADetail.TableDef()->Add(detail, value);
            }
            ADetail.SetSelectMode(mode);
        }
    }
    ADetail.DoSQLChanged();
}

// The column types a field is made for.
bool FieldTypeKnown(TFieldType AType)
{
    using enum TFieldType;
    static const QList<TFieldType> known{
        ftString, ftWideString, ftSmallint, ftInteger, ftWord,    ftLargeint, ftByte,    ftAutoInc,  ftBoolean,
        ftFloat,  ftCurrency,   ftBCD,      ftFMTBcd,  ftDate,    ftTime,     ftDateTime, ftTimeStamp, ftBytes,
        ftVarBytes, ftBlob,     ftMemo,     ftWideMemo, ftGraphic, ftADT,     ftArray,   ftReference, ftDataSet,
        ftVariant, ftInterface, ftIDispatch, ftGuid};
    return known.contains(AType);
}

void SetSize(TField &AField, TFieldType ADataType, int ASize)
{
    switch (ADataType) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftBoolean:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftAutoInc:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftByte:
        AField.SetSize(0);
        break;
    default:
        AField.SetSize(ASize);
    }
}

// The currency display of a descriptor marked special.
void TakeCurrencySettings(TField &AField, const TAttribute &AAttribute)
{
    if (!AAttribute.IsSpecial)
        return;
    switch (AField.DataType()) {
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftFloat:
    case TFieldType::ftSingle:
    case TFieldType::ftExtended:
    case TFieldType::ftCurrency:
        AField.SetCurrency(AAttribute.IsCurrency);
        if (AAttribute.Precision >= 0)
            AField.SetPrecision(AAttribute.Precision);
        break;
    default:
        break;
    }
}

// The lookup data set of a lookup column: its table query's client, a client data set as it
// is, or none.
TDataSet *LookupDataSetOf(TExtQuery &AMaster, TAttribute &AAttribute)
{
    if (!AAttribute.BasicTab) {
        TExtQuery *lookup = NewQueryOnTable(AMaster, AAttribute.FTableName);
        AAttribute.BasicTab = lookup;
        return lookup->GetClient();
    }
    if (auto *query = dynamic_cast<TExtQuery *>(AAttribute.BasicTab))
        return query->GetClient();
    return dynamic_cast<TClientDataSet *>(AAttribute.BasicTab);
}

void CreateLookupField(TExtQuery &AQuery, TAttribute &AAttribute)
{
    if (AQuery.FieldDefs().IndexOf(AAttribute.FieldName) >= 0 || !AAttribute.Visible)
        return;
    TDataSet *lookup = LookupDataSetOf(AQuery, AAttribute);
    if (!lookup)
        return;
    int size = AAttribute.FieldSize;
    if (size == -666) {
        if (!lookup->Active())
            lookup->Open();
        size = lookup->FieldDefs().Find(AAttribute.ResultField).Size;
    }
    TField *field = CreateField(AQuery.GetClient(), AAttribute.FieldName, AAttribute.DataType,
                                size, false);
    field->SetFieldKind(TFieldKind::fkLookup);
    field->SetKeyFields(AAttribute.KeyNames);
    field->SetLookupDataSet(lookup);
    field->SetLookupKeyFields(AAttribute.FKeyNames);
    field->SetLookupResultField(AAttribute.ResultField);
}

void CreatePlainFields(TExtQuery &AQuery, const TAttribute &AAttribute, bool ClientOnly)
{
    try {
        TField *field = CreateField(AQuery.GetClient(), AAttribute.FieldName, AAttribute.DataType,
                                    AAttribute.FieldSize, AAttribute.Required);
        TakeCurrencySettings(*field, AAttribute);
        if (!ClientOnly && AAttribute.DataType != TFieldType::ftDataSet) {
            field = CreateField(&AQuery, AAttribute.FieldName, AAttribute.DataType, AAttribute.FieldSize,
                                AAttribute.Required);
            TakeCurrencySettings(*field, AAttribute);
        }
    } catch (Exception &E) {
        E.SetMessage(E.Message()
                     + Format(QStringLiteral(" (Field: %s. Size: %d. DataType: %d.)"),
                              {AAttribute.FieldName, AAttribute.FieldSize, static_cast<int>(AAttribute.DataType)}));
        throw;
    }
}

} // namespace

// ---- relations ---------------------------------------------------------------------------

void TExtQuery::SetAutoSync(bool Value)
{
    FAutoSync = Value;
    SyncronizeAll(Value);
}

void TExtQuery::ScrollHook(TDataSet &ADataSet)
{
    SyncronizeAll(FAutoSync);
    if (FAfterScroll)
        FAfterScroll(ADataSet);
}

TDataSet &TExtQuery::MasterData()
{
    if (FClient)
        return *FClient;
    return *this;
}

void TExtQuery::SyncronizeAll(bool)
{
    if (!FTableDef)
        return;
    for (int i = 0; i < FTableDef->Count(); ++i) {
        TAttribute &attribute = *FTableDef->Items(i);
        if (FAutoSync)
            Syncronize(attribute);
        else
            attribute.Syncronized = false;
    }
}

void TExtQuery::Syncronize(TAttribute &AAttribute)
{
    auto *detail = dynamic_cast<TExtQuery *>(AAttribute.BasicTab);
    if (AAttribute.Visible || !detail || !detail->TableDef())
        return;
    TDataSet &master = MasterData();
    TDataSet *detailData = detail;
    if (detail->HasClient()) {
        TBasicClient *client = detail->GetClient();
        if (client->UpdatesPending())
            client->ExtApplyUpdates();
        detailData = client;
    }
    TControlsOff controls(*detailData, master);
    if (master.Active() && master.Eof()) {
        detailData->Close();
        FClosedBySync = true;
    } else {
        const bool reopen = detailData->Active() || FClosedBySync;
        FClosedBySync = false;
        detailData->Close();
        SynchronizeCriteria(*this, master, AAttribute, *detail);
        if (reopen)
            detailData->Open();
    }
    AAttribute.Syncronized = !FAutoSync;
}

TExtQuery *TExtQuery::Relation(const QString &AFieldName)
{
    if (!FTableDef)
        throw Exception(QStringLiteral("Relation: TableDef not assigned!"));
    TAttribute &entry = *FTableDef->GetItem(AFieldName);
    if (!entry.BasicTab) {
        entry.BasicTab = NewQueryOnTable(*this, entry.FTableName);
        Syncronize(entry);
    } else if (!entry.Syncronized) {
        Syncronize(entry);
    }
    return dynamic_cast<TExtQuery *>(entry.BasicTab);
}

TExtQuery *TExtQuery::Relation(const QString &AFieldName, TExtQuery *ABasicTab)
{
    if (!FTableDef)
        return nullptr;
    TAttribute &entry = *FTableDef->GetItem(AFieldName);
    if (!entry.BasicTab && ABasicTab) {
        ShareConnection(*this, *ABasicTab);
        entry.BasicTab = ABasicTab;
    }
    Syncronize(entry);
    return dynamic_cast<TExtQuery *>(entry.BasicTab);
}

void TExtQuery::TypeParamsFromMaster()
{
    TExtQuery *master = FClient ? FClient->MasterFX() : nullptr;
    if (!master || !master->TableDef())
        return;
    for (int i = 0; i < Params().Count(); ++i) {
        TParam &param = Params()[i];
        if (param.DataType() == TFieldType::ftUnknown)
            param.SetDataType(master->TableDef()->GetItem(param.Name())->DataType);
    }
}

// ---- field creation ----------------------------------------------------------------------

TField *CreateField(TDataSet *ADataSet, const QString &AFieldName, TFieldType ADataType, int ASize, bool ARequired,
                    bool, bool)
{
    if (TField *field = ADataSet->FindField(AFieldName))
        return field;
    TFieldType classType = ADataType;
    if (ADataType == TFieldType::ftAutoInc) {
        if (ASize != 4 && ASize != 2)
            throw Exception(QStringLiteral("DataComponents.CreateField: ftAutoInc. Unknown size (%1!").arg(ASize));
        classType = ASize == 4 ? TFieldType::ftInteger : TFieldType::ftSmallint;
    }
    TField *field = FieldTypeKnown(ADataType) ? CreateFieldOfType(classType, ADataSet) : nullptr;
    if (!field)
        throw Exception(
            QStringLiteral("DataComponents.CreateField: Unknown DataType (%1!").arg(static_cast<int>(ADataType)));
    if (ADataType == TFieldType::ftFMTBcd)
        field->SetPrecision(19);
    field->SetFieldName(AFieldName);
    SetSize(*field, ADataType, ASize);
    field->SetRequired(ARequired);
    field->SetVisible(true);
    field->SetDataSet(ADataSet);
    return field;
}

void TExtQuery::CreateCustomFields(bool ClientOnly)
{
    const bool needed = FieldCount() == 0 || (FClient && FClient->FieldCount() == 0);
    if (needed && FTableDef && FSelectMode.Contains(TSelectMode::smAuto)) {
        for (int i = 0; i < FTableDef->Count(); ++i) {
            TAttribute &attribute = *FTableDef->Items(i);
            const bool lookup = !attribute.ResultField.isEmpty();
            if (FSelectMode.Contains(TSelectMode::smAutoFlex) && attribute.Original && !lookup
                && !FieldExistsSQL(attribute.FieldName, FTableDef->TableName()))
                continue;
            if (lookup)
                CreateLookupField(*this, attribute);
            else if (!FSelectMode.Contains(TSelectMode::smCustom) && attribute.KeyNames.isEmpty())
                CreatePlainFields(*this, attribute, ClientOnly);
        }
    }
    if (FClient)
        FClient->EventSubject()->Notify(21, FClient);
}

void TExtQuery::DeleteAttributes(const QString &AFields)
{
    if (!FTableDef)
        return;
    const QString listed = u';' + AFields + u';';
    for (int i = FTableDef->Count() - 1; i >= 0; --i) {
        const TAttribute &attribute = *FTableDef->Items(i);
        if (!attribute.KeyField && !listed.contains(u';' + attribute.FieldName + u';'))
            FTableDef->Delete(i);
    }
}
