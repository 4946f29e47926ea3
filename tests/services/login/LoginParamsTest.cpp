/*
 * Follows a program start with parameters from both ends: the arguments that the starting side
 * builds, and the login that the started side makes of them. Parameter lists are set on the login
 * object and then either read into a plain record or carried through LoginViaParams, whose result,
 * signed-in state and notifications are compared. The ends meet in the credential, where a token
 * naming a deposited file stands on the command line in place of the password. That test needs its
 * order of steps: deposit, move the clock, set the arguments, log in, look for the file.
 */
#include "tests/services/login/LoginFixture.h"

#include "services/LoginHandOver.h"

#include "platform/core/Clock.h"
#include "platform/core/Conversions.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/core/Format.h"

#include "tests/support/ExceptionMessage.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace LoginTest {
namespace {

using A = TKestraneAreaFunctions;
using E = TLoginError;

// Adds a short way to the parameter reader, so that a test can compare the record it fills without
// logging anybody in. Tests of the login itself go through LoginViaParams instead and look at the
// login object afterwards.
class LoginParamsTest : public LoginFixture
{
protected:
    // The list goes to the login object first, because ExtractCommandLineParams takes no list as
    // an argument and works on the one set there. AResult may stay null where only the record
    // matters; the reader's answer is then dropped.
    TLoginInfo Read(const QStringList &AParams, bool *AResult = nullptr)
    {
        Login()->SetAppParamList(AParams);
        TLoginInfo info;
        // No switch sets this value. The table test expects 0 afterwards, which shows that the
        // reader resets it instead of leaving what the caller's record held.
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
    // The colon marks a switch that takes a value, so one comparison covers name, kind and
    // position: "User:" takes one, "Nopic" does not.
    for (const TLoginSwitch &item : LoginSwitches)
        names << item.Name + (item.HasValue ? ":" : "");
    EXPECT_EQ(names, (QStringList{"Help", "User:", "Password:", "Department:", "Hotel:", "Nopic", "Terminal:",
                                  "WebUpdate", "RunScheduled:", "Project:", "Credential:"}));
    // Index 6 is Terminal in the order checked above, so a switch inserted before it shifts this
    // index too.
    EXPECT_EQ(LoginSwitches[6].Description, "Overrides the actual terminal name");
}

TEST_F(LoginParamsTest, ReaderOverTheEdgeCases)
{
    // User and terminal come out in upper case, while the password keeps its case and its blank.
    // Numbers that are zero, negative or not numeric leave the field at 0 and are no error. The
    // result follows the last parameter: {"/User:a", "plain"} answers false and {"plain",
    // "/User:a"} true, although both read the user as "A". An unknown switch or one with an empty
    // value still counts as a switch, so those lists answer true.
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
    // Half a day is added so that the text carries a time as well as a date. Passing the value
    // through text once leaves it with just the precision that the format keeps; without that the
    // comparison in the next line could fail on a lost fraction.
    const TDateTime when = StrToDateTime(FormatDateTime("c", SystemDate() + 0.5));
    EXPECT_EQ(Read({"/RunScheduled:" + FormatDateTime("c", when)}).RunScheduled, when);
    EXPECT_EQ(Read({"/RunScheduled: "}).RunScheduled, TDateTime());
    // MessageOf gives "(no error)" when nothing was raised. An unreadable date is thus an
    // exception, unlike an unreadable number, which is ignored, and unlike a blank date, which
    // gives the default TDateTime.
    EXPECT_NE(MessageOf([this] { Read({"/RunScheduled:soon"}); }), "(no error)");
}

TEST_F(LoginParamsTest, SwitchFormatOrPositionalFormat)
{
    // The first parameter decides: "ANNA" in front means the positional format even though a
    // switch follows. An empty list and a blank parameter count as the switch format.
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

// The arguments with the Credential switch's token replaced by "<token>".
QStringList WithoutToken(QStringList AArgs)
{
    // "/Credential:" has 12 characters, so mid(12) is the token alone. An argument whose rest is
    // not a well-formed token stays as it is and makes the comparison with "<token>" fail.
    for (QString &argument : AArgs)
        if (argument.startsWith("/Credential:") && LoginHandOver::IsToken(argument.mid(12)))
            argument = "/Credential:<token>";
    return AArgs;
}

TEST_F(LoginParamsTest, WriterTextAndArguments)
{
    // The token differs from one deposit to the next, so the text is matched by its form: 32
    // lower-case hex digits. The anchors also show that an empty terminal adds no switch, while a
    // project of 0 is still written.
    const QRegularExpression text("^/User:ANNA /Credential:[0-9a-f]{32} /Department:3 /Hotel:1 /Project:0$");
    EXPECT_TRUE(text.match(TLoginSMX::BuildParamList("ANNA", "anna1", 3, 1, "", 0)).hasMatch());
    EXPECT_EQ(WithoutToken(TLoginSMX::BuildParamArgs("ANNA", "anna1", 3, 1, "T7", 2)),
              (QStringList{"/User:ANNA", "/Credential:<token>", "/Department:3", "/Hotel:1", "/Project:2", "/Terminal:T7"}));
    // Without a password there is nothing to hand over.
    EXPECT_EQ(TLoginSMX::BuildParamArgs("ANNA", "", 3, 1, "", 0),
              (QStringList{"/User:ANNA", "/Department:3", "/Hotel:1", "/Project:0"}));

    // A password with a blank, or one that looks like another switch, is handed over whole.
    for (const QString &password : {QStringLiteral("two words"), QStringLiteral("x /Terminal:X")}) {
        // Six arguments are User, Credential, Department, Hotel, Project and Terminal. Had the
        // second password been put on the line as it is, its "/Terminal:X" could be taken for a
        // switch; the terminal read back is T7.
        const QStringList args = TLoginSMX::BuildParamArgs("ANNA", password, 3, 1, "T7", 0);
        EXPECT_EQ(args.size(), 6);
        EXPECT_FALSE(args.join(' ').contains(password));
        const TLoginInfo info = Read(args);
        // The reader leaves the password empty: it does not put the handed-over credential into
        // the record. The deposit is therefore still there and is withdrawn at the end of the
        // round.
        EXPECT_EQ(info.UserPassword, "");
        EXPECT_EQ(info.Terminal, "T7");
        EXPECT_EQ(info.DepartmentId, 3);
        LoginHandOver::WithdrawFromArguments(args);
    }
}

// The credential handed over to a started program: never on its command line, in a file only
// this user reads, taken once, in time and for the user it was made for.
TEST_F(LoginParamsTest, HandOverCarriesTheCredentialOutsideTheCommandLine)
{
    // The file's age is its modification time against the reader's clock, which starts at the
    // real time of each deposit and is then moved on.
    TManualClock clock;
    // Replaces the clock until the end of the test, so that the lifetime can pass without waiting.
    // Times around the limit are taken one second to either side of it.
    TScopedClock installed(clock);
    const QString handover = TRuntimeFolder::SubFolder(LoginHandOver::FolderName);
    const QString annaHash = TString::MakePasswordHash(Password("ANNA"));
    const struct
    {
        const char *name;
        QString user;
        QString secret;      // what the starting program hands over
        QString startedUser; // the started program's User switch
        int64_t waitMs;      // before the started program reads it
        int uses;            // how often the same arguments are read
        TLoginError result;  // of the last use
        QString notification;
    } cases[] = {
        {"password", "ANNA", Password("ANNA"), "ANNA", 0, 1, E::erNone, "ntLogin"},
        {"stored hash of a card login", "ANNA", annaHash, "ANNA", 0, 1, E::erNone, "ntLogin"},
        {"service login", MasterName(), MasterPassword(), MasterName(), 0, 1, E::erNone, "ntLogin"},
        {"late but in time", "ANNA", Password("ANNA"), "ANNA", LoginHandOver::LifetimeMs - 1000, 1, E::erNone,
         "ntLogin"},
        {"too late", "ANNA", Password("ANNA"), "ANNA", LoginHandOver::LifetimeMs + 1000, 1, E::erInvalidLogin,
         "ntLoginFailed"},
        {"used twice", "ANNA", Password("ANNA"), "ANNA", 0, 2, E::erInvalidLogin, "ntLoginFailed"},
        {"made for another user", "BERT", Password("BERT"), "ANNA", 0, 1, E::erInvalidLogin, "ntLoginFailed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clock.SetNowUtc(QDateTime::currentDateTimeUtc());
        QStringList args = TLoginSMX::BuildParamArgs(c.user, c.secret, DepPlain, 1, "", 0);
        // The user switch is exchanged after the deposit was made. For most cases the name stays
        // the same; for "made for another user" BERT's deposit is presented by a start that names
        // ANNA.
        args[0] = "/User:" + c.startedUser;
        const QString commandLine = args.join(' ');
        // The secrets of all the cases are looked for, not just the one handed over, and
        // regardless of case. The hash is among them because it is accepted in place of the
        // password.
        for (const QString &secret : {Password("ANNA"), annaHash, MasterPassword(), Password("BERT")})
            EXPECT_FALSE(commandLine.contains(secret, Qt::CaseInsensitive)) << commandLine.toStdString();
        EXPECT_FALSE(commandLine.contains("/Password", Qt::CaseInsensitive));

        // The file: the user's own, closed to everybody else, in the private runtime folder.
        const QString token = args[1].mid(12);
        const QFileInfo file(handover + "/" + token);
        ASSERT_TRUE(file.exists());
        EXPECT_EQ(file.ownerId(), ::geteuid());
        // The mask covers read, write and execute for group and others in Qt's permission flags,
        // for example 0x0040 for group read and 0x0004 for others' read.
        EXPECT_EQ(int(file.permissions() & 0x0077), 0) << std::hex << int(file.permissions());

        clock.SetNowUtc(clock.NowUtc().addMSecs(c.waitMs));
        TLoginError result = E::erUnspecifiedError;
        for (int use = 0; use < c.uses; ++use) {
            // Each use starts with nobody signed in and an empty journal, so the checks below see
            // the last use alone. In "used twice" the first round takes the file and the second,
            // with identical arguments, finds nothing to take.
            FreshLogin();
            m_journal->Sent.clear();
            Login()->SetAppParamList(args);
            result = Login()->LoginViaParams(A::afExecDummy);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Login()->SignedIn(), c.result == E::erNone);
        EXPECT_EQ(m_journal->Sent, QStringList{c.notification});
        // Taken or not, the file is gone.
        EXPECT_FALSE(QFileInfo::exists(file.filePath()));
    }

    // A token of another form never reaches a path; one that names nothing signs nobody in.
    for (const QString &token : {QStringLiteral("../../etc/passwd"), QStringLiteral("0123456789abcdef0123456789abcdef")}) {
        // The second token has the right form, 32 hex digits, but no deposit belongs to it. Both
        // answers are the same erInvalidLogin, so the caller cannot tell a malformed token from an
        // unknown one.
        FreshLogin();
        Login()->SetAppParamList({"/User:ANNA", "/Credential:" + token, "/Department:1", "/Hotel:1"});
        EXPECT_EQ(Login()->LoginViaParams(A::afExecDummy), E::erInvalidLogin) << token.toStdString();
        EXPECT_FALSE(Login()->SignedIn());
    }

    // A deposit never taken is removed by the next one once its time is over.
    clock.SetNowUtc(QDateTime::currentDateTimeUtc());
    // These arguments are never read, so the file stays until something else removes it. The clock
    // is then moved past the lifetime before the next deposit is made.
    const QStringList forgotten = TLoginSMX::BuildParamArgs("ANNA", Password("ANNA"), DepPlain, 1, "", 0);
    clock.SetNowUtc(clock.NowUtc().addMSecs(LoginHandOver::LifetimeMs + 1000));
    const QStringList next = TLoginSMX::BuildParamArgs("ANNA", Password("ANNA"), DepPlain, 1, "", 0);
    EXPECT_FALSE(QFileInfo::exists(handover + "/" + forgotten[1].mid(12)));
    EXPECT_TRUE(QFileInfo::exists(handover + "/" + next[1].mid(12)));
    // A start that failed takes its deposit back.
    LoginHandOver::WithdrawFromArguments(next);
    // Hidden files are listed too. The empty result also covers the cases above: none of them left
    // a file behind.
    EXPECT_EQ(QDir(handover).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(LoginParamsTest, ProgramPartToLauncherArea)
{
    // Several parts may share an area: the night audit and its stub both lead to afExecNightAudit.
    // ppKestrane and ppOrvantaMail have no area of their own here and give afExecDummy.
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
    // LoginViaParams refuses a wrong password even for afExecDummy, an area in which CanLogin
    // itself answers erNone to one. After a refusal the department from the command line is kept,
    // but the user stays empty and the hotel stays -1.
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
    // A first parameter without a switch sign makes this the positional format. LoginViaParams
    // then gives up before any login: no notification is sent, not even ntLoginFailed, and the
    // department stays at -1.
    Login()->SetAppParamList({"ANNA", "anna1"});
    m_journal->Sent.clear();
    EXPECT_EQ(Login()->LoginViaParams(A::afExecDummy), E::erUnspecifiedError);
    EXPECT_FALSE(Login()->SignedIn());
    EXPECT_TRUE(m_journal->Sent.isEmpty());
    EXPECT_EQ(Login()->LoginInfo()->DepartmentId(), -1);
}

TEST_F(LoginParamsTest, BadRunScheduledRaisesAfterTheLogin)
{
    // The bad date raises out of LoginViaParams only after the login is complete, so a caller that
    // catches the exception has a signed-in user and an ntLogin already sent.
    Login()->SetAppParamList({"/User:ANNA", "/Password:" + Password("ANNA"), "/Department:1", "/Hotel:1",
                              "/RunScheduled:soon", "/Nopic"});
    EXPECT_NE(MessageOf([] { Login()->LoginViaParams(A::afExecDummy); }), "(no error)");
    EXPECT_TRUE(Login()->SignedIn());
    EXPECT_EQ(Login()->UserIDNumber(), UserAnna);
    EXPECT_EQ(m_journal->Sent, QStringList{"ntLogin"});
}

TEST_F(LoginParamsTest, SwitchesReachTheLoginData)
{
    // The project's key is looked up by its number instead of being written into the test, because
    // the switch carries the primary key and not the visible number.
    const QString project = m_database.Column("SELECT PK_ProjectCode FROM ProjectCodes WHERE Number = 'P100'").value(0);
    Login()->SetAppParamList({"/User:ANNA", "/Password:" + Password("ANNA"), "/Department:4", "/Hotel:1", "/Nopic",
                              "/WebUpdate", "/Terminal:desk9", "/Project:" + project});
    EXPECT_EQ(Login()->LoginViaParams(A::afExecDummy), E::erNone);
    EXPECT_EQ(Login()->Terminal(), "DESK9");
    EXPECT_TRUE(Login()->NoPicture());
    EXPECT_TRUE(Login()->WebUpdate());
    EXPECT_EQ(Login()->DepartmentIDForLogin(), DepPin);
    // The seed's project "Spring conference" and its colour.
    EXPECT_EQ(Login()->LoginInfo()->ProjectID, project.toInt());
    EXPECT_EQ(Login()->LoggedInProjectNumberPK(), project.toInt());
    EXPECT_EQ(Login()->LoggedInProjectColor(), 0x0000C0FFu);

    QString password;
    QString user;
    int32_t department = 0;
    int32_t hotel = 0;
    // The last argument decides whether the password is given out. The first call passes false and
    // gets an empty one; the second, with true, gets the password in clear.
    TLoginSMX::GetCurrentLoginInfo(password, user, department, hotel, false);
    EXPECT_EQ(password, "");
    TLoginSMX::GetCurrentLoginInfo(password, user, department, hotel, true);
    EXPECT_EQ(password, Password("ANNA"));
    EXPECT_EQ(user, "ANNA");
    EXPECT_EQ(department, DepPin);
    EXPECT_EQ(hotel, 1);
}

} // namespace
} // namespace LoginTest
