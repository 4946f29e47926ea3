/*
 * Checks the rows of PersonnelLogInfo, which tie a database connection and a process to the
 * signed-in user. The login service acts on broadcasts: a created state adds a row if an ordinary
 * user is signed in, and the end of the pool deletes this process's rows. The tests sign in,
 * create states or broadcast the messages by hand, and then compare the rows. A sign-in has to
 * come before the new state, or nothing is recorded.
 */
#include "tests/services/login/LoginFixture.h"

#include "framework/OrvantaBroadcaster.h"
#include "framework/PoolableState.h"
#include "framework/Win32CL.h"

#include "tests/support/QStringPrinter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace LoginTest {
namespace {

using A = TKestraneAreaFunctions;
using E = TLoginError;

class LoginLogTest : public LoginFixture
{
protected:
    QStringList Rows() const
    {
        // Joining with NULL gives NULL in SQL, so COALESCE keeps a row without a cash box
        // readable. The order by Id lets a test address the newest row by its index.
        return m_database.Column("SELECT spid || ';' || pid || ';' || FK_UserIdNumber || ';' || COALESCE(FK_CashBox, '') || ';' || "
                                 "ProgramPart || ';' || TerminalName FROM PersonnelLogInfo ORDER BY Id");
    }
    static QString Pid() { return QString::number(QCoreApplication::applicationPid()); }
    static QString Computer() { return TWin32CL::GetCompName(); }

    // A new state of the pool, which the pool announces with message 41.
    TXState NewState(const QString &AName, bool AReserved = false)
    {
        TXState state = TXState::Get(AName, {}, false, AReserved);
        m_states << state;
        return state;
    }
    // Runs before the fixture's destructor, so the states are dropped while the login object and
    // the settings double are still in place.
    ~LoginLogTest() override
    {
        for (TXState state : m_states)
            TXState::Drop(state, false);
    }

    QList<TXState> m_states;
};

TEST_F(LoginLogTest, NewConnectionOfAnOrdinaryUserIsRecorded)
{
    TXState::GetDefaultState();
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false), E::erNone);
    Login()->UpdateCashDeskId(5);
    TXState state = NewState("Work");
    const QString spid = QString::number(state->SPID());
    // After the two ids come user 1 (ANNA), cash box 5 and program part 10, the value of
    // ppKestrane, which the fixture sets.
    EXPECT_EQ(Rows(), QStringList{spid + ";" + Pid() + ";1;5;10;" + Computer()});

    // Not for the log's own state, nor for message 40.
    TXState own = TXState::Get(TLoginSMX::SaveStateName, {}, false, true);
    OrvantaBroadcast(OrvantaMsgStateCreated, own.State());
    TXState::Drop(own, false);
    OrvantaBroadcast(OrvantaMsgStateReconnecting, state.State());
    EXPECT_EQ(Rows().size(), 1);

    // Another program part is recorded as such.
    TCurrentModuleCL::SetProgramPart(TProgramPart::ppCashier);
    OrvantaBroadcast(OrvantaMsgStateCreated, state.State());
    ASSERT_EQ(Rows().size(), 2);
    // Same user and box as before, but 2 for ppCashier in place of 10.
    EXPECT_TRUE(Rows()[1].contains(";1;5;2;")) << Rows()[1].toStdString();
}

TEST_F(LoginLogTest, NothingIsRecordedWithoutASignedInOrdinaryUser)
{
    TXState::GetDefaultState();
    NewState("Nobody");
    ASSERT_EQ(Login()->Login(A::afExecBooking, "SYS", SysPassword, DepPlain, 1, 0, false), E::erNone);
    NewState("System");
    Login()->Logout(false, false);
    ASSERT_EQ(Login()->Login(A::afExecDummy, "ANNA", "", DepPlain, 1, 0, false), E::erNone);
    ASSERT_FALSE(Login()->SignedIn());
    NewState("NotSignedIn");
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(LoginLogTest, UserChangeMovesAndPoolEndDeletesThisProcessesRows)
{
    TXState::GetDefaultState();
    // Each row matches this process only by half: one has its pid on another computer, the other
    // its computer with a foreign pid. Neither may be moved or deleted below.
    m_database.Execute(QStringLiteral("INSERT INTO PersonnelLogInfo (spid, pid, FK_UserIdNumber, ProgramPart, "
                                      "TerminalName) VALUES (1, %1, 1, 10, 'ELSEWHERE'), (1, 999999, 1, 10, '%2')")
                           .arg(Pid(), Computer()));
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false), E::erNone);
    NewState("Work");
    ASSERT_EQ(Rows().size(), 3);
    EXPECT_TRUE(Login()->ChangePersonnelLogInfo(UserAnna, UserBert, QCoreApplication::applicationPid(), Computer()));
    EXPECT_EQ(m_database.Column("SELECT FK_UserIdNumber FROM PersonnelLogInfo ORDER BY Id"),
              (QStringList{"1", "1", "2"}));

    OrvantaBroadcast(OrvantaMsgStatePoolDestroying, GetStateCollection());
    EXPECT_EQ(m_database.Column("SELECT TerminalName FROM PersonnelLogInfo ORDER BY Id"),
              (QStringList{"ELSEWHERE", Computer()}));
}

TEST_F(LoginLogTest, FailedWriteIsRolledBackAndPassedOn)
{
    TXState::GetDefaultState();
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false), E::erNone);
    // Without the table each write to it fails, which forces the error path of both calls.
    m_database.Execute("DROP TABLE PersonnelLogInfo");
    EXPECT_THROW(Login()->DeletePersonnelLogInfo(1, Computer()), Exception);
    EXPECT_THROW(Login()->ChangePersonnelLogInfo(1, 2, 1, Computer()), Exception);
    // The pool's end, announced from its destructor, reports the failure instead.
    TMadExceptDebugHandler::ClearRecordedReports();
    OrvantaBroadcast(OrvantaMsgStatePoolDestroying, GetStateCollection());
    EXPECT_EQ(TMadExceptDebugHandler::RecordedReports().size(), 1);
    // Puts the table back before the states and the fixture are torn down.
    m_database.CreateTables({"PersonnelLogInfo"});
}

} // namespace
} // namespace LoginTest
