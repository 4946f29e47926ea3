/*
 * Stores mails through TMailXchangeMX in a test database and reads them back with plain SQL or the
 * two query classes, so what a call returns and what it leaves in the tables are checked apart. A
 * mail row is tied to its attachment rows by link rows in MailXchangeXtab, which is why adding,
 * deleting and rolling back are checked by counting rows in the three tables. Source files for
 * attachments come from a temporary folder, and a recording log shows which steps ran and in what
 * order.
 */
#include "mail/MailXchangeAttachmentFX.h"
#include "mail/MailXchangeFX.h"
#include "mail/MailXchangeMX.h"

#include "services/RecordingLog.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include "platform/core/Clock.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/sql/sqlite/SqliteFaults.h"
#include "platform/data/Field.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for every test, so the log and the folder start afresh.
// Several tests also count on the first attachment stored having ID 1, so the tables have to start
// empty too.
class MailXchangeStore : public TestDatabaseFixture
{
protected:
    MailXchangeStore() : TestDatabaseFixture({"MailXchange", "MailXchangeAttachments", "MailXchangeXtab"}) {}

    // The full path comes back so that it can go straight into AttachmentFilenames. Names in that
    // list are separated by commas, so a comma in AName would split the entry.
    QString WriteFile(const QString &AName, const QByteArray &AContent)
    {
        m_files.writeFile(AName, AContent);
        return m_files.filePath(AName);
    }
    QStringList Column(const QString &ASql) const { return m_database.Column(ASql); }
    // The stored BodyBinary of a mail as hex, "null" for none.
    static QString BodyHex(int32_t AId)
    {
        // The ID has to be set before Open, since it picks the row to read. A null column gives
        // "null", whereas a value of zero bytes would give an empty string, so the two can be told
        // apart.
        TTemporaryInstance<TMailXchangeFX> query;
        query->Properties()->SetID(AId);
        query->Open();
        const TField *body = query->Properties()->BodyBinary();
        return body->IsNull() ? QStringLiteral("null") : QString::fromLatin1(body->AsBytes().toHex().toUpper());
    }
    // The attachments as "<file name>:<content in hex>", in the order stored.
    static QStringList Attachments()
    {
        TTemporaryInstance<TMailXchangeAttachmentsFX> query;
        // SQL promises no row order without a sort, and the callers compare the list position by
        // position.
        query->SetOrderBySQL(QStringLiteral("ID"));
        query->Open();
        QStringList rows;
        // There is no call to First, so the loop relies on Open leaving the cursor on the first
        // row. Without Next it would not end.
        for (TDataSet *data = query->ActiveDataset(); !data->Eof(); data->Next())
            rows << data->FieldByName("Filename")->AsString() + u':'
                        + QString::fromLatin1(data->FieldByName("AttachmentBinary")->AsBytes().toHex().toUpper());
        return rows;
    }

    // Tests compare whole line lists, so those that store a mail as preparation clear Lines before
    // the call they examine.
    TRecordingLog m_log;
    TempDir m_files;
};

// The text fields hold different values, so two columns swapped while saving would show up in the
// joined row.
TEST_F(MailXchangeStore, StoresTheMailRowWithItsFields)
{
    TOrvantaMailParams mail;
    mail.FromAddress = "desk@hotel.example";
    mail.FromName = "Front desk";
    mail.ToAddress = "guest@example.org";
    mail.CCAddress = "cc@example.org";
    mail.BCCAddress = "bcc@example.org";
    mail.Subject = "Your stay";
    mail.Body = "Welcome";
    // The type is stored as a number: mltReport appears as 5 in the expected row below.
    mail.MailType = TMailType::mltReport;
    mail.ErrorMessage = "none";
    mail.ExeFilename = "/opt/orvanta/Kestrane";
    mail.LoginHotelCustomerNumber = 17;
    mail.LoginUserIDNumber = 23;
    mail.HotelNumber = 99; // not stored
    const int32_t id = TMailXchangeMX::Add(mail);
    ASSERT_GT(id, 0);
    // In plain SQLite '+' adds numbers, so this text relies on the test database accepting the
    // T-SQL way of joining strings. A NULL in one column would make the whole result NULL.
    EXPECT_EQ(Column(QStringLiteral("SELECT FromAddress + '|' + FromName + '|' + ToAddress + '|' + CCAddress "
                                    "+ '|' + BCCAddress + '|' + Subject + '|' + MailType + '|' + ErrorMessage "
                                    "+ '|' + ExeFilename FROM MailXchange")),
              QStringList{"desk@hotel.example|Front desk|guest@example.org|cc@example.org|bcc@example.org|Your stay|5|"
                          "none|/opt/orvanta/Kestrane"});
    EXPECT_EQ(Column(QStringLiteral("SELECT LoginHotelCustomerNumber FROM MailXchange")), QStringList{"17"});
    EXPECT_EQ(Column(QStringLiteral("SELECT LoginUserIDNumber FROM MailXchange")), QStringList{"23"});
    // CASE turns NULL into a word, so a stored 0 could not pass for a missing value.
    EXPECT_EQ(Column(QStringLiteral("SELECT CASE WHEN HotelNumber IS NULL THEN 'null' ELSE 'set' END FROM MailXchange")),
              QStringList{"null"});
    // 07 is the length of "Welcome", and 57 65 6C 63 6F 6D 65 are its letters.
    EXPECT_EQ(BodyHex(id), "0757656C636F6D65");
    EXPECT_EQ(m_log.Lines, (QStringList{"TMailXchangeMX.Add begin", "TMailXchangeMX.Add end"}));
}

// The length goes lowest seven bits first, with the high bit set on a byte when another follows.
// For 200 = 0xC8 the low bits are 0x48, which with 0x80 gives C8, and 200 >> 7 = 1 gives 01, hence
// C801.
TEST_F(MailXchangeStore, BodyIsStoredAsItsUtf8LengthInSevenBitGroupsThenTheBytes)
{
    struct TCase
    {
        QString Body;
        QString Expected; // hex, "null" for no value
    };
    // 127 is the largest length that fits in one prefix byte, and 200 needs two. Empty or blank
    // text gives no value at all, not a zero length.
    const TCase cases[] = {
        {QString(), "null"},
        {QStringLiteral("  \t\n "), "null"},
        {QString(127, u'a'), "7F" + QString("61").repeated(127)},
        {QString(200, u'a'), "C801" + QString("61").repeated(200)},
    };
    for (const TCase &c : cases) {
        TOrvantaMailParams mail;
        mail.Body = c.Body;
        // MailXChangeID is left unset, so every pass inserts a new mail and reads back that one by
        // the ID returned.
        EXPECT_EQ(BodyHex(TMailXchangeMX::Add(mail)), c.Expected) << c.Body.size();
    }

    // 20 000 characters with "æ" (two bytes each in UTF-8) round-trip.
    TOrvantaMailParams mail;
    // 10 000 two-byte characters and 10 000 single ones make 30 000 bytes. Had the length been
    // counted in characters, 20 000 would give the prefix A0 9C 01 instead.
    mail.Body = QString::fromUtf8("\xC3\xA6").repeated(10000) + QString(10000, u'z');
    const QByteArray stored = QByteArray::fromHex(BodyHex(TMailXchangeMX::Add(mail)).toLatin1());
    // 30 000 = 0x7530: 0x30 | 0x80, then 0x7530 >> 7 = 0xEA -> 0x6A | 0x80, then 1.
    ASSERT_EQ(stored.left(3), QByteArray("\xB0\xEA\x01", 3));
    // The prefix takes three bytes here, so the text starts at offset 3.
    EXPECT_EQ(QString::fromUtf8(stored.mid(3)), mail.Body);
    EXPECT_EQ(TMailXchangeFX::BodyBinaryOf(mail.Body), stored);
}

// One list covers four cases: a plain path, a quoted one, a file that does not exist and a
// repeated path. Quotes are stripped, the missing file is passed over without stopping the walk,
// and the repeat adds neither a row nor a link.
TEST_F(MailXchangeStore, StoresEachAttachmentFileOnceUnderItsBareName)
{
    // The length is given because the content holds a zero byte, at which a plain C string would
    // end.
    const QString report = WriteFile("report.pdf", QByteArray("%PDF\0\x01\xFF", 7));
    const QString invoice = WriteFile("invoice.txt", "invoice");
    TOrvantaMailParams mail;
    mail.AttachmentFilenames = report + ",\"" + invoice + "\"," + m_files.filePath("missing.txt") + "," + report;
    const int32_t id = TMailXchangeMX::Add(mail);

    EXPECT_EQ(Attachments(),
              (QStringList{"report.pdf:25504446000" "1FF", "invoice.txt:" + QString(QByteArray("invoice").toHex()).toUpper()}));
    // Two link rows, both for this mail, show that the repeated report was not linked a second
    // time.
    EXPECT_EQ(Column(QStringLiteral("SELECT MailXchangeID FROM MailXchangeXtab ORDER BY MailXchangeAttachmentID")),
              (QStringList{QString::number(id), QString::number(id)}));
    EXPECT_EQ(Column(QStringLiteral("SELECT MailXchangeAttachmentID FROM MailXchangeXtab ORDER BY MailXchangeAttachmentID")),
              (QStringList{"1", "2"}));
    // The log gives the full path although the row keeps the bare name. The missing file leaves no
    // line.
    EXPECT_EQ(m_log.Lines, (QStringList{"TMailXchangeMX.Add begin",
                                        "TMailXchangeMX.Add Added attachment filename \"" + report + "\"",
                                        "TMailXchangeMX.Add Added attachment filename \"" + invoice + "\"",
                                        "TMailXchangeMX.Add Attachment filename \"" + report + "\" already existed in db",
                                        "TMailXchangeMX.Add end"}));
    EXPECT_TRUE(TMailXchangeAttachmentsFX::Exists(TXState::GetDefaultState(), id, "invoice.txt"));
    EXPECT_FALSE(TMailXchangeAttachmentsFX::Exists(TXState::GetDefaultState(), id, "missing.txt"));
    // The lookup is per mail: the same file name under another mail ID is not found.
    EXPECT_FALSE(TMailXchangeAttachmentsFX::Exists(TXState::GetDefaultState(), id + 1, "invoice.txt"));
}

TEST_F(MailXchangeStore, TheWalkEndsAtTheFirstEmptyName)
{
    const QString first = WriteFile("first.txt", "1");
    const QString second = WriteFile("second.txt", "2");
    TOrvantaMailParams mail;
    // Two commas in a row make an empty name, and the walk stops there. second.txt exists but is
    // not stored, unlike a name that follows a missing file, which is still handled.
    mail.AttachmentFilenames = first + ",," + second;
    TMailXchangeMX::Add(mail);
    EXPECT_EQ(Column("SELECT Filename FROM MailXchangeAttachments"), QStringList{"first.txt"});
}

TEST_F(MailXchangeStore, UpdatesAnExistingMailByItsId)
{
    TOrvantaMailParams mail;
    mail.Subject = "first";
    mail.Body = "kept";
    const int32_t id = TMailXchangeMX::Add(mail);
    // With an ID set, Add updates that row and returns the same ID instead of inserting.
    mail.MailXChangeID = id;
    mail.Subject = "second";
    // A blank body encodes to no value. On an update that means the column is left out, not set to
    // null.
    mail.Body = " ";
    EXPECT_EQ(TMailXchangeMX::Add(mail), id);
    EXPECT_EQ(Column("SELECT Subject FROM MailXchange"), QStringList{"second"});
    // 04 is the length of "kept", followed by its four bytes.
    EXPECT_EQ(BodyHex(id), "046B657074"); // an empty body leaves the column as it was
}

// --- updates, deletes and attachments -------------------------------------------------------------------------

TEST_F(MailXchangeStore, AddWithAnIdThatHasNoRowRaisesAndStoresNothing)
{
    // An unknown ID is an error and does not fall back to an insert, so the caller learns that the
    // mail was not saved. The attachment is there to show that no file or link is left behind
    // either.
    TOrvantaMailParams mail;
    mail.MailXChangeID = 42;
    mail.Subject = "lost";
    mail.AttachmentFilenames = WriteFile("a.txt", "a");
    try {
        TMailXchangeMX::Add(mail);
        FAIL() << "no error";
    } catch (const Exception &e) {
        // The message has to name both the table and the ID, so that the failed update can be
        // traced.
        EXPECT_TRUE(e.Message().contains("MailXchange")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("42")) << e.Message().toStdString();
    }
    for (const char *table : {"MailXchange", "MailXchangeAttachments", "MailXchangeXtab"})
        EXPECT_EQ(Column(QStringLiteral("SELECT count(*) FROM ") + table), QStringList{"0"}) << table;
}

TEST_F(MailXchangeStore, AddWithAnExistingIdUpdatesThatRowAndKeepsItsAttachments)
{
    // The rows are planted by SQL with fixed IDs and a stored content of 01, which differs from
    // the file on disk that Add is given.
    m_database.Execute("INSERT INTO MailXchange (ID, Subject) VALUES (42, 'old')");
    m_database.Execute("INSERT INTO MailXchangeAttachments (ID, Filename, AttachmentBinary) VALUES (7, 'a.txt', X'01')");
    m_database.Execute("INSERT INTO MailXchangeXtab (MailXchangeID, MailXchangeAttachmentID) VALUES (42, 7)");
    TOrvantaMailParams mail;
    mail.MailXChangeID = 42;
    mail.Subject = "new";
    mail.AttachmentFilenames = WriteFile("a.txt", "changed");
    EXPECT_EQ(TMailXchangeMX::Add(mail), 42);
    EXPECT_EQ(Column("SELECT ID || ':' || Subject FROM MailXchange"), QStringList{"42:new"});
    // The match is by name and not by content: a.txt is already attached, so the changed file is
    // not read into the row and the old byte stays.
    EXPECT_EQ(Attachments(), QStringList{"a.txt:01"});
    EXPECT_EQ(Column("SELECT count(*) FROM MailXchangeXtab"), QStringList{"1"});
}

TEST_F(MailXchangeStore, NewMailGetsItsCreateTimestampFromTheDatabase)
{
    TManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30, 15), QTimeZone::utc())};
    // Declared after the clock, so it is destroyed first and the clock outlives its use.
    TScopedClock scopedClock{clock};
    const int32_t id = TMailXchangeMX::Add(TOrvantaMailParams());
    // Style 120 writes yyyy-mm-dd hh:mi:ss, which is exactly 19 characters, so the fixed clock
    // time can be compared as text.
    EXPECT_EQ(Column(QStringLiteral("SELECT CONVERT(varchar(19), CreateTimestamp, 120) FROM MailXchange WHERE ID = ")
                     + QString::number(id)),
              QStringList{"2026-03-14 09:30:15"});
}

TEST_F(MailXchangeStore, DeleteRemovesTheMailItsAttachmentsAndLinksOnly)
{
    TOrvantaMailParams mail;
    mail.AttachmentFilenames = WriteFile("a.txt", "a") + u',' + WriteFile("b.txt", "b");
    const int32_t gone = TMailXchangeMX::Add(mail);
    // The same files are stored again for the second mail, since the check for an existing name is
    // per mail. That makes four attachments before the delete.
    const int32_t kept = TMailXchangeMX::Add(mail);
    m_log.Lines.clear();

    TMailXchangeMX::Delete(gone);

    EXPECT_EQ(Column("SELECT ID FROM MailXchange"), QStringList{QString::number(kept)});
    EXPECT_EQ(Column("SELECT DISTINCT MailXchangeID FROM MailXchangeXtab"), QStringList{QString::number(kept)});
    EXPECT_EQ(Column("SELECT count(*) FROM MailXchangeXtab"), QStringList{"2"});
    // This counts attachments that still have a link, and the next check counts the whole table.
    // Both giving 2 means that no attachment is left without a mail.
    EXPECT_EQ(Column("SELECT count(*) FROM MailXchangeAttachments WHERE ID IN (SELECT MailXchangeAttachmentID FROM "
                     "MailXchangeXtab)"),
              QStringList{"2"});
    EXPECT_EQ(Column("SELECT count(*) FROM MailXchangeAttachments"), QStringList{"2"});
    const QString n = QString::number(gone);
    EXPECT_EQ(m_log.Lines, (QStringList{"TMailXchangeMX.Delete begin", "TMailXchangeMX.Delete Deleting MailXchangeID: " + n,
                                        "TMailXchangeMX.Delete Deleted MailXchangeID: " + n,
                                        "TMailXchangeMX.Delete end"}));
}

// The attachments are deleted before the mail row, so a break between the two would lose them
// unless the whole delete is one transaction.
TEST_F(MailXchangeStore, ALostConnectionInDeleteLeavesEveryRow)
{
    TOrvantaMailParams mail;
    mail.AttachmentFilenames = WriteFile("a.txt", "a") + u',' + WriteFile("b.txt", "b");
    const int32_t id = TMailXchangeMX::Add(mail);
    m_log.Lines.clear();
    // The connection breaks at the delete of the mail row, after the attachments went.
    SqliteFaults::Inject(m_database.DatabaseFile(),
                         {SqliteFaultKind::LostConnection, 1, 0, QStringLiteral("TMailXchangeFX.ExecSQLBuild")});
    EXPECT_ANY_THROW(TMailXchangeMX::Delete(id));
    // The fault is lifted before the counts below, which read the same database.
    SqliteFaults::Clear(m_database.DatabaseFile());
    EXPECT_EQ(m_database.Column("SELECT count(*) FROM MailXchange"), QStringList{"1"});
    EXPECT_EQ(m_database.Column("SELECT count(*) FROM MailXchangeAttachments"), QStringList{"2"});
    EXPECT_EQ(m_database.Column("SELECT count(*) FROM MailXchangeXtab"), QStringList{"2"});
    // The end line is logged even when the call raises, while the "Deleted" line appears only
    // after success.
    EXPECT_EQ(m_log.Lines.last(), "TMailXchangeMX.Delete end");
    EXPECT_FALSE(m_log.Lines.join('\n').contains("Deleted MailXchangeID"));
}

TEST_F(MailXchangeStore, AttachmentsAreAddedAndDeletedByName)
{
    TOrvantaMailParams mail;
    mail.AttachmentFilenames = WriteFile("a.txt", "a") + u',' + WriteFile("b.txt", "b");
    const int32_t id = TMailXchangeMX::Add(mail);
    const int32_t other = TMailXchangeMX::Add(mail);

    // Unlike Add, this call does not look for an existing name, so the mail now has two
    // attachments called a.txt.
    const int32_t second = TMailXchangeMX::AddAttachmentFile(id, m_files.filePath("a.txt"));
    EXPECT_GT(second, 0);
    EXPECT_EQ(Column(QStringLiteral("SELECT count(*) FROM MailXchangeXtab x JOIN MailXchangeAttachments a ON a.ID = "
                                    "x.MailXchangeAttachmentID WHERE a.Filename = 'a.txt' AND x.MailXchangeID = ")
                     + QString::number(id)),
              QStringList{"2"});

    // Both copies go in one call. There were three attachments on this mail and two on the other,
    // so 5 - 2 leaves the 3 counted below, and the other mail keeps its own a.txt.
    EXPECT_TRUE(TMailXchangeMX::DeleteAttachmentFile(id, "a.txt"));
    // Names are read through the link table, so an attachment whose link is gone would not be
    // listed.
    const auto namesOf = [this](int32_t AMail) {
        return Column(QStringLiteral("SELECT a.Filename FROM MailXchangeXtab x JOIN MailXchangeAttachments a ON a.ID = "
                                     "x.MailXchangeAttachmentID WHERE x.MailXchangeID = %1 ORDER BY a.Filename")
                          .arg(AMail));
    };
    EXPECT_EQ(namesOf(id), QStringList{"b.txt"});
    EXPECT_EQ(namesOf(other), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(Column("SELECT count(*) FROM MailXchangeAttachments"), QStringList{"3"});
    EXPECT_EQ(Column("SELECT count(*) FROM MailXchangeXtab"), QStringList{"3"});

    // A file that is not there: neither an attachment nor a link (to attachment 0), and 0.
    EXPECT_EQ(TMailXchangeMX::AddAttachmentFile(id, m_files.filePath("missing.txt")), 0);
    EXPECT_EQ(Column("SELECT count(*) FROM MailXchangeAttachments"), QStringList{"3"});
    EXPECT_EQ(Column("SELECT count(*) FROM MailXchangeXtab"), QStringList{"3"});
    EXPECT_EQ(Column("SELECT count(*) FROM MailXchangeXtab WHERE MailXchangeAttachmentID = 0"), QStringList{"0"});
}

TEST_F(MailXchangeStore, GetAttachmentsCopiesTheStoredBytes)
{
    // The zero byte, the 0xFF and the line break would be damaged if the content were handled as
    // text anywhere on the way.
    const QByteArray bytes("%PDF\0\x01\xFF\r\n", 9);
    TOrvantaMailParams mail;
    mail.AttachmentFilenames = WriteFile("r.pdf", bytes) + u',' + WriteFile("t.txt", "t");
    const int32_t id = TMailXchangeMX::Add(mail);
    // A second mail with the same files makes four attachments in the table, and the copy must
    // hold just the first mail's two.
    TMailXchangeMX::Add(mail);

    // A null target is accepted: the call has to return without raising.
    TMailXchangeMX::GetAttachments(id, nullptr);
    TClientDataSet copy;
    TMailXchangeMX::GetAttachments(id, &copy);
    ASSERT_TRUE(copy.Active());
    EXPECT_EQ(copy.RecordCount(), 2);
    QStringList rows;
    // First puts the cursor at the start, wherever the copying left it.
    for (copy.First(); !copy.Eof(); copy.Next())
        rows << copy.FieldByName("ID")->AsString() + u':' + copy.FieldByName("Filename")->AsString() + u':'
                    + QString::fromLatin1(copy.FieldByName("AttachmentBinary")->AsBytes().toHex());
    EXPECT_EQ(rows, (QStringList{"1:r.pdf:" + QString::fromLatin1(bytes.toHex()),
                                 "2:t.txt:" + QString::fromLatin1(QByteArray("t").toHex())}));
}

TEST_F(MailXchangeStore, SaveAttachmentFileWritesOnlyAPlainNameInsideThePath)
{
    const QByteArray bytes("\0\x01\xFFpdf", 6);
    TOrvantaMailParams mail;
    mail.AttachmentFilenames = WriteFile("r.pdf", bytes);
    const int32_t id = TMailXchangeMX::Add(mail);
    TempDir out;
    // Two folder levels give "../x" somewhere to land inside the temporary folder, where the
    // checks at the end can see it. The slash at the end is needed because the test appends file
    // names directly.
    const QString path = out.filePath("one/two") + u'/';

    EXPECT_TRUE(TMailXchangeMX::SaveAttachmentFile(id, path, "r.pdf"));
    QFile saved(path + "r.pdf");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes);

    // A name this mail does not have gives false, and no empty file is left behind. An empty path,
    // in contrast, raises.
    EXPECT_FALSE(TMailXchangeMX::SaveAttachmentFile(id, path, "other.pdf"));
    EXPECT_FALSE(QFile::exists(path + "other.pdf"));
    EXPECT_THROW(TMailXchangeMX::SaveAttachmentFile(id, QString(), "r.pdf"), EInOutError);

    // Names from other programs never leave the folder.
    m_database.Execute("UPDATE MailXchangeAttachments SET Filename = '../x'");
    for (const QString &name : {QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("."), QString(),
                                QStringLiteral("a/x"), QStringLiteral("a\\x")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(TMailXchangeAttachmentsFX::SaveAttachmentFile(TXState::GetDefaultState(), id, path, name));
    }
    // From "one/two/" the name "../x" would end up as "one/x".
    EXPECT_FALSE(QFile::exists(out.filePath("one/x")));
    EXPECT_EQ(QDir(out.filePath("one")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"two"});
}

TEST_F(MailXchangeStore, AttachmentSelectTexts)
{
    const QString base = QStringList{"SELECT MailXchangeAttachments.*", "FROM MailXchangeAttachments (NOLOCK)",
                                     "INNER JOIN MailXchangeXtab (NOLOCK) ON MailXchangeXtab.MailXchangeAttachmentID = "
                                     "MailXchangeAttachments.ID",
                                     "INNER JOIN MailXchange (NOLOCK) ON MailXchange.ID = MailXchangeXtab.MailXchangeID",
                                     "WHERE MailXchange.ID = 42"}
                             .join("\r\n");
    // Each case builds its select on a fresh query object, and only the text is compared; the
    // query is not opened.
    const struct
    {
        const char *name;
        std::function<void(TMailXchangeAttachmentsFX &)> select;
        QString expected;
    } cases[] = {
        {"SelectForAttachments", [](TMailXchangeAttachmentsFX &q) { q.SelectForAttachments(42); }, base},
        {"SelectForAttachmentsFilename", [](TMailXchangeAttachmentsFX &q) { q.SelectForAttachmentsFilename(42, "a'b"); },
         base + "\r\nAND MailXchangeAttachments.Filename = :Filename"},
    };
    // The file name goes in as the parameter :Filename, so the quote in a'b does not reach the SQL
    // text. The mail ID, a number, is written into it directly.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTemporaryInstance<TMailXchangeAttachmentsFX> query;
        c.select(*query);
        // Both texts start with the SelectForAttachments mark, because the select by file name
        // extends the plain one with a further condition.
        EXPECT_EQ(query->SelectSQL().Text().trimmed(),
                  QStringLiteral("/*TMailXchangeAttachmentsFX.SelectForAttachments*/") + c.expected)
            << query->SelectSQL().Text().toStdString();
    }
}

// The table list is handed over in the constructor, so a database that lacks one table needs a
// fixture of its own.
class MailXchangeStoreWithoutLinks : public TestDatabaseFixture
{
protected:
    // Without the link table, linking the first stored attachment fails.
    MailXchangeStoreWithoutLinks() : TestDatabaseFixture({"MailXchange", "MailXchangeAttachments"}) {}
    TRecordingLog m_log;
    TempDir m_files;
};

TEST_F(MailXchangeStoreWithoutLinks, AFailureAfterTheFirstAttachmentRollsEverythingBack)
{
    m_files.writeFile("a.txt", "a");
    TOrvantaMailParams mail;
    mail.Subject = "rolled back";
    mail.AttachmentFilenames = m_files.filePath("a.txt");
    // The failing link is written after the mail and attachment rows, so the zero counts below
    // show that one transaction covers all three steps.
    EXPECT_ANY_THROW(TMailXchangeMX::Add(mail));
    EXPECT_EQ(m_database.Column("SELECT count(*) FROM MailXchange"), QStringList{"0"});
    EXPECT_EQ(m_database.Column("SELECT count(*) FROM MailXchangeAttachments"), QStringList{"0"});
    // The end line still comes last when the exception leaves Add.
    EXPECT_EQ(m_log.Lines.last(), "TMailXchangeMX.Add end");
}

} // namespace
