#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/ModuleCom/OrvantaSplashUnit.h"
#include "Kestrane/Units/qzKestraneData.h"
#include "Kestrane/Units/qzKestraneWebUpdate.h"
#include "Kestrane/Units/ui/ErrorLogUnit.h"

#include "business/CustomerFX.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupTX.h"
#include "business/PersonelAccessFX.h"
#include "framework/BaseX.h"
#include "framework/CurrentModuleCL.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/SystemCL.h"
#include "services/ui/KeyboardReader.h"
#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoSeed.h"

#include "../KestraneFakes.h"
#include "../ModelFixture.h"
#include "services/RecordingLog.h"
#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogProvider.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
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

// The stand-in's log: the programs it started as, with their arguments, one entry per start.
class StandinLog
{
public:
    explicit StandinLog(const QString &AFileName) : FileName(AFileName), m_env("ORVANTA_STANDIN_LOG", QFile::encodeName(AFileName)) {}
    QStringList Starts() const
    {
        QStringList starts;
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            return starts;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value("event").toString() == "start") {
                QStringList words{object.value("program").toString()};
                for (const QJsonValue &argument : object.value("arguments").toArray())
                    words << argument.toString();
                starts << words.join(u' ');
            }
        }
        return starts;
    }
    // Waits (for real: another process writes it) until ACount starts are logged.
    QStringList WaitForStarts(int ACount) const
    {
        const QDeadlineTimer deadline(30000);
        while (Starts().size() < ACount && !deadline.hasExpired())
            QThread::msleep(20);
        return Starts();
    }
    QString FileName;

private:
    ScopedEnv m_env;
};

// The model, started, with fixed format settings and a recording process log.
class KestraneModelServiceTest : public KestraneModelFixture
{
protected:
    KestraneModelServiceTest()
        : KestraneModelFixture(EncodeDateTime(2026, 3, 20, 12, 0, 0, 0)), m_formats(TFormatSettings::Invariant())
    {
        Initialize();
        Start();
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

    TScopedFormatSettings m_formats;
    TRecordingLog log;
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

// --- service items ------------------------------------------------------------------------------

TEST_F(KestraneModelServiceTest, ServiceItemZeroClearsTheNightAuditMarkersAndEveryTerminalsFlag)
{
    SetSetting(TSetting::hsNightAuditOnScreen, QStringLiteral("Per"));
    SetSetting(TSetting::hsMISCalcRunning, QStringLiteral("1"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Terminals WHERE NightAuditRunning <> 0")).first(), "1");
    model->ExecuteServiceItem(0);
    EXPECT_EQ(Column(QStringLiteral("SELECT SearchKey || '=' || KeyValue FROM HotelSetup WHERE SearchKey IN "
                                    "('NightAuditOnScreen', 'MISCalcRunning') ORDER BY SearchKey")),
              QStringList({"MISCalcRunning=0", "NightAuditOnScreen="}));
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Terminals WHERE NightAuditRunning <> 0")).first(), "0");
}

TEST_F(KestraneModelServiceTest, ServiceItemOneAddsTheSetupUserAndSaysSo)
{
    Execute(QStringLiteral("UPDATE Personel SET ActivePerson = 0 WHERE UserTypeNumber = 7"));
    dialogs.AnswerMessageBox(mrOk);
    model->ExecuteServiceItem(1);
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Personel WHERE UserIDCode = 'SETUP'")).first(), "1");
    EXPECT_EQ(MessageTexts(), QStringList({"Setup user added."}));
}

TEST_F(KestraneModelServiceTest, ServiceItemsThreeAndFourOpenTheProgramAndLogFolders)
{
    RecordingOpener opener;
    const QString program = TDynamicLibrary::ProgramFolder() + u'/';
    // The launcher's own log folder, as an installation has it.
    const bool made = !QFileInfo::exists(program + "Logs") && QDir().mkdir(program + "Logs");
    const auto unmake = qScopeGuard([&] {
        if (made)
            QDir().rmdir(program + "Logs");
    });
    model->ExecuteServiceItem(3);
    EXPECT_EQ(opener.Opened, QStringList({program}));

    // The configured folder with the server and database names, when it exists.
    const QString configured = m_dir.filePath(QStringLiteral("logs"));
    SetSetting(TSetting::hsLogFilePath, QStringLiteral("  ") + configured + QStringLiteral("  "));
    ASSERT_FALSE(HasFatalFailure());
    const TXState state = TXState::GetDefaultState();
    const QString full =
        configured + u'/' + state->GetServerName() + u'/' + state->GetDatabaseName() + u'/';
    opener.Opened.clear();
    model->ExecuteServiceItem(4);
    EXPECT_EQ(opener.Opened, QStringList({program + "Logs/"})); // not there yet
    ASSERT_TRUE(QDir().mkpath(full));
    opener.Opened.clear();
    model->ExecuteServiceItem(4);
    EXPECT_EQ(opener.Opened, QStringList({full}));

    // No folder configured.
    SetSetting(TSetting::hsLogFilePath, QString());
    ASSERT_FALSE(HasFatalFailure());
    opener.Opened.clear();
    model->ExecuteServiceItem(4);
    EXPECT_EQ(opener.Opened, QStringList({program + "Logs/"}));
}

TEST_F(KestraneModelServiceTest, ServiceItemSixStartsTheDatabaseSwitchToolOfTheProgramFolder)
{
    const StandinLog standin(m_dir.filePath(QStringLiteral("standin.log")));
    model->ExecuteServiceItem(6);
    EXPECT_EQ(standin.WaitForStarts(1), QStringList({"DatabaseSwitch"}));
}

TEST_F(KestraneModelServiceTest, ServiceItemTwoShowsTheErrorLogViewerMaximizedWithoutWaiting)
{
    model->ExecuteServiceItem(2);
    TfrmErrorLogView *view = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *candidate = dynamic_cast<TfrmErrorLogView *>(widget); candidate && candidate->isVisible())
            view = candidate;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(view->parent(), nullptr);
    view->close(); // frees it
}

TEST_F(KestraneModelServiceTest, UnknownServiceItemsDoNothing)
{
    RecordingOpener opener;
    const StandinLog standin(m_dir.filePath(QStringLiteral("standin.log")));
    for (const uint8_t code : {8, 9, 100, 255})
        model->ExecuteServiceItem(code);
    EXPECT_TRUE(opener.Opened.isEmpty());
    EXPECT_EQ(model->VersionThread(), nullptr);
    // The next start is the only one logged.
    model->ExecuteServiceItem(6);
    EXPECT_EQ(standin.WaitForStarts(1), QStringList({"DatabaseSwitch"}));
}

// --- the update-information watch -----------------------------------------------------------------

TEST_F(KestraneModelServiceTest, TheUpdateInformationWatchStartsTheProgramOnceForANewRecentFile)
{
    const StandinLog standin(m_dir.filePath(QStringLiteral("standin.log")));
    const QString previous = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("work"))));
    ASSERT_TRUE(QDir::setCurrent(m_dir.filePath(QStringLiteral("work"))));
    const QString file = m_dir.filePath(QStringLiteral("work/UpdateInfo.txt"));
    const auto touch = [&](const QString &AFile, int ASecondsAgo) {
        QFile f(AFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("update\n");
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.setFileTime(Clock().NowUtc().addSecs(-ASecondsAgo), QFileDevice::FileModificationTime));
    };
    const auto tick = [&] {
        ASSERT_TRUE(model->TimerInfo().IsActive());
        m_manual.Advance(120000);
        EXPECT_TRUE(model->TimerInfo().IsActive()); // runs again after every tick
    };

    tick(); // no file
    touch(file, 10 - 120); // 10 s old at the tick
    tick();
    EXPECT_EQ(standin.WaitForStarts(1), QStringList({"UpdateInfo"}));
    const TDateTime stamp = model->LastUpdateInfoTime();
    EXPECT_NE(stamp.Value(), 0.0);
    tick(); // the same time stamp, 130 s old
    EXPECT_EQ(model->LastUpdateInfoTime().Value(), stamp.Value());

    touch(file, 601 + 120); // too old at the tick
    tick();
    EXPECT_EQ(model->LastUpdateInfoTime().Value(), stamp.Value());

    // Only the program folder has one: the working folder is where it is looked for.
    ASSERT_TRUE(QFile::remove(file));
    const QString programFolderFile = TDynamicLibrary::ProgramFolderPath(TDataModuleModel::UpdateInfoFileName);
    const auto removeIt = qScopeGuard([&] { QFile::remove(programFolderFile); });
    touch(programFolderFile, 10 - 120);
    tick();
    EXPECT_EQ(model->LastUpdateInfoTime().Value(), stamp.Value());

    // A new file starts it again: the only other start logged.
    touch(file, 20 - 120);
    tick();
    EXPECT_EQ(standin.WaitForStarts(2), QStringList({"UpdateInfo", "UpdateInfo"}));
    EXPECT_NE(model->LastUpdateInfoTime().Value(), stamp.Value());
}

// --- web update ---------------------------------------------------------------------------------

// Runs openssl with the arguments in AFolder; fails the test when it fails.
void OpenSsl(const QString &AFolder, const QStringList &AArguments)
{
    QProcess process;
    process.setWorkingDirectory(AFolder);
    process.start(QStringLiteral("openssl"), AArguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// A port on the loopback where nobody listens (it was free a moment ago).
quint16 FreePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The web update with the program folder's update files removed before and after, the maker's
// signing key made at set-up (its public key in the deployment file), the stand-in as the
// update program, and a clock on a Wednesday morning.
class WebUpdateTest : public KestraneModelServiceTest
{
protected:
    WebUpdateTest()
        : m_runtime("XDG_RUNTIME_DIR", m_dir.filePath("run").toUtf8()),
          m_options("ORVANTA_STANDIN_OPTIONS", QByteArrayLiteral("end-at-once")),
          standin(m_dir.filePath(QStringLiteral("standin.log")))
    {
        QDir().mkpath(m_dir.filePath("run"));
        QFile::setPermissions(m_dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        RemoveProgramFolderFiles();
        m_manual.SetNow(EncodeDateTime(2026, 3, 18, 10, 0, 0, 0));
        OpenSsl(m_dir.path(), {"genpkey", "-algorithm", "ed25519", "-out", "maker.pem"});
        QProcess pub;
        pub.start(QStringLiteral("openssl"),
                  {"pkey", "-in", m_dir.filePath("maker.pem"), "-pubout", "-outform", "DER"});
        pub.waitForFinished(60000);
        AddDeployment(TWebUpdate::PublicKeySetting, QString::fromLatin1(pub.readAllStandardOutput().toBase64()));
        program = TDynamicLibrary::ProgramFolderPath(QStringLiteral("WebUpdate"));
        archive = TDynamicLibrary::ProgramFolderPath(QStringLiteral("InstallCD.zip"));
        model->OnWebUpdateProgress = [this](TOrvantaSplash *ASplash) {
            captions << ASplash->Caption() + (ASplash->isVisible() ? "" : " (hidden)");
        };
    }
    ~WebUpdateTest() override
    {
        TWebUpdate::SetVolumeSource({});
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(60000);
        }
        RemoveProgramFolderFiles();
    }

    static void RemoveProgramFolderFiles()
    {
        for (const char *name : {"WebUpdate", "WebUpdate.sig", "InstallCD.zip"})
            QFile::remove(TDynamicLibrary::ProgramFolderPath(QString::fromLatin1(name)));
    }
    void AddDeployment(const QString &AName, const QString &AValue) const
    {
        QFile file(m_database.DeploymentFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write((AName + u'=' + AValue + u'\n').toUtf8());
    }
    // The stand-in under the update program's name, in AFolder; signed unless told otherwise.
    void MakeUpdateProgram(const QString &AFolder, bool ASigned = true) const
    {
        QDir().mkpath(AFolder);
        const QString file = QDir(AFolder).filePath("WebUpdate");
        QFile script(file);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/bash\nexec -a WebUpdate '" ORVANTA_STANDIN_FILE "' \"$@\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
        if (ASigned)
            OpenSsl(AFolder, {"pkeyutl", "-sign", "-inkey", m_dir.filePath("maker.pem"), "-rawin", "-in", "WebUpdate",
                              "-out", "WebUpdate.sig"});
    }
    void MakeDisc(bool ASigned)
    {
        const QString disc = m_dir.filePath("disc");
        MakeUpdateProgram(disc, ASigned);
        QFile zip(QDir(disc).filePath("InstallCD.zip"));
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
        zip.write("archive");
        zip.close();
        // A fixed disk first: only an optical volume counts.
        TWebUpdate::SetVolumeSource([disc] {
            return QList<TWebUpdate::TVolume>{{QStringLiteral("/"), QStringLiteral("ext4")},
                                              {disc, QStringLiteral("iso9660")}};
        });
    }
    // An HTTPS server on the loopback that serves the folder AFolder, with a self-signed
    // certificate that the update is told to trust.
    void StartServer(const QString &AFolder)
    {
        OpenSsl(m_dir.path(), {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                               "-keyout", "server.key", "-out", "server.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                               "-addext", "subjectAltName=IP:127.0.0.1"});
        ASSERT_FALSE(HasFatalFailure());
        const quint16 port = FreePort();
        m_server.setWorkingDirectory(AFolder);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("openssl"),
                       {"s_server", "-WWW", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                        m_dir.filePath("server.pem"), "-key", m_dir.filePath("server.key")});
        QByteArray output;
        const QDeadlineTimer deadline(60000);
        while (!output.contains("ACCEPT") && !deadline.hasExpired() && m_server.waitForReadyRead(1000))
            output += m_server.readAll();
        ASSERT_TRUE(output.contains("ACCEPT")) << output.toStdString();
        AddDeployment(TWebUpdate::ServerSetting, QStringLiteral("127.0.0.1:%1").arg(port));
        AddDeployment(TWebUpdate::CaFileSetting, m_dir.filePath("server.pem"));
    }
    static bool SplashLeft()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (dynamic_cast<TOrvantaSplash *>(widget))
                return true;
        return false;
    }

    ScopedEnv m_runtime;
    ScopedEnv m_options;
    StandinLog standin;
    QProcess m_server;
    QString program;
    QString archive;
    QStringList captions;
};

const QString NotVerified = QStringLiteral("The update program could not be verified.");
const QString DownloadWarning =
    QStringLiteral("Unable to downloadWebUpdate!\rPlease check your Internet connection.\r");

TEST_F(WebUpdateTest, OnlyTheMasterLoginMayRunIt)
{
    LogIn(false);
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(model->ExecuteWebUpdate());
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes.first().Text, "Password is incorrect!");
    EXPECT_EQ(dialogs.MessageBoxes.first().DlgType, TMsgDlgType::mtError);
    EXPECT_TRUE(captions.isEmpty());
}

TEST_F(WebUpdateTest, OutsideMondayToThursdayNineToSixteenItAsksWithNoAsDefault)
{
    LogIn(true);
    const QString question = QStringLiteral("Orvanta Update is prefered to run, Monday to Thursday from 9.00 to 16.00 "
                                            "!\rAre you really sure you want to run Orvanta Update ?");
    for (const TDateTime now : {EncodeDateTime(2026, 3, 20, 10, 0, 0, 0), EncodeDateTime(2026, 3, 17, 16, 5, 0, 0),
                                EncodeDateTime(2026, 3, 16, 8, 59, 0, 0)}) {
        SCOPED_TRACE(now.Value());
        m_manual.SetNow(now);
        dialogs.MessageBoxes.clear();
        dialogs.AnswerMessageBox(mrNo);
        EXPECT_FALSE(model->ExecuteWebUpdate());
        ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
        EXPECT_EQ(dialogs.MessageBoxes.first().Text, question);
        EXPECT_EQ(dialogs.MessageBoxes.first().DefaultResult, std::optional<TModalResult>(mrNo));
        EXPECT_EQ(dialogs.MessageBoxes.first().Buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
    }
    EXPECT_TRUE(captions.isEmpty());
}

TEST_F(WebUpdateTest, ASignedProgramOnTheDiscIsCopiedVerifiedAndStarted)
{
    LogIn(true);
    MakeDisc(true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(model->ExecuteWebUpdate());
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_TRUE(QFileInfo::exists(program + ".sig"));
    ASSERT_EQ(standin.WaitForStarts(1), QStringList({"WebUpdate"}));
    EXPECT_EQ(captions, QStringList({"Preparing WEB Update", "Executing WEB Update"}));
    EXPECT_FALSE(SplashLeft());
}

TEST_F(WebUpdateTest, AnUnsignedProgramFromTheDiscIsCopiedButNotRun)
{
    LogIn(true);
    MakeDisc(false);
    ASSERT_FALSE(HasFatalFailure());
    // A signature of an earlier program in the program folder does not go with the disc's.
    QFile old(program + ".sig");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(64, 'x'));
    old.close();
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(model->ExecuteWebUpdate());
    EXPECT_EQ(MessageTexts(), QStringList({NotVerified}));
    EXPECT_TRUE(QFileInfo::exists(program)); // left where it is
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_EQ(captions, QStringList({"Preparing WEB Update"}));
    EXPECT_FALSE(SplashLeft());
    // Nothing was started: the next start logged is the helper's.
    model->ExecuteServiceItem(6);
    EXPECT_EQ(standin.WaitForStarts(1), QStringList({"DatabaseSwitch"}));
}

TEST_F(WebUpdateTest, WithoutDiscOrLocalProgramItIsDownloadedOverHttpsVerifiedAndStarted)
{
    LogIn(true);
    MakeUpdateProgram(m_dir.filePath("server"));
    StartServer(m_dir.filePath("server"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(model->ExecuteWebUpdate());
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
    QFile served(m_dir.filePath("server/WebUpdate"));
    QFile local(program);
    ASSERT_TRUE(served.open(QIODevice::ReadOnly) && local.open(QIODevice::ReadOnly));
    EXPECT_EQ(local.readAll(), served.readAll());
    EXPECT_TRUE(QFileInfo::exists(program + ".sig"));
    ASSERT_EQ(standin.WaitForStarts(1), QStringList({"WebUpdate"}));
    EXPECT_EQ(captions, QStringList({"Preparing WEB Update", "Downloading latest WEB Update", "Executing WEB Update"}));
    EXPECT_FALSE(SplashLeft());
}

TEST_F(WebUpdateTest, WhenHttpsFailsThePlainHttpServerIsAsked)
{
    LogIn(true);
    MakeUpdateProgram(m_dir.filePath("server"));
    ASSERT_FALSE(HasFatalFailure());
    // A plain web server: the HTTPS attempt fails on it, the HTTP one gets the files.
    const quint16 port = FreePort();
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QStringLiteral("python3"), {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1",
                                               "--directory", m_dir.filePath("server")});
    QTcpSocket probe;
    const QDeadlineTimer deadline(60000);
    do {
        probe.abort();
        probe.connectToHost(QHostAddress::LocalHost, port);
    } while (!probe.waitForConnected(200) && !deadline.hasExpired());
    ASSERT_EQ(probe.state(), QAbstractSocket::ConnectedState);
    probe.abort();
    AddDeployment(TWebUpdate::ServerSetting, QStringLiteral("127.0.0.1:%1").arg(port));

    EXPECT_TRUE(model->ExecuteWebUpdate());
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
    ASSERT_EQ(standin.WaitForStarts(1), QStringList({"WebUpdate"}));
}

TEST_F(WebUpdateTest, ATamperedDownloadIsDeletedAndNotRun)
{
    LogIn(true);
    MakeUpdateProgram(m_dir.filePath("server"));
    QFile tampered(m_dir.filePath("server/WebUpdate"));
    ASSERT_TRUE(tampered.open(QIODevice::Append));
    tampered.write("# changed\n");
    tampered.close();
    StartServer(m_dir.filePath("server"));
    ASSERT_FALSE(HasFatalFailure());
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(model->ExecuteWebUpdate());
    EXPECT_EQ(MessageTexts(), QStringList({NotVerified}));
    EXPECT_FALSE(QFileInfo::exists(program));
    EXPECT_FALSE(QFileInfo::exists(program + ".sig"));
    EXPECT_FALSE(SplashLeft());
}

TEST_F(WebUpdateTest, AnUnreachableServerGivesTheDownloadWarningAndLeavesNoFile)
{
    LogIn(true);
    const quint16 port = FreePort();
    AddDeployment(TWebUpdate::ServerSetting, QStringLiteral("127.0.0.1:%1").arg(port));
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(model->ExecuteWebUpdate());
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    const QString text = dialogs.MessageBoxes.first().Text;
    EXPECT_TRUE(text.startsWith(DownloadWarning)) << text.toStdString();
    EXPECT_TRUE(text.mid(DownloadWarning.size()).contains(QString::number(port))) << text.toStdString();
    EXPECT_EQ(dialogs.MessageBoxes.first().DlgType, TMsgDlgType::mtWarning);
    EXPECT_FALSE(QFileInfo::exists(program));
    EXPECT_FALSE(QFileInfo::exists(program + ".sig"));
    EXPECT_EQ(captions, QStringList({"Preparing WEB Update", "Downloading latest WEB Update"}));
    EXPECT_FALSE(SplashLeft());
}

TEST_F(WebUpdateTest, AMissingServerSettingIsNamed)
{
    LogIn(true);
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(model->ExecuteWebUpdate());
    EXPECT_EQ(MessageTexts(),
              QStringList({DownloadWarning + "No update server is configured (deployment setting WebUpdateServer)."}));
}

TEST(WebUpdateMountsTest, TheSystemsListGivesMountPointsAndFileSystems)
{
    const QList<TWebUpdate::TVolume> volumes = TWebUpdate::ParseMounts(
        "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 /media/user/Install\\040Disc iso9660 ro 0 0\n\n");
    ASSERT_EQ(volumes.size(), 2);
    EXPECT_EQ(volumes.at(1).MountPoint, "/media/user/Install Disc");
    EXPECT_EQ(volumes.at(1).FileSystem, "iso9660");
}

} // namespace
