/*
 * Holds stateless helpers: a command-line switch test, the compiler's name, fixed colours, a
 * development-folder test and the journal's text formats. The functions share no data; the few
 * that build on others pass everything as arguments. Mappings from an enumeration end in a
 * fallback value, so an unexpected input still gets an answer.
 */
#include "services/SystemCL.h"

#include "framework/Win32CL.h"

#include "platform/core/Format.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool TSystemCL::QZFindCmdLineSwitch(const QString &Switch, const QString &SwitchChars, bool IgnoreCase)
{
    // Without an application object there are no arguments to read, and the search answers false.
    // The first argument is the program's name and mustn't match as a switch.
    QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return QZFindCmdLineSwitch(arguments, Switch, SwitchChars, IgnoreCase);
}

bool TSystemCL::QZFindCmdLineSwitch(const QStringList &AArguments, const QString &Switch, const QString &SwitchChars,
                                    bool IgnoreCase)
{
    const Qt::CaseSensitivity sensitivity = IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const QString &argument : AArguments) {
        QString candidate = argument;
        if (!SwitchChars.isEmpty()) {
            // The empty test must come first, as the next ones read the first character.
            if (argument.isEmpty() || argument[0].unicode() > 255 || !SwitchChars.contains(argument[0]))
                continue;
            // Only one switch character is taken off: with "-/" as SwitchChars, "/Debug" becomes
            // "Debug", but "--Debug" becomes "-Debug" and doesn't match "Debug".
            candidate = argument.mid(1);
        }
        if (candidate.compare(Switch, sensitivity) == 0)
            return true;
    }
    return false;
}

QString TSystemCL::GetCompilerVersionString()
{
#if defined(__clang__)
    // Clang defines __GNUC__ as well, so it has to be tested before GCC.
    return QStringLiteral("clang " __clang_version__).trimmed();
#elif defined(__GNUC__)
    return QStringLiteral("GCC " __VERSION__);
#else
    return QStringLiteral("unknown compiler");
#endif
}

TProgramPart TSystemCL::SelectedArea2ProgramPart(TKestraneAreaFunctions AKestraneAreaFunction)
{
    switch (AKestraneAreaFunction) {
    case TKestraneAreaFunctions::afExecBooking:
        return TProgramPart::ppReception;
    case TKestraneAreaFunctions::afExecCashier:
        return TProgramPart::ppCashier;
    case TKestraneAreaFunctions::afExecMarketing:
        return TProgramPart::ppMarketing;
    case TKestraneAreaFunctions::afExecManagement:
        return TProgramPart::ppManagement;
    case TKestraneAreaFunctions::afExecHotelSetUp:
        return TProgramPart::ppHotelSetup;
    case TKestraneAreaFunctions::afExecReports:
        return TProgramPart::ppReports;
    case TKestraneAreaFunctions::afExecNightAudit:
        return TProgramPart::ppNightAudit;
    // Areas without a case of their own land here, so a new area starts ppKestrane until it is
    // given one.
    default:
        return TProgramPart::ppKestrane;
    }
}

void TSystemCL::GetFixedColors(TColor &BackGroundColor, TColor &TextColor, TProgramPart UsedBy)
{
    switch (UsedBy) {
    case TProgramPart::ppMarketing:
        BackGroundColor = 12732081;
        break;
    case TProgramPart::ppCashier:
        BackGroundColor = 7930048;
        break;
    case TProgramPart::ppHotelSetup:
        BackGroundColor = 47615;
        break;
    case TProgramPart::ppManagement:
        BackGroundColor = 5654759;
        break;
    case TProgramPart::ppReports:
        BackGroundColor = 5420110;
        break;
    default:
        BackGroundColor = 14120960;
        break;
    }
    TextColor = clWhite;
}

bool TSystemCL::IsDeveloping()
{
    // The folders are searched only when no debugger is attached. The answer depends on the
    // current folder, so it can change while the program runs.
    return TWin32CL::IsDebuggerAttached() || DevelopmentFolderFound(QDir::currentPath());
}

bool TSystemCL::DevelopmentFolderFound(const QString &AStartFolder)
{
    QString folder = AStartFolder;
    // The first round tests the start folder itself, the other nine one level higher each. Both
    // folders must be found at the same level. Above the root ".." stays at the root, so a short
    // path only repeats the same test until the count ends the loop.
    for (int i = 0; i < 10; ++i) {
        if (QFileInfo(folder + QStringLiteral("/Components")).isDir() &&
            QFileInfo(folder + QStringLiteral("/Output")).isDir())
            return true;
        folder += QStringLiteral("/../");
    }
    return false;
}

bool TSystemCL::NeedUninitialize(int32_t Value)
{
    // The cast turns negative values into large ones, so -1 becomes 4294967295 and fails the test.
    // A signed comparison would let every negative value through.
    return static_cast<uint32_t>(Value) < 2;
}

QString TSystemCL::EJournalFormatDate(TDateTime AValue)
{
    return FormatDateTime(QStringLiteral("YYYY-MM-DD"), AValue);
}

QString TSystemCL::EJournalFormatDateAndTime(TDateTime AValue)
{
    // The "T" is quoted: on its own it would stand for the short time format.
    return FormatDateTime(QStringLiteral("YYYY-MM-DD\"T\"hh:mm:ss"), AValue);
}

QString TSystemCL::EJournalFormatTime(TDateTime AValue)
{
    return FormatDateTime(QStringLiteral("hh:mm:ss"), AValue);
}

QString TSystemCL::EJournalFormatYear(TDateTime AValue)
{
    return FormatDateTime(QStringLiteral("YYYY"), AValue);
}

QString TSystemCL::EJournalFormatMoney(Currency AValue)
{
    // The zeros force a digit before the separator and two after it, so 0.5 is written with the
    // digits 0 and 50.
    return FormatCurr(QStringLiteral("0.00"), AValue);
}

TColor TSystemCL::ReturnHallColor(THallColor Value)
{
    // Has no default on purpose of the fallthrough below: HallNoColor and values outside the
    // enumeration both reach the final return and give black.
    switch (Value) {
    case THallColor::HallGreen:
        return 13428428;
    case THallColor::HallPink:
        return 13421823;
    case THallColor::HallBlue:
        return 16764108;
    case THallColor::HallYellow:
        return 13434879;
    case THallColor::HallTurkis:
        return 14810997;
    case THallColor::HallPistacie:
        return 13631457;
    case THallColor::HallViolet:
        return 12632256;
    case THallColor::HallYellowSpec:
        return 1555967;
    case THallColor::HallOrange:
        return 7901695;
    case THallColor::HallNoColor:
        break;
    }
    return clBlack;
}
