/*
 * Runs the department query class against real tables and checks the keys, field values and SQL
 * text it produces. The tests that read departments insert their rows first and then open a query
 * object or call a static lookup, because an opened result holds the rows as they were at that
 * moment. Query objects are local to a test, while the two shared instances live in the nexus and
 * are removed by the fixture's destructor. The fixture's small readers turn a dataset column into
 * a string list, so a test can compare content and order in one step.
 */
#include "business/DepartmentFX.h"

#include "platform/sql/StatementTrace.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Departments of two hotels (customers 101 with hotel 1 and 102 with hotel 2) in a real
// database.
class DepartmentFXTest : public TestDatabaseFixture
{
protected:
    DepartmentFXTest()
        : TestDatabaseFixture({QStringLiteral("Departments"), QStringLiteral("Customer"),
                               QStringLiteral("PersonelDepartmentsXtab"), QStringLiteral("Personel")})
    {
        // CustomerTypeNumber 7 is the value the join of SelectWithChecked demands, and hotel
        // numbers above 0 satisfy the condition HotelNumber>0 OR LocalHotel=1 although LocalHotel
        // is 0. Changing either would empty results in several tests.
        m_database.Execute(QStringLiteral(
            "INSERT INTO Customer (CustomerNumber, HotelNumber, LASTNAME, CustomerTypeNumber, LocalHotel, MARKASDELETED) "
            "VALUES (101, 1, 'North', 7, 0, 0), (102, 2, 'South', 7, 0, 0)"));
    }
    ~DepartmentFXTest() override
    {
        // The shared instances are registered by name and outlive the test that first asked for
        // them. Left in place, they would carry this test's rows into the next one.
        delete GetNexus()->FindComponent(QStringLiteral("TDepartmentFX_Shared"));
        delete GetNexus()->FindComponent(QStringLiteral("TDepartmentFX_SharedInclDisabled"));
    }

    // A department; a hotel of -1 is written as null.
    void Department(int32_t AKey, const QString &ANumber, int32_t AHotel, const QString &AName = QString(),
                    const QString &AExtraColumns = QString(), const QString &AExtraValues = QString())
    {
        // The last four values go in with a single arg call, so a percent sign inside one of them
        // is not taken for another placeholder. An empty name falls back to the number:
        // Department(4, "4", -1) writes VALUES (4, '4', NULL, '4'). Extra values are pasted as raw
        // SQL, so a text among them must bring its own quotes.
        m_database.Execute(QStringLiteral("INSERT INTO Departments (PK_Department, DepartmentNumber, HotelNumber, Name%1) "
                                          "VALUES (%2, '%3', %4, '%5'%6)")
                               .arg(AExtraColumns.isEmpty() ? QString() : QStringLiteral(", ") + AExtraColumns)
                               .arg(AKey)
                               .arg(ANumber, AHotel < 0 ? QStringLiteral("NULL") : QString::number(AHotel),
                                    AName.isEmpty() ? ANumber : AName,
                                    AExtraValues.isEmpty() ? QString() : QStringLiteral(", ") + AExtraValues));
    }

    // Walks the dataset from the first row to the end, so the order of the list is the order of
    // the result. The cursor is left at the end; position it again before reading fields of a
    // particular row.
    static QStringList Column(TDataSet &AData, const QString &AFieldName)
    {
        QStringList values;
        for (AData.First(); !AData.Eof(); AData.Next())
            values << AData.FieldByName(AFieldName)->AsString();
        return values;
    }
    // Opens the query itself, so selection, order and hotel restriction must be set beforehand.
    // The dataset stays open for further checks by the caller.
    static QStringList Keys(TDepartmentFX &AQuery)
    {
        AQuery.Open();
        return Column(*AQuery.ActiveDataset(), QStringLiteral("PK_Department"));
    }
    // Statements of the static lookups can be read here, since they run without a query object the
    // test could ask. The reference is to the live trace, so clearing it affects what is recorded
    // next.
    static StatementTrace &Trace() { return TXState::GetDefaultState()->SQLConnection()->Trace(); }
};

TEST_F(DepartmentFXTest, AlphabetListsAndValidation)
{
    EXPECT_EQ(TDepartmentFX::DepartmentStr(), QStringLiteral("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // Positions count from 1: 9 is the last digit, 10 is A and 35 is Z. Entries outside 1 to 35
    // and empty entries are dropped, blanks around a number are ignored, and the order of the list
    // is kept, so " 11 , 9" gives B9.
    const struct
    {
        const char *list;
        const char *expected;
    } lists[] = {{"1,10,35", "1AZ"}, {"0,36,-1,2", "2"}, {"", ""}, {" 11 , 9", "B9"},
                    {"1,,35", "1Z"},   {",2, ,", "2"}};
    for (const auto &c : lists)
        EXPECT_EQ(TDepartmentFX::DepartmentStrList(QString::fromLatin1(c.list)), QString::fromLatin1(c.expected))
            << c.list;

    // A valid value is exactly one character of the alphabet in upper case, so "a", "0" and "12"
    // fail. An empty second argument means no further restriction; otherwise the character must
    // also occur in it.
    const struct
    {
        const char *value;
        const char *valid;
        bool expected;
    } validates[] = {
        {"1", "", true}, {"Z", "", true}, {"a", "", false}, {"0", "", false}, {"", "", false},
        {"12", "", false}, {"3", "123", true}, {"4", "123", false},
    };
    for (const auto &c : validates)
        EXPECT_EQ(TDepartmentFX::Validate(QString::fromLatin1(c.value), QString::fromLatin1(c.valid)), c.expected)
            << c.value << '/' << c.valid;

    // The text is upper-cased and stripped of characters that are not allowed. In these rows the
    // status follows the last character: 0 when it was kept, 1 when it is not in the alphabet, 2
    // when it is missing from the given list. So "X1" gives 0 but "1X" gives 2, both keeping "1".
    // An empty text gives -1.
    const struct
    {
        const char *text;
        const char *valid;
        int32_t status;
        const char *kept;
    } strs[] = {
        {"X1", "1", 0, "1"}, {"1X", "1", 2, "1"}, {"a", "", 0, "A"}, {"a0", "", 1, "A"},
        {"", "1", -1, ""}, {"ab", "B", 0, "B"},
    };
    for (const auto &c : strs) {
        // ValidateStr rewrites its argument, so each row works on its own copy and the original
        // stays available for the failure message.
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(TDepartmentFX::ValidateStr(text, QString::fromLatin1(c.valid)), c.status) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.kept)) << c.text;
    }
}

TEST_F(DepartmentFXTest, GetNextValidContinuesTheHotelsHighestNumber)
{
    // The successor follows the alphabet, so 9 leads to A, and after Z there is none, which is
    // reported as a null character. A highest number outside the alphabet, "0" or a lower-case
    // "a", gives '0'.
    const struct
    {
        const char *highest;
        QChar expected;
    } cases[] = {{"9", u'A'}, {"Z", QChar()}, {"0", u'0'}, {"a", u'0'}, {"1", u'2'}};
    int32_t key = 0;
    for (const auto &c : cases) {
        m_database.Execute(QStringLiteral("DELETE FROM Departments"));
        // Below the highest in the alphabet's order: "1" before "9" and "Z".
        const QString highest = QString::fromLatin1(c.highest);
        // The second row proves that the highest number counts and not the first one found. It is
        // added just where "1" really lies below the highest.
        if (highest == QStringLiteral("9") || highest == QStringLiteral("Z"))
            Department(++key, QStringLiteral("1"), 1, QStringLiteral("first"));
        Department(++key, highest, 1, QStringLiteral("highest"));
        // Y in the other hotel must not influence the result for hotel 1. The row of the last pass
        // also stays for the checks after the loop, where hotel 2 continues from Y to Z.
        Department(++key, QStringLiteral("Y"), 2, QStringLiteral("other hotel"));
        TDepartmentFX departments;
        departments.OrderByDepartmentNumber(true);
        departments.Client()->Open();
        // With -1 as argument the hotel is taken from the current row, so the cursor has to stand
        // on a department of hotel 1 before the call.
        ASSERT_TRUE(departments.Client()->Locate(QStringLiteral("HotelNumber"), 1));
        EXPECT_EQ(departments.GetNextValid(-1), c.expected) << c.highest;
    }

    // A new row without a hotel takes LastHotelNumber; a hotel without departments starts at 1.
    TDepartmentFX departments;
    departments.OrderByDepartmentNumber(true);
    TDataSet *client = departments.Client();
    client->Open();
    client->Append();
    EXPECT_EQ(departments.GetNextValid(2), u'Z');
    EXPECT_EQ(departments.GetNextValid(3), u'1');
    // Drops the appended row, which served only to give GetNextValid a current record without a
    // hotel.
    client->Cancel();
}

TEST_F(DepartmentFXTest, SelectWithHotelsOrdersByHotelOnlyWithAList)
{
    Department(1, QStringLiteral("2"), 2);
    Department(2, QStringLiteral("1"), 2);
    Department(3, QStringLiteral("3"), 1);
    Department(4, QStringLiteral("4"), -1);
    // Key 1 is the only deleted department, so the cases with and without onlyActive differ by
    // exactly this key.
    m_database.Execute(QStringLiteral("UPDATE Departments SET MarkAsDeleted = 1 WHERE PK_Department = 1"));
    // With "-1", meaning no limit to certain hotels, rows come by hotel and then number: key 3 of
    // hotel 1, then keys 2 and 1 of hotel 2. With an empty list the number alone decides, giving
    // 2, 1, 3. Key 4 has no hotel, therefore no joined customer, and appears in no case.
    const struct
    {
        const char *list;
        bool onlyActive;
        QStringList keys;
    } cases[] = {
        {"-1", false, {"3", "2", "1"}},
        {"", false, {"2", "1", "3"}},
        {"2", false, {"2", "1"}},
        {"-1", true, {"3", "2"}},
    };
    for (const auto &c : cases) {
        TDepartmentFX departments;
        departments.SelectWithHotels(QString::fromLatin1(c.list), c.onlyActive);
        EXPECT_EQ(Keys(departments), c.keys) << c.list;
        EXPECT_EQ(departments.ActiveDataset()->FieldByName(QStringLiteral("Checked"))->DataType(), TFieldType::ftBoolean);
        // HotelName is the customer's LASTNAME, so the first row must say North when key 3 of
        // hotel 1 leads and South otherwise.
        EXPECT_EQ(Column(*departments.ActiveDataset(), QStringLiteral("HotelName")).first(),
                  QString::fromLatin1(c.keys.first() == QStringLiteral("3") ? "North" : "South"));
    }
}

TEST_F(DepartmentFXTest, Select4KestraneKeepsDepartmentsOfOrdinaryUsers)
{
    Department(1, QStringLiteral("1"), 1);
    Department(2, QStringLiteral("2"), 1);
    Department(3, QStringLiteral("3"), 1);
    m_database.Execute(QStringLiteral("INSERT INTO Personel (UserIDNumber, UserIDCode, UserTypeNumber, FirstName, LastName, PasswordHash) VALUES "
                                      "(1, 'user', 1, 'a', 'b', 'h'), (2, 'auto', 2, 'a', 'b', 'h'), (3, 'hotel', 3, 'a', 'b', 'h')"));
    // Only user 1 has type 1. Department 1 stays because one such user is enough, even though user
    // 3 shares it; departments 2 and 3 are linked solely to users of other types and drop out.
    m_database.Execute(QStringLiteral("INSERT INTO PersonelDepartmentsXtab (UserIDNumber, FK_Department) VALUES "
                                      "(1, 1), (2, 2), (3, 2), (3, 1), (3, 3)"));
    TDepartmentFX departments;
    departments.Select4Kestrane(QStringLiteral("1"), true);
    EXPECT_EQ(Keys(departments), QStringList{"1"});

    // This selection ignores user links, so all three departments of hotel 1 come back, and its
    // constant bit column must arrive as a boolean field.
    TDepartmentFX checked;
    checked.SelectWithChecked(QStringLiteral("1"));
    checked.Open();
    EXPECT_EQ(checked.ActiveDataset()->FieldByName(QStringLiteral("Selected"))->DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(checked.ActiveDataset()->RecordCount(), 3);
}

TEST_F(DepartmentFXTest, HotelNumbersRestrictEachOpenByTheCurrentValue)
{
    Department(1, QStringLiteral("1"), 1);
    Department(2, QStringLiteral("2"), 2);
    Department(3, QStringLiteral("3"), 2);
    // Runs once on the default statement and once on the joined one, since the restriction has to
    // work on top of either.
    for (bool withHotels : {false, true}) {
        TDepartmentFX departments;
        if (withHotels)
            departments.SelectWithHotels(QStringLiteral("-1"), false);
        departments.SetHotelNumbers(QStringLiteral("1"));
        EXPECT_EQ(Keys(departments), QStringList{"1"}) << withHotels;
        // The restriction is applied while opening, so a new value needs a close and another open.
        // The second value must replace the first: were both kept, hotel 2 would return nothing.
        departments.Close();
        departments.SetHotelNumbers(QStringLiteral("2"));
        QStringList keys = Keys(departments);
        // The default statement has no ORDER BY, so the keys are sorted here before comparing.
        keys.sort();
        EXPECT_EQ(keys, (QStringList{"2", "3"})) << withHotels;
        departments.Close();
        // An empty value lifts the restriction again, and the departments of both hotels return.
        departments.SetHotelNumbers(QString());
        EXPECT_EQ(Keys(departments).size(), 3) << withHotels;
    }
}

TEST_F(DepartmentFXTest, KeyLookups)
{
    Department(1, QStringLiteral("1"), 1);
    Department(2, QStringLiteral("2"), 1);
    Department(3, QStringLiteral("1"), 2);
    Department(4, QStringLiteral("5"), -1);

    // A department without a hotel belongs to any hotel, so number 5 is found even for hotel 77,
    // which has no customer row.
    const struct
    {
        const char *number;
        int32_t hotel;
        bool expected;
    } inHotel[] = {{"1", 1, true}, {"2", 2, false}, {"5", 1, true}, {"5", 77, true}, {"9", 1, false}};
    for (const auto &c : inHotel)
        EXPECT_EQ(TDepartmentFX::IsDepartmentInHotel(QString::fromLatin1(c.number), c.hotel), c.expected)
            << c.number << ' ' << c.hotel;

    // Without a hotel list each character yields one key, in the order of the characters: "21"
    // gives 2,1 although number 1 also exists under key 3. With a hotel list every matching key is
    // returned and the text ends with a comma, which callers have to expect.
    EXPECT_EQ(TDepartmentFX::PKDepartmentStrList(QStringLiteral("21")), QStringLiteral("2,1"));
    EXPECT_EQ(TDepartmentFX::PKDepartmentStrList(QStringLiteral("12"), QStringLiteral("1,2")), QStringLiteral("1,2,3,"));
    EXPECT_EQ(TDepartmentFX::PKDepartmentStrList(QStringLiteral("9")), QString());

    // A hotel of -1 means any hotel, where number 1 resolves to key 1 rather than 3. When nothing
    // matches, the key is 0, the number text is empty and the single character is null.
    EXPECT_EQ(TDepartmentFX::DepartmentNumberToPK_Department(QStringLiteral("1"), 2), 3);
    EXPECT_EQ(TDepartmentFX::DepartmentNumberToPK_Department(QStringLiteral("1"), -1), 1);
    EXPECT_EQ(TDepartmentFX::DepartmentNumberToPK_Department(QStringLiteral("2"), 2), 0);
    EXPECT_EQ(TDepartmentFX::PK_DepartmentToDepartmentNumber(2, -1), QStringLiteral("2"));
    EXPECT_EQ(TDepartmentFX::PK_DepartmentToDepartmentNumber(2, 2), QString());
    EXPECT_EQ(TDepartmentFX::DepartmentNumberById(4), u'5');
    EXPECT_EQ(TDepartmentFX::DepartmentNumberById(99), QChar());
}

TEST_F(DepartmentFXTest, OperationsOnTheOpenResult)
{
    Department(1, QStringLiteral("1"), 1, QStringLiteral("Bar"), QStringLiteral("DefaultPayment, UseQuickLogin, "
                                                                               "QuickLoginTablet"),
               QStringLiteral("7, 1, 0"));
    // The lower-case number, the deletion mark and the default payment of 0 each serve a check
    // below: search regardless of case, the difference between the shared instances, and a payment
    // that counts as not set.
    Department(2, QStringLiteral("b"), 2, QStringLiteral("Kitchen"), QStringLiteral("DefaultPayment, MarkAsDeleted"),
               QStringLiteral("0, 1"));
    // The shared instances are first asked for after both inserts, and their clients are read
    // without an explicit open. The plain one leaves out the deleted Kitchen.
    EXPECT_EQ(TDepartmentFX::Shared()->Client()->RecordCount(), 1);
    EXPECT_EQ(TDepartmentFX::SharedInclDisabled()->Client()->RecordCount(), 2);

    TDepartmentFX departments;
    departments.Client()->Open();
    // A successful find moves the cursor, which is why Properties then reads key 2. The search
    // ignores case, as the stored number is "b".
    EXPECT_TRUE(departments.FindDepartmentNumber(u'B'));
    EXPECT_EQ(departments.Properties()->PK_Department(), 2);
    EXPECT_FALSE(departments.FindDepartmentNumber(u'9'));
    EXPECT_TRUE(departments.FindByHotel(1, 1));
    EXPECT_FALSE(departments.FindByHotel(2, 1));
    // Puts the cursor on the bar, because QuickLogin and GetDefaultPayment read the current row.
    // The argument of QuickLogin picks the column: false reads UseQuickLogin (1), true reads
    // QuickLoginTablet (0).
    EXPECT_TRUE(departments.FindPKDepartmentNumber(1));
    EXPECT_TRUE(departments.QuickLogin(false));
    EXPECT_FALSE(departments.QuickLogin(true));
    int32_t payment = -1;
    EXPECT_TRUE(departments.GetDefaultPayment(payment));
    EXPECT_EQ(payment, 7);
    // A stored payment of 0 returns false, yet the output is still written: the 7 from the call
    // before becomes 0.
    EXPECT_FALSE(departments.GetDefaultPaymentById(2, payment));
    EXPECT_EQ(payment, 0);
    EXPECT_TRUE(departments.GetDefaultPaymentById(1, payment));
    EXPECT_EQ(payment, 7);
    EXPECT_EQ(departments.GetFieldValue(2, QStringLiteral("Name")).ToString(), QStringLiteral("Kitchen"));
    // GetDepartmentList runs over the rows and must put the cursor back, so it is moved to the
    // second row first and checked there afterwards. The list keeps the stored case, hence "1b".
    departments.FindPKDepartmentNumber(2);
    EXPECT_EQ(departments.GetDepartmentList(), QStringLiteral("1b"));
    EXPECT_EQ(departments.Properties()->PK_Department(), 2);

    // On an object that was never opened, the finds and field reads report nothing found instead
    // of opening it. GetPK_Department still resolves a number and leaves the object closed.
    TDepartmentFX closed;
    EXPECT_FALSE(closed.FindByHotel(1, 1));
    EXPECT_TRUE(closed.GetFieldValue(1, QStringLiteral("Name")).IsNull());
    int32_t key = 0;
    EXPECT_TRUE(closed.GetPK_Department(u'b', key));
    EXPECT_EQ(key, 2);
    EXPECT_FALSE(closed.Active());
    EXPECT_FALSE(closed.GetPK_Department(u'Q', key));

    TDepartmentFX query;
    query.Open();
    EXPECT_TRUE(query.FindName(QStringLiteral("kitchen")));
    EXPECT_EQ(query.Properties()->PK_Department(), 2);
}

TEST_F(DepartmentFXTest, DefaultAutoChargeDepartment)
{
    // Three departments charge automatically. Key 3 wins without a given hotel because the lowest
    // hotel comes first and then the lowest number: hotel 1 with number 2 beats hotel 1 with 3 and
    // hotel 2 with 1. Key 4 would win but has the flag off.
    Department(1, QStringLiteral("1"), 2, QStringLiteral("a"), QStringLiteral("Autocharge"), QStringLiteral("1"));
    Department(2, QStringLiteral("3"), 1, QStringLiteral("b"), QStringLiteral("Autocharge"), QStringLiteral("1"));
    Department(3, QStringLiteral("2"), 1, QStringLiteral("c"), QStringLiteral("Autocharge"), QStringLiteral("1"));
    Department(4, QStringLiteral("1"), 1, QStringLiteral("d"), QStringLiteral("Autocharge"), QStringLiteral("0"));
    // The argument works both ways: -1 asks for any hotel and is overwritten with the hotel found,
    // while a given hotel limits the search.
    int32_t hotel = -1;
    EXPECT_EQ(TDepartmentFX::GetDefaultAutoChargeDepartment(hotel), 3);
    EXPECT_EQ(hotel, 1);
    hotel = 2;
    EXPECT_EQ(TDepartmentFX::GetDefaultAutoChargeDepartment(hotel), 1);
    EXPECT_EQ(hotel, 2);
    // With no candidate left the result is -1 and the hotel argument keeps its value.
    m_database.Execute(QStringLiteral("UPDATE Departments SET Autocharge = 0"));
    hotel = -1;
    EXPECT_EQ(TDepartmentFX::GetDefaultAutoChargeDepartment(hotel), -1);
    EXPECT_EQ(hotel, -1);
}

TEST_F(DepartmentFXTest, PropertiesWithDefaultsForAnAbsentColumn)
{
    // The list mixes blanks, a non-number and several numbers. Six entries leave three folio
    // types, so entries that give no type are skipped without spoiling the rest.
    Department(1, QStringLiteral("1"), 1, QStringLiteral("a"), QStringLiteral("BillPrintCorrOnlyTypes, BarWareWidth"),
               QStringLiteral("'1, 3,x,8,0,7', NULL"));
    // A blank department number must read as a null character, not as a space.
    Department(2, QStringLiteral(" "), 1, QStringLiteral("b"), QStringLiteral("BarWareWidth"), QStringLiteral("4"));
    TDepartmentFX all;
    all.Open();
    ASSERT_TRUE(all.Locate(QStringLiteral("PK_Department"), 1));
    EXPECT_EQ(all.BarWareWidth(), 1);
    EXPECT_EQ(all.BillPrintCorrOnlyTypeSet(),
              (TFolioTypeSet{TFolioType::ftSales, TFolioType::ftRoom, TFolioType::ftInvalidReservation}));
    EXPECT_EQ(all.DepartmentNumber(), u'1');
    ASSERT_TRUE(all.Locate(QStringLiteral("PK_Department"), 2));
    EXPECT_EQ(all.BarWareWidth(), 4);
    EXPECT_EQ(all.DepartmentNumber(), QChar());

    // This selection fetches just key, name and hotel, so the getters meet absent columns. Widths
    // then give -1, flags false and the type set is empty, whereas a column that is present but
    // NULL gave a width of 1 above.
    TDepartmentFX login;
    login.SelectLoginDepartments();
    login.Open();
    EXPECT_EQ(login.BarWareWidth(), -1);
    EXPECT_EQ(login.BarPaymentWidth(), -1);
    EXPECT_FALSE(login.BarWareColorBg());
    EXPECT_FALSE(login.LoginByPin());
    EXPECT_FALSE(login.EnterGuestCountAtCheckin());
    EXPECT_EQ(login.BillPrintCorrOnlyTypeSet(), TFolioTypeSet());

    // Here the statement itself replaces a NULL width with 1 through ISNULL, so the editor sees
    // the same default as the getter gives.
    TDepartmentFX edit;
    edit.SelectEdit();
    edit.Open();
    ASSERT_TRUE(edit.Locate(QStringLiteral("PK_Department"), 1));
    EXPECT_EQ(edit.BarWareWidth(), 1);
}

TEST_F(DepartmentFXTest, RefreshOrderLeavesEditsPendingAndAllIsComputedOnce)
{
    Department(1, QStringLiteral("2"), 1);
    Department(2, QStringLiteral("1"), 1);
    Department(3, QStringLiteral("a"), 2);
    TDepartmentFX departments;
    departments.OrderByDepartmentNumber(true);
    departments.Client()->Open();
    // Unlike GetDepartmentList, All returns upper-case numbers: the stored "a" appears as A.
    EXPECT_EQ(departments.All(), QStringLiteral("12A"));

    // RefreshOrder takes the hotels from a dataset, here one built in memory with just the hotel
    // number. Hotel 3 has no departments and must cause no trouble.
    TClientDataSet hotels;
    hotels.FieldDefs().Add(QStringLiteral("HotelNumber"), TFieldType::ftInteger);
    hotels.CreateDataSet();
    for (int hotel : {1, 2, 3}) {
        hotels.Append();
        hotels.FieldByName(QStringLiteral("HotelNumber"))->SetAsInteger(hotel);
        hotels.Post();
    }
    // Numbering restarts in each hotel and follows the department number: 1 and 2 in hotel 1 get 1
    // and 2, "a" in hotel 2 gets 1. The values stay in the client's change log, so the table still
    // holds NULL until someone applies the updates.
    departments.RefreshOrder(hotels);
    EXPECT_GT(departments.Client()->ChangeCount(), 0);
    EXPECT_EQ(Column(*departments.Client(), QStringLiteral("SortNumber")), (QStringList{"1", "2", "1"}));
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT COUNT(*) FROM Departments WHERE SortNumber IS NOT NULL")),
              QStringList{"0"});

    // With the table emptied and the client reopened, All still returns its first result because
    // the object keeps it. MatchCount looks at the current rows and finds none.
    m_database.Execute(QStringLiteral("DELETE FROM Departments"));
    departments.Client()->Close();
    departments.Client()->Open();
    EXPECT_EQ(departments.All(), QStringLiteral("12A"));
    EXPECT_EQ(departments.MatchCount(QStringLiteral("HotelNumber"), 1), 0);
}

TEST_F(DepartmentFXTest, StatementTexts)
{
    // Lines are compared exactly, including tabs, double blanks and trailing blanks. Empty
    // selectLines mean that the method sets no select text and the default statement remains.
    // Hotel lists lose their blanks, so "1, 2" becomes IN (1,2), and an empty list adds no hotel
    // condition.
    const struct
    {
        const char *name;
        std::function<void(TDepartmentFX &)> select;
        QStringList selectLines;
        QStringList whereLines;
    } cases[] = {
        {"SelectLoginDepartments", [](TDepartmentFX &q) { q.SelectLoginDepartments(); },
         {"/*TDepartmentFX.SelectLoginDepartments*/", "SELECT PK_Department, Name, HotelNumber FROM Departments WITH (NOLOCK) "},
         {"AND IsNull(Departments.MarkAsDeleted, 0) = 0"}},
        {"SelectWithHotels", [](TDepartmentFX &q) { q.SelectWithHotels(QStringLiteral("1, 2"), true); },
         {"SELECT CAST(0 AS BIT) AS Checked, Departments.*, CustomerNumber, Customer.LastName AS HotelName FROM "
          "Departments WITH (NOLOCK) ",
          "  LEFT JOIN Customer WITH (NOLOCK)  ON Departments.HotelNumber = Customer.HotelNumber"},
         {"AND IsNull(Departments.MarkAsDeleted, 0) = 0", "AND ISNULL(Customer.MarkAsDeleted, 0) = 0",
          "AND Departments.HotelNumber IN (1,2)", "AND (Customer.HotelNumber>0 OR Customer.LocalHotel=1)"}},
        {"SelectWithChecked", [](TDepartmentFX &q) { q.SelectWithChecked(QStringLiteral("3")); },
         {"/*TWareGroupsDepartmentsXtabFX.SelectForDepartmentSelect*/SELECT CAST(0 AS Bit) AS Selected, PK_Department,",
          "DepartmentNumber, Name, Customer.LastName AS HotelName", "FROM Departments WITH (NOLOCK)",
          "INNER JOIN Customer WITH (NOLOCK) ON Customer.HotelNumber = Departments.HotelNumber",
          "  AND ISNULL(Customer.MarkAsDeleted, 0) = 0", "  AND Customer.CustomerTypeNUmber = 7"},
         {"AND Departments.HotelNumber IN (3)"}},
        {"SelectWithUserIdNumber", [](TDepartmentFX &q) { q.SelectWithUserIdNumber(5); },
         {},
         {"AND PK_Department IN (SELECT FK_Department FROM PersonelDepartmentsXtab WITH (NOLOCK) WHERE UserIdNumber=5)"}},
        {"SelectEdit", [](TDepartmentFX &q) { q.SelectEdit(); },
         {"/*TDepartmentFX.SelectEdit*/SELECT DepartmentNumber, Name,\tMarkAsDeleted, SortNumber, Internal, "
          "HotelNumber,\tTechnical,",
          "PK_Department,\tDefaultPayment,\tForceOnCashierID,\tUseQuickLogin, QuickUserChange, OneClickPosting, "
          "TransferID,",
          "ExportDepartment, PMIDepartment, QuickUserChangeKestrane, Autocharge, BigWareListRowCount, "
          "BigWareListAsDefault,",
          "BillPrintCorrOnlyTypes, OneClickPayment,\tQuickLoginTablet, QuickUserChangeTablet, "
          "QuickUserChangeKestraneTablet,",
          "PinpadLogin, EnterGuestCountAtCheckin, NoteOnFolioOpen, BarWareColorBg, BarPaymentWidth,",
          "ISNULL(BarWareWidth,  1) AS BarWareWidth", "FROM Departments WITH (NOLOCK) "},
         {}},
        {"SelectLast", [](TDepartmentFX &q) { q.SelectLast(); }, {"SELECT TOP 1 * FROM Departments WITH (NOLOCK) "}, {}},
        {"SelectUserRelated", [](TDepartmentFX &q) { q.SelectUserRelated(6); },
         {"SELECT * FROM Departments WITH (NOLOCK) ",
          "INNER JOIN PersonelDepartmentsXTab  WITH (NOLOCK) ON Departments.PK_Department = "
          "PersonelDepartmentsXTab.FK_Department",
          "AND PersonelDepartmentsXTab.UserIDNumber = 6"},
         {}},
        {"SelectWithWareDepartments", [](TDepartmentFX &q) { q.SelectWithWareDepartments(12); },
         {},
         {"AND PK_Department IN (SELECT FK_Department FROM WareDepartmentsXtab WITH (NOLOCK) WHERE Type = 1 AND "
          "WareNumber=12)"}},
        {"SelectForHotel", [](TDepartmentFX &q) { q.SelectForHotel(QStringLiteral("3,4")); }, {},
         {"AND Departments.HotelNumber IN (3,4)"}},
        {"SelectForHotel empty", [](TDepartmentFX &q) { q.SelectForHotel(QString()); }, {}, {}},
        {"Select4Kestrane", [](TDepartmentFX &q) { q.Select4Kestrane(QString(), false); },
         {"SELECT CAST(0 AS BIT) AS Checked, Departments.*, CustomerNumber, Customer.LastName AS HotelName FROM "
          "Departments WITH (NOLOCK) ",
          "  LEFT JOIN Customer WITH (NOLOCK)  ON Departments.HotelNumber = Customer.HotelNumber"},
         {"AND (Customer.HotelNumber>0 OR Customer.LocalHotel=1)", "  AND Departments.Pk_Department IN (",
          "    SELECT DISTINCT PDX.FK_Department FROM PersonelDepartmentsXtab PDX WITH (NOLOCK)",
          "      INNER JOIN Personel P WITH (NOLOCK) ON P.UserIDNumber = PDX.UserIDNumber",
          "    WHERE P.UserTypeNumber = 1)"}},
    };
    for (const auto &c : cases) {
        // A fresh query per case keeps lines of the preceding selection out of the comparison.
        TDepartmentFX query;
        c.select(query);
        EXPECT_EQ(query.SelectSQL().ToStringList(), c.selectLines) << c.name;
        EXPECT_EQ(query.WhereSQL().ToStringList(), c.whereLines) << c.name;
    }

    TDepartmentFX ordered;
    ordered.OrderByDepartmentNumber(true);
    EXPECT_EQ(ordered.OrderBySQL(), QStringLiteral("ORDER BY DepartmentNumber"));
    // Passing false removes the order again instead of leaving the earlier one.
    ordered.OrderByDepartmentNumber(false);
    EXPECT_EQ(ordered.OrderBySQL(), QString());

    // The restriction of HotelNumbers, as the open adds it.
    TDepartmentFX restricted;
    restricted.SetHotelNumbers(QStringLiteral(" 1, 2"));
    // The condition is read after opening because the open is what adds it. Its wording differs in
    // case from the one SelectForHotel writes.
    restricted.Open();
    EXPECT_EQ(restricted.WhereSQL().ToStringList(), QStringList{"And Departments.HotelNumber in (1,2)"});

    Department(1, QStringLiteral("1"), 1);
    // Clearing first makes the last entry belong to the call under test, whose result does not
    // matter here. The assertion on a non-empty trace must precede last(), which may not be called
    // on an empty list.
    Trace().Clear();
    TDepartmentFX::PKDepartmentStrList(QStringLiteral("1"));
    ASSERT_FALSE(Trace().Entries().isEmpty());
    EXPECT_TRUE(Trace().Entries().last().text.startsWith(
        QStringLiteral("/*TBaseQuery.PKDepartmentStrList*/ SELECT PK_Department FROM Departments WITH (NOLOCK)")))
        << qPrintable(Trace().Entries().last().text);
    Trace().Clear();
    TDepartmentFX::IsDepartmentInHotel(QStringLiteral("1"), 1);
    ASSERT_FALSE(Trace().Entries().isEmpty());
    // The branch for a NULL hotel number is what lets a department without a hotel match any hotel
    // in KeyLookups.
    EXPECT_TRUE(Trace().Entries().last().text.contains(
        QStringLiteral("WHERE Departmentnumber = :pDepartmentnumber AND ((HotelNumber = :pHotelNumber) OR (HotelNumber IS "
                       "NULL))")));
}

} // namespace
