#include "tests/services/login/LoginFixture.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace LoginTest {
namespace {

using A = TKestraneAreaFunctions;
using E = TLoginError;

// The seed's terminal's last login.
const QString Anna1 = QStringLiteral("LastHotelNumber=1\r\nLastDepartment=1\r\nLastUserName=ANNA");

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
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPin, 1, 0, false), E::erNone);
    EXPECT_EQ(Stored(DemoTerminal), "LastHotelNumber=1\r\nLastDepartment=4\r\nLastUserName=ANNA");
    EXPECT_EQ(Stored(TDemoSeed::NightAuditTerminal), "");
}

TEST_F(LoginLastLoginTest, NothingStoredForTheServiceLoginOrWhenSwitchedOff)
{
    ASSERT_EQ(Login()->Login(A::afExecDummy, MasterName(), MasterPassword(), DepPlain, 1, 0, false), E::erNone);
    ASSERT_TRUE(Login()->SignedIn());
    EXPECT_EQ(Stored(DemoTerminal), Anna1);
    Login()->Logout(false, false);
    Login()->SetRegLastLoginInfo(false);
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPin, 1, 0, false), E::erNone);
    EXPECT_EQ(Stored(DemoTerminal), Anna1);
    Login()->SetRegLastLoginInfo(true);
    Login()->Logout(false, false);
    ASSERT_EQ(Login()->Login(A::afExecDummy, "ANNA", "", DepPin, 1, 0, false), E::erNone);
    ASSERT_FALSE(Login()->SignedIn());
    EXPECT_EQ(Stored(DemoTerminal), Anna1);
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
        {"no parameters, plain department", DemoTerminal, {}, E::erNone, false, "ntLogin", "ANNA", DepPlain},
        {"no parameters, quick department", QuickTerminal, {}, E::erNone, true, "ntLogin", "JENS", DepQuick},
        {"a password alone", DemoTerminal, {"/Password:" + Password("BERT")}, E::erInvalidLogin, false, "ntLoginFailed",
         "ANNA", DepPlain},
        {"the last user's password alone", DemoTerminal, {"/Password:" + Password("ANNA")}, E::erNone, true, "ntLogin",
         "ANNA", DepPlain},
        {"another terminal alone", DemoTerminal, {"/Terminal:" + OtherTerminal.toLower()}, E::erInvalidLogin, false,
         "ntLoginFailed", "CARL", DepPlain},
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
    const QByteArray lines = "LastHotelNumber=2\nLastDepartment=8\nLastUserName=OLGA\n";
    // The key names the database: the demo's.
    const QByteArray key = "[Software\\Orvanta\\" + TDemoDatabase::DatabaseName.toUtf8() + "\\";
    const QString file = m_dir.writePrivateFile(
        "registry.ini", key + TDemoSeed::NightAuditTerminal.toUtf8() + "]\n" + lines + key + "NOWHERE]\n" + lines);
    ScopedEnv registry("ORVANTA_REGISTRY", file.toLocal8Bit());
    Start(TDemoSeed::NightAuditTerminal, {});
    ExpectPrefilled("OLGA", DepOther, 2);
    EXPECT_FALSE(Login()->SignedIn());
    Start("NOWHERE", {});
    ExpectPrefilled("", -1, -1);
}

} // namespace
} // namespace LoginTest
