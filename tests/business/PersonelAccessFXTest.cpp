/*
 * Tests the rights query and the staff-to-department links against an embedded database that the
 * fixture fills for each test. The rights tests load one user's rows into a TPersonelAccessFX and
 * then ask it for an access level by function number and program part. The customer form check is
 * static and answers from the shared instance, so that instance has to be loaded first. Tests that
 * write do so in a named TXState and drop it with true, which commits, before m_database reads the
 * rows back. The area maps and the captions are static and use none of the inserted rows.
 */
#include "business/PersonelAccessFX.h"

#include "framework/Context.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Hotels 1 and 2 (customers 100 and 200), departments "1" and "A" of hotel 1 and "B" of
// hotel 2 (a deleted "Z" of hotel 1 too); user 5 in "1" and "A", user 6 in "B", user 9 in none;
// user 20 the hotel user (type 7) of hotel 1 with two rights rows.
class PersonelAccessFXTest : public TestDatabaseFixture
{
protected:
    // The base class gets the names of the tables used below. The constructor runs before each
    // test, so a test can count on exactly these rows and may change them freely.
    PersonelAccessFXTest()
        : TestDatabaseFixture({QStringLiteral("PersonelAccess"), QStringLiteral("PersonelDepartmentsXtab"),
                               QStringLiteral("Personel"), QStringLiteral("Departments"), QStringLiteral("Customer")})
    {
        // CopyDefault is called with the customer number (100 or 200), while the departments carry
        // the hotel number (1 or 2). These two rows tie the one to the other.
        m_database.Execute(QStringLiteral(
            "INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, HotelNumber) VALUES (100, 7, 1), (200, 7, 2)"));
        // No key is given here. The link rows below rely on the departments being numbered 1 to 4
        // in this order: Front 1, Bar 2, Spa 3, Old 4. Inserting a department in between would
        // shift the links.
        m_database.Execute(QStringLiteral(
            "INSERT INTO Departments (Name, DepartmentNumber, HotelNumber, MarkAsDeleted) VALUES "
            "('Front', '1', 1, 0), ('Bar', 'A', 1, 0), ('Spa', 'B', 2, 0), ('Old', 'Z', 1, 1)"));
        // User 7 has a rights row below but no row here, which the reload test can live with
        // because it only reads PersonelAccess.
        m_database.Execute(QStringLiteral(
            "INSERT INTO Personel (UserIDNumber, UserIDCode, FirstName, LastName, PasswordHash, UserTypeNumber, ActivePerson, "
            "MarkAsDeleted) VALUES (5, 'AB', 'Anna', 'Berg', '', 1, 1, 0), (6, 'CD', 'Carl', 'Dahl', '', 1, 1, 0), "
            "(9, 'EF', 'Eva', 'Friis', '', 1, 1, 0), (20, 'H1', 'Hotel', 'One', '', 7, 1, 0)"));
        // The link (5, 4) leads to the deleted department, so that the department numbers of user
        // 5 show whether it is left out. User 9 stays without a link because the link test starts
        // from none.
        m_database.Execute(QStringLiteral(
            "INSERT INTO PersonelDepartmentsXtab (UserIDNumber, FK_Department) VALUES (5, 1), (5, 2), (6, 3), (20, 1), (5, 4)"));
        // Area 0 is what ppMarketing reads, 2 is ppCashier and 10 is ppKestrane. Access 0 stands
        // for read-only, 1 for read-write and 2 for no access, so the numbers do not rise with the
        // rights.
        m_database.Execute(QStringLiteral(
            "INSERT INTO PersonelAccess (UserIdNumber, AreaNumber, AreaFunctionNumber, Access) VALUES "
            "(5, 0, 3, 0), (5, 0, 4, 1), (5, 0, 5, 2), (7, 0, 3, 2), (20, 2, 7, 0), (20, 10, 6, 2)"));
    }

    // The statements the default state's connection has sent so far.
    static qsizetype Sent() { return TXState::GetDefaultState()->SQLConnection()->Trace().Entries().size(); }
};

// The answer falls back to read-write in three situations: no row, a row of another part only, and
// a row whose Access is null. Just a stored 0 or 2 takes rights away.
TEST_F(PersonelAccessFXTest, HasAccessFromTheStoredRowsElseReadWrite)
{
    TPersonelAccessFX *rights = TPersonelAccessFX::Shared();
    EXPECT_EQ(rights, TPersonelAccessFX::Shared());
    EXPECT_EQ(rights->Name(), "TPersonelAccessFX_Shared");
    EXPECT_EQ(rights->Owner(), GetNexus());
    EXPECT_FALSE(rights->Active()) << "created, not opened";
    // HasAccess raises on a closed dataset, so the load has to come before the first question.
    rights->LoadAccessForUser(5);
    // A row whose Access is null (stored so by another program).
    rights->Client()->Append();
    rights->Client()->FieldByName(QStringLiteral("UserIdNumber"))->SetAsInteger(5);
    rights->Client()->FieldByName(QStringLiteral("AreaNumber"))->SetAsInteger(0);
    rights->Client()->FieldByName(QStringLiteral("AreaFunctionNumber"))->SetAsInteger(6);
    // A null must not be taken for 0, which would mean read-only. The case "null" below expects
    // alReadWrite for function 6.
    rights->Client()->FieldByName(QStringLiteral("Access"))->Clear();
    rights->Client()->Post();
    // Function 3 appears twice: user 5 has a row (area 0, function 3, access 0), so ppMarketing
    // gives read-only, while ppReception finds no row and gives read-write. The program part is
    // thus as much a part of the key as the function number.
    const struct {
        const char *name;
        int function;
        TProgramPart part;
        TAccessLevel expected;
    } cases[] = {
        {"no row", 9, TProgramPart::ppMarketing, TAccessLevel::alReadWrite},
        {"a row of another part", 3, TProgramPart::ppReception, TAccessLevel::alReadWrite},
        {"null", 6, TProgramPart::ppMarketing, TAccessLevel::alReadWrite},
        {"0", 3, TProgramPart::ppMarketing, TAccessLevel::alReadOnly},
        {"1", 4, TProgramPart::ppMarketing, TAccessLevel::alReadWrite},
        {"2", 5, TProgramPart::ppMarketing, TAccessLevel::alNoAccess},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rights->HasAccess(c.function, c.part), c.expected);
    }
    rights->Client()->Cancel();
}

// The overload that takes a launcher area turns it into a program part first. For user 20,
// function 7 under afExecCashier finds the row (2, 7, 0) and is read-only. Function 6 has a row in
// area 10 only, so it is read-write under the cashier area and closed under ppKestrane.
TEST_F(PersonelAccessFXTest, TheLauncherAreasAskTheirProgramPart)
{
    TPersonelAccessFX *rights = TPersonelAccessFX::Shared();
    rights->LoadAccessForUser(20);
    EXPECT_EQ(rights->HasAccess(7, TKestraneAreaFunctions::afExecCashier), TAccessLevel::alReadOnly);
    EXPECT_EQ(rights->HasAccess(6, TKestraneAreaFunctions::afExecCashier), TAccessLevel::alReadWrite);
    EXPECT_EQ(rights->HasAccess(6, TProgramPart::ppKestrane), TAccessLevel::alNoAccess);
}

// An object that never loaded a user reports user number -1 in its error text. The whole text is
// compared, including the line break before the dataset's own message.
TEST_F(PersonelAccessFXTest, TheNotLoadedText)
{
    TPersonelAccessFX rights;
    try {
        rights.HasAccess(3, TProgramPart::ppMarketing);
        // Reached only if HasAccess returns instead of raising. Without it the test would pass
        // when no exception comes.
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "TPersonelAccessFX.HasAccess: No Access data is loaded for UserIDNumber; -1!\r\nDataset is closed!");
    }
}

// An object holds the rows of one user at a time. Loading the same user again sends nothing, while
// going back to an earlier user reads again: 5, 7, 5 costs three statements and 5, 5 costs one.
TEST_F(PersonelAccessFXTest, ReloadingTheSameUserOnlyRewinds)
{
    TPersonelAccessFX rights;
    const struct {
        QList<int> users;
        qsizetype reads;
    } cases[] = {{{5, 7, 5}, 3}, {{5, 5}, 1}};
    for (const auto &c : cases) {
        // A new object for each case, because one that already holds user 5 would save the first
        // read and upset the count.
        TPersonelAccessFX fresh;
        // The trace belongs to the connection and keeps growing, so the reads are counted as a
        // difference.
        const qsizetype before = Sent();
        for (int user : c.users)
            fresh.LoadAccessForUser(user);
        EXPECT_EQ(Sent() - before, c.reads);
        EXPECT_EQ(fresh.UserIDNumber(), c.users.back());
    }
    rights.LoadAccessForUser(7);
    EXPECT_EQ(rights.HasAccess(3, TProgramPart::ppMarketing), TAccessLevel::alNoAccess);
    // User 7 has a single row, so the current record cannot show a rewind. Last() moves off the
    // start, and Bof() is true afterwards only if the second load went back to the first row.
    rights.Client()->Last();
    rights.LoadAccessForUser(7);
    EXPECT_TRUE(rights.Client()->Bof());
}

// The nine areas map to a part and back. The way from part to area loses information: parts
// without a launcher area all become afExecDummy, and afExecDummy in turn becomes ppAll, so
// ppImport does not survive a round trip.
TEST_F(PersonelAccessFXTest, TheAreaMaps)
{
    const struct {
        TKestraneAreaFunctions area;
        TProgramPart part;
    } toPart[] = {
        {TKestraneAreaFunctions::afExecBooking, TProgramPart::ppReception},
        {TKestraneAreaFunctions::afExecCashier, TProgramPart::ppCashier},
        {TKestraneAreaFunctions::afExecMarketing, TProgramPart::ppMarketing},
        {TKestraneAreaFunctions::afExecManagement, TProgramPart::ppManagement},
        {TKestraneAreaFunctions::afExecHotelSetUp, TProgramPart::ppHotelSetup},
        {TKestraneAreaFunctions::afExecReports, TProgramPart::ppReports},
        {TKestraneAreaFunctions::afExecNightAudit, TProgramPart::ppNightAudit},
        {TKestraneAreaFunctions::afExecNewVersion, TProgramPart::ppWebUpdate},
        {TKestraneAreaFunctions::afExecDummy, TProgramPart::ppAll},
    };
    for (const auto &c : toPart) {
        EXPECT_EQ(TPersonelAccessFX::KestraneAreaToProgramPart(c.area), c.part);
        const TKestraneAreaFunctions back = c.area == TKestraneAreaFunctions::afExecDummy ? TKestraneAreaFunctions::afExecDummy : c.area;
        EXPECT_EQ(TPersonelAccessFX::ProgramPartToKestraneArea(c.part), back);
    }
    for (TProgramPart part : {TProgramPart::ppImport, TProgramPart::ppAll, TProgramPart::ppKestrane, TProgramPart::ppOrvantaMail})
        EXPECT_EQ(TPersonelAccessFX::ProgramPartToKestraneArea(part), TKestraneAreaFunctions::afExecDummy);
}

// Captions are numbered from 0, so a part with 38 functions has captions for 0 to 37, and both 38
// and -1 give an empty text instead of an error.
TEST_F(PersonelAccessFXTest, TheFunctionCaptions)
{
    const struct {
        TProgramPart part;
        int count;
        int number;
        const char *caption;
    } cases[] = {
        {TProgramPart::ppMarketing, 38, 3, "Comp. Co. :"},
        {TProgramPart::ppMarketing, 38, 37, "No Credit On Customer"},
        {TProgramPart::ppReception, 46, 32, "afExtraHallPlan4"},
        {TProgramPart::ppReception, 46, 45, "Allow ware overbooking"},
        {TProgramPart::ppCashier, 40, 39, "Ledger&Voucher payment"},
        {TProgramPart::ppHotelSetup, 34, 33, "Summerhouse portal"},
        {TProgramPart::ppManagement, 35, 34, "Base Price"},
        {TProgramPart::ppReports, 19, 18, "Worklist"},
        {TProgramPart::ppKestrane, 9, 6, "Execute NightAudit"},
        {TProgramPart::ppImport, 0, 0, ""},
        {TProgramPart::ppAll, 0, 0, ""},
    };
    int total = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(ProgramPartName(c.part).toStdString());
        EXPECT_EQ(TPersonelAccessFX::GetAreaFunctionName(c.number, c.part), QString::fromUtf8(c.caption));
        EXPECT_EQ(TPersonelAccessFX::GetAreaFunctionName(c.count, c.part), "") << "beyond the table";
        EXPECT_EQ(TPersonelAccessFX::GetAreaFunctionName(-1, c.part), "");
        int count = 0;
        // Counts up to the first empty caption. A gap inside a table would therefore end the count
        // early and fail the comparison with c.count.
        while (!TPersonelAccessFX::GetAreaFunctionName(count, c.part).isEmpty())
            ++count;
        EXPECT_EQ(count, c.count);
    }
    // Runs over every program part, those without a case above included. The cases add up to 38 +
    // 46 + 40 + 34 + 35 + 19 + 9 = 221, so an equal total means that no other part has captions.
    // New captions need both numbers changed.
    for (int p = 0; p < ProgramPartCount; ++p)
        for (int f = 0; !TPersonelAccessFX::GetAreaFunctionName(f, static_cast<TProgramPart>(p)).isEmpty(); ++f)
            ++total;
    EXPECT_EQ(total, 221);
}

// The copy replaces the user's rights instead of adding to them: user 5 starts with three rows in
// area 0 and ends with the two rows of user 20. The cases share one database, so the second starts
// from what the first left and shows that the old rows go even when there is nothing to copy.
TEST_F(PersonelAccessFXTest, CopyDefaultCopiesTheHotelUsersRights)
{
    const struct {
        const char *name;
        int user, hotel;
        bool answer;
        // Ordered as text by the select below, so "10/6/2" comes before "2/7/0".
        QStringList rows; // "area/function/access" of the user afterwards
    } cases[] = {
        {"the hotel user's rows, into the right columns", 5, 100, true, {"10/6/2", "2/7/0"}},
        {"a hotel without a hotel user leaves no rows", 5, 200, true, {}},
        {"user 0 does nothing", 0, 100, false, {}},
        {"hotel 0 does nothing", 6, 0, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TXState state = TXState::Get(QStringLiteral("Rights"));
        EXPECT_EQ(TPersonelAccessFX::CopyDefault(state, c.user, c.hotel), c.answer);
        // Has to come before the select, which runs outside this state and is to see committed
        // rows.
        TXState::Drop(state, true);
        EXPECT_EQ(m_database.Column(QStringLiteral("SELECT CONVERT(VARCHAR(9), AreaNumber) + '/' + CONVERT(VARCHAR(9), "
                                                   "AreaFunctionNumber) + '/' + CONVERT(VARCHAR(9), Access) FROM PersonelAccess "
                                                   "WHERE UserIdNumber = %1 ORDER BY 1")
                                        .arg(c.user)),
                  c.rows);
    }
}

// The arguments are the area and the user. User 5 has functions 3, 4 and 5 in area 0, so the
// result is 5: the column called MaxAreaNumber carries the highest function number. The select
// call only sets up the query; Open reads it.
TEST_F(PersonelAccessFXTest, SelectMaxAreaFunctionNumber)
{
    TPersonelAccessFX query;
    query.SelectMaxAreaFunctionNumber(0, 5);
    query.Open();
    EXPECT_EQ(query.ActiveDataset()->FieldByName(QStringLiteral("MaxAreaNumber"))->AsInteger(), 5);
}

// Adding a link twice leaves one row, and removing a link that is not there does no harm. Exists
// is asked inside the writing state and so sees the link before it is committed.
TEST_F(PersonelAccessFXTest, StaffDepartmentLinks)
{
    TXState state = TXState::Get(QStringLiteral("Links"));
    TPersonelDepartmentsXtabFX::Add(state, 9, 2);
    TPersonelDepartmentsXtabFX::Add(state, 9, 2);
    TPersonelDepartmentsXtabFX::Remove(state, 9, 3);
    EXPECT_TRUE(TPersonelDepartmentsXtabFX::Exists(state, 9, 2));
    EXPECT_FALSE(TPersonelDepartmentsXtabFX::Exists(state, 9, 3));
    TXState::Drop(state, true);
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT FK_Department FROM PersonelDepartmentsXtab WHERE UserIDNumber = 9")),
              QStringList{"2"});
    // Takes the department first and the user second, the reverse of Add, Remove and Exists, and
    // needs no state. Both numbers are plain integers, so swapped arguments would compile.
    EXPECT_TRUE(TPersonelDepartmentsXtabFX::DepartmentBelongsToUser(2, 9));
    EXPECT_FALSE(TPersonelDepartmentsXtabFX::DepartmentBelongsToUser(1, 9));

    state = TXState::Get(QStringLiteral("Links"));
    TPersonelDepartmentsXtabFX::Remove(state, 9, 2);
    TXState::Drop(state, true);
    EXPECT_FALSE(TPersonelDepartmentsXtabFX::DepartmentBelongsToUser(2, 9));
}

// The numbers are joined without a separator, "1" and "A" giving "1A". The text passed in is
// overwritten in both outcomes: "stale" disappears, and a user without departments leaves it empty
// with the answer false.
TEST_F(PersonelAccessFXTest, DepartmentAndHotelNumbersOfAUser)
{
    QString numbers = QStringLiteral("stale");
    EXPECT_TRUE(TPersonelDepartmentsXtabFX::GetDepartmentNumbers(5, numbers));
    EXPECT_EQ(numbers, "1A") << "the deleted department is left out";
    EXPECT_FALSE(TPersonelDepartmentsXtabFX::GetDepartmentNumbers(9, numbers));
    EXPECT_EQ(numbers, "");

    // User 5 has two live departments in hotel 1, yet the hotel is given once. With master set the
    // departments do not count, so user 9, who has none, gets both hotels.
    const struct {
        int user;
        bool master;
        const char *expected;
    } cases[] = {{5, false, "1"}, {6, false, "2"}, {9, false, ""}, {9, true, "1,2"}};
    for (const auto &c : cases) {
        // Sorted before the comparison, so that the test does not depend on the order in which the
        // hotels come.
        QStringList hotels = TPersonelDepartmentsXtabFX::GetHotelNumbersFromUserIDNumber(c.user, c.master).split(u',', Qt::SkipEmptyParts);
        hotels.sort();
        EXPECT_EQ(hotels.join(u','), QString::fromUtf8(c.expected)) << c.user;
    }
    // A user in departments of both hotels.
    m_database.Execute(QStringLiteral("INSERT INTO PersonelDepartmentsXtab (UserIDNumber, FK_Department) VALUES (5, 3)"));
    QStringList hotels = TPersonelDepartmentsXtabFX::GetHotelNumbersFromUserIDNumber(5, false).split(u',');
    hotels.sort();
    EXPECT_EQ(hotels, QStringList({"1", "2"}));
}

} // namespace

namespace {

// Each kind of customer gets its own user, 100 plus the kind, with 18 rows: functions 0 to 8 in
// area 0 and again in area 1. In area 0 the function of that kind holds 2 and the others 0; in
// area 1 each holds 1. An answer from the wrong function thus shows as read-only and one from the
// wrong area as read-write.
TEST_F(PersonelAccessFXTest, TheCustomerFormOfEachKindAsksItsMarketingFunction)
{
    const struct
    {
        TChosenType kind;
        int function;
    } cases[] = {{TChosenType::ctDummy, 0},       {TChosenType::ctGuest, 0},        {TChosenType::ctCompany, 2},
                 {TChosenType::ctAgency, 4},      {TChosenType::ctCompanyCorp, 3},  {TChosenType::ctAgencyCorp, 5},
                 {TChosenType::ctAgent, 6},       {TChosenType::ctSalesChannel, 7}, {TChosenType::ctContactPerson, 1},
                 {TChosenType::ctNotDefined, 0}};
    // User 100 + kind may not open the form of its function; every other marketing function,
    // and the same function of another program part, is read-only.
    QStringList rows;
    for (const auto &c : cases) {
        const int user = 100 + int(c.kind);
        for (int function = 0; function <= 8; ++function)
            rows << QStringLiteral("(%1, 0, %2, %3), (%1, 1, %2, 1)").arg(user).arg(function).arg(function == c.function ? 2 : 0);
    }
    m_database.Execute(QStringLiteral("INSERT INTO PersonelAccess (UserIdNumber, AreaNumber, AreaFunctionNumber, Access) VALUES ")
                       + rows.join(QStringLiteral(", ")));
    TPersonelAccessFX *rights = TPersonelAccessFX::Shared();
    for (const auto &c : cases) {
        // CheckAccessCustomerForm takes no user, so loading the shared instance is what decides
        // whose rights are asked.
        rights->LoadAccessForUser(100 + int(c.kind));
        EXPECT_EQ(TPersonelAccessFX::CheckAccessCustomerForm(c.kind), TAccessLevel::alNoAccess) << int(c.kind);
        // The counter-check asks for a kind with another function. That is ctCompany (function 2),
        // except for the company's own user, who is asked about ctAgency (function 4).
        EXPECT_EQ(TPersonelAccessFX::CheckAccessCustomerForm(c.kind == TChosenType::ctCompany ? TChosenType::ctAgency
                                                                                              : TChosenType::ctCompany),
                  TAccessLevel::alReadOnly)
            << int(c.kind);
    }
    // No row: read-write.
    rights->LoadAccessForUser(9);
    EXPECT_EQ(TPersonelAccessFX::CheckAccessCustomerForm(TChosenType::ctAgent), TAccessLevel::alReadWrite);
}

} // namespace
