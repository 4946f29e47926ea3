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

namespace {

// The model with its information threads, on the seeded demo database, with a login view that
// keeps the memo's lines.
class KestraneModelThreadsTest : public KestraneModelFixture
{
protected:
    KestraneModelThreadsTest()
        : KestraneModelFixture(EncodeDateTime(2026, 3, 18, 10, 0, 0, 0)), login(new FakeLoginView)
    {
        application->login = login.get();
        Initialize();
        Start();
    }

    IntfPtr<FakeLoginView> login;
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
