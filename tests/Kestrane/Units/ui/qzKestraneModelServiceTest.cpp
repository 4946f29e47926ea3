#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/qzKestraneData.h"

#include "business/CustomerFX.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupTX.h"
#include "business/PersonelAccessFX.h"
#include "framework/CurrentModuleCL.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/SystemCL.h"
#include "services/ui/KeyboardReader.h"
#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoSeed.h"

#include "../KestraneFakes.h"
#include "services/RecordingLog.h"
#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogProvider.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <optional>

namespace {

// Records what the desktop would open.
class RecordingOpener final : public TDesktopOpener
{
public:
    RecordingOpener() : m_previous(TSystemCL::SetDesktopOpener(this)) {}
    ~RecordingOpener() override { TSystemCL::SetDesktopOpener(m_previous); }
    bool OpenUrl(const QUrl &AUrl) override
    {
        Opened << AUrl.toLocalFile();
        return true;
    }
    QStringList Opened;

private:
    TDesktopOpener *m_previous;
};

// The model on the seeded demo database with the login service at the seed's terminal, a
// manual clock, a scripted dialog provider, fixed format settings and a recording process log.
class KestraneModelServiceTest : public TDemoDatabaseFixture
{
protected:
    KestraneModelServiceTest()
        : m_data(TDemoData::Read()), m_terminal("ORVANTA_TERMINAL", DemoTerminal.toUtf8()),
          m_registry("ORVANTA_REGISTRY", m_dir.filePath("registry.ini").toLocal8Bit()), m_clock(m_manual),
          m_formats(TFormatSettings::Invariant()), application(new FakeApplication)
    {
        m_manual.SetNow(EncodeDateTime(2026, 3, 20, 12, 0, 0, 0));
        Reset();
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
        FreshLogin();
        model = qzInterfacedClasses::Create<TDataModuleModel>();
        reference = model;
        model->Initialize(application.get());
        application->Send(kaeModulesInitialized);
        application->Send(kaeStarted);
    }
    ~KestraneModelServiceTest() override
    {
        if (!model->Finalized())
            model->Finalize();
        reference.reset();
        GetKeyboardReader()->SetEnabled(false, QStringLiteral("KestraneModelServiceTest"));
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
    void Execute(const QString &ASql) const
    {
        SqliteConnection connection(m_database.DatabaseFile());
        connection.Connect();
        connection.ExecuteDirect(ASql);
    }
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
    // Written before anybody logs in, so without a change-log row.
    static void SetSetting(TSetting ASetting, const QString &AValue)
    {
        ASSERT_TRUE(THotelSetupTX::SetSetting(ASetting, AValue));
    }
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest &request : dialogs.MessageBoxes)
            texts << request.Text;
        return texts;
    }
    QString UserName() const
    {
        QString name;
        model->GetUserName(name);
        return name;
    }

    TDemoData m_data;
    TempDir m_dir;
    ScopedEnv m_terminal;
    ScopedEnv m_registry;
    TManualClock m_manual;
    TScopedClock m_clock;
    TScopedFormatSettings m_formats;
    TRecordingLog log;
    ScriptedDialogProvider dialogs;
    IntfPtr<FakeApplication> application;
    TDataModuleModel *model = nullptr;
    IntfPtr<IKestraneModel> reference;
};

// --- night audit --------------------------------------------------------------------------------

const QString MinimumTimeMaster =
    QStringLiteral("NightAudit has been run within the last 08:00:00 hour's. Do you wish to continue?");
const QString MinimumTimeOthers =
    QStringLiteral("NightAudit has been run within the last 08:00:00 hour's and can not continue!");
const QString FlaggedQuestion = QStringLiteral("Nightaudit is already marked as running\rIs this an error ?");

struct NightAuditCase
{
    const char *Name;
    TDateTime Now;
    bool Master = false;
    // The last finish this many hours before Now (0: never), with a gap of 08:00.
    int LastFinishHoursAgo = 0;
    QString SystemDate = {}; // "yyyymmdd"; empty: the seed's
    QString OnScreen = {};   // hsNightAuditOnScreen
    bool Flagged = false;    // a terminal's night-audit flag
    QList<TModalResult> Answers = {};
    QStringList Boxes = {};
    QList<TMsgDlgButtons> Buttons = {};
    bool Result = true;
    // Whether every terminal's flag is cleared at the end.
    bool FlagsCleared = true;
};

void PrintTo(const NightAuditCase &ACase, std::ostream *AStream)
{
    *AStream << ACase.Name;
}

const TMsgDlgButtons YesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
const TMsgDlgButtons OkOnly{TMsgDlgBtn::mbOK};

class NightAuditTest : public KestraneModelServiceTest, public ::testing::WithParamInterface<NightAuditCase>
{
};

TEST_P(NightAuditTest, TheGuardsBoxesAndAnswer)
{
    const NightAuditCase &c = GetParam();
    m_manual.SetNow(c.Now);
    if (!c.Flagged)
        Execute(QStringLiteral("UPDATE Terminals SET NightAuditRunning = 0"));
    if (!c.SystemDate.isEmpty()) {
        Execute(QStringLiteral("UPDATE System SET SystemDate = '%1'").arg(c.SystemDate));
        THotelSetupMX::SystemDateReload();
    }
    SetSetting(TSetting::hsHoursUntilNextAllowedNightAuditRunActivated, QStringLiteral("1"));
    SetSetting(TSetting::hsHoursUntilNextAllowedNightAuditRunTime, QStringLiteral("08:00"));
    if (c.LastFinishHoursAgo > 0) {
        ASSERT_TRUE(THotelSetupTX::SetSettingDateTime(TSetting::hsHoursUntilNextAllowedNightAuditLastFinish,
                                                      c.Now - c.LastFinishHoursAgo / 24.0));
    }
    SetSetting(TSetting::hsNightAuditOnScreen, c.OnScreen);
    ASSERT_FALSE(HasFatalFailure());
    LogIn(c.Master);
    ASSERT_FALSE(HasFatalFailure());
    for (const TModalResult answer : c.Answers)
        dialogs.AnswerMessageBox(answer);

    EXPECT_EQ(model->ExecuteNightAudit(), c.Result);
    EXPECT_EQ(MessageTexts(), c.Boxes);
    for (int i = 0; i < c.Buttons.size() && i < dialogs.MessageBoxes.size(); ++i)
        EXPECT_EQ(dialogs.MessageBoxes.at(i).Buttons, c.Buttons.at(i)) << i;
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Terminals WHERE NightAuditRunning <> 0")).first(),
              c.FlagsCleared ? "0" : "1");
    if (c.Result) {
        // The marker is cleared, and without a change-log row.
        EXPECT_EQ(Column(QStringLiteral("SELECT KeyValue FROM HotelSetup WHERE SearchKey = 'NightAuditOnScreen'")),
                  QStringList({""}));
        EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM HotelSetupLog")).first(), "0");
        EXPECT_FALSE(HotelSetupLogSuppressed());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NightAuditTest,
    ::testing::Values(
        NightAuditCase{"DecemberNeverBlocks", EncodeDateTime(2026, 12, 20, 12, 0, 0, 0), false, 3},
        NightAuditCase{"JanuaryTenthNeverBlocks", EncodeDateTime(2027, 1, 10, 23, 0, 0, 0), false, 3},
        NightAuditCase{"JanuaryEleventhBlocks", EncodeDateTime(2027, 1, 11, 12, 0, 0, 0), false, 3, {}, {}, false,
                       {mrOk}, {MinimumTimeOthers}, {OkOnly}, false},
        NightAuditCase{"MarchMasterYesContinues", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), true, 3, {}, {}, false,
                       {mrYes}, {MinimumTimeMaster}, {YesNo}, true},
        NightAuditCase{"MarchMasterNoStops", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), true, 3, {}, {}, false,
                       {mrNo}, {MinimumTimeMaster}, {YesNo}, false},
        NightAuditCase{"MarchOthersGetOkAndStop", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 3, {}, {}, false,
                       {mrOk}, {MinimumTimeOthers}, {OkOnly}, false},
        NightAuditCase{"MarchNineHoursAgoPasses", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 9},
        NightAuditCase{"FaultySystemDateStopsAnOrdinaryUser", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 0,
                       QStringLiteral("20000101"), {}, false, {mrOk},
                       {QStringLiteral("You are trying to run the NightAudit using a faulty system date (01/01/2000). "
                                       "Please contact the Orvanta Hotline.")},
                       {OkOnly}, false},
        NightAuditCase{"FaultySystemDatePassesTheSystemUser", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), true, 0,
                       QStringLiteral("20000101")},
        NightAuditCase{"OnScreenMarkerWarnsAndGoesOn", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 0, {},
                       QStringLiteral("Per"), false, {mrOk},
                       {QStringLiteral("NightAudit is already running. Started by (Per)!")}, {OkOnly}, true},
        NightAuditCase{"OnScreenZeroIsNoMarker", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 0, {},
                       QStringLiteral("0")},
        NightAuditCase{"FlaggedTerminalYesClearsEveryFlag", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 0, {},
                       {}, true, {mrYes}, {FlaggedQuestion}, {YesNo}, true, true},
        NightAuditCase{"FlaggedTerminalNoStops", EncodeDateTime(2026, 3, 20, 12, 0, 0, 0), false, 0, {}, {}, true,
                       {mrNo}, {FlaggedQuestion}, {YesNo}, false, false}),
    [](const ::testing::TestParamInfo<NightAuditCase> &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(KestraneModelServiceTest, NightAuditLogsItsStepsInOrder)
{
    m_manual.SetNow(EncodeDateTime(2026, 3, 20, 12, 0, 0, 0));
    ASSERT_TRUE(THotelSetupTX::SetSettingDateTime(TSetting::hsHoursUntilNextAllowedNightAuditLastFinish,
                                                  Now() - 3 / 24.0));
    LogIn(true);
    ASSERT_FALSE(HasFatalFailure());
    dialogs.AnswerMessageBox(mrYes); // the minimum time
    dialogs.AnswerMessageBox(mrYes); // the flagged terminal of the seed
    log.Lines.clear();
    ASSERT_TRUE(model->ExecuteNightAudit());
    const QString method = QStringLiteral("TDataModuleModel.ExecuteNightAudit ");
    const QString user = UserName();
    EXPECT_EQ(log.Lines,
              QStringList({method + "NightAudit selected by user " + user,
                           method + "NightAudit will be run before Hours until next allowed NightAudit run time",
                           method + "User \"" + user + "\" selected to run NightAudit anyway.",
                           method + "NightAudit already running, waiting for user confirmation...",
                           method + "User \"" + user + "\" has confirmed to run NightAudit anyway",
                           method + "Progressing to ExecuteModuleCommand()..."}));

    // Declined.
    Execute(QStringLiteral("UPDATE Terminals SET NightAuditRunning = 1"));
    m_manual.SetNow(EncodeDateTime(2026, 3, 21, 12, 0, 0, 0));
    dialogs.AnswerMessageBox(mrNo);
    log.Lines.clear();
    EXPECT_FALSE(model->ExecuteNightAudit());
    EXPECT_EQ(log.Lines, QStringList({method + "NightAudit selected by user " + user,
                                      method + "NightAudit already running, waiting for user confirmation...",
                                      method + "User \"" + user + "\" declined running NightAudit"}));
}

} // namespace
