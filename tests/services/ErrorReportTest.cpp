/*
 * Checks the text of the error report line by line. A double supplies fixed facts, BuildLines
 * turns them into lines, and Golden builds the list they must equal for the same login, silent and
 * disk choices. Further tests cover the masking of passwords in the program parameters, the
 * recognition of the parameter format, the installable source of the login, and the facts read
 * from the real machine. The format settings and the login source reach beyond a single object, so
 * the tests set them for a limited time only.
 */
#include "services/ErrorReport.h"
#include "services/LoginParameters.h"

#include "platform/core/FormatSettings.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

namespace {

// Fixed facts: 2026-03-05 14:30:15.250 now, started 26:00:10 earlier.
class TFactsDouble : public IErrorReportFacts
{
public:
    // Left as constructed, it means that nobody is logged in.
    TErrorReportLogin login;
    bool diskFails = false;
    QStringList params{QStringLiteral("/User:ANNA"), QStringLiteral("/Password:secret")};

    TErrorReportLogin Login() override { return login; }
    TDateTime SystemDate() override { return TDateTime::FromQDate(QDate(2026, 3, 4)); }
    QString BuildComments() override { return QStringLiteral("Release build"); }
    QString VersionText() override { return QStringLiteral("1.2.0.15"); }
    QString SubversionRevision() override { return QStringLiteral("r4711"); }
    QString CompilerVersion() override { return QStringLiteral("GCC 12.2.0"); }
    QString ServerVersion() override { return QString(); }
    QString DatabaseVersion() override { return QStringLiteral("742"); }
    TDateTime ApplicationStartTime() override
    {
        return TDateTime::FromQDateTime(QDate(2026, 3, 4), QTime(12, 30, 5, 250));
    }
    TDateTime Now() override { return TDateTime::FromQDateTime(QDate(2026, 3, 5), QTime(14, 30, 15, 250)); }
    QString ProgramName() override { return QStringLiteral("Kestrane"); }
    QStringList Parameters() override { return params; }
    QString UserName() override { return QStringLiteral("hotel"); }
    QString ComputerName() override { return QStringLiteral("FRONT1"); }
    int64_t TotalMemory() override { return 8589934592; }
    int64_t FreeMemory() override { return 4294967296; }
    std::optional<TDiskSpace> DiskSpace() override
    {
        if (diskFails)
            return std::nullopt;
        // The shift binds before the bit-or, so the total is 107374182400 + 5 bytes, printed in
        // full and as 100GB. The free space is 3.5 GB and is printed as 3GB, so the report cuts
        // off and does not round.
        return TDiskSpace{int64_t(100) << 30 | 5, (int64_t(3) << 30) + (int64_t(1) << 29)};
    }
    QString SystemUptime() override { return QStringLiteral("3 Days 2 Hours 1 Minutes 0 Seconds"); }
    QString Processor() override { return QStringLiteral("Example CPU @ 3.00GHz"); }
    QString OperatingSystem() override { return QStringLiteral("Debian GNU/Linux 12 (bookworm)"); }
};

TFormatSettings ReportFormats()
{
    TFormatSettings settings = FormatSettings();
    settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    settings.LongDateFormat = QStringLiteral("yyyy-mm-dd");
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    settings.DateSeparator = u'.';
    settings.TimeSeparator = u':';
    return settings;
}

const QString Rule76 = QString(76, u'-');

// The report of the double: the login lines when logged in, the disk lines unless the query
// failed, line 0.5 after the road.
QStringList Golden(bool ALoggedIn, bool ASilently, bool ADisk, const QString &AStack)
{
    // Each element is one element of the report, blanks at the end included. The call stack is a
    // single element although it contains line breaks.
    QStringList lines{QStringLiteral("Orvanta information:"), Rule76};
    // Without a login these four lines are missing and the rest keep their numbers, so the report
    // then starts at 0.4.
    if (ALoggedIn)
        lines << "  0.0 Hotelname          : Harbour Hotel" << "  0.1 UserIDCode         : ANNA"
              << "  0.2 Name               : Anna Berg" << "  0.3 Terminal name      : FRONT1";
    // The two spellings, TRUE and False, are compared exactly.
    lines << "  0.4 System date        : 2026-03-04"
          << (ASilently ? "  0.5 Silently           : TRUE" : "  0.5 Silently           : False")
          << "  0.6 Build by           : Release build" << "  0.7 Version            : 1.2.0.15 - GCC 12.2.0"
          << "  0.8 Subversion revision: r4711" << "  0.9 MSSQL Server/Db ver:  / 742" << ""
          << "MadExcept information:" << "" << "Application:" << Rule76
          << "  1.1 Start Date      : 04.03.2026 12:30:05" << "  1.2 Name/Description: Kestrane"
          << "  1.3 Version Number  : 1.2.0.15" << "  1.4 Parameters      : /User:ANNA /Password:xxxx "
          << "  1.5 Compilation Date: " << "  1.6 Up Time         : 02:00:10" << "" << "Exception:" << Rule76
          << "  2.1 Date          : 05.03.2026 14:30:15 250" << "  2.2 Address       : "
          << "  2.3 Module Name   : Kestrane" << "  2.4 Module Version: 1.2.0.15 - GCC 12.2.0"
          << "  2.5 Type          : Exception" << "  2.6 Message       : Disk full" << "" << "User:" << Rule76
          << "  3.1 ID        : hotel" << "  3.2 Name      : FRONT1" << "  3.3 Company   : "
          << "  3.4 Owner     : " << "" << "Computer:" << Rule76 << "  5.1 Name            : FRONT1"
          << "  5.2 Total Memory    : 8589934592" << "  5.3 Free Memory     : 4294967296";
    if (ADisk)
        lines << "  5.4 Total Disk      : 107374182405 (100GB Total)"
              << "  5.5 Free Disk       : 3758096384 (3GB Free)";
    // Keeps the number 5.6 even when the disk lines are missing. The rule under "Operating
    // System:" is 47 characters long, the others 76.
    lines << "  5.6 System Up Time  : 3 Days 2 Hours 1 Minutes 0 Seconds"
          << "  5.7 Processor       : Example CPU @ 3.00GHz" << "" << "Operating System:" << QString(47, u'-')
          << "  6.1 Type            : Debian GNU/Linux 12 (bookworm) " << "" << "Call Stack:" << Rule76 << AStack
          << "";
    return lines;
}

TEST(ErrorReport, LinesFollowTheLoginTheRoadAndTheDiskQuery)
{
    TScopedFormatSettings formats(ReportFormats());
    // Starts and ends with line breaks to show that BuildLines passes the stack on without
    // trimming or splitting it.
    const QString stack = QStringLiteral("\r\n\r\nThread 7, where the exception was raised:\r\nf (a.cpp:3)\r\n");
    const struct {
        const char *name;
        bool loggedIn;
        bool silently;
        bool diskFails;
    } cases[] = {
        {"silent, nobody logged in", false, true, false},
        {"silent, logged in", true, true, false},
        {"hook road, logged in", true, false, false},
        {"hook road, disk query failing", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFactsDouble facts;
        facts.diskFails = c.diskFails;
        if (c.loggedIn)
            facts.login = {true, 3, QStringLiteral("Harbour Hotel"), QStringLiteral("ANNA"), QStringLiteral("Anna Berg"),
                           QStringLiteral("FRONT1")};
        const QStringList lines = ErrorReport::BuildLines(facts, c.silently, QStringLiteral("Disk full"), stack);
        // Golden asks whether the disk lines are there, hence the negation.
        const QStringList golden = Golden(c.loggedIn, c.silently, !c.diskFails, stack);
        // Ends the test on a different length, because the loop uses the same index for both
        // lists.
        ASSERT_EQ(lines.size(), golden.size()) << lines.join(u'\n').toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], golden[i]) << "line " << i;
    }
}

// A masked parameter is replaced as a whole by "/Password:xxxx", whatever its sign and case, and a
// blank follows each parameter. When the first parameter is no switch, the second one counts as
// the password by its place. So in NOPIC, /User:A, /Password:x the second is masked by place and
// the third as a switch. A single plain word is masked too, except WebUpdate. "/Pass:x" is no
// password switch and stays readable.
TEST(ErrorReport, ParametersCarryingThePasswordAreMasked)
{
    const struct {
        QStringList params;
        QString text;
    } cases[] = {
        {{"/Password:x"}, "/Password:xxxx "},
        {{"-PASSWORD:x"}, "/Password:xxxx "},
        // the reader takes it as the Password switch although its value fails the check
        {{"/User:A", "/password:"}, "/User:A /Password:xxxx "},
        {{"/User:A", "-Passwordx"}, "/User:A /Password:xxxx "},
        {{"user", "pw"}, "user /Password:xxxx "},
        {{"user", "pw", "NOPIC"}, "user /Password:xxxx NOPIC "},
        {{"pw"}, "/Password:xxxx "},
        {{"WebUpdate"}, "WebUpdate "},
        {{"NOPIC", "/User:A", "/Password:x"}, "NOPIC /Password:xxxx /Password:xxxx "},
        {{"/User:A", "/Hotel:2", "-Terminal:T1", "/NOPIC"}, "/User:A /Hotel:2 -Terminal:T1 /NOPIC "},
        {{"/Pass:x"}, "/Pass:x "},
        {{}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.params.join(u' ').toStdString());
        EXPECT_EQ(ErrorReport::ParametersText(c.params), c.text);
    }
}

TEST(ErrorReport, LoginParameterFormatAndPasswordSwitch)
{
    // The first parameter decides. No parameters or a blank first one count as the new format, and
    // blanks before the sign are ignored; NOPIC in front makes it the old format whatever follows.
    EXPECT_TRUE(LoginParameters::NewLoginParameterFormat({}));
    EXPECT_TRUE(LoginParameters::NewLoginParameterFormat({QStringLiteral("  ")}));
    EXPECT_TRUE(LoginParameters::NewLoginParameterFormat({QStringLiteral(" -User:A")}));
    EXPECT_FALSE(LoginParameters::NewLoginParameterFormat({QStringLiteral("NOPIC"), QStringLiteral("/User:A")}));
    EXPECT_TRUE(LoginParameters::IsPasswordSwitch(QStringLiteral("-pAsSwOrD:1")));
    // The sign is required and the word must be complete; only its case is free.
    EXPECT_FALSE(LoginParameters::IsPasswordSwitch(QStringLiteral("Password:1")));
    EXPECT_FALSE(LoginParameters::IsPasswordSwitch(QStringLiteral("/Passwor")));
}

TEST(ErrorReport, NobodyIsLoggedInUntilTheLoginInstallsItsSource)
{
    TSystemErrorReportFacts facts;
    EXPECT_FALSE(facts.Login().LoggedIn);
    // The facts object already exists at this point and still sees the new source, because Login
    // asks for it at each call.
    SetErrorReportLoginSource([] { TErrorReportLogin login;
        login.LoggedIn = true;
        return login; });
    EXPECT_TRUE(facts.Login().LoggedIn);
    // An empty function removes the source again, so that the tests that follow find nobody logged
    // in.
    SetErrorReportLoginSource({});
    EXPECT_FALSE(facts.Login().LoggedIn);
}

// The values differ between machines, so only their relations are checked.
TEST(ErrorReport, SystemFactsOfThisMachine)
{
    TSystemErrorReportFacts facts;
    EXPECT_GT(facts.TotalMemory(), 0);
    EXPECT_GT(facts.FreeMemory(), 0);
    EXPECT_LE(facts.FreeMemory(), facts.TotalMemory());
    const auto disk = facts.DiskSpace();
    ASSERT_TRUE(disk.has_value());
    EXPECT_GT(disk->Total, 0);
    EXPECT_LE(disk->Free, disk->Total);
    EXPECT_FALSE(facts.UserName().isEmpty());
    // The name of the test executable; renaming that program needs a change here.
    EXPECT_EQ(facts.ProgramName(), QStringLiteral("test_services"));
}

} // namespace
