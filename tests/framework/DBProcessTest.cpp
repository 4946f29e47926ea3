#include "framework/DBProcess.h"
#include "framework/DbAdaptDBX.h"
#include "framework/SystemKL.h"

#include "DBStateFixture.h"

#include "platform/sql/recording/RecordingConnection.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

const std::vector<SqlColumn> ProcessColumns = {{QStringLiteral("spid"), TFieldType::ftInteger},
                                              {QStringLiteral("hpid"), TFieldType::ftString, 10},
                                              {QStringLiteral("Terminal"), TFieldType::ftString, 20},
                                              {QStringLiteral("DatabaseName"), TFieldType::ftString, 20},
                                              {QStringLiteral("Program"), TFieldType::ftString, 20}};

// A state on the recording driver (server process 52), a process query on it and a manual
// clock.
class DBProcessTest : public ::testing::Test
{
protected:
    DBProcessTest()
    {
        TSqlDrivers::Register(QStringLiteral("Recording"),
                              [](const TStrings &) { return std::make_unique<RecordingConnection>(52); });
        TStringList params;
        params.AddPair(QStringLiteral("Driver"), QStringLiteral("Recording"));
        m_state.SetupConnection(QStringLiteral("1"), params, false, 2000);
        m_state.SetConnected(true);
        Recorder().On(QStringLiteral("SELECT @@spid")).Returns({{QStringLiteral("spid"), TFieldType::ftInteger}}, {{52}});
        m_process = std::make_unique<TDbProcess>(nullptr, &m_state);
    }
    ~DBProcessTest() override
    {
        m_process.reset();
        TSqlDrivers::Unregister(QStringLiteral("Recording"));
    }

    RecordingConnection &Recorder() { return dynamic_cast<RecordingConnection &>(*m_state.SQLConnection()); }
    // The statements sent that contain the text.
    QList<RecordedStatement> Sent(const QString &part)
    {
        QList<RecordedStatement> found;
        for (const RecordedStatement &statement : Recorder().Statements())
            if (statement.text.contains(part))
                found << statement;
        return found;
    }
    void BlockedBy57() { Recorder().On(QStringLiteral("blocked <> 0")).Returns(ProcessColumns, {{57, "4711", "T1", "Hotel", "Reception"}}); }

    TManualClock m_clock;
    TScopedClock m_scopedClock{m_clock};
    TPSQLConnection m_state;
    std::unique_ptr<TDbProcess> m_process;
};

TEST_F(DBProcessTest, TheBlockerIsAskedForWithTheExactStatement)
{
    BlockedBy57();
    m_process->SelectProcessInfo(60);
    m_process->Open();
    const QList<RecordedStatement> sent = Sent(QStringLiteral("/*TDbProcess.SelectProcessInfo*/"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              QStringList({"/*TDbProcess.SelectProcessInfo*/SELECT spid, LTRIM(RTRIM(hostprocess)) AS hpid, "
                           "LTRIM(RTRIM(hostname)) AS Terminal",
                           ", LTRIM(RTRIM((select name from master..sysdatabases  WITH (NOLOCK) where dbid = "
                           "master..sysprocesses.dbid))) as DatabaseName",
                           ", LTRIM(RTRIM(program_name)) AS Program", "from master..sysprocesses  WITH (NOLOCK)",
                           "where spid in (", "select blocked", "from master..sysprocesses  WITH (NOLOCK)",
                           "where blocked <> 0 and spid = :spid)"}));
    ASSERT_EQ(sent[0].parameters.size(), 1);
    EXPECT_EQ(sent[0].parameters[0].first, "spid");
    EXPECT_EQ(sent[0].parameters[0].second.ToInteger(), 60);
    EXPECT_TRUE(m_process->Prepared());
}

TEST_F(DBProcessTest, TracingWithoutABlockerTriesEightTimes)
{
    EXPECT_EQ(m_process->TraceProcessInfo(60, 2000), 0);
    EXPECT_EQ(Sent(QStringLiteral("/*TDbProcess.SelectProcessInfo*/")).size(), 8);
    EXPECT_EQ(m_clock.SleptMilliseconds(), 200 + 7 * 200);
    EXPECT_FALSE(m_process->Active());
    EXPECT_EQ(m_process->LockInfo(), QString());
}

TEST_F(DBProcessTest, TracingFindsTheBlockerAndNamesIt)
{
    BlockedBy57();
    EXPECT_EQ(m_process->TraceProcessInfo(60, 2000), 7);
    EXPECT_EQ(Sent(QStringLiteral("/*TDbProcess.SelectProcessInfo*/")).size(), 1);
    EXPECT_EQ(m_clock.SleptMilliseconds(), 200);
    EXPECT_EQ(m_process->LockInfo(), "The folio is locked by another user.\r"
                                     "The folio is read only. Transaction operations are not allowed before the "
                                     "lock is removed.\r(spid 57; hpid 4711)");
}

TEST_F(DBProcessTest, TheTraceWaitRoundsHalfToEven)
{
    BlockedBy57();
    const struct
    {
        uint16_t lockTimeout;
        int64_t wait;
    } cases[] = {{2000, 200}, {2005, 200}, {2015, 202}, {2006, 201}, {2004, 200}, {25, 2}, {35, 4}, {0, 0}};
    for (const auto &c : cases) {
        const int64_t before = m_clock.SleptMilliseconds();
        m_process->Close();
        m_process->TraceProcessInfo(60, c.lockTimeout);
        EXPECT_EQ(m_clock.SleptMilliseconds() - before, c.wait) << c.lockTimeout;
    }
}

TEST_F(DBProcessTest, ErrorStatusIsReadInTheGivenStateAndNeverRaises)
{
    TPSQLConnection other;
    TStringList params;
    params.AddPair(QStringLiteral("Driver"), QStringLiteral("Recording"));
    other.SetupConnection(QStringLiteral("2"), params, false, 2000);
    other.SetConnected(true);
    auto &otherRecorder = dynamic_cast<RecordingConnection &>(*other.SQLConnection());
    otherRecorder.On(QStringLiteral("@@ERROR"))
        .Times(1)
        .Returns({{QStringLiteral("error"), TFieldType::ftInteger}, {QStringLiteral("spid"), TFieldType::ftInteger}},
                 {{547, 61}});
    otherRecorder.On(QStringLiteral("@@ERROR")).Fails(11, QStringLiteral("General network error."));

    EXPECT_EQ(m_process->GetErrorStatus(&other), 547);
    EXPECT_EQ(m_process->SPId(), 61);
    EXPECT_EQ(otherRecorder.Texts().filter("@@ERROR").value(0).trimmed(),
              "/*TDbProcess.SelectErrorStatus*/SELECT @@ERROR, @@SPID");
    EXPECT_EQ(m_process->State(), TXState(&m_state));
    EXPECT_FALSE(m_process->Active());

    EXPECT_EQ(m_process->GetErrorStatus(&other), -1);
    EXPECT_EQ(m_process->SPId(), -1);
    EXPECT_EQ(m_process->State(), TXState(&m_state)) << "back in its own state after a failure";
    EXPECT_EQ(m_process->SQLConnection(), m_state.SQLConnection());
}

TEST_F(DBProcessTest, ConnectionsOfTheSuiteAndOfEverybodyElse)
{
    m_process->SelectOrvantaConnections(QStringLiteral("Hotel"));
    m_process->Open();
    m_process->Close();
    m_process->SelectAllConnections(QStringLiteral("Hotel"));
    m_process->Open();
    const QList<RecordedStatement> sent = Sent(QStringLiteral("master..sysprocesses"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].text.trimmed(),
              "/*TDbProcess.SelectOrvantaConnections*/SELECT p.spid, p.program_name, d.name\r\n"
              "FROM master..sysprocesses p WITH (NOLOCK)\r\n"
              "JOIN master..sysdatabases d WITH (NOLOCK) ON d.dbid = p.dbid\r\n"
              "WHERE d.name = :DatabaseName\r\n"
              "AND (p.program_name LIKE '%Reception%' OR p.program_name LIKE '%Cashier%' OR p.program_name LIKE "
              "'%HotelSetup%' OR p.program_name LIKE '%Management%' OR p.program_name LIKE '%Marketing%' OR "
              "p.program_name LIKE '%Reports%')");
    ASSERT_EQ(sent[0].parameters.size(), 1);
    EXPECT_EQ(sent[0].parameters[0].first, "DatabaseName");
    EXPECT_EQ(sent[0].parameters[0].second.ToString(), "Hotel");
    EXPECT_EQ(sent[1].text.trimmed(), "/*TDbProcess.SelectAllConnections*/SELECT p.spid, p.program_name, d.name\r\n"
                                      "FROM master..sysprocesses p WITH (NOLOCK)\r\n"
                                      "JOIN master..sysdatabases d WITH (NOLOCK) ON d.dbid = p.dbid\r\n"
                                      "WHERE d.name = :DatabaseName\r\n"
                                      "AND p.spid <> :OwnSpid");
    EXPECT_EQ(sent[1].parameters.value(1).second.ToInteger(), 52) << "the query's own connection is left out";
}

// The names are also program file names, registry keys, layout sections and the program names
// the suite's connections carry, which SelectOrvantaConnections matches with LIKE (without
// regard to case): one word of letters and digits each, distinct without regard to case, and
// no name contains one of the six filtered names unless it is that name.
TEST(ProgramPartNames, OneDistinctWordPerProgramPart)
{
    const QStringList filtered = {"Reception", "Cashier", "HotelSetup", "Management", "Marketing", "Reports"};
    const TProgramPart filteredParts[] = {TProgramPart::ppReception,  TProgramPart::ppCashier,
                                          TProgramPart::ppHotelSetup, TProgramPart::ppManagement,
                                          TProgramPart::ppMarketing,  TProgramPart::ppReports};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ProgramPartName(filteredParts[i]), filtered[i]);

    ASSERT_EQ(ProgramPartNames.size(), 20u);
    QSet<QString> folded;
    for (const QString &name : ProgramPartNames) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.isEmpty());
        EXPECT_TRUE(std::all_of(name.begin(), name.end(),
                                [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); }))
            << "no blank, folder, wildcard or other sign";
        folded.insert(name.toLower());
        for (const QString &program : filtered) {
            if (name.compare(program, Qt::CaseInsensitive) != 0) {
                EXPECT_FALSE(name.contains(program, Qt::CaseInsensitive)) << "would count as " << program.toStdString();
            }
        }
    }
    EXPECT_EQ(folded.size(), ProgramPartCount);
    EXPECT_EQ(ProgramPartName(TProgramPart::ppKestrane), "Kestrane");
    EXPECT_EQ(static_cast<int>(TProgramPart::ppKestrane), 10);
}

TEST(SmallSetToCSV, MembersInAscendingOrder)
{
    EXPECT_EQ(SmallSetToCSV(0), QString());
    EXPECT_EQ(SmallSetToCSV((1 << 0) | (1 << 3) | (1 << 15)), "0,3,15");
    EXPECT_EQ(SmallSetToCSV(0xFFFF), "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
}

} // namespace
