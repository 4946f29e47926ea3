// The embedded database's number series: the procedure GetNextNumber, called as a procedure
// and from a batch (DECLARE, EXEC ... OUTPUT, SELECT of the variable), on a real database file.
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlError.h"

#include <QFile>

#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Seeds a table of counters, draws numbers from it and compares both the answers and the rows left
// behind. A draw goes through this batch, whose closing SELECT turns the output variable into a
// readable row, or through the procedure form, which reads the output parameter directly. The
// tests share the fixture's connection and its IdentityFields table, so counters must be added
// before a draw. The last test leaves the counters alone and checks how a batch passes arguments
// to procedures it registers itself.
const QString NextBatch = QStringLiteral(
    "/*TIdentityFX.GetNextNumber*/DECLARE @Identity INT\r\n"
    "EXEC dbo.GetNextNumber :TableName, :Increase, @Identity OUTPUT, :HotelCustomerNumber, :LoginPkDepartment, :AChangeDate\r\n"
    "SELECT @Identity\r\n");

// One row of IdentityFields. The value is the number last given out, so a draw answers value plus
// increase and stores that same number. Department -1 marks the counter that serves departments
// without one of their own.
struct Counter {
    const char *key;
    int hotel;
    int department;
    const char *changeDate;
    int value;
};

class NumberSeriesTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        // The change date is part of the primary key, so one key, hotel and department can have
        // several rows. The cases about the highest value and the latest date depend on that.
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE [IdentityFields] ([ChangeDate] datetime NOT NULL, [DBTableName] varchar(30) NOT NULL, "
            "[FkDepartment] smallint NOT NULL, [HotelCustomerNumber] int NOT NULL, [IdentityField] int NOT NULL, "
            "CONSTRAINT [PK_IdentityFields] PRIMARY KEY ([ChangeDate], [DBTableName], [FkDepartment], [HotelCustomerNumber]))"));
    }

    // The key and date go into the statement text as they are, and each chained arg call searches
    // the text again. So neither may hold a single quote or a percent sign followed by a digit.
    void Add(const Counter &c)
    {
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO IdentityFields (DBTableName, HotelCustomerNumber, FkDepartment, "
                                                   "ChangeDate, IdentityField) VALUES ('%1', %2, %3, '%4', %5)")
                                        .arg(QString::fromUtf8(c.key))
                                        .arg(c.hotel)
                                        .arg(c.department)
                                        .arg(QString::fromUtf8(c.changeDate))
                                        .arg(c.value));
    }

    // The counters as "key/hotel/department/value", in a fixed order.
    QStringList Counters()
    {
        SqlRowSet rows;
        // ChangeDate sorts the rows but is not shown: rows of one key, hotel and department come
        // out oldest first. That is how 30 followed by 32 tells that the later row advanced.
        m_connection->Prepare(QStringLiteral("SELECT DBTableName, HotelCustomerNumber, FkDepartment, IdentityField FROM IdentityFields "
                                             "ORDER BY DBTableName, HotelCustomerNumber, FkDepartment, ChangeDate"))
            ->Execute(&rows);
        QStringList out;
        for (const auto &row : rows.rows)
            out << QStringLiteral("%1/%2/%3/%4").arg(row[0].ToString(), row[1].ToString(), row[2].ToString(), row[3].ToString());
        return out;
    }

    // A draw through the batch on `connection`: the number, or "error N: text".
    static QString Draw(SqlConnection &connection, const QString &key, int increase, int hotel, int department)
    {
        // An SQL error becomes text, so one list of expected answers can hold numbers and refusals
        // alike.
        try {
            return Scalar(connection, NextBatch,
                          {{QStringLiteral("TableName"), key},
                           {QStringLiteral("Increase"), increase},
                           {QStringLiteral("HotelCustomerNumber"), hotel},
                           {QStringLiteral("LoginPkDepartment"), department},
                           {QStringLiteral("AChangeDate"), QStringLiteral("20260314")}})
                .ToString();
        } catch (const ESqlError &e) {
            return QStringLiteral("error %1: %2").arg(e.NativeError()).arg(e.Message());
        }
    }

    // A draw through the procedure form.
    static int DrawByProcedure(SqlConnection &connection, const QString &key, int increase, int hotel, const Variant &department)
    {
        const auto procedure = connection.PrepareProcedure(QStringLiteral("GetNextNumber"),
                                                           connection.ProcedureParameters(QStringLiteral("dbo.GetNextNumber")));
        procedure->Bind(QStringLiteral("@TableName"), key);
        procedure->Bind(QStringLiteral("@Increase"), increase);
        procedure->Bind(QStringLiteral("@HotelCustomerNumber"), hotel);
        // An empty Variant leaves @PkDepartment unbound, which is a different case from binding a
        // null.
        if (!department.IsEmpty())
            procedure->Bind(QStringLiteral("@PkDepartment"), department);
        procedure->Bind(QStringLiteral("@AChangeDate"), QStringLiteral("20260314"));
        procedure->Execute();
        return procedure->OutputValue(QStringLiteral("@Identity")).ToInteger();
    }

    std::unique_ptr<SqliteConnection> m_connection;
};

TEST_F(NumberSeriesTest, TheCountingRule)
{
    // A case holds the starting counters, the arguments, the answers in order and the whole table
    // afterwards. With 30 and 20 to start from, the first draw stores 31 in the row of 30, which
    // stays the highest, so 32 and 33 follow there and 20 is untouched. With 30 twice, the later
    // row takes 31 and is then the highest alone, so it takes 32 as well.
    const struct {
        const char *name;
        std::vector<Counter> counters;
        const char *key;
        int increase, hotel, department;
        std::vector<const char *> draws; // the answers of draws in a row
        // The whole table is compared, so a write to the wrong row or a row made by a failed draw
        // shows up.
        QStringList after;
    } cases[] = {
        {"the first draw after a start of 1 gives 2",
         {{"CUSTOMERIDENTITY", 7, -1, "2026-01-01", 1}}, "CUSTOMERIDENTITY", 1, 7, -1, {"2", "3"},
         {"CUSTOMERIDENTITY/7/-1/3"}},
        {"increase 5 from 10 gives and stores 15",
         {{"CUSTOMERIDENTITY", 7, -1, "2026-01-01", 10}}, "CUSTOMERIDENTITY", 5, 7, -1, {"15"},
         {"CUSTOMERIDENTITY/7/-1/15"}},
        {"the key without regard to case",
         {{"Interface.CreditCard.SeqNo", 7, -1, "2026-01-01", 40}}, "INTERFACE.CREDITCARD.SEQNO", 1, 7, -1, {"41"},
         {"Interface.CreditCard.SeqNo/7/-1/41"}},
        {"the department's own counter",
         {{"BILLIDENTITY", 7, -1, "2026-01-01", 100}, {"BILLIDENTITY", 7, 3, "2026-01-01", 500}}, "BILLIDENTITY", 1, 7, 3,
         {"501"}, {"BILLIDENTITY/7/-1/100", "BILLIDENTITY/7/3/501"}},
        {"else the counter of department -1",
         {{"BILLIDENTITY", 7, -1, "2026-01-01", 100}, {"BILLIDENTITY", 7, 3, "2026-01-01", 500}}, "BILLIDENTITY", 1, 7, 4,
         {"101"}, {"BILLIDENTITY/7/-1/101", "BILLIDENTITY/7/3/500"}},
        {"another hotel's counter does not count",
         {{"BILLIDENTITY", 8, -1, "2026-01-01", 100}}, "BILLIDENTITY", 1, 7, -1,
         {"error 50000: GetNextNumber: the number series 'BILLIDENTITY' of hotel 7 does not exist."},
         {"BILLIDENTITY/8/-1/100"}},
        {"of several rows the highest value advances, every time",
         {{"RESERVATIONIDENTITY", 7, -1, "2026-01-01", 30}, {"RESERVATIONIDENTITY", 7, -1, "2026-02-01", 20}},
         "RESERVATIONIDENTITY", 1, 7, -1, {"31", "32", "33"},
         {"RESERVATIONIDENTITY/7/-1/33", "RESERVATIONIDENTITY/7/-1/20"}},
        {"of equal values the latest change date advances, every time",
         {{"RESERVATIONIDENTITY", 7, -1, "2026-01-01", 30}, {"RESERVATIONIDENTITY", 7, -1, "2026-02-01", 30}},
         "RESERVATIONIDENTITY", 1, 7, -1, {"31", "32"},
         {"RESERVATIONIDENTITY/7/-1/30", "RESERVATIONIDENTITY/7/-1/32"}},
        {"a missing counter names the key and the hotel, and none is made",
         {}, "PACKETIDENTITY", 1, 12, -1,
         {"error 50000: GetNextNumber: the number series 'PACKETIDENTITY' of hotel 12 does not exist."}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Counters() reads the whole table, so rows of an earlier case would appear in this one's
        // result and could collide with its primary keys.
        m_connection->ExecuteDirect(QStringLiteral("DELETE FROM IdentityFields"));
        for (const Counter &counter : c.counters)
            Add(counter);
        for (const char *expected : c.draws)
            EXPECT_EQ(Draw(*m_connection, QString::fromUtf8(c.key), c.increase, c.hotel, c.department), QString::fromUtf8(expected));
        EXPECT_EQ(Counters(), c.after);
    }
}

TEST_F(NumberSeriesTest, TheProcedureFormDrawsAndAnUnpassedDepartmentCountsAsMinusOne)
{
    Add({"BILLIDENTITY", 7, -1, "2026-01-01", 100});
    Add({"BILLIDENTITY", 7, 3, "2026-01-01", 500});
    EXPECT_EQ(DrawByProcedure(*m_connection, QStringLiteral("BILLIDENTITY"), 1, 7, 3), 501);
    // Without a department the -1 counter goes from 100 to 101, although department 3 has a
    // counter. The null department below ends at the same row and gets 102.
    EXPECT_EQ(DrawByProcedure(*m_connection, QStringLiteral("BILLIDENTITY"), 1, 7, Variant()), 101);
    EXPECT_EQ(DrawByProcedure(*m_connection, QStringLiteral("BILLIDENTITY"), 1, 7, Null()), 102);
}

TEST_F(NumberSeriesTest, ADrawInsideATransactionGoesWithIt)
{
    Add({"CUSTOMERIDENTITY", 7, -1, "2026-01-01", 1});
    m_connection->BeginTransaction();
    EXPECT_EQ(Draw(*m_connection, QStringLiteral("CUSTOMERIDENTITY"), 1, 7, -1), QStringLiteral("2"));
    // The draw must not end the caller's transaction; had it committed, the rollback below could
    // not take the number back.
    EXPECT_TRUE(m_connection->InTransaction());
    m_connection->Rollback();
    EXPECT_EQ(Counters(), QStringList{QStringLiteral("CUSTOMERIDENTITY/7/-1/1")});

    m_connection->BeginTransaction();
    // The rolled back number is given out again: the counter is at 1 once more, so the answer is 2
    // a second time.
    EXPECT_EQ(Draw(*m_connection, QStringLiteral("CUSTOMERIDENTITY"), 1, 7, -1), QStringLiteral("2"));
    m_connection->Commit();
    EXPECT_EQ(Counters(), QStringList{QStringLiteral("CUSTOMERIDENTITY/7/-1/2")});

    // A failed draw inside the transaction leaves the transaction and its earlier work.
    m_connection->BeginTransaction();
    // Work done before the failure, from 2 to 3, which the commit below must still store.
    EXPECT_EQ(Draw(*m_connection, QStringLiteral("CUSTOMERIDENTITY"), 1, 7, -1), QStringLiteral("3"));
    EXPECT_TRUE(Draw(*m_connection, QStringLiteral("NOSUCHIDENTITY"), 1, 7, -1).startsWith(QStringLiteral("error 50000")));
    EXPECT_TRUE(m_connection->InTransaction());
    m_connection->Commit();
    EXPECT_EQ(Counters(), QStringList{QStringLiteral("CUSTOMERIDENTITY/7/-1/3")});
}

TEST_F(NumberSeriesTest, ADrawWithoutATransactionCommitsAtOnce)
{
    Add({"CUSTOMERIDENTITY", 7, -1, "2026-01-01", 1});
    EXPECT_EQ(Draw(*m_connection, QStringLiteral("CUSTOMERIDENTITY"), 1, 7, -1), QStringLiteral("2"));
    EXPECT_FALSE(m_connection->InTransaction());
    // A second connection sees committed rows only, so reading 2 here shows that the draw is
    // stored and not just visible to the connection that made it.
    const auto other = Open();
    EXPECT_EQ(Scalar(*other, QStringLiteral("SELECT IdentityField FROM IdentityFields")).ToInteger(), 2);
}

TEST_F(NumberSeriesTest, SeveralProcessesDrawingAtOnceGetDistinctNumbers)
{
    Add({"RESERVATIONIDENTITY", 7, -1, "2026-01-01", 1000});
    constexpr int Processes = 4;
    constexpr int Draws = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < Processes; ++p) {
        // An SQLite connection must not be carried across a fork, so the child leaves m_connection
        // alone and opens its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child draws on a connection of its own and writes its numbers to a file.
            int failed = 0;
            // No exception may leave the child's block: it would unwind into the test runner,
            // which would go on as a second copy.
            try {
                SqliteConnection connection(DatabaseFile());
                connection.Connect();
                QFile out(m_dir.filePath(QStringLiteral("numbers%1.txt").arg(p)));
                if (!out.open(QIODevice::WriteOnly))
                    _exit(2);
                // Draw returns errors as text, so a failed draw becomes a line the parent cannot
                // read as a number. It does not change the child's exit status.
                for (int i = 0; i < Draws; ++i)
                    out.write(Draw(connection, QStringLiteral("RESERVATIONIDENTITY"), 1, 7, -1).toUtf8() + '\n');
            } catch (...) {
                failed = 1;
            }
            // _exit skips the destructors of the fixture's objects, which belong to the parent.
            // The child's own file and connection were closed at the end of the try block, so its
            // buffered lines are written by now.
            _exit(failed);
        }
        children.push_back(child);
    }
    // A file is complete once its writer has ended, so the parent waits for all children before it
    // reads.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<int> numbers;
    for (int p = 0; p < Processes; ++p) {
        QFile in(m_dir.filePath(QStringLiteral("numbers%1.txt").arg(p)));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = in.readAll().split('\n');
        for (const QByteArray &line : lines) {
            // The newline after the last number leaves an empty piece at the end of the split.
            if (line.isEmpty())
                continue;
            bool ok = false;
            numbers.insert(line.toInt(&ok));
            EXPECT_TRUE(ok) << line.toStdString();
        }
    }
    // The set keeps equal numbers once, so 4 times 25 draws must leave 100 entries. With 1001 as
    // the lowest and 1100 as the highest, there is no room for a gap either.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(Processes * Draws));
    EXPECT_EQ(*numbers.begin(), 1001);
    EXPECT_EQ(*numbers.rbegin(), 1000 + Processes * Draws);
    EXPECT_EQ(Counters(), QStringList{QStringLiteral("RESERVATIONIDENTITY/7/-1/1100")});
}

TEST_F(NumberSeriesTest, ProcedureCallsInABatch)
{
    // Procedure calls with positional arguments; what else a call may write is refused.
    SqliteProcedures::Register(
        QStringLiteral("TestEcho"),
        [](SqliteProcedureCall &call) {
            call.SetParam(QStringLiteral("@Out"), Variant(call.Param(QStringLiteral("@In")).ToString() + QStringLiteral("!")));
        },
        {QStringLiteral("@In"), QStringLiteral("@Out OUTPUT")});
    // A procedure that answers with rows: its first argument twice, joined by its second.
    SqliteProcedures::Register(
        QStringLiteral("TestRows"),
        [](SqliteProcedureCall &call) {
            // The rows go to call.sink, which makes them the answer of the EXEC statement: x and -
            // give x-x.
            call.Execute(QStringLiteral("SELECT :A + :B + :A AS Answer"),
                         {{QStringLiteral("A"), call.Param(QStringLiteral("@First"))},
                          {QStringLiteral("B"), call.Param(QStringLiteral("@Second"))}},
                         call.sink);
        },
        {QStringLiteral("@First"), QStringLiteral("@Second")});
    // The expected text may be just a part of the answer. Passed without OUTPUT, @R is not written
    // back and stays null, so ISNULL gives unset. Where two statements of a batch return rows, the
    // first one's value is read: aba comes from the procedure and not from the SELECT after it.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"DECLARE @R VARCHAR(20) EXEC TestEcho :P, @R OUTPUT SELECT @R", "x!"},
        {"DECLARE @R VARCHAR(20) EXEC dbo.TestEcho 'it''s', @R OUTPUT SELECT @R", "it's!"},
        {"DECLARE @R VARCHAR(20) EXEC TestEcho -12, @R OUTPUT SELECT @R", "-12!"},
        {"DECLARE @R VARCHAR(20) EXEC TestEcho 'a', @R SELECT ISNULL(@R, 'unset')", "unset"},
        {"DECLARE @R VARCHAR(20) EXEC TestEcho :P OUTPUT, @R OUTPUT SELECT @R",
         "The embedded database does not support the statement EXEC TestEcho with OUTPUT of an argument that is no local variable"},
        {"DECLARE @R VARCHAR(20) EXEC TestEcho @In = 'a', @R OUTPUT SELECT @R",
         "The embedded database does not support the statement EXEC TestEcho with this argument"},
        {"DECLARE @R VARCHAR(20) EXEC TestEcho 'a', @S OUTPUT SELECT @R", "error 137: Must declare the scalar variable \"@S\"."},
        {"DECLARE @R VARCHAR(20) EXEC TestEcho @R OUTPUT, 'a' SELECT @R", "error 8162: The formal parameter \"@In\""},
        {"DECLARE @R VARCHAR(20) EXEC TestEcho 'a', @R OUTPUT, 3 SELECT @R",
         "error 8144: Procedure or function TestEcho has too many arguments specified."},
        {"EXEC NoSuchProcedure 1", "error 2812: Could not find stored procedure 'NoSuchProcedure'."},
        {"DECLARE @R INT EXEC dbo.InactivatePOS 1, 2", "error 2812: Could not find stored procedure 'InactivatePOS'."},
        {"DECLARE @R VARCHAR(20) SET @R = 'y' EXEC NoSuchProcedure @R", "error 2812: Could not find stored procedure 'NoSuchProcedure'."},
        {"EXEC TestRows :P, '-'", "x-x"},
        {"/*T.Search*/EXEC TestRows :P,  'and'", "xandx"},
        {"DECLARE @R VARCHAR(20) EXEC TestEcho 'a', @R OUTPUT EXEC TestRows @R, '+'", "a!+a!"},
        {"DECLARE @R VARCHAR(20) EXEC TestRows 'a', 'b' SELECT 'later'", "aba"},
        {"DECLARE @R VARCHAR(20) EXEC TestEcho 'a', @R OUTPUT SELECT @R EXEC TestRows 'a', 'b'", "a!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString got;
        try {
            const QString text = QString::fromUtf8(c.text);
            // P is passed when the text has a colon, which works as long as no text has a colon
            // for another reason.
            got = Scalar(*m_connection, text, text.contains(u':') ? QList<QPair<QString, Variant>>{{QStringLiteral("P"), QStringLiteral("x")}}
                                                                 : QList<QPair<QString, Variant>>{})
                      .ToString();
        } catch (const ESqlError &e) {
            got = QStringLiteral("error %1: %2").arg(e.NativeError()).arg(e.Message());
        }
        EXPECT_TRUE(got.contains(QString::fromUtf8(c.expected))) << got.toStdString();
    }
    // The registration is not bound to this connection, so both names are taken out again before
    // other tests run.
    SqliteProcedures::Unregister(QStringLiteral("TestEcho"));
    SqliteProcedures::Unregister(QStringLiteral("TestRows"));
}

} // namespace
