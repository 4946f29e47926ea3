/*
 * Runs the silent error reporter end to end: an exception goes in, and a row of ErrorLog with the
 * report, the message and, if wanted, a screenshot comes out. The fixture puts doubles for the
 * settings and the machine's facts behind their facades before a test and takes them away
 * afterwards. With the time held fixed, equal messages give equal reports, so the dropping of
 * repeats can be checked. Results are read back over a separate SQLite connection to the second
 * database file. Failed saves are provoked through the settings double, an unreachable database or
 * a held lock.
 */
#include "framework/MadExceptDebugHandler.h"

#include "services/ErrorLogFX.h"
#include "services/ErrorReport.h"

#include "services/HotelSetupMX.h"

#include "business/HotelSetupTX.h"

#include "framework/DBState.h"
#include "framework/FileLog.h"

#include "platform/core/Conversions.h"
#include "platform/sql/sqlite/SqliteConnection.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTime>

#include <sqlite3.h>

namespace {

// Puts the settings service of the services' unit back behind the facade.
void RestoreSettingsService()
{
    // Static, because the facade receives just the address and goes on using it after this
    // function has returned.
    static THotelSetupService service;
    THotelSetupTX::SetService(&service);
}

// The hotel settings: the system date 2026-03-04, the database version 742; SystemDateTime
// raises while Fail is set.
class TSettingsDouble : public IHotelSetupService
{
public:
    bool Fail = false;
    // Asks for a report of its own while the report is being saved.
    bool Nested = false;

    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override
    {
        return ASetting == TSetting::hsDatabaseVersionNumber ? QStringLiteral("742") : QString();
    }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime::FromQDate(QDate(2026, 3, 4)); }
    TDateTime SystemDateTime() override
    {
        // The raise happens while the report is being made, so a test can let a save fail halfway
        // without touching the database.
        if (Fail)
            throw Exception(QStringLiteral("no server time"));
        // Nested stays set during the inner call. An inner report that got as far as this method
        // would ask for yet another one, so the call ends only because the handler drops it
        // earlier.
        if (Nested) {
            Exception inner(QStringLiteral("inner"));
            TMadExceptDebugHandler::InvokeSilently(&inner);
        }
        return TDateTime::FromQDateTime(QDate(2026, 3, 4), QTime(10, 20, 30));
    }
    void SystemDateReload() override {}
};

// This machine's facts at a fixed time, so that two reports of one message are equal.
class TFixedTimeFacts : public TSystemErrorReportFacts
{
public:
    TDateTime Now() override { return TDateTime::FromQDateTime(QDate(2026, 3, 4), QTime(10, 20, 30, 5)); }
    QString SystemUptime() override { return QStringLiteral("1 Days"); }
    int64_t FreeMemory() override { return 1; }
    std::optional<TDiskSpace> DiskSpace() override { return TDiskSpace{1, 1}; }
};

// A row copied out of SQLite, so it stays usable after the statement and the connection are gone.
struct TErrorLogRow
{
    int state = 0;
    QString note;
    QByteArray logFile;
    QByteArray screenDump;
    // Kept beside screenDump because a NULL column and an empty blob both arrive there as an empty
    // array.
    bool screenDumpNull = true;
};

class MadExceptDebugHandlerTest : public TestDatabaseFixture
{
protected:
    MadExceptDebugHandlerTest() : TestDatabaseFixture({QStringLiteral("ErrorLog"), QStringLiteral("LogOrvanta")})
    {
        // The doubles are members, so they are already constructed when the constructor's body
        // hands out their addresses.
        THotelSetupTX::SetService(&m_settings);
        SetErrorReportFacts(&m_facts);
    }
    ~MadExceptDebugHandlerTest() override
    {
        // The destructor's body runs before the members are destroyed, so the facades let go of
        // the doubles while these still exist.
        SetErrorReportFacts(nullptr);
        RestoreSettingsService();
    }

    // The rows of ErrorLog, read from the second file with SQLite itself.
    std::vector<TErrorLogRow> Rows() const
    {
        // A connection of its own sees committed rows alone; a report that was written but not
        // committed would be missing here.
        std::vector<TErrorLogRow> rows;
        sqlite3 *db = nullptr;
        const QByteArray file = SqliteConnection::AutonomousFileOf(m_database.DatabaseFile()).toUtf8();
        // The checks are EXPECT and not ASSERT because ASSERT needs a function returning void.
        EXPECT_EQ(sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        // The column order here fixes the indexes 0 to 3 used below, and the sorting makes rows[0]
        // the row with the lowest number.
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT State, Note, LogFile, ScreenDump FROM ErrorLog ORDER BY ErrorLogNumber",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        // SQLite's pointer holds only until the next step, so the bytes are copied. A NULL column
        // gives a null pointer with length 0 and thus an empty array.
        const auto bytes = [statement](int column) {
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                              sqlite3_column_bytes(statement, column));
        };
        while (sqlite3_step(statement) == SQLITE_ROW) {
            TErrorLogRow row;
            row.state = sqlite3_column_int(statement, 0);
            row.note = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
            row.logFile = bytes(2);
            // The type is asked before the value is read, since SQLite leaves the type undefined
            // once a read has converted the column.
            row.screenDumpNull = sqlite3_column_type(statement, 3) == SQLITE_NULL;
            row.screenDump = bytes(3);
            rows.push_back(row);
        }
        // The statement goes first: sqlite3_close refuses to close a connection that still has one
        // open.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    static QString Line(const QString &AReport, const QString &APrefix)
    {
        // Gives the first line with the prefix. If there is none, the text below names the prefix,
        // so a failed comparison shows what was looked for.
        for (const QString &line : AReport.split(QStringLiteral("\r\n")))
            if (line.startsWith(APrefix))
                return line;
        return QStringLiteral("(no line %1)").arg(APrefix);
    }

    TSettingsDouble m_settings;
    TFixedTimeFacts m_facts;
};

TEST_F(MadExceptDebugHandlerTest, InvokeSilentlyStoresTheReportTheMessageAndTheScreen)
{
    Exception error(QStringLiteral("Grüße from the data layer"));
    // The second argument is put in brackets before the message, and the change is made in the
    // caller's exception object itself.
    TMadExceptDebugHandler::InvokeSilently(&error, QStringLiteral("MailSender"));
    EXPECT_EQ(error.Message(), QStringLiteral("[MailSender] Grüße from the data layer"));

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, 1);
    EXPECT_EQ(rows[0].note, TMadExceptDebugHandler::GetErrorReportText());
    EXPECT_EQ(rows[0].logFile, StringToWindows1252(error.Message()));
    // "[MailSender] " takes the places 0 to 12, then come G at 13, r at 14 and ü at 15. One byte
    // 0xFC there means Windows-1252; UTF-8 would have 0xC3.
    EXPECT_EQ(rows[0].logFile.at(15), '\xFC');
    const QImage screen = QImage::fromData(rows[0].screenDump, "JPG");
    EXPECT_EQ(screen.size(), QGuiApplication::primaryScreen()->size());
    EXPECT_EQ(screen.size(), QSize(1280, 1024));

    EXPECT_EQ(Line(rows[0].note, "  2.6"), QStringLiteral("  2.6 Message       : [MailSender] Grüße from the data layer"));
    EXPECT_EQ(Line(rows[0].note, "  0.5"), QStringLiteral("  0.5 Silently           : TRUE"));
    // The embedded database knows no server version.
    EXPECT_EQ(Line(rows[0].note, "  0.9"), QStringLiteral("  0.9 MSSQL Server/Db ver:  / 742"));
    // Nobody is logged in: the rule is followed by the system date.
    EXPECT_TRUE(rows[0].note.startsWith(QStringLiteral("Orvanta information:\r\n") + QString(76, u'-')
                                        + QStringLiteral("\r\n  0.4 System date        : ")));
}

TEST_F(MadExceptDebugHandlerTest, InvokeSilentlyNSStoresNoScreen)
{
    Exception error(QStringLiteral("quiet"));
    TMadExceptDebugHandler::InvokeSilentlyNS(&error);
    EXPECT_EQ(error.Message(), QStringLiteral("quiet"));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].screenDump.isEmpty());

    // The flag lasted for that call only.
    Exception next(QStringLiteral("loud"));
    // The message has to differ from "quiet", because an equal report would not be stored a second
    // time.
    TMadExceptDebugHandler::InvokeSilently(&next);
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_FALSE(Rows()[1].screenDump.isEmpty());
}

TEST_F(MadExceptDebugHandlerTest, WithoutAnExceptionTheProgrammingErrorIsReported)
{
    // A null pointer is not ignored: a report with a fixed message takes the exception's place.
    TMadExceptDebugHandler::InvokeSilentlyNS(nullptr);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Line(rows[0].note, "  2.6"),
              QStringLiteral("  2.6 Message       : Programming error. Always remember to pass Exception object to "
                             "InvokeSilently"));
}

TEST_F(MadExceptDebugHandlerTest, AnEqualReportIsStoredOnceButAgainAfterAFailedSave)
{
    Exception error(QStringLiteral("same"));
    // The row count runs 0, 1, 1, 2: the failed save stores nothing, the same message is then
    // stored, its repeat is dropped, and another message is stored again.
    m_settings.Fail = true;
    TMadExceptDebugHandler::InvokeSilentlyNS(&error);
    EXPECT_TRUE(Rows().empty());
    m_settings.Fail = false;
    TMadExceptDebugHandler::InvokeSilentlyNS(&error);
    EXPECT_EQ(Rows().size(), 1u);
    TMadExceptDebugHandler::InvokeSilentlyNS(&error);
    EXPECT_EQ(Rows().size(), 1u);
    Exception other(QStringLiteral("other"));
    TMadExceptDebugHandler::InvokeSilentlyNS(&other);
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(MadExceptDebugHandlerTest, AnUnreachableDatabaseLosesTheReportQuietly)
{
    // The pool goes before the finder is pointed at an empty directory, so that the handler does
    // not come by the open database.
    delete FindPool();
    TempDir empty;
    GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(empty.path(), QString(), QString()));
    Exception error(QStringLiteral("lost"));
    TMadExceptDebugHandler::InvokeSilentlyNS(&error);
    // Rows reads the fixture's own file, so this also shows that the report did not land there by
    // another way.
    EXPECT_TRUE(Rows().empty());
}

TEST_F(MadExceptDebugHandlerTest, TheRowIsStoredWhileAnotherStateHoldsTheMainFile)
{
    TXState writer = TXState::Get(QStringLiteral("Writer"));
    // The open insert holds the write lock of the main file. The report's row goes to the second
    // file and therefore need not wait.
    writer->Execute(QStringLiteral("INSERT INTO LogOrvanta (Text, UserIdNumber) VALUES ('held', 1)"));
    Exception error(QStringLiteral("while writing"));
    TMadExceptDebugHandler::InvokeSilentlyNS(&error);
    EXPECT_EQ(Rows().size(), 1u);
    TXState::Drop(writer, false);
}

TEST_F(MadExceptDebugHandlerTest, TheSecondFilesLockHeldOnThisThreadGivesUpAtOnce)
{
    TXState writer = TXState::Get(QStringLiteral("Writer"));
    // The statement is there for its lock: SQLite takes the write lock for a DELETE even when no
    // row matches.
    writer->Execute(QStringLiteral("DELETE FROM ErrorLog WHERE ErrorLogNumber = -1"));
    Exception error(QStringLiteral("would wait"));
    // The driver refuses at once to wait for a lock that this thread holds through another state.
    TMadExceptDebugHandler::InvokeSilentlyNS(&error);
    // The writer is dropped before the rows are counted and before the second attempt, which needs
    // the lock to be free.
    TXState::Drop(writer, false);
    EXPECT_TRUE(Rows().empty());
    // The failed save did not count as the last stored one.
    TMadExceptDebugHandler::InvokeSilentlyNS(&error);
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(MadExceptDebugHandlerTest, AReportAskedForWhileThisThreadMakesOneIsDropped)
{
    m_settings.Nested = true;
    Exception outer(QStringLiteral("outer"));
    TMadExceptDebugHandler::InvokeSilentlyNS(&outer);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Line(rows[0].note, "  2.6"), QStringLiteral("  2.6 Message       : outer"));
    // The dropped inner report must not have replaced the text of the outer one either.
    EXPECT_EQ(rows[0].note, TMadExceptDebugHandler::GetErrorReportText());
}

// Records the entries of the two-text form.
class TRecordingLog : public TSilentLog
{
public:
    using TSilentLog::TSilentLog;
    // Takes itself out of the global place, so no later entry reaches a destroyed log, also when a
    // test ends early.
    ~TRecordingLog() override { SetSilentLog(nullptr); }
    // Overriding one Add hides the other overloads of the base class; the using line below brings
    // them back.
    void Add(TLogEntryType AType, const QString &AText) override
    {
        Entries << QStringLiteral("%1 %2").arg(static_cast<int>(AType)).arg(AText);
    }
    using TSilentLog::Add;
    QStringList Entries;
};

TEST_F(MadExceptDebugHandlerTest, TheProcessLogGetsItsAlignmentLineUnlessTagged)
{
    TRecordingLog log;
    SetSilentLog(&log);
    Exception error(QStringLiteral("logged"));
    TMadExceptDebugHandler::InvokeSilentlyNS(&error);
    EXPECT_EQ(log.Entries, QStringList{"1 TMadExcept.HandleException: alignment with filelog entries."});
    // The tag silences the alignment line but not the report: the entries stay at 1 while the rows
    // go to 2.
    log.SetTag(1);
    Exception other(QStringLiteral("not logged"));
    TMadExceptDebugHandler::InvokeSilentlyNS(&other);
    EXPECT_EQ(log.Entries.size(), 1);
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(MadExceptDebugHandlerTest, ScreenShotsOfTheScreenAndTheDesktop)
{
    for (const TScreenShotType type : {TScreenShotType::sstPrimaryMonitor, TScreenShotType::sstDesktop}) {
        QByteArray jpeg;
        // ASSERT, because the bytes mean nothing to the decoder below if no picture was taken.
        ASSERT_TRUE(TMadExceptDebugHandler::GetScreenShot(type, jpeg));
        EXPECT_EQ(QImage::fromData(jpeg, "JPG").size(), QSize(1280, 1024));
    }
}

} // namespace
