#include "tools/demodb/DemoDatabase.h"
#include "tools/demodb/DemoData.h"

#include "framework/BaseX.h"
#include "framework/DeploymentSettings.h"
#include "framework/Poolable.h"
#include "framework/RDBFX.h"

#include "platform/core/IniFile.h"
#include "platform/core/StringList.h"

#include "support/DemoDatabase.h"
#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <sys/stat.h>

namespace {

// A few tables without rows: quick to build, and the tool does the same with them.
const QStringList SomeTables = {"Personel", "Departments", "ErrorLog", "IdentityFields"};

QByteArray Contents(const QString &AFileName)
{
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Sql(const QString &AFileName, const char *ASql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(AFileName).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, ASql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class DemoDatabaseTool : public ::testing::Test
{
protected:
    DemoDatabaseTool()
    {
        m_options.Tables = SomeTables;
        m_options.Seed = false;
    }
    ~DemoDatabaseTool() override { TDemoDatabase::BetweenMoves = nullptr; }

    QString File(const QString &AName) const { return m_dir.filePath(AName); }
    QString Main() const { return File(TDemoDatabase::MainFile); }
    QString Autonomous() const { return TDemoDatabase::AutonomousFileOf(Main()); }
    QStringList AllFiles() const
    {
        return {Main(), Autonomous(), File(TDemoDatabase::ConnectionFile), File(TDemoDatabase::DeploymentFile)};
    }
    TDemoDatabase::TResult Make(bool AReset = false) { return TDemoDatabase::Make(m_dir.path(), m_options, AReset); }
    int32_t VersionOf(const QString &AFileName) const
    {
        int32_t version = 0;
        return TDemoDatabase::ReadMark(AFileName, version) ? version : -1;
    }
    void ExpectCurrent()
    {
        const int32_t version = TDemoDatabase::Version(m_options);
        EXPECT_EQ(VersionOf(Main()), version);
        EXPECT_EQ(VersionOf(Autonomous()), version);
        // Each table in its file.
        // Read as a file nobody writes, so that no journal is left beside it.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(("file:" + QFile::encodeName(Main()) + "?immutable=1").constData(), &db,
                                  SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr),
                  SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name", -1, &statement, nullptr);
        QStringList tables;
        while (sqlite3_step(statement) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        EXPECT_EQ(tables, QStringList({"Departments", "Personel"}));
    }

    TempDir m_dir;
    TDemoOptions m_options;
};

TEST_F(DemoDatabaseTool, CreatesThenWritesNothingOnASecondRun)
{
    EXPECT_EQ(Make(), TDemoDatabase::TResult::Created);
    ExpectCurrent();
    QList<QByteArray> before;
    QList<QDateTime> modified;
    for (const QString &file : AllFiles()) {
        before << Contents(file);
        modified << QFileInfo(file).lastModified();
        EXPECT_FALSE(before.last().isEmpty()) << file.toStdString();
    }
    EXPECT_EQ(Make(), TDemoDatabase::TResult::Current);
    for (int i = 0; i < AllFiles().size(); ++i) {
        EXPECT_EQ(Contents(AllFiles()[i]), before[i]) << AllFiles()[i].toStdString();
        EXPECT_EQ(QFileInfo(AllFiles()[i]).lastModified(), modified[i]) << AllFiles()[i].toStdString();
    }
    // No build folder or temporary file is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4)
        << QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(" ").toStdString();
    // On request it is built again.
    EXPECT_EQ(Make(true), TDemoDatabase::TResult::Rebuilt);
    ExpectCurrent();
}

TEST_F(DemoDatabaseTool, RebuildsAnOlderVersionOrFilesThatDoNotMatch)
{
    const struct {
        const char *name;
        bool main;
        bool autonomous;
    } cases[] = {{"both older", true, true}, {"main file older", true, false}, {"second file older", false, true}};
    ASSERT_EQ(Make(), TDemoDatabase::TResult::Created);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.main)
            Sql(Main(), "PRAGMA user_version = 7; CREATE TABLE Leftover (x)");
        if (c.autonomous)
            Sql(Autonomous(), "PRAGMA user_version = 7");
        EXPECT_EQ(Make(), TDemoDatabase::TResult::Rebuilt);
        ExpectCurrent();
    }
    // A second file that is missing is made again with the main file.
    QFile::remove(Autonomous());
    EXPECT_EQ(Make(), TDemoDatabase::TResult::Rebuilt);
    ExpectCurrent();
    // The version follows the tables and the seed.
    TDemoOptions other = m_options;
    other.Tables << "Terminals";
    EXPECT_NE(TDemoDatabase::Version(other), TDemoDatabase::Version(m_options));
    other = m_options;
    other.Seed = true;
    EXPECT_NE(TDemoDatabase::Version(other), TDemoDatabase::Version(m_options));
}

TEST_F(DemoDatabaseTool, RefusesAFileItDidNotMakeAndLeavesTheFolderAsItIs)
{
    const struct {
        const char *name;
        QString file;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"another program's database", TDemoDatabase::MainFile,
         [](const QString &f) { Sql(f, "CREATE TABLE Guests (Name TEXT); INSERT INTO Guests VALUES ('Real guest')"); }},
        {"a database with another application id", TDemoDatabase::MainFile,
         [](const QString &f) { Sql(f, "PRAGMA application_id = 1; CREATE TABLE T (x)"); }},
        {"a second file of another program", "orvanta.autonomous.db",
         [](const QString &f) { Sql(f, "CREATE TABLE ErrorLog (x)"); }},
        {"a text file", TDemoDatabase::MainFile,
         [](const QString &f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a database\n");
         }},
        {"a connection file of an installation", TDemoDatabase::ConnectionFile,
         [](const QString &f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[Database]\nServerName=HOTELSRV\nDatabaseName=Hotel\n");
         }},
        {"a deployment file of an installation", TDemoDatabase::DeploymentFile,
         [](const QString &f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[Deployment]\nMasterUserName=REAL\n");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString foreign = dir.filePath(c.file);
        c.make(foreign);
        const QByteArray before = Contents(foreign);
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        try {
            TDemoDatabase::Make(dir.path(), m_options);
            ADD_FAILURE() << "not refused";
        } catch (const EDemoDatabaseRefused &e) {
            EXPECT_TRUE(e.Message().contains(foreign)) << e.Message().toStdString();
        }
        EXPECT_EQ(Contents(foreign), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
    }
}

TEST_F(DemoDatabaseTool, ABuildInterruptedBetweenTheTwoMovesIsAcceptedOrRebuiltNextTime)
{
    TDemoDatabase::BetweenMoves = [] { throw Exception("interrupted"); };
    // No database before: the new second file alone is left.
    EXPECT_THROW(Make(), Exception);
    EXPECT_FALSE(QFileInfo::exists(Main()));
    TDemoDatabase::BetweenMoves = nullptr;
    EXPECT_EQ(Make(), TDemoDatabase::TResult::Created);
    ExpectCurrent();

    // An older database before: the old main file beside the new second file.
    Sql(Main(), "PRAGMA user_version = 7");
    Sql(Autonomous(), "PRAGMA user_version = 7");
    TDemoDatabase::BetweenMoves = [] { throw Exception("interrupted"); };
    EXPECT_THROW(Make(), Exception);
    EXPECT_EQ(VersionOf(Main()), 7);
    EXPECT_EQ(VersionOf(Autonomous()), TDemoDatabase::Version(m_options));
    TDemoDatabase::BetweenMoves = nullptr;
    EXPECT_EQ(Make(), TDemoDatabase::TResult::Rebuilt);
    ExpectCurrent();

    // A rebuild of the current version: both files match whichever move was made.
    TDemoDatabase::BetweenMoves = [] { throw Exception("interrupted"); };
    EXPECT_THROW(Make(true), Exception);
    TDemoDatabase::BetweenMoves = nullptr;
    EXPECT_EQ(Make(), TDemoDatabase::TResult::Current);
    ExpectCurrent();
}

TEST_F(DemoDatabaseTool, WritesAMissingConnectionOrDeploymentFileAgain)
{
    ASSERT_EQ(Make(), TDemoDatabase::TResult::Created);
    for (const QString &name : {TDemoDatabase::ConnectionFile, TDemoDatabase::DeploymentFile}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray before = Contents(File(name));
        ASSERT_TRUE(QFile::remove(File(name)));
        EXPECT_EQ(Make(), TDemoDatabase::TResult::Current);
        EXPECT_EQ(Contents(File(name)), before);
    }
    // A deployment file of the tool that others may read is written again, private.
    ASSERT_EQ(::chmod(QFile::encodeName(File(TDemoDatabase::DeploymentFile)).constData(), 0644), 0);
    EXPECT_EQ(Make(), TDemoDatabase::TResult::Current);
    EXPECT_EQ(QFileInfo(File(TDemoDatabase::DeploymentFile)).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST_F(DemoDatabaseTool, TheDeploymentFileIsPrivateAndHoldsTheMasterValuesAndTheHotlines)
{
    ASSERT_EQ(Make(), TDemoDatabase::TResult::Created);
    const QString deployment = File(TDemoDatabase::DeploymentFile);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(deployment).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    const TDemoData data = TDemoData::Read();
    TMemIniFile file(deployment);
    TStringList sections;
    file.ReadSections(sections);
    EXPECT_EQ(sections.Text().trimmed(), "Deployment");
    TStringList values;
    file.ReadSectionValues("Deployment", values);
    EXPECT_EQ(values.Count(), 4);
    EXPECT_EQ(file.ReadString("Deployment", "MasterUserName", ""), data.MasterUserName);
    EXPECT_EQ(file.ReadString("Deployment", "MasterPassword", ""), data.MasterPassword);
    // The contact tile's two hotlines, so the demo shows a number under "After hours hotline:".
    EXPECT_EQ(file.ReadString("Deployment", "ContactHotline", ""), "+44 20 7946 0321");
    EXPECT_EQ(file.ReadString("Deployment", "ContactHotlineRegion2", ""), "+46 70 174 06 21");

    // The suite reads it as its deployment file: the service login, and no database password.
    ScopedEnv env("ORVANTA_DEPLOYMENT_FILE", QFile::encodeName(deployment));
    const auto master = TMasterLogin::Find();
    ASSERT_TRUE(master);
    EXPECT_EQ(master->UserName, data.MasterUserName);
    EXPECT_EQ(master->Password, data.MasterPassword);
    EXPECT_FALSE(TDeploymentSettings::Find(QString::fromUtf16(DefaultDbPasswordSetting)));
}

TEST(DemoData, TheCommittedFileHasTheMasterValuesAndRefusesAFileWithout)
{
    const TDemoData data = TDemoData::Read();
    EXPECT_FALSE(data.MasterUserName.isEmpty());
    EXPECT_FALSE(data.MasterPassword.isEmpty());
    EXPECT_FALSE(data.User("anna").Password.isEmpty());

    TempDir dir;
    const QString file = dir.writeFile("demo.ini", "[Master]\nMasterUserName=X\n");
    EXPECT_EQ(MessageOf([&] { TDemoData::Read(file); }),
              QString("TDemoData.Read: The demo data file %1 has no MasterPassword in [Master].").arg(file));
}

// The command: made once, current the second time, refused on a foreign file (exit 2, the
// file named).
TEST(DemoDatabaseCommand, MakesTheFolderAndRefusesAForeignFile)
{
    TempDir dir;
    const auto run = [](const QStringList &AArguments, QString *AOutput = nullptr) {
        QProcess process;
        process.start(ORVANTA_DEMODB_COMMAND, AArguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        if (AOutput)
            *AOutput = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return process.exitCode();
    };
    QString output;
    EXPECT_EQ(run({"--folder", dir.path()}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Created")) << output.toStdString();
    EXPECT_EQ(run({"--folder", dir.path()}, &output), 0);
    EXPECT_TRUE(output.contains("is current")) << output.toStdString();

    TempDir foreign;
    const QString file = foreign.writeFile("orvanta.db", "a file of somebody else\n");
    EXPECT_EQ(run({"--folder", foreign.path()}, &output), 2);
    EXPECT_TRUE(output.contains(file)) << output.toStdString();
    EXPECT_EQ(Contents(file), "a file of somebody else\n");
}

} // namespace
