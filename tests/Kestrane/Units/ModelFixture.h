#pragma once

// The launcher model on the seeded demo database, for the model's test files: the real login
// service at the seed's terminal, a private registry file, a manual clock, a scripted dialog
// provider and a recording application hub. A derived fixture wires its views into
// `application`, then calls Initialize().

#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "business/CustomerFX.h"
#include "business/HotelSetupFX.h"
#include "business/PersonelAccessFX.h"
#include "framework/CurrentModuleCL.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/ui/KeyboardReader.h"
#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoSeed.h"

#include "KestraneFakes.h"
#include "support/DemoDatabase.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogProvider.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QStringList>

class KestraneModelFixture : public TDemoDatabaseFixture
{
protected:
    // The clock stands at ANow; the model is made but not initialized.
    explicit KestraneModelFixture(TDateTime ANow)
        : m_data(TDemoData::Read()), m_terminal("ORVANTA_TERMINAL", DemoTerminal.toUtf8()),
          m_registry("ORVANTA_REGISTRY", m_dir.filePath("registry.ini").toLocal8Bit()), m_clock(m_manual),
          application(new FakeApplication)
    {
        m_manual.SetNow(ANow);
        ResetShared();
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
        FreshLogin();
        model = qzInterfacedClasses::Create<TDataModuleModel>();
        reference = model;
    }
    ~KestraneModelFixture() override
    {
        if (!model->Finalized())
            model->Finalize();
        reference.reset();
        application->login.reset();
        application->menu.reset();
        GetKeyboardReader()->SetEnabled(false, QStringLiteral("KestraneModelFixture"));
        FreshLogin();
        ResetShared();
    }

    void Initialize() { model->Initialize(application.get()); }
    // The modules initialized, then the application started.
    void Start()
    {
        application->Send(kaeModulesInitialized);
        application->Send(kaeStarted);
    }
    // ANNA of the reception, or the service login (the system user).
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
        ASSERT_EQ(model->IsMasterLogin(), AMaster);
    }

    // A login service as at program start.
    static void FreshLogin()
    {
        LoginSMX::TUnitController::Finalization();
        LoginSMX::TUnitController::Initialization();
        GetLoginSMX()->SetAppParamList({});
    }
    // Frees the shared settings, rights, staff and hotel lists, so each test reads its own
    // database.
    static void ResetShared()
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

    // T-SQL on a connection of its own, committed at once.
    void Execute(const QString &ASql) const
    {
        SqliteConnection connection(m_database.DatabaseFile());
        connection.Connect();
        connection.ExecuteDirect(ASql);
    }
    // The first column of each row of a select, as text.
    QStringList Column(const QString &ASql) const
    {
        SqliteConnection connection(m_database.DatabaseFile());
        connection.Connect();
        SqlRowSet rows;
        connection.Prepare(ASql)->Execute(&rows);
        QStringList values;
        for (const auto &row : rows.rows)
            values << row.front().ToString();
        return values;
    }

    TDemoData m_data;
    TempDir m_dir;
    ScopedEnv m_terminal;
    ScopedEnv m_registry;
    TManualClock m_manual;
    TScopedClock m_clock;
    ScriptedDialogProvider dialogs;
    IntfPtr<FakeApplication> application;
    TDataModuleModel *model = nullptr;
    IntfPtr<IKestraneModel> reference;
};
