#include "mail/MailXchangeAttachmentFX.h"
#include "mail/MailXchangeFX.h"
#include "mail/MailXchangeMX.h"

#include "services/RecordingLog.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class MailXchangeStore : public TestDatabaseFixture
{
protected:
    MailXchangeStore() : TestDatabaseFixture({"MailXchange", "MailXchangeAttachments", "MailXchangeXtab"}) {}

    QString WriteFile(const QString &AName, const QByteArray &AContent)
    {
        m_files.writeFile(AName, AContent);
        return m_files.filePath(AName);
    }
    QStringList Column(const QString &ASql) const { return m_database.Column(ASql); }
    // The stored BodyBinary of a mail as hex, "null" for none.
    static QString BodyHex(int32_t AId)
    {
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
        query->SetOrderBySQL(QStringLiteral("ID"));
        query->Open();
        QStringList rows;
        for (TDataSet *data = query->ActiveDataset(); !data->Eof(); data->Next())
            rows << data->FieldByName("Filename")->AsString() + u':'
                        + QString::fromLatin1(data->FieldByName("AttachmentBinary")->AsBytes().toHex().toUpper());
        return rows;
    }

    TRecordingLog m_log;
    TempDir m_files;
};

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
    mail.MailType = TMailType::mltReport;
    mail.ErrorMessage = "none";
    mail.ExeFilename = "/opt/orvanta/Kestrane";
    mail.LoginHotelCustomerNumber = 17;
    mail.LoginUserIDNumber = 23;
    mail.HotelNumber = 99; // not stored
    const int32_t id = TMailXchangeMX::Add(mail);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Column(QStringLiteral("SELECT FromAddress + '|' + FromName + '|' + ToAddress + '|' + CCAddress "
                                    "+ '|' + BCCAddress + '|' + Subject + '|' + MailType + '|' + ErrorMessage "
                                    "+ '|' + ExeFilename FROM MailXchange")),
              QStringList{"desk@hotel.example|Front desk|guest@example.org|cc@example.org|bcc@example.org|Your stay|5|"
                          "none|/opt/orvanta/Kestrane"});
    EXPECT_EQ(Column(QStringLiteral("SELECT LoginHotelCustomerNumber FROM MailXchange")), QStringList{"17"});
    EXPECT_EQ(Column(QStringLiteral("SELECT LoginUserIDNumber FROM MailXchange")), QStringList{"23"});
    EXPECT_EQ(Column(QStringLiteral("SELECT CASE WHEN HotelNumber IS NULL THEN 'null' ELSE 'set' END FROM MailXchange")),
              QStringList{"null"});
    EXPECT_EQ(BodyHex(id), "0757656C636F6D65");
    EXPECT_EQ(m_log.Lines, (QStringList{"TMailXchangeMX.Add begin", "TMailXchangeMX.Add end"}));
}

TEST_F(MailXchangeStore, BodyIsStoredAsItsUtf8LengthInSevenBitGroupsThenTheBytes)
{
    struct TCase
    {
        QString Body;
        QString Expected; // hex, "null" for no value
    };
    const TCase cases[] = {
        {QString(), "null"},
        {QStringLiteral("  \t\n "), "null"},
        {QString(127, u'a'), "7F" + QString("61").repeated(127)},
        {QString(200, u'a'), "C801" + QString("61").repeated(200)},
    };
    for (const TCase &c : cases) {
        TOrvantaMailParams mail;
        mail.Body = c.Body;
        EXPECT_EQ(BodyHex(TMailXchangeMX::Add(mail)), c.Expected) << c.Body.size();
    }

    // 20 000 characters with "æ" (two bytes each in UTF-8) round-trip.
    TOrvantaMailParams mail;
    mail.Body = QString::fromUtf8("\xC3\xA6").repeated(10000) + QString(10000, u'z');
    const QByteArray stored = QByteArray::fromHex(BodyHex(TMailXchangeMX::Add(mail)).toLatin1());
    // 30 000 = 0x7530: 0x30 | 0x80, then 0x7530 >> 7 = 0xEA -> 0x6A | 0x80, then 1.
    ASSERT_EQ(stored.left(3), QByteArray("\xB0\xEA\x01", 3));
    EXPECT_EQ(QString::fromUtf8(stored.mid(3)), mail.Body);
    EXPECT_EQ(TMailXchangeFX::BodyBinaryOf(mail.Body), stored);
}

TEST_F(MailXchangeStore, StoresEachAttachmentFileOnceUnderItsBareName)
{
    const QString report = WriteFile("report.pdf", QByteArray("%PDF\0\x01\xFF", 7));
    const QString invoice = WriteFile("invoice.txt", "invoice");
    TOrvantaMailParams mail;
    mail.AttachmentFilenames = report + ",\"" + invoice + "\"," + m_files.filePath("missing.txt") + "," + report;
    const int32_t id = TMailXchangeMX::Add(mail);

    EXPECT_EQ(Attachments(),
              (QStringList{"report.pdf:25504446000" "1FF", "invoice.txt:" + QString(QByteArray("invoice").toHex()).toUpper()}));
    EXPECT_EQ(Column(QStringLiteral("SELECT MailXchangeID FROM MailXchangeXtab ORDER BY MailXchangeAttachmentID")),
              (QStringList{QString::number(id), QString::number(id)}));
    EXPECT_EQ(Column(QStringLiteral("SELECT MailXchangeAttachmentID FROM MailXchangeXtab ORDER BY MailXchangeAttachmentID")),
              (QStringList{"1", "2"}));
    EXPECT_EQ(m_log.Lines, (QStringList{"TMailXchangeMX.Add begin",
                                        "TMailXchangeMX.Add Added attachment filename \"" + report + "\"",
                                        "TMailXchangeMX.Add Added attachment filename \"" + invoice + "\"",
                                        "TMailXchangeMX.Add Attachment filename \"" + report + "\" already existed in db",
                                        "TMailXchangeMX.Add end"}));
    EXPECT_TRUE(TMailXchangeAttachmentsFX::Exists(TXState::GetDefaultState(), id, "invoice.txt"));
    EXPECT_FALSE(TMailXchangeAttachmentsFX::Exists(TXState::GetDefaultState(), id, "missing.txt"));
    EXPECT_FALSE(TMailXchangeAttachmentsFX::Exists(TXState::GetDefaultState(), id + 1, "invoice.txt"));
}

TEST_F(MailXchangeStore, TheWalkEndsAtTheFirstEmptyName)
{
    const QString first = WriteFile("first.txt", "1");
    const QString second = WriteFile("second.txt", "2");
    TOrvantaMailParams mail;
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
    mail.MailXChangeID = id;
    mail.Subject = "second";
    mail.Body = " ";
    EXPECT_EQ(TMailXchangeMX::Add(mail), id);
    EXPECT_EQ(Column("SELECT Subject FROM MailXchange"), QStringList{"second"});
    EXPECT_EQ(BodyHex(id), "046B657074"); // an empty body leaves the column as it was
}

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
    EXPECT_ANY_THROW(TMailXchangeMX::Add(mail));
    EXPECT_EQ(m_database.Column("SELECT count(*) FROM MailXchange"), QStringList{"0"});
    EXPECT_EQ(m_database.Column("SELECT count(*) FROM MailXchangeAttachments"), QStringList{"0"});
    EXPECT_EQ(m_log.Lines.last(), "TMailXchangeMX.Add end");
}

} // namespace
