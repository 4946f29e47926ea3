#pragma once

#include "services/DialogProvider.h"

#include "business/CustomerFX.h"

#include "business/PersonelAccessFX.h"

#include "framework/SystemKL.h"

#include "platform/core/BaseCL.h"
#include "platform/core/Color.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <cstdint>
#include <functional>

class QObject;

// Message dialogs centred over a form or the main form. Each builds its request and hands
// it to the installed dialog provider (DialogProvider.h); without one it raises. Main
// thread only.
class TDialog : public TBaseCL
{
    ORVANTA_CLASS(TDialog)
public:
    // An information box with OK over the main form: the next overload without a form.
    static TModalResult MessageDLGCenter(const QString &Msg);
    // A box with the type's icon and the buttons, centred over CenterOver, or over the main
    // form without one; its caption is that form's caption (with neither form, the
    // platform's position and caption). The platform chooses the default button. HelpCtx
    // is accepted: there is no help system.
    static TModalResult MessageDLGCenter(QObject *CenterOver, const QString &Msg, TMsgDlgType AType,
                                         TMsgDlgButtons AButtons, int HelpCtx);
    // As above with a window given by its handle or none at all (TDialogWindow).
    static TModalResult MessageDLGCenter(const TDialogWindow &CenterOver, const QString &Msg, TMsgDlgType AType,
                                         TMsgDlgButtons AButtons, int HelpCtx);
    // As above, except: a button is the default exactly when its modal result equals
    // DefButton (none when no button has it); the caption is the platform's; the arrow
    // cursor is shown while the box is open.
    static TModalResult MessageDLGCenter(QObject *CenterOver, const QString &Msg, TMsgDlgType AType,
                                         TMsgDlgButtons AButtons, int DefButton, int HelpCtx);
    // ADefaultBtn is the default button; the caption is the platform's.
    static TModalResult MessageDLGCenter(QObject *CenterOver, const QString &Msg, TMsgDlgType AType,
                                         TMsgDlgButtons AButtons, int HelpCtx, TMsgDlgBtn ADefaultBtn);
    // A box with one button per caption, left to right in caption order, over the main
    // form; ADefaultIdx is the default button and ACancelIdx the one Escape presses. The
    // index of the pressed button (-1 when the box was closed without one).
    static int FeedBackMessageDialog(const QString &AMsg, TMsgDlgType ADlgType, const QStringList &AButtonCaptions,
                                     int ADefaultIdx, int ACancelIdx);
    // Tells what a delete did, in an information box over the main form (MessageDLGCenter):
    // DeleteMessageText.
    static void ShowDeleteMessage(const QString &AObjectName, const TDeleteInfo &ADeleteInfo);
    // "<Deleted> <AObjectName> was deleted with a total of <TotalRowsAffected> rows affected.
    // Time spent hh:nn:ss.zzz." (the time wraps after 24 hours).
    static QString DeleteMessageText(const QString &AObjectName, const TDeleteInfo &ADeleteInfo);
    // Takes the active modal or pop-up window out of the stay-on-top layer, keeps its
    // position and size and shows it; nothing when there is none. (UI library.)
    static void SetLastDialogToBack();
};

// Opens documents, folders and addresses through the desktop. The process installs the
// desktop's opener at start-up; tests install a double that records what would be opened.
class TDesktopOpener
{
public:
    virtual ~TDesktopOpener() = default;
    // True when the desktop took the address (a file: address for documents and folders).
    virtual bool OpenUrl(const QUrl &AUrl) = 0;
};

// The colours a hall (a conference room) can be marked with in the planning views.
enum class THallColor {
    HallNoColor,
    HallGreen,
    HallPink,
    HallBlue,
    HallYellow,
    HallTurkis,
    HallPistacie,
    HallViolet,
    HallYellowSpec,
    HallOrange,
};

// Starting files and programs, the command-line switch test, the compiler version text,
// the launcher's colours, a development-folder test and the electronic journal's formats.
//
// Programs are started with an argument list, never through a shell: a file that is a
// program (an ELF binary, or a script beginning with "#!") is started in its working
// folder; anything else (a folder, a document, an address) goes to the desktop opener.
// A parameter string is split into arguments by FileCLProcess::SplitParamStr; an opened document, folder or
// address takes no arguments. A file name enclosed in one
// pair of double quotes is taken without them; "\" counts as "/". Only the default verb
// (empty or "open") exists. The show command, owner windows and monitors have no meaning
// for another program's window here: they are accepted.
//
// The results are numbered as the original's shell numbered them (see the constants);
// success is 33.
class TSystemCL : public TBaseCL
{
    ORVANTA_CLASS(TSystemCL)
public:
    // Results and last errors of the starts.
    static constexpr int SE_ERR_OOM = 0;        // no memory or resources
    static constexpr int ERROR_FILE_NOT_FOUND = 2;
    static constexpr int ERROR_PATH_NOT_FOUND = 3;
    static constexpr int ERROR_ACCESS_DENIED = 5;
    static constexpr int ERROR_NOT_ENOUGH_MEMORY = 8;
    static constexpr int ERROR_BAD_FORMAT = 11;
    static constexpr int SE_ERR_NOASSOC = 31;   // no application for the document (or the verb)
    static constexpr int StartedResult = 33;
    static constexpr int OtherFailure = 1;
    // The normal show command.
    static constexpr int SW_SHOWNORMAL = 1;
    // How long QzShellExecuteEx waits for a started program to be ready.
    static constexpr int64_t ReadyTimeoutMs = 15000;

    // Starts or opens FileName (Params split into arguments; DefaultDir the working folder)
    // and answers the result. For a failure with a text below it shows an error dialog
    // (TDialog), centred over the window AHandle, else over the main form when AGetHandle,
    // else at the platform's position; other failures show nothing. Never raises on a
    // failed start.
    static int QZExecuteFile(const QString &FileName, const QString &Params, const QString &DefaultDir, int ShowCmd,
                             quintptr AHandle, bool AGetHandle);
    // The same with the arguments already apart: passed to the program as they are.
    static int QZExecuteFile(const QString &FileName, const QStringList &Params, const QString &DefaultDir,
                             int ShowCmd, quintptr AHandle, bool AGetHandle);
    // QZExecuteFile with AHandle 0 and AGetHandle true.
    static int ExecuteFile(const QString &FileName, const QString &Params, const QString &DefaultDir, int ShowCmd);
    // Starts SysNativeFileName(FileName) with its folder as working folder (the normal show
    // command, over the main form; ShowCmd and AHandle are not used).
    static void ExecuteSysNativeFile(const QString &FileName, const QString &Params, int ShowCmd, quintptr AHandle);
    // The file name upper-cased, with "\SYSTEM32\" (in any letter case) replaced by
    // "\Sysnative\".
    static QString SysNativeFileName(const QString &FileName);
    // Starts or opens FileName with the verb Operation in the working folder Path (the
    // program folder when empty), without any dialog. True once started: a started program
    // is then given ReadyTimeoutMs on the installed clock to become ready (see
    // SetReadyTest); true also when that time runs out. False, with LastError set, when it
    // could not be started.
    static bool QzShellExecuteEx(QObject *Parent, const QString &Path, const QString &FileName,
                                 const QString &Operation, const QString &Parameters, int ShowCmd);
    // The same with the arguments already apart.
    static bool QzShellExecuteEx(QObject *Parent, const QString &Path, const QString &FileName,
                                 const QString &Operation, const QStringList &Parameters, int ShowCmd);
    // Starts or opens FileName (the default verb) in the working folder Path, the program
    // folder when empty, without any dialog and without waiting for the program. True once
    // started, with AProcessId the started program's process id (0 for a file handed to the
    // desktop opener); false, with LastError set, when it could not be started.
    static bool StartFile(const QString &Path, const QString &FileName, const QStringList &Parameters,
                          qint64 &AProcessId);
    // Hands a file or folder (by its name) or an address to the desktop opener; true when the
    // opener took it.
    static bool OpenWithDesktop(const QString &AName);
    // Starts or opens fn with the verb op in the working folder dir. Without Wait: 0 when
    // started, else -1. With Wait it waits for a started program's end in steps of 100 ms,
    // serving the application's events between them, and answers its exit code; -1 when
    // it could not be started, when it crashed, and for an opened document (there is no
    // program whose exit code could be read).
    static int ShellExec(const QString &op, const QString &fn, const QString &par, const QString &dir, int Show,
                         bool Wait);
    // The error number of the calling thread's last failed start (0 after a success).
    static int LastError();
    // The text of the error dialog for a start result; empty for a result that has none.
    static QString ExecuteErrorText(int AResult, const QString &AFileName);

    // The test whether a started program (by process id) is ready; the launcher's units
    // install "it serves its message socket" (IsWindow). Without one a program counts as
    // ready once started. Not thread-safe: install at start-up.
    using TReadyTest = std::function<bool(qint64 AProcessId)>;
    static void SetReadyTest(TReadyTest ATest);
    // The opener of documents, folders and addresses (not owned; nullptr: xdg-open, started
    // with the address as its one argument). Install at start-up.
    static TDesktopOpener *SetDesktopOpener(TDesktopOpener *AOpener);

    // Whether one of the program's arguments (not its name) is the switch: an argument is a
    // candidate when SwitchChars is empty, or when it starts with one of SwitchChars (a
    // character above 255 never counts); the candidate's text (without its switch
    // character) must equal Switch as a whole, without regard to case with IgnoreCase.
    static bool QZFindCmdLineSwitch(const QString &Switch, const QString &SwitchChars, bool IgnoreCase);
    // The same over the given arguments.
    static bool QZFindCmdLineSwitch(const QStringList &AArguments, const QString &Switch, const QString &SwitchChars,
                                    bool IgnoreCase);

    // The compiler the system was built with: "GCC " and its version, or clang's.
    static QString GetCompilerVersionString();

    // The fixed colour pair of a program part; the text colour is always white.
    static void GetFixedColors(TColor &BackGroundColor, TColor &TextColor, TProgramPart UsedBy);
    // The program part a launcher area starts: afExecBooking ppReception, afExecCashier
    // ppCashier, afExecMarketing ppMarketing, afExecManagement ppManagement, afExecHotelSetUp
    // ppHotelSetup, afExecReports ppReports, afExecNightAudit ppNightAudit, any other area
    // ppKestrane (the rights of an area map differently: TPersonelAccessFX).
    static TProgramPart SelectedArea2ProgramPart(TKestraneAreaFunctions AKestraneAreaFunction);
    // The colour of a hall colour value (HallViolet is silver grey); black for HallNoColor
    // and any value outside the enumeration.
    static TColor ReturnHallColor(THallColor Value);
    // True when a debugger is attached, else DevelopmentFolderFound(the current folder).
    static bool IsDeveloping();
    // True when AStartFolder or one of the nine folders above it holds both a folder
    // "Components" and a folder "Output".
    static bool DevelopmentFolderFound(const QString &AStartFolder);
    // True exactly for 0 and 1 (taken as unsigned numbers): the results of a successful
    // initialisation that must be undone.
    static bool NeedUninitialize(int32_t Value);

    // The electronic journal's formats, through the process's format settings:
    // "YYYY-MM-DD", "YYYY-MM-DD" "T" "hh:mm:ss", "hh:mm:ss", "YYYY" and "0.00".
    static QString EJournalFormatDate(TDateTime AValue);
    static QString EJournalFormatDateAndTime(TDateTime AValue);
    static QString EJournalFormatTime(TDateTime AValue);
    static QString EJournalFormatYear(TDateTime AValue);
    static QString EJournalFormatMoney(Currency AValue);
};
