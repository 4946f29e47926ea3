// The ready-made mails of the mail helpers: the status-bar information body and the
// capture-fail notice, through the mail sender over the recording transport.
#include "MaillogTestFixture.h"

#include "mail/MailCL.h"
#include "mail/MailSend.h"
#include "mail/RecordingSmtpTransport.h"

#include "business/CustomerFX.h"

namespace {

using namespace MailLogTest;

// A break goes before each later panel once the body has text, even if the panel is empty: "A",
// "", "C" gives two breaks between A and C. The break before the printer line does not depend on
// this, so format 2 without panels starts with one.
TEST(StatusBarInfoBody, JoinsThePanelsByTheFormatsLineBreak)
{
    const struct
    {
        QStringList Panels;
        int Format;
        QString Body;
    } cases[] = {
        {{"A", "", "C"}, 1, "A<br><br>C<br>Windows Default Printer: P1"},
        {{"A", "", "C"}, 0, "A\r\n\r\nC\r\nWindows Default Printer: P1"},
        // No line break while the body is still empty.
        {{"", "B"}, 1, "B<br>Windows Default Printer: P1"},
        {{}, 2, "\r\nWindows Default Printer: P1"},
        {{"A", "B"}, 3, "ABWindows Default Printer: P1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TMailCL::StatusBarInfoBody(c.Panels, c.Format, QStringLiteral("P1")), c.Body)
            << c.Panels.join(u'|').toStdString() << " format " << c.Format;
}

// The notice goes to hsMailToCheckout by the unattended account; nobody is signed in.
class CaptureFailMailTest : public MailSenderFixture
{
protected:
    // Sets the unattended account but no recipient; each test that expects a mail adds
    // hsMailToCheckout itself.
    CaptureFailMailTest()
    {
        Settings({{TSetting::hsMAPIFormat, "0"}, {TSetting::hsHostNonGUI, "smtp.nogui.example"},
                  {TSetting::hsSMTPPortNonGUI, "25"}, {TSetting::hsEmailFromNonGUI, "night@hotel.example"}});
    }

    // The first MIME part of the send with this index, read as UTF-8. A send that does not exist
    // gives an empty text instead of a crash, because value() falls back to a default entry.
    QString SentBody(int AIndex) const
    {
        const QList<TPart> parts = Parts(m_smtp.Sends().value(AIndex).Params.Message);
        return parts.isEmpty() ? QString() : QString::fromUtf8(parts.first().Bytes);
    }
    // The process log's lines from this notice alone, picked by the prefix that
    // SendCaptureFailMail writes, so other log lines do not disturb the comparisons.
    QStringList CaptureLogLines() const
    {
        QStringList lines;
        for (const QString &line : m_log.Lines)
            if (line.startsWith(QStringLiteral("TCommonSchedulerTask.SendCaptureFailMail")))
                lines << line;
        return lines;
    }

    // Records the sends in place of a real server and can be given an error to answer with.
    TSmtpRecorder m_smtp;
};

// The recipient setting is missing, so nothing is sent, and neither the process log nor the mail
// log gets an entry.
TEST_F(CaptureFailMailTest, NoRecipientSendsAndLogsNothing)
{
    TMailCL::SendCaptureFailMail(55, 2, 1001, 7, QStringLiteral("declined"));
    EXPECT_EQ(m_smtp.Count(), 0);
    EXPECT_EQ(CaptureLogLines(), QStringList());
    EXPECT_TRUE(Rows().isEmpty());
}

// The arguments are the two parts of the reservation reference, the hotel's customer number, the
// error number and its text: 55, 2, 1001, 7 becomes "55/2" and "7 - declined".
TEST_F(CaptureFailMailTest, TheNoticeNamesTheSharedHotelAndGoesUnattendedWithNobodySignedIn)
{
    Settings({{TSetting::hsMailToCheckout, "checkout@hotel.example"}});
    TMailCL::SendCaptureFailMail(55, 2, 1001, 7, QStringLiteral("declined"));
    TMailCL::SendCaptureFailMail(56, 1, 4712, 8, QStringLiteral("expired"));

    ASSERT_EQ(m_smtp.Count(), 2);
    const TRecordedSmtpSend first = m_smtp.Sends().first();
    EXPECT_EQ(first.Params.Host, "smtp.nogui.example");
    EXPECT_EQ(first.Params.Recipients, QStringList{"checkout@hotel.example"});
    EXPECT_TRUE(HeaderBlock(first.Params.Message).contains("Subject: Digital capture payment notification\r\n"));
    EXPECT_EQ(SentBody(0), "On hotel Demo Hotel North at capture payment of reservation with reference 55/2 \r\n\r\n"
                           "following problem occured: 7 - declined");
    // A hotel that is not shared has no name.
    EXPECT_EQ(SentBody(1), "On hotel  at capture payment of reservation with reference 56/1 \r\n\r\n"
                           "following problem occured: 8 - expired");

    // Both notices are in the mail log; the user number is 0 because nobody is signed in.
    const QList<TRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["Result"], "SUCCESS");
    EXPECT_EQ(rows[0]["MailType"], "9");
    EXPECT_EQ(rows[0]["UserIDNumber"], "0");
    EXPECT_EQ(CaptureLogLines(), QStringList());
}

// Filling the text with chained arg() calls would replace markers inside values already inserted.
// The name and the error carry such markers to show that they arrive unchanged.
TEST_F(CaptureFailMailTest, PlaceMarkersInTheHotelsNameAndTheErrorStayAsTheyAre)
{
    Settings({{TSetting::hsMailToCheckout, "checkout@hotel.example"}});
    m_database.Execute("UPDATE Customer SET LASTNAME = 'Hotel %2 & %3 %1' WHERE CustomerNumber = 1001");
    // Reset before the send so that the changed name is read, and again after it so that the name
    // does not reach later tests.
    TCustomerFX::ResetSharedHotels();
    TMailCL::SendCaptureFailMail(55, 2, 1001, 7, QStringLiteral("card %1 declined %2"));
    TCustomerFX::ResetSharedHotels();

    ASSERT_EQ(m_smtp.Count(), 1);
    EXPECT_EQ(SentBody(0), "On hotel Hotel %2 & %3 %1 at capture payment of reservation with reference 55/2 "
                           "\r\n\r\nfollowing problem occured: 7 - card %1 declined %2");
}

// Neither a refusal by the server nor a failing settings read may reach the caller; each leaves
// one line in the process log.
TEST_F(CaptureFailMailTest, ARefusedSendAndAFailingReadGoToTheProcessLogOnly)
{
    Settings({{TSetting::hsMailToCheckout, "checkout@hotel.example"}});
    m_smtp.ScriptError(TSmtpErrorKind::sekRefused, QStringLiteral("550 no such mailbox"));
    TMailCL::SendCaptureFailMail(55, 2, 1001, 7, QStringLiteral("declined"));
    ASSERT_EQ(CaptureLogLines().size(), 1);
    EXPECT_TRUE(CaptureLogLines().first().contains(QStringLiteral("550 no such mailbox")));

    // Emptied so that the second check sees only the line of the failing read.
    m_log.Lines.clear();
    m_settings.Failing = TSetting::hsMailToCheckout;
    EXPECT_NO_THROW(TMailCL::SendCaptureFailMail(55, 2, 1001, 7, QStringLiteral("declined")));
    EXPECT_EQ(CaptureLogLines(),
              QStringList{"TCommonSchedulerTask.SendCaptureFailMail ErrorMsg;ExcMsg=;The settings store is gone."});
}

} // namespace
