/*
 * Tests the two background threads that fill the information window: TVersionThread lists file
 * versions, TInfoThread reports on database, hotels and OTA routing. Both take a reference to a
 * model, hand it lines that must arrive on the main thread, and give the reference back when the
 * run ends or the object is destroyed. The tests start a thread and then wait for it on the main
 * thread, since that wait is what runs the pending lines. Demo database fixtures cover the
 * embedded deployment, and a recording driver supplies the SQL Server answers for the routing
 * overview.
 */
#include "Kestrane/Units/qzKestraneInfo.h"

#include "business/HotelSetupTX.h"

#include "framework/DbAdaptDBX.h"
#include "framework/DbUser.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"
#include "framework/VersionNote.h"
#include "framework/Win32CL.h"

#include "platform/os/DynamicLibrary.h"
#include "tools/demodb/DemoSeed.h"
#include "platform/sql/SqlDriver.h"
#include "platform/sql/recording/RecordingConnection.h"
#include "platform/sql/sqlite/SqliteFaults.h"

#include "tests/Kestrane/Units/KestraneFakes.h"

#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <functional>
#include <mutex>

// The version note this test program carries, read back through a copy of the program.
ORVANTA_VERSION_NOTE(2, 7, 1, 33, "Threads build", "r99")

namespace {

// Makes a folder the process's current folder for the scope.
class ScopedCurrentFolder
{
public:
    // The old folder is read before the change, so the destructor can go back to it. Declare this
    // object after the TempDir it points to: it is then destroyed first, and the process has left
    // the folder before the folder goes.
    explicit ScopedCurrentFolder(const QString &AFolder) : m_previous(QDir::currentPath())
    {
        // EXPECT is used because the fatal ASSERT macros return a value-less result and cannot
        // stand in a constructor.
        EXPECT_TRUE(QDir::setCurrent(AFolder));
    }
    ~ScopedCurrentFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// A copy of this program under another name, so that it carries our version note.
void CopySelf(const TempDir &ADir, const QString &AName)
{
    // A failed ASSERT leaves only this helper; the calling test runs on and then fails on the
    // version line.
    ASSERT_TRUE(QFile::copy(TWin32CL::GetModuleName(), ADir.filePath(AName)));
}

QStringList RunVersionThread(TVersionInfoMode AMode, FakeInfoModel &AModel)
{
    {
        // Constructing the thread already takes the model's reference, before Start. The inner
        // block ends the thread object before the lines are returned.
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
    // The line holds the file name, the four version numbers, the revision and then the
    // description. A file without a note and a file that does not exist give the same zeros and
    // empty texts, so neither stops a listing.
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
    // The module names are a fixed list in a fixed order, not a folder scan: only Cashier exists
    // here, and the other nine still get a line.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Reception") + none, QStringLiteral("Cashier: 2.7.1.33,r99, Threads build"),
                                  QStringLiteral("Marketing") + none, QStringLiteral("Management") + none,
                                  QStringLiteral("HotelSetup") + none, QStringLiteral("Reports") + none,
                                  QStringLiteral("NightAudit") + none, QStringLiteral("WebUpdate") + none,
                                  QStringLiteral("OrvantaMail") + none, QStringLiteral("libOrvantaOTA.so") + none}));
    // The version thread leaves the caret flag false for each of its ten lines; the information
    // thread sets it on its closing line.
    EXPECT_EQ(model.carets, std::vector<bool>(10, false));
}

TEST(VersionThread, StopsBetweenFilesOnceTerminated)
{
    // Three library files give the folder mode more to list than the two lines allowed. The module
    // mode has ten names whether the files exist or not.
    for (const TVersionInfoMode mode : {TVersionInfoMode::vmiModule, TVersionInfoMode::vmiDLL}) {
        TempDir dir;
        for (const char *name : {"a.so", "b.so", "c.so"})
            dir.writeFile(QString::fromLatin1(name), "x");
        const ScopedCurrentFolder current(dir.path());
        FakeInfoModel model;
        TVersionThread thread(mode, &model);
        // The hook is set before Start so that it is in place for the first line. Terminate called
        // during the second line lets that line finish and prevents the third.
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
    // The suffixes .so and .plg match in either case, and hidden files count. A folder named x.so
    // is left out, and so is libz.so.1, because the suffix must end the name.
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
    // The default sort is case-sensitive and compares character codes, so the expected order is
    // .hidden.so, Beta.SO, alpha.so, delta.Plg, gamma.plg.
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
        // No line if the thread saw the request before its first one, one line if that was already
        // waiting. Timing decides which, so the test only sets the upper limit.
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

namespace {

// The information thread on the demo database (two hotels), with the process-wide setting
// caches emptied before and after, so no other test's values answer.
class InfoThreadTest : public TDemoDatabaseFixture
{
protected:
    InfoThreadTest() { ForgetSettings(); }
    ~InfoThreadTest() override
    {
        // A fault belongs to the database file rather than to the test, so one that was not used
        // up is removed here.
        SqliteFaults::Clear(m_database.DatabaseFile());
        ForgetSettings();
    }
    // The system date is reset by a call of its own in addition to the settings cache. Without
    // both, a value read by an earlier test could answer in place of this database.
    static void ForgetSettings()
    {
        THotelSetupTX::CacheClear(false);
        THotelSetupTX::SystemDateReload();
    }

    // Runs a thread to its end; the model must be given back when Execute ends.
    static QStringList Run(FakeInfoModel &AModel, const std::function<void(TInfoThread &)> &APrepare = {})
    {
        TInfoThread thread(&AModel);
        EXPECT_EQ(AModel.refCount.load(), 1);
        // The preparation runs before Start, so a hook or a terminate rule is in place before the
        // thread produces a line.
        if (APrepare)
            APrepare(thread);
        thread.Start();
        thread.WaitFor();
        EXPECT_FALSE(thread.FatalException());
        EXPECT_EQ(AModel.refCount.load(), 0);
        EXPECT_FALSE(AModel.offMainThread);
        return AModel.lines;
    }

    // The lines of the first three blocks.
    static QStringList FirstBlocks(const QString &ABackupPath)
    {
        return {QStringLiteral("SystemDate: 20260317"),
                QStringLiteral("SQL Server: DEMO"),
                QStringLiteral("Db name: OrvantaDemo"),
                QStringLiteral("MSSQL Server: "),
                QStringLiteral("Db version: Demo %1").arg(TDemoSeed::Version),
                QStringLiteral("ExeFiles path: ") + TDynamicLibrary::ProgramFolder() + u'/',
                QStringLiteral("Backup path: ") + ABackupPath,
                QString(),
                QStringLiteral("Contact information:"),
                QStringLiteral("Demo Hotel North: Phone: +45 70 00 00 01. Email: north@hotel.example.com"),
                QStringLiteral("Demo Hotel South: Phone: +45 70 00 00 02. Email: south@hotel.example.com")};
    }
};

// The texts in the default state's statement trace.
QStringList DefaultStateTexts()
{
    // The trace grows with each statement, so a caller keeps the earlier size and looks only at
    // what was added after it.
    QStringList texts;
    for (const TraceEntry &entry : TXState::GetDefaultState()->SQLConnection()->Trace().Entries())
        texts << entry.text;
    return texts;
}

} // namespace

TEST_F(InfoThreadTest, TheBlocksOnTheirOwnStatesAndTheFinalLine)
{
    ASSERT_TRUE(THotelSetupTX::SetSetting(TSetting::hsFileBackUpPath, QStringLiteral("/srv/backup")));
    // The main thread has read through the default state before the thread starts.
    const QStringList before = DefaultStateTexts();
    FakeInfoModel model;
    const QStringList lines = Run(model);

    QStringList expected = FirstBlocks(QStringLiteral("/srv/backup"));
    expected << QString() << QStringLiteral("OTA:");
    // Eleven lines of the first blocks plus a blank line and the OTA heading make thirteen. The
    // exception text and the empty closing line bring the total to fifteen.
    ASSERT_EQ(lines.size(), expected.size() + 2) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    // The routing overview needs a server's linked servers: the embedded deployment has none.
    EXPECT_EQ(lines[expected.size()],
              QStringLiteral("Exception: TCustomerOTAFX.OpenSetupDetails: The deployment setting "
                             "OtaRoutingLinkedServer is not configured. (EOrvantaException)"));
    EXPECT_EQ(lines.last(), QString());
    std::vector<bool> carets(lines.size(), false);
    // Only the closing line carries the caret flag, also when the block before it ended in an
    // exception.
    carets.back() = true;
    EXPECT_EQ(model.carets, carets);

    // The hotels were read on the thread's own state: the default state, which the main thread
    // reads through, got no statement of the thread.
    const QStringList during = DefaultStateTexts().mid(before.size());
    for (const QString &text : during)
        EXPECT_FALSE(text.contains(QStringLiteral("CustomerTypeNumber=7"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(during.join(u'\n').contains(QStringLiteral("TInfoThread"))) << during.join(u'\n').toStdString();
}

TEST_F(InfoThreadTest, ALostConnectionInTheFirstBlockIsItsLineAndTheNextBlocksRun)
{
    // The main thread's values are read; the next call on the database file is the thread's.
    // (The settings' shared copy forgets the system date when it is made: it comes first.)
    THotelSetupTX::Setting(TSetting::hsDatabaseVersionNumber);
    THotelSetupTX::GetFileBackupPath();
    THotelSetupTX::SystemDateGet();
    SqliteFaults::Inject(m_database.DatabaseFile(), SqliteFault{SqliteFaultKind::LostConnection, 1, 0, {}});
    FakeInfoModel model;
    const QStringList lines = Run(model);

    ASSERT_GE(lines.size(), 3);
    // The date was cached before the fault was set, so it still appears; the failure then replaces
    // the other four lines of block 1.
    EXPECT_EQ(lines[0], QStringLiteral("SystemDate: 20260317"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Exception: "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("General network error"))) << lines[1].toStdString();
    // Skipping five lines leaves the six of blocks 2 and 3. They follow the exception at index 2,
    // so the blank line and the OTA heading are expected at index 8.
    const QStringList next = FirstBlocks(QString()).mid(5);
    EXPECT_EQ(lines.mid(2, next.size()), next);
    EXPECT_EQ(lines.filter(QStringLiteral("Exception: ")).size(), 2) << "block 1 and the embedded OTA block";
    EXPECT_EQ(lines.mid(2 + next.size(), 2), (QStringList{QString(), QStringLiteral("OTA:")}));
    EXPECT_TRUE(model.carets.back());
}

TEST_F(InfoThreadTest, StopsBetweenBlocksAndRowsOnceTerminated)
{
    // Each case names the line at which the thread is told to stop and the number of lines that
    // may exist by then. The third stops after the first hotel: five, two and three lines make
    // ten, and the second hotel is missing.
    const struct
    {
        const char *terminateAt;
        int lines;
    } cases[] = {
        {"Db version: ", 5},              // after block 1: nothing of block 2
        {"Backup path: ", 7},             // after block 2: nothing of block 3
        {"Demo Hotel North: ", 10},       // between two hotels
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.terminateAt);
        FakeInfoModel model;
        const QStringList lines = Run(model, [&](TInfoThread &AThread) {
            // The hook looks at the last stored line, so the model must store a line before it
            // calls the hook. The captured thread lives only inside Run, so the hook must not fire
            // after Run has returned.
            model.onLine = [&model, &AThread, &c](qsizetype) {
                if (model.lines.last().startsWith(QString::fromLatin1(c.terminateAt)))
                    AThread.Terminate();
            };
        });
        EXPECT_EQ(lines, FirstBlocks(QString()).mid(0, c.lines));
        EXPECT_EQ(model.carets, std::vector<bool>(c.lines, false)) << "no final line";
    }
}

TEST_F(InfoThreadTest, StoppingAThreadWhoseLineWaitsReturns)
{
    FakeInfoModel model;
    {
        TInfoThread thread(&model);
        thread.Start();
        thread.Terminate();
        thread.WaitFor();
        // At most the block that had begun (the first, five lines), and no final line.
        EXPECT_LE(model.lines.size(), 5);
        // A stopped run has no closing line, so no stored line may carry the caret flag, however
        // many arrived.
        EXPECT_EQ(model.carets, std::vector<bool>(model.lines.size(), false));
    }
    {
        // Destroying a running thread stops it the same way.
        TInfoThread thread(&model);
        thread.Start();
    }
    EXPECT_EQ(model.refCount.load(), 0);
    EXPECT_FALSE(model.offMainThread);
}

namespace {

// The OTA block as SQL Server answers it, on the recording driver: the routing overview reads
// the server's linked servers, which the embedded database does not have.
class InfoThreadRecordingTest : public ::testing::Test
{
protected:
    // The deployment file is written through m_dir while m_deployment is being initialized, so
    // m_dir has to stay declared before it.
    InfoThreadRecordingTest()
        : m_deployment("ORVANTA_DEPLOYMENT_FILE",
                       QFile::encodeName(m_dir.writePrivateFile(
                           QStringLiteral("deployment.ini"),
                           "[Deployment]\nOtaRoutingLinkedServer=ROUTING\nOtaRoutingDatabase=Routing\n")))
    {
        // The factory captures the fixture, so the driver must be unregistered before the fixture
        // goes. It can run on the information thread as well as on the main thread, which is why
        // the list of connections is locked.
        TSqlDrivers::Register(QStringLiteral("Recording"), [this](const TStrings &) {
            auto connection = std::make_unique<RecordingConnection>();
            // Each answer is chosen by a piece of the statement text. Added = false says that the
            // linked server was already there, and only the second statement contains RoutingInfo.
            connection->On(QStringLiteral("sys.servers"))
                .Returns({SqlColumn{QStringLiteral("Added"), TFieldType::ftBoolean}}, {{Variant(false)}});
            connection->On(QStringLiteral("RoutingInfo")).Returns(RoutingColumns(), RoutingRows());
            const std::lock_guard<std::mutex> lock(m_mutex);
            // The caller gets the ownership; this raw pointer is valid only as long as the
            // connection lives and is kept to read the statements afterwards.
            m_connections.push_back(connection.get());
            return connection;
        });
        m_dir.writePrivateFile(QStringLiteral("UserId.Sys"),
                               "[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=Recording\nPassWord=none\n");
        // States pooled by an earlier test could still be connected to its database. The pool goes
        // first, and the finder then leads new states to the UserId.Sys above, which names the
        // Recording driver.
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(m_dir.path(), QString(), QString()));
    }
    ~InfoThreadRecordingTest() override
    {
        // The pool is deleted while the driver is still registered and the fixture's members still
        // exist. The caches are emptied last, so values answered by the recording connection do
        // not reach the next test.
        delete FindPool();
        TSqlDrivers::Unregister(QStringLiteral("Recording"));
        THotelSetupTX::CacheClear(false);
        THotelSetupTX::SystemDateReload();
    }

    static std::vector<SqlColumn> RoutingColumns()
    {
        std::vector<SqlColumn> columns;
        // The names follow the column order of the overview's SELECT, and the values in
        // RoutingRows must keep the same order. Only HotelNumber is an integer.
        for (const char *name : {"HotelNumber", "LastName", "HotelCode", "CompanyName", "ID", "OrvantaOTA_DLL"})
            columns.push_back(SqlColumn{QString::fromLatin1(name),
                                        QByteArray(name) == "HotelNumber" ? TFieldType::ftInteger : TFieldType::ftString});
        return columns;
    }
    static std::vector<QList<Variant>> RoutingRows()
    {
        // Two rows share the first library and the third has its own, which lets the test tell one
        // read per library from one read per row. The spaces around Channel A and after ID1 must
        // be gone from the finished line.
        const QString first = QStringLiteral("/opt/ota/libOrvantaOTA.so");
        const QString second = QStringLiteral("/opt/ota2/libOrvantaOTA.so");
        return {{Variant(1), Variant(QStringLiteral("North")), Variant(QStringLiteral("N1")),
                 Variant(QStringLiteral(" Channel A ")), Variant(QStringLiteral("ID1  ")), Variant(first)},
                {Variant(2), Variant(QStringLiteral("South")), Variant(QStringLiteral("S2")),
                 Variant(QStringLiteral("Channel B")), Variant(QStringLiteral("ID2")), Variant(first)},
                {Variant(3), Variant(QStringLiteral("West")), Variant(QStringLiteral("W3")),
                 Variant(QStringLiteral("Channel C")), Variant(QStringLiteral("ID3")), Variant(second)}};
    }

    TempDir m_dir;
    ScopedEnv m_deployment;
    std::mutex m_mutex;
    std::vector<RecordingConnection *> m_connections;
};

} // namespace

TEST_F(InfoThreadRecordingTest, OneLinePerRoutingRowWithTheLibraryVersionReadOncePerLibrary)
{
    FakeInfoModel model;
    QStringList read;
    {
        TInfoThread thread(&model);
        // The file name is added before the version is built, so the first call sees size 1 and
        // returns build 15 with r1, and the second returns build 9 with r2. A repeated read for
        // hotel 2 would therefore show in its line as well as in the list.
        thread.SetFileVersionReader([&read](const QString &AFileName) {
            read << AFileName;
            return TVersionNumber{3, 1, 4, read.size() == 1 ? uint16_t(15) : uint16_t(9), QStringLiteral("note"),
                                  QStringLiteral("r%1").arg(read.size())};
        });
        thread.Start();
        thread.WaitFor();
        EXPECT_FALSE(thread.FatalException());
    }
    const qsizetype ota = model.lines.indexOf(QStringLiteral("OTA:"));
    // At least 1, because the line before the heading is read next and a heading at index 0 would
    // have none.
    ASSERT_GE(ota, 1) << model.lines.join(u'\n').toStdString();
    EXPECT_EQ(model.lines[ota - 1], QString());
    EXPECT_EQ(model.lines.mid(ota + 1),
              (QStringList{QStringLiteral("Hotel: 1/North. HotelCode: N1. DLL: /opt/ota/libOrvantaOTA.so/3.1.4.15 (r1). "
                                          "OTA: Channel A/ID1"),
                           QStringLiteral("Hotel: 2/South. HotelCode: S2. DLL: /opt/ota/libOrvantaOTA.so/3.1.4.15 (r1). "
                                          "OTA: Channel B/ID2"),
                           QStringLiteral("Hotel: 3/West. HotelCode: W3. DLL: /opt/ota2/libOrvantaOTA.so/3.1.4.9 (r2). "
                                          "OTA: Channel C/ID3"),
                           QString()}));
    EXPECT_EQ(read, (QStringList{QStringLiteral("/opt/ota/libOrvantaOTA.so"), QStringLiteral("/opt/ota2/libOrvantaOTA.so")}));
    EXPECT_TRUE(model.carets.back());

    // The overview's statements, on a connection that is not the default state's.
    const SqlConnection *defaultConnection = TXState::GetDefaultState()->SQLConnection();
    // The thread object is gone by now, so the list of connections is read without the lock. The
    // tag at the start of a statement picks out the overview's two, whichever connection ran them.
    // The first takes the linked server as a parameter, while the second has the server and
    // database names from the deployment file written into its text.
    QStringList texts;
    for (RecordingConnection *connection : m_connections)
        for (const QString &text : connection->Texts())
            if (text.startsWith(QStringLiteral("/*TCustomerOTAFX.OpenSetupDetails*/"))) {
                EXPECT_NE(connection, defaultConnection);
                texts << text;
            }
    // The lines of a statement end in CR LF.
    EXPECT_EQ(texts,
              (QStringList{
                  QStringLiteral("/*TCustomerOTAFX.OpenSetupDetails*/DECLARE @Added BIT = 0 IF NOT EXISTS (SELECT 1 FROM "
                                 "sys.servers WHERE name = :ServerName) BEGIN EXEC sp_addlinkedserver @server = "
                                 ":ServerName, @srvproduct = N'SQL Server' SET @Added = 1 END SELECT @Added AS Added\r\n"),
                  QStringLiteral("/*TCustomerOTAFX.OpenSetupDetails*/SELECT C.HotelNumber, C.LastName, CO.HotelCode, "
                                 "ORE.CompanyName, ORE.ID, PD.OrvantaOTA_DLL \r\n"
                                 "FROM CustomerOTA CO WITH (NOLOCK) \r\n"
                                 "INNER JOIN Customer C WITH (NOLOCK) ON CO.CustomerNumber = C.CustomerNumber \r\n"
                                 "INNER JOIN OTARequestor ORE WITH (NOLOCK) ON ORE.RequestorID = CO.RequestorID \r\n"
                                 "INNER JOIN [ROUTING].[Routing].[dbo].[RoutingInfo] PD ON PD.HotelCode COLLATE "
                                 "DATABASE_DEFAULT = CO.HotelCode COLLATE DATABASE_DEFAULT \r\n"
                                 "ORDER BY C.HotelNumber\r\n")}));
}
