#pragma once

// The worker threads that gather the lines of the information memo shown during a master
// login. Each line reaches the model on the main thread, one synchronous call at a time; the
// model creates a thread suspended, starts it, and on replacing it or shutting down
// terminates it and waits for it (a wait on the main thread runs the pending calls, so it
// never deadlocks).

#include "Kestrane/Units/qzKestraneAPI.h"

#include "framework/BaseX.h"
#include "framework/SystemTL.h"

#include "platform/core/Thread.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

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

// Lists the facts of the installation in four blocks: the system date, the server, the
// database and its version; the program and backup folders; the hotels' contact details; the
// hotels' OTA connections (see Execute). Each block that raises adds the line
// "Exception: <message> (<class>)" and the next block runs; termination is checked between
// blocks and rows, and a run that was not terminated ends with the empty line that moves the
// memo's caret to the start.
//
// The database is read on states of the thread's own, never on the shared default state the
// main thread reads through: the state named after the class (taken at its first use, given
// back at the end) and, for the OTA block, the state "TInfoThread.AddOrvantaOTADetails". The
// process-wide settings and caches (the system date, the database version, the backup folder,
// the mail addresses) are read on the main thread through the same synchronous call that hands
// over the lines, so their exceptions still reach the block. The model interface is released
// when Execute ends (or with the object, when the thread was terminated before Execute began).
class TInfoThread : public TThread
{
    ORVANTA_CLASS(TInfoThread)
public:
    // Reads the version note of a file (TWin32CL::GetFileVersion unless replaced).
    using TFileVersionReader = std::function<TVersionNumber(const QString &AFileName)>;

    explicit TInfoThread(IKestraneModelInternal *AKestraneModel);
    ~TInfoThread() override;

    // Replaces the reader of the OTA libraries' version notes; before Start only.
    void SetFileVersionReader(TFileVersionReader AReader) { FFileVersionReader = std::move(AReader); }

protected:
    // 1. "SystemDate: " and the hotel system date as "yyyymmdd"; "SQL Server: <server>" and
    //    "Db name: <database>" of the thread's state; "MSSQL Server: <version text>" of that
    //    state's server (empty on the embedded database); "Db version: <hsDatabaseVersionNumber>".
    // 2. "ExeFiles path: " and the launcher's folder (with a trailing "/"); "Backup path: " and
    //    THotelSetupTX::GetFileBackupPath.
    // 3. An empty line, "Contact information:", then per hotel (TCustomerFX::SelectHotelsOnly)
    //    "<last name>: Phone: <phone>. Email: <default mail address>".
    // 4. An empty line, "OTA:", then per row of TCustomerOTAFX::OpenSetupDetails
    //    "Hotel: <number>/<name>. HotelCode: <code>. DLL: <library>/<version>. OTA: <company>/<id>",
    //    the version "V1.V2.V3.V4 (<SubVersion Revision>)" read again only when the row's
    //    library differs from the previous row's.
    void Execute() override;

private:
    void AddLine(const QString &ALine);
    // Runs ARead on the main thread while this thread waits; its exception is raised here.
    template<class T>
    T OnMainThread(const std::function<T()> &ARead);
    // The state named after the class, taken at the first call.
    TXState OwnState();
    // Runs a block; its exception becomes the block's line.
    void RunBlock(const std::function<void()> &ABlock);

    void AddSystemDetails();
    void AddPathDetails();
    void AddContactDetails();
    void AddOrvantaOTADetails();

    IntfPtr<IKestraneModelInternal> FKestraneModel;
    QString FInfo;
    TFileVersionReader FFileVersionReader;
    TXState FState;
};
