/*
 * Mails reports with TReportBuilderComponent::Email and follows the whole way: the settings are
 * filled from the report, the report is exported to a file, the file is handed to the mail road,
 * and the export is deleted. The mail road is a function that returns whether it handed the mail
 * on and gives an error text if not. Most tests install one that records its messages; the last
 * two run the installed report mail against a fake desktop client. Settings, message boxes and
 * print dialog come from the base fixture, and their answers are set before Email is called.
 */
#include "tests/mail/ui/ReportGlueFixture.h"

#include "mail/report/EmailAction.h"
#include "mail/ui/ReportMail.h"
#include "mail/ui/Units.h"

#include "tests/mail/FakeDesktopClient.h"
#include "tests/services/login/LoginFixture.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/QStringPrinter.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// A component of the class that owns a bill's report.
class TBillReportComponent : public TComponent
{
    ORVANTA_CLASS(TBillReportComponent)
public:
    using TComponent::TComponent;
};

// Anna is signed in at hotel 1 (customer 1001); the mail road records what it is handed.
class EmailTest : public ReportGlueTestOn<LoginTest::LoginFixture>
{
protected:
    EmailTest()
    {
        // An EXPECT, because googletest's ASSERT macros cannot be used in a constructor.
        EXPECT_EQ(Login()->Login(TKestraneAreaFunctions::afExecBooking, "ANNA", LoginTest::Password("ANNA"),
                                 LoginTest::DepPlain, 1, 0, false),
                  TLoginError::erNone);
        // Whether the attachment exists has to be noted during the call, since Email deletes the
        // file afterwards. An empty RoadError makes the road succeed.
        TppEmailAction::SetMailRoad([this](QString &AErrorMsg, const TppMailMessage &AMessage) {
            Mailed.push_back(AMessage);
            AttachmentExisted.push_back(QFile::exists(AMessage.AttachmentFileNames));
            AErrorMsg = RoadError;
            return RoadError.isEmpty();
        });
        Exports = Dir.filePath("exports");
        QDir().mkpath(Exports);
        TReportMailSettings &settings = Settings();
        settings.ExportFolder = Exports;
        settings.ExportExtension = QStringLiteral(".pdf");
        settings.SenderName = QStringLiteral("Front desk");
        settings.SenderAddress = QStringLiteral("desk@hotel.example");
        settings.Body = QStringLiteral("Please find the report attached.");
        // Subject and recipient start with old values, so a test can see that Email replaces or
        // empties them.
        settings.Subject = QStringLiteral("old subject");
        settings.Recipient = QStringLiteral("old@example.org");
        Fixture.report->SetShowPrintDialog(false);
        PrintDialog->Accept = true;
    }
    // The recording road refers to this fixture and is installed through a static function, so it
    // must be gone before the fixture is.
    ~EmailTest() override { TppEmailAction::SetMailRoad(nullptr); }

    // The print dialog says OK to what it is offered.
    void AcceptOffered()
    {
        PrintDialog->Accept = true;
        PrintDialog->Answer.DeviceType = QStringLiteral("PDFFile");
    }

    ReportFixture Fixture;
    QString Exports;
    // The road adds to both lists in one call, so equal indexes mean the same mail until a test
    // clears one of them, as the bill test does with Mailed.
    std::vector<TppMailMessage> Mailed;
    std::vector<bool> AttachmentExisted;
    QString RoadError; // what the mail road answers; empty: it handed the mail on
};

TEST_F(EmailTest, WithoutSettingsItRaisesAndWithoutProducerItDoesNothing)
{
    // Takes the settings object away. The check for it comes as an exception and not as a message
    // box.
    TReportMailSettings::SetInstance(nullptr);
    EXPECT_EQ(MessageOf([&] { TReportBuilderComponent::Email(Fixture.report.get()); }),
              "TReportBuilderComponent.Email: Needed global object not assigned!");
    // Called for its effect: it puts a settings object in place again, so the next call gets past
    // that check and meets the missing producer.
    Settings();
    TReportBuilderComponent::Email(nullptr);
    EXPECT_TRUE(Mailed.empty());
    EXPECT_EQ(PrintDialog->Shown, 0);
}

TEST_F(EmailTest, ANoMailMessageIsShownAndNothingIsExported)
{
    Settings().NoMailMessage = QStringLiteral("Mail is switched off on this terminal.");
    // The answer is prepared first because the box opens in the middle of Email.
    Dialogs.AnswerMessageBox(mrOk);
    TReportBuilderComponent::Email(Fixture.report.get());
    ASSERT_EQ(Dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(Dialogs.MessageBoxes[0].Text, "Mail is switched off on this terminal.");
    EXPECT_TRUE(Mailed.empty());
    EXPECT_EQ(PrintDialog->Shown, 0);
    EXPECT_TRUE(QDir(Exports).isEmpty());
}

TEST_F(EmailTest, TheReportIsExportedNamedAndHandedToTheMailRoad)
{
    // Blanks at both ends, a colon and a slash show the difference between the subject, which is
    // mailed unchanged, and the file name, which is cleaned.
    Fixture.report->EmailSettings().Subject = QStringLiteral("  Q1: sales/EU ");
    Fixture.report->EmailSettings().Recipients = {QStringLiteral("sales@example.org")};
    TReportBuilderComponent::Email(Fixture.report.get());

    // The blanks at the ends go, ':' and '/' become '_', and 1 and the extension are added: "  Q1:
    // sales/EU " gives "Q1_ sales_EU", then "Q1_ sales_EU1.pdf".
    const QString exportFile = Exports + "/Q1_ sales_EU1.pdf";
    EXPECT_EQ(Settings().ExportFileName(), exportFile);
    EXPECT_EQ(Settings().Subject, "  Q1: sales/EU ");
    EXPECT_EQ(Settings().Recipient, "sales@example.org");
    // Any report but a bill is mailed with the print dialog, which offers only the PDF file.
    EXPECT_EQ(PrintDialog->Shown, 1);
    // The device follows from the export extension: ".pdf" allows just the PDF file, ".xlsx" just
    // the Excel file.
    EXPECT_EQ(PrintDialog->Offered.FileDevices, QStringList{"PDFFile"});
    // The dialog was switched on for the mail alone, and the report's own setting is back
    // afterwards.
    EXPECT_FALSE(Fixture.report->ShowPrintDialog());

    ASSERT_EQ(Mailed.size(), 1u);
    const TppMailMessage &mail = Mailed[0];
    EXPECT_EQ(mail.AttachmentFileNames, exportFile);
    EXPECT_TRUE(AttachmentExisted[0]);
    EXPECT_EQ(mail.FromName, "Front desk");
    EXPECT_EQ(mail.FromAddress, "desk@hotel.example");
    EXPECT_EQ(mail.ToAddress, "sales@example.org");
    EXPECT_EQ(mail.Subject, "  Q1: sales/EU ");
    EXPECT_EQ(mail.Body, "Please find the report attached.");
    EXPECT_EQ(mail.BccAddress, QString());
    EXPECT_EQ(mail.HotelCustomerNumber, 1001);
    EXPECT_EQ(mail.MailType, TppMailType::mltReport);
    EXPECT_TRUE(mail.ShowDialog);
    EXPECT_EQ(mail.SaveItemIn, 1);
    EXPECT_EQ(mail.TextFormat, TppMailBodyFormat::fmtPlainText);
    EXPECT_FALSE(QFile::exists(exportFile)) << "deleted once the mail is handed on";
}

TEST_F(EmailTest, WithoutSubjectTheRecipientIsEmptiedAndTheNameIsTheReports)
{
    // The old subject is cleared and this test gives the report none, so the file takes the
    // report's name: "ppGuestList", then 1 and the extension.
    Settings().Subject = QString();
    Settings().ExportExtension = QStringLiteral(".xlsx");
    TReportBuilderComponent::Email(Fixture.report.get());
    ASSERT_EQ(Mailed.size(), 1u);
    EXPECT_EQ(Mailed[0].AttachmentFileNames, Exports + "/ppGuestList1.xlsx");
    // The old recipient must not receive this report, so it is emptied and not kept.
    EXPECT_EQ(Mailed[0].ToAddress, QString());
    EXPECT_EQ(PrintDialog->Offered.FileDevices, QStringList{"ExcelFile"});
}

// A sheet asked for under ".xls" is exported, mailed and removed under ".xlsx", its format's
// name; nothing is left under either name.
TEST_F(EmailTest, ASheetIsMailedUnderItsXlsxName)
{
    Settings().Subject = QString();
    Settings().ExportExtension = QStringLiteral(".xls");
    PrintDialog->Answer.DeviceType = QStringLiteral("ExcelFile");
    PrintDialog->Answer.TextFileName = Exports + "/ppGuestList1.xlsx";
    TReportBuilderComponent::Email(Fixture.report.get());
    const QString exportFile = Exports + "/ppGuestList1.xlsx";
    EXPECT_EQ(Settings().ExportFileName(), exportFile);
    // The name is already corrected when the dialog opens, so the file exported, mailed and
    // deleted is one and the same.
    EXPECT_EQ(PrintDialog->Offered.TextFileName, exportFile);
    ASSERT_EQ(Mailed.size(), 1u);
    EXPECT_EQ(Mailed[0].AttachmentFileNames, exportFile);
    EXPECT_TRUE(AttachmentExisted[0]);
    EXPECT_TRUE(QDir(Exports).isEmpty()) << QDir(Exports).entryList().join(u' ').toStdString();
}

// What the mail road could not do reaches the user in a message, as the report's other errors
// do; a road that handed the mail on shows nothing.
TEST_F(EmailTest, TheMailRoadsErrorIsShown)
{
    AcceptOffered();
    RoadError = QStringLiteral("Error sending mail. Attachment does not exists!");
    Dialogs.AnswerMessageBox(mrOk);
    TReportBuilderComponent::Email(Fixture.report.get());
    // The road did receive the message: the failure is in what it answered, not in the export.
    ASSERT_EQ(Mailed.size(), 1u);
    ASSERT_EQ(Dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(Dialogs.MessageBoxes[0].Text, RoadError);

    // The first export has read the data, so it goes back to the first row before the report runs
    // again.
    Fixture.data.First();
    RoadError.clear();
    TReportBuilderComponent::Email(Fixture.report.get());
    EXPECT_EQ(Mailed.size(), 2u);
    // Still the one box of the first mail, as the second was handed on.
    EXPECT_EQ(Dialogs.MessageBoxes.size(), 1);
}

TEST_F(EmailTest, ABillUsesItsOwnFileAndKeepsItsPrintDialogSetting)
{
    TBillReportComponent owner;
    // Created with owner as its owning component, so it is not deleted here.
    auto *bill = new TppReport(&owner);
    bill->SetName(QStringLiteral("ppBill"));
    bill->SetDataPipeline(&Fixture.pipeline);
    bill->PageHeader().Add<TppLabel>(0, 30000).Caption = QStringLiteral("Bill 42");
    // Lies outside the export folder, so the attachment name below shows that the bill keeps its
    // own file.
    const QString billFile = Dir.filePath("bills/bill42.pdf");
    QDir().mkpath(Dir.filePath("bills"));
    bill->SetTextFileName(billFile);

    // Both settings are tried because a bill follows its own: no dialog for false and one for
    // true, whereas other reports get the dialog in either case.
    for (bool dialog : {false, true}) {
        Mailed.clear();
        PrintDialog->Shown = 0;
        bill->SetShowPrintDialog(dialog);
        TReportBuilderComponent::Email(bill);
        EXPECT_EQ(PrintDialog->Shown, dialog ? 1 : 0);
        EXPECT_EQ(bill->ShowPrintDialog(), dialog);
        ASSERT_EQ(Mailed.size(), 1u);
        EXPECT_EQ(Mailed[0].AttachmentFileNames, billFile);
        EXPECT_EQ(Mailed[0].MailType, TppMailType::mltBill);
        // The bill's file is removed as well, so the second pass has to write it anew.
        EXPECT_FALSE(QFile::exists(billFile));
        // The second pass prints the same bill again and needs the data at its first row.
        Fixture.data.First();
    }
}

TEST_F(EmailTest, AMissingFolderGivesTheMessage)
{
    Settings().ExportFolder = Dir.filePath("missing");
    // The folder is made when the name is set: a file in its place keeps it from being made.
    Dir.writeFile("missing", "a file");
    Dialogs.AnswerMessageBox(mrOk);
    TReportBuilderComponent::Email(Fixture.report.get());
    ASSERT_EQ(Dialogs.MessageBoxes.size(), 1);
    // The folder appears with a closing slash that the setting itself did not have.
    EXPECT_EQ(Dialogs.MessageBoxes[0].Text,
              "Not able to email report. Directory does not exists or no access: " + Dir.filePath("missing") + "/");
    EXPECT_TRUE(Mailed.empty());
}

TEST_F(EmailTest, WithoutAMailRoadItIsAnError)
{
    TppEmailAction::SetMailRoad(nullptr);
    // A road that fails leads to a message box, but having no road at all raises an exception. No
    // export may stay behind in that case either.
    EXPECT_EQ(MessageOf([&] { TReportBuilderComponent::Email(Fixture.report.get()); }),
              "Reports cannot be mailed: no mail road is installed");
    EXPECT_TRUE(QDir(Exports).isEmpty());
}

TEST(MailUiUnits, TheReportMailStartsBeforeTheReportGlue)
{
    TUnitList units;
    RegisterMailUiUnits(units);
    const QStringList names = units.Names();
    // Must come first: indexOf gives -1 for a missing name, which is less than any position, so
    // the comparison below would pass without the unit.
    ASSERT_TRUE(names.contains("ReportMail"));
    EXPECT_LT(names.indexOf("ReportMail"), names.indexOf("ReportBuilderComponent"));
}

// The report mail the unit installs, on the desktop mail client's road: the client gets a copy
// of the export, which outlives the export file that Email deletes.
TEST_F(EmailTest, TheInstalledReportMailOpensTheDesktopClientWithACopyOfTheExport)
{
    // Takes out the fixture's recording road, so that the mail can only go by the road that
    // Initialization installs.
    TppEmailAction::SetMailRoad(nullptr);
    ReportMail::TUnitController::Initialization();
    // A guard, so that the unit is also finalized when an ASSERT leaves the test early.
    const auto finalize = qScopeGuard([] { ReportMail::TUnitController::Finalization(); });
    m_settings.Values[TSetting::hsMAPIType] = QStringLiteral("0");
    FakeDesktopClient client;
    AcceptOffered();
    Fixture.report->EmailSettings().Subject = QStringLiteral("Q1");
    Fixture.report->EmailSettings().Recipients = {QStringLiteral("sales@example.org")};
    TReportBuilderComponent::Email(Fixture.report.get());

    const QString exportFile = Settings().ExportFileName();
    // The subject "Q1" followed by 1 and the extension, hence "Q11.pdf".
    EXPECT_EQ(exportFile, Exports + "/Q11.pdf");
    EXPECT_FALSE(QFile::exists(exportFile));
    ASSERT_EQ(client.Calls(), 1);
    const QStringList arguments = client.Arguments();
    EXPECT_EQ(arguments.mid(0, 5), (QStringList{"--utf8", "--subject", "Q1", "--body", "Please find the report attached."}));
    const qsizetype attach = arguments.indexOf("--attach");
    ASSERT_GE(attach, 0);
    // From "--attach" on there are exactly three arguments: the option, the file and the
    // recipient. With the option at index 5 the list has 8 entries. This also keeps attach + 1 in
    // range.
    ASSERT_EQ(arguments.size(), attach + 3) << arguments.join(" | ").toStdString();
    const QString copy = arguments[attach + 1];
    // Another path but the same file name, so the recipient sees the export's name on the
    // attachment.
    EXPECT_NE(copy, exportFile);
    EXPECT_EQ(QFileInfo(copy).fileName(), "Q11.pdf");
    QFile file(copy);
    // The export is already deleted here, so opening and reading the copy proves that it stands on
    // its own.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << copy.toStdString();
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    EXPECT_EQ(arguments.last(), "sales@example.org");
}

// The desktop mail client fails: its error is shown, not taken for a mail that went out.
TEST_F(EmailTest, AFailingDesktopMailClientIsShown)
{
    TppEmailAction::SetMailRoad(nullptr);
    ReportMail::TUnitController::Initialization();
    const auto finalize = qScopeGuard([] { ReportMail::TUnitController::Finalization(); });
    m_settings.Values[TSetting::hsMAPIType] = QStringLiteral("0");
    FakeDesktopClient client;
    // A status other than 0 is how the client reports failure. The wording of the message is left
    // open; it just must not be empty.
    client.SetStatus(3);
    AcceptOffered();
    Dialogs.AnswerMessageBox(mrOk);
    TReportBuilderComponent::Email(Fixture.report.get());
    // The client was started once, so the message comes from its failure and the mail was not
    // tried again.
    EXPECT_EQ(client.Calls(), 1);
    ASSERT_EQ(Dialogs.MessageBoxes.size(), 1);
    EXPECT_FALSE(Dialogs.MessageBoxes[0].Text.isEmpty());
}

} // namespace
