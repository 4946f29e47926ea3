#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoSeed.h"

#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"

#include "business/CashBoxFX.h"
#include "business/CustomerFX.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupTX.h"
#include "business/PersonelAccessFX.h"

#include "framework/BaseX.h"
#include "framework/CurrentModuleCL.h"

#include "platform/core/Component.h"

#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using A = TKestraneAreaFunctions;
using E = TLoginError;

const char *ErrorName(E AError)
{
    static const char *names[] = {"erNone", "erInvalidLogin", "erNoAccess", "erPasswordExpired", "erUnspecifiedError",
                                  "erMasterPasswordRequired"};
    return names[int(AError)];
}

// The login service on the seeded demo database, at the seed's terminal, with the settings
// service of the database and a fresh login object for each test.
class DemoSeedLoginTest : public TDemoDatabaseFixture
{
protected:
    DemoSeedLoginTest()
        : m_data(TDemoData::Read()), m_terminal("ORVANTA_TERMINAL", DemoTerminal.toUtf8()),
          m_registry("ORVANTA_REGISTRY", m_dir.filePath("registry.ini").toLocal8Bit())
    {
        Reset();
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
        FreshLogin();
    }
    ~DemoSeedLoginTest() override
    {
        FreshLogin();
        Reset();
    }

    static void FreshLogin()
    {
        LoginSMX::TUnitController::Finalization();
        LoginSMX::TUnitController::Initialization();
        GetLoginSMX();
    }
    static void Reset()
    {
        for (const QString &name : {THotelSetupMX::SharedName, THotelSetupFX::LockName, THotelSetupFX::ServiceName,
                                    TPersonelAccessFX::SharedName, QStringLiteral("TDepartmentFX_SharedInclDisabled"),
                                    QStringLiteral("TPersonnelFX_SharedActive"), QStringLiteral("TCustomerFX_SharedHotelsLogin")})
            delete GetNexus()->FindComponent(name);
        TDemoSeed::ReleaseShared();
        TCustomerFX::ResetSharedHotels();
        THotelSetupMX::CacheClear(false);
        THotelSetupMX::SystemDateReload();
    }
    static TLoginSMX *Login() { return GetLoginSMX(); }
    QString Password(const char *ACode) const { return m_data.User(ACode).Password; }
    QString Pin(const char *ACode) const { return m_data.User(ACode).Pin; }

    TDemoData m_data;
    TempDir m_dir;
    ScopedEnv m_terminal;
    ScopedEnv m_registry;
};

// Every documented user with the result it is documented to give.
TEST_F(DemoSeedLoginTest, CanLoginOfEveryDocumentedUser)
{
    const QString master = m_data.MasterUserName;
    const struct {
        const char *name;
        A area;
        QString user;
        QString password;
        int department;
        int hotel;
        E expected;
    } cases[] = {
        {"password", A::afExecBooking, "ANNA", Password("ANNA"), 1, 1, E::erNone},
        {"PIN in the pin-pad department", A::afExecBooking, "ANNA", Pin("ANNA"), 4, 1, E::erNone},
        {"wrong password", A::afExecBooking, "ANNA", "wrong-one", 1, 1, E::erInvalidLogin},
        {"service name typed as the password", A::afExecBooking, "ANNA", master, 1, 1, E::erMasterPasswordRequired},
        {"28 days: two days' warning", A::afExecBooking, "BERT", Password("BERT"), 1, 1, E::erNone},
        {"30 days: the last valid day", A::afExecBooking, "CARL", Password("CARL"), 1, 1, E::erNone},
        {"31 days: expired", A::afExecBooking, "DORA", Password("DORA"), 1, 1, E::erPasswordExpired},
        {"expired by its own period", A::afExecBooking, "EMIL", Password("EMIL"), 1, 1, E::erPasswordExpired},
        {"period -1 counts the setting's", A::afExecBooking, "FRIDA", Password("FRIDA"), 1, 1, E::erNone},
        {"expired, service name typed", A::afExecBooking, "DORA", master, 1, 1, E::erMasterPasswordRequired},
        {"cashier refused", A::afExecCashier, "GUS", Password("GUS"), 1, 1, E::erNoAccess},
        {"booking allowed", A::afExecBooking, "GUS", Password("GUS"), 1, 1, E::erNone},
        {"shared PIN, password", A::afExecBooking, "HANS", Password("HANS"), 4, 1, E::erNone},
        {"shared PIN, password", A::afExecBooking, "IDA", Password("IDA"), 4, 1, E::erNone},
        {"quick login department", A::afExecBooking, "JENS", Password("JENS"), 2, 1, E::erNone},
        {"quick login department, empty password", A::afExecBooking, "JENS", "", 2, 1, E::erNone},
        {"quick user change department", A::afExecBooking, "KARI", Password("KARI"), 3, 1, E::erNone},
        {"quick user change, empty password", A::afExecBooking, "KARI", "", 3, 1, E::erInvalidLogin},
        {"tiles department", A::afExecBooking, "LARS", Password("LARS"), 5, 1, E::erNone},
        {"inactive", A::afExecBooking, "MAJA", Password("MAJA"), 1, 1, E::erInvalidLogin},
        {"deleted", A::afExecBooking, "NILS", Password("NILS"), 1, 1, E::erInvalidLogin},
        {"hotel 2", A::afExecBooking, "OLGA", Password("OLGA"), 8, 2, E::erNone},
        {"hotel 2 user in hotel 1", A::afExecBooking, "OLGA", Password("OLGA"), 1, 1, E::erInvalidLogin},
        {"service login", A::afExecBooking, master, m_data.MasterPassword, 6, 1, E::erNone},
        {"service login, wrong password", A::afExecBooking, master, "wrong-one", 6, 1, E::erInvalidLogin},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.user.toStdString());
        EXPECT_STREQ(ErrorName(Login()->CanLogin(c.area, c.user, c.password, c.department, c.hotel)), ErrorName(c.expected));
    }
}

TEST_F(DemoSeedLoginTest, QuickLoginAndTheSharedPin)
{
    // The PIN two users share gives neither; a PIN of one user gives that user.
    EXPECT_EQ(Login()->GetUserNameFromPassword(A::afExecDummy, "", Pin("HANS"), 4, 1), QString());
    EXPECT_EQ(Login()->GetUserNameFromPassword(A::afExecDummy, "", Pin("ANNA"), 4, 1), "ANNA");
    // An empty password logs the quick-login department's user in; the plain department refuses it.
    EXPECT_EQ(Login()->Login(A::afExecBooking, "JENS", "", 2, 1, 0, false), E::erNone);
    EXPECT_TRUE(Login()->SignedIn());
    Login()->Logout(false, false);
    EXPECT_EQ(Login()->Login(A::afExecBooking, "ANNA", "", 1, 1, 0, false), E::erInvalidLogin);
    EXPECT_FALSE(Login()->SignedIn());
}

// After a login at the seed's terminal with the Swedish fiscal printer switched on, the cash box
// is the terminal's box; at a terminal without a box, the first user's own box in the
// department; with the setting off, none.
TEST_F(DemoSeedLoginTest, CashBoxOfTheSeedsTerminalAndOfTheFirstUser)
{
    ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), 1, 1, 0, false), E::erNone);
    EXPECT_EQ(Login()->GetCashBox(), -1);

    ASSERT_TRUE(THotelSetupTX::SetSetting(TSetting::hsFiscalPrinterSweden, "1"));
    THotelSetupMX::CacheClear(false);
    const struct {
        const char *name;
        QString terminal;
        int32_t expected;
        QString boxName;
    } cases[] = {
        {"the seed's terminal", DemoTerminal, 2, "Front desk"},
        {"a terminal without a box", TDemoSeed::NightAuditTerminal, 3, "Anna's box"},
        {"a terminal not in the list", "NOWHERE", -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshLogin();
        Login()->LoginInfo()->SetTerminal(c.terminal);
        ASSERT_EQ(Login()->Login(A::afExecBooking, "ANNA", Password("ANNA"), 1, 1, 0, false), E::erNone);
        const int32_t box = Login()->GetCashBox();
        EXPECT_EQ(box, c.expected);
        Login()->UpdateCashDeskId(box);
        EXPECT_EQ(Login()->CashBoxName(), c.boxName);
    }
    // The system's box, by its name.
    EXPECT_EQ(TCashBoxFX::GetSystemId(), 1);
}

// With no parameters the launcher's start prefills user, department and hotel from the seed's
// terminal's last login (once the launcher has its connection).
TEST_F(DemoSeedLoginTest, LastLoginOfTheSeedsTerminalPrefillsTheLogin)
{
    TXState::GetDefaultState();
    Login()->SetAppParamList({});
    Login()->LoginViaParams(A::afExecDummy);
    EXPECT_EQ(Login()->LoginInfo()->Terminal(), DemoTerminal);
    EXPECT_EQ(Login()->LoginInfo()->UserLogin(), "ANNA");
    EXPECT_EQ(Login()->LoginInfo()->DepartmentId(), 1);
    EXPECT_EQ(Login()->LoginInfo()->HotelNumber(), 1);
    EXPECT_FALSE(Login()->SignedIn());
}

// The live login cards log their users in, in the department and hotel of the current login;
// the card whose link was removed, and a card string typed without its start character, log
// nobody in.
TEST_F(DemoSeedLoginTest, LoginCardsOfTheSeed)
{
    ASSERT_EQ(Login()->Login(A::afExecBooking, "BERT", Password("BERT"), 1, 1, 0, false), E::erNone);
    EXPECT_EQ(Login()->LoginViaCard(A::afExecBooking, m_data.User("BERT").Card), E::erInvalidLogin);
    EXPECT_EQ(Login()->UserName(), "BERT");
    EXPECT_EQ(Login()->LoginViaCard(A::afExecBooking, m_data.User("ANNA").Card.mid(1)), E::erInvalidLogin);
    EXPECT_EQ(Login()->UserName(), "BERT");
    EXPECT_EQ(Login()->LoginViaCard(A::afExecBooking, m_data.User("ANNA").Card), E::erNone);
    EXPECT_EQ(Login()->UserIDNumber(), 1);
    EXPECT_EQ(Login()->PK_Department(), 1);
    // The hotel-2 user's card, from the service login in hotel 2's department.
    ASSERT_EQ(Login()->Login(A::afExecBooking, m_data.MasterUserName, m_data.MasterPassword, 8, 2, 0, false), E::erNone);
    EXPECT_EQ(Login()->LoginViaCard(A::afExecBooking, m_data.User("OLGA").Card), E::erNone);
    EXPECT_EQ(Login()->UserName(), "OLGA");
    EXPECT_EQ(Login()->HotelNumber(), 2);
    // Nobody signed in: the department and hotel of the last login.
    Login()->Logout(false, false);
    EXPECT_EQ(Login()->LoginViaCard(A::afExecBooking, m_data.User("OLGA").Card), E::erNone);
    EXPECT_EQ(Login()->UserName(), "OLGA");
}

} // namespace
