/*
 * Prints a report over its three routes and checks what comes out: the printer device through lp,
 * the file devices picked in a print dialog, and the screen through a registered previewer. A
 * shell script named lp stands first in PATH, so a test reads back its arguments and a copy of the
 * document instead of printing. A ScriptedDialog takes the dialog's place: a test sets Answer
 * before Print and reads Offered and Shown afterwards. Dialog, printer device and previewer are
 * installed through static functions and so outlast a test, which is why they are put back.
 */
#include "mail/report/ReportFixture.h"
#include "mail/report/SheetReader.h"
#include "mail/report/ui/PrintDialog.h"
#include "mail/report/ui/ScriptedDialog.h"
#include "mail/report/ui/Units.h"

#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A previewer that records what it was given; it frees itself when shown, as a form that
// closes at once would.
class RecordingPreviewer : public TppCustomPreviewer
{
    ORVANTA_CLASS(RecordingPreviewer)
public:
    // Both results are static because the object is gone by the time Print returns. InitWith is
    // compared with the report and not followed as a pointer.
    static inline TppProducer *InitWith = nullptr;
    static inline int ShownCount = 0;
    void Init(TppProducer *producer) override { InitWith = producer; }
    void Show() override
    {
        ++ShownCount;
        // Needs an object made with new, as the registered factory does. No member may be touched
        // after this statement.
        delete this;
    }
};

class PrintingTest : public ::testing::Test, public ReportFixture
{
protected:
    PrintingTest()
        : path("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))) + ':' + qgetenv("PATH")),
          lpExit("LP_EXIT", std::nullopt)
    {
        // The fake lp writes its arguments, one a line, and keeps a copy of the document.
        const QString lp = dir.writeFile(
            QStringLiteral("bin/lp"),
            "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; last=\"$a\"; done > \"" + QFile::encodeName(LpLog())
                + "\"\ncp \"$last\" \"" + QFile::encodeName(Printed()) + "\"\nexit \"${LP_EXIT:-0}\"\n");
        // The script has to be executable to be started by name through PATH.
        QFile::setPermissions(lp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto scripted = std::make_unique<ScriptedDialog>();
        // Taken before the move, which leaves scripted empty. The installed dialog belongs to the
        // engine from then on, so this pointer must not be used once a test installs another
        // dialog.
        dialog = scripted.get();
        TppCustomPrintDialog::Install(std::move(scripted));
    }
    ~PrintingTest() override
    {
        // Runs after a failed test too, so the next test does not meet this test's dialog or
        // previewer.
        ReportUi::InstallPrintDialog();
        TppFormRegistry::UnRegisterPreviewer();
    }

    QString LpLog() const { return dir.filePath(QStringLiteral("lp.log")); }
    QString Printed() const { return dir.filePath(QStringLiteral("printed.pdf")); }
    // An empty list means that lp was not run, as there is no log then. Skipping empty parts drops
    // the piece after the last newline, and would also drop an empty argument.
    QStringList LpArguments() const
    {
        QFile log(LpLog());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The printer a choice reaches lp with: lp is given "-d" and the printer when the system
    // knows it, else the default printer (no "-d" when there is none).
    static QStringList PrinterArguments(const QString &chosen)
    {
        const QString printer = QPrinterInfo::availablePrinterNames().contains(chosen)
                                    ? chosen
                                    : QPrinterInfo::defaultPrinterName();
        return printer.isEmpty() ? QStringList() : QStringList{QStringLiteral("-d"), printer};
    }
    static QString Chosen()
    {
        // On a machine without printers the name is one the system does not know, and
        // PrinterArguments then expects the default printer or no "-d" at all.
        const QStringList printers = QPrinterInfo::availablePrinterNames();
        return printers.isEmpty() ? QStringLiteral("Reception") : printers.last();
    }

    // Has to stay above path, whose initializer calls dir.filePath: members are built in the order
    // of declaration, not in that of the initializer list.
    TempDir dir;
    ScopedEnv path;
    ScopedEnv lpExit;
    ScriptedDialog *dialog = nullptr;
};

TEST_F(PrintingTest, PrinterHandsAThreePagePdfToLpAndRemovesIt)
{
    report->SetDeviceType(QStringLiteral("Printer"));
    report->SetPrinterName(Chosen());
    report->Print();

    const QStringList arguments = LpArguments();
    // The last two arguments are "--" and the file, and what stands before them is the printer.
    // With a known printer there are four and mid(0, 2) gives "-d" and the name; with none there
    // are two and mid(0, 0) is empty. The size check keeps the indexes below in range.
    ASSERT_GE(arguments.size(), 2);
    EXPECT_EQ(arguments.mid(0, arguments.size() - 2), PrinterArguments(Chosen()));
    EXPECT_EQ(arguments[arguments.size() - 2], "--");
    EXPECT_TRUE(arguments.last().endsWith(QLatin1String(".pdf")));
    EXPECT_FALSE(QFile::exists(arguments.last())) << "the private copy is removed";
    // The pages are counted in the script's copy, since the file handed to lp is already gone.
    EXPECT_EQ(PdfPages(Printed()), 3);
    EXPECT_TRUE(PdfText(Printed()).contains(QLatin1String("Grand total")));
    EXPECT_EQ(dialog->Shown, 0);
}

TEST_F(PrintingTest, LpFailingIsAnError)
{
    // The script reads LP_EXIT when it runs, and only after it has written the log and the copy.
    // So the arguments can still be read although lp reports failure.
    const ScopedEnv failing("LP_EXIT", QByteArray("1"));
    report->SetDeviceType(QStringLiteral("Printer"));
    EXPECT_THROW(report->Print(), EReportError);
    // The exception must leave the report ready for another Print and must not leave the temporary
    // file behind.
    EXPECT_FALSE(report->PublisherBusy());
    ASSERT_FALSE(LpArguments().isEmpty());
    EXPECT_FALSE(QFile::exists(LpArguments().last()));
}

// One report goes through a chain of prints, each with another answer. The closed list grows over
// the whole test, so its expected sizes 1, 3 and 5 count all prints so far.
TEST_F(PrintingTest, DialogChoicesReachTheirDevicesAndTheCloseEvent)
{
    report->SetShowPrintDialog(true);
    report->SetAllowPrintToFile(true);
    report->SetDeviceType(QStringLiteral("Printer"));
    report->SetTextFileName(dir.filePath(QStringLiteral("offered.pdf")));

    struct Closed
    {
        TObject *Sender = nullptr;
        // A copy, taken during the event, so that a later print cannot change what was recorded.
        TppPrintDialogResult Outcome;
        bool Busy = false;
    };
    std::vector<Closed> closed;
    report->OnPrintDialogClose = [&](TObject *sender) {
        auto *producer = dynamic_cast<TppProducer *>(sender);
        // A failed ASSERT leaves the handler and not the test. It then also shows as a missing
        // entry in closed.
        ASSERT_NE(producer, nullptr);
        ASSERT_NE(producer->PrintDialog(), nullptr);
        closed.push_back({sender, *producer->PrintDialog(), producer->PublisherBusy()});
    };

    // The chosen printer reaches lp.
    dialog->Answer = {TppModalResult::mrNone, QStringLiteral("Printer"), Chosen(), QString()};
    report->Print();
    EXPECT_EQ(dialog->Offered.TextFileName, dir.filePath(QStringLiteral("offered.pdf")));
    const QStringList arguments = LpArguments();
    ASSERT_GE(arguments.size(), 2);
    EXPECT_EQ(arguments.mid(0, arguments.size() - 2), PrinterArguments(Chosen()));
    EXPECT_EQ(PdfPages(Printed()), 3);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].Sender, report.get());
    // The answer carried mrNone, so the OK comes from Execute returning true and not from the
    // dialog's own ModalResult.
    EXPECT_EQ(closed[0].Outcome.ModalResult, TppModalResult::mrOK);
    EXPECT_EQ(closed[0].Outcome.DeviceType, "Printer");
    // The event is raised while the report is still printing.
    EXPECT_TRUE(closed[0].Busy);
    // Without this the later checks that lp was not run would find the log of this print.
    QFile::remove(LpLog());

    // A file device with a name writes that file.
    const QString pdf = dir.filePath(QStringLiteral("chosen.pdf"));
    dialog->Answer = {TppModalResult::mrNone, QStringLiteral("PDFFile"), QString(), pdf};
    report->Print();
    EXPECT_EQ(PdfPages(pdf), 3);
    const QString sheet = dir.filePath(QStringLiteral("chosen.xlsx"));
    dialog->Answer = {TppModalResult::mrNone, QStringLiteral("ExcelFile"), QString(), sheet};
    report->Print();
    EXPECT_EQ(Sheet::Read(sheet).Rows, 1 + 2 * GuestsPerGroup + 3);
    EXPECT_FALSE(QFile::exists(LpLog()));
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[2].Outcome.DeviceType, "ExcelFile");
    EXPECT_EQ(closed[2].Outcome.TextFileName, sheet);

    // Cancel writes and prints nothing.
    const QString cancelled = dir.filePath(QStringLiteral("cancelled.pdf"));
    // On a refusal Execute leaves the offered choice as it was and Answer is not used. That is why
    // the report itself is given the device and the file name below: this is the file that would
    // appear if the cancel were ignored.
    dialog->Accept = false;
    dialog->Answer = {TppModalResult::mrNone, QStringLiteral("PDFFile"), QString(), cancelled};
    report->SetDeviceType(QStringLiteral("PDFFile"));
    report->SetTextFileName(cancelled);
    report->Print();
    EXPECT_FALSE(QFile::exists(cancelled));
    report->SetDeviceType(QStringLiteral("Printer"));
    report->Print();
    EXPECT_FALSE(QFile::exists(LpLog()));
    // A cancelled dialog raises the close event too: two cancels take the count from 3 to 5.
    ASSERT_EQ(closed.size(), 5u);
    EXPECT_EQ(closed[4].Outcome.ModalResult, TppModalResult::mrCancel);
    EXPECT_EQ(report->PrintDialog()->ModalResult, TppModalResult::mrCancel);
    // The outcome stays readable after Print has returned, until Reset clears it.
    report->Reset();
    EXPECT_EQ(report->PrintDialog(), nullptr);

    // A file device is refused when printing to a file is not allowed.
    dialog->Accept = true;
    dialog->Answer = {TppModalResult::mrNone, QStringLiteral("PDFFile"), QString(), cancelled};
    report->SetAllowPrintToFile(false);
    // The dialog still accepts and answers PDFFile, so the refusal comes from the engine's check
    // of the answer and not from what the dialog offers.
    EXPECT_THROW(report->Print(), EReportError);
    EXPECT_FALSE(QFile::exists(cancelled));
}

TEST_F(PrintingTest, TheChosenPrinterReachesThePrinterDevice)
{
    // lp is given the printer only when the system knows it (PrintDocument), and this machine
    // may know none: the chosen name is checked where the engine hands it to the device.
    QStringList printers;
    // The handler refers to the local list and is installed through a static function, so the
    // usual device has to be back before this test ends.
    TppReport::SetPrinterDevice([&](TppReport &, const QString &printer) { printers << printer; });
    report->SetShowPrintDialog(true);
    report->SetDeviceType(QStringLiteral("Printer"));
    report->SetPrinterName(QStringLiteral("Front desk"));
    dialog->Answer = {TppModalResult::mrNone, QStringLiteral("Printer"), QStringLiteral("Reception"), QString()};
    report->Print();
    EXPECT_EQ(dialog->Offered.PrinterName, "Front desk");
    // The dialog's choice holds for one print. Without the dialog the report's own printer is used
    // again, hence "Reception" and then "Front desk".
    report->SetShowPrintDialog(false);
    report->Print();
    EXPECT_EQ(printers, QStringList({"Reception", "Front desk"}));
    ReportUi::InstallPrinterDevice();
}

TEST_F(PrintingTest, TheInstalledDialogOffersPrintersAndFileDevices)
{
    ReportUi::InstallPrintDialog();
    const QString pdf = dir.filePath(QStringLiteral("from dialog.pdf"));
    QStringList printers;
    bool fileOffered = false;
    // Must be called before Print, which does not return while the dialog is open: the zero timer
    // fires in the dialog's own event loop. The inner lambda takes toFile and accept by value
    // because answer has returned by then. It has to close the form, or Print would keep waiting.
    const auto answer = [&](bool toFile, bool accept) {
        QTimer::singleShot(0, [&, toFile, accept] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // The application may have other top-level widgets, so the form is found by its
                // class and by being visible.
                auto *form = dynamic_cast<TppPrintDialogForm *>(w);
                if (!form || !form->isVisible())
                    continue;
                printers.clear();
                for (int i = 0; i < form->Printers()->count(); ++i)
                    printers << form->Printers()->itemText(i);
                // There is no such button when printing to a file is not allowed, so toFile may be
                // true only after SetAllowPrintToFile(true).
                fileOffered = form->ToFile() != nullptr;
                if (toFile) {
                    form->ToFile()->setChecked(true);
                    // The first entry is the PDF device, as the DeviceType checked after the print
                    // shows.
                    form->FileDevices()->setCurrentIndex(0);
                    form->FileName()->setText(pdf);
                }
                accept ? form->accept() : form->reject();
            }
        });
    };
    report->SetShowPrintDialog(true);
    report->SetAllowPrintToFile(true);
    report->SetDeviceType(QStringLiteral("Printer"));
    answer(true, true);
    report->Print();
    EXPECT_EQ(printers, QPrinterInfo::availablePrinterNames());
    EXPECT_TRUE(fileOffered);
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_EQ(report->PrintDialog()->DeviceType, "PDFFile");
    EXPECT_EQ(report->PrintDialog()->TextFileName, pdf);

    QFile::remove(pdf);
    report->SetAllowPrintToFile(false);
    answer(false, false);
    report->Print();
    EXPECT_FALSE(fileOffered);
    EXPECT_EQ(report->PrintDialog()->ModalResult, TppModalResult::mrCancel);
    // Neither print reached lp: the first went to a file and the second was cancelled.
    EXPECT_FALSE(QFile::exists(LpLog()));
}

TEST_F(PrintingTest, ScreenOpensTheRegisteredPreviewer)
{
    report->SetDeviceType(QStringLiteral("Screen"));
    // With no previewer registered the screen device is an error, and the same holds again after
    // UnRegisterPreviewer at the end.
    EXPECT_THROW(report->Print(), EReportError);
    TppFormRegistry::RegisterPreviewer([] { return new RecordingPreviewer; });
    // The count is static and would otherwise carry over from an earlier run in the same process.
    RecordingPreviewer::ShownCount = 0;
    report->SetShowPrintDialog(true); // the screen shows no print dialog
    report->Print();
    EXPECT_EQ(RecordingPreviewer::ShownCount, 1);
    EXPECT_EQ(RecordingPreviewer::InitWith, report.get());
    EXPECT_EQ(dialog->Shown, 0);
    TppFormRegistry::UnRegisterPreviewer();
    EXPECT_FALSE(TppFormRegistry::HasPreviewer());
    EXPECT_THROW(report->Print(), EReportError);
}

} // namespace

TEST(PrintDialogForm, OffersOnlyTheFileDevicesAsked)
{
    TppReport report;
    report.SetAllowPrintToFile(true);
    // An empty list of asked devices means no restriction, so both file devices are offered.
    const struct
    {
        QStringList asked;
        QStringList offered;
    } cases[] = {
        {{}, {"PDFFile", "ExcelFile"}},
        {{"PDFFile"}, {"PDFFile"}},
        {{"ExcelFile"}, {"ExcelFile"}},
    };
    for (const auto &c : cases) {
        TppPrintDialogResult choice;
        // The device asked for is also the one chosen beforehand. The empty list has no element 0,
        // so value falls back to "Printer".
        choice.DeviceType = c.asked.value(0, QStringLiteral("Printer"));
        choice.FileDevices = c.asked;
        TppPrintDialogForm form(report, choice);
        QStringList offered;
        // The device name is kept as the item's data, apart from the text that the user sees.
        for (int i = 0; i < form.FileDevices()->count(); ++i)
            offered << form.FileDevices()->itemData(i).toString();
        EXPECT_EQ(offered, c.offered) << c.asked.join(',').toStdString();
        // For {"ExcelFile"} the current entry must be "ExcelFile". With nothing asked there is no
        // expected entry, and at(0) would be out of range.
        if (!c.asked.isEmpty()) {
            EXPECT_EQ(form.FileDevices()->currentData().toString(), c.asked.at(0));
        }
    }
}
