#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/qzKestraneInfo.h"

#include "business/CustomerFX.h"
#include "business/HotelSetupFX.h"
#include "business/PersonelAccessFX.h"
#include "framework/CurrentModuleCL.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/ui/KeyboardReader.h"
#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoSeed.h"

#include "../KestraneFakes.h"
#include "../ModelFixture.h"
#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A login view that also tells onLine of each line it gets.
class LineWatchingLoginView : public FakeLoginView
{
public:
    void AddInfoLine(const QString &ALine, bool ACaretToStart) override
    {
        FakeLoginView::AddInfoLine(ALine, ACaretToStart);
        if (onLine)
            onLine(ALine);
    }
    std::function<void(const QString &)> onLine;
};

// The model with its information threads, on the seeded demo database, with a login view that
// keeps the memo's lines.
class KestraneModelThreadsTest : public KestraneModelFixture
{
protected:
    KestraneModelThreadsTest()
        : KestraneModelFixture(EncodeDateTime(2026, 3, 18, 10, 0, 0, 0)), login(new LineWatchingLoginView)
    {
        application->login = login.get();
        Initialize();
        Start();
    }

    IntfPtr<LineWatchingLoginView> login;
};

TEST_F(KestraneModelThreadsTest, AMasterLoginStartsTheInfoThreadOnceAndLoggingOutStopsIt)
{
    LogIn(false);
    ASSERT_FALSE(HasFatalFailure());
    application->Send(kaeLoggedIn);
    EXPECT_EQ(model->InfoThread(), nullptr); // not for an ordinary login

    LogIn(true);
    ASSERT_FALSE(HasFatalFailure());
    application->Send(kaeLoggedIn);
    TInfoThread *const first = model->InfoThread();
    ASSERT_NE(first, nullptr);
    application->Send(kaeLoggedIn);
    EXPECT_EQ(model->InfoThread(), first); // one at a time
    model->ExecuteServiceItem(5);
    EXPECT_NE(model->VersionThread(), nullptr);

    application->Send(kaeLoggedOut);
    EXPECT_EQ(model->InfoThread(), nullptr);
    EXPECT_EQ(model->VersionThread(), nullptr);

    // Finalizing stops them too.
    application->Send(kaeLoggedIn);
    ASSERT_NE(model->InfoThread(), nullptr);
    model->ExecuteServiceItem(7);
    model->Finalize();
    EXPECT_EQ(model->InfoThread(), nullptr);
    EXPECT_EQ(model->VersionThread(), nullptr);
}

TEST_F(KestraneModelThreadsTest, StoppingEndsAndFreesTheVersionThreadBeforeTheInfoThreadIsTold)
{
    LogIn(true);
    ASSERT_FALSE(HasFatalFailure());
    application->Send(kaeLoggedIn);
    ASSERT_NE(model->InfoThread(), nullptr);
    // Take the info thread's first line: the four other lines of its first block follow whether
    // it is told to stop or not, and are taken while the threads are stopped.
    while (login->infoLines.isEmpty())
        TThread::CheckSynchronize();
    ASSERT_TRUE(login->infoLines.first().startsWith("SystemDate: ")) << login->infoLines.join(u'|').toStdString();
    model->ExecuteServiceItem(5);
    ASSERT_NE(model->VersionThread(), nullptr);

    // For each line taken while stopping: whether the version thread still existed, and whether
    // the info thread had been told to stop.
    struct Seen
    {
        bool versionThread;
        bool infoTerminated;
    };
    std::vector<Seen> seen;
    login->onLine = [&](const QString &) {
        seen.push_back({model->VersionThread() != nullptr,
                        model->InfoThread() != nullptr && model->InfoThread()->Terminated()});
    };
    model->StopInfoThreads();
    login->onLine = nullptr;
    EXPECT_EQ(model->VersionThread(), nullptr);
    EXPECT_EQ(model->InfoThread(), nullptr);
    ASSERT_FALSE(seen.empty());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_FALSE(seen[i].versionThread && seen[i].infoTerminated) << i;
    EXPECT_TRUE(std::any_of(login->infoLines.begin(), login->infoLines.end(),
                            [](const QString &ALine) { return ALine.startsWith("Db version: "); }));
}

TEST_F(KestraneModelThreadsTest, AVersionListReplacesTheRunningOneWhichEndsFirst)
{
    // The libraries' list reads the working folder.
    const QString previous = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("work")));
    for (const char *name : {"work/a.so", "work/b.plg"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir::setCurrent(m_dir.filePath("work")));

    model->ExecuteServiceItem(5);
    ASSERT_NE(model->VersionThread(), nullptr);
    model->ExecuteServiceItem(7);
    ASSERT_NE(model->VersionThread(), nullptr);
    model->VersionThread()->WaitFor(); // to its end, taking its lines
    model->StopInfoThreads();
    EXPECT_EQ(model->VersionThread(), nullptr);

    // Whatever the programs' list gave before it was stopped comes before the libraries' list,
    // which is whole.
    const QStringList lines = login->infoLines;
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith("a.so: ")) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.last().startsWith("b.plg: ")) << lines.join(u'|').toStdString();
    for (qsizetype i = 0; i < lines.size() - 2; ++i)
        EXPECT_FALSE(lines.at(i).startsWith("a.so") || lines.at(i).startsWith("b.plg")) << i;
}

} // namespace
