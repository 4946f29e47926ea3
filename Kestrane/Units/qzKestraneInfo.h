#pragma once

// The worker threads that gather the lines of the information memo shown during a master
// login. Each line reaches the model on the main thread, one synchronous call at a time; the
// model creates a thread suspended, starts it, and on replacing it or shutting down
// terminates it and waits for it (a wait on the main thread runs the pending calls, so it
// never deadlocks).

#include "Kestrane/Units/qzKestraneAPI.h"

#include "platform/core/Thread.h"

#include <QString>
#include <QStringList>

// Lists the file versions of the suite's programs (vmiModule) or of the libraries in the
// process's current folder (vmiDLL), one line per file: see VersionLine. Stops between files
// once terminated. The model interface is released when Execute ends (or with the object, when
// the thread was terminated before Execute began).
class TVersionThread : public TThread
{
    ORVANTA_CLASS(TVersionThread)
public:
    TVersionThread(TVersionInfoMode AMode, IKestraneModelInternal *AKestraneModel);
    ~TVersionThread() override;

    // The file name as given, ": ", the four version numbers joined by ".", ",", the
    // "SubVersion Revision" text, ", " and the "Comments" text of the file's version note
    // (0.0.0.0 and empty texts for a file without one, or a missing file).
    static QString VersionLine(const QString &AFileName);
    // The programs listed in vmiModule mode, in order: Reception, Cashier, Marketing,
    // Management, HotelSetup, Reports, NightAudit, WebUpdate and OrvantaMail as their program
    // files are named, then the OTA library's file.
    static QStringList ModuleFileNames();
    // The entries of AFolder listed in vmiDLL mode: every entry that is not a folder and
    // whose name ends in ".so" or ".plg" in any letter case, in name order.
    static QStringList LibraryFileNames(const QString &AFolder);

protected:
    void Execute() override;

private:
    // Hands FInfo to the model on the main thread and waits until it is taken.
    void AddLine(const QString &ALine);

    TVersionInfoMode FMode;
    IntfPtr<IKestraneModelInternal> FKestraneModel;
    QString FInfo;
};
