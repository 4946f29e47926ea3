/*
 * Tests how TSystemCL starts programs and hands documents, folders and addresses to the desktop,
 * using real shell scripts in a temporary folder. The fixture replaces the desktop opener with a
 * recorder and scripts the answers to message boxes, so no desktop application is opened. A writer
 * script reports the folder and arguments it was started with, and WaitForWriter turns its output
 * file into a Seen. The start functions report failure differently, by result number, by false or
 * by -1, but the tests read the same codes from LastError.
 */
#include "services/SystemCL.h"

#include "framework/FileCL.h"

#include "platform/core/Clock.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedDialogProvider.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace {

// Records what the desktop would open, and answers as told.
class RecordingOpener final : public TDesktopOpener
{
public:
    bool OpenUrl(const QUrl &AUrl) override
    {
        // The address is recorded before the answer is given, so a refused request also appears in
        // Opened.
        Opened.append(AUrl);
        return Answer;
    }
    QList<QUrl> Opened;
    // Set to false to act as a desktop that has no application for the address.
    bool Answer = true;
};

// What the argument-writing test program saw.
struct Seen
{
    // Comes from "pwd -P", which resolves symbolic links, so it has to be compared with a path
    // passed through Canonical.
    QString Folder;
    QStringList Arguments;
};

class SystemCLExecute : public ::testing::Test
{
protected:
    // The opener is shared by the whole process, so the previous one is kept and put back by the
    // destructor. That happens before the member Opener is destroyed, so no pointer to it stays
    // behind.
    SystemCLExecute() { m_previousOpener = TSystemCL::SetDesktopOpener(&Opener); }
    ~SystemCLExecute() override { TSystemCL::SetDesktopOpener(m_previousOpener); }

    // A script that writes its working folder and its arguments to a file, and its path.
    QString WriterProgram()
    {
        const QString out = Dir.filePath("seen");
        // The script writes to a ".tmp" file and renames it at the end, so once "seen" exists it
        // is complete. Each argument ends with a NUL byte, which an argument cannot contain, so
        // blanks, quotes and empty arguments survive. The single arg call fills every %1.
        const QString script = Dir.writeFile(
            "writer.sh", QStringLiteral("#!/bin/sh\n"
                                        "{ pwd -P; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > '%1.tmp'\n"
                                        "mv '%1.tmp' '%1'\n")
                             .arg(out)
                             .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

    // Waits for the test program's file (it runs detached) and reads it.
    Seen WaitForWriter()
    {
        const QString out = Dir.filePath("seen");
        // Up to 30 seconds for a slow machine; the loop ends as soon as the file appears.
        QDeadlineTimer deadline(30000);
        while (!QFileInfo::exists(out) && !deadline.hasExpired())
            QThread::msleep(10);
        QFile file(out);
        // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a Seen.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the test program wrote nothing";
        const QByteArray data = file.readAll();
        file.close();
        // Removed so that a second start in the same test is waited for, and not answered with the
        // first one's output.
        QFile::remove(out);
        Seen seen;
        const qsizetype newline = data.indexOf('\n');
        seen.Folder = QString::fromUtf8(data.left(newline));
        // "one", NUL, "two", NUL splits into "one", "two" and an empty rest, which is removed
        // below. Without arguments the split still gives one empty element, so removeLast has
        // something to remove and the list ends up empty.
        for (const QByteArray &argument : data.mid(newline + 1).split('\0'))
            seen.Arguments.append(QString::fromUtf8(argument));
        seen.Arguments.removeLast(); // after the last terminator
        return seen;
    }

    QString Script(const QString &AName, const QByteArray &AContent, QFile::Permissions APermissions)
    {
        const QString path = Dir.writeFile(AName, AContent);
        QFile::setPermissions(path, APermissions);
        return path;
    }

    // Gives an empty text for a path that does not exist, so the folder must be created before the
    // comparison.
    QString Canonical(const QString &APath) { return QFileInfo(APath).canonicalFilePath(); }

    TempDir Dir;
    RecordingOpener Opener;
    ScriptedDialogProvider Dialogs;

private:
    TDesktopOpener *m_previousOpener;
};

// The two sets differ only in the execute bit, so a test can single out a start that is denied.
const QFile::Permissions Runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QFile::Permissions NotRunnable = QFile::ReadOwner | QFile::WriteOwner;

TEST_F(SystemCLExecute, FailuresGiveTheirNumberAndTheirDialog)
{
    // The literal is split because "\x7fE" would be read as one longer hexadecimal escape. The
    // file has an ELF signature followed by 60 zero bytes and is executable, so the start gets
    // past the permission check and fails on the format.
    const QString bad = Script("bad", QByteArray("\x7f" "ELF", 4) + QByteArray(60, '\0'), Runnable);
    struct Case
    {
        const char *Name;
        QString FileName;
        int Result;
        QString Text;
    };
    const QString missing = Dir.filePath("missing.exe");
    // A missing file in an existing folder gives 2 and a text with the file name; a missing folder
    // gives 3 and a text without it. A script whose interpreter is missing also gives 2, and the
    // message names the script although that file exists.
    const Case cases[] = {
        {"MissingFile", missing, 2, "The specified path was not found. FileName: " + missing},
        {"MissingFolder", Dir.filePath("nofolder/x.exe"), 3, "The specified path was not found."},
        {"ProgramWithoutExecutePermission", Script("noexec.sh", "#!/bin/sh\nexit 0\n", NotRunnable), 5,
         "The operating system denied access to the specified file.\rContact your System Administrator"},
        {"NoExecutableFormat", bad, 11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
        {"ScriptWithoutItsInterpreter", Script("nointerp.sh", "#!/no/such/shell\n", Runnable), 2,
         "The specified path was not found. FileName: " + Dir.filePath("nointerp.sh")},
        {"EmptyName", QString(), 2, "The specified path was not found. FileName: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // One answer is queued before each start, and takeFirst below removes the recorded box, so
        // the count of 1 holds for every row.
        Dialogs.AnswerMessageBox(mrOk);
        EXPECT_EQ(TSystemCL::QZExecuteFile(c.FileName, "", "", 1, 0, true), c.Result);
        EXPECT_EQ(TSystemCL::LastError(), c.Result);
        ASSERT_EQ(Dialogs.MessageBoxes.size(), 1);
        const TMessageBoxRequest request = Dialogs.MessageBoxes.takeFirst();
        EXPECT_EQ(request.Text, c.Text);
        EXPECT_EQ(request.DlgType, TMsgDlgType::mtError);
        EXPECT_EQ(request.Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        // The handle is 0 and the last argument is true, which together select the main window as
        // the dialog's owner.
        EXPECT_TRUE(request.CenterOver.OrMainWindow);
        EXPECT_EQ(request.CenterOver.Form, nullptr);
    }
    EXPECT_TRUE(Opener.Opened.isEmpty());
}

TEST_F(SystemCLExecute, TheErrorDialogsOwnerFollowsTheHandle)
{
    const QString missing = Dir.filePath("missing.exe");
    Dialogs.AnswerMessageBox(mrOk);
    Dialogs.AnswerMessageBox(mrOk);
    Dialogs.AnswerMessageBox(mrOk);
    // With handle 0, the last argument decides whether the main window is used; false leaves the
    // dialog without an owner. A handle other than 0, here 4711, is passed on as the window id.
    // ExecuteFile takes neither argument and uses the main window.
    TSystemCL::QZExecuteFile(missing, "", "", 1, 0, false);
    TSystemCL::QZExecuteFile(missing, "", "", 1, 4711, false);
    TSystemCL::ExecuteFile(missing, "", "", 1);
    ASSERT_EQ(Dialogs.MessageBoxes.size(), 3);
    const TDialogWindow none = Dialogs.MessageBoxes[0].CenterOver;
    EXPECT_TRUE(!none.Form && none.WindowId == 0 && !none.OrMainWindow) << "no window to centre over";
    EXPECT_EQ(Dialogs.MessageBoxes[1].CenterOver.WindowId, 4711u);
    const TDialogWindow main = Dialogs.MessageBoxes[2].CenterOver;
    EXPECT_TRUE(!main.Form && main.WindowId == 0 && main.OrMainWindow) << "the main window";
}

TEST_F(SystemCLExecute, DocumentsFoldersAndAddressesGoToTheDesktop)
{
    const QString document = Dir.writeFile("report file.pdf", "%PDF");
    // The quotes around the file name are stripped and the parameters are dropped, since a
    // document cannot take any. As with ShellExecute on Windows, a result above 32 means success,
    // here 33, while ShellExec below answers 0.
    EXPECT_EQ(TSystemCL::QZExecuteFile('"' + document + '"', "ignored", "", 1, 0, true), 33);
    EXPECT_EQ(TSystemCL::QZExecuteFile(Dir.path(), "", "", 1, 0, true), 33);
    EXPECT_EQ(TSystemCL::QZExecuteFile("https://example.org/a?b=c", "", "", 1, 0, true), 33);
    EXPECT_EQ(TSystemCL::ShellExec("open", document, "", "", 1, false), 0);
    EXPECT_EQ(TSystemCL::LastError(), 0);
    EXPECT_EQ(Opener.Opened, QList<QUrl>({QUrl::fromLocalFile(document), QUrl::fromLocalFile(Dir.path()),
                                          QUrl("https://example.org/a?b=c"), QUrl::fromLocalFile(document)}));
    EXPECT_TRUE(Dialogs.MessageBoxes.isEmpty());
}

TEST_F(SystemCLExecute, ADocumentWithoutAnApplicationGives31)
{
    Opener.Answer = false;
    const QString document = Dir.writeFile("data.unknown", "x");
    // The one queued answer is for QZExecuteFile, which reports 31 in a box. QzShellExecuteEx
    // gives false for the same failure and leaves 31 in LastError, and ShellExec gives -1.
    Dialogs.AnswerMessageBox(mrOk);
    EXPECT_EQ(TSystemCL::QZExecuteFile(document, "", "", 1, 0, true), 31);
    ASSERT_EQ(Dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(Dialogs.MessageBoxes[0].Text, "There is no application associated with the given filename extension.");
    EXPECT_FALSE(TSystemCL::QzShellExecuteEx(nullptr, "", document, "", QString(), 1));
    EXPECT_EQ(TSystemCL::LastError(), 31);
    EXPECT_EQ(TSystemCL::ShellExec("", document, "", "", 1, false), -1);
}

TEST_F(SystemCLExecute, AProgramGetsItsParametersSplitAndItsWorkingFolder)
{
    const QString program = WriterProgram();
    const QString work = Dir.filePath("work dir");
    ASSERT_TRUE(QDir().mkpath(work));
    EXPECT_EQ(TSystemCL::QZExecuteFile(program, R"(one "two words" C:\dir\ /Terminal:X)", work, 1, 0, true), 33);
    const Seen seen = WaitForWriter();
    EXPECT_EQ(seen.Folder, Canonical(work));
    EXPECT_EQ(seen.Arguments, QStringList({"one", "two words", "C:\\dir\\", "/Terminal:X"}));
    EXPECT_TRUE(Dialogs.MessageBoxes.isEmpty());
}

TEST_F(SystemCLExecute, TheArgumentListFormsPassTheirArgumentsUnchanged)
{
    const QString program = WriterProgram();
    // Each entry would change if the list were joined into one line and split again, or passed
    // through a shell: inner quotes, a leading blank, an empty argument, a semicolon and a
    // variable name.
    const QStringList arguments = {"a value with blanks", "a \"quoted\" one", " /Terminal:X", "", "semi;colon $HOME"};
    const QString work = Dir.filePath("work");
    ASSERT_TRUE(QDir().mkpath(work));

    EXPECT_EQ(TSystemCL::QZExecuteFile(program, arguments, work, 1, 0, true), 33);
    Seen seen = WaitForWriter();
    EXPECT_EQ(seen.Arguments, arguments);
    EXPECT_EQ(seen.Folder, Canonical(work));

    // The order of parameters differs from QZExecuteFile: here the folder comes before the
    // program, and the verb before the arguments. All of these can be texts, so the compiler may
    // not notice a swap.
    EXPECT_TRUE(TSystemCL::QzShellExecuteEx(nullptr, work, program, "open", arguments, 1));
    EXPECT_EQ(TSystemCL::LastError(), 0);
    seen = WaitForWriter();
    EXPECT_EQ(seen.Arguments, arguments);
    EXPECT_EQ(seen.Folder, Canonical(work));
}

TEST_F(SystemCLExecute, ShellExecuteExStartsInTheProgramFolderWithoutAPath)
{
    const QString program = WriterProgram();
    EXPECT_TRUE(TSystemCL::QzShellExecuteEx(nullptr, "", '"' + program + '"', "", "x \"y z\"", 1));
    const Seen seen = WaitForWriter();
    // Without a folder the start uses TFileCL::AppPath, not the folder of the started script,
    // which lies in Dir.
    EXPECT_EQ(seen.Folder, Canonical(TFileCL::AppPath()));
    EXPECT_EQ(seen.Arguments, QStringList({"x", "y z"}));
}

TEST_F(SystemCLExecute, ShellExecuteExFailsSilentlyWithTheLastError)
{
    const QString noexec = Script("noexec.sh", "#!/bin/sh\n", NotRunnable);
    struct Case
    {
        const char *Name;
        QString FileName;
        QString Operation;
        int LastError;
    };
    // These numbers match the ones QZExecuteFile returns, but no dialog is shown. A verb other
    // than "open" gives 31 for programs and documents alike, and neither is started or passed to
    // the desktop.
    const Case cases[] = {
        {"MissingProgram", Dir.filePath("missing"), "", 2},
        {"MissingFolder", Dir.filePath("no/missing"), "open", 3},
        {"AccessDenied", noexec, "", 5},
        {"OtherVerb", WriterProgram(), "print", 31},
        {"OtherVerbOnADocument", Dir.writeFile("doc.txt", "x"), "edit", 31},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(TSystemCL::QzShellExecuteEx(nullptr, Dir.path(), c.FileName, c.Operation, QString(), 1)) << c.Name;
        EXPECT_EQ(TSystemCL::LastError(), c.LastError) << c.Name;
    }
    EXPECT_TRUE(Dialogs.MessageBoxes.isEmpty());
    EXPECT_TRUE(Opener.Opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("seen.tmp")));
}

TEST_F(SystemCLExecute, ShellExecuteExWaitsForTheProgramToBeReadyOnTheClock)
{
    // The wait is measured in the milliseconds this clock counts as slept, so the test can check
    // its exact length.
    TManualClock clock;
    const TScopedClock scoped(clock);
    QList<qint64> asked;
    int readyAfter = 3;
    // Captures the locals by reference, so raising readyAfter later changes the answer of the test
    // already installed.
    TSystemCL::SetReadyTest([&](qint64 pid) {
        asked.append(pid);
        return asked.size() >= readyAfter;
    });
    EXPECT_TRUE(TSystemCL::QzShellExecuteEx(nullptr, "", "/bin/true", "", QString(), 1));
    EXPECT_EQ(asked.size(), 3);
    EXPECT_GT(asked.value(0), 0);
    // The third question is answered with yes, and the two pauses between the three questions add
    // up to 200 ms.
    EXPECT_EQ(clock.SleptMilliseconds(), 200);

    // Never ready: the wait ends after 15000 ms, and the start still counts as done.
    readyAfter = 1000000;
    // The clock's total runs on from the first start, so only the difference belongs to this wait.
    const int64_t before = clock.SleptMilliseconds();
    EXPECT_TRUE(TSystemCL::QzShellExecuteEx(nullptr, "", "/bin/true", "", QString(), 1));
    EXPECT_EQ(clock.SleptMilliseconds() - before, 15000);
    // Must run before the test ends, because the installed lambda refers to locals. The checks
    // above are EXPECT and not ASSERT, so a failed one does not skip this line.
    TSystemCL::SetReadyTest(nullptr);
}

TEST_F(SystemCLExecute, StartFileStartsWithoutWaitingAndAnswersTheProcessId)
{
    const QString program = WriterProgram();
    // Starts at -1 so that the later checks show StartFile sets it: above 0 for a process, and 0
    // both for a document and for a failure. Only the return value tells those last two apart.
    qint64 pid = -1;
    EXPECT_TRUE(TSystemCL::StartFile(Dir.path(), program, {"a b", "c"}, pid));
    EXPECT_GT(pid, 0);
    EXPECT_EQ(TSystemCL::LastError(), 0);
    const Seen seen = WaitForWriter();
    EXPECT_EQ(seen.Folder, Canonical(Dir.path()));
    EXPECT_EQ(seen.Arguments, QStringList({"a b", "c"}));

    // A document goes to the desktop: started, without a process.
    const QString document = Dir.writeFile("notes.txt", "x");
    EXPECT_TRUE(TSystemCL::StartFile(QString(), document, {"ignored"}, pid));
    EXPECT_EQ(pid, 0);
    ASSERT_EQ(Opener.Opened.size(), 1);
    EXPECT_EQ(Opener.Opened[0].toLocalFile(), document);

    // A failure: the last error, nothing opened.
    EXPECT_FALSE(TSystemCL::StartFile(Dir.path(), Script("noexec.sh", "#!/bin/sh\n", NotRunnable), {}, pid));
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(TSystemCL::LastError(), 5);
    EXPECT_EQ(Opener.Opened.size(), 1);
    EXPECT_TRUE(Dialogs.MessageBoxes.isEmpty());
}

TEST_F(SystemCLExecute, OpenWithDesktopHandsFilesAndAddressesToTheOpener)
{
    const QString noexec = Script("noexec.sh", "#!/bin/sh\n", NotRunnable);
    // A script without execute permission is no error here, although QZExecuteFile answers 5 for
    // one: the file is handed to the opener and no start is attempted.
    EXPECT_TRUE(TSystemCL::OpenWithDesktop(noexec));
    EXPECT_TRUE(TSystemCL::OpenWithDesktop(QStringLiteral("https://example.org/x")));
    Opener.Answer = false;
    EXPECT_FALSE(TSystemCL::OpenWithDesktop(noexec));
    // The count includes the refused third request.
    ASSERT_EQ(Opener.Opened.size(), 3);
    EXPECT_EQ(Opener.Opened[0], QUrl::fromLocalFile(noexec));
    EXPECT_EQ(Opener.Opened[1], QUrl(QStringLiteral("https://example.org/x")));
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("seen")));
}

TEST_F(SystemCLExecute, ShellExecWaitsForTheExitCode)
{
    const QString exit3 = Script("exit3.sh", "#!/bin/sh\nexit 3\n", Runnable);
    EXPECT_EQ(TSystemCL::ShellExec("", exit3, "", "", 1, true), 3);
    // The raw string splits into "-c" and "exit 7", so the shell gets its command as one argument.
    EXPECT_EQ(TSystemCL::ShellExec("open", "/bin/sh", R"(-c "exit 7")", Dir.path(), 1, true), 7);
    EXPECT_EQ(TSystemCL::ShellExec("", Dir.filePath("missing"), "", "", 1, true), -1);
    EXPECT_EQ(TSystemCL::LastError(), 2);
    // Even without waiting, a program that cannot be started gives -1, so 0 means that it was
    // started.
    EXPECT_EQ(TSystemCL::ShellExec("", Dir.filePath("missing"), "", "", 1, false), -1);
    EXPECT_EQ(TSystemCL::ShellExec("print", exit3, "", "", 1, true), -1);
    EXPECT_EQ(TSystemCL::LastError(), 31);
    // The same script gave 3 above; without waiting its exit code is not known, and 0 only reports
    // the start.
    EXPECT_EQ(TSystemCL::ShellExec("", exit3, "", "", 1, false), 0);
    // The shell kills itself by signal and so ends without an exit code. The -1 is the same value
    // as for a failed start, so the result alone does not tell the two apart.
    const QString killed = Script("killed.sh", "#!/bin/sh\nkill -9 $$\n", Runnable);
    EXPECT_EQ(TSystemCL::ShellExec("", killed, "", "", 1, true), -1) << "a crash has no exit code";
    EXPECT_TRUE(Dialogs.MessageBoxes.isEmpty());
}

TEST_F(SystemCLExecute, ShellExecServesEventsWhileItWaits)
{
    const QString slow = Script("slow.sh", "#!/bin/sh\nsleep 0.3\nexit 0\n", Runnable);
    bool served = false;
    // A zero timer fires only when the event loop runs. The script sleeps 0.3 seconds so that the
    // wait is long enough for the loop to turn, and served stays false if ShellExec blocks without
    // handling events.
    QTimer::singleShot(0, [&served] { served = true; });
    EXPECT_EQ(TSystemCL::ShellExec("", slow, "", "", 1, true), 0);
    EXPECT_TRUE(served);
}

TEST_F(SystemCLExecute, ProgramsAreFoundOnTheSearchPath)
{
    // A name without a folder is looked up on the search path, both when waiting for the exit code
    // and in QZExecuteFile.
    EXPECT_EQ(TSystemCL::ShellExec("", "sh", "-c \"exit 4\"", "", 1, true), 4);
    EXPECT_EQ(TSystemCL::QZExecuteFile("true", "", "", 1, 0, true), 33);
}

TEST_F(SystemCLExecute, SysNativeRewrite)
{
    // The whole name is upper-cased and the system folder, matched in any case, is replaced by
    // "Sysnative". The match includes the backslash after system32, so "system32.exe" in the
    // Windows folder is not rewritten.
    const std::pair<const char *, const char *> cases[] = {
        {R"(c:\windows\system32\calc.exe)", R"(C:\WINDOWS\Sysnative\CALC.EXE)"},
        {R"(C:\Windows\SysTem32\drivers\x.sys)", R"(C:\WINDOWS\Sysnative\DRIVERS\X.SYS)"},
        {R"(c:\windows\system32.exe)", R"(C:\WINDOWS\SYSTEM32.EXE)"},
        {"/usr/bin/tool", "/USR/BIN/TOOL"},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(TSystemCL::SysNativeFileName(name), expected);

    // The upper-cased name is not found here: the start reports its missing folder.
    Dialogs.AnswerMessageBox(mrOk);
    TSystemCL::ExecuteSysNativeFile(R"(c:\windows\system32\calc.exe)", "", 1, 0);
    ASSERT_EQ(Dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(Dialogs.MessageBoxes[0].Text, "The specified path was not found.");
    EXPECT_EQ(TSystemCL::LastError(), 3);
}

TEST(SystemCL, ExecuteErrorTexts)
{
    EXPECT_EQ(TSystemCL::ExecuteErrorText(0, "x"),
              "The operating system is out of memory or resources.\rSolution: Reboot your system!");
    EXPECT_EQ(TSystemCL::ExecuteErrorText(26, "x"), "A sharing violation occurred.\rSolution: Reboot your system!");
    EXPECT_EQ(TSystemCL::ExecuteErrorText(32, "x"), "The specified dynamic-link library was not found.");
    // Codes without a text give an empty one instead of a general message. 33 is among them
    // because it is the success result.
    for (int unlisted : {1, 4, 6, 12, 25, 33, 42})
        EXPECT_TRUE(TSystemCL::ExecuteErrorText(unlisted, "x").isEmpty()) << unlisted;
}

} // namespace
