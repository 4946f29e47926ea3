#include "framework/FileCL.h"

#include "support/TempDir.h"

#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileCLTest : public ::testing::Test
{
protected:
    QByteArray Read(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TempDir dir;
};

// The ids of this process's live children running the program of that name.
QList<pid_t> ChildrenNamed(const QString &name)
{
    QList<pid_t> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QByteArray comm = line.mid(line.indexOf('(') + 1, line.lastIndexOf(')') - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const bool running = fields.size() > 1 && fields.at(0) != "Z";
        if (running && fields.at(1).toInt() == ::getpid() && QString::fromLatin1(comm) == name)
            children.append(entry.toInt());
    }
    return children;
}

TEST_F(FileCLTest, FileExistsCountsFilesOnly)
{
    const QString file = dir.writeFile(QStringLiteral("sub/a.txt"), "x");
    EXPECT_TRUE(TFileCL::FileExists(file));
    EXPECT_TRUE(TFileCL::FileExists(QString(file).replace(u'/', u'\\')));
    EXPECT_FALSE(TFileCL::FileExists(dir.filePath(QStringLiteral("sub"))));
    EXPECT_FALSE(TFileCL::FileExists(QString()));
    EXPECT_FALSE(TFileCL::FileExists(dir.filePath(QStringLiteral("missing.txt"))));
    // A named pipe without a writer answers at once.
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(TFileCL::FileExists(pipe));
    EXPECT_NE(TFileCL::FileAge(pipe), -1);
    QDir().mkpath(dir.filePath(QStringLiteral("copies")));
    EXPECT_TRUE(TFileCL::CopyFiles(dir.filePath(QStringLiteral("p*")), dir.filePath(QStringLiteral("copies/")), false));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("copies"))).isEmpty());
}

TEST_F(FileCLTest, FileInUseSeesLocksOfOtherHolders)
{
    const QString file = dir.writeFile(QStringLiteral("locked.dat"), "x");
    EXPECT_FALSE(TFileCL::FileInUse(file));
    EXPECT_FALSE(TFileCL::FileInUse(dir.filePath(QStringLiteral("missing.dat"))));
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(TFileCL::FileInUse(file));
    ::close(fd);
    EXPECT_FALSE(TFileCL::FileInUse(file));
}

TEST_F(FileCLTest, TimesAndSizes)
{
    const QString file = dir.writeFile(QStringLiteral("t.bin"), QByteArray(1234, 'x'));
    QFile handle(file);
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(QDateTime(QDate(2020, 5, 17), QTime(10, 20, 30)), QFileDevice::FileModificationTime));
    handle.close();

    const int32_t dos = ((40 << 9 | 5 << 5 | 17) << 16) | (10 << 11 | 20 << 5 | 15);
    EXPECT_EQ(TFileCL::FileAge(file), dos);
    EXPECT_EQ(TFileCL::FileAge(dir.filePath(QStringLiteral("none"))), -1);
    EXPECT_EQ(TFileCL::FileSize(dir.filePath(QStringLiteral("*.bin"))), 1234);
    EXPECT_EQ(TFileCL::FileSize(dir.filePath(QStringLiteral("*.none"))), -1);
    EXPECT_EQ(TFileCL::FileSizeEx(file), 1234);
    EXPECT_EQ(TFileCL::FileStamp(file), EncodeDateTime(2020, 5, 17, 10, 20, 30, 0));

    TDateTime created, accessed, modified;
    ASSERT_TRUE(TFileCL::GetFileTimes(file, created, accessed, modified));
    EXPECT_EQ(modified, TDateTime::FromQDateTime(QDateTime(QDate(2020, 5, 17), QTime(10, 20, 30)).toUTC()));
    EXPECT_FALSE(TFileCL::GetFileTimes(dir.filePath(QStringLiteral("none")), created, accessed, modified));
}

TEST(FileCL, FileTimeToDateTime)
{
    TDateTime value;
    ASSERT_TRUE(TFileCL::FileTimeToDateTime(116444736000000000LL, value)); // 1970-01-01
    EXPECT_EQ(value, EncodeDate(1970, 1, 1));
    ASSERT_TRUE(TFileCL::FileTimeToDateTime(0, value));
    EXPECT_EQ(value, EncodeDate(1601, 1, 1));
    EXPECT_FALSE(TFileCL::FileTimeToDateTime(-1, value));
}

TEST_F(FileCLTest, CopyFilesByMaskIntoAFolder)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.log"})
        dir.writeFile(QStringLiteral("src/") + QLatin1String(name), name);
    QDir().mkpath(dir.filePath(QStringLiteral("dst")));

    EXPECT_TRUE(TFileCL::CopyFiles(dir.filePath(QStringLiteral("src/*.txt")), dir.filePath(QStringLiteral("dst/")), false));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("dst"))).entryList(QDir::Files),
              QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    // Backslashes on input, and a second copy without Overwrite fails on the existing targets.
    EXPECT_FALSE(TFileCL::CopyFiles(QString(dir.filePath(QStringLiteral("src\\*.txt"))),
                                    dir.filePath(QStringLiteral("dst\\")), false));
    EXPECT_TRUE(TFileCL::CopyFiles(dir.filePath(QStringLiteral("src/*.txt")), dir.filePath(QStringLiteral("dst/")), true));
    // A named file that is not there is a failure; a mask that matches nothing is not.
    EXPECT_FALSE(TFileCL::CopyFiles(dir.filePath(QStringLiteral("src/none.txt")), dir.filePath(QStringLiteral("dst/")), true));
    EXPECT_TRUE(TFileCL::CopyFiles(dir.filePath(QStringLiteral("src/*.none")), dir.filePath(QStringLiteral("dst/")), true));
    // Brackets are no wildcards.
    dir.writeFile(QStringLiteral("src/report[1].csv"), "bracket");
    dir.writeFile(QStringLiteral("src/report1.csv"), "plain");
    EXPECT_TRUE(TFileCL::CopyFiles(dir.filePath(QStringLiteral("src/report[1].csv")), dir.filePath(QStringLiteral("dst/")), false));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("dst"))).entryList({QStringLiteral("*.csv")}, QDir::Files),
              QStringList({QStringLiteral("report[1].csv")}));
}

TEST_F(FileCLTest, CopyFilesOntoOneTargetName)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        dir.writeFile(QStringLiteral("src/") + QLatin1String(name), name);
    const QString target = dir.filePath(QStringLiteral("one.txt"));

    EXPECT_FALSE(TFileCL::CopyFiles(dir.filePath(QStringLiteral("src/*.txt")), target, false));
    EXPECT_EQ(Read(target), "a.txt");

    QFile::setPermissions(target, QFile::ReadOwner); // stripped of its read-only state first
    EXPECT_TRUE(TFileCL::CopyFiles(dir.filePath(QStringLiteral("src/*.txt")), target, true));
    EXPECT_EQ(Read(target), "c.txt");
}

TEST_F(FileCLTest, MoveRenameAndMoveFolder)
{
    dir.writeFile(QStringLiteral("m/a.txt"), "a");
    dir.writeFile(QStringLiteral("out/a.txt"), "old");
    EXPECT_FALSE(TFileCL::MoveFiles(dir.filePath(QStringLiteral("m/*.txt")), dir.filePath(QStringLiteral("out/"))));
    EXPECT_TRUE(TFileCL::FileExists(dir.filePath(QStringLiteral("m/a.txt"))));

    EXPECT_TRUE(TFileCL::RenameFiles(dir.filePath(QStringLiteral("m/a.txt")), QStringLiteral("b.txt")));
    EXPECT_EQ(Read(dir.filePath(QStringLiteral("m/b.txt"))), "a");

    // Into an existing folder, under a free name when its own is taken there.
    QDir().mkpath(dir.filePath(QStringLiteral("out/m")));
    EXPECT_TRUE(TFileCL::MoveFolder(dir.filePath(QStringLiteral("m")), dir.filePath(QStringLiteral("out"))));
    EXPECT_EQ(Read(dir.filePath(QStringLiteral("out/m (2)/b.txt"))), "a");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("m"))));
    EXPECT_THROW(TFileCL::MoveFolder(dir.filePath(QStringLiteral("m")), dir.filePath(QStringLiteral("x"))), EAbort);
}

TEST_F(FileCLTest, MoveFolderAcrossFileSystemsKeepsLinks)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/FileCLTest-XXXXXX"));
    if (!other.isValid() || QStorageInfo(other.path()) == QStorageInfo(dir.path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString source = other.filePath(QStringLiteral("tree"));
    QDir().mkpath(source + QStringLiteral("/sub"));
    QFile file(source + QStringLiteral("/sub/a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a");
    file.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/a.txt"), source + QStringLiteral("/link")));

    EXPECT_TRUE(TFileCL::MoveFolder(source, dir.filePath(QStringLiteral("moved"))));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(Read(dir.filePath(QStringLiteral("moved/sub/a.txt"))), "a");
    EXPECT_EQ(QFile::symLinkTarget(dir.filePath(QStringLiteral("moved/link"))), dir.filePath(QStringLiteral("moved/sub/a.txt")));
}

TEST_F(FileCLTest, SearchAndWalk)
{
    for (const char *name : {"a.txt", "x/b.txt", "x/y/c.txt", "x/d.log"})
        dir.writeFile(QLatin1String(name), "1");

    TStringList found;
    EXPECT_TRUE(TFileCL::FileSearch(dir.path(), QStringLiteral("*.txt"), true, &found, false));
    EXPECT_EQ(found.ToStringList(), QStringList({dir.filePath(QStringLiteral("a.txt")), dir.filePath(QStringLiteral("x/b.txt")),
                                                 dir.filePath(QStringLiteral("x/y/c.txt"))}));
    TStringList first;
    EXPECT_TRUE(TFileCL::FileSearch(dir.filePath(QStringLiteral("x")), QStringLiteral("*.txt"), true, &first, true));
    EXPECT_EQ(first.Count(), 1);
    EXPECT_FALSE(TFileCL::FileSearch(dir.path(), QStringLiteral("*.none"), true, &first, false));

    TStringList all;
    EXPECT_TRUE(TFileCL::FileSearch(dir.filePath(QStringLiteral("x")), QStringLiteral("*.*"), false, &all, false));
    dir.writeFile(QStringLiteral("x/README"), "1");
    EXPECT_TRUE(TFileCL::FileSearch(dir.filePath(QStringLiteral("x")), QStringLiteral("*.*"), false, &all, false));
    EXPECT_EQ(all.Count(), 2 + 3);

    TStringList hits;
    EXPECT_FALSE(TFileCL::ScanFolder(dir.path(), QStringLiteral("*.txt"), &hits, true)); // always false
    EXPECT_EQ(hits.ToStringList(), found.ToStringList());

    QStringList walked;
    TFileCL::ProcessFilesRecursively(dir.path(), [&](const QString &file) { walked.append(file); });
    EXPECT_EQ(walked.size(), 5);
    EXPECT_EQ(walked.first(), dir.filePath(QStringLiteral("a.txt")));
}

TEST_F(FileCLTest, DeleteFolderRefusesRootHomeAndEmpty)
{
    for (const QString &name : {QString(), QStringLiteral("  "), QStringLiteral("/"), QStringLiteral("\\"),
                                QDir::homePath(), QDir::homePath() + u'/', QDir::homePath() + QStringLiteral("/.")})
        EXPECT_FALSE(TFileCL::DeleteFolder(name, false)) << name.toStdString();

    dir.writeFile(QStringLiteral("tree/a/b.txt"), "1");
    EXPECT_TRUE(TFileCL::DeleteFolder(dir.filePath(QStringLiteral("tree")), false));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("tree"))));
    EXPECT_FALSE(TFileCL::DeleteFolder(dir.filePath(QStringLiteral("tree")), false));
}

TEST_F(FileCLTest, RecycleBinIsTheUsersTrash)
{
    const QString dataHome = dir.filePath(QStringLiteral("data")); // not there yet
    const ScopedEnv dataHomeEnv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString file = dir.writeFile(QStringLiteral("doc.txt"), "1");
    EXPECT_FALSE(TFileCL::DeleteFileToRecycleBin(dir.filePath(QStringLiteral("none.txt"))));
    EXPECT_TRUE(TFileCL::DeleteFileToRecycleBin(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    // A file on the home folder's file system goes to the user's trash; elsewhere to the
    // trash folder at the top of its own file system.
    if (QStorageInfo(dir.path()) == QStorageInfo(QDir::homePath())) {
        EXPECT_TRUE(QFileInfo::exists(dataHome + QStringLiteral("/Trash/files/doc.txt")));
        EXPECT_TRUE(QFileInfo::exists(dataHome + QStringLiteral("/Trash/info/doc.txt.trashinfo")));
    }
}

TEST_F(FileCLTest, SaveBytesToFile)
{
    const QString file = dir.filePath(QStringLiteral("bytes.bin"));
    TFileCL::SaveBytesToFile(QByteArray("\0\1\2", 3), file);
    EXPECT_EQ(Read(file), QByteArray("\0\1\2", 3));
    EXPECT_THROW(TFileCL::SaveBytesToFile("x", dir.filePath(QStringLiteral("no/such/folder/f"))), EFCreateError);
}

TEST(FileCL, ExtractFilePathStripDots)
{
    const struct
    {
        const char *path;
        const char *expected;
    } cases[] = {
        {"C:\\a\\.\\b\\..\\c\\file.txt", "C:/a/c/"},
        {"/x/./y/../z/f", "/x/z/"},
        {"/x/y/z/../../f", "/x/"},
        {"a/../b/f", "b/"},
        {"../a/f", "../a/"},
        {"/../f", "/../"},
        {"/a/../../f", "/../"},
        {"file.txt", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFileCL::ExtractFilePathStripDots(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}

TEST_F(FileCLTest, BuildFullPath)
{
    EXPECT_EQ(TFileCL::BuildFullPath(QString(), QString(), false), QString());

    const QString absolute = dir.filePath(QStringLiteral("abs/deep"));
    EXPECT_EQ(TFileCL::BuildFullPath(QString(), absolute, false), absolute + u'/');
    EXPECT_TRUE(QFileInfo(absolute).isDir());

    // Relative to the program folder, also with a leading backslash.
    const QString name = QStringLiteral("BuildFullPathTest%1").arg(::getpid());
    const QString expected = TFileCL::AppPath() + u'/' + name + QStringLiteral("/sub/");
    EXPECT_EQ(TFileCL::BuildFullPath(QString(), QStringLiteral("\\") + name + QStringLiteral("\\sub"), false), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    QDir(TFileCL::AppPath() + u'/' + name).removeRecursively();

    // A folder that cannot be made (below a file) falls back to the default, and the
    // extension form adds its sub-folder.
    const QString blocker = dir.writeFile(QStringLiteral("file"), "x");
    const QString fallback = dir.filePath(QStringLiteral("fallback"));
    EXPECT_EQ(TFileCL::BuildFullPath(fallback, blocker + QStringLiteral("/below"), false), fallback + u'/');
    EXPECT_EQ(TFileCL::BuildFullPath(QString(), blocker + QStringLiteral("/below"), false), QString());
    EXPECT_EQ(TFileCL::BuildFullPath(QString(), fallback, "ext"), fallback + QStringLiteral("/ext/"));
}

TEST_F(FileCLTest, TemporaryFolders)
{
    const QString temp = TFileCL::TempPath();
    ASSERT_TRUE(temp.endsWith(u'/'));
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(temp).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(TFileCL::TempPathNoCashe(), temp);

    // Another user's (here: a foreign) entry in its place is refused.
    const ScopedEnv tmp("TMPDIR", QFile::encodeName(dir.path()));
    const QString squatted = dir.filePath(QStringLiteral("orvanta-temp-%1").arg(::getuid()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), squatted));
    EXPECT_THROW(TFileCL::TempPathNoCashe(), EOSError);
    EXPECT_EQ(TFileCL::TempPath(), temp);
}

TEST_F(FileCLTest, TempPathExeFilesKeepsItsFirstFolder)
{
    const QString before = QDir::currentPath();
    QDir().mkpath(dir.filePath(QStringLiteral("one")));
    QDir().mkpath(dir.filePath(QStringLiteral("two")));
    QDir::setCurrent(dir.filePath(QStringLiteral("one")));
    const QString first = TFileCL::TempPathExeFiles();
    QDir::setCurrent(dir.filePath(QStringLiteral("two")));
    const QString second = TFileCL::TempPathExeFiles();
    QDir::setCurrent(before);
    EXPECT_EQ(first, QDir(dir.filePath(QStringLiteral("one"))).canonicalPath() + QStringLiteral("/QVtemp/"));
    EXPECT_EQ(second, first);
    EXPECT_TRUE(QFileInfo(first).isDir());
}

TEST_F(FileCLTest, GetTmpFileNameMakesFreshUnpredictableNames)
{
    QSet<QString> names;
    for (int i = 0; i < 200; ++i) {
        const QString name = TFileCL::GetTmpFileName(QStringLiteral(".xlsx"), dir.path());
        EXPECT_TRUE(name.startsWith(dir.path() + QStringLiteral("/uis"))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".xlsx")));
        EXPECT_EQ(name.size(), dir.path().size() + 1 + 3 + 16 + 5);
        EXPECT_FALSE(QFileInfo::exists(name));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 200);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    const QString inTemp = TFileCL::GetTmpFileName(QStringLiteral(".xlsx"));
    EXPECT_TRUE(inTemp.startsWith(TFileCL::TempPath() + QStringLiteral("uis")));
    EXPECT_THROW(TFileCL::GetTmpFileName(QStringLiteral(".tmp"), dir.filePath(QStringLiteral("missing"))), EOSError);
}

TEST(FileCL, SpecialFolders)
{
    EXPECT_EQ(TFileCL::SHSpecialFolder(40), QDir::homePath());
    const QString prefix = TFileCL::SHSpecialFolder(38);
    EXPECT_TRUE(TFileCL::AppPath().startsWith(prefix));
    EXPECT_FALSE(prefix.endsWith(u'/'));
    EXPECT_EQ(TFileCL::SHSpecialFolder(36), QString()); // the Windows folder has no counterpart
    EXPECT_EQ(TFileCL::GetFirstFixedDrive(), QStringLiteral("/"));
}

TEST(FileCL, ModuleAndProgramPaths)
{
    const QString own = TFileCL::ModuleFileName();
    EXPECT_EQ(own, QCoreApplication::applicationFilePath());
    EXPECT_EQ(TFileCL::AppPath(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(TFileCL::ModuleFilePath(), TFileCL::AppPath() + u'/');

    void *qtCore = ::dlopen("libQt6Core.so.6", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(qtCore, nullptr);
    EXPECT_TRUE(TFileCL::ModuleFileName(qtCore).endsWith(QStringLiteral("/libQt6Core.so.6")));
    EXPECT_TRUE(TFileCL::ModuleFilePath(qtCore).endsWith(u'/'));
    ::dlclose(qtCore);
    void *program = ::dlopen(nullptr, RTLD_LAZY);
    EXPECT_EQ(TFileCL::ModuleFileName(program), own);
    ::dlclose(program);
}

TEST(FileCL, ExecuteWithDOSOutputCollectsOutput)
{
    QString output;
    EXPECT_TRUE(TFileCL::ExecuteWithDOSOutput(QStringLiteral("/bin/echo hello \"two  words\""), output));
    EXPECT_EQ(output, QStringLiteral("hello two  words\n"));

    EXPECT_FALSE(TFileCL::ExecuteWithDOSOutput(QStringLiteral("/no/such/program -x"), output));
    EXPECT_EQ(output, QStringLiteral("TFileCL.ExecuteWithDOSOutput: Could not execute command line (/no/such/program -x)!"));
}

TEST(FileCL, ExecuteAndWaitExitCodeRules)
{
    const struct
    {
        const char *program;
        const char *document;
        bool wait;
        bool expected;
    } cases[] = {
        {"/bin/true", "report.txt", true, false},   // exit code 0
        {"/bin/false", "report.txt", true, true},   // exit code 1
        {"/bin/true", "mail.MSG", true, true},      // the exit code is ignored
        {"/bin/true", "letter.docx", true, true},
        {"/bin/true", "report.txt", false, true},   // not waited for: counts as 1
        {"/no/such/program", "mail.msg", true, false}, // not started: always a failure
        {"/no/such/program", "report.txt", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFileCL::ExecuteAndWait(QString::fromUtf8(c.program), QString::fromUtf8(c.document), 1, c.wait), c.expected)
            << c.program << " " << c.document;
}

TEST_F(FileCLTest, ExecuteAndWaitPassesTheDocumentArgument)
{
    // A program that writes its arguments, one a line, into a file.
    const QString log = dir.filePath(QStringLiteral("args.txt"));
    const QString script = dir.writeFile(QStringLiteral("args.sh"),
                                         "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$ARGS_LOG\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ScopedEnv logEnv("ARGS_LOG", QFile::encodeName(log));

    EXPECT_TRUE(TFileCL::ExecuteAndWait(script, QStringLiteral("my mail.msg")));
    EXPECT_EQ(Read(log), "/f\nmy mail.msg\n");
    EXPECT_TRUE(TFileCL::ExecuteAndWait(script, QStringLiteral("a.eml")));
    EXPECT_EQ(Read(log), "/eml:a.eml\n");
    EXPECT_FALSE(TFileCL::ExecuteAndWait(script, QStringLiteral("book.xls"))); // exit code 0
    EXPECT_EQ(Read(log), "book.xls\n");
}

TEST_F(FileCLTest, WinExecAndWait32ReportsExitCodesAndStartFailures)
{
    int code = -5;
    EXPECT_TRUE(TFileCL::WinExecAndWait32(QStringLiteral("/bin/false"), 1, code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(TFileCL::WinExecAndWait32(QStringLiteral("/bin/true"), 1, code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(TFileCL::WinExecAndWait32(QStringLiteral("/no/such/program"), 1, code));
    EXPECT_EQ(code, ENOENT);
    const QString notExecutable = dir.writeFile(QStringLiteral("plain.sh"), "#!/bin/sh\n");
    EXPECT_FALSE(TFileCL::WinExecAndWait32(notExecutable, 1, code));
    EXPECT_EQ(code, EACCES);

    // No command interpreter: the redirection is an argument of echo.
    const QString target = dir.filePath(QStringLiteral("redirected.txt"));
    EXPECT_TRUE(TFileCL::ExecuteDosCommandAndWait(QStringLiteral("/bin/echo x > ") + target, true, code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(FileCL, WaitEndsAtItsTimeOutOnTheClock)
{
    TManualClock clock;
    const TScopedClock scoped(clock);
    QTimer::singleShot(0, [&] { clock.Advance(5000); });
    int code = -5;
    EXPECT_FALSE(TFileCL::WinExecAndWait32(QStringLiteral("/bin/sleep 30"), 1, code, 4000));
    EXPECT_EQ(code, -5);
    const QList<pid_t> sleeping = ChildrenNamed(QStringLiteral("sleep"));
    EXPECT_EQ(sleeping.size(), 1); // the wait ended, not the program
    for (const pid_t pid : sleeping)
        ::kill(pid, SIGTERM);
}

TEST(FileCL, QuitRequestEndsTheWaitNotTheProgram)
{
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    int code = -5;
    EXPECT_FALSE(TFileCL::WinExecAndWait32(QStringLiteral("/bin/sleep 31"), 1, code));
    const QList<pid_t> sleeping = ChildrenNamed(QStringLiteral("sleep"));
    EXPECT_FALSE(sleeping.isEmpty());
    for (const pid_t pid : sleeping)
        ::kill(pid, SIGTERM);

    // Let the application run again, as after a quit that was called off.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_TRUE(TFileCL::WinExecAndWait32(QStringLiteral("/bin/true"), 1, code));
}

} // namespace
