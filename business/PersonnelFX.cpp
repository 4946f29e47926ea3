/*
 * Builds the T-SQL that reads and changes staff rows in the table Personel, and answers short
 * questions about single staff members. The selection methods fill the select, where and order
 * texts of their instance and leave the opening to the caller. The additions, such as
 * SelectOnlyActive, append conditions to those texts, so they belong after the selection and
 * before the opening. Static look-ups use a short-lived query of their own or search the rows of a
 * shared instance, while the static writes run in the state the caller hands in. Key lists reach
 * the statements through IntegerList, and texts through Literal, FormatCriteria or a parameter.
 */
#include "business/PersonnelFX.h"

#include "business/HotelSetupTX.h"

#include "framework/DeploymentSettings.h"
#include "framework/StringCL.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"
#include "platform/core/DateTime.h"
#include "platform/core/StrUtils.h"

#include "schema/tables/PersonelDef.h"

namespace {

// The table hint clause of a query, behind a table of a named selection.
QString Hint(const TPersonnelFX &AQuery)
{
    // The hint must bring its own separating blanks: the selections put it directly between a
    // table name or alias and the word ON.
    return AQuery.GetTableHintSQL();
}

// A comma-separated list of keys with each item taken as an integer (EConvertError for one
// that is none), so that only numbers reach the statement; empty for an empty list.
QString IntegerList(const QString &ACSV)
{
    // Callers test the result for emptiness before they write an IN clause, because "IN ()" is not
    // valid T-SQL. In the department and hotel selections an empty list means no restriction;
    // SelectPersonelByCategoryGroup takes it as nobody.
    QStringList numbers;
    if (ACSV.trimmed().isEmpty())
        return QString();
    // The text is rebuilt from the parsed numbers, so " 3, 07" becomes "3,7". An empty item, as in
    // "3,,7", is no integer either and raises the error.
    for (const QString &item : ACSV.split(u','))
        numbers << QString::number(StrToInt(item.trimmed()));
    return numbers.join(u',');
}

// A text as a T-SQL string literal: in single quotes, a quote inside doubled.
QString Literal(const QString &AText)
{
    QString doubled = AText;
    // The quotes inside are doubled before the outer ones are added, otherwise the delimiters
    // would be doubled too. O'Neil becomes 'O''Neil'.
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// Swaps the whole content of one statement list. The other lists of the query keep what they had,
// so a selection that replaces only SelectSQL still runs with the conditions already in WhereSQL.
void ReplaceLines(TStringListFX &AList, const QStringList &ALines)
{
    AList.BeginUpdate();
    AList.Clear();
    for (const QString &line : ALines)
        AList.Add(line);
    AList.EndUpdate();
}

// Appends without clearing, for conditions that must join those already present. Calling it twice
// with the same lines leaves them in the list twice.
void AddLines(TStringListFX &AList, const QStringList &ALines)
{
    AList.BeginUpdate();
    for (const QString &line : ALines)
        AList.Add(line);
    AList.EndUpdate();
}

// A column of the first row of a temporary instance opened with the criterion UserIDNumber;
// AEmpty when the staff member does not exist.
template<class TResult, class TRead>
TResult ColumnOfUser(int32_t AUserIDNumber, TRead ARead, TResult AEmpty)
{
    // The instance lives only for this call, so the look-up neither moves nor reloads the rows of
    // a shared instance.
    TTemporaryInstance<TPersonnelFX> query;
    query->Properties()->SetUserIDNumber(AUserIDNumber);
    query->Open();
    // Without this test ARead would read from a result that has no current row. AEmpty also fixes
    // the result type TResult, to which the value from ARead is converted.
    if (query->ActiveDataset()->IsEmpty())
        return AEmpty;
    return ARead(*query->Properties());
}

// First name, one blank, last name of the first row of a plain query on the default state
// whose origin tag names ATagName; a single blank when there is no row.
QString FullName(const QString &ATagName, const QStringList &ALines,
                 const std::function<void(TBaseQuery &)> &ASetParams = {})
{
    // ALines must select FirstName and LastName, which are read by name below. There is no
    // ordering of its own, so when several people match, the server decides whose name is
    // returned.
    TBaseQuery query;
    query.SQL().Add(QStringLiteral("/*") + query.ClassName() + u'.' + ATagName + QStringLiteral("*/"));
    for (const QString &line : ALines)
        query.SQL().Add(line);
    // Parameters are set after the last line is added, because a parameter can only be found once
    // the text that names it is there.
    if (ASetParams)
        ASetParams(query);
    query.Open();
    // The blank is what two empty names around the separator would give, so callers get the same
    // shape in both cases: "Anna" and "Berg" give "Anna Berg", no row gives " ". A test for an
    // empty string does not detect a missing person.
    if (query.Eof())
        return QStringLiteral(" ");
    return query.FieldByName(TPersonelDef::FirstName())->AsString() + u' '
           + query.FieldByName(TPersonelDef::LastName())->AsString();
}

// The three conditions of the login selects on Personel and Departments.
const QStringList LoginConditions = {
    QStringLiteral("AND Isnull(Personel.ActivePerson,1) = 1"),
    QStringLiteral("AND IsNull(Personel.MarkAsDeleted,0) = 0"),
    QStringLiteral("AND IsNull(Departments.MarkAsDeleted,0) = 0"),
};

} // namespace

TPersonnelFX::TPersonnelFX(TComponent *AOwner, TXState AState) : TBasePersonelFX(AOwner, AState, StaticClassName())
{
}

// --- the service login --------------------------------------------------------------------

TMasterLoginState TPersonnelFX::MasterLoginCheck(const QString &AUserName, const QString &APassword)
{
    // Without a configured service login no name can match, and the password is not looked at.
    const std::optional<TMasterLogin> master = TMasterLogin::Find();
    if (!master)
        return TMasterLoginState::mlsNoMatch;
    // Both names are upper-cased before the comparison, so the case of the typed name does not
    // matter.
    if (QString::localeAwareCompare(AUserName.toUpper(), master->UserName.toUpper()) != 0)
        return TMasterLoginState::mlsNoMatch;
    // An empty password is ruled out before the comparison, so it can never give a full match,
    // whatever is stored. A wrong or empty password with the right name ends in mlsUserNameMatch,
    // which lets a caller tell it from an unknown name.
    if (!APassword.isEmpty() && TString::IsSamePassword(APassword, master->Password))
        return TMasterLoginState::mlsFullMatch;
    return TMasterLoginState::mlsUserNameMatch;
}

// Reduces the three outcomes to yes or no: a matching name alone counts as no.
bool TPersonnelFX::IsMasterLogin(const QString &AUserName, const QString &APassword)
{
    return MasterLoginCheck(AUserName, APassword) == TMasterLoginState::mlsFullMatch;
}

// --- shared instances ------------------------------------------------------------------------

TPersonnelFX *TPersonnelFX::Shared()
{
    return NexusShared<TPersonnelFX>(NexusSharedName<TPersonnelFX>());
}

TPersonnelFX *TPersonnelFX::SharedActive()
{
    // The name differs from the one Shared uses, so the two instances live side by side and the
    // filters added here do not narrow the rows that Shared offers. The result is ordered by first
    // and last name, because SelectOnlyActive is called with true.
    return NexusShared<TPersonnelFX>(StaticClassName() + QStringLiteral("_SharedActive"), [](TPersonnelFX &AQuery) {
        AQuery.SelectOnlyActive(true);
        AQuery.ExcludeAutoDayNight();
    });
}

// Finds the user by moving the shared client to the first row of that type, so any code that
// relies on the current row of Shared must position it again afterwards. With several users of a
// type, the row order of the client decides.
int32_t TPersonnelFX::UserIdNumberByType(TUserType AUserType)
{
    TPersonnelFX *shared = Shared();
    if (!shared->Client()->Locate(TPersonelDef::UserTypeNumber(), static_cast<int32_t>(AUserType)))
        return -1;
    return shared->Properties()->UserIDNumber();
}

// Ignores the case of the code and moves the current row of the shared client. The value for "not
// found" is 0 here, but -1 in UserIdNumberByType, so the two results need different tests.
int32_t TPersonnelFX::UserIdByCode(const QString &Value)
{
    TPersonnelFX *shared = Shared();
    if (!shared->Client()->Locate(TPersonelDef::UserIDCode(), Value, {TLocateOption::loCaseInsensitive}))
        return 0;
    return shared->Properties()->UserIDNumber();
}

QString TPersonnelFX::UserIDCodeNumber(int32_t UserIDNumber)
{
    // Lookup returns the value without making the found row the current one, unlike the Locate
    // calls above. A missing user and a null code both end as an empty string.
    const Variant code =
        Shared()->Client()->Lookup(TPersonelDef::UserIDNumber(), UserIDNumber, TPersonelDef::UserIDCode());
    return VarIsEmptyOrNull(code) ? QString() : code.ToString();
}

// --- look-ups on the default state ------------------------------------------------------------

bool TPersonnelFX::ExistsUserIDNumber(int32_t AUserIDNumber, TUserType &AUserType)
{
    TBaseQuery query;
    query.SQL().Add(QStringLiteral("/*") + query.ClassName() + QStringLiteral(".ExistsUserIDCode*/"));
    query.SQL().Add(QStringLiteral("SELECT UserTypeNumber FROM Personel WITH (NOLOCK)"));
    query.SQL().Add(QStringLiteral("WHERE UserIDNumber = :pUserIDNumber"));
    query.ParamByName(QStringLiteral("pUserIDNumber")).SetAsInteger(AUserIDNumber);
    query.Open();
    // AUserType is left as the caller set it when the user does not exist, so it may only be read
    // after a true result.
    if (query.Eof())
        return false;
    AUserType = static_cast<TUserType>(query.Fields(0)->AsInteger());
    return true;
}

int32_t TPersonnelFX::GetDefaultUISettingUserId(int32_t AUserIDNumber, int32_t AHotelNumber)
{
    // The selection has no ordering, so if the hotel has several such users, the first row the
    // server delivers wins. The result -1 means there is none.
    TTemporaryInstance<TPersonnelFX> query;
    query->SelectDefaultUISettingUserId(AUserIDNumber, AHotelNumber);
    query->Client()->Open();
    if (query->Client()->IsEmpty())
        return -1;
    return query->Client()->FieldByName(TPersonelDef::UserIDNumber())->AsInteger();
}

QString TPersonnelFX::GetPersonnelFullname(int32_t AHallID)
{
    // Finds the person through the hall assigned in FK_HallNumber, not through the user number.
    return FullName(QStringLiteral("GetPersonnelFullname"),
                    {QStringLiteral("SELECT FirstName, LastName FROM PERSONEL WITH (NOLOCK)"),
                     QStringLiteral("WHERE FK_HallNumber = :pFK_HallNumber")},
                    [AHallID](TBaseQuery &AQuery) {
                        AQuery.ParamByName(QStringLiteral("pFK_HallNumber")).SetAsInteger(AHallID);
                    });
}

QString TPersonnelFX::GetPersonnelFullnameFromConferenceTypeNumber(int32_t AConferenceTypeNumber)
{
    // Goes from the room type to its rooms and from there to the people whose FK_HallNumber is one
    // of these rooms. Several rooms of a type can lead to several people, of whom the first
    // delivered is named.
    return FullName(
        QStringLiteral("GetPersonnelFullnameFromConferenceTypeNumber"),
        {QStringLiteral("SELECT FirstName, LastName FROM Personel WITH (NOLOCK)"),
         QStringLiteral("INNER JOIN CONFERENCEROOMS WITH (NOLOCK) ON CONFERENCEROOMS.ConferenceRoomNumber = "
                        "PERSONEL.FK_HallNumber"),
         QStringLiteral("WHERE CONFERENCEROOMS.ConferenceRoomTypeNumber = :pConferenceRoomTypeNumber")},
        [AConferenceTypeNumber](TBaseQuery &AQuery) {
            AQuery.ParamByName(QStringLiteral("pConferenceRoomTypeNumber")).SetAsInteger(AConferenceTypeNumber);
        });
}

QString TPersonnelFX::GetPersonnelFullNameFromLogin(int32_t AUserIDNumber)
{
    // The number is written into the text instead of being a parameter, so no parameter callback
    // is passed. Being an int32_t, it can add nothing but digits and a sign.
    return FullName(QStringLiteral("GetPersonnelFullNameFromLogin"),
                    {QStringLiteral("SELECT FirstName, LastName FROM PERSONEL WITH (NOLOCK)"),
                     QStringLiteral("WHERE UserIDNumber = ") + QString::number(AUserIDNumber)});
}

QString TPersonnelFX::GetPersonnelHotelEmailAddress(int32_t AUserIDNumber)
{
    return ColumnOfUser(AUserIDNumber, [](TPersonelAccess &p) { return p.EMailHotel(); }, QString());
}

QString TPersonnelFX::GetPersonnelHotelEmailPassword(int32_t AUserIDNumber)
{
    return ColumnOfUser(AUserIDNumber, [](TPersonelAccess &p) { return p.EmailPassword(); }, QString());
}

QString TPersonnelFX::GetPersonnelEmailOffice365Loginusername(int32_t AUserIDNumber)
{
    return ColumnOfUser(AUserIDNumber, [](TPersonelAccess &p) { return p.EmailOffice365LoginUsername(); },
                        QString());
}

QString TPersonnelFX::GetPersonnelEmailOffice365LoginPassword(int32_t AUserIDNumber)
{
    return ColumnOfUser(AUserIDNumber, [](TPersonelAccess &p) { return p.EmailOffice365LoginPassword(); },
                        QString());
}

bool TPersonnelFX::GetNoBackgroundImage(int32_t AUserIDNumber)
{
    // A user who does not exist gets false, the same answer as one whose flag is not set.
    return ColumnOfUser(AUserIDNumber, [](TPersonelAccess &p) { return p.NoBackgroundImage(); }, false);
}

// Fetches every row with the address first and filters for active ones afterwards, because an
// unknown address and an address with only inactive people get different answers. An unknown
// address gives true; one deleted and one active person give true; only deleted or inactive people
// give false.
bool TPersonnelFX::GetPersonelActiveByMail(const QString &AMailAddress)
{
    TTemporaryInstance<TPersonnelFX> query;
    // The ISNULL expressions turn a null ActivePerson into 1 and a null MarkAsDeleted into 0, so
    // the plain comparisons in the filter below also hold for rows where these columns were never
    // filled.
    ReplaceLines(query->SelectSQL(),
                 {QStringLiteral("/*TPersonnelFX.GetPersonelActiveByMail*/SELECT UserIdNumber,"),
                  QStringLiteral("ISNULL(ActivePerson, 1) AS ActivePerson, ISNULL(MarkAsDeleted, 0) AS MarkAsDeleted"),
                  QStringLiteral("FROM Personel WITH (NOLOCK)")});
    ReplaceLines(query->WhereSQL(),
                 {QStringLiteral("AND (EMailHotel = :pMailAddress OR EMailPrivate = :pMailAddress)")});
    // The statement is prepared from the lists before its parameter is looked up. One value serves
    // both places where :pMailAddress stands.
    query->PrepareStatement();
    query->ParamByName(QStringLiteral("pMailAddress")).SetAsString(AMailAddress);
    TDataSet &rows = *query->Client();
    rows.Open();
    if (rows.IsEmpty())
        return true;
    // The filter works on the rows already fetched, so no second statement is sent, and IsEmpty
    // then answers for the filtered rows.
    rows.SetFilter(QStringLiteral("ActivePerson = 1 AND MarkAsDeleted = 0"));
    rows.SetFiltered(true);
    return !rows.IsEmpty();
}

// --- writes --------------------------------------------------------------------------------------

void TPersonnelFX::SetLanguageID(TXState AState, int32_t AUserIDNumber, int32_t ALanguageID)
{
    // The order of the calls matters: the user number set before Edit picks the row, and the
    // property set after Edit is the new value. The statement runs in AState, so it belongs to the
    // caller's transaction.
    TPersonnelFX query(nullptr, AState);
    query.Properties()->SetUserIDNumber(AUserIDNumber);
    query.Edit();
    query.Properties()->SetLanguageIDPrefered(ALanguageID);
    query.ExecSQL(false, true);
}

void TPersonnelFX::SetLastWareGroupUsed(TXState AState, int32_t AUserIDNumber, int32_t AWareGroupNumber)
{
    // Follows the same pattern as SetLanguageID: key, Edit, new value, ExecSQL.
    TPersonnelFX query(nullptr, AState);
    query.Properties()->SetUserIDNumber(AUserIDNumber);
    query.Edit();
    query.Properties()->SetLastWareGroupNumber(AWareGroupNumber);
    query.ExecSQL(false, true);
}

bool TPersonnelFX::CreateNew(TXState AState, int32_t AId, int32_t AZipCodeId, int32_t APasswordExpireAfter,
                             TDateTime ASystemDate)
{
    // The key comes from the caller and is not generated here. Zero or a negative number is
    // refused before anything is written.
    if (AId <= 0)
        return false;
    TPersonnelFX query(nullptr, AState);
    query.Insert();
    TPersonelAccess &p = *query.Properties();
    // Without a valid zip code the column is not assigned at all, so no reference to a zip code 0
    // is stored.
    if (AZipCodeId > 0)
        p.SetZipCodeNumber(AZipCodeId);
    p.SetUserIDNumber(AId);
    // Building the code from the key keeps the codes of new users apart: key 57 gives "NewUser57".
    p.SetUserIDCode(QStringLiteral("NewUser") + QString::number(AId));
    p.SetPasswordHash(QString());
    p.SetFirstName(QString());
    p.SetLastName(QString());
    // The dates are stored as text of eight digits, year first, so that they sort in order of
    // time. The date of birth starts with the system date as well, as a filler until the real one
    // is entered.
    const QString date = FormatDateTime(QStringLiteral("yyyymmdd"), ASystemDate);
    p.SetEmploymentDate(date);
    p.SetDateOfBirth(date);
    p.SetUserGroup(static_cast<int32_t>(TUserGroup::ugUser));
    p.SetUserTypeNumber(static_cast<int32_t>(TUserType::utOrdinary));
    p.SetMarkAsDeleted(0);
    p.SetActivePerson(1);
    p.SetPasswordExpireAfter(APasswordExpireAfter);
    query.ExecSQL(false, true);
    return true;
}

// --- login selects ---------------------------------------------------------------------------------

void TPersonnelFX::SelectUserForLogin()
{
    // Gives one row per department of a user, so a user with three departments appears three
    // times, each time with another Pk_Department and HotelNumber. No condition here names a user;
    // without a further criterion the result covers everyone who is active. The table is known
    // only as P, so additions that write "Personel." do not fit this selection.
    const QString hint = Hint(*this);
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonnelFX.SelectUserForLogin*/SELECT P.UserIdNumber, P.UserIDCode, "
                                 "P.PasswordHash, P.PincodeHash"),
                  QStringLiteral(", P.EnableTimeRegistration, P.PasswordExpireAfter, P.DateOfPassword, P.UserGroup, "
                                 "P.UserTypeNumber"),
                  QStringLiteral(", P.FirstName, P.LastName, P.LastWaregroupNumber"),
                  QStringLiteral(", P.LanguageIDPrefered, P.FDI, PDX.FK_Department AS Pk_Department, D.HotelNumber  "
                                 "FROM Personel P")
                      + hint,
                  QStringLiteral("  LEFT OUTER JOIN PersonelDepartmentsXtab PDX") + hint
                      + QStringLiteral("ON PDX.UserIDNumber = P.UserIDNumber"),
                  QStringLiteral("  LEFT OUTER JOIN Departments D") + hint
                      + QStringLiteral("ON D.PK_Department = PDX.FK_Department")});
    // The joins are outer joins and a null MarkAsDeleted counts as 0, so a user without any
    // department stays in the result, with null department columns.
    ReplaceLines(WhereSQL(), {QStringLiteral("  AND Isnull(P.ActivePerson,1) = 1"),
                              QStringLiteral("  AND IsNull(P.MarkAsDeleted,0) = 0"),
                              QStringLiteral("  AND IsNull(D.MarkAsDeleted,0) = 0")});
}

void TPersonnelFX::SelectUserForLogin(int32_t AUserIDNumber, const QString &AHotelNumberCSV)
{
    const QString hint = Hint(*this);
    // The list is checked before any text of the instance is replaced, so an invalid list raises
    // its error and leaves the previous selection intact.
    const QString hotels = IntegerList(AHotelNumberCSV);
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonnelFX.SelectUserForLogin*/SELECT Personel.*, Departments.*  FROM Personel")
                      + hint,
                  QStringLiteral("LEFT OUTER JOIN PersonelDepartmentsXtab") + hint
                      + QStringLiteral("ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber"),
                  QStringLiteral("LEFT OUTER JOIN Departments") + hint
                      + QStringLiteral("ON Departments.PK_Department = PersonelDepartmentsXtab.FK_Department")});
    // Works on a copy, since the shared list of conditions must stay unchanged for the other login
    // selections. Personel and Departments both have a MarkAsDeleted column, which is why these
    // conditions carry the table name.
    QStringList where = LoginConditions;
    // Restricting the hotel also drops users without a department: their HotelNumber is null and
    // is in no list. An empty list adds no condition and keeps them.
    if (!hotels.isEmpty())
        where << QStringLiteral("AND Departments.HotelNumber IN (") + hotels + u')';
    where << QStringLiteral("AND Personel.UserIDNumber = ") + QString::number(AUserIDNumber);
    ReplaceLines(WhereSQL(), where);
}

void TPersonnelFX::SelectUserForLogin(int32_t AUserIDNumber, int32_t AHotelNumber)
{
    // The number becomes a list of one item, so a negative number is no wildcard here: -1 asks for
    // "IN (-1)". The overload with a user name treats negative numbers differently.
    SelectUserForLogin(AUserIDNumber, QString::number(AHotelNumber));
}

void TPersonnelFX::SelectUserForLogin(const QString &AUserName, int32_t AHotelNumber)
{
    const QString hint = Hint(*this);
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonnelFX.SelectUserForLogin*/SELECT Personel.*, Departments.* FROM Personel")
                      + hint,
                  QStringLiteral("LEFT OUTER JOIN PersonelDepartmentsXtab") + hint
                      + QStringLiteral("ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber"),
                  QStringLiteral("LEFT OUTER JOIN Departments") + hint
                      + QStringLiteral("ON Departments.PK_Department = PersonelDepartmentsXtab.FK_Department")});
    QStringList where = LoginConditions;
    // A negative hotel number means any hotel and keeps users without a department. Hotel 0 is a
    // real restriction.
    if (AHotelNumber >= 0)
        where << QStringLiteral("AND Departments.HotelNumber = ") + QString::number(AHotelNumber);
    // Upper-cased one character at a time, as the database's UPPER does: "ß" stays "ß".
    where << QStringLiteral("AND UPPER(Personel.UserIDCode) = ") + Literal(AnsiUpperCase(AUserName));
    ReplaceLines(WhereSQL(), where);
}

// Lists the people who may be offered at a login. The inner joins leave out staff without a
// department, and someone with several departments appears once for each of them, because there is
// no DISTINCT.
void TPersonnelFX::SelectPersonelForLogin(int32_t AHotelNumber, TCentralOfficeType ACentralBookingType,
                                          const TPersonelTypeSet &APersonelTypeSet)
{
    const QString hint = Hint(*this);
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonnelFX.SelectPersonelForLogin*/SELECT Personel.*, Departments.* FROM "
                                 "Personel")
                      + hint,
                  QStringLiteral("INNER JOIN PersonelDepartmentsXtab") + hint
                      + QStringLiteral("ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber"),
                  QStringLiteral("INNER JOIN Departments") + hint
                      + QStringLiteral("ON Departments.PK_Department = PersonelDepartmentsXtab.FK_Department")});
    QStringList where = LoginConditions;
    // The hotel restricts the list for cotMPMS only; for the other types AHotelNumber has no
    // effect. A department with a null hotel counts as hotel 0, so asking for hotel 0 finds it
    // too.
    if (ACentralBookingType == TCentralOfficeType::cotMPMS)
        where << QStringLiteral("AND IsNull(Departments.HotelNumber, 0) = ") + QString::number(AHotelNumber);
    // An empty set means all user types. Without this test it would produce an empty IN clause,
    // which the server rejects.
    if (!APersonelTypeSet.IsEmpty())
        where << QStringLiteral("AND UserTypeNumber IN (") + PersonelTypeSetSQL(APersonelTypeSet) + u')';
    ReplaceLines(WhereSQL(), where);
    SetOrderBySQL(QStringLiteral("ORDER BY Personel.UserIdCode"));
}

// --- staff lists -------------------------------------------------------------------------------------

namespace {

// SQL Server accepts an ORDER BY column together with SELECT DISTINCT only if the column is also
// selected. Each list that uses this order must therefore select UserIDCode, by name or through
// Personel.*.
const QString StaffOrder = QStringLiteral("ORDER BY Personel.UserIdCode");

} // namespace

void TPersonnelFX::SelectPersonelByDepartment(int32_t ADepartmentNumber)
{
    // The department is tested in the join, so WhereSQL is not touched and conditions added before
    // or after this call stay in force.
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonelFX.SelectPersonelByDepartment*/SELECT DISTINCT Personel.* FROM Personel")
                      + Hint(*this),
                  QStringLiteral("INNER JOIN PersonelDepartmentsXTab  WITH (NOLOCK) ON "
                                 "PersonelDepartmentsXTab.UserIdNumber = Personel.UserIdNumber"),
                  QStringLiteral("INNER JOIN Departments  WITH (NOLOCK) ON Departments.PK_Department = ")
                      + QString::number(ADepartmentNumber)
                      + QStringLiteral(" AND Departments.PK_Department = PersonelDepartmentsXTab.FK_Department")});
    SetOrderBySQL(StaffOrder);
}

void TPersonnelFX::SelectPersonelByDepartment()
{
    const QString column = QStringLiteral("PK_Department");
    // The column belongs to Departments, so the table definition of Personel may lack it; an entry
    // is then made from that of FK_HallNumber. A negative result of Exist means it is missing, and
    // the test keeps repeated calls from adding it again.
    if (TableDef()->Exist(column) < 0)
        TableDef()->Add(*TableDef()->GetItem(TPersonelDef::FK_HallNumber()), column);
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonelFX.SelectPersonelByDepartment*/SELECT DISTINCT Personel.* FROM Personel")
                      + Hint(*this),
                  QStringLiteral("INNER JOIN PersonelDepartmentsXTab  WITH (NOLOCK) ON "
                                 "PersonelDepartmentsXTab.UserIdNumber = Personel.UserIdNumber"),
                  QStringLiteral("INNER JOIN Departments  WITH (NOLOCK) ON Departments.PK_Department = :PK_Department "
                                 "AND Departments.PK_Department = PersonelDepartmentsXTab.FK_Department")});
    SetOrderBySQL(StaffOrder);
    // The statement is prepared here so that the caller only has to give :PK_Department a value
    // before opening, and can do so again for another department.
    PrepareStatement();
}

// With UpgradeOnly the department condition is appended to a selection built earlier by this same
// overload, because it needs the alias d. Conditions add up: a first call with "3,7" and an
// upgrade with "7,9" leave department 7 only.
void TPersonnelFX::SelectPersonelByDepartment(const QString &ADepartmentListCSV, bool UpgradeOnly)
{
    const QString departments = IntegerList(ADepartmentListCSV);
    if (!UpgradeOnly) {
        const QString hint = Hint(*this);
        ReplaceLines(SelectSQL(), {QStringLiteral("/*TPersonelFX.SelectPersonelByDepartment*/"),
                                   QStringLiteral("SELECT DISTINCT Personel.* FROM Personel") + hint,
                                   QStringLiteral("  INNER JOIN PersonelDepartmentsXtab pd") + hint
                                       + QStringLiteral("ON pd.UserIDNumber = Personel.UserIDNumber"),
                                   QStringLiteral("  INNER JOIN Departments d  WITH (NOLOCK) ON d.PK_Department = "
                                                  "pd.FK_Department")});
        SetOrderBySQL(StaffOrder);
    }
    // The line continues the ON clause of the last join, so it must directly follow it in
    // SelectSQL. With an empty list the selection covers everyone who has at least one department.
    if (!departments.isEmpty())
        SelectSQL().Add(QStringLiteral("    AND d.PK_Department IN (") + departments + u')');
}

void TPersonnelFX::SelectPersonelByHotel(int32_t AHotelNumber)
{
    // The custom mode is added to the modes already set instead of replacing them.
    SetSelectMode(SelectMode() + TSelectModeSet{TSelectMode::smCustom});
    const QString hint = Hint(*this);
    // The hotel condition continues the last ON clause, so WhereSQL keeps its content. DISTINCT
    // lists a person once even with several departments in the hotel.
    ReplaceLines(SelectSQL(), {QStringLiteral("/*TPersonelFX.SelectPersonelByHotel*/"),
                               QStringLiteral("SELECT DISTINCT Personel.* FROM Personel ") + hint,
                               QStringLiteral("  INNER JOIN PersonelDepartmentsXtab") + hint
                                   + QStringLiteral("ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber"),
                               QStringLiteral("  INNER JOIN Departments") + hint
                                   + QStringLiteral("ON Departments.PK_Department = "
                                                    "PersonelDepartmentsXtab.FK_Department"),
                               QStringLiteral("  AND Departments.HotelNumber =") + QString::number(AHotelNumber)});
    SetOrderBySQL(StaffOrder);
}

void TPersonnelFX::SelectPersonelByPKDepartmentStr(const QString &APKDepartmentStr,
                                                   const TPersonelTypeSet &AUserTypeSet, bool AOnlyActive)
{
    const QString hint = Hint(*this);
    const QString departments = IntegerList(APKDepartmentStr);
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonelFX.SelectPersonelByPKDepartmentStr*/SELECT DISTINCT Personel.* FROM "
                                 "Personel")
                      + hint,
                  QStringLiteral("INNER JOIN PersonelDepartmentsXtab") + hint
                      + QStringLiteral("ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber"),
                  QStringLiteral("INNER JOIN Departments") + hint
                      + QStringLiteral("ON Departments.PK_Department = PersonelDepartmentsXtab.FK_Department")});
    // Starts without conditions, and ReplaceLines below runs even if none is added. Conditions of
    // an earlier selection are thus removed in either case.
    QStringList where;
    if (!departments.isEmpty())
        where << QStringLiteral("AND Departments.PK_Department IN (") + departments + u')';
    // A null ActivePerson counts as active. MarkAsDeleted is not part of this test;
    // SelectOnlyActive tests both columns.
    if (AOnlyActive)
        where << QStringLiteral("AND ISNULL(ActivePerson,1) = 1");
    if (!AUserTypeSet.IsEmpty())
        where << QStringLiteral("AND UserTypeNumber IN (") + PersonelTypeSetSQL(AUserTypeSet) + u')';
    ReplaceLines(WhereSQL(), where);
    SetOrderBySQL(StaffOrder);
}

void TPersonnelFX::SelectPersonelByCategoryGroup(const QString &ACategoryGroupCSV)
{
    const QString groups = IntegerList(ACategoryGroupCSV);
    // The group condition sits in the join, so a person in groups 4 and 9 is found twice for "4,9"
    // and reduced to one row by DISTINCT.
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonnelFX.SelectPersonelByCategoryGroup*/SELECT DISTINCT Personel.* FROM "
                                 "Personel  WITH (NOLOCK)"),
                  QStringLiteral("INNER JOIN CategoryGroupPersonnelXTab cgp  WITH (NOLOCK) ON cgp.FK_UserIDNumber = "
                                 "Personel.UserIDNumber"),
                  // No group selects nobody ("IN ()" is no statement).
                  groups.isEmpty() ? QStringLiteral("  AND 1 = 0")
                                   : QStringLiteral("  AND cgp.FK_CategoryGroupNumber IN (") + groups + u')'});
    SetOrderBySQL(StaffOrder);
}

void TPersonnelFX::SelectPersonelForMIS()
{
    // Only the number and the code are in the result, so other columns of Personel cannot be read
    // from it.
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonelFX.SelectPersonelForMIS*/SELECT DISTINCT UserIDNumber, UserIDCode FROM "
                                 "Personel")
                  + Hint(*this)});
    SetOrderBySQL(StaffOrder);
}

void TPersonnelFX::SelectUserForLetter(int32_t aLogin, int32_t aCountry)
{
    // The person's title is read for two countries: Title1 for the country passed in, Title2 for
    // the hotel's own, which lets a letter fall back on the second. If both countries are the
    // same, both columns hold the same title.
    const int32_t hotelCountry = THotelSetupTX::SettingInt(TSetting::hsCountryCode);
    // The country conditions stand in the outer joins and not in the WHERE clause. There they
    // would drop a person who has no title for one of the countries; here that title is simply
    // null.
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonnelFX.SelectUserForLetter*/"),
                  QStringLiteral("SELECT Personel.*, T1.Title Title1, T2.Title Title2 "),
                  QStringLiteral("FROM Personel WITH (NOLOCK) "),
                  QStringLiteral(" LEFT JOIN Titles T1 WITH (NOLOCK) ON T1.UserIdNumber = Personel.UserIdNumber "),
                  QStringLiteral("    AND T1.CountryNumber = ") + QString::number(aCountry),
                  QStringLiteral(" LEFT JOIN Titles T2 WITH (NOLOCK) ON T2.UserIdNumber = Personel.UserIdNumber "),
                  QStringLiteral("    AND T2.CountryNumber = ") + QString::number(hotelCountry),
                  QStringLiteral("WHERE Personel.UserIdNumber = ") + QString::number(aLogin)});
}

void TPersonnelFX::SelectDefaultUISettingUserId(int32_t AUserIDNumber, int32_t AHotelNumber)
{
    Q_UNUSED(AUserIDNumber)
    const QString hint = Hint(*this);
    // The hotel alone determines the result. A department with a null hotel counts as -1 here,
    // whereas SelectPersonelForLogin counts it as 0.
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("/*TPersonnelFX.SelectDefaultUISettingUserId*/SELECT DISTINCT Personel.UserIdNumber "
                                 "FROM Personel")
                      + hint,
                  QStringLiteral("INNER JOIN PersonelDepartmentsXtab") + hint
                      + QStringLiteral("ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber"),
                  QStringLiteral("INNER JOIN Departments") + hint
                      + QStringLiteral("ON Departments.PK_Department = PersonelDepartmentsXtab.FK_Department AND "
                                       "IsNull(Departments.HotelNumber, -1) = ")
                      + QString::number(AHotelNumber)});
    // The selection is limited to user type 7, to active people and to departments that are not
    // deleted. The inner joins require at least one such department.
    ReplaceLines(WhereSQL(), {QStringLiteral("AND UserTypeNumber = ") + QStringLiteral("7"),
                              QStringLiteral("AND Isnull(Personel.ActivePerson,1) = 1"),
                              QStringLiteral("AND IsNull(Personel.MarkAsDeleted,0) = 0"),
                              QStringLiteral("AND IsNull(Departments.MarkAsDeleted,0) = 0")});
}

void TPersonnelFX::SelectForSearch(const QString &AHotels, bool AShowInactive, TBooleanFunction ABooleanFunction,
                                   const QString &AFirstName, const QString &ALastName, const QString &AUserID,
                                   const QString &AEmail, const QString &ADepartment)
{
    const QString hint = Hint(*this);
    const QString hotels = IntegerList(AHotels);
    // Both lists are emptied first because the branches below only append. A second search on the
    // same instance would otherwise carry the conditions of the first.
    SelectSQL().Clear();
    WhereSQL().Clear();
    if (!hotels.isEmpty()) {
        // A common table expression named Personel takes the place of the table, so the conditions
        // below work unchanged on the reduced set. Inside it the table is written dbo.Personel, as
        // the bare name would refer to the expression itself. The semicolon in the first line is
        // needed because WITH must follow a terminated statement. Types 1 and 7 need a department
        // in one of the hotels, while types 3, 4 and 10 are taken regardless of hotel.
        AddLines(SelectSQL(),
                 {QStringLiteral("/*") + ClassName() + QStringLiteral(".SelectForSearch*/;"),
                  QStringLiteral("WITH Personel AS ("),
                  QStringLiteral("   SELECT Personel.* FROM dbo.Personel") + hint,
                  QStringLiteral("   INNER JOIN dbo.PersonelDepartmentsXtab WITH (NOLOCK) ON "
                                 "Personel.UserIDNumber=PersonelDepartmentsXtab.UserIDNumber "),
                  QStringLiteral("   INNER JOIN dbo.Departments WITH (NOLOCK) ON PK_Department=FK_Department AND "
                                 "HotelNumber IN (")
                      + hotels + u')',
                  QStringLiteral("   WHERE Personel.UserTypeNumber IN (1, 7)"), QStringLiteral("   UNION"),
                  QStringLiteral("   SELECT Personel.* FROM dbo.Personel") + hint,
                  QStringLiteral("   WHERE UserTypeNumber in (3,4,10)"), QStringLiteral(")"),
                  QStringLiteral("SELECT DISTINCT Personel.* FROM Personel")});
    } else {
        // Only the department search needs its own select text here; otherwise SelectSQL stays
        // empty. The user types are then restricted in WhereSQL, and types 3 and 4 are not among
        // them.
        if (!ADepartment.isEmpty())
            SelectSQL().Add(QStringLiteral("SELECT DISTINCT Personel.* FROM dbo.Personel") + hint);
        WhereSQL().Add(QStringLiteral("AND UserTypeNumber IN (1, 7, 10)"));
    }

    // The condition entries; a leading "-" marks a continuation line.
    QStringList entries;
    const auto criterion = [](const QString &AField, const QString &AValue) {
        return TString::FormatCriteria(AField, AValue, false);
    };
    if (!AFirstName.isEmpty())
        entries << criterion(TPersonelDef::FirstName(), AFirstName);
    if (!ALastName.isEmpty())
        entries << criterion(TPersonelDef::LastName(), ALastName);
    if (!AUserID.isEmpty())
        entries << criterion(TPersonelDef::UserIDCode(), AUserID);
    if (!AEmail.isEmpty()) {
        // The address may match either column. Under AND the two tests need their own parentheses,
        // or the OR would bypass the other conditions; under OR they are simply two more
        // alternatives.
        if (ABooleanFunction == TBooleanFunction::bfAND) {
            entries << u'(' + criterion(TPersonelDef::EMailHotel(), AEmail);
            entries << QStringLiteral("OR ") + criterion(TPersonelDef::EMailPrivate(), AEmail) + u')';
        } else {
            entries << criterion(TPersonelDef::EMailHotel(), AEmail);
            entries << criterion(TPersonelDef::EMailPrivate(), AEmail);
        }
    }
    // Counts the person's departments with a matching name, so the person is not repeated for each
    // match as with a join. If hotels are given, only departments of these hotels count. The
    // subquery spans three entries, of which the last two start with "-" so that no AND or OR is
    // put before them.
    if (!ADepartment.isEmpty()) {
        entries << QStringLiteral("(SELECT COUNT(*) from PersonelDepartmentsXtab (NOLOCK)");
        entries << QStringLiteral("-INNER JOIN Departments (NOLOCK) ON PK_Department=FK_Department")
                       + (hotels.isEmpty() ? QString() : QStringLiteral(" AND HotelNumber IN (") + hotels + u')')
                       + QStringLiteral(" AND ") + criterion(QStringLiteral("Name"), ADepartment);
        entries << QStringLiteral("-WHERE PersonelDepartmentsXtab.UserIDNumber=Personel.UserIDNumber) > 0");
    }

    WhereSQL().BeginUpdate();
    // All alternatives are wrapped in one pair of parentheses: the first entry opens it and the
    // last one gets the closing sign. First name "A" or last name "B" gives "AND (" with the first
    // test, then "OR " with the second and ")". A single entry needs no group and takes the branch
    // below.
    if (ABooleanFunction == TBooleanFunction::bfOR && entries.size() >= 2) {
        entries.last() += u')';
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString &entry = entries.at(i);
            if (entry.startsWith(u'-'))
                WhereSQL().Add(entry.mid(1));
            else if (i == 0)
                WhereSQL().Add(QStringLiteral("AND (") + entry);
            else
                WhereSQL().Add(QStringLiteral("OR ") + entry);
        }
    } else {
        // Each entry gets its own AND, except for continuation lines and the second half of the
        // e-mail test, which already starts with "OR ".
        for (const QString &entry : std::as_const(entries)) {
            if (entry.startsWith(u'-'))
                WhereSQL().Add(entry.mid(1));
            else if (entry.startsWith(QStringLiteral("OR ")))
                WhereSQL().Add(entry);
            else
                WhereSQL().Add(QStringLiteral("AND ") + entry);
        }
    }
    WhereSQL().EndUpdate();

    // Comes after the group is closed, so the active test applies to each alternative of an OR
    // search and not just to the last one. False leaves the order of the result alone.
    if (!AShowInactive)
        SelectOnlyActive(false);
}

void TPersonnelFX::SelectForReportAutomationSetup(const TPersonelTypeSet &APersonelTypeSet)
{
    // The settings are numbered the other way round from the user types: type 3 takes
    // hsReportAutomationUserName2 and type 4 takes hsReportAutomationUserName1.
    const QString dayName = THotelSetupTX::Setting(TSetting::hsReportAutomationUserName2);
    const QString nightName = THotelSetupTX::Setting(TSetting::hsReportAutomationUserName1);
    QStringList lines = {QStringLiteral("/*TPersonnelFX.SelectForReportAutomationSetup*/SELECT")};
    const QString columns[] = {QStringLiteral("UserIdCode"), QStringLiteral("FirstName"), QStringLiteral("LastName")};
    // Writes the same CASE three times, under the names UserIdCode, FirstName and LastName. A user
    // of type 3 or 4 shows the configured name in all three columns, any other user the user code.
    // The names are free text from the settings, so Literal quotes them.
    for (int i = 0; i < 3; ++i) {
        lines << u'\'' + columns[i] + QStringLiteral("' = CASE");
        lines << QStringLiteral("    WHEN UserTypeNumber = ") + QStringLiteral("3") + QStringLiteral(" THEN ")
                     + Literal(dayName);
        lines << QStringLiteral("    WHEN UserTypeNumber = ") + QStringLiteral("4") + QStringLiteral(" THEN ")
                     + Literal(nightName);
        lines << QStringLiteral("    ELSE UserIdCode");
        // The last round closes the column list with "*", so the stored columns follow the three
        // computed ones. The earlier rounds end with a comma because another CASE comes next.
        lines << (i < 2 ? QStringLiteral("  END,") : QStringLiteral("  END, *"));
    }
    lines << QStringLiteral("FROM Personel") + Hint(*this);
    ReplaceLines(SelectSQL(), lines);
    // Must come before the type condition is added, which would otherwise be cleared again. With
    // an empty set no condition remains and all staff are listed.
    WhereSQL().Clear();
    SelectByPersonelTypeSet(APersonelTypeSet);
}

void TPersonnelFX::SelectForMailGroupSetup()
{
    // Selected is a constant 0 of type bit, a column that exists only in the result and starts
    // unticked for everyone. WhereSQL is left alone, so active staff can be chosen by adding
    // SelectOnlyActive.
    ReplaceLines(SelectSQL(),
                 {QStringLiteral("SELECT CAST(0 AS Bit) AS Selected, UserIDNumber, UserIDCode, FirstName, LastName, "
                                 "EmailHotel"),
                  QStringLiteral("FROM Personel (NOLOCK)")});
}

// --- additions -----------------------------------------------------------------------------------------

void TPersonnelFX::SelectOnlyActive(bool AOrderBy)
{
    // Null counts as active and as not deleted. The columns are written with the table name, so
    // the selection must know the table as Personel and not by an alias.
    AddLines(WhereSQL(), {QStringLiteral("AND IsNull(Personel.ActivePerson,1) = 1"),
                          QStringLiteral("AND IsNull(Personel.MarkAsDeleted,0) = 0")});
    // Replaces the order a selection has set; with false that order stays.
    if (AOrderBy)
        SetOrderBySQL(QStringLiteral("ORDER BY Personel.FirstName, Personel.LastName"));
}

void TPersonnelFX::SelectOnlyActiveForUserChange()
{
    // The parentheses around the two user types are needed: without them the OR would let in every
    // user of type 2, active or not.
    AddLines(WhereSQL(), {QStringLiteral("AND IsNull(Personel.ActivePerson,1) = 1"),
                          QStringLiteral("AND IsNull(Personel.MarkAsDeleted,0) = 0"),
                          QStringLiteral("AND (personel.UsertypeNumber = 1 or Personel.UsertypeNumber = 2)")});
}

void TPersonnelFX::ExcludeAutoDayNight()
{
    // A row with a null user type is left out too, since NOT IN is not true for null.
    WhereSQL().Add(QStringLiteral("AND Personel.UserTypeNumber NOT IN (3,4)"));
}

void TPersonnelFX::SelectTreaters()
{
    // Whoever has a hall assigned counts as a treater; the hall itself is not checked.
    WhereSQL().Add(QStringLiteral("AND Personel.FK_HallNumber IS NOT NULL"));
}

void TPersonnelFX::SelectByPersonelTypeSet(const TPersonelTypeSet &APersonelTypeSet)
{
    // An empty set adds nothing and so means every type. The column has no table name, so the
    // selection must not join another table with a UserTypeNumber.
    if (!APersonelTypeSet.IsEmpty())
        WhereSQL().Add(QStringLiteral("AND UserTypeNumber IN (") + PersonelTypeSetSQL(APersonelTypeSet) + u')');
}

// --- on the open result -------------------------------------------------------------------------------

bool TPersonnelFX::GetByPk(int32_t AValue)
{
    // Works on rows already loaded and does not open the query. False can therefore mean a closed
    // client as well as an unknown number. On success the found row is the current one, from which
    // Properties can then be read.
    if (!HasClient() || !Client()->Active())
        return false;
    return Client()->Locate(TPersonelDef::UserIDNumber(), AValue);
}

TUserType TPersonnelFX::GetUserTypeNumber(const QString &AUserIDCode)
{
    // No client, a closed client and an unknown code all give utNotDefined. The search passes no
    // case option, unlike UserIdByCode, so the code has to be given as it is stored. The type is
    // read from the row Locate has just moved to.
    if (!HasClient() || !Client()->Active() || !Client()->Locate(TPersonelDef::UserIDCode(), AUserIDCode))
        return TUserType::utNotDefined;
    return static_cast<TUserType>(Client()->FieldByName(TPersonelDef::UserTypeNumber())->AsInteger());
}

TUserType TPersonnelFX::GetUserTypeNumber(int32_t AUserIDNumber)
{
    // The same search by number; it also changes the current row of this instance.
    if (!HasClient() || !Client()->Active() || !Client()->Locate(TPersonelDef::UserIDNumber(), AUserIDNumber))
        return TUserType::utNotDefined;
    return static_cast<TUserType>(Client()->FieldByName(TPersonelDef::UserTypeNumber())->AsInteger());
}

QString TPersonnelFX::GetAutousers()
{
    // Runs as a separate query on this instance's own state, so its rows and texts stay as they
    // are and changes not yet committed in that state are visible.
    TBaseQuery query(nullptr, State());
    query.SQL().Add(QStringLiteral("/*TPersonelFX.GetAutousers*/SELECT DISTINCT UserIDNumber FROM Personel")
                    + Hint(*this));
    query.SQL().Add(QStringLiteral("WHERE Personel.UserTypeNumber IN (3,4)"));
    query.Open();
    QStringList numbers;
    for (query.First(); !query.Eof(); query.Next())
        numbers << query.Fields(0)->AsString();
    // The result has the form IntegerList accepts, for example "12,15", and is empty when there
    // are no users of type 3 or 4. A caller that puts it into an IN clause has to test for that.
    return numbers.join(u',');
}
