#include "framework/StoredProcCL.h"

#include "DBStateFixture.h"

namespace {

using StoredProcCLTest = StatePoolFixture;

TEST_F(StoredProcCLTest, ProceduresAndTheirParametersAreFoundByName)
{
    SqliteProcedures::Register(QStringLiteral("GuestCount"), [](SqliteProcedureCall &) {},
                               {QStringLiteral("@First"), QStringLiteral("@Count")});
    const TXState state = TXState::GetDefaultState();
    EXPECT_TRUE(TStoredProcCL::StoredProcExists(state, QStringLiteral("GuestCount")));
    EXPECT_TRUE(TStoredProcCL::StoredProcExists(state, QStringLiteral("guestcount")));
    EXPECT_FALSE(TStoredProcCL::StoredProcExists(state, QStringLiteral("Guests"))) << "a table is no procedure";
    EXPECT_FALSE(TStoredProcCL::StoredProcExists(state, QStringLiteral("Nothing")));

    EXPECT_TRUE(TStoredProcCL::CheckIfParameterExists(state, QStringLiteral("GuestCount"), QStringLiteral("First")));
    EXPECT_FALSE(TStoredProcCL::CheckIfParameterExists(state, QStringLiteral("GuestCount"), QStringLiteral("Last")));
    EXPECT_FALSE(TStoredProcCL::CheckIfParameterExists(state, QStringLiteral("Guests"), QStringLiteral("Name")))
        << "only parameters, not columns, have the '@'";

    // Empty names are answered without asking the server.
    const int sent = state->SQLConnection()->Trace().Entries().size();
    EXPECT_FALSE(TStoredProcCL::StoredProcExists(state, QString()));
    EXPECT_FALSE(TStoredProcCL::CheckIfParameterExists(state, QString(), QStringLiteral("First")));
    EXPECT_FALSE(TStoredProcCL::CheckIfParameterExists(state, QStringLiteral("GuestCount"), QString()));
    EXPECT_EQ(state->SQLConnection()->Trace().Entries().size(), sent);
}

} // namespace
