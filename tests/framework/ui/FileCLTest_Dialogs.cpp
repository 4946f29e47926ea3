/*
 * Exercises printing, the folder dialog and the colour depth query without a printer or a user. A
 * script named lp, found through PATH, records what it is given, and a queued timer answers the
 * modal dialog. Both printing and browsing are checked for success and for refusal.
 */
#include "framework/FileCL.h"
#include "framework/Win32CL.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Puts a folder first on the search path while it lives.
class ScopedPathPrefix
{
public:
    explicit ScopedPathPrefix(const QString &folder) : m_old(qgetenv("PATH"))
    {
        // The folder goes in front, so its lp is found before a system one.
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_old);
    }
    ~ScopedPathPrefix() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

TEST(FileCLDialogs, PrintDocumentHandsTheFileToLpAndReportsItsOutcome)
{
    TempDir dir;
    const QString log = dir.filePath(QStringLiteral("lp.log"));
    // The script writes one argument per line, so a name with a space stays recognisable as a
    // single argument. Its exit code comes from LP_EXIT, or is 0 when that is unset.
    const QString lp = dir.writeFile(QStringLiteral("bin/lp"), "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \""
                                                                    + QFile::encodeName(log) + "\"\nexit \"${LP_EXIT:-0}\"\n");
    QFile::setPermissions(lp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ScopedPathPrefix path(dir.filePath(QStringLiteral("bin")));
    const QString document = dir.writeFile(QStringLiteral("report one.pdf"), "%PDF");

    EXPECT_TRUE(TFileCL::PrintDocument(document, QStringLiteral("No such printer")));
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The -- before the name keeps lp from reading a name that starts with a dash as an option.
    EXPECT_TRUE(written.readAll().endsWith("--\n" + QFile::encodeName(document) + "\n"));

    qputenv("LP_EXIT", "1");
    EXPECT_FALSE(TFileCL::PrintDocument(document, QString()));
    // The environment belongs to the whole process, so later tests would inherit the failure.
    qunsetenv("LP_EXIT");
    EXPECT_FALSE(TFileCL::PrintDocument(dir.filePath(QStringLiteral("missing.pdf")), QString()));
}

TEST(FileCLDialogs, FolderBrowseFor)
{
    TempDir dir;
    const auto answer = [](bool accept) {
        // Has to be queued before FolderBrowseFor is called, as that call blocks; the timer then
        // fires in the dialog's own event loop.
        QTimer::singleShot(0, [accept] {
            // accept is protected in QFileDialog but public in QDialog, hence the cast.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
                    accept ? static_cast<QDialog *>(dialog)->accept() : dialog->reject();
        });
    };
    QString folder = dir.path();
    answer(false);
    EXPECT_FALSE(TFileCL::FolderBrowseFor(QStringLiteral("Pick"), folder));
    EXPECT_EQ(folder, dir.path());
    answer(true);
    EXPECT_TRUE(TFileCL::FolderBrowseFor(QStringLiteral("Pick"), folder));
    EXPECT_EQ(folder, dir.path());
}

TEST(Win32CLScreen, ColorDepth)
{
    EXPECT_GT(TWin32CL::GetColorDepth(), 0);
}

} // namespace
