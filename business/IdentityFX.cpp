/*
 * Draws numbers from named counters in IdentityFields and creates, raises, reads and lists those
 * counters. A draw picks a state, takes the shared instance for it from the nexus, binds it, runs
 * the procedure either directly or as a SQL batch, and unbinds it before the state goes back.
 * Night audit draws use a separate procedure object that is kept between calls and bound in the
 * same way. The state guard gives back only what it reserved itself, so work on a caller's state
 * stays in the caller's transaction.
 */
#include "business/IdentityFX.h"

#include "business/CentralOfficeSMX.h"
#include "business/HotelSetupTX.h"

#include "framework/Context.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Format.h"

#include "schema/tables/IdentityFieldsDef.h"

#include <memory>

namespace IdentityFX {

// The procedure object of NightAuditGetNextNumber, made on its first call.
std::unique_ptr<TExtStoredProc> FNightAuditSP;

// Both unit hooks release the kept object; the next NightAuditGetNextNumber call then finds the
// pointer empty and builds a new one with its parameters.
void TUnitController::Initialization()
{
    FNightAuditSP.reset();
}

void TUnitController::Finalization()
{
    FNightAuditSP.reset();
}

} // namespace IdentityFX

namespace {

// A state of the class functions: the caller's, or a reserved pooled one without
// transaction, given back when the guard goes.
class TOwnState
{
public:
    // A given AState is borrowed: FOwn stays false and the destructor leaves the state alone. An
    // empty one makes the guard reserve a state under AName.
    TOwnState(TXState AState, const QString &AName)
    {
        if (AState) {
            FState = AState;
            return;
        }
        FState = TXState::Get(AName, TXState(), false, true);
        FOwn = true;
    }
    TOwnState(const TOwnState &) = delete;
    TOwnState &operator=(const TOwnState &) = delete;
    ~TOwnState()
    {
        if (!FOwn)
            return;
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program.
        try {
            TXState::Drop(FState, false);
        } catch (...) {
            // The state has no transaction; the error of the work, if any, is the one that counts.
        }
    }

    TXState State() const { return FState; }
    bool Own() const { return FOwn; }

private:
    TXState FState;
    bool FOwn = false;
};

// The message of any exception.
QString MessageOf(const std::exception &E)
{
    // An Exception carries its text as a QString; for other types what() is read as UTF-8.
    if (const auto *e = dynamic_cast<const Exception *>(&E))
        return e->Message();
    return QString::fromUtf8(E.what());
}

// The drawing instance of that name under the nexus, bound to AState.
TIdentityFX *DrawingInstance(const QString &AName, TXState AState)
{
    // The nexus is searched first, so a name leads to one instance, built on its first draw and
    // rebound on later ones.
    TComponent *nexus = GetNexus();
    TComponent *found = nexus->FindComponent(AName);
    auto *instance = dynamic_cast<TIdentityFX *>(found);
    // The cast gives null for a component of another class. That is reported here, before a second
    // component could be created under the same name.
    if (found && !instance)
        throw EOrvantaException(TIdentityFX::StaticClassName(), QStringLiteral("GetNext"),
                                QStringLiteral("The component %1 is no %2.").arg(AName, TIdentityFX::StaticClassName()));
    if (!instance) {
        instance = new TIdentityFX(nexus, AState);
        instance->SetName(AName);
        instance->SelectNext();
        instance->SetReconnectEnabled(false);
        instance->NextSP()->SetReconnectEnabled(false);
    } else {
        // This is the override of SetState, so NextSP moves along with the query.
        instance->SetState(AState);
    }
    return instance;
}

// The series whose numbers the procedure form draws.
bool DrawnByProcedure(TIdentityType AType)
{
    return AType == TIdentityType::idtBill || AType == TIdentityType::idtInvoice || AType == TIdentityType::idtPrebill
           || AType == TIdentityType::idtCash;
}

} // namespace

TIdentityFX::TIdentityFX(TComponent *AOwner, TXState AState) : TBaseIdentityFieldsFX(AOwner, AState, StaticClassName())
{
    FNextSP = new TExtStoredProc(this, ProcedureName);
    // State() is read back instead of passing AState on, so that NextSP also gets the state the
    // base settled on when AState is empty.
    FNextSP->SetState(State());
}

void TIdentityFX::SetState(TXState Value)
{
    TBaseIdentityFieldsFX::SetState(Value);
    if (FNextSP)
        FNextSP->SetState(Value);
}

// The values 0 and 0.5 give "19000101"; 1 is not below 1 and gives "18991231".
QString TIdentityFX::ChangeDateText(TDateTime AChangeDate)
{
    // Day 2 of the date scale is 1 January 1900.
    return FormatDateTime(QStringLiteral("yyyymmdd"), AChangeDate.Value() < 1 ? TDateTime(2) : AChangeDate);
}

void TIdentityFX::Unbind()
{
    // The datasets are closed while connection and state are still bound. SetState comes last and
    // clears the state of NextSP too.
    if (HasClient())
        Client()->Close();
    Close();
    SetSQLConnection(nullptr);
    SetState(TXState());
}

int32_t TIdentityFX::GetNext(TIdentityType AIdentityType, int32_t AIncrease, int32_t AHotelCustomerNumber,
                             int32_t ALoginPkDepartment, TDateTime AChangeDate, TXState AState)
{
    // The guard is declared first and lives until the function ends, catch block included, so on
    // both paths the instance is unbound before an own state is dropped.
    const TOwnState state(AState, GetNextReservedName);
    // The time-out is set on a reserved state alone; a caller's state keeps its own setting.
    if (state.Own())
        state.State()->SetLockTimeOut(GetNextLockTimeOut);
    TIdentityFX *instance = DrawingInstance(state.Own() ? GetNextReservedName : GetNextName, state.State());
    const QString &key = IdentityTypeKey(AIdentityType);
    try {
        const int32_t number = DrawnByProcedure(AIdentityType)
                                   ? instance->DrawByProcedure(key, AIncrease, AHotelCustomerNumber, ALoginPkDepartment, AChangeDate)
                                   : instance->DrawByBatch(key, AIncrease, AHotelCustomerNumber, ALoginPkDepartment, AChangeDate);
        instance->Unbind();
        return number;
    } catch (const std::exception &e) {
        const QString message = MessageOf(e);
        try {
            instance->Unbind();
        } catch (...) {
            // The draw's failure is the one reported.
        }
        // The inner message follows the \r, so a failure in DrawByBatch shows its own text below
        // this line with key, hotel and department.
        throw Exception(Format(QStringLiteral("%s.GetNext (Table=%s;Hcn=%d;PkDep=%d)\r%s"),
                               {StaticClassName(), key, AHotelCustomerNumber, ALoginPkDepartment, message}));
    }
}

// The number comes back in the output parameter @Identity, so no dataset is opened. The parameter
// names carry the @ of the procedure, while DrawByBatch uses the names in its own SQL text.
int32_t TIdentityFX::DrawByProcedure(const QString &AKey, int32_t AIncrease, int32_t AHotelCustomerNumber,
                                     int32_t ALoginPkDepartment, TDateTime AChangeDate)
{
    TExtStoredProc &proc = *FNextSP;
    proc.ParamByName(QStringLiteral("@TableName")).SetAsString(AKey);
    proc.ParamByName(QStringLiteral("@Increase")).SetAsInteger(AIncrease);
    proc.ParamByName(QStringLiteral("@HotelCustomerNumber")).SetAsInteger(AHotelCustomerNumber);
    proc.ParamByName(QStringLiteral("@PkDepartment")).SetAsInteger(ALoginPkDepartment);
    proc.ParamByName(QStringLiteral("@AChangeDate")).SetAsString(ChangeDateText(AChangeDate));
    if (!proc.Prepared())
        proc.SetPrepared(true);
    proc.ExecProc();
    return proc.ParamByName(QStringLiteral("@Identity")).AsInteger();
}

int32_t TIdentityFX::DrawByBatch(const QString &AKey, int32_t AIncrease, int32_t AHotelCustomerNumber,
                                 int32_t ALoginPkDepartment, TDateTime AChangeDate)
{
    // The instance is reused and GetNext unbound it after the last draw, so it is closed and its
    // statement prepared again on the current state before the parameters are set.
    Close();
    PrepareStatement();
    ParamByName(QStringLiteral("TableName")).SetAsString(AKey);
    ParamByName(QStringLiteral("Increase")).SetAsInteger(AIncrease);
    ParamByName(QStringLiteral("HotelCustomerNumber")).SetAsInteger(AHotelCustomerNumber);
    ParamByName(QStringLiteral("LoginPkDepartment")).SetAsInteger(ALoginPkDepartment);
    ParamByName(QStringLiteral("AChangeDate")).SetAsString(ChangeDateText(AChangeDate));
    const int32_t result = 0;
    try {
        Open();
    } catch (const std::exception &e) {
        throw Exception(ClassName() + QStringLiteral(".GetNextNumber: Open failed!") + QStringLiteral("\r\rTableName = ") + AKey
                        + QStringLiteral("\r\rIncrease = ") + QString::number(AIncrease)
                        + QStringLiteral("\r\rHotelCustomerNumber = ") + QString::number(AHotelCustomerNumber)
                        + QStringLiteral("\r\rResult = ") + QString::number(result) + MessageOf(e) + QStringLiteral("\r\r")
                        + SQL().Text());
    }
    // The batch ends in SELECT @Identity, so the number is the first column of the result. It is
    // read before Close gives up the dataset.
    const int32_t number = ActiveDataset()->Fields(0)->AsInteger();
    Close();
    // An answer of 0 or -1 raises here; 1 is the lowest number let through. The dataset is already
    // closed by then.
    if (number <= 0)
        throw Exception(ClassName() + QStringLiteral(".GetNextNumber: Result is less than 1 (") + QString::number(number)
                        + QStringLiteral(")!\r\r") + SQL().Text());
    return number;
}

int32_t TIdentityFX::GetNextAutoCreate(TIdentityType AIdentityType, int32_t AHotelCustomerNumber, TXState AState)
{
    // A new counter is committed on a state of its own, so it remains even if the caller later
    // rolls AState back.
    if (!IdentityExists(AIdentityType, AHotelCustomerNumber))
        CreateIdentity(AIdentityType, AHotelCustomerNumber, 1, TXState());
    return GetNext(AIdentityType, 1, AHotelCustomerNumber, -1, Now(), AState);
}

bool TIdentityFX::IdentityExists(TIdentityType AIdentityType, int32_t AHotelCustomerNumber)
{
    TTemporaryInstance<TIdentityFX> query;
    // The properties set before the select act as its filter: rows of this key and hotel are
    // counted, whatever their department.
    query->Properties()->SetDBTableName(IdentityTypeKey(AIdentityType));
    query->Properties()->SetHotelCustomerNumber(AHotelCustomerNumber);
    query->SelectCount();
    return query->GetCount() > 0;
}

int32_t TIdentityFX::GetIdentity(TIdentityType AIdentityType, int32_t AHotelCustomerNumber, TXState AState)
{
    TTemporaryInstance<TIdentityFX> query(AState);
    query->Properties()->SetDBTableName(IdentityTypeKey(AIdentityType));
    query->Properties()->SetHotelCustomerNumber(AHotelCustomerNumber);
    query->Open();
    // A counter that stands at 0 also gives 0, so the result alone does not prove that the counter
    // is missing.
    if (query->ActiveDataset()->IsEmpty())
        return 0;
    return query->Properties()->IdentityField();
}

void TIdentityFX::CreateIdentity(TIdentityType AIdentityType, int32_t AHotelCustomerNumber, int32_t AStartFrom,
                                 TXState AState)
{
    const TOwnState state(AState, StaticClassName() + QStringLiteral(".CreateIdentity Stateless"));
    // Declared after the guard, so this instance is destroyed before an own state is dropped.
    TTemporaryInstance<TIdentityFX> insert;
    // Insert comes before the properties are set, so they become values of the new row. Existing
    // counters are not looked for here; GetNextAutoCreate does that before it calls.
    insert->Insert();
    insert->SetState(state.State());
    insert->Properties()->SetDBTableName(IdentityTypeKey(AIdentityType));
    insert->Properties()->SetHotelCustomerNumber(AHotelCustomerNumber);
    insert->Properties()->SetIdentityField(AStartFrom);
    // SeriesCSV passes over a counter with department -1, as it takes departments above 0.
    insert->Properties()->SetFkDepartment(-1);
    insert->Properties()->SetChangeDate(Now());
    insert->ExecSQL(false, true);
}

void TIdentityFX::CreateOrUpdateIdentity(TIdentityType AIdentityType, int32_t AStartFrom, int32_t AHotelCustomerNumber,
                                         TXState AState)
{
    const TOwnState state(AState, QStringLiteral("TIdentityFX.CreateOrUpdateIdentity"));
    // The key is one of the fixed series keys; the numbers are integers.
    const QString key = IdentityTypeKey(AIdentityType);
    TExtQuery query(nullptr, state.State());
    query.SQL().Add(QStringLiteral("/*TIdentityFX.CreateOrUpdateIdentity*/MERGE [dbo].[IdentityFields] T"));
    // The values form a one-row source S. Doubling a quote keeps the key a single SQL literal.
    query.SQL().Add(QStringLiteral("USING (SELECT '") + QString(key).replace(u'\'', QStringLiteral("''"))
                    + QStringLiteral("' [DBTableName], ") + QString::number(AHotelCustomerNumber)
                    + QStringLiteral(" [HotelCustomerNumber], ") + QString::number(AStartFrom)
                    + QStringLiteral(" [IdentityField]) S"));
    // The department is not part of the match, so one call can update several counters of the same
    // series and hotel.
    query.SQL().Add(QStringLiteral("ON (T.[DBTableName]=S.[DBTableName] AND T.[HotelCustomerNumber]=S.[HotelCustomerNumber])"));
    query.SQL().Add(QStringLiteral("WHEN NOT MATCHED BY TARGET THEN"));
    query.SQL().Add(QStringLiteral("\tINSERT ([DBTableName],[HotelCustomerNumber],[IdentityField],[FkDepartment],[ChangeDate])"));
    query.SQL().Add(QStringLiteral("\tVALUES (S.[DBTableName],S.[HotelCustomerNumber],S.[IdentityField],-1,GETDATE())"));
    query.SQL().Add(QStringLiteral("WHEN MATCHED THEN"));
    // With a counter at 120, an AStartFrom of 100 leaves 120 and one of 150 raises it to 150. A
    // counter is never lowered here, which would let numbers be drawn twice.
    query.SQL().Add(QStringLiteral("\tUPDATE SET [IdentityField]=CASE WHEN S.[IdentityField]>T.[IdentityField] THEN "
                                   "S.[IdentityField] ELSE T.[IdentityField] END , [ChangeDate]=GETDATE()"));
    // T-SQL requires a MERGE statement to end with a semicolon.
    query.SQL().Add(QStringLiteral(";"));
    // The qualified name calls the base version directly, past any override in TExtQuery.
    query.TBaseQuery::ExecSQL(false);
}

int32_t TIdentityFX::NightAuditGetNextNumber(TXState AState, TIdentityType TheTable, int32_t Increase,
                                             int32_t AHotelCustomerNumber)
{
    auto &proc = IdentityFX::FNightAuditSP;
    // The parameter list is built once together with the object; later calls just move the object
    // to their state.
    if (!proc) {
        proc = std::make_unique<TExtStoredProc>(nullptr, ProcedureName, AState);
        // The call names its parameters itself and leaves @PkDepartment out, so that the
        // procedure takes its default: a parameter passed as NULL would arrive as NULL.
        TParams &params = proc->Params();
        params.CreateParam(TFieldType::ftString, QStringLiteral("@TableName"), TParamType::ptInput);
        params.CreateParam(TFieldType::ftInteger, QStringLiteral("@Increase"), TParamType::ptInput);
        params.CreateParam(TFieldType::ftInteger, QStringLiteral("@Identity"), TParamType::ptOutput);
        params.CreateParam(TFieldType::ftInteger, QStringLiteral("@HotelCustomerNumber"), TParamType::ptInput);
        params.CreateParam(TFieldType::ftString, QStringLiteral("@AChangeDate"), TParamType::ptInput);
    } else {
        proc->SetState(AState);
    }
    try {
        proc->ParamByName(QStringLiteral("@TableName")).SetAsString(IdentityTypeKey(TheTable).trimmed());
        proc->ParamByName(QStringLiteral("@Increase")).SetAsInteger(Increase);
        proc->ParamByName(QStringLiteral("@HotelCustomerNumber")).SetAsInteger(AHotelCustomerNumber);
        proc->ParamByName(QStringLiteral("@AChangeDate")).SetAsString(FormatDateTime(QStringLiteral("yyyymmdd"), Now()));
        proc->ExecProc();
        const int32_t number = proc->ParamByName(QStringLiteral("@Identity")).AsInteger();
        // The object outlives the call, so it must not keep a state that the caller may give back
        // afterwards.
        proc->SetState(TXState());
        return number;
    } catch (...) {
        // A failed call is unbound as well. The exception passes on unchanged, without the text
        // that GetNext puts in front.
        proc->SetState(TXState());
        throw;
    }
}

QString TIdentityFX::SeriesCSV(TIdentityType)
{
    // The office type is tested first, so under cotMPMS the setting is not read.
    if (TCentralOfficeSMX::CentralBookingType() == TCentralOfficeType::cotMPMS
        || !THotelSetupTX::SettingBool(TSetting::hsSeparateEconomyByStaffDep))
        return QString();
    TComponent *nexus = GetNexus();
    TComponent *found = nexus->FindComponent(SeriesCSVName);
    auto *list = dynamic_cast<TIdentityFX *>(found);
    if (found && !list)
        throw EOrvantaException(StaticClassName(), QStringLiteral("SeriesCSV"),
                                QStringLiteral("The component %1 is no %2.").arg(SeriesCSVName, StaticClassName()));
    if (!list) {
        // The unique_ptr holds the instance until Open has succeeded. If Open throws, the instance
        // is deleted and the next call tries again; after release the nexus alone owns it.
        auto instance = std::make_unique<TIdentityFX>(nexus, TXState());
        instance->SetName(SeriesCSVName);
        instance->Open();
        list = instance.release();
    }
    const QString &billKey = IdentityTypeKey(TIdentityType::idtBill);
    QStringList departments;
    TDataSet *rows = list->ActiveDataset();
    // An earlier call leaves the shared dataset at its end, so each call must go back to the first
    // row.
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // Departments are not made distinct: bill counters with 3, -1, 12 and 3 give "3,12,3".
        // With none above 0 the result is empty.
        if (list->Properties()->DBTableName() == billKey && list->Properties()->FkDepartment() > 0)
            departments << QString::number(list->Properties()->FkDepartment());
    }
    return departments.join(u',');
}

void TIdentityFX::SelectNext()
{
    SetSelectMode(TSelectModeSet{TSelectMode::smCustom});
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(*this, QStringLiteral("GetNextNumber"), QStringLiteral("DECLARE @Identity INT"));
    // The arguments go by position, so their order must follow the procedure's parameter list.
    // OUTPUT is what hands the number back to @Identity.
    SelectSQL().Add(QStringLiteral("EXEC dbo.GetNextNumber :TableName, :Increase, @Identity OUTPUT, :HotelCustomerNumber, "
                                   ":LoginPkDepartment, :AChangeDate"));
    SelectSQL().Add(QStringLiteral("SELECT @Identity"));
    SelectSQL().EndUpdate();
    PrepareStatement();
}

void TIdentityFX::SelectIdentity()
{
    // AColumn picks the Customer column that HotelCustomerNumber is compared with. The inner join
    // drops counters without a matching customer row.
    const auto joinBlock = [](TStringList &ALines, const QString &ATable, const QString &AColumn) {
        ALines.Add(QStringLiteral("FROM %1 WITH (NOLOCK)").arg(ATable));
        ALines.Add(QStringLiteral("INNER JOIN Customer WITH (NOLOCK) ON Customer.%1 = %2.HotelCustomerNumber").arg(AColumn, ATable));
        ALines.Add(QStringLiteral("  AND Customer.CustomerTypeNumber = 7"));
        // A null HotelNumber counts as 0 and passes; -5 passes only with LocalHotel=1.
        ALines.Add(QStringLiteral("  AND (LocalHotel=1 OR ISNULL(Customer.HotelNumber, 0) >= 0)"));
        ALines.Add(QStringLiteral("  AND MarkAsDeleted = 0"));
    };
    // UNION needs the same columns in the same order from each block, which this shared builder
    // ensures.
    const auto selectLines = [this](TStringListFX &ALines, const QString &ATable) {
        const QString first = QStringLiteral("SELECT %1.DBTableName,").arg(ATable);
        // After Clear the count is 0 for the first block alone, so the statement name is added
        // once, at the top.
        if (ALines.Count() == 0)
            ALines.Add(*this, QStringLiteral("SelectIdentity"), first);
        else
            ALines.Add(first);
        ALines.Add(QStringLiteral("  %1.IdentityField,").arg(ATable));
        ALines.Add(QStringLiteral("  CASE WHEN %1.HotelCustomerNumber = -1 THEN NULL ELSE Customer.LastName END AS LastName,").arg(ATable));
        ALines.Add(QStringLiteral("  Customer.HotelNumber,"));
        ALines.Add(QStringLiteral("  %1.HotelCustomerNumber").arg(ATable));
    };
    // The rows are no rows of IdentityFields alone: the fields come from the select.
    SetSelectMode(TSelectModeSet{TSelectMode::smCustom});
    TStringListFX &lines = SelectSQL();
    lines.BeginUpdate();
    lines.Clear();
    selectLines(lines, QStringLiteral("IdentityInvoice"));
    joinBlock(lines, QStringLiteral("IdentityInvoice"), QStringLiteral("CustomerNumber"));
    lines.Add(QStringLiteral("WHERE ((DBTableName = 'BILLIDENTITY') OR (DBTableName = 'INVOICEIDENTITY'))"));
    // UNION, unlike UNION ALL, also removes rows that are equal in every column.
    lines.Add(QStringLiteral("UNION"));
    selectLines(lines, QStringLiteral("IdentityFields"));
    // Cancellation and reservation counters are matched by hotel number, while the other two
    // blocks match by customer number.
    joinBlock(lines, QStringLiteral("IdentityFields"), QStringLiteral("HotelNumber"));
    lines.Add(QStringLiteral("WHERE ((DBTableName = 'CANCELLATIONIDENTITY') OR (DBTableName = 'RESERVATIONIDENTITY'))"));
    lines.Add(QStringLiteral("UNION"));
    selectLines(lines, QStringLiteral("IdentityFields"));
    joinBlock(lines, QStringLiteral("IdentityFields"), QStringLiteral("CustomerNumber"));
    lines.Add(QStringLiteral("WHERE DBTableName = 'GIFTCERTIFICATEIDENTITY'"));
    // Placed after the last block, ORDER BY sorts the combined result and not just that block.
    lines.Add(QStringLiteral("ORDER BY DBTableName, HotelCustomerNumber"));
    lines.EndUpdate();
}
