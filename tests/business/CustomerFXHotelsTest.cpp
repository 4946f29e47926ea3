/*
 * Runs the hotel selections, lookups and shared hotel lists of TCustomerFX against a real test
 * database and compares rows, return values and statement texts. The fixture puts a settings
 * service and a login held in memory in place, then starts the unit, and takes all of it down in
 * the opposite order. Tests insert customers, user links and reservations with plain SQL and then
 * call the code under test. The shared list stays loaded between calls, so a test that changes
 * rows or the sort setting after the first use has to call ResetSharedHotels before it can see the
 * change. Checks on statements clear the connection's trace just before the call they look at.
 */
#include "business/CustomerFX.h"
#include "business/HotelList.h"
#include "business/HotelSetupTX.h"
#include "business/LoginState.h"

#include "schema/OrvantaFX.h"
#include "schema/TableDef.h"
#include "schema/tables/CustomerDef.h"
#include "platform/data/Field.h"

#include "platform/core/StringList.h"
#include "platform/core/Units.h"
#include "platform/sql/StatementTrace.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QMap>

#include <functional>
#include <memory>
#include <mutex>

namespace {

// Settings kept in memory, every hotel's value under its customer number.
class TMemorySettings : public IHotelSetupService
{
public:
    // The options are ignored and there is no fallback from one customer number to another: a pair
    // that was not stored gives a null string.
    QString GetSetting(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet) override
    {
        return Values.value({ASetting, ACustomerNumber});
    }
    // Notes the customer number before storing the value, so Written shows which hotels a write
    // reached and in which order. The state is ignored, so a rollback would not undo the value,
    // and the result is true for every call.
    bool SetSetting(TXState, TSetting ASetting, const QString &AKeyValue, int32_t ACustomerNumber, const QString &,
                    const QString &) override
    {
        Written << ACustomerNumber;
        Values[{ASetting, ACustomerNumber}] = AKeyValue;
        return true;
    }
    void CacheClear(bool) override {}
    // Date and date-time give the same fixed midnight, which keeps results that depend on today
    // the same from run to run.
    TDateTime SystemDate() override { return Date; }
    TDateTime SystemDateTime() override { return Date; }
    void SystemDateReload() override {}

    // The tests keep the sort order and the travel agent master under customer number 0, and the
    // master's value is itself a customer number.
    QMap<QPair<TSetting, int32_t>, QString> Values;
    // Grows with each write and keeps duplicates; a test that looks at a second walk has to clear
    // it first.
    QList<int32_t> Written;
    // BlockDeletion compares arrivals with this day, and its expected statement text contains it
    // as '20260317', so changing it means changing those cases too.
    TDateTime Date = EncodeDate(2026, 3, 17);
};

// A login whose user the test signs in and out; the sign-in offer signs in OfferedUser when
// it is set.
class TTestLogin : public ILoginState
{
public:
    TLoginState LoginState() const override { return State; }
    // CriticalRead gets the lock, the login, an offer to sign in, a description for its error and
    // the actual read. While nobody is signed in it runs the offer; if that signs a user in, the
    // read goes on with the new UserId, otherwise an exception is thrown.
    int32_t UserIDNumber() override
    {
        return CriticalRead(Lock, *this, [this] { ++Offers; if (OfferedUser >= 0) SignIn(OfferedUser); },
                            UserIDNumberDescription, [this] { return UserId; });
    }
    void SignIn(int32_t AUser)
    {
        State = TLoginState::lsLoggedIn;
        UserId = AUser;
    }
    // UserId keeps its old value, so the state alone tells that nobody is signed in.
    void SignOut() { State = TLoginState::lsNotLoggedIn; }

    TLoginState State = TLoginState::lsNotLoggedIn;
    int32_t UserId = -1;
    // Values from 0 up are users; -1 makes the offer count itself and sign nobody in.
    int32_t OfferedUser = -1;
    int Offers = 0;
    // Recursive, so the thread that holds the lock can take it again without blocking itself.
    std::recursive_mutex Lock;
};

// Passed to the base fixture; the list covers the seven tables that the INSERT statements of these
// tests fill.
QStringList HotelTables()
{
    return {QStringLiteral("Customer"),         QStringLiteral("PersonelHotelXTab"),
            QStringLiteral("ReservationMain"),  QStringLiteral("Reservations"),
            QStringLiteral("Location"),         QStringLiteral("LocationCustomerXTab"),
            QStringLiteral("CustomerFieldsPerHotel")};
}

// The hotels of an installation in a real database, with the settings and the login in memory
// and the customer records' unit started (it installs the hotel list).
class CustomerFXHotelsTest : public TestDatabaseFixture
{
protected:
    // The settings and the login have to be in place before Initialize, so that the unit's start
    // code already finds them. Their addresses are valid here because members are constructed
    // before the constructor's body runs.
    CustomerFXHotelsTest() : TestDatabaseFixture(HotelTables())
    {
        THotelSetupTX::SetService(&m_settings);
        SetLoginState(&m_login);
        m_units.Add<CustomerFX::TUnitController>(QStringLiteral("CustomerFX"));
        m_units.Initialize();
    }
    // The shared lists are held outside the fixture, so they are dropped here; otherwise the next
    // test could be served hotels read from this test's rows.
    ~CustomerFXHotelsTest() override
    {
        TCustomerFX::ResetSharedHotels();
        // The list for the signed-in user is found by its component name. If a test never asked
        // for it, the search gives null and the delete does nothing.
        delete GetNexus()->FindComponent(QStringLiteral("TCustomerFX_SharedHotelsLogin"));
        m_units.Finalize();
        // Both services point at members of this fixture, which are destroyed after this body.
        // They are taken out after Finalize, so that the unit can still use them while it stops.
        SetLoginState(nullptr);
        THotelSetupTX::SetService(nullptr);
    }

    // A customer row; a hotel number of -1 and a flag of -1 are written as null.
    void Customer(int32_t ANumber, int32_t AHotelNumber, const QString &ALastName, int32_t AType = 7,
                  int32_t ALocalHotel = 0, int32_t ADeleted = 0, const QString &AFirstName = QString())
    {
        // The result goes into the statement without quotes, so that NULL is the keyword and not a
        // text.
        const auto value = [](int32_t AValue) { return AValue < 0 ? QStringLiteral("NULL") : QString::number(AValue); };
        // Three columns are derived from the number: customer 101 gets company number ' DK101 '
        // with a space on each side, DIBSHotelID 1101 and GlobalGiftTokenHotelId 2101. The lookup
        // tests count on these values. Names are placed between the quotes as they are, so they
        // must not contain an apostrophe.
        m_database.Execute(QStringLiteral("INSERT INTO Customer (CustomerNumber, HotelNumber, LASTNAME, FIRSTNAME, "
                                          "CustomerTypeNumber, LocalHotel, MARKASDELETED, COMPANYNUMBER, DIBSHotelID, "
                                          "GlobalGiftTokenHotelId) VALUES (%1, %2, '%3', '%4', %5, %6, %7, ' DK%1 ', "
                                          "%1 + 1000, %1 + 2000)")
                               .arg(ANumber)
                               .arg(value(AHotelNumber), ALastName, AFirstName)
                               .arg(AType)
                               .arg(value(ALocalHotel), value(ADeleted)));
    }
    // Three hotels: 101 (hotel 3, "Cedar"), 102 (hotel 5, "Birch"), 103 (hotel 9, "Aspen").
    void ThreeHotels()
    {
        // Number order is 3, 5, 9 and name order is Aspen, Birch, Cedar, exactly the reverse, so a
        // check on the row order can tell the two sort orders apart.
        Customer(101, 3, QStringLiteral("Cedar"));
        Customer(102, 5, QStringLiteral("Birch"));
        Customer(103, 9, QStringLiteral("Aspen"));
    }
    // The link takes the hotel's customer number, not its hotel number: LinkUser(1, 101) gives
    // user 1 hotel 3.
    void LinkUser(int32_t AUser, int32_t AHotelCustomer)
    {
        m_database.Execute(QStringLiteral("INSERT INTO PersonelHotelXTab (FK_UserIdNumber, FK_HotelCustomerNumber) "
                                          "VALUES (%1, %2)")
                               .arg(AUser)
                               .arg(AHotelCustomer));
    }

    // Starts at the first record whatever the current position is and leaves the cursor at the
    // end, so a caller that needs a certain record has to locate it again. Values are read as
    // text, which lets one helper compare numbers, flags and names.
    static QStringList Column(TDataSet &AData, const QString &AFieldName)
    {
        QStringList values;
        for (AData.First(); !AData.Eof(); AData.Next())
            values << AData.FieldByName(AFieldName)->AsString();
        return values;
    }
    // Opens the query itself; the selection and the ordering have to be set before the call.
    static QStringList Rows(TCustomerFX &AQuery, const QString &AFieldName = QStringLiteral("CustomerNumber"))
    {
        AQuery.Open();
        return Column(*AQuery.ActiveDataset(), AFieldName);
    }
    // Entries pile up until Clear is called, including those of earlier steps in the same test.
    static StatementTrace &Trace() { return TXState::GetDefaultState()->SQLConnection()->Trace(); }
    static QStringList Statements()
    {
        QStringList texts;
        // One line per line of the statement, without the line end after the last.
        for (const TraceEntry &entry : Trace().Entries()) {
            // Line ends are unified first, so that the loop below also removes a closing "\r\n" in
            // full: "A\r\nB\r\n" becomes "A\nB".
            QString text = entry.text;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            while (text.endsWith(u'\n'))
                text.chop(1);
            texts << text;
        }
        return texts;
    }

    // Members are destroyed in reverse order, so the units go before the login and the settings
    // they work with.
    TMemorySettings m_settings;
    TTestLogin m_login;
    TUnitList m_units;
};

// Checks the rule through the shared list and three selections. The shared list and
// SelectHotelsOnly also demand customer type 7, while the basic and extended selections do not;
// that is why row 6, a type 2 row with hotel number 8, appears in those two alone.
TEST_F(CustomerFXHotelsTest, HotelRuleDecidesWhichRowsAreHotels)
{
    // type 7 with hotel number 0: a hotel only as the local hotel; deleted 1 never; null and 0
    // both not deleted; a non-hotel row with a hotel number only in the basics.
    Customer(1, 0, QStringLiteral("NoNumberNotLocal"));
    Customer(2, 0, QStringLiteral("LocalWithoutNumber"), 7, 1);
    Customer(3, 4, QStringLiteral("Deleted"), 7, 0, 1);
    Customer(4, 6, QStringLiteral("DeletedNull"), 7, 0, -1);
    Customer(5, 7, QStringLiteral("DeletedZero"), 7, 0, 0);
    Customer(6, 8, QStringLiteral("Company"), 2);
    Customer(7, -1, QStringLiteral("NullNumber"));

    // Stored before the first use of the shared list, because the order is fixed when the list is
    // built. Order "0" sorts by hotel number, so customers 2, 4 and 5 come as hotels 0, 6 and 7.
    m_settings.Values[{TSetting::hsSortHotelList, 0}] = QStringLiteral("0");
    EXPECT_EQ(Column(*TCustomerFX::SharedHotels()->Client(), QStringLiteral("CustomerNumber")),
              (QStringList{"2", "4", "5"}));

    TCustomerFX only;
    only.SelectHotelsOnly();
    only.OrderByHotelNumber();
    EXPECT_EQ(Rows(only), (QStringList{"2", "4", "5"}));

    TCustomerFX basics;
    basics.SelectHotelBasics();
    QStringList basicRows = Rows(basics);
    // The basic selection has no ORDER BY, so the rows are sorted here before they are compared.
    basicRows.sort();
    EXPECT_EQ(basicRows, (QStringList{"2", "4", "5", "6"}));

    // The hotel's own numbers live in a column the schema object does not describe.
    m_database.Execute(QStringLiteral("ALTER TABLE CustomerFieldsPerHotel ADD AllotmentNumber1 INT"));
    // Both rows are for hotel number 6. Customer 4 has that number, so its values 12 and 13 are
    // found. Customer 5 has hotel number 7, so its row must not match although the customer number
    // does.
    m_database.Execute(QStringLiteral("INSERT INTO CustomerFieldsPerHotel (CustomerNumber, HotelNumber, AllotmentNumber1, "
                                      "OvernightProductNumber6) VALUES (4, 6, 12, 13), (5, 6, 14, 15)"));
    TCustomerFX extended;
    extended.SelectHotelsExtended();
    QStringList extendedRows = Rows(extended);
    extendedRows.sort();
    EXPECT_EQ(extendedRows, (QStringList{"2", "4", "5", "6"}));
    ASSERT_TRUE(extended.LocateById(4));
    EXPECT_EQ(extended.ActiveDataset()->FieldByName(QStringLiteral("AllotmentNumber1"))->AsInteger(), 12);
    // The selection returns OvernightProductNumber6 under another field name; the 13 shows that
    // the right column was mapped.
    EXPECT_EQ(extended.ActiveDataset()->FieldByName(QStringLiteral("InternetOvernightProductNumber"))->AsInteger(), 13);
    ASSERT_TRUE(extended.LocateById(5));
    // The customer still appears without a matching row, and the number reads as 0, not as the 14
    // stored for hotel 6.
    EXPECT_EQ(extended.ActiveDataset()->FieldByName(QStringLiteral("AllotmentNumber1"))->AsInteger(), 0);

    // The existence check ignores type, deletion and the local flag: 4 belongs to a deleted row
    // and 8 to a company. -1 is found because a null hotel number is compared as -1, which row 7
    // has.
    const struct
    {
        int32_t hotelNumber;
        bool exists;
    } exists[] = {{4, true}, {6, true}, {8, true}, {0, true}, {-1, true}, {99, false}};
    for (const auto &c : exists)
        EXPECT_EQ(TCustomerFX::HotelNumberExists(c.hotelNumber), c.exists) << c.hotelNumber;
}

TEST_F(CustomerFXHotelsTest, SharedHotelsFollowsTheSortSetting)
{
    ThreeHotels();
    // "0" sorts by hotel number, "1" by last name and "2" leaves the ORDER BY out. Without it the
    // database promises no order, so that case checks just the number of rows.
    const struct
    {
        const char *setting;
        QStringList order;
        bool orderBy;
    } cases[] = {
        {"0", {"101", "102", "103"}, true},
        {"1", {"103", "102", "101"}, true},
        {"2", {}, false},
    };
    for (const auto &c : cases) {
        m_settings.Values[{TSetting::hsSortHotelList, 0}] = QString::fromLatin1(c.setting);
        // A list that is already loaded would keep the order of the previous case.
        TCustomerFX::ResetSharedHotels();
        // Cleared after the reset, so that the trace holds what building the new list sends.
        Trace().Clear();
        QStringList rows = Column(*TCustomerFX::SharedHotels()->Client(), QStringLiteral("CustomerNumber"));
        const QString statement = Statements().join(u'\n');
        EXPECT_EQ(statement.contains(QStringLiteral("ORDER BY")), c.orderBy) << c.setting << qPrintable(statement);
        if (c.orderBy)
            EXPECT_EQ(rows, c.order) << c.setting;
        else
            EXPECT_EQ(rows.size(), 3) << c.setting;
    }
}

TEST_F(CustomerFXHotelsTest, LookupsReadTheLoadedListWithoutAStatement)
{
    ThreeHotels();
    // Loads the list up front; its statement is then cleared away, and the empty trace at the end
    // proves that no lookup went to the database.
    TCustomerFX::SharedHotels();
    Trace().Clear();

    int32_t value = 0;
    EXPECT_TRUE(TCustomerFX::GetCustomerNumberFromHotelNumber(5, value));
    EXPECT_EQ(value, 102);
    // A miss overwrites the 102 from the call before with -1, so an old value cannot be taken for
    // a result.
    EXPECT_FALSE(TCustomerFX::GetCustomerNumberFromHotelNumber(4, value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(TCustomerFX::GetHotelNumberFromCustomerNumber(103, value));
    EXPECT_EQ(value, 9);
    EXPECT_FALSE(TCustomerFX::GetHotelNumberFromCustomerNumber(1, value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(TCustomerFX::GetDIBSHotelIDFromHotelNumber(3, value));
    // Customer 101 has hotel number 3, and its DIBSHotelID was written as 101 + 1000.
    EXPECT_EQ(value, 1101);
    EXPECT_FALSE(TCustomerFX::GetDIBSHotelIDFromHotelNumber(77, value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(TCustomerFX::GetLocalGiftTokenNumberFromHotelNumber(9, value));
    // Hotel number 9 is customer 103, so the number is 103 + 2000.
    EXPECT_EQ(value, 2103);
    EXPECT_EQ(TCustomerFX::GetHotelNameFromHotelNumber(5), QStringLiteral("Birch"));
    EXPECT_EQ(TCustomerFX::GetHotelNameFromHotelNumber(6), QString());
    TCustomerFX any;
    // The instance has no selection and is not opened. The number was stored as ' DK101 ' and
    // comes back without the spaces.
    EXPECT_EQ(any.LookupHotelOrgNoByCustomerNumber(101), QStringLiteral("DK101"));
    EXPECT_EQ(any.LookupHotelOrgNoByCustomerNumber(1), QString());
    EXPECT_EQ(TCustomerFX::GetCustomerNumbersFromHotelNumbers(QStringLiteral("3, 5, 9")),
              QStringLiteral("101,102,103"));
    EXPECT_TRUE(Trace().Entries().isEmpty()) << qPrintable(Statements().join(u'\n'));
}

TEST_F(CustomerFXHotelsTest, ListTranslationsSkipUnknownNumbersAndRefuseText)
{
    ThreeHotels();
    // The result follows the order of the input, not that of the list: "103 ,101" gives "9,3".
    // Spaces around items are dropped, unknown numbers are skipped, and an input without a known
    // number gives an empty text.
    const struct
    {
        const char *input;
        bool toCustomers;
        const char *expected;
    } cases[] = {
        {"3, 5, 9", true, "101,102,103"},
        {"3, 4, 9", true, "101,103"},
        {"4, 3", true, "101"},
        {"4", true, ""},
        {"", true, ""},
        {"103 ,101", false, "9,3"},
        {"", false, ""},
        {"999", false, ""},
    };
    for (const auto &c : cases) {
        const QString input = QString::fromLatin1(c.input);
        // QString treats a null and an empty text as equal, so the empty cases do not tell which
        // of the two is returned.
        EXPECT_EQ(c.toCustomers ? TCustomerFX::GetCustomerNumbersFromHotelNumbers(input)
                                : TCustomerFX::GetHotelNumbersFromCustomerNumbers(input),
                  QString::fromLatin1(c.expected))
            << c.input;
    }
    // One item that is no number fails the whole call, even after a valid one. An empty item
    // between two commas counts as such an item, although a completely empty input is accepted.
    EXPECT_THROW(TCustomerFX::GetCustomerNumbersFromHotelNumbers(QStringLiteral("3,x")), Exception);
    EXPECT_THROW(TCustomerFX::GetHotelNumbersFromCustomerNumbers(QStringLiteral("101,,102")), Exception);
}

TEST_F(CustomerFXHotelsTest, ResetSharedHotelsReadsTheTableAgainAndAFailedBuildIsRetried)
{
    ThreeHotels();
    // Without the settings the first build fails and leaves nothing behind.
    THotelSetupTX::SetService(nullptr);
    EXPECT_THROW(TCustomerFX::SharedHotels(), Exception);
    // A half-built list left under this name could be found by the next call and served as if it
    // were complete.
    EXPECT_EQ(GetNexus()->FindComponent(QStringLiteral("TCustomerFX_SharedHotels")), nullptr);
    THotelSetupTX::SetService(&m_settings);
    EXPECT_EQ(TCustomerFX::SharedHotels()->Client()->RecordCount(), 3);

    // The row is in the table, but the loaded list stays at three until the reset; the next use
    // then reads four.
    Customer(104, 11, QStringLiteral("Elm"));
    EXPECT_EQ(TCustomerFX::SharedHotels()->Client()->RecordCount(), 3);
    TCustomerFX::ResetSharedHotels();
    EXPECT_EQ(TCustomerFX::SharedHotels()->Client()->RecordCount(), 4);
}

TEST_F(CustomerFXHotelsTest, SharedHotelsLoginServesTheUserSignedInNow)
{
    ThreeHotels();
    LinkUser(1, 101);
    LinkUser(2, 102);
    LinkUser(2, 103);

    m_login.SignIn(1);
    EXPECT_EQ(Column(*TCustomerFX::SharedHotelsLogin()->Client(), QStringLiteral("CustomerNumber")),
              (QStringList{"101"}));
    // No reset comes between the two users: the list has to notice the change of user by itself.
    m_login.SignIn(2);
    QStringList second = Column(*TCustomerFX::SharedHotelsLogin()->Client(), QStringLiteral("CustomerNumber"));
    // No sort setting is stored in this test, so the order of the two rows is not part of the
    // check.
    second.sort();
    EXPECT_EQ(second, (QStringList{"102", "103"}));

    // After a logout the read offers the sign-in and raises the login's error.
    m_login.SignOut();
    EXPECT_EQ(MessageOf([] { TCustomerFX::SharedHotelsLogin(); }),
              QStringLiteral("Trying to read critical property UserID number value while not logged in."));
    // The failed read offered the sign-in exactly once before it raised the error.
    EXPECT_EQ(m_login.Offers, 1);
    // The offer signs user 1 in: the list is built for that user.
    m_login.OfferedUser = 1;
    EXPECT_EQ(Column(*TCustomerFX::SharedHotelsLogin()->Client(), QStringLiteral("CustomerNumber")),
              (QStringList{"101"}));
}

TEST_F(CustomerFXHotelsTest, ShowAllInHotelListNeedsEveryHotelAndMoreThanOne)
{
    Customer(101, 3, QStringLiteral("Cedar"));
    LinkUser(1, 101);
    m_login.SignIn(1);
    // User 1 has every hotel there is, but with a single hotel there is nothing to sum up in an
    // "all" entry.
    EXPECT_FALSE(TCustomerFX::ShowAllInHotelList());

    Customer(102, 5, QStringLiteral("Birch"));
    // Needed for the second hotel to count. User 1 now has one hotel of two, which again gives
    // false; user 2 below has both.
    TCustomerFX::ResetSharedHotels();
    EXPECT_FALSE(TCustomerFX::ShowAllInHotelList());
    LinkUser(2, 101);
    LinkUser(2, 102);
    m_login.SignIn(2);
    EXPECT_TRUE(TCustomerFX::ShowAllInHotelList());

    // InsertAllItem posts "<All>" into the instance it is called on.
    TCustomerFX list;
    list.SelectHotelsOnly();
    list.OrderByHotelNumber();
    // InsertAllItem posts a record into the client data, so that has to be open first.
    list.Client()->Open();
    list.InsertAllItem();
    // The item comes out in front of the hotels, which stay in hotel number order.
    EXPECT_EQ(Column(*list.Client(), QStringLiteral("LASTNAME")), (QStringList{"<All>", "Cedar", "Birch"}));
}

TEST_F(CustomerFXHotelsTest, CreateCheckedHotelDatasetChecksTheListedHotels)
{
    ThreeHotels();
    // Fixes the row order, since the expected columns are compared position by position.
    m_settings.Values[{TSetting::hsSortHotelList, 0}] = QStringLiteral("0");
    LinkUser(1, 102);
    m_login.SignIn(1);
    // With all set, each hotel is listed, and the 2 in "2,3" is ignored because no hotel has it.
    // Without it, the rows are limited to the hotels of the signed-in user: user 1 has hotel 5, so
    // the list "3" adds no row and checks none.
    const struct
    {
        const char *list;
        bool all;
        QStringList hotels;
        QStringList checked;
    } cases[] = {
        {"", true, {"3", "5", "9"}, {"0", "0", "0"}},
        {"2,3", true, {"3", "5", "9"}, {"1", "0", "0"}},
        {"3,9", true, {"3", "5", "9"}, {"1", "0", "1"}},
        {"5", false, {"5"}, {"1"}},
        {"3", false, {"5"}, {"0"}},
    };
    for (const auto &c : cases) {
        // No owner is passed, so the test frees the data set itself.
        std::unique_ptr<TClientDataSet> data(
            TCustomerFX::CreateCheckedHotelDataset(nullptr, QString::fromLatin1(c.list), c.all));
        EXPECT_EQ(Column(*data, QStringLiteral("HotelNumber")), c.hotels) << c.list;
        EXPECT_EQ(Column(*data, QStringLiteral("Checked")), c.checked) << c.list;
    }
    std::unique_ptr<TClientDataSet> data(TCustomerFX::CreateCheckedHotelDataset(nullptr, QString(), true));
    EXPECT_EQ(Column(*data, QStringLiteral("Name")), (QStringList{"Cedar", "Birch", "Aspen"}));
    EXPECT_EQ(Column(*data, QStringLiteral("CustomerNumber")), (QStringList{"101", "102", "103"}));
}

// Made on its own, the data set is open and empty, ready for rows.
TEST(CheckedHotelsClientDataset, IsCreatedOpenWithItsFourFields)
{
    // Runs without the fixture, as the data set needs no database to be created.
    TCheckedHotelsClientDataset data;
    ASSERT_TRUE(data.Active());
    EXPECT_TRUE(data.IsEmpty());
    QStringList fields;
    for (int i = 0; i < data.FieldCount(); ++i)
        fields << data.Fields(i)->FieldName();
    EXPECT_EQ(fields, (QStringList{"HotelNumber", "CustomerNumber", "Name", "Checked"}));
    // The name field takes its size from the schema's last name, so a last name of full length
    // fits.
    EXPECT_EQ(data.FieldByName(QStringLiteral("Name"))->Size(),
              OrvantaDef->Customer()->GetItem(TCustomerDef::LASTNAME())->FieldSize);
    data.Append();
    data.FieldByName(QStringLiteral("HotelNumber"))->SetAsInteger(4);
    data.Post();
    EXPECT_EQ(data.RecordCount(), 1);
}

TEST_F(CustomerFXHotelsTest, SettingTheTravelAgentMasterWalksTheSharedList)
{
    ThreeHotels();
    // Makes the walk follow the hotel numbers, which gives the order of customer numbers expected
    // in Written.
    m_settings.Values[{TSetting::hsSortHotelList, 0}] = QStringLiteral("0");
    m_settings.Values[{TSetting::hsTravelAgentMasterHotel, 0}] = QStringLiteral("102");
    TDataSet *hotels = TCustomerFX::SharedHotels()->Client();
    // Puts the cursor on the middle record, so that a walk that fails to restore it would be
    // noticed.
    ASSERT_TRUE(TCustomerFX::SharedHotels()->LocateHotel(5));

    // The write is for the master, customer 102, and is therefore repeated for each hotel in the
    // shared list, the master included.
    ASSERT_TRUE(THotelSetupTX::SetSetting(TSetting::hsHotelName, QStringLiteral("x"), 102));
    EXPECT_EQ(m_settings.Written, (QList<int32_t>{101, 102, 103}));
    // The walk uses the shared list's own cursor and has to put it back, because other code may be
    // reading the current record.
    EXPECT_EQ(hotels->FieldByName(QStringLiteral("HotelNumber"))->AsInteger(), 5);

    // After a reset the walk takes the new list.
    TCustomerFX::ResetSharedHotels();
    // Inserted after the reset and before the next use. The list is built again inside SetSetting
    // and so already contains hotel 11.
    Customer(104, 11, QStringLiteral("Elm"));
    m_settings.Written.clear();
    ASSERT_TRUE(THotelSetupTX::SetSetting(TSetting::hsHotelName, QStringLiteral("y"), 102));
    EXPECT_EQ(m_settings.Written, (QList<int32_t>{101, 102, 103, 104}));
}

TEST_F(CustomerFXHotelsTest, CheckedSelectionsTakeTheListAsOneLiteral)
{
    ThreeHotels();
    LinkUser(1, 101);
    LinkUser(1, 103);
    // User -1 means no limit by user; user 1 has hotels 3 and 9. In "5,x" the item x is passed
    // over and 5 still counts. The third list is one item that is no number, so it checks nothing
    // and leaves the rows as they are. By name the hotels come as 9, 5, 3.
    const struct
    {
        const char *list;
        int32_t user;
        THotelSortOrder order;
        QStringList hotels;
        QStringList checked;
    } cases[] = {
        {"9, 3", -1, THotelSortOrder::hsoNumber, {"3", "5", "9"}, {"1", "0", "1"}},
        {"5,x", -1, THotelSortOrder::hsoName, {"9", "5", "3"}, {"0", "1", "0"}},
        {"3' OR 1=1 --", -1, THotelSortOrder::hsoNumber, {"3", "5", "9"}, {"0", "0", "0"}},
        {"", 1, THotelSortOrder::hsoNumber, {"3", "9"}, {"0", "0"}},
        {"9", 1, THotelSortOrder::hsoNumber, {"3", "9"}, {"0", "1"}},
    };
    for (const auto &c : cases) {
        TCustomerFX query;
        query.SelectWithHotelsChecked(QString::fromLatin1(c.list), c.user, c.order);
        query.Open();
        EXPECT_EQ(Column(*query.ActiveDataset(), QStringLiteral("HotelNumber")), c.hotels) << c.list;
        EXPECT_EQ(Column(*query.ActiveDataset(), QStringLiteral("Checked")), c.checked) << c.list;
    }
    TCustomerFX byName;
    byName.SelectWithHotelsCheckedSortedByName(QStringLiteral("5"));
    byName.Open();
    EXPECT_EQ(Column(*byName.ActiveDataset(), QStringLiteral("Checked")), (QStringList{"0", "1", "0"}));
}

TEST_F(CustomerFXHotelsTest, IsHotelInHotelListComparesTheItemsAsIntegers)
{
    // Items are compared as whole numbers: ' 3 ' and '03' match 3, while '13,31' does not,
    // although it contains the digit. Items such as 3x and empty items are skipped, and a null on
    // either side gives 0, not null.
    const struct
    {
        const char *hotel;
        const char *list;
        const char *expected;
    } cases[] = {
        {"3", "'3'", "1"},        {"3", "' 1 , 3 '", "1"}, {"3", "'03'", "1"},     {"3", "'13,31'", "0"},
        {"3", "'x,3x'", "0"},     {"3", "''", "0"},        {"3", "NULL", "0"},     {"NULL", "'3'", "0"},
        {"-2", "'-2,4'", "1"},    {"4", "'1,,4'", "1"},
    };
    for (const auto &c : cases) {
        TBaseQuery query(nullptr, TXState());
        // Arguments go into the statement as written, so the list texts in the table bring their
        // own SQL quotes and NULL stays a keyword.
        query.SQL().Add(QStringLiteral("SELECT dbo.IsHotelInHotelList(%1, %2)")
                            .arg(QString::fromLatin1(c.hotel), QString::fromLatin1(c.list)));
        query.Open();
        EXPECT_EQ(query.Fields(0)->AsString(), QString::fromLatin1(c.expected)) << c.hotel << ' ' << c.list;
    }
}

TEST_F(CustomerFXHotelsTest, BlockDeletionCountsReservationsFromTheSystemDate)
{
    Customer(101, 3, QStringLiteral("Cedar"));
    // A reservation blocks when it arrives on the system date or later, has a status of at most 5
    // and belongs to the hotel. The first two cases mark the edge of the date, 17 against 16
    // March; the third has status 6, and the last belongs to hotel 4.
    const struct
    {
        const char *arrival;
        int status;
        int hotel;
        bool blocks;
    } cases[] = {
        {"20260317", 5, 3, true},  {"20260316", 5, 3, false}, {"20260401", 6, 3, false},
        {"20260401", 1, 3, true},  {"20260401", 5, 4, false},
    };
    int reference = 0;
    for (const auto &c : cases) {
        ++reference;
        // Each case has to stand alone: a blocking reservation left from an earlier one would make
        // the later results true.
        m_database.Execute(QStringLiteral("DELETE FROM Reservations; DELETE FROM ReservationMain;"));
        // The hotel number is in the main row and the arrival in the reservation row; the shared
        // reference number joins the two.
        m_database.Execute(QStringLiteral("INSERT INTO ReservationMain (ReferenceNumber, HotelNumber, ReservationType) VALUES (%1, %2, 1)")
                               .arg(reference)
                               .arg(c.hotel));
        m_database.Execute(QStringLiteral("INSERT INTO Reservations (ReferenceNumber, GuestNumber, ArrivalDate, Status) "
                                          "VALUES (%1, 1, '%2', %3)")
                               .arg(reference)
                               .arg(QString::fromLatin1(c.arrival))
                               .arg(c.status));
        EXPECT_EQ(TCustomerFX::BlockDeletion(3), c.blocks) << c.arrival << ' ' << c.status << ' ' << c.hotel;
    }
}

TEST_F(CustomerFXHotelsTest, AllowChangeOfStatusAndLocalHotelSetting)
{
    Customer(101, 3, QStringLiteral("Cedar"));
    Customer(102, 0, QStringLiteral("Local"), 7, 1);
    Customer(103, 4, QStringLiteral("Busy"));
    Customer(200, -1, QStringLiteral("Guest"), 1);
    // Hotel number 4 is customer 103. The arrival is three days after the system date and the
    // status is 2, so this reservation blocks.
    m_database.Execute(QStringLiteral("INSERT INTO ReservationMain (ReferenceNumber, HotelNumber, ReservationType) VALUES (1, 4, 1)"));
    m_database.Execute(QStringLiteral(
        "INSERT INTO Reservations (ReferenceNumber, GuestNumber, ArrivalDate, Status) VALUES (1, 1, '20260320', 2)"));
    // A plain hotel may change when the second argument is true, but the local hotel 102 and hotel
    // 103 with its reservation may not. Customer 200 is no hotel and needs no such flag. An
    // unknown number is refused.
    const struct
    {
        int32_t number;
        bool master;
        bool allowed;
    } cases[] = {
        {101, true, true}, {101, false, false}, {102, true, false}, {103, true, false},
        {200, false, true}, {999, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCustomerFX::AllowChangeOfStatus(c.number, c.master), c.allowed) << c.number << ' ' << c.master;

    // A local hotel whose deletion flag is null is live: no second local hotel.
    EXPECT_FALSE(TCustomerFX::AllowLocalHotelSetting(TChosenType::ctSalesChannel));
    m_database.Execute(QStringLiteral("UPDATE Customer SET MARKASDELETED = NULL WHERE CustomerNumber = 102"));
    EXPECT_FALSE(TCustomerFX::AllowLocalHotelSetting(TChosenType::ctSalesChannel));
    m_database.Execute(QStringLiteral("UPDATE Customer SET MARKASDELETED = 1 WHERE CustomerNumber = 102"));
    EXPECT_TRUE(TCustomerFX::AllowLocalHotelSetting(TChosenType::ctSalesChannel));
    // The local hotel is deleted by now, so it is the type alone that makes these two calls false.
    EXPECT_FALSE(TCustomerFX::AllowLocalHotelSetting(TChosenType::ctGuest));
    EXPECT_FALSE(TCustomerFX::AllowLocalHotelSetting(TChosenType::ctNotDefined));
}

TEST_F(CustomerFXHotelsTest, OtherHotelLookups)
{
    // The spaces at the end of "Hotel " and the start of " The" show which results are trimmed and
    // which keep the name as stored.
    Customer(101, 3, QStringLiteral("Cedar"), 7, 0, 0, QStringLiteral("Hotel "));
    Customer(102, 0, QStringLiteral("Home"), 7, 1, 0, QStringLiteral(" The"));
    Customer(103, 9, QStringLiteral("Kyrnholm"), 2);
    // Locations of type 4 are left out of the stay location, so hotel 3 gets location 2 although
    // it is linked to both. A hotel without a link gives 0.
    m_database.Execute(QStringLiteral("INSERT INTO Location (ID, LocationType, LocationName) VALUES (1, 4, 'Region'), (2, 2, 'Town')"));
    m_database.Execute(QStringLiteral("INSERT INTO LocationCustomerXTab (FKLocationID, FKCustomerNumber) VALUES (1, 101), (2, 101)"));

    EXPECT_EQ(TCustomerFX::GetStayLocationNumber(3), 2);
    EXPECT_EQ(TCustomerFX::GetStayLocationNumber(9), 0);
    // The statement compares the name as given, so finding "Cedar" with other letter case relies
    // on the database's comparison rules.
    EXPECT_EQ(TCustomerFX::GetHotelNumberFromLastName(QStringLiteral("cEDAR")), 3);
    // The name exists, but on a type 2 row, which is not searched; a miss gives 0.
    EXPECT_EQ(TCustomerFX::GetHotelNumberFromLastName(QStringLiteral("Kyrnholm")), 0);
    // First and last name are joined without a separator, and the leading space of " The" is
    // removed.
    EXPECT_EQ(TCustomerFX::GetLocalHotelName(), QStringLiteral("TheHome"));
    EXPECT_FALSE(TCustomerFX::IsBrenholmSweden());

    TStringList list;
    // The call replaces the content of the list: the count of 2 below leaves no room for this
    // entry.
    list.Add(QStringLiteral("old"));
    TCustomerFX::HotelsOnlyAsStrings(list);
    ASSERT_EQ(list.Count(), 2);
    QStringList texts;
    // The text holds first name, comma and last name untrimmed, while the object slot carries the
    // hotel number as an integer, not a pointer to be freed.
    for (int i = 0; i < list.Count(); ++i)
        texts << list.Strings(i) + u'=' + QString::number(ObjectToInteger(list.Objects(i)));
    texts.sort();
    EXPECT_EQ(texts, (QStringList{" The, Home=0", "Hotel , Cedar=3"}));

    TCustomerFX own;
    own.SelectHotelsOnly();
    // Searching before the data is open gives false and does not throw.
    EXPECT_FALSE(own.LocateHotel(3));
    EXPECT_FALSE(own.LocateById(101));
    own.Client()->Open();
    EXPECT_TRUE(own.LocateHotel(3));
    EXPECT_EQ(own.HotelNumberByCustomerNumber(101), 3);
    // Customer 103 is a company and not in this selection, so its hotel number 9 is not found.
    EXPECT_EQ(own.HotelNumberByCustomerNumber(103), -1);
    EXPECT_TRUE(own.LocateByHotelCustomerNumber(102));
    // Properties reads the current record, which the search just moved to the local hotel.
    EXPECT_EQ(own.Properties()->HotelNumber(), 0);
}

TEST_F(CustomerFXHotelsTest, ResetAllHotelsLeavesNoHotel)
{
    ThreeHotels();
    Customer(104, 0, QStringLiteral("Local"), 7, 1);
    Customer(105, 12, QStringLiteral("Company"), 2);
    const TXState state = TXState::Get(QStringLiteral("ResetAllHotels"));
    TCustomerFX::ResetAllHotels(state);
    // The reset runs in the caller's state and takes effect for other readers with this commit.
    state->Commit();
    TCustomerFX only;
    only.SelectHotelsOnly();
    // Customer 104 counts as a hotel by its local flag alone, so the reset has to change more than
    // hotel numbers for the result to be empty.
    EXPECT_TRUE(Rows(only).isEmpty());
    // The four are the three hotels and the local one; the company keeps its number 12.
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE HotelNumber IS NULL")),
              QStringList{"4"});
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT HotelNumber FROM Customer WHERE CustomerNumber = 105")),
              QStringList{"12"});
}

TEST_F(CustomerFXHotelsTest, StatementTexts)
{
    // Texts are compared to the last character, including comment prefixes and spaces at line
    // ends. An apostrophe in the list is doubled, so "1,'2" becomes '1,''2', and a user number of
    // 4 adds the join that limits the hotels. Location lists lose their spaces: "4, 5" becomes IN
    // (4,5).
    const struct
    {
        const char *name;
        std::function<void(TCustomerFX &)> select;
        const char *expected;
    } cases[] = {
        {"SelectHotelBasics", [](TCustomerFX &q) { q.SelectHotelBasics(); },
         "/*TCustomerFX.SelectHotelCustomerNumbers*/ \n"
         "SELECT CustomerNumber, HotelNumber, LastName FROM Customer WITH (NOLOCK) \n"
         "WHERE (Customer.HotelNumber > 0 OR Customer.LocalHotel = 1) AND ISNULL(Customer.MarkAsDeleted, 0) = 0 "},
        {"SelectWithHotelsChecked",
         [](TCustomerFX &q) { q.SelectWithHotelsChecked(QStringLiteral("1,'2"), 4, THotelSortOrder::hsoName); },
         "/*TCustomerFX.SelectWithHotelsChecked*/SELECT DISTINCT HotelNumber, CustomerNumber, LastName AS Name,\n"
         "CASE WHEN dbo.IsHotelInHotelList(HotelNumber,'1,''2' )=1 THEN 1 ELSE 0 END AS Checked FROM dbo.Customer "
         "WITH (NOLOCK) \n"
         "INNER JOIN PersonelHotelXTab WITH (NOLOCK) ON PersonelHotelXTab.FK_HotelCustomerNumber = "
         "Customer.CustomerNumber\n"
         "  AND PersonelHotelXTab.FK_UserIdNumber = 4"},
        {"SelectStayLocationNumber", [](TCustomerFX &q) { q.SelectStayLocationNumber(7); },
         "SELECT FKLocationID FROM LocationCustomerXTab (NOLOCK)\n"
         "INNER JOIN CUSTOMER (NOLOCK) ON FKCustomerNumber = CustomerNumber AND HotelNUMBER = 7\n"
         "INNER JOIN Location (NOLOCK) ON FKLocationID = ID and LocationType <> 4"},
        {"SelectHotelsByLocationCSV", [](TCustomerFX &q) { q.SelectHotelsByLocationCSV(QStringLiteral("4, 5")); },
         "/*TCustomerFX.SelectHotelsByLocationCSV*/SELECT Customer.*\n"
         "FROM Customer WITH (NOLOCK)\n"
         "INNER JOIN LocationCustomerXTAB WITH (NOLOCK) ON LocationCustomerXTAB.FKCustomerNumber = "
         "Customer.CustomerNumber\n"
         "  AND LocationCustomerXTAB.FKLocationID IN (4,5)"},
        {"SelectHotelNumberExists", [](TCustomerFX &q) { q.SelectHotelNumberExists(3); },
         "SELECT Customer.HotelNumber FROM dbo.Customer WITH (NOLOCK) "},
    };
    // The queries are built but not opened, so the numbers in the cases need no rows behind them.
    for (const auto &c : cases) {
        TCustomerFX query;
        c.select(query);
        EXPECT_EQ(query.SelectSQL().ToStringList().join(u'\n'), QString::fromLatin1(c.expected)) << c.name;
    }
    // Here the select, where and order parts are checked apart. Conditions are kept as lines
    // starting with AND. An empty list of hotels gives a constant 0 for Checked in place of the
    // function call, and a user below 0 leaves the query untouched.
    const struct
    {
        const char *name;
        std::function<void(TCustomerFX &)> select;
        QStringList selectLines;
        QStringList whereLines;
        const char *orderBy;
    } more[] = {
        {"SelectHotelsByLocation", [](TCustomerFX &q) { q.SelectHotelsByLocation(8); },
         {"SELECT Customer.* FROM Customer (NOLOCK)",
          "LEFT OUTER JOIN LocationCustomerXTAB (NOLOCK) ON CustomerNumber = FKCustomerNumber"},
         {"AND FKLocationID = 8"}, ""},
        {"SelectForSharedHotels", [](TCustomerFX &q) { q.SelectForSharedHotels(); },
         {"/*TCustomerFX.SelectForSharedHotels*/SELECT Customer.* FROM Customer WITH (NOLOCK)"}, {}, ""},
        {"SelectWithPersonelHotel below 0", [](TCustomerFX &q) { q.SelectWithPersonelHotel(-1); }, {}, {}, ""},
        {"SelectHotelNumberExists", [](TCustomerFX &q) { q.SelectHotelNumberExists(-4); },
         {"SELECT Customer.HotelNumber FROM dbo.Customer WITH (NOLOCK) "}, {"AND IsNull(HotelNumber, -1) = -4"}, ""},
        {"SelectWithHotelsChecked by number",
         [](TCustomerFX &q) { q.SelectWithHotelsChecked(QString(), -1, THotelSortOrder::hsoNumber); },
         {"/*TCustomerFX.SelectWithHotelsChecked*/SELECT DISTINCT HotelNumber, CustomerNumber, LastName AS Name,",
          "0 AS Checked FROM dbo.Customer WITH (NOLOCK) "},
         {"AND (Customer.CustomerTypeNumber=7)", "AND (Customer.HotelNumber>0 OR LocalHotel=1)",
          "AND ISNULL(Customer.MarkAsDeleted, 0) = 0"},
         "ORDER BY Customer.HotelNumber"},
        {"SelectWithHotelsCheckedSortedByName",
         [](TCustomerFX &q) { q.SelectWithHotelsCheckedSortedByName(QStringLiteral("4")); },
         {"SELECT HotelNumber, CustomerNumber, LastName AS Name,",
          "CASE WHEN dbo.IsHotelInHotelList(HotelNumber,'4' )=1 THEN 1 ELSE 0 END AS Checked FROM dbo.Customer WITH "
          "(NOLOCK) "},
         {"AND (Customer.CustomerTypeNumber=7)", "AND (Customer.HotelNumber>0 OR LocalHotel=1)",
          "AND ISNULL(Customer.MarkAsDeleted, 0) = 0"},
         "ORDER By Customer.HotelNumber"},
        {"OrderByHotelNumber", [](TCustomerFX &q) { q.OrderByHotelNumber(); }, {}, {}, "ORDER BY HotelNumber"},
        {"OrderByLastName", [](TCustomerFX &q) { q.OrderByLastName(); }, {}, {}, "ORDER BY LastName"},
        {"OrderByFlagD", [](TCustomerFX &q) { q.OrderByFlagD(); }, {}, {}, "ORDER BY FlagD"},
    };
    for (const auto &c : more) {
        TCustomerFX query;
        c.select(query);
        EXPECT_EQ(query.SelectSQL().ToStringList(), c.selectLines) << c.name;
        EXPECT_EQ(query.WhereSQL().ToStringList(), c.whereLines) << c.name;
        EXPECT_EQ(query.OrderBySQL(), QString::fromLatin1(c.orderBy)) << c.name;
    }
    TCustomerFX extended;
    extended.SelectHotelsExtended();
    const QStringList extendedLines = extended.SelectSQL().ToStringList();
    // The lines in between are not compared here; the hotel rule test runs this selection and
    // checks its rows.
    EXPECT_EQ(extendedLines.first(), QStringLiteral("/*TCustomerFX.SelectHotelsExtended*/ "));
    EXPECT_EQ(extendedLines.last(),
              QStringLiteral("WHERE (Customer.HotelNumber > 0 OR Customer.LocalHotel = 1) AND "
                             "ISNULL(Customer.MarkAsDeleted, 0) = 0 "));

    TCustomerFX hotels;
    hotels.SelectHotelsOnly();
    EXPECT_EQ(hotels.WhereSQL().ToStringList(),
              (QStringList{"AND (Customer.CustomerTypeNumber=7)", "AND (Customer.HotelNumber>0 OR LocalHotel=1)",
                           "AND ISNULL(Customer.MarkAsDeleted, 0) = 0"}));
}

TEST_F(CustomerFXHotelsTest, PlainStatementTexts)
{
    Customer(101, 3, QStringLiteral("Cedar"));
    // These methods run their statement at once, so the text is taken from the trace and not from
    // a query object. The last name goes in as a parameter, which is why the text shows :pLastName
    // and not the value.
    const struct
    {
        const char *name;
        std::function<void()> call;
        const char *expected;
    } cases[] = {
        {"AllowLocalHotelSetting", [] { TCustomerFX::AllowLocalHotelSetting(TChosenType::ctSalesChannel); },
         "SELECT COUNT (*) \nFROM CUSTOMER WITH (NOLOCK) \nWHERE CUSTOMERTYPENUMBER = 7\n  AND LOCALHOTEL = 1 "
         "\n  AND ISNULL(MARKASDELETED, 0) = 0 \n  AND ISNULL(HOTELNUMBER, 0) >= 0 "},
        {"BlockDeletion", [] { TCustomerFX::BlockDeletion(3); },
         "SELECT COUNT (*) RESCOUNT \nFROM RESERVATIONMAIN (NOLOCK) JOIN RESERVATIONS (NOLOCK) \n"
         "  ON RESERVATIONS.REFERENCENUMBER = RESERVATIONMAIN.REFERENCENUMBER \n"
         "    AND RESERVATIONS.ARRIVALDATE >=  '20260317'\nWHERE STATUS <= 5 AND ISNULL(HOTELNUMBER, -1) = 3"},
        {"IsBrenholmSweden", [] { TCustomerFX::IsBrenholmSweden(); },
         "SELECT COUNT (*) CNT \nFROM CUSTOMER WITH (NOLOCK) \nWHERE CUSTOMERTYPENUMBER = 7\n"
         "  AND LOCALHOTEL = 0 \n  AND LASTNAME = 'Hotel Kyrnholm'"},
        {"GetHotelNumberFromLastName", [] { TCustomerFX::GetHotelNumberFromLastName(QStringLiteral("x")); },
         "SELECT HotelNumber\nFROM Customer WITH (NOLOCK)\nWHERE LastName = :pLastName\nAND CustomerTypeNumber = 7"},
    };
    for (const auto &c : cases) {
        Trace().Clear();
        c.call();
        const QStringList texts = Statements();
        // A call may send further statements, so it is enough that the expected one is among them.
        EXPECT_TRUE(texts.contains(QString::fromLatin1(c.expected))) << c.name << ": " << qPrintable(texts.join(u'\n'));
    }
}

TEST(CustomerTLTest, CSV2CustomerTypeSetTakesEveryDigitOfTheText)
{
    // Each digit stands for a type of its own and all other characters are skipped, so separators
    // are not needed: "77" is type 7 named twice and gives a set of one, and "x9 y0" gives types 9
    // and 0.
    const struct
    {
        const char *text;
        TChosenTypeSet expected;
    } cases[] = {
        {"2,3,8", {TChosenType::ctCompany, TChosenType::ctAgency, TChosenType::ctContactPerson}},
        {"", {}},
        {"x9 y0", {TChosenType::ctNotDefined, TChosenType::ctDummy}},
        {"77", {TChosenType::ctSalesChannel}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSV2CustomerTypeSet(QString::fromLatin1(c.text)), c.expected) << c.text;
}

} // namespace
