// The typed columns of the generated accessors, through the base objects, on real tables of
// the schema: their types, criteria on a closed query, the current row on an open one, and
// writes without opening.
#include "business/base/BaseCountriesFX.h"
#include "business/base/BaseCustomerFX.h"
#include "business/base/BaseErrorLogFX.h"
#include "business/base/BaseGDPRApproveFX.h"
#include "business/base/BaseReservationAddressFX.h"
#include "business/base/BaseRoomsFX.h"

#include "framework/BaseX.h"
#include "framework/DataComponents_Client.h"
#include "platform/data/Field.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

// Whether the accessor has a getter of that name.
template<class T>
constexpr bool HasCountriesLookup = requires(T &a) { a.COUNTRIES(); };
// The counterpart of the probe above, for a getter that does exist. It shows that a false answer
// there comes from the missing getter and not from a probe that can never succeed.
template<class T>
constexpr bool HasCountryNumber = requires(T &a) { a.CountryNumber(); };

// The types are compared at compile time and the results collected in a table, so that a failure
// at run time can name the column. No accessor object is created.
TEST(GeneratedAccess, CountriesHasItsColumnsWithTheirTypes)
{
    struct Property {
        const char *name;
        // False when the getter returns another type, even a convertible one. A getter or setter
        // that is missing altogether stops the compilation instead.
        bool typed; // getter and setter of the expected type
    };
// Builds one table row from a column name. For CountryNumber and int32_t it checks that
// CountryNumber() returns exactly int32_t and that SetCountryNumber accepts an int32_t and returns
// void. The setter may take its parameter by value or by const reference; both pass.
#define PROPERTY(Name, Type)                                                                                    \
    Property                                                                                                    \
    {                                                                                                           \
        #Name, std::is_same_v<decltype(std::declval<TCountriesAccess &>().Name()), Type>                        \
                   && std::is_same_v<decltype(std::declval<TCountriesAccess &>().Set##Name(std::declval<Type>())), \
                                     void>                                                                      \
    }
    const Property properties[] = {
        PROPERTY(Code, QString),
        PROPERTY(CountryCode, QString),
        PROPERTY(CountryGroupNumber, int32_t),
        PROPERTY(CountryGroupNumber2, int32_t),
        PROPERTY(CountryName, QString),
        PROPERTY(CountryNumber, int32_t),
        PROPERTY(CurrencyActiveOnline, bool),
        PROPERTY(CurrencyBank, Currency),
        PROPERTY(CurrencyCode, QString),
        PROPERTY(CurrencyExchange, Currency),
        PROPERTY(CurrencyName, QString),
        PROPERTY(CurrencyProduct, Currency),
        PROPERTY(CurrencySettlement, Currency),
        PROPERTY(FkCountryMasterTemplateAlt, int32_t),
        PROPERTY(ISO_3166_A2, QString),
        PROPERTY(ISO_3166_A3, QString),
        PROPERTY(Language, int32_t),
        PROPERTY(LanguageCode, QString),
        PROPERTY(LanguageCode2, QString),
        PROPERTY(LanguageCode3, QString),
        PROPERTY(MarkAsDeleted, bool),
        PROPERTY(MemberOfEU, bool),
        PROPERTY(MemberOfEUMoney, bool),
        PROPERTY(Name, QString),
        PROPERTY(PhoneFormat, QString),
        PROPERTY(SortNumber, int32_t),
    };
#undef PROPERTY
    // Guards the table itself: a row dropped by mistake would otherwise leave its column unchecked
    // without any failure.
    EXPECT_EQ(std::size(properties), 26u);
    for (const Property &property : properties)
        EXPECT_TRUE(property.typed) << property.name;
}

TEST(GeneratedAccess, LookupsHaveNoPropertyAndTimeStampsAreDateTimes)
{
    EXPECT_FALSE(HasCountriesLookup<TCustomerAccess>) << "COUNTRIES is a lookup of Customer, no column";
    EXPECT_TRUE(HasCountryNumber<TCustomerAccess>);
    // The extra parentheses keep the comma between the template arguments from splitting the macro
    // argument in two.
    EXPECT_TRUE((std::is_same_v<decltype(std::declval<TErrorLogAccess &>().Date()), TDateTime>));
    EXPECT_TRUE((std::is_same_v<decltype(std::declval<TCustomerAccess &>().AnonymizeDate()), TDateTime>));
}

// googletest builds a new fixture object for each test, so the constructor's rows are inserted
// again each time and no test may count on rows written by another.
class GeneratedAccessTest : public TestDatabaseFixture
{
protected:
    GeneratedAccessTest()
        : TestDatabaseFixture({QStringLiteral("Countries"), QStringLiteral("ErrorLog"), QStringLiteral("Rooms"),
                               QStringLiteral("ReservationAddress"), QStringLiteral("GDPRApprove")})
    {
        // The values are chosen so that the conditions overlap: group 1 holds 44, 45 and 49, and
        // membership of the EU removes 44 from them. Sweden is alone in group 2.
        m_database.Execute(QStringLiteral(
            "INSERT INTO Countries (CountryNumber, CountryGroupNumber, CountryName, MemberOfEU) VALUES "
            "(44, 1, 'United Kingdom', 0), (45, 1, 'Denmark', 1), (46, 2, 'Sweden', 1), (49, 1, 'Germany', 1)"));
    }

    // Runs AWrite on a base object of class T whose client is open on a writeable state, and
    // applies and commits what it wrote.
    template<class T, class Write>
    void WriteOnClient(Write AWrite)
    {
        // The state carries the transaction. The query lives in an inner block so that it is gone
        // before the state it works on is dropped.
        TXState state = TXState::Get(QStringLiteral("GeneratedAccessTest"));
        {
            T query(nullptr, state);
            query.GetClient()->Open();
            AWrite(query);
            // Post completes the row that AWrite left in edit or insert mode, and ApplyUpdates
            // then sends the client's changes to the database. AWrite therefore need not post its
            // last row itself.
            query.Post();
            // An EXPECT rather than an ASSERT, so that a failure still reaches the Drop below and
            // the state is not left behind.
            EXPECT_EQ(query.GetClient()->ApplyUpdates(0), 0);
        }
        // True commits, which lets queries outside this state see the rows.
        TXState::Drop(state, true);
    }

    // Reads through plain SQL, independent of the accessors under test. AWhere is pasted in as it
    // stands, so text values need their own quotes; the default "1=1" selects all rows. The fixed
    // order lets results be compared as lists.
    QStringList CountryNames(const QString &AWhere = QStringLiteral("1=1")) const
    {
        return m_database.Column(QStringLiteral("SELECT CountryName FROM Countries WHERE %1 ORDER BY CountryNumber")
                                     .arg(AWhere));
    }
};

TEST_F(GeneratedAccessTest, AWrittenColumnSelectsItsRows)
{
    TBaseCountriesFX countries;
    // Written while the query is closed, so the value becomes a condition of the SELECT and
    // changes no row.
    countries.Properties()->SetCountryNumber(45);
    countries.Open();
    ASSERT_EQ(countries.RecordCount(), 1);
    EXPECT_EQ(countries.Properties()->CountryNumber(), 45);
    // The name was never written here, so it can only have come from the row that was read.
    EXPECT_EQ(countries.Properties()->CountryName(), QStringLiteral("Denmark"));
}

TEST_F(GeneratedAccessTest, TwoWrittenColumnsGiveTwoConditionsJoinedByAnd)
{
    TBaseCountriesFX countries;
    countries.Properties()->SetCountryGroupNumber(1);
    countries.Properties()->SetMemberOfEU(true);
    countries.Open();
    // Read after Open, when the statement has been built. The first column written gives the
    // WHERE, the second the AND, and the values travel as parameters named after their columns.
    const QString sql = countries.SQL().Text();
    EXPECT_TRUE(sql.contains(QStringLiteral("WHERE dbo.Countries.CountryGroupNumber=:CountryGroupNumber"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("AND dbo.Countries.MemberOfEU=:MemberOfEU"))) << sql.toStdString();
    QStringList names;
    for (countries.First(); !countries.Eof(); countries.Next())
        names << countries.Properties()->CountryName();
    // The United Kingdom is in group 1 too, but is left out by the second condition.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Denmark"), QStringLiteral("Germany")}));
}

TEST_F(GeneratedAccessTest, AClosedReadGivesTheCriterion)
{
    TBaseCountriesFX countries;
    TCountriesAccess &properties = *countries.Properties();
    // Nothing has been written yet, so each getter gives the default of its type: zero, an empty
    // text or false.
    EXPECT_EQ(properties.CountryNumber(), 0);
    EXPECT_EQ(properties.CountryName(), QString());
    EXPECT_FALSE(properties.MemberOfEU());
    EXPECT_EQ(properties.CurrencyProduct(), Currency());
    EXPECT_EQ(properties.CountryGroupNumber(), 0);

    properties.SetCountryNumber(46);
    properties.SetCountryName(QStringLiteral("Sweden"));
    // 1.25 has an exact binary form, so both conversions from double give the same amount.
    properties.SetCurrencyProduct(Currency::FromDouble(1.25));
    EXPECT_EQ(properties.CountryNumber(), 46);
    EXPECT_EQ(properties.CountryName(), QStringLiteral("Sweden"));
    EXPECT_EQ(properties.CurrencyProduct(), Currency::FromDouble(1.25));
    EXPECT_EQ(properties.CountryGroupNumber(), 0) << "a column not written has no criterion";
}

TEST_F(GeneratedAccessTest, AWriteOnTheOpenQueryChangesTheCurrentRow)
{
    WriteOnClient<TBaseCountriesFX>([](TBaseCountriesFX &countries) {
        // A failed ASSERT leaves the lambda but not WriteOnClient, which still goes on to post and
        // apply.
        ASSERT_TRUE(countries.LocateX(QStringLiteral("CountryNumber"), Variant(46)));
        // The row has to be in edit mode before the setters are called; on an open query they then
        // change the current row instead of adding a condition.
        countries.Edit();
        countries.Properties()->SetCountryName(QStringLiteral("Sverige"));
        countries.Properties()->SetCurrencyProduct(Currency::FromDouble(0.875));
        EXPECT_EQ(countries.Properties()->CountryName(), QStringLiteral("Sverige"));
    });
    // The full list shows that the other three rows kept their names.
    EXPECT_EQ(CountryNames(), (QStringList{QStringLiteral("United Kingdom"), QStringLiteral("Denmark"),
                                           QStringLiteral("Sverige"), QStringLiteral("Germany")}));
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT CurrencyProduct FROM Countries WHERE CountryNumber = 46")),
              QStringList{QStringLiteral("0.875")});
}

// An insert and an update written through the properties without opening, run on a
// writeable state in its transaction: committed or rolled back by TXState::Drop.
TEST_F(GeneratedAccessTest, InsertAndUpdateWithoutOpeningOnAWriteableState)
{
    // The rolled-back pass must come first: it leaves the table as it was, whereas a committed
    // Norway would still be there to upset the counts and lists of the next pass.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        TXState state = TXState::Get(QStringLiteral("GeneratedAccessTest"));
        {
            TBaseCountriesFX countries(nullptr, state);
            // After Insert on the closed query the setters supply the values of the new row.
            countries.Insert();
            countries.Properties()->SetCountryName(QStringLiteral("Norway"));
            countries.Properties()->SetCountryGroupNumber(2);
            countries.Properties()->SetCountryCode(QStringLiteral("N"));
            EXPECT_EQ(countries.ExecSQL(false, true), 1);

            // The order around Edit decides the role of a value: the group number written before
            // it selects the rows, and the currency code written after it is the new value.
            countries.Properties()->SetCountryGroupNumber(2);
            countries.Edit();
            countries.Properties()->SetCurrencyCode(QStringLiteral("SEK"));
            // Norway was put in group 2 above and is visible within its own transaction. The count
            // also shows that the country code from the insert did not linger as a condition,
            // since that would have left one row.
            EXPECT_EQ(countries.ExecSQL(false, true), 2) << "Sweden and Norway";
        }
        TXState::Drop(state, commit);
        EXPECT_EQ(CountryNames(QStringLiteral("CountryCode = 'N'")),
                  commit ? QStringList{QStringLiteral("Norway")} : QStringList());
        // Sweden comes first because the names are sorted by CountryNumber, and the new row gets a
        // higher number than 46 although the test sets none.
        EXPECT_EQ(CountryNames(QStringLiteral("CurrencyCode = 'SEK'")),
                  commit ? (QStringList{QStringLiteral("Sweden"), QStringLiteral("Norway")}) : QStringList());
    }
}

// A business object that fills the columns of each new row.
class TDefaultingCountryFX : public TBaseCountriesFX
{
    ORVANTA_CLASS(TDefaultingCountryFX)
public:
    // Hands its own class name to the base constructor in place of the base object's name.
    explicit TDefaultingCountryFX(TComponent *AOwner = nullptr, TXState AState = {})
        : TBaseCountriesFX(AOwner, AState, StaticClassName())
    {
    }

protected:
    void ClientUpdate(TqzObserver *Sender, int32_t Msg, void *Data) override
    {
        TBaseCountriesFX::ClientUpdate(Sender, Msg, Data);
        // Without this check the three columns would be overwritten on other messages too,
        // including values the caller had set in the meantime.
        if (Msg != 20)
            return;
        Properties()->SetCountryGroupNumber(7);
        Properties()->SetLanguageCode(QStringLiteral("en"));
        Properties()->SetMarkAsDeleted(false);
    }
};

TEST_F(GeneratedAccessTest, ASubclassFillsNewRowsInClientUpdate)
{
    WriteOnClient<TDefaultingCountryFX>([](TDefaultingCountryFX &countries) {
        countries.Insert();
        // Read before anything is posted: the defaults are already in the row when Insert returns,
        // so the caller can still replace them.
        EXPECT_EQ(countries.Properties()->CountryGroupNumber(), 7);
        countries.Properties()->SetCountryName(QStringLiteral("Iceland"));
    });
    // Joining the columns with || gives null as soon as one of them is null, so the single text
    // "7,en,0" also proves that all three were stored.
    EXPECT_EQ(m_database.Column(QStringLiteral(
                  "SELECT CountryGroupNumber || ',' || LanguageCode || ',' || MarkAsDeleted FROM Countries "
                  "WHERE CountryName = 'Iceland'")),
              QStringList{QStringLiteral("7,en,0")});
}

// Columns of the kinds the accessors read and write besides text, integers, money and
// Boolean values, written through the properties of a new row and read back by a fresh query.
TEST_F(GeneratedAccessTest, BlobFloatBcdMemoAndTimeStampColumnsRoundTrip)
{
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The 11 bytes are four binary ones, six letters and a closing zero.
    const QByteArray dump("\x00\x01\xfe\xffscreen\x00", 11);
    // 104 steps of 1/300 s are 346.67 ms, which rounds to 347, so the value survives storage and
    // can be compared for equality.
    const TDateTime date = EncodeDateTime(2026, 12, 17, 10, 11, 12, 347); // a time datetime keeps (1/300 s)
    WriteOnClient<TBaseErrorLogFX>([&](TBaseErrorLogFX &log) {
        log.Insert();
        log.Properties()->SetDate(date);
        log.Properties()->SetNote(QStringLiteral("Note"));
        log.Properties()->SetState(1);
        log.Properties()->LogFile()->SetAsBytes(QByteArray("log"));
        log.Properties()->ScreenDump()->SetAsBytes(dump);
    });
    WriteOnClient<TBaseRoomsFX>([](TBaseRoomsFX &rooms) {
        rooms.Insert();
        rooms.Properties()->SetRoomNumber(101);
        rooms.Properties()->SetNumber(101);
        // 12.375 is exact in binary, which allows the plain comparison of doubles further down.
        rooms.Properties()->SetELECTRICITY(12.375);
    });
    WriteOnClient<TBaseReservationAddressFX>([](TBaseReservationAddressFX &addresses) {
        addresses.Insert();
        addresses.Properties()->SetAddressNumber(7);
        addresses.Properties()->SetLASTNAME(QStringLiteral("Hansen"));
        addresses.Properties()->SetDISCOUNTRATE(Currency::FromDouble(12.5));
    });
    // The line break, the Danish letters and the euro sign, which Latin-1 lacks, would each show a
    // loss in conversion.
    const QString description = QStringLiteral("First line\r\nSecond line: \u00e6\u00f8\u00e5 \u20ac");
    WriteOnClient<TBaseGDPRApproveFX>([&](TBaseGDPRApproveFX &approvals) {
        approvals.Insert();
        approvals.Properties()->SetName(QStringLiteral("Newsletter"));
        approvals.Properties()->SetDescriptionShort(QStringLiteral("News"));
        approvals.Properties()->SetGDPRApprovalType(1);
        approvals.Properties()->SetDescription(description);
    });

    // The fresh queries use no state of their own and find the rows because WriteOnClient has
    // committed them. Each selects by a value that its row was given above.
    TBaseErrorLogFX log;
    log.Properties()->SetState(1);
    log.Open();
    ASSERT_EQ(log.RecordCount(), 1);
    EXPECT_EQ(log.Properties()->ScreenDump()->AsBytes(), dump);
    EXPECT_EQ(log.Properties()->Date(), date);

    TBaseRoomsFX rooms;
    rooms.Properties()->SetRoomNumber(101);
    rooms.Open();
    ASSERT_EQ(rooms.RecordCount(), 1);
    EXPECT_EQ(rooms.Properties()->ELECTRICITY(), 12.375);

    TBaseReservationAddressFX addresses;
    addresses.Properties()->SetAddressNumber(7);
    addresses.Open();
    ASSERT_EQ(addresses.RecordCount(), 1);
    EXPECT_EQ(addresses.Properties()->DISCOUNTRATE(), Currency::FromDouble(12.5));

    TBaseGDPRApproveFX approvals;
    approvals.Properties()->SetName(QStringLiteral("Newsletter"));
    approvals.Open();
    ASSERT_EQ(approvals.RecordCount(), 1);
    EXPECT_EQ(approvals.Properties()->Description(), description);

    // A blob written from another query's field, and a time stamp as a criterion.
    WriteOnClient<TBaseErrorLogFX>([&](TBaseErrorLogFX &copy) {
        copy.Insert();
        // A different time stamp from the first row's, so that the search by date below finds the
        // copy alone.
        copy.Properties()->SetDate(date + 1);
        copy.Properties()->SetNote(QStringLiteral("Copy"));
        copy.Properties()->SetState(2);
        // The source is the field of the log query, which must still be open on its row while the
        // copy is written.
        copy.Properties()->SetLogFile(log.Properties()->LogFile());
        copy.Properties()->SetScreenDump(log.Properties()->ScreenDump());
    });
    TBaseErrorLogFX copy;
    copy.Properties()->SetDate(date + 1);
    copy.Open();
    ASSERT_EQ(copy.RecordCount(), 1);
    EXPECT_EQ(copy.Properties()->Note(), QStringLiteral("Copy"));
    // The bytes have now gone through the database twice, the second time from field to field,
    // with their zero bytes intact.
    EXPECT_EQ(copy.Properties()->ScreenDump()->AsBytes(), dump);
}

} // namespace
