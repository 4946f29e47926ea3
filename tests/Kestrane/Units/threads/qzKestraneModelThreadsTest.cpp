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
class KestraneModelThreadsTest : public TDemoDatabaseFixture
{
protected:
    KestraneModelThreadsTest()
        : m_data(TDemoData::Read()), m_terminal("ORVANTA_TERMINAL", DemoTerminal.toUtf8()),
          m_registry("ORVANTA_REGISTRY", m_dir.filePath("registry.ini").toLocal8Bit()), m_clock(m_manual),
          application(new FakeApplication), login(new FakeLoginView)
    {
        m_manual.SetNow(EncodeDateTime(2026, 3, 18, 10, 0, 0, 0));
        Reset();
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
        FreshLogin();
        model = qzInterfacedClasses::Create<TDataModuleModel>();
        reference = model;
        application->login = login.get();
        model->Initialize(application.get());
        application->Send(kaeModulesInitialized);
        application->Send(kaeStarted);
    }
    ~KestraneModelThreadsTest() override
    {
        if (!model->Finalized())
            model->Finalize();
        reference.reset();
        application->login.reset();
        GetKeyboardReader()->SetEnabled(false, QStringLiteral("KestraneModelThreadsTest"));
        FreshLogin();
        Reset();
    }
    static void FreshLogin()
    {
        LoginSMX::TUnitController::Finalization();
        LoginSMX::TUnitController::Initialization();
        GetLoginSMX()->SetAppParamList({});
    }
    static void Reset()
    {
        for (const QString &name : {THotelSetupMX::SharedName, THotelSetupFX::LockName, THotelSetupFX::ServiceName,
                                    TPersonelAccessFX::SharedName, QStringLiteral("TDepartmentFX_SharedInclDisabled"),
                                    QStringLiteral("TPersonnelFX_SharedActive"),
                                    QStringLiteral("TCustomerFX_SharedHotelsLogin")})
            delete GetNexus()->FindComponent(name);
        TDemoSeed::ReleaseShared();
        TCustomerFX::ResetSharedHotels();
        THotelSetupMX::CacheClear(false);
        THotelSetupMX::SystemDateReload();
    }
    void LogIn(bool AMaster)
    {
        if (AMaster) {
            model->SetDepartmentKey(6);
            model->SetUserName(m_data.MasterUserName);
            model->SetPassword(m_data.MasterPassword);
        } else {
            model->SetDepartmentKey(1);
            model->SetUserName(QStringLiteral("ANNA"));
            model->SetPassword(m_data.User(QStringLiteral("ANNA")).Password);
        }
        ASSERT_TRUE(model->GetLoggedIn());
    }

    TDemoData m_data;
    TempDir m_dir;
    ScopedEnv m_terminal;
    ScopedEnv m_registry;
    TManualClock m_manual;
    TScopedClock m_clock;
    IntfPtr<FakeApplication> application;
    IntfPtr<FakeLoginView> login;
    TDataModuleModel *model = nullptr;
    IntfPtr<IKestraneModel> reference;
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
