#include "Kestrane/Units/qzKestraneInfo.h"

#include "framework/VersionNote.h"
#include "framework/Win32CL.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <functional>

// The version note this test program carries, read back through a copy of the program.
ORVANTA_VERSION_NOTE(2, 7, 1, 33, "Threads build", "r99")

namespace {

// The model as the threads see it: records each line with the thread it arrived on.
class FakeInfoModel : public IKestraneModelInternal
{
public:
    int _AddRef() override { return ++refCount; }
    int _Release() override { return --refCount; }

    void AddInfoLine(const QString &ALine, bool ACaretToStart) override
    {
        lines << ALine;
        carets.push_back(ACaretToStart);
        if (!TThread::IsMainThread())
            offMainThread = true;
        if (onLine)
            onLine(lines.size());
    }

    std::atomic<int> refCount{0};
    QStringList lines;
    std::vector<bool> carets;
    bool offMainThread = false;
    std::function<void(qsizetype)> onLine;
};

// Makes a folder the process's current folder for the scope.
class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const QString &AFolder) : m_previous(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(AFolder));
    }
    ~ScopedCurrentFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// A copy of this program under another name, so that it carries our version note.
void CopySelf(const TempDir &ADir, const QString &AName)
{
    ASSERT_TRUE(QFile::copy(TWin32CL::GetModuleName(), ADir.filePath(AName)));
}

QStringList RunVersionThread(TVersionInfoMode AMode, FakeInfoModel &AModel)
{
    {
        TVersionThread thread(AMode, &AModel);
        EXPECT_EQ(AModel.refCount.load(), 1);
        thread.Start();
        thread.WaitFor();
        EXPECT_FALSE(thread.FatalException());
        // Released when the run ended, before the object goes.
        EXPECT_EQ(AModel.refCount.load(), 0);
    }
    EXPECT_FALSE(AModel.offMainThread);
    return AModel.lines;
}

} // namespace

TEST(VersionThread, VersionLineOfANotedProgramAndOfAFileWithoutNote)
{
    TempDir dir;
    CopySelf(dir, QStringLiteral("Reception"));
    dir.writeFile(QStringLiteral("Plain.so"), "no version here");
    const ScopedCurrentFolder current(dir.path());
    EXPECT_EQ(TVersionThread::VersionLine(QStringLiteral("Reception")), QStringLiteral("Reception: 2.7.1.33,r99, Threads build"));
    EXPECT_EQ(TVersionThread::VersionLine(QStringLiteral("Plain.so")), QStringLiteral("Plain.so: 0.0.0.0,, "));
    EXPECT_EQ(TVersionThread::VersionLine(QStringLiteral("Missing")), QStringLiteral("Missing: 0.0.0.0,, "));
}

TEST(VersionThread, ModulesInOrderFromTheCurrentFolder)
{
    TempDir dir;
    CopySelf(dir, QStringLiteral("Cashier"));
    const ScopedCurrentFolder current(dir.path());
    FakeInfoModel model;
    const QStringList lines = RunVersionThread(TVersionInfoMode::vmiModule, model);
    const QString none = QStringLiteral(": 0.0.0.0,, ");
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Reception") + none, QStringLiteral("Cashier: 2.7.1.33,r99, Threads build"),
                                  QStringLiteral("Marketing") + none, QStringLiteral("Management") + none,
                                  QStringLiteral("HotelSetup") + none, QStringLiteral("Reports") + none,
                                  QStringLiteral("NightAudit") + none, QStringLiteral("WebUpdate") + none,
                                  QStringLiteral("OrvantaMail") + none, QStringLiteral("libOrvantaOTA.so") + none}));
    EXPECT_EQ(model.carets, std::vector<bool>(10, false));
}

TEST(VersionThread, StopsBetweenFilesOnceTerminated)
{
    for (const TVersionInfoMode mode : {TVersionInfoMode::vmiModule, TVersionInfoMode::vmiDLL}) {
        TempDir dir;
        for (const char *name : {"a.so", "b.so", "c.so"})
            dir.writeFile(QString::fromLatin1(name), "x");
        const ScopedCurrentFolder current(dir.path());
        FakeInfoModel model;
        TVersionThread thread(mode, &model);
        model.onLine = [&thread](qsizetype ACount) {
            if (ACount == 2)
                thread.Terminate();
        };
        thread.Start();
        thread.WaitFor();
        EXPECT_EQ(model.lines.size(), 2);
        EXPECT_EQ(model.refCount.load(), 0);
    }
}

TEST(VersionThread, LibrariesOfTheCurrentFolder)
{
    struct Entry
    {
        const char *name;
        bool folder;
        bool listed;
    };
    const Entry entries[] = {
        {"alpha.so", false, true},   {"Beta.SO", false, true},    {"gamma.plg", false, true},
        {"delta.Plg", false, true},  {"x.so", true, false},       {"y.dll", false, false},
        {"libz.so.1", false, false}, {"plain", false, false},     {".hidden.so", false, true},
    };
    TempDir dir;
    QStringList expected;
    for (const Entry &entry : entries) {
        const QString name = QString::fromLatin1(entry.name);
        if (entry.folder)
            ASSERT_TRUE(QDir(dir.path()).mkdir(name));
        else
            dir.writeFile(name, "no note");
        if (entry.listed)
            expected << name;
    }
    expected.sort();
    EXPECT_EQ(TVersionThread::LibraryFileNames(dir.path()), expected);

    const ScopedCurrentFolder current(dir.path());
    FakeInfoModel model;
    QStringList lines;
    for (const QString &name : expected)
        lines << name + QStringLiteral(": 0.0.0.0,, ");
    EXPECT_EQ(RunVersionThread(TVersionInfoMode::vmiDLL, model), lines);
}

TEST(VersionThread, StoppingAThreadWhoseLineWaitsReturns)
{
    TempDir dir;
    const ScopedCurrentFolder current(dir.path());
    FakeInfoModel model;
    {
        TVersionThread thread(TVersionInfoMode::vmiModule, &model);
        thread.Start();
        // The first line waits for the main thread until the wait below runs it.
        thread.Terminate();
        thread.WaitFor();
        EXPECT_LE(model.lines.size(), 1);
    }
    // A thread terminated before its run began never ran Execute: the object gives the model back.
    EXPECT_EQ(model.refCount.load(), 0);
    {
        // Destroying a running thread stops it the same way.
        TVersionThread thread(TVersionInfoMode::vmiModule, &model);
        thread.Start();
    }
    EXPECT_EQ(model.refCount.load(), 0);
    EXPECT_FALSE(model.offMainThread);
}
