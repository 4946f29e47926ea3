/*
 * Finds departments, builds the queries that select them and numbers them. The selections only
 * edit the SQL texts; SetActive adds the hotel restriction and then opens, so they must run before
 * Open. The class functions answer from a shared instance, a temporary one or a plain query, while
 * the other methods mostly read the rows this instance has loaded. The numbering methods work
 * through FClone, a second cursor on the client rows whose filter MatchCount sets and its callers
 * then rely on.
 */
#include "business/DepartmentFX.h"

#include "platform/core/Conversions.h"

#include "schema/tables/DepartmentsDef.h"

namespace {

// The characters a department number can be, in numbering order. Counted from 1, position 1 is
// "1", position 10 is "A" and position 35 is "Z"; "0" is not among them.
const QString Alphabet = QStringLiteral("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// The table hint clause of a query.
QString Hint(const TDepartmentFX &AQuery)
{
    return AQuery.GetTableHintSQL();
}

// The items of a comma-separated list of hotel numbers, each taken as an integer.
QString IntegerList(const QString &AList)
{
    // The result is put straight into an IN list, so every item goes through StrToInt and back:
    // "1, 02" becomes "1,2", and text that is no number never reaches the statement.
    QStringList items;
    for (const QString &item : AList.split(u','))
        items << QString::number(StrToInt(item.trimmed()));
    return items.join(u',');
}

// The first field of the first row of an open plain query; empty without a row.
QString FirstText(TBaseQuery &AQuery)
{
    // Opening and closing in here lets a caller set another parameter value and run the same query
    // again.
    AQuery.Open();
    const QString result = AQuery.IsEmpty() ? QString() : AQuery.Fields(0)->AsString();
    AQuery.Close();
    return result;
}

} // namespace

TDepartmentFX::TDepartmentFX(TComponent *AOwner, TXState AState)
    : TBaseDepartmentsFX(AOwner, AState, StaticClassName())
{
}

TDepartmentFX::~TDepartmentFX()
{
    // The clone shares the rows of the client dataset, so it has to go before the base class is
    // torn down.
    FClone.reset();
}

// --- class functions ---------------------------------------------------------------------------

TDepartmentFX *TDepartmentFX::Shared()
{
    // The two shared instances need names of their own: this one leaves out departments marked as
    // deleted, the one below keeps them.
    return NexusShared<TDepartmentFX>(QStringLiteral("TDepartmentFX_Shared"),
                                      [](TDepartmentFX &AQuery) { AQuery.SelectOnlyActive(); });
}

TDepartmentFX *TDepartmentFX::SharedInclDisabled()
{
    return NexusShared<TDepartmentFX>(QStringLiteral("TDepartmentFX_SharedInclDisabled"));
}

QString TDepartmentFX::DepartmentStr()
{
    return Alphabet;
}

QString TDepartmentFX::DepartmentStrList(const QString &APK_Departments)
{
    QString result;
    if (APK_Departments.isEmpty())
        return result;
    for (const QString &item : APK_Departments.split(u',')) {
        // An empty item ("1,,35") names no department either.
        if (item.trimmed().isEmpty())
            continue;
        // The numbers are read as positions in Alphabet, counted from 1, so "1,10,35" gives "1AZ".
        const int position = StrToInt(item.trimmed());
        // Positions outside the alphabet name no department.
        if (position >= 1 && position <= Alphabet.size())
            result += Alphabet.at(position - 1);
    }
    return result;
}

// Searches the shared active departments and moves their cursor to the row found. A negative hotel
// number searches by department number alone, so the first match of any hotel wins. 0 means not
// found.
int32_t TDepartmentFX::DepartmentNumberToPK_Department(const QString &ADepartmentNumber, int32_t AHotelNumber)
{
    TDataSet *data = Shared()->Client();
    const bool found = AHotelNumber >= 0
                           ? data->Locate(TDepartmentsDef::DepartmentNumber() + u';' + TDepartmentsDef::HotelNumber(),
                                          VarArrayOf({ADepartmentNumber, AHotelNumber}))
                           : data->Locate(TDepartmentsDef::DepartmentNumber(), ADepartmentNumber);
    return found ? data->FieldByName(TDepartmentsDef::PK_Department())->AsInteger() : 0;
}

// The reverse lookup, on the same shared rows and with the same meaning of a negative hotel
// number. A department marked as deleted is not among those rows and gives an empty text.
QString TDepartmentFX::PK_DepartmentToDepartmentNumber(int32_t APK_Department, int32_t AHotelNumber)
{
    TDataSet *data = Shared()->Client();
    const bool found = AHotelNumber >= 0
                           ? data->Locate(TDepartmentsDef::PK_Department() + u';' + TDepartmentsDef::HotelNumber(),
                                          VarArrayOf({APK_Department, AHotelNumber}))
                           : data->Locate(TDepartmentsDef::PK_Department(), APK_Department);
    return found ? data->FieldByName(TDepartmentsDef::DepartmentNumber())->AsString() : QString();
}

// Asks the database instead of the shared rows, so departments marked as deleted count too. A
// department without a hotel belongs to every hotel.
bool TDepartmentFX::IsDepartmentInHotel(const QString &ADepartmentNumber, int32_t AHotelNumber)
{
    TBaseQuery query(nullptr, TXState());
    query.SQL().Add(QStringLiteral("SELECT Count(*) FROM Departments WITH (NOLOCK)"));
    // The parameters are named without regard to case.
    query.SQL().Add(QStringLiteral("WHERE Departmentnumber = :pDepartmentnumber AND ((HotelNumber = :pHotelNumber) OR "
                                   "(HotelNumber IS NULL))"));
    query.ParamByName(QStringLiteral("pDepartmentNumber")).SetAsString(ADepartmentNumber);
    query.ParamByName(QStringLiteral("pHotelNumber")).SetAsInteger(AHotelNumber);
    return StrToIntDef(FirstText(query), 0) > 0;
}

// Runs one query per character and keeps the order of the characters. A character without a
// department leaves an empty item, so the items still line up with the input: three characters,
// the second unknown, give something like "5,,7".
QString TDepartmentFX::PKDepartmentStrList(const QString &ADepartments)
{
    TBaseQuery query(nullptr, TXState());
    query.SQL().Add(QStringLiteral("/*") + query.ClassName()
                    + QStringLiteral(".PKDepartmentStrList*/ SELECT PK_Department FROM Departments WITH (NOLOCK)"));
    query.SQL().Add(QStringLiteral("WHERE DepartmentNumber = :pDepartmentNumber"));
    QStringList keys;
    for (const QChar department : ADepartments) {
        query.ParamByName(QStringLiteral("pDepartmentNumber")).SetAsString(QString(department));
        keys << FirstText(query);
    }
    return keys.join(u',');
}

// The keys come grouped by hotel: hotels "1,2" with departments "AB" give A and B of hotel 1, then
// A and B of hotel 2. An empty hotel list runs no query and gives an empty text.
QString TDepartmentFX::PKDepartmentStrList(const QString &ADepartments, const QString &AHotelCSV)
{
    QStringList keys;
    for (const QString &hotel : AHotelCSV.split(u',', Qt::SkipEmptyParts)) {
        TBaseQuery query(nullptr, TXState());
        query.SQL().Add(QStringLiteral("/*") + query.ClassName()
                        + QStringLiteral(".PKDepartmentStrList*/ SELECT PK_Department FROM Departments WITH (NOLOCK)"));
        query.SQL().Add(QStringLiteral("WHERE DepartmentNumber = :pDepartmentNumber AND HotelNumber = :pHotelNumber"));
        query.ParamByName(QStringLiteral("pHotelNumber")).SetAsInteger(StrToInt(hotel.trimmed()));
        for (const QChar department : ADepartments) {
            query.ParamByName(QStringLiteral("pDepartmentNumber")).SetAsString(QString(department));
            keys << FirstText(query);
        }
    }
    return keys.join(u',');
}

// Takes the first active autocharge department, or -1 when there is none. Hotel -1 searches all
// hotels, because SelectWithHotels adds no restriction for "-1"; the hotel of the row found is
// then handed back in AHotelNumber.
int32_t TDepartmentFX::GetDefaultAutoChargeDepartment(int32_t &AHotelNumber)
{
    TTemporaryInstance<TDepartmentFX> query;
    query->SelectWithHotels(QString::number(AHotelNumber), true);
    // Set before Open, the property is a search value; after Open the same properties give the
    // values of the row found.
    query->Properties()->SetAutocharge(true);
    query->Open();
    TDataSet *data = query->ActiveDataset();
    if (data->IsEmpty())
        return -1;
    if (AHotelNumber == -1)
        AHotelNumber = query->Properties()->HotelNumber();
    return query->Properties()->PK_Department();
}

// Accepts exactly one character, with regard to case. A list of valid departments, when given,
// replaces Alphabet altogether rather than narrowing it.
bool TDepartmentFX::Validate(const QString &AValue, const QString &AValidDepartments)
{
    if (AValue.size() != 1)
        return false;
    if (!AValidDepartments.isEmpty())
        return AValidDepartments.contains(AValue.at(0));
    return Alphabet.contains(AValue.at(0));
}

// Upper-cases the text and keeps only the valid characters in it. Returns -1 for an empty text,
// otherwise the status of the last character: 0 valid, 1 not in Alphabet, 2 not in the given list.
// Without a list "1x?" becomes "1X" and returns 1.
int32_t TDepartmentFX::ValidateStr(QString &Departments, const QString &AValidDepartments)
{
    Departments = Departments.toUpper();
    const QString valid = AValidDepartments.toUpper();
    if (Departments.isEmpty())
        return -1;
    int32_t status = 0;
    QString kept;
    for (const QChar department : std::as_const(Departments)) {
        // With a list, a character it lacks ends here, so status 1 can only arise when no list was
        // given.
        if (!valid.isEmpty() && !valid.contains(department)) {
            status = 2;
        } else if (Validate(QString(department), valid)) {
            status = 0;
            kept += department;
        } else {
            status = 1;
        }
    }
    if (kept != Departments)
        Departments = kept;
    return status;
}

// --- named selections ----------------------------------------------------------------------------

void TDepartmentFX::SelectOnlyActive()
{
    // A mark that is NULL counts as not deleted; without IsNull the comparison would drop such
    // rows.
    WhereSQL().Add(QStringLiteral("AND IsNull(Departments.MarkAsDeleted, 0) = 0"));
}

// Replaces the columns but keeps the conditions already set. With only three columns loaded,
// getters that go through FindColumn return their fallback.
void TDepartmentFX::SelectLoginDepartments()
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TDepartmentFX.SelectLoginDepartments*/"));
    SelectSQL().Add(QStringLiteral("SELECT PK_Department, Name, HotelNumber FROM Departments") + Hint(*this));
    SelectOnlyActive();
}

void TDepartmentFX::SelectForHotel(const QString &AHotelNumberCSV)
{
    // An empty list means no restriction. Here "-1" is an ordinary number, unlike in
    // SelectWithHotels.
    if (!AHotelNumberCSV.isEmpty())
        WhereSQL().Add(QStringLiteral("AND Departments.HotelNumber IN (") + IntegerList(AHotelNumberCSV) + u')');
}

// Starts afresh: columns, conditions and sort order are all replaced, so a caller that wants
// further conditions has to add them afterwards, as Select4Kestrane does.
void TDepartmentFX::SelectWithHotels(const QString &AHotelNumberList, bool AOnlyActive)
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("SELECT CAST(0 AS BIT) AS Checked, Departments.*, CustomerNumber, Customer.LastName AS "
                                   "HotelName FROM Departments")
                    + Hint(*this));
    SelectSQL().Add(QStringLiteral("  LEFT JOIN Customer") + Hint(*this)
                    + QStringLiteral(" ON Departments.HotelNumber = Customer.HotelNumber"));
    WhereSQL().Clear();
    if (AOnlyActive) {
        SelectOnlyActive();
        WhereSQL().Add(QStringLiteral("AND ISNULL(Customer.MarkAsDeleted, 0) = 0"));
    }
    if (!AHotelNumberList.isEmpty() && AHotelNumberList != QStringLiteral("-1"))
        WhereSQL().Add(QStringLiteral("AND Departments.HotelNumber IN (") + IntegerList(AHotelNumberList) + u')');
    // Keeps departments whose customer row is a hotel, by number or as the local one. Where the
    // LEFT JOIN finds no customer both columns are NULL, so those departments drop out here.
    WhereSQL().Add(QStringLiteral("AND (Customer.HotelNumber>0 OR Customer.LocalHotel=1)"));
    ClearSortOrder();
    // Without a list the departments are sorted by their number across hotels; with one, "-1"
    // included, they are grouped by hotel first.
    if (AHotelNumberList.isEmpty()) {
        TableDef()->GetItem(TDepartmentsDef::DepartmentNumber())->SortNumber = 1;
    } else {
        TableDef()->GetItem(TDepartmentsDef::HotelNumber())->SortNumber = 1;
        TableDef()->GetItem(TDepartmentsDef::DepartmentNumber())->SortNumber = 2;
    }
}

void TDepartmentFX::Select4Kestrane(const QString &AhotelNumberList, bool AOnlyActive)
{
    // Has to come first, since it clears the conditions. The four lines after it form one
    // condition whose bracket closes in the last, so nothing may be added between them.
    SelectWithHotels(AhotelNumberList, AOnlyActive);
    WhereSQL().Add(QStringLiteral("  AND Departments.Pk_Department IN ("));
    WhereSQL().Add(QStringLiteral("    SELECT DISTINCT PDX.FK_Department FROM PersonelDepartmentsXtab PDX WITH (NOLOCK)"));
    WhereSQL().Add(QStringLiteral("      INNER JOIN Personel P WITH (NOLOCK) ON P.UserIDNumber = PDX.UserIDNumber"));
    WhereSQL().Add(QStringLiteral("    WHERE P.UserTypeNumber = 1)"));
}

void TDepartmentFX::SelectWithChecked(const QString &AHotelCSV)
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*TWareGroupsDepartmentsXtabFX.SelectForDepartmentSelect*/SELECT CAST(0 AS Bit) AS "
                                   "Selected, PK_Department,"));
    SelectSQL().Add(QStringLiteral("DepartmentNumber, Name, Customer.LastName AS HotelName"));
    SelectSQL().Add(QStringLiteral("FROM Departments WITH (NOLOCK)"));
    SelectSQL().Add(QStringLiteral("INNER JOIN Customer WITH (NOLOCK) ON Customer.HotelNumber = Departments.HotelNumber"));
    SelectSQL().Add(QStringLiteral("  AND ISNULL(Customer.MarkAsDeleted, 0) = 0"));
    // 7 is the ordinal of TChosenType::ctSalesChannel, the type hotels are stored under.
    SelectSQL().Add(QStringLiteral("  AND Customer.CustomerTypeNUmber = 7"));
    // Earlier conditions are cleared only when a hotel list replaces them; with an empty list they
    // stay in force.
    if (!AHotelCSV.isEmpty()) {
        WhereSQL().Clear();
        WhereSQL().Add(QStringLiteral("AND Departments.HotelNumber IN (") + IntegerList(AHotelCSV) + u')');
    }
}

void TDepartmentFX::SelectEdit()
{
    SelectSQL().Clear();
    SelectSQL().Add(*this, QStringLiteral("SelectEdit"),
                    QStringLiteral("SELECT DepartmentNumber, Name,\tMarkAsDeleted, SortNumber, Internal, HotelNumber,\t"
                                   "Technical,"));
    SelectSQL().Add(QStringLiteral("PK_Department,\tDefaultPayment,\tForceOnCashierID,\tUseQuickLogin, QuickUserChange, "
                                   "OneClickPosting, TransferID,"));
    SelectSQL().Add(QStringLiteral("ExportDepartment, PMIDepartment, QuickUserChangeKestrane, Autocharge, "
                                   "BigWareListRowCount, BigWareListAsDefault,"));
    SelectSQL().Add(QStringLiteral("BillPrintCorrOnlyTypes, OneClickPayment,\tQuickLoginTablet, QuickUserChangeTablet, "
                                   "QuickUserChangeKestraneTablet,"));
    SelectSQL().Add(QStringLiteral("PinpadLogin, EnterGuestCountAtCheckin, NoteOnFolioOpen, BarWareColorBg, "
                                   "BarPaymentWidth,"));
    // The alias keeps the column name, so BarWareWidth() still finds it. An unset width arrives as
    // 1, the value that method also gives for NULL.
    SelectSQL().Add(QStringLiteral("ISNULL(BarWareWidth,  1) AS BarWareWidth"));
    SelectSQL().Add(QStringLiteral("FROM Departments") + Hint(*this));
}

void TDepartmentFX::SelectLast()
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("SELECT TOP 1 * FROM ") + TableDef()->TableName() + Hint(*this));
    // The descending order is what makes TOP 1 the highest department number; without it the
    // server could return any row.
    SetOrderBySQL(QStringLiteral("ORDER BY Departments.DepartmentNumber DESC"));
}

void TDepartmentFX::SelectUserRelated(int32_t AUserNumber)
{
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("SELECT * FROM Departments") + Hint(*this));
    SelectSQL().Add(QStringLiteral("INNER JOIN PersonelDepartmentsXTab  WITH (NOLOCK) ON Departments.PK_Department = "
                                   "PersonelDepartmentsXTab.FK_Department"));
    // The user is part of the join condition, so WhereSQL stays untouched. SELECT * returns the
    // columns of the link table as well.
    SelectSQL().Add(QStringLiteral("AND PersonelDepartmentsXTab.UserIDNumber = ") + QString::number(AUserNumber));
}

void TDepartmentFX::SelectWithUserIdNumber(int32_t APK_UserIdNumber)
{
    // Restricts through a subquery instead of a join, so it can be put on top of another selection
    // without changing its columns or doubling rows.
    WhereSQL().Add(QStringLiteral("AND PK_Department IN (SELECT FK_Department FROM PersonelDepartmentsXtab WITH (NOLOCK) "
                                  "WHERE UserIdNumber=")
                   + QString::number(APK_UserIdNumber) + u')');
}

void TDepartmentFX::SelectWithWareDepartments(int32_t AWareNumber)
{
    WhereSQL().Add(QStringLiteral("AND PK_Department IN (SELECT FK_Department FROM WareDepartmentsXtab WITH (NOLOCK) "
                                  "WHERE Type = 1 AND WareNumber=")
                   + QString::number(AWareNumber) + u')');
}

void TDepartmentFX::OrderByDepartmentNumber(bool Value)
{
    SetOrderBySQL(Value ? QStringLiteral("ORDER BY ") + TDepartmentsDef::DepartmentNumber() : QString());
}

void TDepartmentFX::ClearWhereSQL()
{
    // This also removes the hotel line SetActive added, but not FHotelNumbers, so the next open
    // adds the restriction again.
    WhereSQL().Clear();
}

void TDepartmentFX::SetActive(bool Value)
{
    // Only the step from closed to open prepares the query; closing, or opening what is already
    // open, goes straight to the base class.
    if (Value && !Active()) {
        // The second cursor follows the rows of this open.
        FClone.reset();
        // The restriction of this open replaces the one of the previous open.
        if (!FHotelNumbersLine.isEmpty()) {
            // With hotels "1,2" at the last open and "3" now, the old line must go: both together
            // would match no row. A selection may have cleared the conditions meanwhile, hence the
            // test of the index.
            const int index = WhereSQL().IndexOf(FHotelNumbersLine);
            if (index >= 0)
                WhereSQL().Delete(index);
            FHotelNumbersLine.clear();
        }
        if (!FHotelNumbers.isEmpty()) {
            // Qualified: the selections with hotels join Customer, which has a HotelNumber too.
            FHotelNumbersLine = QStringLiteral("And Departments.HotelNumber in (") + IntegerList(FHotelNumbers) + u')';
            WhereSQL().Add(FHotelNumbersLine);
        }
    }
    TBaseDepartmentsFX::SetActive(Value);
}

// --- on the open result ----------------------------------------------------------------------------

TField *TDepartmentFX::FindColumn(const QString &AFieldName)
{
    // Selections return different columns, so a getter must cope with nullptr, for a closed result
    // as well as for a column that was not selected.
    if (!Active())
        return nullptr;
    return ActiveDataset()->FindField(AFieldName);
}

bool TDepartmentFX::FindName(const QString &Value)
{
    return Locate(TDepartmentsDef::Name(), Value, {TLocateOption::loCaseInsensitive});
}

bool TDepartmentFX::FindDepartmentNumber(QChar Value)
{
    // Without regard to case, so "a" finds department "A".
    return Client()->Locate(TDepartmentsDef::DepartmentNumber(), QString(Value), {TLocateOption::loCaseInsensitive});
}

bool TDepartmentFX::FindPKDepartmentNumber(int32_t Value)
{
    return Client()->Locate(TDepartmentsDef::PK_Department(), Value);
}

bool TDepartmentFX::FindByHotel(int32_t AHotelNumber, int32_t APkDepartment)
{
    // Checked first, so that without loaded rows the answer is simply false.
    if (!HasClient() || !Client()->Active())
        return false;
    return Client()->Locate(TDepartmentsDef::HotelNumber() + u';' + TDepartmentsDef::PK_Department(),
                            VarArrayOf({AHotelNumber, APkDepartment}));
}

// Uses this instance for the search: whatever was open is closed, and it is left closed.
// APK_Department keeps its value when nothing is found.
bool TDepartmentFX::GetPK_Department(QChar ADepartmentNumber, int32_t &APK_Department)
{
    Close();
    Properties()->SetDepartmentNumber(QString(ADepartmentNumber));
    Open();
    const bool found = !ActiveDataset()->IsEmpty();
    if (found)
        APK_Department = Properties()->PK_Department();
    Close();
    return found;
}

// Reads the shared active departments, not the rows of this instance. Lookup leaves their cursor
// where it is; an unknown or deleted department gives a null character.
QChar TDepartmentFX::DepartmentNumberById(int32_t ADepartmentId)
{
    const Variant number =
        Shared()->Client()->Lookup(TDepartmentsDef::PK_Department(), ADepartmentId, TDepartmentsDef::DepartmentNumber());
    const QString text = VarIsEmptyOrNull(number) ? QString() : number.ToString();
    return text.isEmpty() ? QChar() : text.at(0);
}

Variant TDepartmentFX::GetFieldValue(int32_t ADepartmentId, const QString &AFieldName)
{
    if (!Active())
        return Null();
    return ActiveDataset()->Lookup(TDepartmentsDef::PK_Department(), ADepartmentId, AFieldName);
}

QString TDepartmentFX::GetDepartmentList()
{
    TDataSet *data = ActiveDataset();
    // The position is saved and restored only on the client dataset; on another dataset the cursor
    // stays at the end after the walk.
    const bool onClient = HasClient() && data == Client();
    const TBookmark position = onClient ? data->GetBookmark() : TBookmark();
    QString list;
    for (data->First(); !data->Eof(); data->Next())
        list += data->FieldByName(TDepartmentsDef::DepartmentNumber())->AsString();
    if (onClient && !position.IsEmpty())
        data->GotoBookmark(position);
    return list;
}

bool TDepartmentFX::GetDefaultPayment(int32_t &ADefaultPayment)
{
    ADefaultPayment = Properties()->DefaultPayment();
    return ADefaultPayment > 0;
}

bool TDepartmentFX::GetDefaultPaymentById(int32_t ADepartmentId, int32_t &ADefaultPayment)
{
    // Cleared first, so every failing path leaves 0. The column check covers selections such as
    // SelectLoginDepartments, which do not load DefaultPayment.
    ADefaultPayment = 0;
    TDataSet *data = Client();
    if (!data->FindField(TDepartmentsDef::PK_Department()) || !data->FindField(TDepartmentsDef::DefaultPayment()))
        return false;
    const Variant payment = data->Lookup(TDepartmentsDef::PK_Department(), ADepartmentId, TDepartmentsDef::DefaultPayment());
    if (!VarIsEmptyOrNull(payment))
        ADefaultPayment = payment.ToInteger();
    return ADefaultPayment > 0;
}

// Tablets have a column of their own for this setting, independent of the one for other devices;
// the two methods below choose in the same way.
bool TDepartmentFX::QuickLogin(bool IsTablet)
{
    return IsTablet ? Properties()->QuickLoginTablet() : Properties()->UseQuickLogin();
}

bool TDepartmentFX::QuickUserChange(bool IsTablet)
{
    return IsTablet ? Properties()->QuickUserChangeTablet() : Properties()->QuickUserChange();
}

bool TDepartmentFX::QuickUserChangeKestrane(bool IsTablet)
{
    return IsTablet ? Properties()->QuickUserChangeKestraneTablet() : Properties()->QuickUserChangeKestrane();
}

// --- numbering ---------------------------------------------------------------------------------------

TClientDataSet *TDepartmentFX::Clone()
{
    // Made at first use and dropped by SetActive at the next open. It has its own filter and
    // position, so counting and walking do not disturb the cursor the user sees.
    if (!FClone) {
        FClone = std::make_unique<TClientDataSet>();
        FClone->CloneCursor(Client(), false, true);
    }
    return FClone.get();
}

// Counts the client rows with this value. The filter stays on afterwards: GetNextValid and
// RefreshOrder go on to use FClone and see only the matching rows.
int32_t TDepartmentFX::MatchCount(const QString &FieldName, int32_t KeyValue)
{
    TClientDataSet *clone = Clone();
    clone->SetFiltered(false);
    clone->SetFilter(FieldName + QStringLiteral(" = ") + QString::number(KeyValue));
    clone->SetFiltered(true);
    return clone->RecordCount();
}

// Gives the character after that of the hotel's last row: "9" leads to "A". After "Z" nothing is
// left and the result is a null character; a last number that is empty or not in Alphabet gives
// "0".
QChar TDepartmentFX::GetNextValid(int32_t LastHotelNumber)
{
    TDataSet *data = Client();
    TField *hotelField = data->FieldByName(TDepartmentsDef::HotelNumber());
    // A row being edited that has no hotel yet is numbered within LastHotelNumber; otherwise the
    // hotel of the current row counts.
    const bool newWithoutHotel = (data->State() == TDataSetState::dsEdit || data->State() == TDataSetState::dsInsert)
                                 && hotelField->IsNull();
    const int32_t hotel = newWithoutHotel ? LastHotelNumber : hotelField->AsInteger();
    // A hotel without departments starts at the first number.
    if (MatchCount(TDepartmentsDef::HotelNumber(), hotel) == 0)
        return Alphabet.at(0);
    FClone->Last();
    const QString last = FClone->FieldByName(TDepartmentsDef::DepartmentNumber())->AsString();
    const int position = last.isEmpty() ? -1 : Alphabet.indexOf(last.at(0));
    if (position < 0)
        return u'0';
    if (position + 1 >= Alphabet.size())
        return QChar();
    return Alphabet.at(position + 1);
}

// Numbers the departments of each listed hotel from 1 upwards, in the order the clone walks them.
// The cursor of the hotels dataset ends up behind its last row.
void TDepartmentFX::RefreshOrder(TDataSet &SharedHotelsDataset)
{
    for (SharedHotelsDataset.First(); !SharedHotelsDataset.Eof(); SharedHotelsDataset.Next()) {
        const int32_t hotel = SharedHotelsDataset.FieldByName(TDepartmentsDef::HotelNumber())->AsInteger();
        // Besides skipping hotels without departments, this call sets the filter the loop below
        // depends on.
        if (MatchCount(TDepartmentsDef::HotelNumber(), hotel) == 0)
            continue;
        int32_t sortNumber = 0;
        for (FClone->First(); !FClone->Eof(); FClone->Next()) {
            // The clone shares its rows with the client dataset, so the new sort numbers appear
            // there too. The filtered column is not changed, so a posted row stays within the
            // filter.
            FClone->Edit();
            FClone->FieldByName(TDepartmentsDef::SortNumber())->SetAsInteger(++sortNumber);
            FClone->Post();
        }
    }
}

// --- properties --------------------------------------------------------------------------------------

QString TDepartmentFX::All()
{
    // Read once from an open result and reused as long as it is not empty. The walk leaves the
    // cursor at the end.
    if (FAll.isEmpty() && Active()) {
        TDataSet *data = ActiveDataset();
        QString all;
        for (data->First(); !data->Eof(); data->Next())
            all += data->FieldByName(TDepartmentsDef::DepartmentNumber())->AsString();
        FAll = all.toUpper();
    }
    return FAll;
}

int32_t TDepartmentFX::BarPaymentWidth()
{
    TField *field = FindColumn(TDepartmentsDef::BarPaymentWidth());
    // -1 tells that the column is not loaded; a NULL width gives 0.
    return field ? field->AsInteger() : -1;
}

bool TDepartmentFX::BarWareColorBg()
{
    TField *field = FindColumn(TDepartmentsDef::BarWareColorBg());
    return field && field->AsBoolean();
}

int32_t TDepartmentFX::BarWareWidth()
{
    TField *field = FindColumn(TDepartmentsDef::BarWareWidth());
    if (!field)
        return -1;
    return field->IsNull() ? 1 : field->AsInteger();
}

TFolioTypeSet TDepartmentFX::BillPrintCorrOnlyTypeSet()
{
    TFolioTypeSet types;
    TField *field = FindColumn(TDepartmentsDef::BillPrintCorrOnlyTypes());
    if (!field)
        return types;
    for (const QString &item : field->AsString().split(u',', Qt::SkipEmptyParts)) {
        int value = 0;
        // Items that are no number or lie outside 1 to 7 are passed over without an error:
        // "1,3,9,x" gives types 1 and 3.
        if (TryStrToInt(item.trimmed(), value) && value >= 1 && value <= 7)
            types.Include(static_cast<TFolioType>(value));
    }
    return types;
}

QChar TDepartmentFX::DepartmentNumber()
{
    const QString number = Properties()->DepartmentNumber();
    // A blank counts as no number, just like an empty text; both give a null character.
    if (number.isEmpty() || number.at(0) == u' ')
        return QChar();
    return number.at(0);
}

void TDepartmentFX::SetDepartmentNumber(QChar Value)
{
    Properties()->SetDepartmentNumber(QString(Value));
}

bool TDepartmentFX::EnterGuestCountAtCheckin()
{
    TField *field = FindColumn(TDepartmentsDef::EnterGuestCountAtCheckin());
    return field && field->AsBoolean();
}

bool TDepartmentFX::ForceUponOperator()
{
    return Properties()->ForceOnCashierID();
}

bool TDepartmentFX::LoginByPin()
{
    // The setting comes from PinpadLogin; a selection without that column counts as no pin login.
    TField *field = FindColumn(TDepartmentsDef::PinpadLogin());
    return field && field->AsBoolean();
}

bool TDepartmentFX::OneClickPosting()
{
    return Properties()->OneClickPosting();
}

int32_t TDepartmentFX::TransferWareID()
{
    // Goes through Properties instead of FindColumn, so there is no fallback value here for a
    // selection that lacks TransferID.
    return Properties()->TransferID();
}
