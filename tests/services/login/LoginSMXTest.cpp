/*
 * Drives the login object over a seeded database and compares its answers, the data it holds, the
 * notifications it sends and the lines it logs. The check of a user and the real login are tested
 * apart: the check answers with an error code and changes no login state, while the login fills
 * the data, keeps the previous login aside and tells the journal. Settings, terminal and
 * deployment file are changed per case, because the outcome depends on them as much as on user and
 * password. State carries over between logins, so many tests depend on the order of logins and
 * logouts, and a fresh login object is made where it must not.
 */
#include "tests/services/login/LoginFixture.h"

#include "services/Units.h"

#include "business/LoginState.h"
#include "business/PersonelAccessFX.h"
#include "business/PersonnelFX.h"

#include "platform/core/Format.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

#include "tests/support/ExceptionMessage.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

// Passes the services' units on to the list it is given. It stands outside the unnamed namespace
// below, since a function in there could not be called from another translation unit.
void RegisterTestUnits(TUnitList &units)
{
    RegisterServicesUnits(units);
}

namespace LoginTest {
namespace {

using A = TKestraneAreaFunctions;
using E = TLoginError;

// Lets a failed comparison print the name of the error instead of its number. The value is used
// directly as an index, so the names must keep the order of the enumeration, and a new error needs
// its name at the same position.
const char *ErrorName(TLoginError AError)
{
    static const char *names[] = {"erNone", "erInvalidLogin", "erNoAccess", "erPasswordExpired", "erUnspecifiedError",
                                  "erMasterPasswordRequired"};
    return names[static_cast<int>(AError)];
}

// Shortens the login call to the arguments that the tests vary. Tests that need another project or
// last argument call Login directly.
class LoginSMXTest : public LoginFixture
{
protected:
    // The defaults stand for an ordinary login: the plain department of hotel 1 in the booking
    // area, which checks the password. Pass afExecDummy for the launcher's behaviour, where a
    // wrong password is let through.
    TLoginError LoginAs(const QString &AUser, const QString &APassword, int32_t ADepartment = DepPlain,
                        int32_t AHotel = 1, A AArea = A::afExecBooking)
    {
        return Login()->Login(AArea, AUser, APassword, ADepartment, AHotel, 0, false);
    }
};

// --- the check ----------------------------------------------------------------------------------------------

TEST_F(LoginSMXTest, CanLoginOverTheSeededDatabase)
{
    // The launcher's area, afExecDummy, still refuses an unknown or empty user but answers erNone
    // to a known user with a wrong password. An age equal to the allowed number of days passes: 30
    // of 30 is erNone, 31 of 30 erPasswordExpired. The service name typed as a password asks for
    // the service password, and this comes before expiry, as DORA's case shows. GUS fails for the
    // cashier and passes for booking, so the right belongs to the area and not to the user as a
    // whole.
    const struct
    {
        const char *name;
        A area;
        QString user;
        QString password;
        int32_t department;
        int32_t hotel;
        TLoginError expected;
        QString expireAfter = QString();
        bool noServiceLogin = false;
    } cases[] = {
        {"right password", A::afExecBooking, "anna", Password("ANNA"), DepPlain, 1, E::erNone},
        {"stored hash typed in", A::afExecBooking, "ANNA", TString::MakePasswordHash(Password("ANNA")), DepPlain, 1,
         E::erNone},
        {"PIN", A::afExecBooking, "ANNA", Pin("ANNA"), DepPlain, 1, E::erNone},
        {"wrong password", A::afExecBooking, "ANNA", "wrong-one", DepPlain, 1, E::erInvalidLogin},
        {"empty password, no PIN", A::afExecBooking, "BERT", "", DepPlain, 1, E::erInvalidLogin},
        {"empty password, system user", A::afExecBooking, "SYS", "", DepPlain, 1, E::erInvalidLogin},
        {"empty password, quick login and user change", A::afExecBooking, "JENS", "", DepQuick, 1, E::erNone},
        {"department of another hotel", A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 2, E::erInvalidLogin},
        {"department the user lacks", A::afExecBooking, "ANNA", Password("ANNA"), DepOther, 2, E::erInvalidLogin},
        {"30 days old, 30 allowed", A::afExecBooking, "CARL", Password("CARL"), DepPlain, 1, E::erNone, "30"},
        {"31 days old, 30 allowed", A::afExecBooking, "DORA", Password("DORA"), DepPlain, 1, E::erPasswordExpired, "30"},
        {"31 days old, expiry off", A::afExecBooking, "DORA", Password("DORA"), DepPlain, 1, E::erNone},
        {"service name as password", A::afExecBooking, "ANNA", MasterName().toLower(), DepPlain, 1,
         E::erMasterPasswordRequired},
        {"service name as password, expired", A::afExecBooking, "DORA",
         MasterName().left(1) + MasterName().mid(1).toLower(), DepPlain, 1, E::erMasterPasswordRequired, "30"},
        {"service login", A::afExecBooking, MasterName().toLower(), MasterPassword(), DepPlain, 1, E::erNone},
        {"service name, wrong password", A::afExecBooking, MasterName(), "nope", DepPlain, 1, E::erInvalidLogin},
        {"service name, wrong password, launcher", A::afExecDummy, MasterName(), "nope", DepPlain, 1, E::erNone},
        {"launcher, wrong password", A::afExecDummy, "ANNA", "nope", DepPlain, 1, E::erNone},
        {"launcher, unknown user", A::afExecDummy, "NOBODY", "nope", DepPlain, 1, E::erInvalidLogin},
        {"no launcher right", A::afExecCashier, "GUS", Password("GUS"), DepPlain, 1, E::erNoAccess},
        {"launcher right of another area", A::afExecBooking, "GUS", Password("GUS"), DepPlain, 1, E::erNone},
        {"empty user", A::afExecDummy, "", Password("ANNA"), DepPlain, 1, E::erInvalidLogin},
        {"no service login: empty password", A::afExecDummy, "SERVICEX", "", DepPlain, 1, E::erInvalidLogin, {},
         true},
        {"no service login: empty password, ordinary", A::afExecBooking, "BERT", "", DepPlain, 1, E::erInvalidLogin,
         {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each round, also when empty, so that the "30" of one case does not reach the
        // next. An empty setting turns expiry off.
        m_settings.Values[TSetting::hsDefaultPasswordExpireAfter] = c.expireAfter;
        // The optional keeps the changed environment alive to the end of this round only. The file
        // it points to has an empty service name and password, and the two cases that use it show
        // that an empty password does not then pass as the service login.
        std::optional<ScopedEnv> noMaster;
        if (c.noServiceLogin)
            noMaster.emplace("ORVANTA_DEPLOYMENT_FILE",
                             m_dir.writePrivateFile("empty.ini", "[Deployment]\nMasterUserName=\nMasterPassword=\n")
                                 .toLocal8Bit());
        EXPECT_STREQ(ErrorName(Login()->CanLogin(c.area, c.user, c.password, c.department, c.hotel)),
                     ErrorName(c.expected));
        // A check signs nobody in, even when it answers erNone, and the empty journal after the
        // loop shows that it sends nothing either.
        EXPECT_FALSE(Login()->SignedIn());
    }
    EXPECT_TRUE(m_journal->Sent.isEmpty());
}

// The expiry belongs to the user who logs in: whoever is signed in meanwhile (nobody, another user,
// the service login) changes nothing of it; the service login's own password never expires.
TEST_F(LoginSMXTest, ExpiryIsTheLoggingInUsersWhoeverIsSignedIn)
{
    m_settings.Values[TSetting::hsDefaultPasswordExpireAfter] = "30";
    const struct
    {
        const char *signedIn;
        QString user;
        QString password;
    } cases[] = {
        {"nobody", QString(), QString()},
        {"another user", "ANNA", Password("ANNA")},
        {"the service login", MasterName(), MasterPassword()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signedIn);
        // Each round starts signed out, so "nobody" really means nobody and the service login does
        // not follow directly on ANNA.
        Login()->Logout(false, false);
        if (!c.user.isEmpty()) {
            ASSERT_EQ(LoginAs(c.user, c.password), E::erNone);
        }
        EXPECT_STREQ(ErrorName(Login()->CanLogin(A::afExecBooking, "DORA", Password("DORA"), DepPlain, 1)),
                     ErrorName(E::erPasswordExpired));
        // The launcher's area lets a wrong password through, but an expired one is reported here
        // as well.
        EXPECT_STREQ(ErrorName(Login()->CanLogin(A::afExecDummy, "DORA", Password("DORA"), DepPlain, 1)),
                     ErrorName(E::erPasswordExpired));
        EXPECT_STREQ(ErrorName(Login()->CanLogin(A::afExecBooking, MasterName(), MasterPassword(), DepPlain, 1)),
                     ErrorName(E::erNone));
        // The login gives the same answer as the check, whoever was signed in before.
        EXPECT_STREQ(ErrorName(LoginAs("DORA", Password("DORA"))), ErrorName(E::erPasswordExpired));
    }
}

TEST_F(LoginSMXTest, CheckLeavesTheSignedInUsersRightsAlsoWhenItFails)
{
    ASSERT_EQ(LoginAs("BERT", Password("BERT")), E::erNone);
    // The rights object is shared, so one pointer taken here shows its state after each check. GUS
    // is refused for lack of a right, which means his rights were consulted; afterwards the object
    // must answer for BERT again.
    TPersonelAccessFX *rights = TPersonelAccessFX::Shared();
    EXPECT_EQ(Login()->CanLogin(A::afExecCashier, "GUS", Password("GUS"), DepPlain, 1), E::erNoAccess);
    EXPECT_EQ(rights->UserIDNumber(), UserBert);
    EXPECT_EQ(rights->HasAccess(0, TProgramPart::ppKestrane), TAccessLevel::alReadWrite);

    m_log.Lines.clear();
    // FRIDA's check ends in an exception inside CanLogin. The caller sees erUnspecifiedError and
    // no exception; the rights are put back on this path too.
    EXPECT_EQ(Login()->CanLogin(A::afExecBooking, "FRIDA", Password("FRIDA"), DepPlain, 1), E::erUnspecifiedError);
    EXPECT_EQ(rights->UserIDNumber(), UserBert);
    EXPECT_EQ(rights->HasAccess(0, TProgramPart::ppKestrane), TAccessLevel::alReadWrite);
    // One failed check gives one log line, which names user, department and hotel as they were
    // passed in, and one recorded report.
    ASSERT_EQ(m_log.Lines.size(), 1);
    EXPECT_TRUE(m_log.Lines[0].startsWith("TLoginSMXCanLogin Exception UserID;PK_Department;HotelNumber;Exception="
                                          "FRIDA;1;1;"))
        << m_log.Lines[0].toStdString();
    EXPECT_EQ(TMadExceptDebugHandler::RecordedReports().size(), 1);
    EXPECT_TRUE(Login()->SignedIn());
    EXPECT_EQ(Login()->UserIDNumber(), UserBert);
}

TEST_F(LoginSMXTest, CheckThatRaisesAnswersUnspecifiedError)
{
    // Reading this setting now raises. The user and password are right, so the answer can come
    // from nothing but the failing store, whose message ends up in the report.
    m_settings.Failing = TSetting::hsDefaultPasswordExpireAfter;
    EXPECT_EQ(Login()->CanLogin(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1), E::erUnspecifiedError);
    EXPECT_EQ(TMadExceptDebugHandler::RecordedReports(), QStringList{"The settings store is gone."});
}

// --- the login -------------------------------------------------------------------------------------------------

TEST_F(LoginSMXTest, LoginFillsTheLoginDataAndTellsTheProcessLog)
{
    // Written before the login, so that the preferred language expected below can be told from a
    // default value.
    m_database.Execute(QStringLiteral("UPDATE Personel SET LanguageIDPrefered = 3 WHERE UserIDNumber = 1"));
    ASSERT_EQ(LoginAs("anna", Password("ANNA"), DepPin), E::erNone);
    EXPECT_TRUE(Login()->SignedIn());
    EXPECT_EQ(Login()->UserIDNumber(), UserAnna);
    EXPECT_EQ(Login()->UserName(), "ANNA");
    EXPECT_EQ(Login()->FullName(), "Anna Berg");
    EXPECT_EQ(Login()->PK_Department(), DepPin);
    EXPECT_EQ(Login()->DepartmentName(), "Shop");
    EXPECT_EQ(Login()->HotelNumber(), 1);
    EXPECT_EQ(Login()->HotelCustomerNumber(), 1001);
    EXPECT_EQ(Login()->HotelName(), "Demo Hotel North");
    EXPECT_EQ(Login()->UserType(), TUserType::utOrdinary);
    EXPECT_EQ(Login()->UserGroup(), TUserGroup::ugUser);
    EXPECT_EQ(Login()->PreferredLanguageID(), 3);
    EXPECT_EQ(Login()->Area(), A::afExecBooking);
    EXPECT_EQ(Login()->LocalGiftTokenHotelId(), -1);
    EXPECT_EQ(Login()->Password(), Password("ANNA"));
    // The password was typed in full, not the PIN. LoginByPin is nevertheless true, so it does not
    // tell how this user got in.
    EXPECT_TRUE(Login()->LoginByPin());
    EXPECT_TRUE(Login()->EnableTimeRegistration());
    EXPECT_FALSE(Login()->IsMasterLogin());
    EXPECT_EQ(m_log.UserNumber(), UserAnna);
    EXPECT_EQ(Login()->HasAccess(A::afExecBooking, 3), TAccessLevel::alReadWrite);
    EXPECT_EQ(m_journal->Sent, QStringList{"ntLogin"});
}

TEST_F(LoginSMXTest, OldKeepsThePreviousLogin)
{
    ASSERT_EQ(LoginAs("ANNA", Password("ANNA")), E::erNone);
    ASSERT_EQ(LoginAs("JENS", Password("JENS"), DepQuick), E::erNone);
    // A second login copies what its setters always copy; user and department only go to Old
    // when a logout clears them.
    EXPECT_EQ(Login()->Old()->UserLogin(), "ANNA");
    EXPECT_EQ(Login()->Old()->UserId(), 0);
    EXPECT_EQ(Login()->Old()->DepartmentId(), 0);
    // The second argument decides whether the logout is announced: with true it adds ntLogout to
    // the journal, with false it stays silent.
    Login()->Logout(false, true);
    EXPECT_EQ(Login()->Old()->UserLogin(), "JENS");
    EXPECT_EQ(Login()->Old()->UserId(), UserJens);
    EXPECT_EQ(Login()->Old()->DepartmentId(), DepQuick);
    EXPECT_EQ(Login()->Old()->HotelId(), 1001);
    EXPECT_EQ(m_journal->Sent, (QStringList{"ntLogin", "ntLogin", "ntLogout"}));

    QString password;
    QString user;
    int32_t department = 0;
    int32_t hotel = 0;
    // Reads the login that the logout has just put aside. With false as last argument the password
    // is left empty, as with GetCurrentLoginInfo.
    TLoginSMX::GetLastLoginInfo(password, user, department, hotel, false);
    EXPECT_EQ(user, "JENS");
    EXPECT_EQ(department, DepQuick);
    EXPECT_EQ(password, "");
}

TEST_F(LoginSMXTest, NotificationsOfLoginsUserChangesAndFailures)
{
    ASSERT_EQ(LoginAs("ANNA", Password("ANNA")), E::erNone);
    Login()->Logout(false, true);
    // After ANNA's logout, the login of a different user is announced as ntUserChange. When one
    // user follows another without a logout in between, as in the test before, a second ntLogin is
    // sent instead.
    ASSERT_EQ(LoginAs("BERT", Password("BERT")), E::erNone);
    EXPECT_EQ(LoginAs("BERT", "wrong"), E::erInvalidLogin);
    Login()->Logout(false, false);
    EXPECT_EQ(m_journal->Sent, (QStringList{"ntLogin", "ntLogout", "ntUserChange", "ntLoginFailed"}));
    // With true as last argument the login fails although user, password, department and hotel are
    // right, and it is announced like any other failure.
    EXPECT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, true), E::erInvalidLogin);
    EXPECT_EQ(m_journal->Sent.last(), "ntLoginFailed");
}

TEST_F(LoginSMXTest, CashBoxIsDroppedByALoginIntoAnotherHotel)
{
    ASSERT_EQ(LoginAs("BERT", Password("BERT")), E::erNone);
    // The number survives the logout and the login into another department of hotel 1. Only the
    // login into hotel 2 replaces it by -1, since the box belongs to the hotel that was left.
    Login()->UpdateCashDeskId(7);
    Login()->Logout(false, false);
    ASSERT_EQ(LoginAs("BERT", Password("BERT"), DepTablet), E::erNone);
    EXPECT_EQ(Login()->CashBox(), 7);
    Login()->Logout(false, false);
    ASSERT_EQ(LoginAs("BERT", Password("BERT"), DepOther, 2), E::erNone);
    EXPECT_EQ(Login()->HotelNumber(), 2);
    EXPECT_EQ(Login()->CashBox(), -1);
}

TEST_F(LoginSMXTest, EmptyPasswordLogsInOnlyInTheQuickDepartment)
{
    // The launcher's area: the login is answered, but without a password nobody is signed in.
    EXPECT_EQ(LoginAs("ANNA", "", DepPlain, 1, A::afExecDummy), E::erNone);
    EXPECT_FALSE(Login()->SignedIn());
    EXPECT_EQ(m_journal->Sent, QStringList{"ntLogin"});
    EXPECT_EQ(LoginAs("ANNA", "", DepQuick, 1, A::afExecDummy), E::erNone);
    EXPECT_TRUE(Login()->SignedIn());
    Login()->Logout(false, false);

    // Another area: the quick department signs in a user without PIN, the ordinary one refuses.
    m_journal->Sent.clear();
    // ntUserChange and not ntLogin, because ANNA was the last user before the logout.
    EXPECT_EQ(LoginAs("JENS", "", DepQuick), E::erNone);
    EXPECT_TRUE(Login()->SignedIn());
    Login()->Logout(false, false);
    EXPECT_EQ(LoginAs("BERT", "", DepPlain), E::erInvalidLogin);
    EXPECT_FALSE(Login()->SignedIn());
    EXPECT_EQ(m_journal->Sent, (QStringList{"ntUserChange", "ntLoginFailed"}));
    // The department is taken also by a refused login.
    EXPECT_EQ(Login()->LoginInfo()->DepartmentId(), DepPlain);
}

TEST_F(LoginSMXTest, QuickOptionsOfTheTerminalsKind)
{
    // The same user, department and empty password are tried twice; between the two attempts only
    // the terminal changes. The refusal and the later success therefore both come from the kind of
    // terminal.
    EXPECT_EQ(LoginAs("BERT", "", DepTablet), E::erInvalidLogin);
    EXPECT_FALSE(Login()->TerminalIsTablet());
    Login()->LoginInfo()->SetTerminal(TabletTerminal);
    EXPECT_TRUE(Login()->TerminalIsTablet());
    EXPECT_EQ(LoginAs("BERT", "", DepTablet), E::erNone);
    EXPECT_TRUE(Login()->SignedIn());
    // The options are read after the login and hold for this department on this terminal. The one
    // for the launcher stays off, so each option is judged by itself.
    EXPECT_TRUE(Login()->QuickLogin());
    EXPECT_TRUE(Login()->QuickUserChange());
    EXPECT_FALSE(Login()->QuickUserChangeKestrane());
}

TEST_F(LoginSMXTest, LoginCardLogsItsUserIn)
{
    ASSERT_EQ(LoginAs("BERT", Password("BERT")), E::erNone);
    m_journal->Sent.clear();
    // A card that is not a login card and a card that does not exist give the same answer. Neither
    // is announced as a failed login, and BERT stays signed in.
    EXPECT_EQ(Login()->LoginViaCard(A::afExecBooking, BonusCard), E::erInvalidLogin);
    EXPECT_EQ(Login()->LoginViaCard(A::afExecBooking, "NO-SUCH-CARD"), E::erInvalidLogin);
    EXPECT_TRUE(m_journal->Sent.isEmpty());
    EXPECT_EQ(Login()->UserIDNumber(), UserBert);
    // ANNA takes over from BERT without a logout. The card carries no department, so the one of
    // the current login is used.
    EXPECT_EQ(Login()->LoginViaCard(A::afExecBooking, Demo().User("ANNA").Card), E::erNone);
    EXPECT_EQ(Login()->UserIDNumber(), UserAnna);
    EXPECT_EQ(Login()->PK_Department(), DepPlain);

    // Nobody signed in: the department and hotel of the last login.
    Login()->Logout(false, false);
    // The card number is found in lower case too.
    EXPECT_EQ(Login()->LoginViaCard(A::afExecBooking, Demo().User("ANNA").Card.toLower()), E::erNone);
    EXPECT_EQ(Login()->UserIDNumber(), UserAnna);
}

TEST_F(LoginSMXTest, CashBoxOfTheTerminalOrOfTheUser)
{
    // The terminal's links are asked first: one link gives its box, 2 here, and two give -1. The
    // staff links count only if the terminal has none, which is why ANNA gets box 3 at
    // OtherTerminal but -1 at QuickTerminal. Two staff links are as undecided as two terminal
    // links and also give -1. With the setting off nothing is looked up for the answer.
    const struct
    {
        const char *name;
        QString fiscal;
        QString terminal;
        QString user;
        QString password;
        int32_t department;
        int32_t expected;
    } cases[] = {
        {"setting off", "0", DemoTerminal, "ANNA", Password("ANNA"), DepPlain, -1},
        {"unknown terminal", "1", "NOWHERE", "ANNA", Password("ANNA"), DepPlain, -1},
        {"one terminal link", "1", DemoTerminal, "ANNA", Password("ANNA"), DepPlain, 2},
        {"two terminal links", "1", QuickTerminal, "ANNA", Password("ANNA"), DepPlain, -1},
        {"one staff link", "1", OtherTerminal, "ANNA", Password("ANNA"), DepPlain, 3},
        {"two staff links", "1", OtherTerminal, "BERT", Password("BERT"), DepPlain, -1},
        {"no link", "1", OtherTerminal, "CARL", Password("CARL"), DepPlain, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new login object for each case, so that a box or terminal from the round before cannot
        // decide this one.
        FreshLogin();
        m_settings.Values[TSetting::hsFiscalPrinterSweden] = c.fiscal;
        Login()->LoginInfo()->SetTerminal(c.terminal);
        ASSERT_EQ(LoginAs(c.user, c.password, c.department), E::erNone);
        EXPECT_EQ(Login()->GetCashBox(), c.expected);
    }
    // The last look-up found no link at all: the terminal's links, empty, are what it used.
    ASSERT_NE(Login()->CashBoxCD(), nullptr);
    EXPECT_EQ(Login()->CashBoxCD()->RecordCount(), 0);
    FreshLogin();
    m_settings.Values[TSetting::hsFiscalPrinterSweden] = "1";
    ASSERT_EQ(LoginAs("ANNA", Password("ANNA")), E::erNone);
    ASSERT_NE(Login()->CashBoxCD(), nullptr);
    EXPECT_EQ(Login()->CashBoxCD()->FieldByName("Name")->AsString(), "Front desk");
    // The box's name in the shared cash boxes.
    Login()->UpdateCashDeskId(1);
    EXPECT_EQ(Login()->CashBoxName(), "System");
    // A number without a cash box of its own is accepted; its name is then empty.
    Login()->UpdateCashDeskId(99);
    EXPECT_EQ(Login()->CashBoxName(), "");
}

TEST_F(LoginSMXTest, ServiceLoginTakesNothingFromAnotherUsersRow)
{
    // A service login without a staff row of its own (the demo's has one: the system user).
    const ScopedEnv deployment("ORVANTA_DEPLOYMENT_FILE",
                               m_dir.writePrivateFile("service.ini", "[Deployment]\nMasterUserName=SERVICEX\nMasterPassword="
                                                                         + MasterPassword().toUtf8() + "\n")
                                   .toLocal8Bit());
    // ANNA signs in first so that there is data that could be left over. After the service login,
    // none of her number, name, group or type may show through.
    ASSERT_EQ(LoginAs("ANNA", Password("ANNA")), E::erNone);
    ASSERT_EQ(LoginAs("servicex", MasterPassword(), DepPlain, 1, A::afExecDummy), E::erNone);
    EXPECT_TRUE(Login()->SignedIn());
    EXPECT_TRUE(Login()->IsMasterLogin());
    EXPECT_TRUE(Login()->IsQuorvaneLogin());
    // Without a staff row there is no user number, and -1 stands for that, in the log as well. The
    // name stays as it was typed, in lower case, whereas "anna" becomes "ANNA" when there is a
    // row. Hotel and department still come from the login's arguments.
    EXPECT_EQ(Login()->UserIDNumber(), -1);
    EXPECT_EQ(Login()->UserName(), "servicex");
    EXPECT_EQ(Login()->FullName(), " ");
    EXPECT_EQ(Login()->UserGroup(), TUserGroup::ugQuorvane);
    EXPECT_EQ(Login()->UserType(), TUserType::utSystem);
    EXPECT_EQ(Login()->HotelNumber(), 1);
    EXPECT_EQ(Login()->PK_Department(), DepPlain);
    EXPECT_FALSE(Login()->EnableTimeRegistration());
    EXPECT_EQ(Login()->SignOffTimeOut(), 0);
    EXPECT_EQ(m_log.UserNumber(), -1);
}

TEST_F(LoginSMXTest, HotelsOfTheUserAreThoseOfTheUserSignedInNow)
{
    // The hotels are asked by customer number, 1001 for hotel 1 and 1002 for hotel 2. The answer
    // must change with each login, so a list kept from the user before would show at once: ANNA
    // lacks 1002, BERT has it.
    ASSERT_EQ(LoginAs("ANNA", Password("ANNA")), E::erNone);
    EXPECT_TRUE(Login()->CanUserLoginAtHotel(1001));
    EXPECT_FALSE(Login()->CanUserLoginAtHotel(1002));
    ASSERT_EQ(LoginAs("BERT", Password("BERT")), E::erNone);
    EXPECT_TRUE(Login()->CanUserLoginAtHotel(1002));
    Login()->Logout(false, false);
    // With nobody signed in the answer is false, even for a hotel that both users before could
    // enter.
    EXPECT_FALSE(Login()->CanUserLoginAtHotel(1001));
    ASSERT_EQ(LoginAs("SYS", SysPassword), E::erNone);
    EXPECT_TRUE(Login()->CanUserLoginAtHotel(1002));
}

TEST_F(LoginSMXTest, CashierLogsInDirectlyIntoItsDepartment)
{
    // Set on the class and not on the login object, so it also holds after FreshLogin and has to
    // be set again for the second half of the test.
    TCurrentModuleCL::SetProgramPart(TProgramPart::ppCashier);
    const struct
    {
        const char *name;
        QString setting;
        TLoginError expected;
        int32_t department;
        int32_t hotel;
        int32_t customer;
    } cases[] = {
        {"no direct department", "0", E::erNone, -1, -1, -1},
        {"the department of hotel 2", QString::number(DepOther), E::erNone, DepOther, 2, 1002},
        {"a department that does not exist", "99", E::erInvalidLogin, -1, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshLogin();
        m_settings.Values[TSetting::hsDirectLoginDepartment] = c.setting;
        // Empty user and password with zeros for department and hotel: all that is known
        // afterwards comes from the setting. "0" means no direct department and leaves -1
        // everywhere; the number of hotel 2's department also brings hotel 2 and customer 1002.
        // Even erNone signs nobody in here.
        EXPECT_EQ(Login()->Login(A::afExecCashier, "", "", 0, 0, 0, false), c.expected);
        EXPECT_FALSE(Login()->SignedIn());
        EXPECT_EQ(Login()->LoginInfo()->DepartmentId(), c.department);
        EXPECT_EQ(Login()->LoginInfo()->HotelNumber(), c.hotel);
        EXPECT_EQ(Login()->LoginInfo()->HotelId(), c.customer);
    }
    // The other programs' empty login is a failure like any other.
    TCurrentModuleCL::SetProgramPart(TProgramPart::ppReception);
    m_journal->Sent.clear();
    EXPECT_EQ(Login()->Login(A::afExecBooking, "", "", 0, 0, 0, false), E::erInvalidLogin);
    EXPECT_EQ(m_journal->Sent, QStringList{"ntLoginFailed"});
}

TEST_F(LoginSMXTest, SystemLoginAndLoginByUserNumber)
{
    // No password is involved in these logins, and an ordinary user is refused in both ways, by
    // type and by number. A number that belongs to nobody is erUnspecifiedError and not
    // erInvalidLogin.
    EXPECT_EQ(Login()->SystemLogin(TUserType::utOrdinary, 1), E::erInvalidLogin);
    EXPECT_EQ(Login()->SystemLogin(TUserType::utAutoDay, 1), E::erNone);
    EXPECT_TRUE(Login()->SignedIn());
    EXPECT_EQ(Login()->UserIDNumber(), UserDay);
    EXPECT_EQ(Login()->LoginByUserIdNumber(UserAnna, 1), E::erInvalidLogin);
    EXPECT_EQ(Login()->LoginByUserIdNumber(UserSys, 1), E::erNone);
    EXPECT_EQ(Login()->UserIDNumber(), UserSys);
    EXPECT_EQ(Login()->LoginByUserIdNumber(99, 1), E::erUnspecifiedError);

    Login()->Logout(false, false);
    // This login returns no error code, so its success is read from the login data.
    Login()->SystemLoginAutoService();
    EXPECT_TRUE(Login()->SignedIn());
    EXPECT_EQ(Login()->UserName(), "(AutoService)");
    EXPECT_EQ(Login()->Lastname(), "Auto Service");
    EXPECT_EQ(Login()->UserType(), TUserType::utAutoService);
}

// --- critical reads ---------------------------------------------------------------------------------------------

TEST_F(LoginSMXTest, CriticalReadsRefuseWhileNobodyIsSignedIn)
{
    // Reading such a value while signed out raises instead of giving a default, and the message
    // names the property. The login state object guards the number with the same text.
    EXPECT_EQ(MessageOf([] { Login()->UserIDNumber(); }),
              "Trying to read critical property UserID number value while not logged in.");
    EXPECT_EQ(MessageOf([] { Login()->Password(); }),
              "Trying to read critical property user password value while not logged in.");
    EXPECT_EQ(MessageOf([] { Login()->CashBox(); }),
              "Trying to read critical property Cashbox number value while not logged in.");
    EXPECT_EQ(MessageOf([] { GetLoginState().UserIDNumber(); }),
              "Trying to read critical property UserID number value while not logged in.");
    // The user name is not among the critical values and is simply empty.
    EXPECT_EQ(Login()->UserName(), "");

    // The hotel number: refused before the first login and after a logout that followed one,
    // 0 after a second logout.
    const QString hotelRefused = "Trying to read critical property hotel number value while not logged in.";
    EXPECT_EQ(MessageOf([] { Login()->HotelNumber(); }), hotelRefused);
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false), E::erNone);
    Login()->Logout(false, false);
    EXPECT_EQ(MessageOf([] { Login()->HotelNumber(); }), hotelRefused);
    Login()->Logout(false, false);
    EXPECT_EQ(Login()->HotelNumber(), 0);
}

TEST_F(LoginSMXTest, SignInDialogThatSignsInLetsTheReadAnswer)
{
    int offered = 0;
    // The handler is called from inside the read. Because it signs a user in, the read goes on and
    // returns that user's number instead of raising.
    Login()->OnSignInDialog = [&offered](TObject *) {
        ++offered;
        Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false);
    };
    EXPECT_EQ(GetLoginState().UserIDNumber(), UserAnna);
    EXPECT_EQ(Login()->UserIDNumber(), UserAnna);
    // Two reads but one offer: the second one finds ANNA signed in and does not ask again.
    EXPECT_EQ(offered, 1);
}

// --- look-ups, passwords and small answers --------------------------------------------------------------------

TEST_F(LoginSMXTest, UserNameFromPasswordOrPin)
{
    // A PIN counts only if it leads to a single user of the department; HANS shares his, so it
    // gives no name, while his password does. The service password is answered in DepChange alone,
    // also when typed in lower case, and gives an empty name in other departments such as DepPin.
    const struct
    {
        const char *name;
        QString password;
        int32_t department;
        QString expected;
    } cases[] = {
        {"unique PIN", Pin("ANNA"), DepPin, "ANNA"},
        {"shared PIN", Pin("HANS"), DepPin, ""},
        {"password", Password("HANS"), DepPin, "HANS"},
        {"nobody's", "0000", DepPin, ""},
        {"PIN of another department's user", Pin("ANNA"), DepOther, ""},
        {"service password, quick user change alone", MasterPassword().toLower(), DepChange, MasterName()},
        {"service password elsewhere", MasterPassword(), DepPin, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Login()->GetUserNameFromPassword(A::afExecDummy, "", c.password, c.department, 1), c.expected);
    }
    // The staff list is shared with the other look-ups. A filter left on it would hide users from
    // the next one.
    EXPECT_FALSE(Login()->Staff()->Client()->Filtered());
}

TEST_F(LoginSMXTest, ChangePasswordWritesTheHashAsASecret)
{
    // "short" has 5 characters and fails on the minimum of 6. "longenough" is long enough and
    // fails on the user number 99, which nobody has.
    m_settings.Values[TSetting::hsMinimumPasswordLength] = "6";
    m_settings.Values[TSetting::hsDefaultPasswordExpireAfter] = "30";
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false), E::erNone);
    TXState state = TXState::Get(QStringLiteral("ChangePassword"));
    EXPECT_FALSE(TLoginSMX::ChangePassword(state, UserBert, "short"));
    EXPECT_FALSE(TLoginSMX::ChangePassword(state, 99, "longenough"));
    EXPECT_TRUE(Login()->ChangePassword(state, "newsecret"));
    const QString hash = TString::MakePasswordHash("newsecret");
    QString sent;
    // Keeps the last matching statement. If none is found, the text stays empty and the check for
    // the masked value fails, so the two checks for absence after it cannot pass on nothing.
    for (const TraceEntry &entry : state->SQLConnection()->Trace().Entries())
        if (entry.text.contains("UPDATE Personel"))
            sent = entry.ToString();
    EXPECT_TRUE(sent.contains("PasswordHash=***")) << sent.toStdString();
    EXPECT_FALSE(sent.contains(hash)) << sent.toStdString();
    EXPECT_FALSE(sent.contains("newsecret")) << sent.toStdString();
    TXState::Drop(state, true);

    // The table is read only after the state has been dropped. It holds the hash, and as date the
    // current day without a time.
    EXPECT_EQ(m_database.Column("SELECT PasswordHash FROM Personel WHERE UserIDNumber = 1"), QStringList{hash});
    EXPECT_EQ(m_database.Column("SELECT DateOfPassword FROM Personel WHERE UserIDNumber = 1"),
              QStringList{FormatDateTime("ddddd", SystemDate())});
    EXPECT_EQ(Login()->Password(), "newsecret");
    // The password dates from today, so all of the 30 allowed days are left.
    EXPECT_EQ(Login()->ExpiresIn(), 30);
    // The staff list is read again: the new password passes the check, the old one not.
    EXPECT_EQ(Login()->CanLogin(A::afExecBooking, "ANNA", "newsecret", DepPlain, 1), E::erNone);
    EXPECT_EQ(Login()->CanLogin(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1), E::erInvalidLogin);
}

TEST_F(LoginSMXTest, SignOffTimeOutOfTheListedDepartments)
{
    // The setting is a comma-separated list of department keys. JENS's department is in it and
    // gets the 120; department 1 is not, and 0 means no automatic sign-off.
    m_settings.Values[TSetting::hsAutomaticLogoutDepartmentStr] = "2,3";
    m_settings.Values[TSetting::hsAutomaticLogout] = "120";
    ASSERT_EQ(Login()->Login(A::afExecBooking, "JENS", Password("JENS"), DepQuick, 1, 0, false), E::erNone);
    EXPECT_EQ(Login()->SignOffTimeOut(), 120);
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), DepPlain, 1, 0, false), E::erNone);
    EXPECT_EQ(Login()->SignOffTimeOut(), 0);
}

TEST_F(LoginSMXTest, SystemInfoTextNamesTheAutomaticUsers)
{
    // The two settings cross over: the first names AUTONIGHT, the second AUTODAY. A user who is
    // neither is shown under the login name.
    m_settings.Values[TSetting::hsReportAutomationUserName1] = "Night Reports";
    m_settings.Values[TSetting::hsReportAutomationUserName2] = "Day Reports";
    const QString date = FormatDateTime("ddddd", SystemDate());
    const struct
    {
        QString user;
        QString shown;
    } cases[] = {{"AUTODAY", "Day Reports"}, {"AUTONIGHT", "Night Reports"}, {"ANNA", "ANNA"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        // "x" is nobody's password; the launcher's area lets it pass, so the automatic users need
        // no known password here.
        ASSERT_EQ(Login()->Login(A::afExecDummy, c.user, "x", DepPlain, 1, 0, false), E::erNone);
        // Only the beginning is compared, since the time of day follows after "kl. ".
        EXPECT_TRUE(TLoginSMX::GetSystemInfoText().startsWith(c.shown + ' ' + date + " kl. "))
            << TLoginSMX::GetSystemInfoText().toStdString();
    }
}

TEST_F(LoginSMXTest, WifiPinpadChangeIsLogged)
{
    Login()->SetWifiPinpadIsAvailable(true);
    EXPECT_TRUE(Login()->WifiPinpadIsAvailable());
    // One line with the old and the new value, separated by a semicolon like the names in front of
    // them.
    EXPECT_EQ(m_log.Lines, QStringList{"TLoginSMX.SetWifiPinpadIsAvailable Value Old;New=False;True"});
}

TEST_F(LoginSMXTest, SingletonIsFreedOnlyByItsUnit)
{
    TLoginSMX *login = Login();
    // Create does not make a second object; it returns the one that exists, even when called
    // without an owner.
    EXPECT_EQ(TLoginSMX::Create(nullptr), login);
    // Free raises before anything is destroyed: the same pointer is still handed out afterwards,
    // and the state observer is still registered.
    EXPECT_EQ(MessageOf([login] { login->Free(); }),
              "TLoginSMX: Don't Free the TLoginSMX Singleton. It'll be Freed automatically!");
    EXPECT_EQ(GetLoginSMX(), login);
    EXPECT_NE(GetNexus()->FindComponent(TStateObserver::ComponentName), nullptr);
}

} // namespace
} // namespace LoginTest
