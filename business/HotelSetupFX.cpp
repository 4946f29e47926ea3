/*
 * Reads and writes the rows of HotelSetup and prepares them for the settings pages. Setting
 * answers from the instance's open client data set, while GetSetting asks the table with a query
 * of its own; SetSetting runs its table statements in temporary instances and then posts the
 * values to the client. SearchKeyOf leads from a TSetting to its key, SettingNamed from a key back
 * to the TSetting that decides page and per-hotel flag. Lock and RegisterServiceRunning each keep
 * a named component on the nexus, reused by later calls and released from its state when a call
 * ends. The cached system date is shared by the whole process.
 */
#include "business/HotelSetupFX.h"

#include "business/HotelSetupKL.h"
#include "business/HotelSetup_DefaultValuesFX.h"

#include "platform/data/ClientDataSet.h"

#include "schema/tables/HotelSetupDef.h"
#include "schema/tables/HotelSetup_DefaultValuesDef.h"

#include <QHash>

#include <atomic>

namespace {

// The cached hotel system date; 0 when nothing is cached.
std::atomic<double> CachedDate = 0;

// The search key of a setting: its entry's, or its value name without "hs" before the
// settings table has started.
QString SearchKeyOf(TSetting ASetting)
{
    // Without an entry hsEMail gives "EMail": mid(2) drops the two letters of the prefix.
    const QString &key = HotelSetupSettings[ASetting].SearchKey;
    return key.isEmpty() ? SettingName(ASetting).mid(2) : key;
}

// The setting whose value is named "hs" + ASearchKey (without regard to case); false when none.
bool SettingNamed(const QString &ASearchKey, TSetting &ASetting)
{
    // Built once, on the first call. The position in SettingValueNames is taken as the enum value,
    // so that array must keep the order of TSetting. Names are stored in lower case because the
    // search below lowers its key as well.
    static const QHash<QString, TSetting> byName = [] {
        QHash<QString, TSetting> names;
        for (std::size_t i = 0; i < SettingValueNames.size(); ++i)
            names.insert(SettingValueNames[i].toString().toLower(), static_cast<TSetting>(i));
        return names;
    }();
    const auto found = byName.constFind(QStringLiteral("hs").append(ASearchKey).toLower());
    // ASetting is left untouched here; callers may read it only after true.
    if (found == byName.constEnd())
        return false;
    ASetting = *found;
    return true;
}

// Binds a shared component of the nexus to no state, so that it never reaches a state that
// went back to the pool or was freed.
void Unbind(TExtQuery &AQuery)
{
    // Both data sets are closed while the query still has its connection and state; only then are
    // these taken away.
    if (AQuery.HasClient())
        AQuery.Client()->Close();
    AQuery.Close();
    AQuery.SetSQLConnection(nullptr);
    AQuery.SetState(TXState());
}

// Locates ASearchKey in the client without regard to case.
bool LocateKey(TDataSet &AClient, const QString &ASearchKey)
{
    return AClient.Locate(THotelSetupDef::SearchKey(), ASearchKey, {TLocateOption::loCaseInsensitive});
}

} // namespace

// Each construction also drops the process-wide cached date. The page name field is made here so
// that UpdatePageName and Search find it by name in the client.
THotelSetupFX::THotelSetupFX(TComponent *AOwner, TXState AState) : TBaseHotelSetupFX(AOwner, AState, StaticClassName())
{
    ReloadSystemDate();
    SetSelectMode(SelectMode() + TSelectModeSet{TSelectMode::smAuto});
    // Filled by UpdatePageName; kept with the rows, never written to the table.
    TField *pageName = CreateField(Client(), PageNameField, TFieldType::ftString, 25, false);
    pageName->SetFieldKind(TFieldKind::fkInternalCalc);
}

void THotelSetupFX::LimitedSelect()
{
}

// Looks the key up in the open client and never goes to the table. A search leaves the client
// sorted by the key index and standing on the row it found, which the next call can use.
QString THotelSetupFX::Setting(TSetting ASetting)
{
    const QString key = SearchKeyOf(ASetting);
    TBasicClient *client = Client();
    if (!client->Active())
        throw Exception(ClassName() + QStringLiteral(".Setting: Error getting setting '") + key
                        + QStringLiteral("'\rHotelSetup-component is not active!"));
    bool found = false;
    try {
        // The current row is tried first, so reading the same setting again needs neither index
        // nor search.
        found = !client->IsEmpty()
            && client->FieldByName(THotelSetupDef::SearchKey())->AsString().compare(key, Qt::CaseInsensitive) == 0;
        if (!found) {
            // The index is made on the first search and recognised by its name afterwards. A
            // unique one is tried first; selecting it is the step that can fail, and the plain
            // index then takes its place under the same name.
            const QString indexName = QStringLiteral("by") + THotelSetupDef::SearchKey();
            bool indexed = false;
            for (const TIndexDef &index : client->IndexDefs())
                indexed = indexed || index.Name.compare(indexName, Qt::CaseInsensitive) == 0;
            if (!indexed) {
                client->AddIndex(indexName, THotelSetupDef::SearchKey(),
                                 {TIndexOption::ixUnique, TIndexOption::ixCaseInsensitive});
                try {
                    client->SetIndexName(indexName);
                } catch (const Exception &) {
                    // Rows that are not unique without regard to case.
                    client->AddIndex(indexName, THotelSetupDef::SearchKey(), {TIndexOption::ixCaseInsensitive});
                }
            }
            // Still needed after the block above: the index may have existed without being the
            // current one, or the plain one may just have been added.
            if (client->IndexName().compare(indexName, Qt::CaseInsensitive) != 0)
                client->SetIndexName(indexName);
            found = LocateKey(*client, key);
        }
    } catch (const Exception &E) {
        throw Exception(ClassName() + QStringLiteral(".Setting: Error by locating searchkey '") + key
                        + QStringLiteral("'\r") + E.Message());
    }
    // A missing row and a null value both end at the default of the settings table; a value that
    // is not null is returned even when its text is empty.
    if (found) {
        TField *value = client->FieldByName(THotelSetupDef::KeyValue());
        if (!value->IsNull())
            return value->AsString();
    }
    return HotelSetupSettings[ASetting].Default;
}

// Works on the client and, through temporary instances bound to AState, on the table. The client
// must be open. Each branch leaves the client in edit or append mode for the common assignments at
// the end.
void THotelSetupFX::SetSetting(TSetting ASetting, const QString &AKeyValue, const QString &LabelName,
                               const QString &TextValue, TXState AState)
{
    const QString key = SearchKeyOf(ASetting);
    TBasicClient *client = Client();
    if (!client->Active())
        throw Exception(ClassName() + QStringLiteral(".SetSetting: Error writing setting '") + key
                        + QStringLiteral("'\rHotelSetup-component is not active!"));
    if (LocateKey(*client, key)) {
        TTemporaryInstance<THotelSetupFX> update(AState);
        // Said before the value is set and the statement runs, so that the instance already knows
        // whether KeyValue is secret.
        update->SetSecretColumn(THotelSetupDef::KeyValue(), IsSecretSetting(ASetting));
        // The key is set before Edit, where it picks the row; the three values set after Edit are
        // its new contents.
        update->Properties()->SetSearchKey(key);
        update->Edit();
        update->Properties()->SetKeyValue(AKeyValue);
        update->Properties()->SetLabelName(LabelName);
        update->Properties()->SetTextValue(TextValue);
        update->ExecSQL(false, true);
        // The client row is opened for editing only after the statement has run: if ExecSQL
        // raises, the client keeps its old values.
        client->Edit();
    } else {
        // The client may be older than the table. It is read again before an insert is decided, so
        // that a row added in the meantime is not inserted twice.
        client->Close();
        client->Open();
        if (LocateKey(*client, key)) {
            client->Edit();
        } else {
            TTemporaryInstance<THotelSetupFX> insert(AState);
            insert->SetSecretColumn(THotelSetupDef::KeyValue(), IsSecretSetting(ASetting));
            insert->Insert();
            insert->Properties()->SetSearchKey(key);
            insert->Properties()->SetKeyValue(AKeyValue);
            insert->Properties()->SetLabelName(LabelName);
            insert->Properties()->SetTextValue(TextValue);
            insert->ExecSQL(false, true);
            int32_t number = 0;
            // The number comes from the instance that made the insert and goes into the client's
            // new row, which then carries the same HotelSetUpNumber as the table.
            insert->GetIdentity(number, false);
            client->Append();
            client->FieldByName(THotelSetupDef::SearchKey())->SetAsString(key);
            client->FieldByName(THotelSetupDef::HotelSetUpNumber())->SetAsInteger(number);
        }
    }
    client->FieldByName(THotelSetupDef::KeyValue())->SetAsString(AKeyValue);
    client->FieldByName(THotelSetupDef::LabelName())->SetAsString(LabelName);
    client->FieldByName(THotelSetupDef::TextValue())->SetAsString(TextValue);
    // Ends the edit or append begun in the branches above; until then the new values are only
    // pending in the client.
    client->Post();
}

// Unlike Setting it needs no open client and knows no default: a missing row gives the empty text.
QString THotelSetupFX::GetSetting(TSetting ASetting)
{
    TTemporaryInstance<THotelSetupFX> query;
    query->Properties()->SetSearchKey(SearchKeyOf(ASetting));
    query->Open();
    if (query->ActiveDataset()->IsEmpty())
        return QString();
    return query->Properties()->KeyValue();
}

// Opens the setting's row with a row-lock hint in the caller's state and answers what Open
// reports. With Active false nothing is queried and the answer is true.
bool THotelSetupFX::Lock(TXState State, bool Active, TSetting ASetting)
{
    if (!Active)
        return true;
    TComponent *nexus = GetNexus();
    auto *query = dynamic_cast<THotelSetupFX *>(nexus->FindComponent(LockName));
    if (!query) {
        // The name is taken by a component of another class; raising here avoids a second
        // component of the same name on the nexus.
        if (nexus->FindComponent(LockName))
            throw EOrvantaException(StaticClassName(), QStringLiteral("Lock"),
                                    QStringLiteral("The component %1 is no %2.").arg(LockName, StaticClassName()));
        query = new THotelSetupFX(nexus, State);
        query->SetName(LockName);
    } else {
        Unbind(*query);
    }
    try {
        query->SetState(State);
        // The query is reused, so the values of the previous call must go before the new key is
        // set.
        query->ClearValues(true);
        query->Properties()->SetSearchKey(SearchKeyOf(ASetting));
        const bool locked = query->Open(TSQLTableHintSet{TSQLTableHint::sthRowLock});
        Unbind(*query);
        return locked;
    } catch (...) {
        // The component outlives the call, so a failure must release the state just as success
        // does.
        Unbind(*query);
        throw;
    }
}

// Runs the stored procedure RegisterServiceRunning in the caller's state, through one component
// that is created on first use and kept on the nexus.
void THotelSetupFX::RegisterServiceRunning(TXState AState, bool AValue, TSetting ASetting)
{
    TComponent *nexus = GetNexus();
    auto *proc = dynamic_cast<TExtStoredProc *>(nexus->FindComponent(ServiceName));
    if (!proc) {
        if (nexus->FindComponent(ServiceName))
            throw EOrvantaException(StaticClassName(), QStringLiteral("RegisterServiceRunning"),
                                    QStringLiteral("The component %1 is no stored procedure.").arg(ServiceName));
        proc = new TExtStoredProc(nexus, QStringLiteral("RegisterServiceRunning"), AState);
        proc->SetName(ServiceName);
    } else {
        proc->SetState(AState);
    }
    try {
        proc->ParamByName(QStringLiteral("@Value")).SetAsBoolean(AValue);
        // The id is the enum's number as text, the value 12 being sent as "12"; moving entries
        // within TSetting therefore changes the ids.
        proc->ParamByName(QStringLiteral("@ServiceId")).SetAsString(QString::number(static_cast<int>(ASetting)));
        // The same key for every service; ASetting shows only in @ServiceId.
        proc->ParamByName(QStringLiteral("@SearchKey"))
            .SetAsString(SearchKeyOf(TSetting::hsWebupdateServiceSubscriber));
        proc->ExecProc();
        proc->SetState(TXState());
    } catch (...) {
        proc->SetState(TXState());
        throw;
    }
}

// Loads nothing itself: it stores an empty date, which readers of the cache take as nothing
// cached.
void THotelSetupFX::ReloadSystemDate()
{
    SetCachedSystemDate(TDateTime());
}

// Only prepares the statement; the caller sets the parameter SearchKey and opens it, as Search
// does. AOnlyPublic keeps the rows that have a label and belong to user group 2, 3 or 4.
void THotelSetupFX::SelectForHotelSetupReport(bool AOnlyPublic)
{
    SetSelectMode(SelectMode() + TSelectModeSet{TSelectMode::smParam, TSelectMode::smAuto});
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*THotelSetupFX.SelectForHotelSetupReport*/DECLARE @SearchKey NVARCHAR(4000)"));
    // One parameter feeds all three LIKE tests through the variable: "mail" becomes "%mail%". A
    // null parameter makes the variable null, and the ISNULL test then lets every row through; an
    // empty one gives "%%", which matches each SearchKey that is not null.
    SelectSQL().Add(QStringLiteral("SET @SearchKey = '%'+ :SearchKey +'%'"));
    // PerHotel is a constant 0 here, only to give the rows the column; UpdatePageName puts in the
    // real flag.
    SelectSQL().Add(QStringLiteral("SELECT *, CONVERT(BIT, 0) AS PerHotel FROM HotelSetup WITH (NOLOCK)"));
    SelectSQL().EndUpdate();
    WhereSQL().BeginUpdate();
    WhereSQL().Clear();
    if (AOnlyPublic) {
        WhereSQL().Add(QStringLiteral("AND NOT (LabelName is NULL) AND (LabelName <> '')"));
        WhereSQL().Add(QStringLiteral("AND ((UserGroup = 2) OR (UserGroup = 3) OR (UserGroup = 4))"));
    }
    WhereSQL().Add(QStringLiteral("AND ( ISNULL(@SearchKey, '') = '' OR SearchKey LIKE @SearchKey OR LabelName LIKE "
                                  "@SearchKey OR TextValue LIKE @SearchKey)"));
    WhereSQL().EndUpdate();
    // Asked first, so that a second call on the same instance does not add the field again.
    if (TableDef()->Exist(PerHotelField) < 0) {
        TableDef()->Add(PerHotelField, TFieldType::ftBoolean, 1, false, true, false, 0, 0, QString(), QString(),
                        QString(), QString());
        // Made by the select, not a column of the table.
        TableDef()->GetItem(PerHotelField)->Original = false;
    }
    PrepareStatement();
}

void THotelSetupFX::SelectSystemDateTime()
{
    // The answer is no row of the table: no fields from its columns.
    SetSelectMode(TSelectModeSet{TSelectMode::smCustom});
    SelectSQL().Clear();
    // The time is that of the database server, not of this machine. The statement is only set
    // here; the caller opens it.
    SelectSQL().Add(QStringLiteral("/*") + ClassName() + QStringLiteral(".GetSystemDateTime*/ SELECT getdate()"));
}

// Gives each row its page caption and per-hotel flag, deletes the rows of the pages in ADeleteTab
// and finally sorts by page caption. Keys that match no setting count as tpnNotShown, so that page
// in ADeleteTab removes them as well.
void THotelSetupFX::UpdatePageName(TClientDataSet *AHotelSetupDateSet, TTabPageNameSet ADeleteTab)
{
    TClientDataSet &rows = *AHotelSetupDateSet;
    rows.DisableControls();
    try {
        if (rows.Active()) {
            // In the order of the rows: a row whose page changes must not move ahead.
            rows.SetIndexFieldNames(QString());
            rows.First();
            while (!rows.Eof()) {
                const QString key = rows.FieldByName(THotelSetupDef::SearchKey())->AsString();
                const TTabPageName page = GetPageName(key);
                if (ADeleteTab.Contains(page)) {
                    // No Next after a delete, because the cursor already stands on the following
                    // row: with rows A, B, C and B deleted it is on C, and a Next would skip C.
                    rows.Delete();
                    continue;
                }
                rows.Edit();
                rows.FieldByName(PageNameField)->SetAsString(TabPageCaptions[page].toString());
                rows.FieldByName(PerHotelField)->SetAsBoolean(GetPerHotel(key));
                rows.Post();
                rows.Next();
            }
        }
    } catch (...) {
        rows.EnableControls();
        throw;
    }
    rows.EnableControls();
    // The sort comes last, when no row is edited any more; after an exception the rows stay
    // unsorted.
    rows.SetIndexFieldNames(PageNameField);
}

// Replaces the contents of AMaster with the stored settings that contain AString in key, label or
// text, and with ASearchKey adds matches from the default values. AMaster must be open and have
// the page name field.
void THotelSetupFX::Search(TClientDataSet &AMaster, const QString &AString, bool ASearchKey)
{
    const auto append = [&AMaster](int32_t ANumber, const QString &AKey, const QString &AKeyValue,
                                   const QString &ALabelName, const QString &ATextValue, int32_t AUserGroup) {
        AMaster.Append();
        AMaster.FieldByName(THotelSetupDef::HotelSetUpNumber())->SetAsInteger(ANumber);
        AMaster.FieldByName(THotelSetupDef::SearchKey())->SetAsString(AKey);
        AMaster.FieldByName(THotelSetupDef::KeyValue())->SetAsString(AKeyValue);
        AMaster.FieldByName(THotelSetupDef::LabelName())->SetAsString(ALabelName);
        AMaster.FieldByName(THotelSetupDef::TextValue())->SetAsString(ATextValue);
        AMaster.FieldByName(PageNameField)->SetAsString(TabPageCaptions[GetPageName(AKey)].toString());
        AMaster.FieldByName(THotelSetupDef::UserGroup())->SetAsInteger(AUserGroup);
        AMaster.Post();
    };
    AMaster.EmptyDataSet();
    {
        // The block ends the first query's instance before the second query starts.
        TTemporaryInstance<THotelSetupFX> found;
        found->SelectForHotelSetupReport(false);
        found->ParamByName(QStringLiteral("SearchKey")).SetAsString(AString);
        TDataSet &rows = *found->Client();
        rows.Open();
        // Fetched once: the accessors read the row the client stands on, so they follow the loop.
        THotelSetupAccess &p = *found->Properties();
        for (rows.First(); !rows.Eof(); rows.Next())
            append(p.HotelSetUpNumber(), p.SearchKey(), p.KeyValue(), p.LabelName(), p.TextValue(), p.UserGroup());
    }
    if (!ASearchKey)
        return;
    TTemporaryInstance<THotelSetup_DefaultValuesFX> defaults;
    defaults->SelectPrepared();
    defaults->PrepareStatement();
    defaults->ParamByName(QStringLiteral("SearchKey")).SetAsString(AString);
    TDataSet &rows = *defaults->Client();
    rows.Open();
    // Default values have no stored row, so they are listed with empty texts, user group -1 and a
    // number raised by 9000: Number 12 appears as 9012.
    for (rows.First(); !rows.Eof(); rows.Next())
        append(rows.FieldByName(THotelSetup_DefaultValuesDef::Number())->AsInteger() + 9000,
               rows.FieldByName(THotelSetup_DefaultValuesDef::SearchKey())->AsString(), QString(), QString(), QString(),
               -1);
}

// The page comes from the settings table by way of the value name; a key without a setting is not
// an error but tpnNotShown.
TTabPageName THotelSetupFX::GetPageName(const QString &ASearchkey)
{
    TSetting setting;
    if (!SettingNamed(ASearchkey, setting))
        return TTabPageName::tpnNotShown;
    return HotelSetupSettings[setting].Tab;
}

bool THotelSetupFX::GetPerHotel(const QString &ASearchkey)
{
    TSetting setting;
    if (!SettingNamed(ASearchkey, setting))
        return false;
    return HotelSetupSettings[setting].PH;
}

TDateTime THotelSetupFX::CachedSystemDate()
{
    // The date is kept as a plain double in an atomic, so it can be read and stored from several
    // threads without a lock. A value of 0 means that the caller has to get the date itself.
    return TDateTime(CachedDate.load());
}

void THotelSetupFX::SetCachedSystemDate(TDateTime AValue)
{
    CachedDate.store(AValue.Value());
}

namespace HotelSetupFX {

// Start-up and shutdown both empty the cache, so no date is carried from one run of the unit into
// the next.
void TUnitController::Initialization()
{
    THotelSetupFX::ReloadSystemDate();
}

void TUnitController::Finalization()
{
    THotelSetupFX::ReloadSystemDate();
}

} // namespace HotelSetupFX
