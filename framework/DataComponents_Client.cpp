// The client data set of a table query and its provider, and the query's side of them.
#include "framework/DataComponents_Client.h"

#include "framework/DataSetCL.h"
#include "framework/FileLog.h"
#include "framework/MadExceptDebugHandler.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Format.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"

#include <QUuid>

namespace {

// Notification numbers of the client's events.
enum TClientNotification : int32_t {
    cnAfterCancel = 1, cnAfterClose, cnAfterDelete, cnAfterEdit, cnAfterInsert, cnAfterOpen, cnAfterPost,
    cnAfterRefresh, cnAfterScroll, cnBeforeCancel, cnBeforeClose, cnBeforeDelete, cnBeforeEdit, cnBeforeInsert,
    cnBeforeOpen, cnBeforePost, cnBeforeRefresh, cnBeforeScroll, cnCalcFields, cnNewRecord, cnFieldsCreated
};

// Raises AText with the class of E when E is a broken connection, else as a plain error.
[[noreturn]] void RaiseKeepingBrokenConnection(const Exception &E, const QString &AText)
{
    if (dynamic_cast<const EBrokenConnectionException *>(&E))
        throw EBrokenConnectionException(AText);
    throw Exception(AText);
}

// Disables a data set's controls for a scope.
class TControlsDisabled
{
public:
    explicit TControlsDisabled(TDataSet &ADataSet) : FDataSet(ADataSet) { FDataSet.DisableControls(); }
    ~TControlsDisabled() { FDataSet.EnableControls(); }
    TControlsDisabled(const TControlsDisabled &) = delete;
    TControlsDisabled &operator=(const TControlsDisabled &) = delete;

private:
    TDataSet &FDataSet;
};

} // namespace

// ---- TDataSetFieldClient ----------------------------------------------------------------

TDataSetFieldClient::TDataSetFieldClient(TComponent *AOwner) : TClientDataSet(AOwner)
{
}

TDataSetFieldClient::~TDataSetFieldClient()
{
    CallOnDestroy();
}

void TDataSetFieldClient::CallOnDestroy()
{
    if (!OnDestroy)
        return;
    const std::function<void(TObject *)> handler = std::move(OnDestroy);
    OnDestroy = nullptr;
    handler(this);
}

TExtQuery *TDataSetFieldClient::Query() const
{
    return dynamic_cast<TExtQuery *>(Owner());
}

void TDataSetFieldClient::SetDataSetField(TDataSetField *Value)
{
    FSettingDataSetField = true;
    try {
        TClientDataSet::SetDataSetField(Value);
    } catch (...) {
        FSettingDataSetField = false;
        throw;
    }
    FSettingDataSetField = false;
}

void TDataSetFieldClient::LinkToMaster()
{
    TExtQuery *query = Query();
    if (!query || query->Name().isEmpty())
        throw Exception(QStringLiteral("TDataSetFieldClient..SetActive: Client.Query doesn't have a component name."));
    TBasicClient *masterClient = FMasterFX->GetClient();
    TField *field = nullptr;
    try {
        field = masterClient->FieldByName(query->Name());
    } catch (const Exception &E) {
        throw Exception(E.Message() + QStringLiteral("\r\n") + FMasterFX->Name()
                        + QStringLiteral(" cannot field DataSetField ") + query->Name() + QStringLiteral("\r\n")
                        + QStringLiteral("TDataSetFieldClient.SetActive(Value: Boolean)"));
    }
    auto *dataSetField = dynamic_cast<TDataSetField *>(field);
    if (!dataSetField)
        throw Exception(QStringLiteral("TDataSetFieldClient..SetActive: Master Client doesn't have a TDataSetField."));
    SetDataSetField(dataSetField);
}

void TDataSetFieldClient::SetActive(bool Value)
{
    if (Value && FMasterFX && !FSettingDataSetField)
        LinkToMaster();
    TClientDataSet::SetActive(Value);
}

// ---- TBasicClient -----------------------------------------------------------------------

TBasicClient::TBasicClient(TComponent *AOwner)
    : TDataSetFieldClient(AOwner), FEventSubject(std::make_unique<TqzSubject>())
{
    OnReconcileError = [this](TClientDataSet &DataSet, EReconcileError &E, TUpdateKind UpdateKind,
                              TReconcileAction &Action) { ReconcileError(DataSet, E, UpdateKind, Action); };
}

TBasicClient::~TBasicClient()
{
    // The owner's handler and the observers of the closing still find the whole client and
    // its event subject; the platform's destruction closes without events.
    CallOnDestroy();
    try {
        Close();
    } catch (Exception &E) {
        // Freeing goes on: a failing handler is reported, not raised.
        TMadExceptDebugHandler::InvokeSilently(&E);
    }
}

void TBasicClient::Notify(int32_t Msg)
{
    FEventSubject->Notify(Msg, this);
}

void TBasicClient::Assign(TClientDataSet &Source)
{
    Close();
    FieldDefs().Assign(Source.FieldDefs());
    CreateDataSet();
    const TBookmark position = Source.GetBookmark();
    for (Source.First(); !Source.Eof(); Source.Next()) {
        Append();
        for (int i = 0; i < Source.FieldCount() && i < FieldCount(); ++i)
            Fields(i)->SetValue(Source.Fields(i)->Value());
        Post();
    }
    if (Source.BookmarkValid(position))
        Source.GotoBookmark(position);
}

void TBasicClient::SetActive(bool Value)
{
    if (!Value && !IndexName().isEmpty())
        SetIndexName(QString());
    TDataSetFieldClient::SetActive(Value);
    if (OnClientActive)
        OnClientActive(this);
}

void TBasicClient::CreateFieldDefs(bool DoCreateSQL)
{
    const bool enabled = FEventSubject->Enabled();
    FEventSubject->SetEnabled(false);
    try {
        if (TExtQuery *query = Query()) {
            if (DoCreateSQL)
                query->PrepareStatement();
            query->UpdateFieldDefs();
        }
        UpdateFieldDefs();
        // Definitions come from the statement's columns, not from descriptors: each gets the
        // field class of its type.
        for (int i = 0; i < FieldDefs().Count(); ++i) {
            const TFieldDef &def = FieldDefs()[i];
            if (FindField(def.Name))
                continue;
            TField *field = CreateFieldOfType(def.DataType, this);
            if (!field)
                continue;
            field->SetFieldName(def.Name);
            field->SetSize(def.Size);
            field->SetRequired(def.Required);
            field->SetDataSet(this);
        }
    } catch (...) {
        FEventSubject->SetEnabled(enabled);
        throw;
    }
    FEventSubject->SetEnabled(enabled);
    Notify(cnFieldsCreated);
}

// --- applying ------------------------------------------------------------------------------

void TBasicClient::ReconcileError(TClientDataSet &, EReconcileError &E, TUpdateKind, TReconcileAction &Action)
{
    FReconciledError = E.Message();
    // A change that failed with its connection was not refused: it stays pending so that
    // it is applied after the reconnect.
    FConnectionLost = E.ErrorCode() == SqlErrors::NetworkError;
    Action = FConnectionLost ? TReconcileAction::raSkip : TReconcileAction::raCancel;
}

int TBasicClient::ApplyOnce(const QString &AReRaiseSuffix)
{
    FReconciledError.clear();
    FConnectionLost = false;
    const int errors = TDataSetFieldClient::ApplyUpdates(0);
    if (errors > 0 && FReRaiseReconcileError)
        throw Exception(FReconciledError + AReRaiseSuffix);
    return errors;
}

QString TBasicClient::FailedStatement() const
{
    const TExtQuery *query = Query();
    const TSQLResolver *resolver =
        query && query->FProviderOrvanta ? query->FProviderOrvanta->SQLResolver() : nullptr;
    if (resolver && !resolver->FailedStatement().text.isEmpty())
        return resolver->FailedStatement().ToString();
    return query ? LastStatementSent(query->State()) : QString();
}

int TBasicClient::HandleApplyFailure(const Exception &E)
{
    TExtQuery *query = Query();
    // Taken first: what follows sends statements of its own.
    const QString lastSQL = FailedStatement();
    QString text = ClassName() + QStringLiteral(".ApplyUpdates: ") + E.Message();
    if (query && query->TableDef())
        text += u'\r' + query->AssignedFieldValuesForErrors();
    const TXState state = query ? query->State() : TXState();
    if (!state || !query->ReconnectEnabled())
        RaiseKeepingBrokenConnection(E, text);
    if (state->IsAlive()) {
        if (state->Writeable())
            text += QStringLiteral("\rLast SQL: ") + lastSQL;
        text += QStringLiteral("\rTExtQuery.SQL (may be incorrect SQL): ") + query->SQL().Text();
        RaiseKeepingBrokenConnection(E, text);
    }
    const bool lostTransaction = ReconnectLosingTransaction(*state.State());
    if (auto log = SilentLog())
        log->Add(TLogEntryType::letError, ClassName() + QStringLiteral(".ApplyUpdates reconnect"),
                 QStringLiteral("InTransaction;Msg"), {lostTransaction, text}, TParamPrintStyle::ppsBasic2);
    if (lostTransaction)
        throw EBrokenConnectionException(ClassName(), QStringLiteral("ApplyUpdates"),
                                         QStringLiteral("Broken connection (Command failed)\r") + text);
    return ApplyOnce(Format(QStringLiteral(" (...After reconnect - Original Error: %s)"), {text}));
}

int TBasicClient::ApplyUpdates(int)
{
    TExtQuery *query = Query();
    if (query && query->State() && !query->State()->Writeable()) {
        Exception refusal(query->ClassName() + u'(' + ClassName()
                          + QStringLiteral(").ApplyUpdates on ReadOnly state not permited!"));
        TMadExceptDebugHandler::InvokeSilently(&refusal);
    }
    CheckBrowseMode();
    if (ChangeCount() == 0)
        return 0;
    try {
        return ApplyOnce();
    } catch (const Exception &E) {
        return HandleApplyFailure(E);
    }
}

bool TBasicClient::ApplyUpdates()
{
    const bool applied = ApplyUpdates(0) == 0;
    if (TExtQuery *query = Query())
        query->SetModified(true);
    return applied;
}

bool TBasicClient::ExtApplyUpdates()
{
    return ApplyUpdates(0) == 0;
}

bool TBasicClient::ExtApplyUpdates(int &RecErrCount)
{
    CheckBrowseMode();
    RecErrCount = ChangeCount();
    if (RecErrCount == 0)
        return true;
    const int errors = ApplyUpdates(0);
    if (errors > 0)
        RecErrCount = errors;
    return errors == 0;
}

bool TBasicClient::UpdatesPending()
{
    if (!Active())
        return false;
    CheckBrowseMode();
    return ChangeCount() > 0;
}

// --- rows ----------------------------------------------------------------------------------

void TBasicClient::DeleteAll()
{
    TControlsDisabled disabled(*this);
    First();
    while (!IsEmpty())
        Delete();
}

bool TBasicClient::LocateByRecNo(int ARecNo, const QString &AFunction)
{
    QString failure;
    if (RecNo() != ARecNo) {
        try {
            SetRecNo(ARecNo);
        } catch (const Exception &E) {
            failure = E.Message();
        }
    }
    if (RecNo() == ARecNo)
        return !IsEmpty();
    const TExtQuery *query = Query();
    throw Exception(Format(QStringLiteral("LocateByRecNo: %s: Unable to find %d RecId in %s dataset with %d records.\r"
                                          "(Filtered: %d Filter= \"%s\")\r\r%s"),
                           {AFunction, ARecNo, query ? query->ClassName() : Owner() ? Owner()->ClassName() : QString(),
                            RecordCount(), Filtered() ? 1 : 0, Filter(), failure}));
}

QString TBasicClient::GetValuesAsCSV(const QString &AFieldName)
{
    if (!Active())
        return QString();
    QStringList values;
    const TField *field = FieldByName(AFieldName);
    for (int row = 0; row < RecordCount(); ++row)
        values << VarToStr(RowValue(row, *field));
    return values.join(u',');
}

// --- sort numbers --------------------------------------------------------------------------

bool TBasicClient::SortFieldUsable() const
{
    return !FSortNumberFieldName.isEmpty() && TTDataSet::CheckIfFieldExists(FSortNumberFieldName, this);
}

int32_t TBasicClient::SortNumber() const
{
    return FieldByName(FSortNumberFieldName)->AsInteger();
}

QString TBasicClient::GroupFilter() const
{
    QString filter;
    if (Filtered() && !Filter().isEmpty())
        filter = Format(QStringLiteral("(%s)"), {Filter()});
    if (!FSortNumberFilter.isEmpty())
        filter = filter.isEmpty() ? Format(QStringLiteral("(%s)"), {FSortNumberFilter})
                                  : Format(QStringLiteral("%s AND (%s)"), {filter, FSortNumberFilter});
    return filter;
}

void TBasicClient::Renumber(int32_t AOld, int32_t ANew)
{
    const bool inserted = FInsertedRecNo > 0;
    if (!inserted && !(AOld > 0 && ANew > 0 && AOld != ANew))
        return;
    FSortNumberUpdateOngoing = true;
    TClientDataSet clone;
    try {
        clone.CloneCursor(this, true);
        clone.SetIndexFieldNames(FSortNumberFieldName);
        TControlsDisabled disabled(*this);
        const QString group = GroupFilter();
        if (inserted)
            RenumberAfterInsert(clone, group, AOld);
        else
            RenumberAfterMove(group, AOld, ANew);
    } catch (...) {
        FInsertedRecNo = 0;
        FSortNumberUpdateOngoing = false;
        throw;
    }
    FInsertedRecNo = 0;
    FSortNumberUpdateOngoing = false;
}

void TBasicClient::RenumberAfterInsert(TClientDataSet &AClone, const QString &AGroupFilter, int32_t AOld)
{
    // The numbers run over the rows of the group only, so the group keeps no gaps.
    AClone.SetFilter(AGroupFilter);
    AClone.SetFiltered(!AGroupFilter.isEmpty());
    int32_t n = AClone.RecordCount();
    const QString from = AGroupFilter.isEmpty()
                             ? Format(QStringLiteral("(%s >= %d)"), {FSortNumberFieldName, AOld})
                             : Format(QStringLiteral("%s AND (%s >= %d)"), {AGroupFilter, FSortNumberFieldName, AOld});
    AClone.SetFilter(from);
    AClone.SetFiltered(true);
    TField *sort = AClone.FieldByName(FSortNumberFieldName);
    const auto set = [&](int32_t value) {
        AClone.Edit();
        sort->SetAsInteger(value);
        AClone.Post();
    };
    for (AClone.Last(); !AClone.Bof(); AClone.Prior()) {
        set(n);
        --n;
        if (AClone.RecNo() == 1)
            break;
    }
    ++n;
    // The rows of equal number keep the order in which they entered: the new row follows
    // the row whose number it took, and the two exchange their numbers.
    if (AClone.RecordCount() < 2)
        return;
    AClone.SetRecNo(2);
    set(n);
    AClone.First();
    set(n + 1);
}

void TBasicClient::RenumberAfterMove(const QString &AGroupFilter, int32_t AOld, int32_t ANew)
{
    const TBookmark position = GetBookmark();
    const int moved = CurrentRow();
    const QString ownFilter = Filter();
    SetFilter(AGroupFilter);
    SetFiltered(!AGroupFilter.isEmpty());
    TField *sort = FieldByName(FSortNumberFieldName);
    // The row numbered AValue other than the moved one, searched from the last row back.
    const auto renumber = [&](int32_t AValue, int32_t ANewValue) {
        for (Last(); !IsEmpty(); Prior()) {
            if (CurrentRow() != moved && sort->AsInteger() == AValue) {
                Edit();
                sort->SetAsInteger(ANewValue);
                Post();
                return;
            }
            if (Bof() || RecNo() == 1)
                return;
        }
    };
    try {
        if (AOld < ANew)
            for (int32_t v = AOld; v <= ANew - 1; ++v)
                renumber(v + 1, v);
        else
            for (int32_t v = AOld; v >= ANew + 1; --v)
                renumber(v - 1, v);
    } catch (...) {
        SetFilter(ownFilter);
        SetFiltered(!ownFilter.isEmpty());
        throw;
    }
    SetFilter(ownFilter);
    SetFiltered(!ownFilter.isEmpty());
    if (BookmarkValid(position))
        GotoBookmark(position);
}

void TBasicClient::UpdateSortNumber(int ADragNumber, int ADropNumber)
{
    if (ADragNumber <= 0 || ADropNumber <= 0 || !SortFieldUsable())
        return;
    if (!Locate(FSortNumberFieldName, ADragNumber))
        return;
    Edit();
    FieldByName(FSortNumberFieldName)->SetAsInteger(ADragNumber == ADropNumber ? ADropNumber + 1 : ADropNumber);
    Post();
}

// --- events --------------------------------------------------------------------------------

void TBasicClient::DoAfterCancel()
{
    TDataSetFieldClient::DoAfterCancel();
    Notify(cnAfterCancel);
}

void TBasicClient::DoAfterClose()
{
    TDataSetFieldClient::DoAfterClose();
    Notify(cnAfterClose);
}

void TBasicClient::DoAfterDelete()
{
    TDataSetFieldClient::DoAfterDelete();
    Notify(cnAfterDelete);
}

void TBasicClient::DoAfterEdit()
{
    TDataSetFieldClient::DoAfterEdit();
    Notify(cnAfterEdit);
}

void TBasicClient::DoAfterInsert()
{
    TDataSetFieldClient::DoAfterInsert();
    Notify(cnAfterInsert);
    if (!FSortNumberFieldName.isEmpty() && InsertingAtEnd()) {
        FBeforeUpdateSortNumberValue = RecordCount() + 1;
        FInsertedRecNo = 0;
    }
}

void TBasicClient::DoAfterOpen()
{
    TDataSetFieldClient::DoAfterOpen();
    Notify(cnAfterOpen);
}

void TBasicClient::DoAfterPost()
{
    TDataSetFieldClient::DoAfterPost();
    Notify(cnAfterPost);
    if (FSortNumberUpdateOngoing || FBeforeUpdateSortNumberValue < 1 || !SortFieldUsable())
        return;
    const int32_t remembered = FBeforeUpdateSortNumberValue;
    FBeforeUpdateSortNumberValue = 0;
    Renumber(remembered, SortNumber());
}

void TBasicClient::DoAfterRefresh()
{
    TDataSetFieldClient::DoAfterRefresh();
    Notify(cnAfterRefresh);
}

void TBasicClient::DoAfterScroll()
{
    TDataSetFieldClient::DoAfterScroll();
    if (TExtQuery *query = Query())
        query->SyncronizeAll(query->AutoSync());
    Notify(cnAfterScroll);
}

void TBasicClient::DoBeforeCancel()
{
    Notify(cnBeforeCancel);
    TDataSetFieldClient::DoBeforeCancel();
}

void TBasicClient::DoBeforeClose()
{
    TDataSetFieldClient::DoBeforeClose();
    Notify(cnBeforeClose);
}

void TBasicClient::DoBeforeDelete()
{
    TDataSetFieldClient::DoBeforeDelete();
    Notify(cnBeforeDelete);
}

void TBasicClient::DoBeforeEdit()
{
    TDataSetFieldClient::DoBeforeEdit();
    Notify(cnBeforeEdit);
    if (!FSortNumberUpdateOngoing && SortFieldUsable())
        FBeforeUpdateSortNumberValue = SortNumber();
}

void TBasicClient::DoBeforeInsert()
{
    TDataSetFieldClient::DoBeforeInsert();
    Notify(cnBeforeInsert);
    if (FSortNumberUpdateOngoing || !SortFieldUsable())
        return;
    const int32_t current = IsEmpty() ? 0 : SortNumber();
    FBeforeUpdateSortNumberValue = current <= 0 ? 1 : current;
    FInsertedRecNo = IsEmpty() ? 0 : RecNo();
}

void TBasicClient::DoBeforeOpen()
{
    TDataSetFieldClient::DoBeforeOpen();
    Notify(cnBeforeOpen);
}

void TBasicClient::DoBeforePost()
{
    TDataSetFieldClient::DoBeforePost();
    if (!FAutoIncFieldName.isEmpty() && FieldDefs().IndexOf(FAutoIncFieldName) >= 0) {
        TField *key = FieldByName(FAutoIncFieldName);
        if (key->IsNull())
            key->SetAsInteger(FId--);
    }
    Notify(cnBeforePost);
    if (FBeforeUpdateSortNumberValue > 0 && SortFieldUsable()) {
        TField *sort = FieldByName(FSortNumberFieldName);
        if (sort->IsNull())
            sort->SetAsInteger(FBeforeUpdateSortNumberValue);
    }
}

void TBasicClient::DoBeforeRefresh()
{
    TDataSetFieldClient::DoBeforeRefresh();
    Notify(cnBeforeRefresh);
}

void TBasicClient::DoBeforeScroll()
{
    TDataSetFieldClient::DoBeforeScroll();
    Notify(cnBeforeScroll);
}

void TBasicClient::DoOnCalcFields()
{
    TDataSetFieldClient::DoOnCalcFields();
    Notify(cnCalcFields);
}

void TBasicClient::DoOnNewRecord()
{
    TDataSetFieldClient::DoOnNewRecord();
    Notify(cnNewRecord);
}

// ---- TDatasetProviderOrvanta ------------------------------------------------------------

void TDatasetProviderOrvanta::DoAfterUpdateRecord(TDataSet *SourceDS, TClientDataSet *DeltaDS, TUpdateKind UpdateKind)
{
    if (auto *query = dynamic_cast<TExtQuery *>(DataSet()))
        query->DoAfterUpdateRecord(this, SourceDS, DeltaDS, UpdateKind);
    TDataSetProvider::DoAfterUpdateRecord(SourceDS, DeltaDS, UpdateKind);
}

// ---- TExtQuery: the client side ---------------------------------------------------------

bool TExtQuery::GetModified() const
{
    return (FClient && FClient->UpdatesPending()) || FModified;
}

TBasicClient *TExtQuery::CreateClient()
{
    return new TBasicClient(this);
}

void TExtQuery::ClientUpdate(TqzObserver *, int32_t, void *)
{
}

void TExtQuery::DoAfterClientCreated(TDataSet *ADataSet)
{
    if (AfterClientCreated)
        AfterClientCreated(*ADataSet);
}

void TExtQuery::DoAfterUpdateRecord(TObject *, TDataSet *, TClientDataSet *, TUpdateKind)
{
}

void TExtQuery::CreateProvider()
{
    auto *provider = new TDatasetProviderOrvanta(this);
    const uint32_t guidPart = QUuid::createUuid().data1;
    provider->SetName(guidPart ? QStringLiteral("Provider%1").arg(guidPart) : Name() + QStringLiteral("Provider"));
    provider->SetDataSet(this);
    TProviderOptions options = provider->Options();
    for (TProviderOption option : {TProviderOption::poFetchDetailsOnDemand, TProviderOption::poAutoRefresh,
                                   TProviderOption::poPropogateChanges, TProviderOption::poRetainServerOrder})
        options.Include(option);
    provider->SetOptions(options);
    provider->SetUpdateMode(TUpdateMode::upWhereKeyOnly);
    provider->OnGetTableName = [this](TObject *, TDataSet *ADataSet, QString &ATableName) {
        const auto *query = dynamic_cast<const TExtQuery *>(ADataSet);
        if (query && query->TableDef())
            ATableName = query->TableDef()->TableName();
        else if (FTableDef)
            ATableName = FTableDef->TableName();
    };
    auto resolver = std::make_unique<TSQLResolver>([this] { return SQLConnection(); });
    if (FTableDef) {
        QStringList identities;
        for (const TAttribute *attribute : *FTableDef)
            if (attribute->DataType == TFieldType::ftAutoInc)
                identities << attribute->FieldName;
        resolver->SetIdentityFieldNames(identities);
    }
    provider->SetResolver(std::move(resolver));
    FProviderOrvanta = provider;
    SetProvider(provider);
}

void TExtQuery::ClientDestroyed()
{
    ForgetFieldPositions(FClient);
    FClient = nullptr;
    FClientObserver->SetSubject(nullptr);
    FClientHasBeenDestroyed = true;
    SetActiveExt(false);
}

TBasicClient *TExtQuery::GetClient()
{
    if (FClientHasBeenDestroyed)
        throw Exception(Format(QStringLiteral("TExtQuery.GetClient: Destroyed has been called.(TableName = %s; SQL = %s)"),
                               {FTableDef ? FTableDef->TableName() : QString(), SQL().Text()}));
    if (!FProviderOrvanta)
        CreateProvider();
    if (FClient)
        return FClient;
    FClient = CreateClient();
    FClient->SetProviderName(FProviderOrvanta->Name());
    FClient->SetProvider(FProviderOrvanta);
    SetAutoSync(true);
    if (FTableDef)
        for (const TAttribute *attribute : *FTableDef)
            if (attribute->DataType == TFieldType::ftAutoInc) {
                FClient->SetAutoIncFieldName(attribute->FieldName);
                break;
            }
    DoAfterClientCreated(this);
    FClientObserver->SetSubject(FClient->EventSubject());
    FClient->OnClientActive = [this](TBasicClient *Sender) { SetActiveExt(Sender->Active()); };
    FClient->OnDestroy = [this](TObject *) {
        FClient->OnClientActive = nullptr;
        ClientDestroyed();
    };
    return FClient;
}

void TExtQuery::SetProviderFlags()
{
    if (!FTableDef)
        return;
    for (int i = 0; i < FieldCount(); ++i)
        if (TField *field = Fields(i); field->DataType() != TFieldType::ftDataSet)
            field->SetProviderFlags({});
    for (const TAttribute *attribute : *FTableDef) {
        if (attribute->DataType == TFieldType::ftDataSet || !attribute->Original)
            continue;
        TField *field = FindField(attribute->FieldName);
        if (!field)
            continue;
        const bool key = attribute->KeyField
                         || attribute->FieldName.compare(QLatin1String("AddressTypeNumber"), Qt::CaseInsensitive) == 0;
        const bool identity = attribute->DataType == TFieldType::ftAutoInc;
        // Identity columns are never written, key or not.
        if (key)
            field->SetProviderFlags(identity ? TProviderFlags{TProviderFlag::pfInWhere, TProviderFlag::pfInKey}
                                             : TProviderFlags{TProviderFlag::pfInUpdate, TProviderFlag::pfInWhere,
                                                              TProviderFlag::pfInKey});
        else
            field->SetProviderFlags(identity ? TProviderFlags{} : TProviderFlags{TProviderFlag::pfInUpdate});
    }
}

void TExtQuery::SetFieldVisibility()
{
    TDataSet *dataSet = CurrentDataset();
    if (!FTableDef || !dataSet->Active())
        return;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField *field = dataSet->Fields(i);
        if (const int index = FTableDef->Exist(field->FieldName()); index >= 0)
            field->SetVisible(FTableDef->Items(index)->Visible);
    }
}

void TExtQuery::ReloadDataset(int32_t AKeyValue1, int32_t AKeyValue2, bool UseClient)
{
    if (UseClient)
        GetClient()->Close();
    TDataSet *dataSet = FClient ? static_cast<TDataSet *>(FClient) : this;
    dataSet->Close();
    dataSet->Open();
    if (!FTableDef || AKeyValue1 < 0)
        return;
    if (AKeyValue2 < 0) {
        if (AKeyValue1 == 0)
            dataSet->First();
        else
            dataSet->Locate(GetPrimaryKey(0), AKeyValue1);
        return;
    }
    dataSet->Locate(GetPrimaryKey(0) + u';' + GetPrimaryKey(1), VarArrayOf({AKeyValue1, AKeyValue2}));
}

bool TExtQuery::GetIdentity(int32_t &IdentityValue, bool doApplyUpdates)
{
    if (doApplyUpdates && FClient && FClient->UpdatesPending())
        FClient->ExtApplyUpdates();
    const TXState state = State();
    if (state && state->Writeable()) {
        int value = 0;
        const bool found = GetIdentity(value);
        IdentityValue = value;
        return found;
    }
    TSQLQuery query;
    query.SetSQLConnection(SQLConnection());
    query.SQL().SetText(QStringLiteral("/*%1.GetIdentity*/ SELECT @@Identity").arg(ClassName()));
    query.Open();
    IdentityValue = query.Fields(0)->AsInteger();
    return IdentityValue > 0;
}
