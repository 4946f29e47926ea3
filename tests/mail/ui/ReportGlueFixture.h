#pragma once

#include "mail/ui/ReportBuilderComponent.h"

#include "mail/report/ui/Units.h"
#include "services/SystemCL.h"

#include "tests/mail/report/ReportFixture.h"
#include "tests/mail/report/ui/ScriptedDialog.h"
#include "tests/support/ScriptedDialogProvider.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QList>
#include <QUrl>

// Records what the desktop would open.
class RecordingOpener final : public TDesktopOpener
{
public:
    bool OpenUrl(const QUrl &AUrl) override
    {
        Opened.append(AUrl);
        return true;
    }
    QStringList OpenedFiles() const
    {
        QStringList files;
        for (const QUrl &url : Opened)
            files << url.toLocalFile();
        return files;
    }
    QList<QUrl> Opened;
};

// Each test starts with the report glue as the unit leaves it at start: no settings object,
// no file info, the default column spacing; both objects are freed again afterwards. The
// desktop opener records, message dialogs are scripted, and the print dialog answers as the
// test says (PrintDialog).
template<class TBase = ::testing::Test>
class ReportGlueTestOn : public TBase
{
protected:
    ReportGlueTestOn()
    {
        Clear();
        m_previousOpener = TSystemCL::SetDesktopOpener(&Opener);
        auto dialog = std::make_unique<ScriptedDialog>();
        PrintDialog = dialog.get();
        TppCustomPrintDialog::Install(std::move(dialog));
    }
    ~ReportGlueTestOn() override
    {
        ReportUi::InstallPrintDialog();
        TSystemCL::SetDesktopOpener(m_previousOpener);
        Clear();
    }

    static void Clear()
    {
        ReportBuilderComponent::TUnitController::Finalization();
        ReportBuilderComponent::TUnitController::Initialization();
    }

    // Assigns a settings object and gives it.
    static TReportMailSettings &Settings()
    {
        if (!TReportMailSettings::Instance())
            TReportMailSettings::SetInstance(new TReportMailSettings);
        return *TReportMailSettings::Instance();
    }

    TempDir Dir;
    RecordingOpener Opener;
    ScriptedDialogProvider Dialogs;
    ScriptedDialog *PrintDialog = nullptr;

private:
    TDesktopOpener *m_previousOpener = nullptr;
};

using ReportGlueTest = ReportGlueTestOn<>;

// Runs a test in its own current folder.
class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const QString &AFolder) : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(AFolder);
    }
    ~ScopedCurrentFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};
