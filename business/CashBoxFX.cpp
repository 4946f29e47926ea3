/*
 * Maintains the tills, the links that tie them to staff members and terminals, and the fixed codes
 * and texts for cash-box events and payment types. The selection methods only assemble SQL text on
 * their instance; nothing is read until the caller opens it. Lookups by marking or by the system
 * box's name go through one shared instance instead, whose rows stay as first loaded, so later
 * writes to the table do not show there. The static writing functions build a short-lived query on
 * the caller's state and leave that shared instance alone.
 */
#include "business/CashBoxFX.h"

#include "business/HotelSetupTX.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"

#include "schema/tables/CashBoxDef.h"
#include "schema/tables/CashBoxPersonelXTabDef.h"
#include "schema/tables/CashBoxTerminalXTabDef.h"

#include <QStringList>

// Indexed by event kind, 0 to 14. Kinds may share an abbreviation (1, 2 and 3 are all CRS, 11 and
// 12 both CRC), so an abbreviation cannot be turned back into a kind.
const std::array<QString, 15> CashBoxEventAbbreviations = {
    QStringLiteral("CIS"), QStringLiteral("CRS"), QStringLiteral("CRS"), QStringLiteral("CRS"), QStringLiteral("CDO"),
    QStringLiteral("PCC"), QStringLiteral("PCW"), QStringLiteral("PCP"), QStringLiteral("ZRP"), QStringLiteral("XRP"),
    QStringLiteral("ZRC"), QStringLiteral("CRC"), QStringLiteral("CRC"), QStringLiteral("PRO"), QStringLiteral("OS"),
};

// Runs parallel to CashBoxEventAbbreviations: the list function pairs both by index, so an entry
// inserted or moved here needs the same change there.
const std::array<QString, 15> CashBoxEventTexts = {
    QStringLiteral("Cash Incomplete Sales"), QStringLiteral("Cash Receipt Sales"),   QStringLiteral("Cash Receipt Sales"),
    QStringLiteral("Cash Receipt Sales"),    QStringLiteral("Cash Drawer Opening"),  QStringLiteral("Petty Cash Change"),
    QStringLiteral("Price Changed Ware"),    QStringLiteral("Price Changed Product"), QStringLiteral("Z-Report Print"),
    QStringLiteral("X-Report Print"),        QStringLiteral("Z-Report Copy"),        QStringLiteral("Cash Receipt Copy"),
    QStringLiteral("Cash Receipt Copy"),     QStringLiteral("Cash Proforma"),        QStringLiteral("Other Sales"),
};

namespace CashBoxFX {

// Owns the instance that Shared hands out as a plain pointer; callers must not delete it.
std::unique_ptr<TCashBoxFX> FShared;

void TUnitController::Initialization()
{
    FShared.reset();
}

// Pointers obtained from Shared earlier dangle after this call.
void TUnitController::Finalization()
{
    FShared.reset();
}

} // namespace CashBoxFX

namespace {

// The SQL conditions below spell this name out as a literal, so changing the constant alone would
// make the lookups and the selections disagree about which box is the system's.
const QString SystemName = QStringLiteral("System");

// Indexed by event kind like the two text tables. Kinds 0, 1, 11 and 14 hold 13999, the same value
// Cbe2EventCodes returns for a kind outside the table.
constexpr std::array<int32_t, 15> EventCodes = {13999, 13999, 13012, 13012, 13005, 13019, 13021, 13021,
                                                 13009, 13008, 13018, 13999, 13014, 13015, 13999};

} // namespace

TCashBoxFX::TCashBoxFX(TComponent *AOwner, TXState AState) : TBaseCashBoxFX(AOwner, AState, StaticClassName()) {}

void TCashBoxFX::Delete()
{
    TDataSet *rows = ActiveDataset();
    if (!rows->Active() || rows->Eof())
        return;
    // The row must be in edit mode before the mark is written, and Post ends that edit in the data
    // set.
    rows->Edit();
    Properties()->SetMarkAsDeleted(THotelSetupTX::SystemDateTimeGet());
    rows->Post();
}

// --- named selections ---------------------------------------------------------------------------

void TCashBoxFX::Select4Edit()
{
    SelectSQL().Add(*this, QStringLiteral("Select4Edit"),
                    QStringLiteral("SELECT *, CAST(NULL AS INT) AS Id FROM Cashbox") + GetTableHintSQL());
}

void TCashBoxFX::SelectForEditList()
{
    SelectSQL().Add(*this, QStringLiteral("SelectForEditList"),
                    QStringLiteral("SELECT PK_CashBox, Name, Amount, CashRegisterMarking FROM Cashbox") + GetTableHintSQL());
}

void TCashBoxFX::SelectWithHotelName()
{
    // The same hint text goes behind both tables, so the box and its hotel are read under the same
    // locking terms. The inner join drops a box whose Fk_CustomerHotel matches no customer.
    const QString hint = GetTableHintSQL();
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("SelectWithHotelName"), QStringLiteral("SELECT CB.*, H.LastName"));
    SelectSQL().Add(QStringLiteral("FROM Cashbox CB") + hint);
    SelectSQL().Add(QStringLiteral("INNER JOIN Customer H") + hint + QStringLiteral("ON H.CustomerNumber = CB.Fk_CustomerHotel"));
    SelectSQL().EndUpdate();
    SetOrderBySQL(QStringLiteral("ORDER BY H.HotelNumber, CB.Name"));
}

void TCashBoxFX::SelectOnlyActive()
{
    // ISNULL lets a box that was never marked, where the column is null, pass as active. The
    // fragment begins with AND because it is appended to the conditions already collected.
    WhereSQL().Add(QStringLiteral("AND ISNULL(MarkAsDeleted, 0) = 0"));
}

void TCashBoxFX::SelectSelectable()
{
    // The alias CB exists only in the text built by SelectWithHotelName; on a select without it
    // the server rejects this condition.
    WhereSQL().Add(QStringLiteral("AND CB.Name <> 'System' AND NOT CB.CashRegisterMarking IS NULL AND CB.MArkAsDeleted IS NULL"));
}

void TCashBoxFX::ExcludeSystem()
{
    WhereSQL().Add(QStringLiteral("AND Name <> 'System'"));
}

void TCashBoxFX::SelectForDepartment(const QString &APK_DepartmentCSV)
{
    if (APK_DepartmentCSV.isEmpty())
        return;
    // The list is parsed completely before WhereSQL is touched, so a bad item leaves the
    // conditions unchanged. Numbers are written back from the parsed integers, so no caller text
    // reaches the SQL: "3, 5" becomes IN (3,5). A trailing comma yields an empty item, which
    // raises too.
    QStringList departments;
    for (const QString &item : APK_DepartmentCSV.split(u',')) {
        int department = 0;
        if (!TryStrToInt(item.trimmed(), department))
            throw EOrvantaException(ClassName(), QStringLiteral("SelectForDepartment"),
                                    QStringLiteral("APK_DepartmentCSV: \"%1\" is no integer.").arg(item));
        departments << QString::number(department);
    }
    WhereSQL().Add(QStringLiteral("AND FK_Department IN (%1)").arg(departments.join(u',')));
}

// --- operations on the open result ----------------------------------------------------------

bool TCashBoxFX::FindById(int32_t AValue)
{
    // A hit moves the client's current row, so on the shared instance it also changes what other
    // users of that instance see as current.
    return Client()->Locate(TCashBoxDef::PK_CashBox(), Variant(AValue));
}

// --- class functions ------------------------------------------------------------------------------

TCashBoxFX *TCashBoxFX::Shared()
{
    return UnitShared(CashBoxFX::FShared);
}

bool TCashBoxFX::LogOpenTray(TXState AState, int32_t ACashBoxId)
{
    // One statement: two terminals opening the same drawer never lose a count. A box that has
    // never counted (OpenCount NULL) counts from 0.
    TBaseQuery query(nullptr, AState);
    query.SQL().Add(QStringLiteral("/*TCashBoxFX.LogOpenTray*/UPDATE CashBox SET OpenCount = ISNULL(OpenCount, 0) + 1 "
                                   "WHERE PK_CashBox = :PK_CashBox"));
    TParam &key = query.ParamByName(TCashBoxDef::PK_CashBox());
    key.SetDataType(TFieldType::ftInteger);
    key.SetAsInteger(ACashBoxId);
    return query.ExecSQL() == 1;
}

bool TCashBoxFX::UpdatePettyCash(TXState AState, int32_t ACashBoxPk, Currency AAmount)
{
    TCashBoxFX cashBox(nullptr, AState);
    // No row is read beforehand: the key identifies the box and AAmount replaces the stored
    // amount, it is not added to it.
    cashBox.Properties()->SetPK_CashBox(ACashBoxPk);
    cashBox.Edit();
    cashBox.Properties()->SetAmount(AAmount);
    return cashBox.ExecSQL(false, true) > 0;
}

int32_t TCashBoxFX::GetIdByMarking(const QString &AValue)
{
    TCashBoxFX *shared = Shared();
    // Locate positions the shared client and Properties then reads that current row, so nothing
    // may move the cursor between the two steps. The result 0 cannot be mistaken for a usable box,
    // since Valid rejects keys below 1.
    if (!shared->Client()->Locate(TCashBoxDef::CashRegisterMarking(), Variant(AValue)))
        return 0;
    return shared->Properties()->PK_CashBox();
}

QString TCashBoxFX::GetNameByMarking(const QString &AValue)
{
    // The system name is answered before the shared instance is touched, so it needs neither a
    // loaded box nor a marking.
    if (AValue == SystemName)
        return SystemName;
    TCashBoxFX *shared = Shared();
    if (!shared->Client()->Locate(TCashBoxDef::CashRegisterMarking(), Variant(AValue)))
        return QString();
    return shared->Properties()->Name();
}

int32_t TCashBoxFX::GetSystemId()
{
    // The lookup gives Null when there is no such box, and Null is no integer.
    return Shared()->Client()->Lookup(TCashBoxDef::Name(), Variant(SystemName), TCashBoxDef::PK_CashBox()).ToInteger();
}

bool TCashBoxFX::Valid(int32_t ACashBox)
{
    // Keys below 1 are settled here, without the system box lookup and the error it can raise.
    if (ACashBox < 1)
        return false;
    return ACashBox != GetSystemId();
}

int32_t TCashBoxFX::Cbe2EventCodes(int32_t AValue)
{
    // The range is checked on the signed value, before the cast to an unsigned index would turn -1
    // into a huge one. Kind 5 gives 13019, kind 15 gives 13999.
    if (AValue < 0 || AValue >= static_cast<int32_t>(EventCodes.size()))
        return 13999;
    return EventCodes[static_cast<std::size_t>(AValue)];
}

int32_t TCashBoxFX::PaymentTypeCodes(TPaymentType APaymentType)
{
    // Several payment types share one code, so the mapping cannot be reversed: ledger and voucher
    // both give 12004. A type added to the enumeration gets 12999 until it has a case here.
    switch (APaymentType) {
    case TPaymentType::ptCash:
    case TPaymentType::ptCurrency:
        return 12001;
    case TPaymentType::ptCreditCard:
        return 12003;
    case TPaymentType::ptLedger:
    case TPaymentType::ptVoucher:
        return 12004;
    case TPaymentType::ptGiftCertificateRedeem:
    case TPaymentType::ptGiftCertificateCancel:
    case TPaymentType::ptGiftCertificateIssue:
        return 12005;
    case TPaymentType::ptCheckInDeposit:
    case TPaymentType::ptWantedDeposit:
    case TPaymentType::ptReceivedDeposit:
        return 12008;
    default:
        return 12999;
    }
}

bool TCashBoxFX::IsCashTransaction(int32_t AValue)
{
    return AValue == 2 || AValue == 3;
}

bool TCashBoxFX::IsEvent(int32_t Avalue)
{
    // Together with IsCashTransaction this does not cover every kind: 0, 1, 11, 13 and 14 are
    // false in both.
    return (Avalue >= 4 && Avalue <= 10) || Avalue == 12;
}

QString TCashBoxFX::GetCashBoxEventAbb(const QString &AValue)
{
    int kind = 0;
    // The conversion comes first because kind is meaningful only after it succeeds; the range test
    // then guards the array access. "5" gives "PCC", while "15" and "abc" come back unchanged.
    if (!TryStrToInt(AValue, kind) || kind < 0 || kind >= static_cast<int>(CashBoxEventAbbreviations.size()))
        return AValue;
    return CashBoxEventAbbreviations[static_cast<std::size_t>(kind)];
}

QString TCashBoxFX::GetCashBoxEventListAbbTextCR_FMT()
{
    QStringList lines;
    for (std::size_t kind = 0; kind < CashBoxEventAbbreviations.size(); ++kind) {
        const QString line = Format(QStringLiteral("%s - %s"), {CashBoxEventAbbreviations[kind], CashBoxEventTexts[kind]});
        // Kinds 1 to 3 produce the same line, as do 11 and 12, so the 15 kinds shrink to 12 lines,
        // each at the place of its first kind.
        if (!lines.contains(line))
            lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

// --- TCashBoxPersonelXTabFX ---------------------------------------------------------------------

TCashBoxPersonelXTabFX::TCashBoxPersonelXTabFX(TComponent *AOwner, TXState AState)
    : TBaseCashBoxPersonelXTabFX(AOwner, AState, StaticClassName())
{
}

void TCashBoxPersonelXTabFX::SelectWithCashboxInfo()
{
    TableDef()->PrefixAllAttr(QStringLiteral("CPX"));
    const QString department = QStringLiteral("FK_Department");
    // FK_Department is a column of CashBox, not of the link table, so it is added to the
    // definition, modelled on the integer key FK_CashBox. The test keeps a second call on the same
    // instance from adding it twice.
    if (TableDef()->Exist(department) < 0)
        TableDef()->Add(*TableDef()->GetItem(TCashBoxPersonelXTabDef::FK_CashBox()), department);
    // Must follow PrefixAllAttr, which on a repeated call would put CPX on this column as well,
    // although it belongs to CB.
    TableDef()->GetItem(department)->FieldNamePrefix = QStringLiteral("CB");
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("SelectWithCashboxInfo(Personel)"),
                    QStringLiteral("SELECT CPX.*, CB.PK_CashBox, CB.Name, CB.Amount, CB.CashRegisterMarking"));
    SelectSQL().Add(QStringLiteral("FROM dbo.CashBoxPersonelXTab CPX WITH (NOLOCK)"));
    SelectSQL().Add(QStringLiteral("INNER JOIN dbo.CashBox CB WITH (NOLOCK) ON CPX.FK_Cashbox = CB.PK_Cashbox"));
    SelectSQL().EndUpdate();
    // The zeros are placeholders that make both columns parameters; the caller overwrites them
    // before opening.
    SetAsInteger(TCashBoxPersonelXTabDef::FK_Personel(), 0);
    SetAsInteger(department, 0);
}

bool TCashBoxPersonelXTabFX::DeleteForPersonel(TXState AXState, int32_t AUserIdNumber)
{
    // A key of 0 or less sends no statement and still counts as success. The result is also true
    // when the staff member had no links, so it does not tell whether rows were deleted.
    if (AUserIdNumber <= 0)
        return true;
    TBaseQuery query(nullptr, AXState);
    query.SQL().Add(QStringLiteral("/*TCashBoxPersonelXTabFX.DeleteForPersonel*/DELETE FROM CashBoxPersonelXTab "
                                   "WHERE FK_Personel = :FK_Personel"));
    TParam &user = query.ParamByName(TCashBoxPersonelXTabDef::FK_Personel());
    user.SetDataType(TFieldType::ftInteger);
    user.SetAsInteger(AUserIdNumber);
    query.ExecSQL();
    return true;
}

// --- TCashboxTerminalXTabFX ---------------------------------------------------------------------

TCashboxTerminalXTabFX::TCashboxTerminalXTabFX(TComponent *AOwner, TXState AState)
    : TBaseCashBoxTerminalXTabFX(AOwner, AState, StaticClassName())
{
}

void TCashboxTerminalXTabFX::SelectWithCashboxInfo()
{
    TableDef()->PrefixAllAttr(QStringLiteral("CTX"));
    const QString hotel = QStringLiteral("FK_CustomerHotel");
    // The hotel column lives in CashBox too, so it is added once and then given the prefix CB,
    // after PrefixAllAttr has run.
    if (TableDef()->Exist(hotel) < 0)
        TableDef()->Add(*TableDef()->GetItem(TCashBoxTerminalXTabDef::FkCashBox()), hotel);
    TableDef()->GetItem(hotel)->FieldNamePrefix = QStringLiteral("CB");
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("SelectWithCashboxInfo(Terminal)"), QString());
    // The parameters are copied into local variables, so each appears once in the text and the
    // WHERE clause uses the variables. Unlike the staff variant, this select carries its
    // conditions itself, so the DECLARE and SET lines must stay ahead of it.
    SelectSQL().Add(QStringLiteral("DECLARE @FkTerminal INT"));
    SelectSQL().Add(QStringLiteral("DECLARE @FK_CustomerHotel INT"));
    SelectSQL().Add(QStringLiteral("SET @FkTerminal = :FkTerminal"));
    SelectSQL().Add(QStringLiteral("SET @FK_CustomerHotel = :FK_CustomerHotel"));
    SelectSQL().Add(QStringLiteral("SELECT CTX.*, CB.PK_CashBox, CB.Name, CB.Amount, CB.CashRegisterMarking"));
    SelectSQL().Add(QStringLiteral("FROM dbo.CashBoxTerminalXTab CTX WITH (NOLOCK)"));
    SelectSQL().Add(QStringLiteral("INNER JOIN dbo.CashBox CB WITH (NOLOCK) ON CTX.FkCashBox = CB.PK_CashBox"));
    SelectSQL().Add(QStringLiteral("WHERE CTX.FkTerminal = @FkTerminal AND CB.FK_CustomerHotel = @FK_CustomerHotel"));
    SelectSQL().Add(QStringLiteral("AND ISNULL(CB.MarkAsDeleted, 0) = 0"));
    SelectSQL().EndUpdate();
}
