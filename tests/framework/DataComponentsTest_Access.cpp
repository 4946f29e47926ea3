// The accessor convention: typed column properties over a table query.
#include "DataComponentsTest_Fixture.h"

#include "framework/DataComponents_Access.h"
// Every generated accessor, so that the build checks them all.
#include "framework/access/AllAccess.h"


namespace {

// The accessor of the test table Guest, written as the generated accessors are.
class TGuestAccess : public TTableAccess
{
public:
    using TTableAccess::TTableAccess;

    QString LastName() const { return FExtQuery->GetAsString(QStringLiteral("LastName")); }
    void SetLastName(const QString &Value) { FExtQuery->SetAsString(QStringLiteral("LastName"), Value); }
    int32_t HotelNumber() const { return FExtQuery->GetAsInteger(QStringLiteral("HotelNumber")); }
    void SetHotelNumber(int32_t Value) { FExtQuery->SetAsInteger(QStringLiteral("HotelNumber"), Value); }
    Currency Balance() const { return FExtQuery->GetAsCurrency(QStringLiteral("Balance")); }
    void SetBalance(Currency Value) { FExtQuery->SetAsCurrency(QStringLiteral("Balance"), Value); }
    bool Active() const { return FExtQuery->GetAsBoolean(QStringLiteral("Active")); }
    void SetActive(bool Value) { FExtQuery->SetAsBoolean(QStringLiteral("Active"), Value); }
};

class TableAccessTest : public TableQueryFixture
{
protected:
    TableAccessTest()
    {
        Execute(QStringLiteral("INSERT INTO Guest (LastName, HotelNumber, Balance, Active) VALUES "
                               "('Ann', 1, 12.5, 1), ('Bob', 2, 0, 0), ('Cid', 1, 3, 0)"));
        m_query.SetTableDef(&m_guest);
    }

    std::unique_ptr<TPSQLConnection> m_state = NewState();
    TExtQuery m_query{nullptr, m_state.get()};
    TGuestAccess m_properties{&m_query};
};

TEST_F(TableAccessTest, ClosedSettersSelectAndOpenGettersRead)
{
    m_properties.SetHotelNumber(1);
    m_properties.SetActive(false);
    EXPECT_EQ(m_properties.HotelNumber(), 1) << "a closed getter reads the criterion";
    m_query.Open();
    ASSERT_EQ(m_query.RecordCount(), 1);
    EXPECT_EQ(m_properties.LastName(), QStringLiteral("Cid"));
    EXPECT_EQ(m_properties.Balance(), Currency::FromDouble(3));
    EXPECT_FALSE(m_properties.Active());
}

TEST_F(TableAccessTest, OpenSettersChangeTheCurrentRowOfTheClient)
{
    m_properties.SetHotelNumber(2);
    m_query.GetClient()->Open();
    m_query.Edit();
    m_properties.SetLastName(QStringLiteral("Bea"));
    m_properties.SetBalance(Currency::FromDouble(7.25));
    m_query.Post();
    EXPECT_TRUE(m_query.Modified());
    EXPECT_TRUE(m_query.GetClient()->ApplyUpdates());
    const auto rows = Rows(QStringLiteral("SELECT LastName, Balance FROM Guest WHERE HotelNumber = 2"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].ToString(), QStringLiteral("Bea"));
    EXPECT_EQ(rows[0][1].ToCurrency(), Currency::FromDouble(7.25));
}

// A generated accessor over the table Countries, with the table as the database has it.
class GeneratedAccessTest : public TableQueryFixture
{
protected:
    GeneratedAccessTest()
    {
        Execute(QStringLiteral(
            "CREATE TABLE Countries (CountryNumber INT IDENTITY(1,1) PRIMARY KEY, Code VARCHAR(10), "
            "CountryCode VARCHAR(3), CountryGroupNumber INT NOT NULL, CountryGroupNumber2 INT, CountryName VARCHAR(30), "
            "CurrencyActiveOnline BIT, CurrencyBank DECIMAL(19,4), CurrencyCode VARCHAR(3), "
            "CurrencyExchange DECIMAL(19,4), CurrencyName VARCHAR(30), CurrencyProduct DECIMAL(19,4), "
            "CurrencySettlement DECIMAL(19,4), FkCountryMasterTemplateAlt INT, ISO_3166_A2 VARCHAR(2), "
            "ISO_3166_A3 VARCHAR(3), Language INT, LanguageCode VARCHAR(5), LanguageCode2 VARCHAR(5), "
            "LanguageCode3 VARCHAR(5), MarkAsDeleted BIT, MemberOfEU BIT, MemberOfEUMoney BIT, Name VARCHAR(10), "
            "PhoneFormat VARCHAR(30), SortNumber INT)"));
        Execute(QStringLiteral("INSERT INTO Countries (Code, CountryGroupNumber, CountryName, CurrencyExchange, MemberOfEU) "
                               "VALUES ('DK', 1, 'Denmark', 7.46, 1), ('NO', 2, 'Norway', 10.9, 0)"));
        m_query.SetTableDef(&m_countries);
    }

    std::unique_ptr<TPSQLConnection> m_state = NewState();
    TCountriesDef m_countries;
    TExtQuery m_query{nullptr, m_state.get()};
    TCountriesAccess m_properties{&m_query};
};

TEST_F(GeneratedAccessTest, ReadsSelectsAndWritesTypedColumns)
{
    m_properties.SetCode(QStringLiteral("DK"));
    m_query.GetClient()->Open();
    ASSERT_EQ(m_query.GetClient()->RecordCount(), 1);
    EXPECT_EQ(m_properties.CountryName(), QStringLiteral("Denmark"));
    EXPECT_EQ(m_properties.CountryGroupNumber(), 1);
    EXPECT_EQ(m_properties.CurrencyExchange(), Currency::FromDouble(7.46));
    EXPECT_TRUE(m_properties.MemberOfEU());
    EXPECT_FALSE(m_properties.MarkAsDeleted());
    EXPECT_EQ(m_properties.CountryNumber(), 1);

    m_query.Edit();
    m_properties.SetCountryName(QStringLiteral("Danmark"));
    m_properties.SetMemberOfEUMoney(true);
    m_query.Post();
    EXPECT_TRUE(m_query.GetClient()->ApplyUpdates());
    const auto rows = Rows(QStringLiteral("SELECT CountryName, MemberOfEUMoney FROM Countries WHERE Code = 'DK'"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].ToString(), QStringLiteral("Danmark"));
    EXPECT_TRUE(rows[0][1].ToBoolean());
}

} // namespace

namespace {

// A column is read by name from the data set that is current, whatever fields it had when the
// name was last asked for: another select list, the client after the query, a reopened client,
// and of two fields of one name the first, as FieldByName finds it.
TEST_F(TableAccessTest, ColumnsAreFoundByNameAfterEveryReopening)
{
    const struct {
        const char *name;
        const char *select; // none: the query's own SELECT
        bool client;
        const char *lastName;
        const char *hotelNumber; // none: the select has no such column
    } openings[] = {
        {"all columns", nullptr, false, "Bob", "2"},
        {"other columns in another order", "SELECT HotelNumber, Email, LastName FROM Guest", false, "Bob", "2"},
        {"the two names swapped", "SELECT LastName AS HotelNumber, HotelNumber AS LastName FROM Guest", false, "2", "Bob"},
        {"the name twice", "SELECT GuestNumber, LastName, HotelNumber AS LastName FROM Guest", false, "Bob", nullptr},
        {"the name twice the other way round", "SELECT HotelNumber AS LastName, LastName FROM Guest", false, "2", nullptr},
        {"the client", nullptr, true, "Bob", "2"},
        {"the client with the two names swapped",
         "SELECT GuestNumber, HotelNumber AS LastName, LastName AS HotelNumber FROM Guest", true, "2", "Bob"},
        {"the client with the name twice", "SELECT LastName, HotelNumber AS LastName FROM Guest", true, "Bob", nullptr},
    };
    m_properties.SetHotelNumber(2);
    for (const auto &opening : openings) {
        SCOPED_TRACE(opening.name);
        if (m_query.HasClient())
            m_query.GetClient()->Close();
        m_query.Close();
        m_query.SelectSQL().Clear();
        if (opening.select)
            m_query.SelectSQL().Add(QString::fromLatin1(opening.select));
        if (opening.client)
            m_query.GetClient()->Open();
        else
            m_query.Open();
        ASSERT_TRUE(m_query.Active());
        EXPECT_EQ(m_properties.LastName(), QString::fromLatin1(opening.lastName));
        if (opening.hotelNumber) {
            EXPECT_EQ(m_query.GetAsString(QStringLiteral("HotelNumber")), QString::fromLatin1(opening.hotelNumber));
        }
    }
}

} // namespace
