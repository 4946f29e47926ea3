#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// The exception report: the facts it is built from, and the report text itself.
// TMadExceptDebugHandler (framework/MadExceptDebugHandler.h) builds one per exception.

// The login as the report shows it. The login service installs its source at start-up
// (SetErrorReportLoginSource); until then nobody counts as logged in.
struct TErrorReportLogin
{
    bool LoggedIn = false;
    int32_t HotelNumber = 0;
    QString HotelName;
    QString UserName;
    QString FullName;
    QString Terminal;
};

// Installs the login's source (an empty one: nobody is logged in). It may be called from
// any thread while reports are made.
void SetErrorReportLoginSource(std::function<TErrorReportLogin()> ASource);

// Everything the report says about the program, the login, the database and the machine.
// Each read may raise; a report whose facts raise is given up.
class IErrorReportFacts
{
public:
    virtual ~IErrorReportFacts() = default;

    virtual TErrorReportLogin Login() = 0;
    // The hotel system date.
    virtual TDateTime SystemDate() = 0;
    // The version note of the program file.
    virtual QString BuildComments() = 0;
    virtual QString VersionText() = 0;
    virtual QString SubversionRevision() = 0;
    virtual QString CompilerVersion() = 0;
    // The database server's version (empty on the embedded database) and the database's
    // version setting.
    virtual QString ServerVersion() = 0;
    virtual QString DatabaseVersion() = 0;
    virtual TDateTime ApplicationStartTime() = 0;
    virtual TDateTime Now() = 0;
    // The program file's name without folder, and its parameters (without the program).
    virtual QString ProgramName() = 0;
    virtual QStringList Parameters() = 0;
    // The process's effective user and the computer's name.
    virtual QString UserName() = 0;
    virtual QString ComputerName() = 0;
    // Physical memory in bytes: total and available.
    virtual int64_t TotalMemory() = 0;
    virtual int64_t FreeMemory() = 0;
    // The root file system: total bytes and bytes free to the caller; empty when the query
    // fails.
    struct TDiskSpace
    {
        int64_t Total = 0;
        int64_t Free = 0;
    };
    virtual std::optional<TDiskSpace> DiskSpace() = 0;
    virtual QString SystemUptime() = 0;
    // The processor's brand text; empty when unknown.
    virtual QString Processor() = 0;
    virtual QString OperatingSystem() = 0;
};

// The facts of this process and machine.
class TSystemErrorReportFacts : public IErrorReportFacts
{
public:
    TErrorReportLogin Login() override;
    TDateTime SystemDate() override;
    QString BuildComments() override;
    QString VersionText() override;
    QString SubversionRevision() override;
    QString CompilerVersion() override;
    QString ServerVersion() override;
    QString DatabaseVersion() override;
    TDateTime ApplicationStartTime() override;
    TDateTime Now() override;
    QString ProgramName() override;
    QStringList Parameters() override;
    QString UserName() override;
    QString ComputerName() override;
    int64_t TotalMemory() override;
    int64_t FreeMemory() override;
    std::optional<TDiskSpace> DiskSpace() override;
    QString SystemUptime() override;
    QString Processor() override;
    QString OperatingSystem() override;
};

// The facts the reports use: the installed ones (the caller's, for tests), else this
// process's. Null restores this process's.
IErrorReportFacts &ErrorReportFacts();
void SetErrorReportFacts(IErrorReportFacts *AFacts);

namespace ErrorReport {

// The report's lines, from the facts, the silently flag (line 0.5), the exception message
// (line 2.6) and the stack lines (one text, after "Call Stack:").
QStringList BuildLines(IErrorReportFacts &AFacts, bool ASilently, const QString &AExceptionMessage,
                       const QString &AStackText);

// Line 1.4's value: each parameter followed by one blank, a parameter that carries the
// password written as "/Password:xxxx ".
QString ParametersText(const QStringList &AParams);

} // namespace ErrorReport
