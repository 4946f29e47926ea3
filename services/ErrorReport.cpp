/*
 * Collects facts about the login, program, database and machine and lays them out as the numbered
 * text lines of an exception report. BuildLines takes its facts from the IErrorReportFacts it is
 * given; ErrorReportFacts supplies either the installed replacement or the system implementation,
 * which reads the live process and /proc. The login reaches the system facts through a callback
 * set separately with SetErrorReportLoginSource. A mutex guards that callback and an atomic
 * pointer holds the replacement, since reports may come from several threads.
 */
#include "services/ErrorReport.h"

#include "services/LoginParameters.h"
#include "services/SystemCL.h"

#include "business/HotelSetupTX.h"

#include "framework/RDBFX.h"
#include "framework/StringCL.h"
#include "framework/Win32CL.h"

#include "platform/core/Clock.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <mutex>

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Guards LoginSource, because a std::function must not be copied in one thread while another
// assigns it.
std::mutex LoginSourceMutex;
std::function<TErrorReportLogin()> LoginSource;

// Not owned; null selects the system facts. The atomic covers the pointer alone, so an installed
// object must outlive every report that may still be using it.
std::atomic<IErrorReportFacts *> InstalledFacts = nullptr;

// A value of a "Name: value" line of a file under /proc (the first with that name).
QString ProcValue(const QString &AFileName, const QString &AName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Read in one go: files under /proc report size 0, so a loop that tests atEnd could stop
    // before the first line.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        // The name is trimmed because /proc/cpuinfo pads it with tabs before the colon. Only the
        // first colon splits the line, so a value may contain further ones.
        if (colon > 0 && QString::fromUtf8(line.left(colon)).trimmed() == AName)
            return QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    return QString();
}

// A memory line of /proc/meminfo in bytes (the file gives kB).
int64_t MemInfoBytes(const QString &AName)
{
    const QString value = ProcValue(QStringLiteral("/proc/meminfo"), AName);
    // "16384 kB" is cut at the blank to 16384 and becomes 16777216 bytes. A missing line or
    // unreadable file gives an empty text and so 0.
    return value.section(u' ', 0, 0).toLongLong() * 1024;
}

TVersionNumber ProgramVersion()
{
    return TWin32CL::GetFileVersion(TWin32CL::GetModuleName());
}

const QString Rule76 = QString(76, u'-');
const QString Rule47 = QString(47, u'-');

} // namespace

void SetErrorReportLoginSource(std::function<TErrorReportLogin()> ASource)
{
    std::lock_guard lock(LoginSourceMutex);
    LoginSource = std::move(ASource);
}

// --- the facts of this process ------------------------------------------------------------------

TErrorReportLogin TSystemErrorReportFacts::Login()
{
    std::function<TErrorReportLogin()> source;
    {
        // The callback is copied under the lock but called outside it. A source that itself calls
        // SetErrorReportLoginSource would otherwise deadlock on this non-recursive mutex, and the
        // copy stays valid if the source is replaced meanwhile.
        std::lock_guard lock(LoginSourceMutex);
        source = LoginSource;
    }
    return source ? source() : TErrorReportLogin();
}

TDateTime TSystemErrorReportFacts::SystemDate()
{
    return THotelSetupTX::SystemDateGet();
}

QString TSystemErrorReportFacts::BuildComments()
{
    return ProgramVersion().Comments;
}

QString TSystemErrorReportFacts::VersionText()
{
    const TVersionNumber version = ProgramVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(version.V1).arg(version.V2).arg(version.V3).arg(version.V4);
}

QString TSystemErrorReportFacts::SubversionRevision()
{
    return ProgramVersion().SubVersionRevision;
}

QString TSystemErrorReportFacts::CompilerVersion()
{
    return TSystemCL::GetCompilerVersionString();
}

QString TSystemErrorReportFacts::ServerVersion()
{
    return TMSSQLRDBFX::GetMSSQLVersion(TXState::GetDefaultState());
}

QString TSystemErrorReportFacts::DatabaseVersion()
{
    const TErrorReportLogin login = Login();
    // The hotel number counts only while someone is logged in; otherwise the setting is read for
    // hotel 0.
    return THotelSetupTX::Setting(TSetting::hsDatabaseVersionNumber, login.LoggedIn ? login.HotelNumber : 0);
}

TDateTime TSystemErrorReportFacts::ApplicationStartTime()
{
    return TWin32CL::GetApplicationStartTime();
}

TDateTime TSystemErrorReportFacts::Now()
{
    return Clock().Now();
}

QString TSystemErrorReportFacts::ProgramName()
{
    return QFileInfo(TWin32CL::GetModuleName()).fileName();
}

QStringList TSystemErrorReportFacts::Parameters()
{
    // The argument list needs an application object, so a report made before one exists shows no
    // parameters.
    QStringList params = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (!params.isEmpty())
        params.removeFirst();
    return params;
}

QString TSystemErrorReportFacts::UserName()
{
    // getpwuid_r: reports may come from several threads.
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[4096];
    // A return of 0 also covers "no such user", which leaves found null, hence both tests. The
    // name points into the local buffer and is copied into the QString before that goes away.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}

QString TSystemErrorReportFacts::ComputerName()
{
    return TWin32CL::GetCompName();
}

int64_t TSystemErrorReportFacts::TotalMemory()
{
    return MemInfoBytes(QStringLiteral("MemTotal"));
}

int64_t TSystemErrorReportFacts::FreeMemory()
{
    // MemAvailable, not MemFree: it is the kernel's estimate of what programs can still get,
    // including cache that can be reclaimed.
    return MemInfoBytes(QStringLiteral("MemAvailable"));
}

std::optional<IErrorReportFacts::TDiskSpace> TSystemErrorReportFacts::DiskSpace()
{
    struct statvfs root {};
    if (statvfs("/", &root) != 0)
        return std::nullopt;
    // Both block counts are in units of f_frsize, and f_bavail leaves out the blocks reserved for
    // the superuser. The casts make the product 64-bit: 1000000 blocks of 4096 bytes are
    // 4096000000, too much for a signed 32-bit number.
    return TDiskSpace{static_cast<int64_t>(root.f_blocks) * static_cast<int64_t>(root.f_frsize),
                      static_cast<int64_t>(root.f_bavail) * static_cast<int64_t>(root.f_frsize)};
}

QString TSystemErrorReportFacts::SystemUptime()
{
    return TWin32CL::GetSystemUptime();
}

QString TSystemErrorReportFacts::Processor()
{
    // Processors whose /proc/cpuinfo has no "model name" line, as on many ARM systems, give an
    // empty text.
    return ProcValue(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
}

QString TSystemErrorReportFacts::OperatingSystem()
{
    return QSysInfo::prettyProductName();
}

IErrorReportFacts &ErrorReportFacts()
{
    static TSystemErrorReportFacts system;
    // Loaded once, so the test and the use see the same pointer even if another thread replaces it
    // in between.
    IErrorReportFacts *installed = InstalledFacts.load();
    return installed ? *installed : system;
}

void SetErrorReportFacts(IErrorReportFacts *AFacts)
{
    InstalledFacts.store(AFacts);
}

// --- the report ---------------------------------------------------------------------------------

namespace ErrorReport {

QString ParametersText(const QStringList &AParams)
{
    // The format is decided once from the whole list, as it determines whether a position alone
    // can mark a password.
    const bool switches = LoginParameters::NewLoginParameterFormat(AParams);
    QString text;
    for (int i = 0; i < AParams.size(); ++i) {
        const QString &param = AParams[i];
        // The positional format carries the password as the second of two or more parameters,
        // or as the only one unless that is the web update.
        const bool positionalPassword =
            !switches && (AParams.size() >= 2 ? i == 1
                                              : param.compare(LoginParameters::WebUpdateParameter, Qt::CaseInsensitive) != 0);
        // In the positional format "anna", "pw1" becomes "anna /Password:xxxx ". Password switches
        // are masked in either format, and the fixed mask does not show the password's length.
        if (positionalPassword || LoginParameters::IsPasswordSwitch(param))
            text += QStringLiteral("/Password:") + QStringLiteral("xxxx ");
        else
            text += param + u' ';
    }
    return text;
}

// Nothing is caught here: an exception from one of the facts reaches the caller and no lines are
// returned.
QStringList BuildLines(IErrorReportFacts &AFacts, bool ASilently, const QString &AExceptionMessage,
                       const QString &AStackText)
{
    const TFormatSettings &settings = FormatSettings();
    // Values used in more than one section are fetched once, so the sections agree; the same
    // moment serves as exception date and as the end of the up time.
    const QString version = AFacts.VersionText();
    const QString compiler = AFacts.CompilerVersion();
    const QString program = AFacts.ProgramName();
    const TDateTime now = AFacts.Now();
    const TDateTime started = AFacts.ApplicationStartTime();

    QStringList lines;
    lines << QStringLiteral("Orvanta information:") << Rule76;
    const TErrorReportLogin login = AFacts.Login();
    // Without a login these four lines are left out and the section starts at 0.4; the other
    // labels keep their numbers.
    if (login.LoggedIn) {
        lines << QStringLiteral("  0.0 Hotelname          : ") + login.HotelName
              << QStringLiteral("  0.1 UserIDCode         : ") + login.UserName
              << QStringLiteral("  0.2 Name               : ") + login.FullName
              << QStringLiteral("  0.3 Terminal name      : ") + login.Terminal;
    }
    lines << QStringLiteral("  0.4 System date        : ") + FormatDateTime(settings.LongDateFormat, AFacts.SystemDate())
          << (ASilently ? QStringLiteral("  0.5 Silently           : TRUE")
                        : QStringLiteral("  0.5 Silently           : False"))
          << QStringLiteral("  0.6 Build by           : ") + AFacts.BuildComments()
          << QStringLiteral("  0.7 Version            : ") + version + QStringLiteral(" - ") + compiler
          << QStringLiteral("  0.8 Subversion revision: ") + AFacts.SubversionRevision()
          << Format(QStringLiteral("  0.9 MSSQL Server/Db ver: %s / %s"),
                    {AFacts.ServerVersion(), AFacts.DatabaseVersion()})
          << QString() << QStringLiteral("MadExcept information:") << QString();

    // Labels without a value, such as 1.5 here and 2.2 below, still get their line, which keeps
    // the layout constant.
    lines << QStringLiteral("Application:") << Rule76
          << QStringLiteral("  1.1 Start Date      : ")
                 + FormatDateTime(settings.ShortDateFormat + u' ' + settings.LongTimeFormat, started)
          << QStringLiteral("  1.2 Name/Description: ") + program
          << QStringLiteral("  1.3 Version Number  : ") + version
          << QStringLiteral("  1.4 Parameters      : ") + ParametersText(AFacts.Parameters())
          << QStringLiteral("  1.5 Compilation Date: ")
          << QStringLiteral("  1.6 Up Time         : ") + FormatDateTime(settings.LongTimeFormat, TDateTime(now - started))
          << QString();

    // The type is a fixed word, since only the message is passed in. The message is added
    // unchanged, so one with line breaks makes a single list entry span several lines.
    lines << QStringLiteral("Exception:") << Rule76
          << QStringLiteral("  2.1 Date          : ") + TString::Datetime2Str(now)
          << QStringLiteral("  2.2 Address       : ")
          << QStringLiteral("  2.3 Module Name   : ") + program
          << QStringLiteral("  2.4 Module Version: ") + version + QStringLiteral(" - ") + compiler
          << QStringLiteral("  2.5 Type          : Exception")
          << QStringLiteral("  2.6 Message       : ") + AExceptionMessage << QString();

    const QString computer = AFacts.ComputerName();
    lines << QStringLiteral("User:") << Rule76
          << QStringLiteral("  3.1 ID        : ") + AFacts.UserName()
          << QStringLiteral("  3.2 Name      : ") + computer
          << QStringLiteral("  3.3 Company   : ")
          << QStringLiteral("  3.4 Owner     : ") << QString();

    lines << QStringLiteral("Computer:") << Rule76
          << QStringLiteral("  5.1 Name            : ") + computer
          << QStringLiteral("  5.2 Total Memory    : ") + QString::number(AFacts.TotalMemory())
          << QStringLiteral("  5.3 Free Memory     : ") + QString::number(AFacts.FreeMemory());
    // When the file system cannot be queried, both disk lines are omitted rather than shown as 0.
    if (const auto disk = AFacts.DiskSpace()) {
        // Shifting by 30 divides by 1073741824 and rounds down, so one byte less than 50 GB is
        // shown as 49GB beside the exact byte count.
        lines << QStringLiteral("  5.4 Total Disk      : ") + QString::number(disk->Total) + QStringLiteral(" (")
                     + QString::number(disk->Total >> 30) + QStringLiteral("GB Total)")
              << QStringLiteral("  5.5 Free Disk       : ") + QString::number(disk->Free) + QStringLiteral(" (")
                     + QString::number(disk->Free >> 30) + QStringLiteral("GB Free)");
    }
    lines << QStringLiteral("  5.6 System Up Time  : ") + AFacts.SystemUptime()
          << QStringLiteral("  5.7 Processor       : ") + AFacts.Processor() << QString();

    lines << QStringLiteral("Operating System:") << Rule47
          << QStringLiteral("  6.1 Type            : ") + AFacts.OperatingSystem() + u' ' << QString();

    // The stack text goes in as one entry, whatever line breaks it holds, so the number of entries
    // is not the number of printed lines.
    lines << QStringLiteral("Call Stack:") << Rule76 << AStackText << QString();
    return lines;
}

} // namespace ErrorReport
