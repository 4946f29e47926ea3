#pragma once

#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>

class TObject;

// The picture a report takes; reports take sstPrimaryMonitor.
enum class TScreenShotType : uint8_t { sstActiveWindow, sstActiveClientArea, sstPrimaryMonitor, sstDesktop };

// The silent exception report: an exception that the caller has caught and goes on from is
// written to the error log (with a screenshot) without showing anything to the user and
// without raising. The data layer calls it where it carries out work that it reports as a
// programming error (writing through a read-only state).
//
// The report itself belongs to the application services, which install their handler at
// start-up. Every report's message is also recorded, so that tests can see that a report
// was made (until the services are installed that is all a report does); the
// RecordedReportLimit most recent ones are kept, as a program reports for as long as it runs.
//
// The report's own operations below InvokeSilently are defined by the application services
// (services/MadExceptDebugHandler_Report.cpp), whose unit installs the report at start-up; a
// program that calls them links the services. One report is made at a time in the process
// (a lock serialises reports from several threads), and a report asked for on a thread that
// is already making one is dropped.
class TMadExceptDebugHandler
{
public:
    TMadExceptDebugHandler() = delete;

    // Receives the exception to report; its message already carries the extra text.
    using THandler = std::function<void(const Exception &AException)>;

    // Reports AException silently. A non-empty AExtraLogging is put in front of the
    // exception's message as "[AExtraLogging] ". Without an exception, a new one with the
    // message "Programming error. Always remember to pass Exception object to
    // InvokeSilently" is reported instead. A failure of the report is swallowed. A call made
    // while this thread is already inside InvokeSilently (by the report's own reads) is
    // dropped: nothing is recorded or reported, and the exception is left unchanged.
    static void InvokeSilently(Exception *AException, const QString &AExtraLogging = QString());

    // Installs the handler of the application services; an empty one restores the default.
    static void SetHandler(THandler AHandler);

    // How many recent messages the default handler keeps.
    static constexpr int RecordedReportLimit = 100;

    // The messages recorded, oldest first, and forgetting them.
    static QStringList RecordedReports();
    static void ClearRecordedReports();

    // --- the report (application services) ----------------------------------------------
    // InvokeSilently without a screenshot.
    static void InvokeSilentlyNS(Exception *AException, const QString &AExtraLogging = QString());
    // Builds and stores the report of AException (the silent road; Sender is not used). The
    // report's failures reach the caller; InvokeSilently swallows them.
    static void HandleException(TObject *Sender, const Exception &AException);
    // Fills the report lines (ASender is not used); nothing after the unit's shutdown.
    static void BuildMessage(TObject *ASender, const QString &AExceptionMessage);
    // Stores the current report as an ErrorLog row in its own transaction, with the
    // screenshot taken for it; a report equal to the last stored one is not stored again.
    // Every failure is swallowed.
    static void SaveToDb(const QString &ExecptionMessage);
    // Takes a picture into img as a JPEG stream; false (img emptied) when there is no screen,
    // the call is not on the GUI thread, or the display gives no picture.
    static bool GetScreenShot(TScreenShotType shotType, QByteArray &img);
    // The lines of the last report as one text.
    static QString GetErrorReportText();
    // The hook road: reports an exception that no code of the program handled (the
    // application's event-loop catch calls it with the exception in flight) and sets Handled,
    // so that the program goes on. The report carries the failing thread's call stack.
    static void ExceptionHook(std::exception_ptr AException, bool &Handled);
    // Writes an exception that ends the program (the std::terminate handler's road) with its
    // message and captured call stack to AOut; stores nothing.
    static void WriteTerminateReport(std::exception_ptr AException, std::FILE *AOut);
};
