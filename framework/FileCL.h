#pragma once

#include "platform/core/BaseCL.h"
#include "platform/core/DateTime.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class TStrings;

// Called once per file by TFileCL::ProcessFilesRecursively.
using TProcessFileProc = std::function<void(const QString &AFile)>;

// The suite's file library: existence, times and sizes, searching, copying, moving and
// deleting (also into the recycle bin), the program's and the temporary folders, starting
// programs and waiting for them.
//
// Paths are held with "/" as the delimiter; every operation also accepts "\" in the paths
// it is given. Folder results end in "/" where the operation promises a trailing delimiter.
// Failures are reported through the result (false, -1, an empty text) unless an operation
// says that it raises. File masks know the wildcards * and ? and match without regard to
// case; "*.*" matches every name, also one without an extension.
//
// Programs are always started with an argument list, never through a shell. A command line
// given as one text is split into its arguments the way a shell would split it (blanks
// separate, double quotes group), but nothing else of shell syntax is interpreted.
//
// FolderBrowseFor and PrintDocument need widgets and the printer list: they are defined in
// the framework's UI library, and a program that calls them links framework_ui.
class TFileCL : public TBaseCL
{
    ORVANTA_CLASS(TFileCL)
public:
    // --- Existence, times and sizes ---

    // True for an existing file (links followed; folders do not count), or for a non-empty
    // name that can be opened for reading.
    static bool FileExists(const QString &AFileName);
    // False when the file does not exist. Otherwise true when it cannot be opened for
    // reading and writing, or when another process holds a lock on it (flock or a POSIX
    // record lock): Linux has no share modes, so a lock is the nearest sign of use.
    static bool FileInUse(const QString &AFileName);
    // The last-write time as a DOS date and time (local time in the clock's zone; 0
    // outside 1980..2107), or -1 when the file does not exist or cannot be opened.
    static int32_t FileAge(const QString &AFileName);
    // The last-write time (local time in the clock's zone) of the first entry, in name
    // order, that matches the name (which may hold the wildcards * and ?); 0 when none.
    static TDateTime FileStamp(const QString &AFileName);
    // The size of the first matching entry; -1 when none. A size beyond the 32-bit range
    // gives the largest 32-bit value (FileSizeEx gives the real size).
    static int32_t FileSize(const QString &AFileName);
    // The size of the file; -1 when it cannot be read.
    static int64_t FileSizeEx(const QString &AFileName);
    // The creation, last-access and last-write times in UTC. The creation time is the
    // birth time where the file system records one, else the last status change. False when
    // the file cannot be opened for reading.
    static bool GetFileTimes(const QString &AFileName, TDateTime &ACreationTime,
                             TDateTime &ALastAccessTime, TDateTime &ALastModificationTime);
    // A Windows file time (100-nanosecond steps since 1601-01-01 UTC) as a UTC date-time;
    // false when it lies outside the valid dates.
    static bool FileTimeToDateTime(int64_t AFileTime, TDateTime &ADateTime);

    // --- Searching and walking ---

    // Adds Path + "/" + name of each file (not folder) matching FileName to AStrings; with
    // SubFolders descends into every sub-folder (in name order). With BreakWhenOneFound it
    // stops at the first find. True when anything was found.
    static bool FileSearch(const QString &Path, const QString &FileName, bool SubFolders,
                           TStrings *AStrings, bool BreakWhenOneFound);
    // Adds folder + name of each entry of root matching filemask that passes FileExists,
    // then, with ScanSubFolders, walks the sub-folders depth-first. Pending events of the
    // main thread are processed after each folder. Always false.
    static bool ScanFolder(const QString &root, const QString &filemask, TStrings *hitlist,
                           bool ScanSubFolders);
    // Calls AProcessFileProc with APath + "/" + name for every file of APath, then descends
    // into each sub-folder (in name order).
    static void ProcessFilesRecursively(const QString &APath, const TProcessFileProc &AProcessFileProc);
    // There are no drive letters here: the root of the local file system, "/", is the one
    // fixed drive. Raises EInOutError "Fixed Drive not found" when it cannot be read.
    static QString GetFirstFixedDrive();

    // --- Copying, moving, renaming and deleting ---

    // Copies one file. Without Overwrite an existing target makes it fail.
    static bool FileCopy(const QString &SourceFileName, const QString &TargetFileName, bool Overwrite);
    // Copies every file matching ASource (a name or a mask; folders skipped). The target is
    // ADestination itself when it ends in a file name, else ADestination + the file's name.
    // With Overwrite an existing target is made writable and deleted first. False when any
    // copy failed (the others are still done). Matches are taken in name order.
    static bool CopyFiles(const QString &ASource, const QString &ADestination, bool Overwrite);
    // The same walk, moving each file; an existing target makes that move fail.
    static bool MoveFiles(const QString &ASource, const QString &ADestination);
    // Moves the folder ASource to ADestination. When ADestination exists, the folder is
    // moved into it; when that name is taken too, it gets a free name "<name> (2)", ... .
    // Raises EAbort (silently) when the move fails; otherwise true.
    static bool MoveFolder(const QString &ASource, const QString &ADestination);
    // Renames a file or folder. When From has a folder and Dest has none, Dest is put into
    // the folder of From. An existing target makes it fail.
    static bool RenameFiles(const QString &From, const QString &Dest);
    // Deletes a file or a whole folder; with AAllowUndo it goes into the user's trash (the
    // freedesktop trash). Refuses an empty name, the root folder and the home folder.
    static bool DeleteFolder(const QString &AFolderName, bool AAllowUndo);
    static bool DeleteFolderToRecycleBin(const QString &AFolderName);
    // False when the file does not exist, else DeleteFolder into the trash.
    static bool DeleteFileToRecycleBin(const QString &AFileName);
    // Creates or truncates the file and writes all bytes. Raises EFCreateError when the
    // file cannot be created and EWriteError when writing fails.
    static void SaveBytesToFile(const QByteArray &Data, const QString &FileName);

    // --- Paths ---

    // The program's folder, without a trailing delimiter.
    static QString AppPath();
    // The full file name of a loaded module (a handle from dlopen); for nullptr the
    // program's own file name, read once and cached. Empty when it cannot be found.
    static QString ModuleFileName(void *AModuleHandle = nullptr);
    // The folder of ModuleFileName, with a trailing delimiter.
    static QString ModuleFilePath(void *AModuleHandle = nullptr);
    // The user's temporary folder, with a trailing delimiter, read once and cached: a
    // folder "orvanta-<user id>" in the system's temporary folder, created with mode 0700
    // and checked to be a real folder owned by this user that no one else may enter.
    // Raises EOSError when such a folder cannot be had.
    static QString TempPath();
    // The same, made and checked anew on every call.
    static QString TempPathNoCashe();
    // The current folder + "/QVtemp/", created with its missing parents on first use and
    // cached (a later change of the current folder is not noticed).
    static QString TempPathExeFiles();
    // A new temporary file name in APath (the temporary folder when empty): "uis", sixteen
    // random hexadecimal digits and AExt as given (".xlsx"). The name does not exist when it
    // is returned and no file is left behind. Raises EOSError with the system's message when
    // the folder does not exist or cannot be written to.
    static QString GetTmpFileName(const QString &AExt = QString(), const QString &APath = QString());
    // The path of a special folder by its Windows identifier, without a trailing
    // delimiter, from the XDG folders: 0/16 desktop, 5 documents, 13 music, 14 videos,
    // 39 pictures, 26/28 the user's data folder, 32 the cache, 35 the first system data
    // folder, 40 the home folder, 38 (program files) the installation prefix. Empty for an
    // identifier that has no counterpart here.
    static QString SHSpecialFolder(int32_t CSIDL);
    // The folder part of a path with "\" turned into "/", every "/./" reduced to "/", and
    // every folder followed by "/../" removed together with it. A ".." with no folder
    // before it (a relative path's start, or the root) is kept.
    static QString ExtractFilePathStripDots(const QString &AFilePath);
    // A configured folder resolved and created, with a trailing delimiter:
    //  - an absolute path ("/...") is taken as it is;
    //  - a network path (holding "\\") is taken from the first "\\" on;
    //  - an empty ASetupPath gives BuildFullPath of ADefaultPath (empty without one);
    //  - any other path is relative to the program folder (a leading "\" is dropped).
    // A folder that does not exist is created with its missing parents; when it still does
    // not exist, the result is BuildFullPath of ADefaultPath (once), else empty.
    static QString BuildFullPath(const QString &ADefaultPath, const QString &ASetupPath, bool Once = false);
    // The folder above; when it is not empty and APathExtension is given, the sub-folder
    // folder + APathExtension is created if missing and, when it exists, returned with a
    // trailing delimiter; otherwise the folder above.
    static QString BuildFullPath(const QString &ADefaultPath, const QString &ASetupPath,
                                 const QString &APathExtension);
    static QString BuildFullPath(const QString &ADefaultPath, const QString &ASetupPath,
                                 const char *APathExtension)
    {
        return BuildFullPath(ADefaultPath, ASetupPath, QString::fromUtf8(APathExtension));
    }
    // The folder picker, titled ACaption, starting at AFolder; true and the chosen folder in
    // AFolder when one was chosen. (UI library.)
    static bool FolderBrowseFor(const QString &ACaption, QString &AFolder);

    // --- Starting programs ---

    // Opens a document with a program. With AParameters the program is AFileName and the
    // document AParameters; without, the desktop's opener (xdg-open) opens AFileName. The
    // document argument depends on its extension: ".EML" gives "/eml:<name>", ".MSG" gives
    // "/f" and the name, any other the name. With Wait the call waits for the program's end
    // while serving events; without, the exit code counts as 1. True when the exit code is
    // 1, or for the extensions ".EML", ".MSG", ".DOCX" and ".RTF" whatever the exit code;
    // a program that cannot be started is always false. nCmdShow has no meaning here.
    static bool ExecuteAndWait(const QString &AFileName, const QString &AParameters = QString(),
                               int nCmdShow = 1, bool Wait = true);
    // Runs a command line with standard output and standard error collected in Output
    // (decoded from the local 8-bit encoding), waiting without limit. False, and the text
    // "TFileCL.ExecuteWithDOSOutput: Could not execute command line (<line>)!" in Output,
    // when the program cannot be started.
    static bool ExecuteWithDOSOutput(const QString &CommandLine, QString &Output);
    // Starts the command line and waits for its end while serving events, for at most
    // Timeout milliseconds (negative: without limit). True with the exit code in ReturnCode
    // when the program ended. False when it could not be started (ReturnCode: ENOENT when
    // the program is not found, EACCES when it may not be run), when the time-out passed or
    // when the application was asked to quit: the wait ends, the program keeps running.
    // Visibility has no meaning here.
    static bool WinExecAndWait32(const QString &FileName, int Visibility, int &ReturnCode, int Timeout = -1);
    // WinExecAndWait32 of cmdline, run directly: there is no command interpreter, so shell
    // syntax (pipes, redirections, variables) is not interpreted.
    static bool ExecuteDosCommandAndWait(const QString &cmdline, bool hidden, int &ExitCode, int Timeout = -1);
    // Prints the document with "lp" on the printer of that name (the default printer when
    // there is none of that name). True when lp accepted the job. (UI library.)
    static bool PrintDocument(const QString &ADocFileName, const QString &APrinterName);

    // --- Helpers shared with the UI part of the library ---

    // A path with "\" turned into "/".
    static QString InternalPath(const QString &APath);
};
