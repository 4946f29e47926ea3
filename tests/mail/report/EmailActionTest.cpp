/*
 * Checks that mailing a report exports it to a file, hands that file to the installed mail road
 * and passes the road's answer back. The fixture installs two process-wide hooks, a recording mail
 * road and a scripted print dialog, and removes both when it ends. Tests call Mail() and then look
 * at what the road was given, what the dialog was offered and which files exist. Cases in a loop
 * share these records and the report's data, so they are cleared and rewound after each case.
 */
#include "mail/report/EmailAction.h"

#include "mail/report/ReportFixture.h"
#include "mail/report/SheetReader.h"
#include "mail/report/ui/ScriptedDialog.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The mail road records what it was handed and answers as told.
class EmailActionTest : public ::testing::Test
{
protected:
    EmailActionTest()
    {
        // The callback captures this, so it must not stay installed longer than the fixture lives;
        // the destructor takes it out.
        TppEmailAction::SetMailRoad([this](QString &AErrorMsg, const TppMailMessage &AMessage) {
            Mailed.push_back(AMessage);
            // Looked up during the call, because the attachment has to exist at the moment the
            // road gets it.
            AttachmentExisted.push_back(QFile::exists(AMessage.AttachmentFileNames));
            AErrorMsg = RoadError;
            return RoadAnswer;
        });
        auto dialog = std::make_unique<ScriptedDialog>();
        // The raw pointer is kept before ownership moves to Install, so that tests can still
        // script the dialog.
        Dialog = dialog.get();
        TppCustomPrintDialog::Install(std::move(dialog));
        // Values unlike those the action needs for its export, so a setting that is not put back
        // shows up in ExpectProducerUnchanged().
        fixture.report->SetDeviceType(QStringLiteral("Printer"));
        fixture.report->SetTextFileName(QStringLiteral("kept.pdf"));
    }
    ~EmailActionTest() override
    {
        TppEmailAction::SetMailRoad(nullptr);
        TppCustomPrintDialog::Install(nullptr);
    }

    bool Mail(const QString &AFile, bool AShowPrintDialog)
    {
        TppMailMessage message;
        message.Subject = QStringLiteral("Guests");
        message.ToAddress = QStringLiteral("desk@example.org");
        return TppEmailAction::Execute(*fixture.report, AFile, message, AShowPrintDialog, Error);
    }

    // The producer's own settings are back after the action.
    void ExpectProducerUnchanged()
    {
        EXPECT_EQ(fixture.report->DeviceType(), "Printer");
        EXPECT_EQ(fixture.report->TextFileName(), "kept.pdf");
        EXPECT_FALSE(fixture.report->ShowPrintDialog());
    }

    ReportFixture fixture;
    TempDir dir;
    ScriptedDialog *Dialog = nullptr;
    std::vector<TppMailMessage> Mailed;
    std::vector<bool> AttachmentExisted;
    QString RoadError;
    bool RoadAnswer = true;
    QString Error;
};

// A sheet asked for under ".xls" is written and mailed under ".xlsx" (its format); nothing is
// written under the ".xls" name.
TEST_F(EmailActionTest, TheExtensionChoosesTheDevice)
{
    const struct
    {
        const char *name;
        bool sheet;
        const char *written;
    } cases[] = {{"report.pdf", false, "report.pdf"},
                 {"report.PDF", false, "report.PDF"},
                 {"report.xls", true, "report.xlsx"},
                 {"report.XLS", true, "report.xlsx"},
                 {"report.xlsx", true, "report.xlsx"}};
    for (const auto &c : cases) {
        const QString file = dir.filePath(c.written);
        EXPECT_TRUE(Mail(dir.filePath(c.name), false)) << c.name;
        ASSERT_EQ(Mailed.size(), 1u) << c.name;
        EXPECT_EQ(Mailed[0].AttachmentFileNames, file);
        EXPECT_EQ(Mailed[0].Subject, "Guests");
        EXPECT_TRUE(AttachmentExisted[0]);
        // Reads the content back, because the file name alone would not show which device wrote
        // it.
        if (c.sheet) {
            const Sheet sheet = Sheet::Read(file);
            const SheetCell *title = sheet.At(1, 1);
            ASSERT_NE(title, nullptr) << c.name;
            EXPECT_EQ(title->Value, "Guest list") << c.name;
        } else
            EXPECT_EQ(ReportFixture::PdfPages(file), 3) << c.name;
        if (QString::fromLatin1(c.name) != QString::fromLatin1(c.written)) {
            EXPECT_FALSE(QFile::exists(dir.filePath(c.name))) << c.name;
        }
        ExpectProducerUnchanged();
        // Three rows write the same report.xlsx, so a leftover file would hide an export that
        // wrote nothing.
        QFile::remove(file);
        Mailed.clear();
        AttachmentExisted.clear();
        fixture.data.First();
    }
}

TEST_F(EmailActionTest, AnyOtherExtensionOrNoRoadIsAnErrorBeforeExporting)
{
    for (const char *name : {"report.txt", "report", "report.csv"}) {
        const QString file = dir.filePath(name);
        // A wrong extension is reported by an exception, not by a false return, and MessageOf
        // hands back its text.
        EXPECT_TRUE(MessageOf([&] { Mail(file, false); }).contains("cannot be mailed")) << name;
        EXPECT_FALSE(QFile::exists(file));
    }
    TppEmailAction::SetMailRoad(nullptr);
    const QString file = dir.filePath("report.pdf");
    EXPECT_EQ(MessageOf([&] { Mail(file, false); }), "Reports cannot be mailed: no mail road is installed");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(Mailed.empty());
}

TEST_F(EmailActionTest, ThePrintDialogOffersOnlyTheFileDeviceAndCancelMailsNothing)
{
    const struct
    {
        const char *name;
        const char *device;
    } cases[] = {{"report.pdf", "PDFFile"}, {"report.xlsx", "ExcelFile"}};
    for (const auto &c : cases) {
        const QString file = dir.filePath(c.name);
        // Cancel comes first, while no file exists yet, so the checks below can show that nothing
        // was exported.
        Dialog->Accept = false;
        EXPECT_FALSE(Mail(file, true));
        EXPECT_EQ(Dialog->Offered.DeviceType, c.device);
        EXPECT_EQ(Dialog->Offered.FileDevices, QStringList{c.device});
        EXPECT_EQ(Dialog->Offered.TextFileName, file);
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(Mailed.empty());

        Dialog->Accept = true;
        // Answering with the offered settings stands for a user who accepts the dialog unchanged.
        Dialog->Answer = Dialog->Offered;
        EXPECT_TRUE(Mail(file, true));
        EXPECT_TRUE(QFile::exists(file));
        ASSERT_EQ(Mailed.size(), 1u);
        ExpectProducerUnchanged();
        Mailed.clear();
        fixture.data.First();
    }
}

TEST_F(EmailActionTest, TheRoadsAnswerAndErrorComeBack)
{
    // The road refuses after a normal export, and both its false and its text must reach the
    // caller unaltered.
    RoadAnswer = false;
    RoadError = QStringLiteral("Error sending mail. Attachment does not exists!");
    EXPECT_FALSE(Mail(dir.filePath("report.pdf"), false));
    EXPECT_EQ(Error, RoadError);
}

} // namespace
