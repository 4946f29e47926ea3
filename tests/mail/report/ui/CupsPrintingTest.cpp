// Printing to a printer that the system knows: a private CUPS scheduler of the test's own
// holds the test printers, and the report prints in a process of its own that asks that
// scheduler for its printers (libcups keeps the first server a process asked). lp itself is a
// fake first on the search path, so nothing reaches a printer.
#include "mail/report/ReportFixture.h"
#include "mail/report/ui/PrintDialog.h"
#include "mail/report/ui/ScriptedDialog.h"
#include "mail/report/ui/Units.h"

#include "support/PrivateCups.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPrinterInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr char ChildMarker[] = "ORVANTA_CUPS_PRINTING_CHILD";
constexpr char ChildTest[] = "PrintingThroughCups.PrintsInTheProcessTheSchedulerTestStarts";

// The printers of the scheduler: the default, and the one the dialog chooses.
const QString DefaultPrinter = QStringLiteral("OrvantaDefault");
const QString TestPrinter = QStringLiteral("OrvantaTest");

// Runs in the process that ChosenPrinterReachesLp starts, where the system's printers are
// those of the private scheduler: it prints the three-page report three times.
TEST(PrintingThroughCups, PrintsInTheProcessTheSchedulerTestStarts)
{
    if (!qEnvironmentVariableIsSet(ChildMarker))
        GTEST_SKIP() << "runs only in the process that PrintingThroughCups.ChosenPrinterReachesLp starts";
    ASSERT_EQ(QPrinterInfo::availablePrinterNames(), QStringList({DefaultPrinter, TestPrinter}));
    ASSERT_EQ(QPrinterInfo::defaultPrinterName(), DefaultPrinter);
    ReportFixture fixture;
    TppReport &report = *fixture.report;
    report.SetDeviceType(QStringLiteral("Printer"));

    // 1. The print dialog's seam chooses the test printer.
    auto scripted = std::make_unique<ScriptedDialog>();
    ScriptedDialog &dialog = *scripted;
    TppCustomPrintDialog::Install(std::move(scripted));
    dialog.Answer = {TppModalResult::mrNone, QStringLiteral("Printer"), TestPrinter, QString()};
    report.SetShowPrintDialog(true);
    report.Print();
    EXPECT_EQ(dialog.Shown, 1);

    // 2. A printer the system does not know prints on its default printer.
    report.SetShowPrintDialog(false);
    report.SetPrinterName(QStringLiteral("Nowhere"));
    report.Print();

    // 3. The installed dialog offers the system's printers, the default chosen; the test
    //    printer is picked in it.
    ReportUi::InstallPrintDialog();
    report.SetPrinterName(QString());
    report.SetShowPrintDialog(true);
    QStringList offered;
    QString preselected;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *form = dynamic_cast<TppPrintDialogForm *>(w);
            if (!form || !form->isVisible())
                continue;
            for (int i = 0; i < form->Printers()->count(); ++i)
                offered << form->Printers()->itemText(i);
            preselected = form->Printers()->currentText();
            form->Printers()->setCurrentText(TestPrinter);
            form->accept();
        }
    });
    report.Print();
    EXPECT_EQ(offered, QStringList({DefaultPrinter, TestPrinter}));
    EXPECT_EQ(preselected, DefaultPrinter);
    ASSERT_NE(report.PrintDialog(), nullptr);
    EXPECT_EQ(report.PrintDialog()->PrinterName, TestPrinter);
}

TEST(PrintingThroughCups, ChosenPrinterReachesLp)
{
    PrivateCupsScheduler cups;
    if (cups.ProgramsMissing()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << cups.Error().toStdString() << "; tools/install-deps installs it";
        GTEST_SKIP() << "no test printer: " << cups.Error().toStdString() << "; tools/install-deps installs it";
    }
    ASSERT_TRUE(cups.IsRunning()) << cups.Error().toStdString();
    ASSERT_TRUE(cups.AddPrinter(DefaultPrinter, true)) << cups.Error().toStdString();
    ASSERT_TRUE(cups.AddPrinter(TestPrinter)) << cups.Error().toStdString();

    // The fake lp writes one line a call, its arguments separated by tabs, and keeps a copy
    // of the document as printed-<call>.pdf.
    const TempDir dir;
    const QByteArray log = QFile::encodeName(dir.filePath(QStringLiteral("lp.log")));
    const QString lp = dir.writeFile(
        QStringLiteral("bin/lp"),
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\t' \"$a\"; last=\"$a\"; done >> \"" + log + "\"\necho >> \"" + log
            + "\"\ncp \"$last\" \"" + QFile::encodeName(dir.path()) + "/printed-$(wc -l < \"" + log
            + "\" | tr -d ' ').pdf\"\n");
    QFile::setPermissions(lp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = cups.Environment();
    environment.insert(QStringLiteral("PATH"),
                       dir.filePath(QStringLiteral("bin")) + u':' + environment.value(QStringLiteral("PATH")));
    // No lp options of the user's own (~/.cups) either.
    QDir().mkpath(dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QLatin1String(ChildMarker), QStringLiteral("1"));
    // The child runs its one test whatever the runner asked of this process.
    for (const char *name : {"GTEST_FILTER", "GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS",
                             "GTEST_SHARD_STATUS_FILE", "GTEST_ALSO_RUN_DISABLED_TESTS"})
        environment.remove(QLatin1String(name));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QLatin1String(ChildTest)});
    ASSERT_TRUE(child.waitForFinished(120000)) << "the printing process does not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test."))) << output.toStdString();

    QFile calls(QFile::decodeName(log));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly)) << "lp was not called";
    const QStringList lines = QString::fromLocal8Bit(calls.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    const QString expected[] = {TestPrinter, DefaultPrinter, TestPrinter};
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call + 1);
        QStringList arguments = lines[call].split(u'\t');
        ASSERT_EQ(arguments.takeLast(), QString()); // each argument ends in a tab
        ASSERT_EQ(arguments.size(), 4) << arguments.join(u' ').toStdString();
        EXPECT_EQ(arguments.mid(0, 3), QStringList({QStringLiteral("-d"), expected[call], QStringLiteral("--")}));
        EXPECT_TRUE(arguments[3].endsWith(QLatin1String(".pdf")));
        EXPECT_FALSE(QFile::exists(arguments[3])) << "the private copy is removed";
        EXPECT_EQ(ReportFixture::PdfPages(dir.filePath(QStringLiteral("printed-%1.pdf").arg(call + 1))), 3);
    }
}

} // namespace
