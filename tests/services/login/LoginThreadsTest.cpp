/*
 * Checks how the login state behaves when a worker thread uses it while the main thread is in the
 * sign-in dialog, logging in or logging out. A worker's read without a login has to end in an
 * exception text instead of opening the dialog. The last test sends connection broadcasts from a
 * worker during twenty logins and logouts, then looks at the log table. Each test joins its worker
 * before it checks the strings the worker wrote, so plain QStrings need no lock here.
 */
#include "tests/services/login/LoginFixture.h"

#include "business/LoginState.h"

#include "framework/OrvantaBroadcaster.h"

#include "platform/core/Thread.h"

#include "tests/support/ExceptionMessage.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace LoginTest {
namespace {

using A = TKestraneAreaFunctions;
using E = TLoginError;

const QString Refused = QStringLiteral("Trying to read critical property UserID number value while not logged in.");

class LoginThreadsTest : public LoginFixture
{
};

TEST_F(LoginThreadsTest, WorkerReadNeverOffersTheSignIn)
{
    std::atomic<int> offered = 0;
    // The handler really signs ANNA in, so a dialog offered to the worker would show both in the
    // count and in SignedIn.
    Login()->OnSignInDialog = [&offered](TObject *) {
        ++offered;
        Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false);
    };
    QString workerMessage;
    QString interfaceMessage;
    std::thread worker([&] {
        workerMessage = MessageOf([] { Login()->UserIDNumber(); });
        interfaceMessage = MessageOf([] { GetLoginState().UserIDNumber(); });
    });
    worker.join();
    EXPECT_EQ(workerMessage, Refused);
    EXPECT_EQ(interfaceMessage, Refused);
    EXPECT_EQ(offered.load(), 0);
    EXPECT_FALSE(Login()->SignedIn());
}

TEST_F(LoginThreadsTest, WorkerReadFinishesWhileTheMainThreadIsInTheSignInDialog)
{
    QString workerMessage;
    QString workerName;
    Login()->OnSignInDialog = [&](TObject *) {
        std::thread worker([&] {
            workerMessage = MessageOf([] { Login()->Password(); });
            workerName = Login()->UserName();
        });
        // Joining inside the handler holds the main thread in the dialog until both reads return.
        // A read that waited for the main thread would hang here.
        worker.join();
    };
    // The handler returns without signing in, so the main thread's read is refused after the
    // dialog as well.
    EXPECT_EQ(MessageOf([] { Login()->UserIDNumber(); }), Refused);
    EXPECT_EQ(workerMessage, "Trying to read critical property user password value while not logged in.");
    EXPECT_EQ(workerName, "");
}

TEST_F(LoginThreadsTest, ConnectionsAnnouncedByAWorkerWhileTheMainThreadLogsInAndOut)
{
    TXState::GetDefaultState();
    TXState work = TXState::Get(QStringLiteral("Work"), {}, false);
    std::atomic<bool> done = false;
    std::atomic<int> announced = 0;
    std::thread worker([&] {
        while (!done.load()) {
            OrvantaBroadcast(OrvantaMsgStateCreated, work.State());
            ++announced;
        }
    });
    for (int i = 0; i < 20; ++i) {
        // Even rounds sign in BERT and odd rounds ANNA, so each round changes the user.
        const QString user = i % 2 ? QStringLiteral("ANNA") : QStringLiteral("BERT");
        EXPECT_EQ(Login()->Login(A::afExecBooking, user, Password(user), DepPlain, 1, 0, false), E::erNone);
        Login()->UpdateCashDeskId(i + 1);
        Login()->Logout(false, false);
    }
    // The twenty rounds can end before the worker has had much time, so at least five
    // announcements are awaited before the loop is stopped.
    while (announced.load() < 5)
        std::this_thread::yield();
    done = true;
    worker.join();
    // The connections announced while an ordinary user was signed in are recorded by this
    // thread.
    TThread::CheckSynchronize();
    // Dropped only after the join, because the worker's loop uses this connection's state until it
    // ends.
    TXState::Drop(work, false);
    // How many rows there are depends on timing, so only the user numbers in them are checked.
    for (const QString &user : m_database.Column("SELECT DISTINCT FK_UserIdNumber FROM PersonnelLogInfo"))
        EXPECT_TRUE(user == "1" || user == "2") << user.toStdString();
}

} // namespace
} // namespace LoginTest
