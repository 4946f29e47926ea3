#include "business/TimeRegistrationFX.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Staff member 7 clocked in once more after two closed shifts; staff member 8 clocked in too.
class TimeRegistrationFXTest : public TestDatabaseFixture
{
protected:
    TimeRegistrationFXTest() : TestDatabaseFixture({QStringLiteral("TimeRegistration")})
    {
        m_database.Execute(QStringLiteral(
            "INSERT INTO TimeRegistration (SessionId, UserIdNumber, LoginDate, LoginTime, LogoutDate, LogoutTime, "
            "Module, Note) VALUES "
            "(1, 7, '2026-03-12 00:00:00.000', '08:00', '2026-03-12 00:00:00.000', '16:00', 10, NULL), "
            "(2, 8, '2026-03-13 00:00:00.000', '07:30', NULL, NULL, 10, NULL), "
            "(3, 7, '2026-03-13 00:00:00.000', '08:05', '2026-03-13 00:00:00.000', '17:10', 10, 'Inventory'), "
            "(4, 7, '2026-03-14 00:00:00.000', '08:02', NULL, NULL, 10, NULL)"));
    }

    // The SessionId of every row the query opens with.
    static QList<int32_t> Sessions(TTimeRegistrationFX &AQuery)
    {
        QList<int32_t> sessions;
        AQuery.Open();
        for (AQuery.First(); !AQuery.Eof(); AQuery.Next())
            sessions << AQuery.Properties()->SessionId();
        return sessions;
    }
};

TEST_F(TimeRegistrationFXTest, OnlyLoggedInWithTheStaffMemberGivesTheirOpenRow)
{
    TTimeRegistrationFX query;
    query.SelectOnlyLoggedIn();
    query.Properties()->SetUserIdNumber(7);
    EXPECT_EQ(Sessions(query), QList<int32_t>({4}));
    EXPECT_EQ(query.Properties()->LoginTime(), "08:02");
}

TEST_F(TimeRegistrationFXTest, OnlyLoggedInAloneGivesEveryOpenRow)
{
    TTimeRegistrationFX query;
    query.SelectOnlyLoggedIn();
    query.SetOrderBySQL(QStringLiteral("ORDER BY SessionId"));
    EXPECT_EQ(Sessions(query), QList<int32_t>({2, 4}));

    TTimeRegistrationFX all;
    all.Properties()->SetUserIdNumber(7);
    EXPECT_EQ(Sessions(all).size(), 3) << "without the selection the closed rows come too";
}

} // namespace
