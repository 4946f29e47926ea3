// One password keystroke of a logged-in user through the controller on the demo database: the
// model's password setter, the validation, the login state and the menu update with its nine
// module checks. Against one module-login check of the login service in the same run.
//
// The keystroke alternates the typed text between the user's password and its stored form,
// which both fit: every keystroke runs the whole road while the user stays logged in.
#include "Kestrane/Units.h"
#include "Kestrane/Units/qzInterfacedClasses.h"
#include "Kestrane/Units/qzKestraneController.h"
#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "framework/CurrentModuleCL.h"
#include "framework/Poolable.h"
#include "framework/StringCL.h"
#include "platform/core/Units.h"
#include "platform/ui/FontTable.h"
#include "services/LoginSMX.h"
#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoDatabase.h"

#include "KestraneFakes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

const QString User = QStringLiteral("GUS");
constexpr int Department = 1;
constexpr int Hotel = 1;

// The demo database of the run, with the suite pointed at it.
class TBenchDemo
{
public:
    TBenchDemo()
    {
        TDemoOptions options;
        options.CreationTime = EncodeDateTime(2026, 3, 17, 18, 30, 0, 0);
        options.Terminal = QStringLiteral("DEMO-FRONT");
        TDemoDatabase::Make(m_dir.path(), options);
        qputenv("ORVANTA_HOME", QFile::encodeName(m_dir.path()));
        qputenv("ORVANTA_DEPLOYMENT_FILE", QFile::encodeName(m_dir.filePath(TDemoDatabase::DeploymentFile)));
        qputenv("ORVANTA_TERMINAL", options.Terminal.toUtf8());
        qputenv("ORVANTA_REGISTRY", QFile::encodeName(m_dir.filePath(QStringLiteral("registry.ini"))));
        delete FindPool();
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
        LoginSMX::TUnitController::Finalization();
        LoginSMX::TUnitController::Initialization();
        GetLoginSMX()->SetAppParamList({});
        Password = TDemoData::Read().User(User).Password;
    }

    QString Password;

private:
    QTemporaryDir m_dir;
};

TBenchDemo &Demo()
{
    static TBenchDemo demo;
    return demo;
}

void BM_PasswordKeystrokeThroughTheController(benchmark::State &AState)
{
    const QString password = Demo().Password;
    const QString stored = TString::MakePasswordHash(password);
    IntfPtr<FakeApplication> application(new FakeApplication);
    IntfPtr<FakeLoginView> login(new FakeLoginView);
    IntfPtr<FakeMenuView> menu(new FakeMenuView);
    auto *model = qzInterfacedClasses::Create<TDataModuleModel>();
    IntfPtr<IKestraneModel> modelReference(model);
    auto *controller = qzInterfacedClasses::Create<TDataModuleController>();
    IntfPtr<IKestraneController> controllerReference(controller);
    login->fieldKey = [model](uint8_t AField) {
        switch (AField) {
        case klfHotel: return model->GetHotelKey();
        case klfDepartment: return model->GetDepartmentKey();
        case klfUser: return model->GetUserKey();
        default: return -1;
        }
    };
    application->login = login.get();
    application->menu = menu.get();
    application->model = modelReference;
    model->Initialize(application.get());
    controller->Initialize(application.get());
    application->Send(kaeModulesInitialized);
    application->Send(kaeStarted);
    model->SetHotelKey(Hotel);
    model->SetDepartmentKey(Department);
    model->SetUserName(User);
    model->SetPassword(password);
    if (!model->GetLoggedIn()) {
        AState.SkipWithError("the demo user did not log in");
        return;
    }

    bool plain = false;
    for (auto _ : AState) {
        login->texts[klfPassword] = plain ? password : stored;
        controller->OnLoginFieldChange(login.get(), klfPassword, kfrTextChanged);
        plain = !plain;
    }
    if (!model->GetLoggedIn())
        AState.SkipWithError("the keystrokes logged the user out");

    model->Logout();
    controller->Finalize();
    model->Finalize();
    application->model.reset();
    application->login.reset();
    application->menu.reset();
}
BENCHMARK(BM_PasswordKeystrokeThroughTheController)->Unit(benchmark::kMicrosecond);

void BM_LoginServiceCanLogin(benchmark::State &AState)
{
    const QString password = Demo().Password;
    TLoginSMX *service = GetLoginSMX();
    // Signed in, as during the keystroke: the check reloads the signed-in user's rights after it.
    if (service->Login(TKestraneAreaFunctions::afExecDummy, User, password, Department, Hotel, 0, false)
        != TLoginError::erNone) {
        AState.SkipWithError("the demo user did not log in");
        return;
    }
    for (auto _ : AState) {
        benchmark::DoNotOptimize(
            service->CanLogin(TKestraneAreaFunctions::afExecBooking, User, password, Department, Hotel));
    }
    service->Logout(false, false);
}
BENCHMARK(BM_LoginServiceCanLogin)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TFontTable::Install();
    TUnitList units;
    RegisterKestraneUnits(units);
    TUnitScope running(units);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
