// The accessor convention: typed column properties over a table query.
#include "DataComponentsTest_Fixture.h"

#include "framework/DataComponents_Access.h"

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

} // namespace
