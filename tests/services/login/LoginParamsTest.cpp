#include "tests/services/login/LoginFixture.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"

#include "tests/support/ExceptionMessage.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace LoginTest {
namespace {

using A = TKestraneAreaFunctions;
using E = TLoginError;

class LoginParamsTest : public LoginFixture
{
protected:
    TLoginInfo Read(const QStringList &AParams, bool *AResult = nullptr)
    {
        Login()->SetAppParamList(AParams);
        TLoginInfo info;
        info.UserID = 42;
        const bool result = TLoginSMX::ExtractCommandLineParams(info);
        if (AResult)
            *AResult = result;
        return info;
    }
};

TEST_F(LoginParamsTest, SwitchTableInItsOrder)
{
    QStringList names;
    for (const TLoginSwitch &item : LoginSwitches)
        names << item.Name + (item.HasValue ? ":" : "");
    EXPECT_EQ(names, (QStringList{"Help", "User:", "Password:", "Department:", "Hotel:", "Nopic", "Terminal:",
                                  "WebUpdate", "RunScheduled:", "Project:"}));
    EXPECT_EQ(LoginSwitches[6].Description, "Overrides the actual terminal name");
}

TEST_F(LoginParamsTest, ReaderOverTheEdgeCases)
{
    const struct
    {
        const char *name;
        QStringList params;
        QString user;
        QString password;
        int32_t department;
        int32_t hotel;
        int32_t project;
        QString terminal;
        bool noPicture;
        bool webUpdate;
        bool result;
    } cases[] = {
        {"letter case, / and -", {"/user:anna", "-PASSWORD:Se Cret", "/HOTEL:0"}, "ANNA", "Se Cret", 0, 0, 0, "", false,
         false, true},
        {"ignored values", {"/Department:0", "/Project:-1", "/Hotel:-1", "/Department:x"}, "", "", 0, 0, 0, "", false,
         false, true},
        {"valid numbers", {"/Department:3", "/Project:7", "/Hotel:2"}, "", "", 3, 2, 7, "", false, false, true},
        {"Nopic without value", {"/Nopic"}, "", "", 0, 0, 0, "", true, false, true},
        {"Nopic with value", {"-NOPIC:yes", "/webupdate"}, "", "", 0, 0, 0, "", true, true, true},
        {"later switch wins", {"/User:a", "/User:b", "/Terminal:t1", "/Terminal:t2"}, "B", "", 0, 0, 0, "T2", false,
         false, true},
        {"unknown and empty skipped", {"/Colour:red", "/User:", "/Password:", "/Terminal:"}, "", "", 0, 0, 0, "", false,
         false, true},
        {"not a switch last", {"/User:a", "plain"}, "A", "", 0, 0, 0, "", false, false, false},
        {"not a switch first", {"plain", "/User:a"}, "A", "", 0, 0, 0, "", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool result = false;
        const TLoginInfo info = Read(c.params, &result);
        EXPECT_EQ(info.UserLogin, c.user);
        EXPECT_EQ(info.UserPassword, c.password);
        EXPECT_EQ(info.DepartmentId, c.department);
        EXPECT_EQ(info.HotelNumber, c.hotel);
        EXPECT_EQ(info.ProjectID, c.project);
        EXPECT_EQ(info.Terminal, c.terminal);
        EXPECT_EQ(info.NoPicture, c.noPicture);
        EXPECT_EQ(info.Webupdate, c.webUpdate);
        EXPECT_EQ(info.UserID, 0);
        EXPECT_EQ(result, c.result);
    }
    const TDateTime when = StrToDateTime(FormatDateTime("c", SystemDate() + 0.5));
    EXPECT_EQ(Read({"/RunScheduled:" + FormatDateTime("c", when)}).RunScheduled, when);
    EXPECT_EQ(Read({"/RunScheduled: "}).RunScheduled, TDateTime());
    EXPECT_NE(MessageOf([this] { Read({"/RunScheduled:soon"}); }), "(no error)");
}

TEST_F(LoginParamsTest, SwitchFormatOrPositionalFormat)
{
    const struct
    {
        QStringList params;
        bool expected;
    } cases[] = {{{}, true}, {{"  "}, true}, {{"-User:A"}, true}, {{"/Hotel:1"}, true}, {{"ANNA", "/User:A"}, false}};
    for (const auto &c : cases) {
        Login()->SetAppParamList(c.params);
        EXPECT_EQ(TLoginSMX::NewLoginParameterFormat(), c.expected) << c.params.join(' ').toStdString();
    }
}

TEST_F(LoginParamsTest, WriterTextAndArguments)
{
    EXPECT_EQ(TLoginSMX::BuildParamList("ANNA", "anna1", 3, 1, "", 0),
              "/User:ANNA /Password:anna1 /Department:3 /Hotel:1 /Project:0");
    EXPECT_EQ(TLoginSMX::BuildParamList("ANNA", "anna1", 3, 1, "T7", 2),
              "/User:ANNA /Password:anna1 /Department:3 /Hotel:1 /Project:2 /Terminal:T7");

    // A password with a blank, or one that looks like another switch, stays one value.
    for (const QString &password : {QStringLiteral("two words"), QStringLiteral("x /Terminal:X")}) {
        const QStringList args = TLoginSMX::BuildParamArgs("ANNA", password, 3, 1, "T7", 0);
        EXPECT_EQ(args.size(), 6);
        const TLoginInfo info = Read(args);
        EXPECT_EQ(info.UserPassword, password);
        EXPECT_EQ(info.Terminal, "T7");
        EXPECT_EQ(info.DepartmentId, 3);
    }
}

TEST_F(LoginParamsTest, ProgramPartToLauncherArea)
{
    const struct
    {
        TProgramPart part;
        A area;
    } cases[] = {
        {TProgramPart::ppMarketing, A::afExecMarketing},    {TProgramPart::ppReception, A::afExecBooking},
        {TProgramPart::ppCashier, A::afExecCashier},        {TProgramPart::ppHotelSetup, A::afExecHotelSetUp},
        {TProgramPart::ppManagement, A::afExecManagement},  {TProgramPart::ppReports, A::afExecReports},
        {TProgramPart::ppWebUpdate, A::afExecNewVersion},   {TProgramPart::ppNightAudit, A::afExecNightAudit},
        {TProgramPart::ppNightAuditStub, A::afExecNightAudit}, {TProgramPart::ppKestrane, A::afExecDummy},
        {TProgramPart::ppOrvantaMail, A::afExecDummy},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TLoginSMX::ProgramPartToKestraneArea(c.part), c.area) << static_cast<int>(c.part);
}

// --- the login from the command line -------------------------------------------------------------------------

TEST_F(LoginParamsTest, LauncherStartFromItsCommandLine)
{
    const struct
    {
        const char *name;
        QStringList params;
        TLoginError result;
        bool signedIn;
        QString notification;
        QString user;
        int32_t department;
        int32_t hotel;
    } cases[] = {
        {"right password", {"/User:anna", "/Password:" + Password("ANNA"), "/Department:1", "/Hotel:1"}, E::erNone,
         true, "ntLogin", "ANNA", DepPlain, 1},
        {"stored hash",
         {"/User:ANNA", "/Password:" + TString::MakePasswordHash(Password("ANNA")), "/Department:1", "/Hotel:1"},
         E::erNone, true, "ntLogin", "ANNA", DepPlain, 1},
        {"PIN", {"/User:ANNA", "/Password:" + Pin("ANNA"), "/Department:4", "/Hotel:1"}, E::erNone, true, "ntLogin",
         "ANNA", DepPin, 1},
        {"wrong password", {"/User:ANNA", "/Password:wrong-one", "/Department:1", "/Hotel:1"}, E::erInvalidLogin,
         false, "ntLoginFailed", "", DepPlain, -1},
        {"system user, empty password", {"/User:SYS", "/Department:1", "/Hotel:1"}, E::erInvalidLogin, false,
         "ntLoginFailed", "", DepPlain, -1},
        {"any password of a system user", {"/User:SYS", "/Password:guess", "/Department:1", "/Hotel:1"},
         E::erInvalidLogin, false, "ntLoginFailed", "", DepPlain, -1},
        {"service login", {"/User:" + MasterName().toLower(), "/Password:" + MasterPassword(), "/Department:1", "/Hotel:1"},
         E::erNone, true, "ntLogin", MasterName().toUpper(), DepPlain, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshLogin();
        m_journal->Sent.clear();
        Login()->SetAppParamList(c.params);
        EXPECT_EQ(Login()->LoginViaParams(A::afExecDummy), c.result);
        EXPECT_EQ(Login()->SignedIn(), c.signedIn);
        EXPECT_EQ(m_journal->Sent, QStringList{c.notification});
        EXPECT_EQ(Login()->LoginInfo()->UserLogin(), c.user);
        EXPECT_EQ(Login()->LoginInfo()->DepartmentId(), c.department);
        EXPECT_EQ(Login()->LoginInfo()->HotelNumber(), c.hotel);
    }
}

TEST_F(LoginParamsTest, OlderPositionalFormatIsNotReadHere)
{
    Login()->SetAppParamList({"ANNA", "anna1"});
    m_journal->Sent.clear();
    EXPECT_EQ(Login()->LoginViaParams(A::afExecDummy), E::erUnspecifiedError);
    EXPECT_FALSE(Login()->SignedIn());
    EXPECT_TRUE(m_journal->Sent.isEmpty());
    EXPECT_EQ(Login()->LoginInfo()->DepartmentId(), -1);
}

TEST_F(LoginParamsTest, BadRunScheduledRaisesAfterTheLogin)
{
    Login()->SetAppParamList({"/User:ANNA", "/Password:" + Password("ANNA"), "/Department:1", "/Hotel:1",
                              "/RunScheduled:soon", "/Nopic"});
    EXPECT_NE(MessageOf([] { Login()->LoginViaParams(A::afExecDummy); }), "(no error)");
    EXPECT_TRUE(Login()->SignedIn());
    EXPECT_EQ(Login()->UserIDNumber(), UserAnna);
    EXPECT_EQ(m_journal->Sent, QStringList{"ntLogin"});
}

TEST_F(LoginParamsTest, SwitchesReachTheLoginData)
{
    const QString project = m_database.Column("SELECT PK_ProjectCode FROM ProjectCodes WHERE Number = 'P100'").value(0);
    Login()->SetAppParamList({"/User:ANNA", "/Password:" + Password("ANNA"), "/Department:2", "/Hotel:1", "/Nopic",
                              "/WebUpdate", "/Terminal:desk9", "/Project:" + project});
    EXPECT_EQ(Login()->LoginViaParams(A::afExecDummy), E::erNone);
    EXPECT_EQ(Login()->Terminal(), "DESK9");
    EXPECT_TRUE(Login()->NoPicture());
    EXPECT_TRUE(Login()->WebUpdate());
    EXPECT_EQ(Login()->DepartmentIDForLogin(), DepQuick);
    // The seed's project "Spring conference" and its colour.
    EXPECT_EQ(Login()->LoginInfo()->ProjectID, project.toInt());
    EXPECT_EQ(Login()->LoggedInProjectNumberPK(), project.toInt());
    EXPECT_EQ(Login()->LoggedInProjectColor(), 0x0000C0FFu);

    QString password;
    QString user;
    int32_t department = 0;
    int32_t hotel = 0;
    TLoginSMX::GetCurrentLoginInfo(password, user, department, hotel, false);
    EXPECT_EQ(password, "");
    TLoginSMX::GetCurrentLoginInfo(password, user, department, hotel, true);
    EXPECT_EQ(password, Password("ANNA"));
    EXPECT_EQ(user, "ANNA");
    EXPECT_EQ(department, DepQuick);
    EXPECT_EQ(hotel, 1);
}

} // namespace
} // namespace LoginTest
