/*
 * Exercises TMaillogFX against the test database: adding a row, listing rows, reading one body and
 * removing old rows. Rows go in through AddRow, or by plain SQL where a test needs dates of its
 * own, and come back through SQL or the class's own queries. The user stored with a row depends on
 * who is signed in when it is added, so the order of SignInAnna, AddRow and Logout matters. After
 * each test the base fixture's destructor searches the process log, an SQL trace and the mail-log
 * rows for the test passwords.
 */
#include "MaillogTestFixture.h"

#include "platform/core/Clock.h"

namespace {

using namespace MailLogTest;

class MaillogFXTest : public MailSenderFixture
{
protected:
    // Adds a row through TMaillogFX::Add in a committed state of its own.
    void AddRow(const QString &ASubject, const QString &ABody = QStringLiteral("body"))
    {
        TMaillogRecord record{};
        record.Subject = ASubject;
        record.Body = ABody;
        record.Result = QStringLiteral("SUCCESS");
        // Neither test user has this number, so a row that shows 99 would prove that Add copied
        // the caller's value instead of asking the login.
        record.UserIDNumber = 99;
        // One of the fixture's MailPasswords, so the destructor's search also covers whatever Add
        // leaves behind.
        record.SMTPPassword = QStringLiteral("pw-front");
        record.SMTPPort = 25;
        record.MailType = TMailType::mltReport;
        TXState state = TXState::Get(QStringLiteral("MaillogFXTest"));
        TMaillogFX::Add(state, record);
        TXState::Drop(state, true);
    }
};

TEST_F(MaillogFXTest, AddTakesTheUserFromTheLoginAndNeverThePassword)
{
    // Runs with nobody signed in: the row must get user 0, and the fixture's armed dialog handler
    // fails the test if a sign-in is asked for.
    AddRow("nobody signed in");
    SignInAnna();
    AddRow("Anna");
    const QList<TRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["UserIDNumber"], "0");
    EXPECT_EQ(rows[1]["UserIDNumber"], QString::number(UserAnna));
    for (const TRow &row : rows) {
        EXPECT_EQ(row["SMTPPassword"], "");
        EXPECT_EQ(row["MailType"], "5");
        // Rows() turns NULL into the text "<null>". AddRow sets no date, so a value here was
        // filled in further down.
        EXPECT_NE(row["DateStamp"], "<null>");
    }
}

TEST_F(MaillogFXTest, SelectForMailLogListsTheNewestFirstWithTheUsersCode)
{
    SignInAnna();
    AddRow("first", "body one");
    AddRow("second", "body two");
    // The next row is stored with user 0. The inner join on Personel finds no partner for it,
    // which is why "nobody's" is absent from the expected subjects.
    Login()->Logout(false, false);
    AddRow("nobody's");
    const QStringList columns = {
        "MaillogID", "DateStamp", "BCCAddress", "CCAddress", "ErrorMessage", "FromAddress", "Result", "Subject",
        "ToAddress", "UserIDNumber", "AttachmentFiles", "SMTPPassword", "SMTPPort", "SMTPServer", "SMTPTLSSSLMode",
        "SMTPUseAuthentication", "SMTPUseEHLO", "SMTPUsername", "SMTPUseSASL", "MailType", "UserIDCode"};
    for (const bool withBody : {false, true}) {
        SCOPED_TRACE(withBody);
        TMaillogFX log;
        log.SelectForMailLog(withBody);
        // The statement is compared line by line and case-sensitively, so the mixed spellings
        // Maillog and MailLog are part of the expectation.
        QStringList expected = {"SELECT", "Maillog.MaillogID,", "MailLog.DateStamp,", "Maillog.BCCAddress,"};
        if (withBody)
            expected << "Maillog.Body,";
        expected << "Maillog.CCAddress," << "Maillog.ErrorMessage," << "Maillog.FromAddress," << "Maillog.Result,"
                 << "Maillog.Subject," << "Maillog.ToAddress," << "Maillog.UserIDNumber," << "Maillog.AttachmentFiles,"
                 << "Maillog.SMTPPassword," << "Maillog.SMTPPort," << "Maillog.SMTPServer," << "Maillog.SMTPTLSSSLMode,"
                 << "Maillog.SMTPUseAuthentication," << "Maillog.SMTPUseEHLO," << "Maillog.SMTPUsername,"
                 << "Maillog.SMTPUseSASL," << "Maillog.Mailtype," << "Personel.UserIDCode"
                 << "FROM MailLog WITH (NOLOCK)"
                 << "INNER JOIN Personel WITH (NOLOCK) ON Personel.UserIDNumber = MailLog.UserIDNumber";
        QStringList select;
        for (int i = 0; i < log.SelectSQL().Count(); ++i)
            select << log.SelectSQL()[i];
        EXPECT_EQ(select, expected);
        EXPECT_EQ(log.OrderBySQL(), "ORDER BY MailLogID DESC");
        log.Open();
        TDataSet *data = log.ActiveDataset();
        QStringList names;
        for (int i = 0; i < data->FieldCount(); ++i)
            names << data->Fields(i)->FieldName();
        // Body belongs between BCCAddress (index 2) and CCAddress, hence the insertion at index 3.
        QStringList expectedNames = columns;
        if (withBody)
            expectedNames.insert(3, "Body");
        EXPECT_EQ(names, expectedNames);
        QStringList subjects;
        for (data->First(); !data->Eof(); data->Next()) {
            subjects << data->FieldByName("Subject")->AsString();
            EXPECT_EQ(data->FieldByName("UserIDCode")->AsString(), "ANNA");
        }
        EXPECT_EQ(subjects, QStringList({"second", "first"}));
    }
}

TEST_F(MaillogFXTest, GetMailBody)
{
    AddRow("one", "the first body");
    AddRow("two", QString::fromUtf8("the second body, æ"));
    const QStringList ids = m_database.Column("SELECT MaillogID FROM Maillog ORDER BY MaillogID");
    EXPECT_EQ(TMaillogFX::GetMailBody(ids[0].toInt()), "the first body");
    EXPECT_EQ(TMaillogFX::GetMailBody(ids[1].toInt()), QString::fromUtf8("the second body, æ"));
    // An ID 100 above the highest one has no row; the answer is an empty text, not an error.
    EXPECT_EQ(TMaillogFX::GetMailBody(ids[1].toInt() + 100), "");
}

TEST_F(MaillogFXTest, CleanupRunsTheProcedureWhichRemovesOnlyRowsOlderThanTheSetting)
{
    // The row dates below are literals, so their ages of 40 and 10 days hold only while the clock
    // stands at this moment.
    TManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0), QTimeZone::utc()));
    TScopedClock scoped(clock);
    // With 30 days the limit is 16 May 12:00: the row of 6 May goes and that of 5 June stays. With
    // 5 days it is 10 June, so both go. Zero and negative values must switch the cleanup off;
    // taken as numbers, 0 would put the limit at now and -5 at 20 June, and even today's row would
    // go.
    const struct
    {
        const char *name;
        const char *setting; // nullptr: no row
        QStringList kept;
    } cases[] = {
        {"no setting", nullptr, {"40 days", "10 days", "today"}},
        {"empty", "", {"40 days", "10 days", "today"}},
        {"not a number", "thirty", {"40 days", "10 days", "today"}},
        {"zero", "0", {"40 days", "10 days", "today"}},
        {"negative", "-5", {"40 days", "10 days", "today"}},
        {"30 days", "30", {"10 days", "today"}},
        {"5 days", " 5 ", {"today"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own setting and three new rows, so nothing carries over from
        // the case before.
        m_database.Execute("DELETE FROM Maillog");
        m_database.Execute("DELETE FROM HotelSetup");
        if (c.setting)
            m_database.Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('MailLogCleanupDays', '%1')")
                                   .arg(QString::fromLatin1(c.setting)));
        m_database.Execute("INSERT INTO Maillog (UserIDNumber, Subject, DateStamp) VALUES "
                           "(0, '40 days', '2026-05-06 12:00:00'), (0, '10 days', '2026-06-05 12:00:00'), "
                           "(0, 'today', '2026-06-15 11:00:00')");
        // Without a state Cleanup must answer false; the call with a state then does the work that
        // the kept rows are checked for.
        EXPECT_FALSE(TMaillogFX::Cleanup({}));
        TXState state = TXState::Get(QStringLiteral("MaillogFXTest.Cleanup"));
        EXPECT_TRUE(TMaillogFX::Cleanup(state));
        TXState::Drop(state, true);
        EXPECT_EQ(m_database.Column("SELECT Subject FROM Maillog ORDER BY MaillogID"), c.kept);
    }
    EXPECT_TRUE(m_database.Column("SELECT COUNT(*) FROM sysobjects WHERE name = 'MailLogCleanup' AND xtype = 'P'")
                    == QStringList{"1"});
}

} // namespace
