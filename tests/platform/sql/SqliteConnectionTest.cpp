// The embedded database's connection: faults as SQL Server reports them, the statement
// trace and the last statement of another connection.
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlQuery.h"
#include "platform/sql/recording/RecordingConnection.h"

#include <QFile>

#include <sys/mount.h>

namespace {

// Runs statements on an embedded database file through its driver and checks what a caller can
// see: errors numbered as SQL Server numbers them, and a trace that hides secret values. Tests
// derived from this fixture start with one open connection and an empty Staff table, and open a
// second connection where one must look at the other. Faults are injected for the database file,
// not for a connection object, so they must be cleared after a test. The full disk test stands
// apart, with a clock, directory and connection of its own.
class SqliteConnectionTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE Staff (Id int PRIMARY KEY, Password varchar(64))"));
    }

    // The faults are held outside the connection, under the file's name, so one that a failed test
    // left unused would outlive the fixture.
    void TearDown() override { SqliteFaults::Clear(DatabaseFile()); }

    std::unique_ptr<SqliteConnection> m_connection;
};

TEST_F(SqliteConnectionTest, LostConnectionFailsUntilReconnectedAndRollsBack)
{
    m_connection->BeginTransaction();
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Staff VALUES (1, 'x')"));
    // One injected fault has to fail both attempts below: once lost, the connection stays lost
    // until it is connected again.
    SqliteFaults::Inject(DatabaseFile(), {SqliteFaultKind::LostConnection, 1, 0, QString()});
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Scalar(*m_connection, QStringLiteral("/*TPSQLConnection.TransactionCount*/SELECT @@trancount"));
            FAIL() << "the connection is lost";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), SqlErrors::NetworkError);
            EXPECT_EQ(e.SqlState(), QStringLiteral("08S01"));
            EXPECT_TRUE(e.Message().contains(QLatin1String("General network error")));
            // The flag tells a statement that never got to the server from one the server refused,
            // such as a duplicate key.
            EXPECT_FALSE(e.ReachedServer());
        }
    }
    // Nobody called Rollback; losing the connection alone must end the transaction.
    EXPECT_FALSE(m_connection->InTransaction());
    m_connection->Disconnect();
    m_connection->Connect();
    // The row inserted before the loss must be gone: 0 rows, not 1.
    EXPECT_EQ(Scalar(*m_connection, QStringLiteral("SELECT COUNT(*) FROM Staff")).ToInteger(), 0);
}

TEST_F(SqliteConnectionTest, SingleUserModeGives924)
{
    SqliteFaults::Inject(DatabaseFile(), {SqliteFaultKind::SingleUser, 2, 0, QString()});
    SqliteConnection other(DatabaseFile());
    // Turns a call into the native number of its error, with 0 for a call that succeeds. Both
    // returns must be of the same type, as the lambda's return type is deduced from them.
    const auto nativeOf = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const ESqlError &e) {
            return e.NativeError();
        }
        return 0;
    };
    // The fault refuses a new connection and a statement on an open one alike. These two calls use
    // it up, so the third call, the same Connect as the first, gets through.
    EXPECT_EQ(nativeOf([&] { other.Connect(); }), SqlErrors::SingleUser);
    EXPECT_EQ(nativeOf([&] { m_connection->ExecuteDirect(QStringLiteral("DELETE Staff")); }), SqlErrors::SingleUser);
    EXPECT_EQ(nativeOf([&] { other.Connect(); }), 0);
}

TEST_F(SqliteConnectionTest, TraceMasksSecretsAndAnswersTheInputBuffer)
{
    const auto statement = m_connection->Prepare(QStringLiteral("UPDATE Staff SET Password = :NewPassword WHERE Id = :Id"));
    // Nothing marks this parameter as secret, so its name alone has to get it masked, while Id is
    // shown as 7.
    statement->Bind(QStringLiteral("NewPassword"), Variant(QStringLiteral("s3cret")));
    statement->Bind(QStringLiteral("Id"), Variant(7));
    statement->Execute();
    // The transaction statements after it are not the statement an error text names.
    m_connection->BeginTransaction();
    m_connection->Rollback();
    // The entry is copied here, so the checks below compare against the UPDATE whatever is traced
    // later.
    const TraceEntry last = m_connection->Trace().Last();
    EXPECT_EQ(last.text, QStringLiteral("UPDATE Staff SET Password = :NewPassword WHERE Id = :Id"));
    EXPECT_EQ(last.ToString(), QStringLiteral("UPDATE Staff SET Password = :NewPassword WHERE Id = :Id\r\nParams: NewPassword=***; Id=7"));
    EXPECT_FALSE(last.ToString().contains(QLatin1String("s3cret")));

    // Another connection reads it by the server process id, as DBCC INPUTBUFFER does.
    const auto reader = Open();
    SqlRowSet rows;
    reader->Prepare(QStringLiteral("/*DataComponents.GetLastSQL*/DBCC INPUTBUFFER (%1)").arg(m_connection->ServerProcessId()))
        ->Execute(&rows);
    // Stops the test if the shape is wrong, since the next lines index the third column directly.
    ASSERT_EQ(rows.columns.size(), 3U);
    EXPECT_EQ(rows.columns[2].name, QStringLiteral("EventInfo"));
    // The other connection must get the masked text too, or the secret would leak through DBCC
    // INPUTBUFFER.
    EXPECT_EQ(VarToStr(rows.rows.at(0)[2]), last.ToString());
    EXPECT_NE(reader->ServerProcessId(), m_connection->ServerProcessId());

    // The first word after any leading block or line comment decides, in either case. It must be
    // the whole word, so BEGINNING does not count, nor does a COMMIT inside a literal, nor an
    // empty text.
    const std::pair<const char *, bool> texts[] = {
        {"BEGIN TRANSACTION", true}, {"/*TPSQLConnection.Commit*/ COMMIT TRANSACTION", true},
        {"-- end\n rollback", true}, {"BEGINNING", false}, {"SELECT 'COMMIT'", false}, {"", false},
    };
    for (const auto &[text, transaction] : texts)
        EXPECT_EQ(StatementTrace::IsTransactionStatement(QString::fromLatin1(text)), transaction) << text;
}

TEST_F(SqliteConnectionTest, AValueMarkedSecretIsMaskedWhateverItsName)
{
    m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE HotelSetup (SearchKey varchar(60), KeyValue varchar(2000))"));
    const QString update = QStringLiteral("UPDATE HotelSetup SET KeyValue = :KeyValue WHERE SearchKey = :SearchKey");
    // Through the query data set: the parameter's mark reaches the driver; a failure's
    // statement is the trace's last one.
    TSQLQuery query;
    query.SetSQLConnection(m_connection.get());
    query.SQL().SetText(update);
    query.ParamByName(QStringLiteral("KeyValue")).SetAsString(QStringLiteral("hunter2"));
    query.ParamByName(QStringLiteral("KeyValue")).SetSecret(true);
    // Password is here the value of an unmarked parameter, not a name, so it must stay readable in
    // the trace.
    query.ParamByName(QStringLiteral("SearchKey")).SetAsString(QStringLiteral("Password"));
    query.ExecSQL();
    const QString shown = m_connection->Trace().Last().ToString();
    EXPECT_TRUE(shown.startsWith(update)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QLatin1String("\r\nParams: KeyValue=***; SearchKey='Password'"))) << shown.toStdString();
    SqlRowSet rows;
    // The temporary connection and statement last until the end of this line; the rows stay valid
    // because they were written to a set the test owns.
    Open()->Prepare(QStringLiteral("DBCC INPUTBUFFER (%1)").arg(m_connection->ServerProcessId()))->Execute(&rows);
    EXPECT_EQ(VarToStr(rows.rows.at(0)[2]), shown);
    // Unmarked, the same value shows: the mark, not the value, decides.
    query.ParamByName(QStringLiteral("KeyValue")).SetSecret(false);
    query.ExecSQL();
    EXPECT_TRUE(m_connection->Trace().Last().ToString().contains(QLatin1String("KeyValue='hunter2'")));

    // A procedure call's parameters and the recording driver honour the mark the same way.
    SqliteProcedures::Register(QStringLiteral("TestKeep"), [](SqliteProcedureCall &) {}, {QStringLiteral("@Value")});
    TSQLStoredProc procedure;
    procedure.SetSQLConnection(m_connection.get());
    procedure.SetStoredProcName(QStringLiteral("TestKeep"));
    procedure.ParamByName(QStringLiteral("@Value")).SetAsString(QStringLiteral("hunter2"));
    procedure.ParamByName(QStringLiteral("@Value")).SetSecret(true);
    procedure.ExecProc();
    // The registered procedure does nothing; what counts is the trace of the call, the procedure's
    // name after EXEC and the parameter with its @ sign.
    EXPECT_EQ(m_connection->Trace().Last().ToString(), QStringLiteral("EXEC TestKeep\r\nParams: @Value=***"));
    RecordingConnection recording;
    recording.Connect();
    const auto statement = recording.Prepare(update);
    // The mark is set before the value is bound and in lower case, yet has to cover KeyValue:
    // parameter names match without regard to case.
    statement->MarkSecret(QStringLiteral("keyvalue"));
    statement->Bind(QStringLiteral("KeyValue"), Variant(QStringLiteral("hunter2")));
    statement->Bind(QStringLiteral("SearchKey"), Variant(QStringLiteral("x")));
    statement->Execute();
    EXPECT_EQ(recording.Trace().Last().ToString(), QStringLiteral("%1\r\nParams: KeyValue=***; SearchKey='x'").arg(update));
}

TEST_F(SqliteConnectionTest, ErrorsCarrySqlServerNumbers)
{
    // This row is what the first case below collides with.
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Staff VALUES (1, 'x')"));
    m_connection->ExecuteDirect(QStringLiteral(
        "CREATE TABLE Code ([Short] char (2) NOT NULL, [Wide] nvarchar (3) NULL, [Long] varchar (4) NULL) ON [Primary]"));
    // Each truncated text is one character too long for its column: 'abc' for 2, 'æøåx' for 3,
    // 'abcde' for 4. The letters æøå take two bytes each in UTF-8, so the nvarchar length has to
    // be counted in characters, not bytes.
    const std::pair<const char *, int> cases[] = {
        {"INSERT INTO Staff VALUES (1, 'y')", SqlErrors::DuplicateKey},
        {"INSERT INTO Code ([Short]) VALUES (NULL)", SqlErrors::NullNotAllowed},
        {"INSERT INTO Code ([Short]) VALUES ('abc')", SqlErrors::Truncated},
        {"INSERT INTO Code ([Short], [Wide]) VALUES ('ab', N'æøåx')", SqlErrors::Truncated},
        {"INSERT INTO Code ([Short], [Long]) VALUES ('ab', 'abcde')", SqlErrors::Truncated},
        {"SELECT * FROM Missing", SqlErrors::InvalidObject},
        {"SELECT Missing FROM Staff", SqlErrors::InvalidColumn},
        {"SELECT Id FROM Staff WHERE", SqlErrors::SyntaxError},
    };
    for (const auto &[text, native] : cases) {
        SCOPED_TRACE(text);
        try {
            m_connection->ExecuteDirect(QString::fromUtf8(text));
            ADD_FAILURE() << "no error";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), native) << e.Message().toStdString();
            if (native == SqlErrors::Truncated) {
                EXPECT_EQ(e.SqlState(), QStringLiteral("22001"));
                EXPECT_EQ(e.Message(), QStringLiteral("String or binary data would be truncated."));
            }
            // The first read gives the failed statement's number; being a successful statement
            // itself, it sets the number back to 0 for the second. No other statement may come
            // between the failure and these reads.
            EXPECT_EQ(Scalar(*m_connection, QStringLiteral("SELECT @@ERROR")).ToInteger(), native);
            EXPECT_EQ(Scalar(*m_connection, QStringLiteral("SELECT @@ERROR")).ToInteger(), 0);
        }
    }
    // Trailing blanks beyond the length are not data, as on SQL Server; a text of the full
    // length in the widest characters fits.
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Code ([Short], [Wide]) VALUES ('ab   ', N'æøå')"));
    // Only the insert just above is stored; the refused ones must not have left a row behind.
    EXPECT_EQ(Scalar(*m_connection, QStringLiteral("SELECT COUNT(*) FROM Code")).ToInteger(), 1);
}

TEST_F(SqliteConnectionTest, ANulCharacterInAStatementsTextIsRefusedNotCut)
{
    // SQLite would read the text only up to the NUL and run "DELETE Staff WHERE Password = '".
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Staff VALUES (1, 'x')"));
    QString text = QStringLiteral("DELETE Staff WHERE Password = 'a?' OR 1 = 1");
    // Index 32 is the question mark inside the quoted literal, so the text goes on after the NUL
    // with the rest of the condition.
    text[32] = QChar(0);
    try {
        m_connection->ExecuteDirect(text);
        ADD_FAILURE() << "no error";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), SqlErrors::NotSupported);
        EXPECT_TRUE(e.Message().contains(QLatin1String("NUL character"))) << e.Message().toStdString();
        EXPECT_FALSE(e.ReachedServer());
    }
    // As a parameter the NUL is a character of the value.
    QString withNul = QStringLiteral("a?b");
    withNul[1] = QChar(0);
    const auto insert = m_connection->Prepare(QStringLiteral("INSERT INTO Staff VALUES (2, :Password)"));
    insert->Bind(QStringLiteral("Password"), withNul);
    insert->Execute();
    // Compares all three characters; a value cut at the NUL would come back as "a".
    EXPECT_EQ(Scalar(*m_connection, QStringLiteral("SELECT Password FROM Staff WHERE Id = 2")).ToString(), withNul);
    // Row 1 is still there beside row 2, so no part of the refused DELETE was run.
    EXPECT_EQ(Scalar(*m_connection, QStringLiteral("SELECT COUNT(*) FROM Staff")).ToInteger(), 2);
}

// A real full disk: the database lives on a small tmpfs of its own (needs the right to
// mount, which CI has as root; skipped elsewhere).
TEST(SqliteFullDiskTest, AFullDiskIsReportedAs1105)
{
    TManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc())};
    TScopedClock scopedClock{clock};
    TempDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // The size option caps the file system at 256 KB, so the inserts below soon fill it.
    if (::mount("orvanta-test", mountPoint.constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Declared after the directory and so destroyed before it: the file system is detached before
    // the directory goes. It is also declared after the skip, so it unmounts only what was
    // mounted.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    {
        // The inner block closes the connection before the unmount runs.
        SqliteConnection connection(dir.filePath(QStringLiteral("orvanta.db")));
        connection.Connect();
        connection.ExecuteDirect(QStringLiteral("CREATE TABLE Notes (Id int, Body nvarchar(4000))"));
        const auto insert = connection.Prepare(QStringLiteral("INSERT INTO Notes (Id, Body) VALUES (:Id, :Body)"));
        // Bound once and kept from one Execute to the next; only Id changes. At 3000 characters a
        // row, 1000 rows would need about 3 MB at the least, far more than the disk holds.
        insert->Bind(QStringLiteral("Body"), QString(3000, u'x'));
        try {
            for (int id = 0; id < 1000; ++id) {
                insert->Bind(QStringLiteral("Id"), id);
                insert->Execute();
            }
            ADD_FAILURE() << "the disk never filled";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), SqlErrors::FilegroupFull) << e.Message().toStdString();
            // The message names the table with its dbo owner, and the database by its file name
            // without the extension.
            EXPECT_TRUE(e.Message().startsWith(QLatin1String("Could not allocate space for object 'dbo.Notes' in database 'orvanta'")))
                << e.Message().toStdString();
        }
    }
}

} // namespace
