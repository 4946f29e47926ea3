/*
 * Checks a terminal's last login, three lines of text in Terminals.LastLoginInfo, in both
 * directions: a sign-in writes it, and a start from the command line reads it to prefill user,
 * department and hotel. Start plays one program start with a fresh login object, and the tests
 * then compare its result, the signed-in user, the journal of notifications and the stored text.
 * The larger tests are tables of cases run in a loop. Where the case before could have changed the
 * stored text, the loop resets it first.
 */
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
    // Asks for the default state before a test body runs; once it is assigned, the fixture's
    // destructor also searches its statement trace for passwords.
    LoginLastLoginTest() { TXState::GetDefaultState(); }

    QString Stored(const QString &ATerminal) const
    {
        // COALESCE turns a NULL into an empty text, and value(0) gives an empty string when no row
        // matches. A terminal never used and an unknown one therefore read the same. The name is
        // pasted into the statement, so it must not contain a quote.
        const QStringList values =
            m_database.Column("SELECT COALESCE(LastLoginInfo, '') FROM Terminals WHERE Name = '" + ATerminal + "'");
        return values.value(0);
    }
    // The login from the command line on the terminal.
    TLoginError Start(const QString &ATerminal, const QStringList &AParams)
    {
        // Comes first, so that no sign-in of an earlier case remains and the calls below reach the
        // new object. The journal is cleared after it, which drops whatever was sent while the old
        // object went away.
        FreshLogin();
        m_journal->Sent.clear();
        Login()->LoginInfo()->SetTerminal(ATerminal);
        Login()->SetAppParamList(AParams);
        return Login()->LoginViaParams(A::afExecDummy);
    }
    // Looks at the login info alone, which is filled even when nobody is signed in.
    void ExpectPrefilled(const QString &AUser, int32_t ADepartment, int32_t AHotel)
    {
        EXPECT_EQ(Login()->LoginInfo()->UserLogin(), AUser);
        EXPECT_EQ(Login()->LoginInfo()->DepartmentId(), ADepartment);
        EXPECT_EQ(Login()->LoginInfo()->HotelNumber(), AHotel);
    }
};

TEST_F(LoginLastLoginTest, LoginStoresTheThreeLinesOfTheTerminal)
{
    // Department 4 differs from the 1 in the seed's text, so the stored line changes from
    // LastDepartment=1 to LastDepartment=4 and proves the write.
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPin, 1, 0, false), E::erNone);
    EXPECT_EQ(Stored(DemoTerminal), "LastHotelNumber=1\r\nLastDepartment=4\r\nLastUserName=ANNA");
    EXPECT_EQ(Stored(TDemoSeed::NightAuditTerminal), "");
}

TEST_F(LoginLastLoginTest, NothingStoredForTheServiceLoginOrWhenSwitchedOff)
{
    ASSERT_EQ(Login()->Login(A::afExecDummy, MasterName(), MasterPassword(), DepPlain, 1, 0, false), E::erNone);
    // Without this check, a login that had not signed anybody in would also leave the text as it
    // was.
    ASSERT_TRUE(Login()->SignedIn());
    EXPECT_EQ(Stored(DemoTerminal), Anna1);
    Login()->Logout(false, false);
    Login()->SetRegLastLoginInfo(false);
    // The same login as in the test above, where it stored department 4; with storing switched off
    // the old text stays.
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPin, 1, 0, false), E::erNone);
    EXPECT_EQ(Stored(DemoTerminal), Anna1);
    // Switched on again, so that in the last step only the missing sign-in can explain the
    // unchanged text: an empty password with afExecDummy gives erNone but signs nobody in.
    Login()->SetRegLastLoginInfo(true);
    Login()->Logout(false, false);
    ASSERT_EQ(Login()->Login(A::afExecDummy, "ANNA", "", DepPin, 1, 0, false), E::erNone);
    ASSERT_FALSE(Login()->SignedIn());
    EXPECT_EQ(Stored(DemoTerminal), Anna1);
}

TEST_F(LoginLastLoginTest, LauncherStartPrefillsFromTheTerminal)
{
    // The user expected is the one read from the terminal, even after a failure. BERT's password
    // alone on the seed's terminal is tried against the prefilled ANNA: the result is
    // erInvalidLogin, and ANNA in department 1 remains prefilled.
    const struct
    {
        const char *name;
        QString terminal;
        QStringList params;
        TLoginError result;
        // Kept apart from the result, because the first case ends with erNone and still has nobody
        // signed in.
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
        // The hotel is 1 in each stored text used here, so the table has no column for it.
        ExpectPrefilled(c.user, c.department, 1);
    }
}

TEST_F(LoginLastLoginTest, RegistryIsTheFallBackOfATerminalWithoutLastLogin)
{
    const QByteArray lines = "LastHotelNumber=2\nLastDepartment=8\nLastUserName=OLGA\n";
    // The key names the database: the demo's.
    const QByteArray key = "[Software\\Orvanta\\" + TDemoDatabase::DatabaseName.toUtf8() + "\\";
    // Writes the same three lines under two keys, one for the seed's night audit terminal and one
    // for NOWHERE, which has no row in Terminals.
    const QString file = m_dir.writePrivateFile(
        "registry.ini", key + TDemoSeed::NightAuditTerminal.toUtf8() + "]\n" + lines + key + "NOWHERE]\n" + lines);
    ScopedEnv registry("ORVANTA_REGISTRY", file.toLocal8Bit());
    Start(TDemoSeed::NightAuditTerminal, {});
    // The terminal's own row holds no last login, so OLGA, department 8 and hotel 2 can come only
    // from the file.
    ExpectPrefilled("OLGA", DepOther, 2);
    EXPECT_FALSE(Login()->SignedIn());
    Start("NOWHERE", {});
    // The file does have a section for NOWHERE, yet nothing is prefilled: the registry does not
    // stand in for a terminal the database lacks.
    ExpectPrefilled("", -1, -1);
}

// A start whose switches lead to a sign-in checks the credentials and that the user belongs to
// the department; without credentials only the terminal's unattended system user starts, as
// without switches, and only where it belongs. Otherwise nobody is signed in, nothing is sent
// and the terminal's stored last login stays.
TEST_F(LoginLastLoginTest, SwitchSetsSignInOnlyWithCredentialsOrAsTheSystemUser)
{
    // OTHER was last used by the system user in the plain department.
    const QString sys1 = QStringLiteral("LastHotelNumber=1\r\nLastDepartment=1\r\nLastUserName=SYS");
    m_database.Execute("UPDATE Terminals SET LastLoginInfo = '" + sys1 + "' WHERE Name = '" + OtherTerminal + "'");
    const auto stored = [](int32_t ADepartment, const QString &AUser) {
        return QStringLiteral("LastHotelNumber=1\r\nLastDepartment=%1\r\nLastUserName=%2").arg(ADepartment).arg(AUser);
    };
    const QString anna = "/Password:" + Password("ANNA");
    const struct
    {
        const char *name;
        QString terminal;
        QStringList params;
        TLoginError result;
        QString signedIn; // the user signed in, empty for nobody
        // An empty list differs from ntLoginFailed: switches without credentials that start nobody
        // send nothing, while a password that is refused sends ntLoginFailed.
        QStringList sent;
        QString stored;   // the terminal's last login afterwards
    } cases[] = {
        // ANNA, an ordinary user of the departments 1 and 4, used the seed's terminal last.
        {"ordinary: department only", DemoTerminal, {"/Department:2"}, E::erInvalidLogin, "", {}, Anna1},
        {"ordinary: her department only", DemoTerminal, {"/Department:4"}, E::erInvalidLogin, "", {}, Anna1},
        {"ordinary: hotel only", DemoTerminal, {"/Hotel:1"}, E::erInvalidLogin, "", {}, Anna1},
        {"ordinary: department and hotel", DemoTerminal, {"/Department:2", "/Hotel:1"}, E::erInvalidLogin, "", {},
         Anna1},
        {"ordinary: project only", DemoTerminal, {"/Project:1"}, E::erInvalidLogin, "", {}, Anna1},
        {"ordinary: no switches", DemoTerminal, {}, E::erNone, "", {"ntLogin"}, Anna1},
        {"ordinary: her password", DemoTerminal, {anna}, E::erNone, "ANNA", {"ntLogin"}, Anna1},
        {"ordinary: her password into her department", DemoTerminal, {"/User:ANNA", anna, "/Department:4"}, E::erNone,
         "ANNA", {"ntLogin"}, stored(DepPin, "ANNA")},
        {"ordinary: her password into another department", DemoTerminal, {"/User:ANNA", anna, "/Department:2"},
         E::erInvalidLogin, "", {"ntLoginFailed"}, Anna1},
        {"ordinary: another user's password into the last department", DemoTerminal,
         {"/User:GUS", "/Password:" + Password("GUS"), "/Department:4"}, E::erInvalidLogin, "", {"ntLoginFailed"},
         Anna1},
        {"service login into any department", DemoTerminal,
         {"/User:" + MasterName(), "/Password:" + MasterPassword(), "/Department:2", "/Hotel:1"}, E::erNone,
         MasterName().toUpper(), {"ntLogin"}, Anna1},
        // SYS, a system user of the departments 1 and 2, used OTHER last.
        {"system: department only", OtherTerminal, {"/Department:2"}, E::erNone, "SYS", {"ntLogin"}, stored(DepQuick, "SYS")},
        {"system: hotel only", OtherTerminal, {"/Hotel:1"}, E::erNone, "SYS", {"ntLogin"}, sys1},
        // Both given, the terminal's last login is not read: there is no user to start.
        {"system: department and hotel", OtherTerminal, {"/Department:2", "/Hotel:1"}, E::erInvalidLogin, "", {}, sys1},
        {"system: a department not its own", OtherTerminal, {"/Department:4"}, E::erInvalidLogin, "", {}, sys1},
        {"system: a hotel not its own", OtherTerminal, {"/Hotel:2"}, E::erInvalidLogin, "", {}, sys1},
        {"system: no switches", OtherTerminal, {}, E::erNone, "SYS", {"ntLogin"}, sys1},
        {"system: its password", OtherTerminal, {"/Password:" + SysPassword}, E::erNone, "SYS", {"ntLogin"}, sys1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs the original text, since a sign-in may rewrite it. "system: department
        // only" leaves LastDepartment=2 on OTHER, and the next case counts on the 1 again.
        m_database.Execute("UPDATE Terminals SET LastLoginInfo = '" + (c.terminal == OtherTerminal ? sys1 : Anna1)
                           + "' WHERE Name = '" + c.terminal + "'");
        EXPECT_EQ(Start(c.terminal, c.params), c.result);
        // Maps "nobody" to an empty string, so one column covers both whether somebody is signed
        // in and who it is.
        EXPECT_EQ(Login()->SignedIn() ? Login()->UserName() : QString(), c.signedIn);
        EXPECT_EQ(m_journal->Sent, c.sent);
        EXPECT_EQ(Stored(c.terminal), c.stored);
    }
}

} // namespace
} // namespace LoginTest
