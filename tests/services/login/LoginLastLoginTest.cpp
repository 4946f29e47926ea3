#include "tests/services/login/LoginFixture.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace LoginTest {
namespace {

using A = TKestraneAreaFunctions;
using E = TLoginError;

const QString Bob1 = QStringLiteral("LastHotelNumber=1\r\nLastDepartment=1\r\nLastUserName=BOB");

class LoginLastLoginTest : public LoginFixture
{
protected:
    LoginLastLoginTest() { TXState::GetDefaultState(); }

    QString Stored(const QString &ATerminal) const
    {
        const QStringList values =
            m_database.Column("SELECT COALESCE(LastLoginInfo, '') FROM Terminals WHERE Name = '" + ATerminal + "'");
        return values.value(0);
    }
    // The login from the command line on the terminal.
    TLoginError Start(const QString &ATerminal, const QStringList &AParams)
    {
        FreshLogin();
        m_journal->Sent.clear();
        Login()->LoginInfo()->SetTerminal(ATerminal);
        Login()->SetAppParamList(AParams);
        return Login()->LoginViaParams(A::afExecDummy);
    }
    void ExpectPrefilled(const QString &AUser, int32_t ADepartment, int32_t AHotel)
    {
        EXPECT_EQ(Login()->LoginInfo()->UserLogin(), AUser);
        EXPECT_EQ(Login()->LoginInfo()->DepartmentId(), ADepartment);
        EXPECT_EQ(Login()->LoginInfo()->HotelNumber(), AHotel);
    }
};

TEST_F(LoginLastLoginTest, LoginStoresTheThreeLinesOfTheTerminal)
{
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", "anna1", DepPin, 1, 0, false), E::erNone);
    EXPECT_EQ(Stored("DESK1"), "LastHotelNumber=1\r\nLastDepartment=4\r\nLastUserName=ANNA");
    EXPECT_EQ(Stored("DESK2"), "");
}

TEST_F(LoginLastLoginTest, NothingStoredForTheServiceLoginOrWhenSwitchedOff)
{
    ASSERT_EQ(Login()->Login(A::afExecDummy, MasterName, MasterPassword, DepPlain, 1, 0, false), E::erNone);
    ASSERT_TRUE(Login()->SignedIn());
    EXPECT_EQ(Stored("DESK1"), Bob1);
    Login()->Logout(false, false);
    Login()->SetRegLastLoginInfo(false);
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", "anna1", DepPin, 1, 0, false), E::erNone);
    EXPECT_EQ(Stored("DESK1"), Bob1);
    Login()->SetRegLastLoginInfo(true);
    Login()->Logout(false, false);
    ASSERT_EQ(Login()->Login(A::afExecDummy, "ANNA", "", DepPin, 1, 0, false), E::erNone);
    ASSERT_FALSE(Login()->SignedIn());
    EXPECT_EQ(Stored("DESK1"), Bob1);
}

TEST_F(LoginLastLoginTest, LauncherStartPrefillsFromTheTerminal)
{
    const struct
    {
        const char *name;
        QString terminal;
        QStringList params;
        TLoginError result;
        bool signedIn;
        QString notification;
        QString user;
        int32_t department;
    } cases[] = {
        {"no parameters, plain department", "DESK1", {}, E::erNone, false, "ntLogin", "BOB", DepPlain},
        {"no parameters, quick department", "QUICK", {}, E::erNone, true, "ntLogin", "BOB", DepQuick},
        {"a password alone", "DESK1", {"/Password:anna1"}, E::erInvalidLogin, false, "ntLoginFailed", "BOB", DepPlain},
        {"the last user's password alone", "DESK1", {"/Password:bob1"}, E::erNone, true, "ntLogin", "BOB", DepPlain},
        {"another terminal alone", "DESK1", {"/Terminal:other"}, E::erInvalidLogin, false, "ntLoginFailed", "CARL",
         DepPlain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Start(c.terminal, c.params), c.result);
        EXPECT_EQ(Login()->SignedIn(), c.signedIn);
        EXPECT_EQ(m_journal->Sent, QStringList{c.notification});
        ExpectPrefilled(c.user, c.department, 1);
    }
}

TEST_F(LoginLastLoginTest, RegistryIsTheFallBackOfATerminalWithoutLastLogin)
{
    const QString file = m_dir.writePrivateFile("registry.ini", "[Software\\Orvanta\\Hotel\\DESK2]\nLastHotelNumber=2\n"
                                                                 "LastDepartment=5\nLastUserName=BOB\n"
                                                                 "[Software\\Orvanta\\Hotel\\NOWHERE]\nLastHotelNumber=2\n"
                                                                 "LastDepartment=5\nLastUserName=BOB\n");
    ScopedEnv registry("ORVANTA_REGISTRY", file.toLocal8Bit());
    Start("DESK2", {});
    ExpectPrefilled("BOB", DepOther, 2);
    EXPECT_FALSE(Login()->SignedIn());
    Start("NOWHERE", {});
    ExpectPrefilled("", -1, -1);
}

} // namespace
} // namespace LoginTest
