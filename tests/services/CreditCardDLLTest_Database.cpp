#include "services/CreditCardDLL.h"

#include "RecordingLog.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include "framework/BaseX.h"

#include "platform/sql/StatementTrace.h"
#include "platform/sql/sqlite/SqliteFaults.h"

#include <gtest/gtest.h>

namespace {

// Card records of reservations on a real embedded database:
// 123/1 two open authorisations (100.50 and 20.25) and a closed one; 123/2 one open
// authorisation, record closed; 124/1 a charged-only open record; F125 an open authorisation.
class CreditCardDLLDatabaseTest : public TestDatabaseFixture
{
protected:
    CreditCardDLLDatabaseTest() : TestDatabaseFixture({QStringLiteral("IntCreditCardsOnReservations")})
    {
        m_database.Execute(QStringLiteral(
            "INSERT INTO IntCreditCardsOnReservations (HotReservationIdentifier, CardNumber, CardExpiryDate, "
            "AuthorizationAmount, OpenTransaction, RecordClosed, OTCharged) VALUES "
            "('123/1', 'x', 'x', 100.5, 1, 0, 0), ('123/1', 'x', 'x', 20.25, 1, NULL, 0), "
            "('123/1', 'x', 'x', 5, 0, 0, 0), ('123/2', 'x', 'x', 7, 1, 1, 0), "
            "('124/1', 'x', 'x', 0, 1, 0, 1), ('F125', 'x', 'x', 40, 1, 0, 1)"));
    }

    // The last statement sent, without the line break the statement list ends its text with.
    QString LastStatement()
    {
        QString text = TXState::GetDefaultState()->SQLConnection()->Trace().Last().text;
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        return text;
    }

    TRecordingLog log;
};

TEST_F(CreditCardDLLDatabaseTest, AutorizedAmount)
{
    EXPECT_EQ(TCreditCardDLL::AutorizedAmount(123, 1), Currency::FromUnits(1207500));
    EXPECT_EQ(LastStatement(),
              QStringLiteral("/*TCreditCardDLL.AutorizedAmout*/SELECT SUM(AuthorizationAmount) FROM "
                             "IntCreditCardsOnReservations WITH (NOLOCK) WHERE HotReservationIdentifier = '123/1' AND "
                             "OpenTransaction = 1"));
    EXPECT_EQ(TCreditCardDLL::AutorizedAmount(125, -1), Currency::FromUnits(400000));
    EXPECT_EQ(TCreditCardDLL::AutorizedAmount(999, 1), Currency()) << "no rows";
}

TEST_F(CreditCardDLLDatabaseTest, CardAuthorized)
{
    const struct
    {
        int32_t reference;
        int32_t guest;
        bool result;
        const char *criterion;
    } cases[] = {
        {123, 1, true, "AND HotReservationIdentifier='123/1'"},
        {123, 2, false, "AND HotReservationIdentifier='123/2'"},
        {123, -1, true, "AND HotReservationIdentifier LIKE '123/%'"},
        {125, -1, false, "AND HotReservationIdentifier LIKE '125/%'"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TCreditCardDLL::CardAuthorized(c.reference, c.guest), c.result) << c.criterion;
        EXPECT_EQ(LastStatement(),
                  QStringLiteral("/*TBaseQuery.CardAuthorized*/SELECT COUNT(*) FROM IntCreditCardsOnReservations "
                                 "WITH(NOLOCK) WHERE (OpenTransaction=1) AND (RecordClosed IS NULL OR "
                                 "RecordClosed=0)\r\n") +
                      QLatin1StringView(c.criterion));
    }
}

TEST_F(CreditCardDLLDatabaseTest, CardAuthorizedWithALostConnectionAnswersFalse)
{
    EXPECT_TRUE(TCreditCardDLL::CardAuthorized(123, 1));
    SqliteFaults::Inject(m_database.DatabaseFile(),
                         {SqliteFaultKind::LostConnection, -1, 0, QStringLiteral("CardAuthorized")});
    log.Lines.clear();
    EXPECT_FALSE(TCreditCardDLL::CardAuthorized(123, 1));
    SqliteFaults::Clear(m_database.DatabaseFile());
    ASSERT_EQ(log.Lines.size(), 1);
    EXPECT_TRUE(log.Lines[0].startsWith(QStringLiteral(
        "Checking if CardAuthorized failed! SQL;Error=/*TBaseQuery.CardAuthorized*/SELECT COUNT(*)")))
        << log.Lines[0].toStdString();
    EXPECT_TRUE(log.Lines[0].contains(QStringLiteral("General network error"))) << log.Lines[0].toStdString();
}

TEST_F(CreditCardDLLDatabaseTest, ChargedOnlyTransactionCount)
{
    EXPECT_EQ(TCreditCardDLL::ChargedOnlyTransactionCount(124, 1), 1);
    EXPECT_EQ(LastStatement(), QStringLiteral("SELECT COUNT(*) FROM IntCreditCardsOnReservations  WITH (NOLOCK) WHERE "
                                              "OTCharged = 1 AND RecordClosed = 0 AND HotReservationIdentifier LIKE "
                                              "'124/1'"));
    EXPECT_EQ(TCreditCardDLL::ChargedOnlyTransactionCount(125, -1), 1);
    EXPECT_EQ(TCreditCardDLL::ChargedOnlyTransactionCount(123, 1), 0);
}

} // namespace
