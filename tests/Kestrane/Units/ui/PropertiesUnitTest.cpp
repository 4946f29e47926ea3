/*
 * Drives the properties dialog for two custom buttons through its real widgets and compares what
 * it shows with what lands in the registry. The fixture points the registry at an ini file in a
 * temporary folder, so no test sees stored values it did not write. A test puts values in with
 * Store, builds a form and shows it, since showing is what loads button 1, then acts through
 * clicks and key events and reads back with Edits and Stored. Browsing blocks inside the click
 * until the file dialog closes, so an OpenDialogAnswer must already be alive to answer it through
 * an event filter.
 */
#include "Kestrane/Units/ui/PropertiesUnit.h"

#include "Kestrane/Units/qzKestraneMenuTiles.h"

#include "platform/os/Registry.h"

#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>

namespace {

// Goes both to the form and to KestraneCustomTileKey, so the fixture and the dialog work on the
// same registry key.
const QString Database = QStringLiteral("HotelDb");

// Types AText into an edit, key by key, as the user does.
void Type(QLineEdit *AEdit, const QString &AText)
{
    // A key code of 0 is enough because QLineEdit inserts the text of the event. Typing also emits
    // textEdited, which setText does not, and sending straight to the edit needs no keyboard
    // focus.
    for (const QChar c : AText) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(AEdit, &press);
    }
}

// Chooses a file in every open dialog that shows while it lives (an empty name cancels it).
class OpenDialogAnswer : public QObject
{
public:
    explicit OpenDialogAnswer(QString AFileName) : m_fileName(std::move(AFileName))
    {
        // On the application the filter sees the events of every widget, so the dialog is found
        // without a pointer to it.
        qApp->installEventFilter(this);
    }
    ~OpenDialogAnswer() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(AObject);
        if (dialog && AEvent->type() == QEvent::Show) {
            ++opened;
            // The answer waits for the dialog's event loop, because inside the Show event the
            // dialog is not up yet. With the dialog as context the call is dropped if the dialog
            // dies first; the lambda also uses this object, which therefore has to outlive the
            // browsing.
            QTimer::singleShot(0, dialog, [this, dialog] {
                if (m_fileName.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(m_fileName);
                // What the dialog's Open button does.
                QMetaObject::invokeMethod(dialog, "accept");
            });
        }
        // The event is only watched; returning true would keep the dialog from getting its own
        // Show event.
        return false;
    }
    // Counts the shown dialogs, so that a test can tell one opening from none or from two.
    int opened = 0;

private:
    QString m_fileName;
};

// Gives each test its own registry file and reads and writes it past the form, so that a mistake
// in the form's loading cannot hide one in its storing.
class PropertiesUnitTest : public ::testing::Test
{
protected:
    PropertiesUnitTest() : m_registry("ORVANTA_REGISTRY", m_dir.filePath("registry.ini").toLocal8Bit()) {}

    QString Key() const { return KestraneCustomTileKey(Database); }
    static QString Name(int AButton, TKestraneCustomTileValue AValue)
    {
        return KestraneCustomTileValueName(AButton, AValue);
    }
    // The values of a button: title, file name and parameters.
    QStringList Stored(int AButton) const
    {
        TRegistry registry;
        // A missing key gives a list of one marker, which differs from the three empty strings of
        // a key that exists without values for the button.
        if (!registry.OpenKeyReadOnly(Key()))
            return {QStringLiteral("<no key>")};
        return {registry.ReadString(Name(AButton, TKestraneCustomTileValue::ctvTitle)),
                registry.ReadString(Name(AButton, TKestraneCustomTileValue::ctvFileName)),
                registry.ReadString(Name(AButton, TKestraneCustomTileValue::ctvParameters))};
    }
    void Store(const QString &AName, const QString &AValue) const
    {
        TRegistry registry;
        // The true creates the key when it is missing. A failed ASSERT leaves this helper only,
        // and the calling test runs on.
        ASSERT_TRUE(registry.OpenKey(Key(), true));
        registry.WriteString(AName, AValue);
    }
    // Same order as Stored: title, file name, parameters.
    static QStringList Edits(const TPropertiesForm &AForm)
    {
        return {AForm.eDescription->text(), AForm.eFilename->text(), AForm.eParameters->text()};
    }
    QString Executable(const QString &AName) const
    {
        const QString path = m_dir.writeFile(AName, "#!/bin/sh\nexit 0\n");
        // The owner's execute bit is what makes the file a program; the filter test tells tool
        // from readme.txt by it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Declared before m_registry, whose initialiser asks it for the path; members are built in the
    // order of their declaration.
    TempDir m_dir;
    ScopedEnv m_registry;
};

TEST_F(PropertiesUnitTest, TheFormsTextsAndControls)
{
    // The form is not shown here, so these are the values its constructor sets.
    TPropertiesForm form(Database);
    EXPECT_EQ(form.windowTitle(), "Properties");
    EXPECT_EQ(form.LabelTop->text(),
              "You can configurate two buttons for your need with programs of your choice.");
    ASSERT_EQ(form.PageControl->count(), 1);
    EXPECT_EQ(form.PageControl->tabText(0), "Settings...");
    ASSERT_EQ(form.cbButton->count(), 2);
    EXPECT_EQ(form.cbButton->itemText(0), "Button 1");
    EXPECT_EQ(form.cbButton->itemText(1), "Button 2");
    EXPECT_EQ(form.eDescription->maxLength(), 16);
    EXPECT_EQ(form.BrowseButton->text(), "&Browse...");
    EXPECT_EQ(form.RemoveButton->text(), "&Delete");
    EXPECT_EQ(form.OKButton->text(), "&OK");
    EXPECT_TRUE(form.OKButton->isDefault());
    EXPECT_EQ(form.CancelButton->text(), "&Cancel");
    EXPECT_EQ(form.ApplyButton->text(), "&Apply");
    EXPECT_EQ(form.font().pixelSize(), 11);

    EXPECT_EQ(form.OpenDialog1->windowTitle(), "Select program");
    // Both sides are resolved, so a home folder reached through a symbolic link still compares
    // equal.
    EXPECT_EQ(QDir(form.OpenDialog1->directory()).canonicalPath(), QDir::home().canonicalPath());
    EXPECT_EQ(form.OpenDialog1->nameFilters(), QStringList({"Programs (*)", "All files (*)"}));
    EXPECT_EQ(form.OpenDialog1->selectedNameFilter(), "Programs (*)");
    EXPECT_EQ(form.OpenDialog1->fileMode(), QFileDialog::ExistingFile);
}

TEST_F(PropertiesUnitTest, OpeningSelectsButtonOneWithApplyDisabledAndLoadsIt)
{
    // The title is stored with its key: taking the six characters of " (F10)" off these eleven
    // leaves "Notes".
    Store(Name(0, TKestraneCustomTileValue::ctvTitle), QStringLiteral("Notes (F10)"));
    Store(Name(0, TKestraneCustomTileValue::ctvFileName), QStringLiteral("/opt/tools/notes"));
    Store(Name(0, TKestraneCustomTileValue::ctvParameters), QStringLiteral("-a \"b c\""));
    TPropertiesForm form(Database);
    // Button 2 and an enabled Apply are the opposite of what is expected, so the checks prove that
    // showing the form resets both.
    form.cbButton->setCurrentIndex(1);
    form.ApplyButton->setEnabled(true);
    form.show();
    EXPECT_EQ(form.cbButton->currentText(), "Button 1");
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_EQ(Edits(form), QStringList({"Notes", "/opt/tools/notes", "-a \"b c\""}));
}

TEST_F(PropertiesUnitTest, ADescriptionForButtonTwoIsStoredWithItsKeyAndShownWithout)
{
    const QString notes = Executable(QStringLiteral("notes"));
    {
        TPropertiesForm form(Database);
        form.show();
        // Changing the button loads its values into the edits, and that must not count as an edit
        // by the user.
        form.cbButton->setCurrentIndex(1);
        EXPECT_FALSE(form.ApplyButton->isEnabled());
        Type(form.eDescription, QStringLiteral("Notes"));
        EXPECT_TRUE(form.ApplyButton->isEnabled()) << "typing enables Apply";
        Type(form.eFilename, notes);
        Type(form.eParameters, QStringLiteral("--today"));
        // OK writes on its own; Apply was not clicked before.
        form.OKButton->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // The key follows the button: index 0 gets F10 and index 1 gets F11.
    EXPECT_EQ(Stored(1), QStringList({"Notes (F11)", notes, "--today"}));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Key()));
    // Buttons count from 0 in the code but from 1 in the value names, so index 1 is stored under
    // CustomButton2.
    EXPECT_TRUE(registry.ValueExists(QStringLiteral("CustomButton2FileName")));
    EXPECT_EQ(Stored(0), QStringList({"", "", ""})) << "button 1 is untouched";

    // A second form has no widget state of the first, so what it shows comes from the registry.
    TPropertiesForm again(Database);
    again.show();
    again.cbButton->setCurrentIndex(1);
    EXPECT_EQ(Edits(again), QStringList({"Notes", notes, "--today"}));
}

TEST_F(PropertiesUnitTest, LoadingTakesTheTitleWithoutItsLastSixCharacters)
{
    // The cut goes by length and does not look for a key: "Calculator" has ten characters and
    // keeps four, "Short" has five, fewer than six, and becomes empty.
    const struct {
        const char *Title;
        const char *Description;
    } cases[] = {{"Notes (F10)", "Notes"}, {"Calculator", "Calc"}, {"Short", ""}};
    for (const auto &c : cases) {
        Store(Name(0, TKestraneCustomTileValue::ctvTitle), QString::fromLatin1(c.Title));
        TPropertiesForm form(Database);
        form.show();
        EXPECT_EQ(form.eDescription->text(), c.Description) << c.Title;
    }
}

TEST_F(PropertiesUnitTest, AFileNameStoredUnderFilenameLoads)
{
    // The title has to be there as well, since without one the edits stay empty.
    Store(Name(0, TKestraneCustomTileValue::ctvTitle), QStringLiteral("Notes (F10)"));
    // Differs from the usual CustomButton1FileName in the case of the N alone.
    Store(QStringLiteral("CustomButton1Filename"), QStringLiteral("/opt/tools/notes"));
    TPropertiesForm form(Database);
    form.show();
    EXPECT_EQ(form.eFilename->text(), "/opt/tools/notes");
}

TEST_F(PropertiesUnitTest, WithoutATitleTheEditsStayEmpty)
{
    // A missing title counts as a button that is not set up, so the file name stored beside it is
    // not shown.
    Store(Name(1, TKestraneCustomTileValue::ctvFileName), QStringLiteral("/opt/tools/notes"));
    TPropertiesForm form(Database);
    form.show();
    form.cbButton->setCurrentIndex(1);
    EXPECT_EQ(Edits(form), QStringList({"", "", ""}));
}

TEST_F(PropertiesUnitTest, BrowsingFillsTheFileAndAnEmptyDescription)
{
    // An empty description takes the file name up to its last dot, so "day.report.sh" gives
    // "day.report". Text already there stays. The 24 characters of the long name are cut to the
    // edit's limit of 16.
    const struct {
        const char *File;
        const char *DescriptionBefore;
        const char *DescriptionAfter;
    } cases[] = {{"notes.sh", "", "notes"},
                 {"notes", "", "notes"},
                 {"day.report.sh", "", "day.report"},
                 {"notes.sh", "Mine", "Mine"},
                 {"a-very-long-program-name", "", "a-very-long-prog"}};
    for (const auto &c : cases) {
        const QString file = Executable(QString::fromLatin1(c.File));
        TPropertiesForm form(Database);
        form.show();
        if (*c.DescriptionBefore)
            form.eDescription->setText(QString::fromLatin1(c.DescriptionBefore));
        // Has to exist before the click, which returns once the dialog is closed.
        OpenDialogAnswer answer(file);
        form.BrowseButton->click();
        EXPECT_EQ(answer.opened, 1);
        EXPECT_EQ(form.eFilename->text(), file) << c.File;
        EXPECT_EQ(form.eDescription->text(), c.DescriptionAfter) << c.File;
        // Apply is enabled although nothing was typed.
        EXPECT_TRUE(form.ApplyButton->isEnabled());
    }
}

TEST_F(PropertiesUnitTest, ACancelledBrowseChangesNothing)
{
    TPropertiesForm form(Database);
    form.show();
    // The braces matter: with round brackets this line would declare a function. The empty name
    // makes the filter reject the dialog.
    OpenDialogAnswer answer{QString()};
    form.BrowseButton->click();
    EXPECT_EQ(answer.opened, 1);
    EXPECT_EQ(Edits(form), QStringList({"", "", ""}));
    EXPECT_FALSE(form.ApplyButton->isEnabled());
}

TEST_F(PropertiesUnitTest, DeleteThenApplyWritesEmptyValues)
{
    Store(Name(0, TKestraneCustomTileValue::ctvTitle), QStringLiteral("Notes (F10)"));
    Store(Name(0, TKestraneCustomTileValue::ctvFileName), QStringLiteral("/opt/tools/notes"));
    Store(Name(0, TKestraneCustomTileValue::ctvParameters), QStringLiteral("-a"));
    TPropertiesForm form(Database);
    form.show();
    // Delete clears the edits and leaves the registry alone until Apply.
    form.RemoveButton->click();
    EXPECT_EQ(Edits(form), QStringList({"", "", ""}));
    EXPECT_TRUE(form.ApplyButton->isEnabled());
    EXPECT_EQ(Stored(0), QStringList({"Notes (F10)", "/opt/tools/notes", "-a"})) << "not before Apply";
    form.ApplyButton->click();
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    // The key stays and holds empty values, or Stored would return its marker. An empty
    // description is stored without " (F10)" behind it.
    EXPECT_EQ(Stored(0), QStringList({"", "", ""}));
    EXPECT_TRUE(form.isVisible()) << "Apply keeps the dialog open";
}

TEST_F(PropertiesUnitTest, CancelKeepsWhatWasNotAppliedUnwritten)
{
    TPropertiesForm form(Database);
    form.show();
    Type(form.eDescription, QStringLiteral("Notes"));
    form.ApplyButton->click();
    // Typed after Apply and so lost on Cancel, while the applied "Notes" stays: Cancel does not
    // roll back.
    Type(form.eDescription, QStringLiteral("Pad"));
    Type(form.eParameters, QStringLiteral("-x"));
    form.CancelButton->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(Stored(0), QStringList({"Notes (F10)", "", ""}));
}

TEST_F(PropertiesUnitTest, ARegistryThatCannotBeWrittenWritesNothingAndLoadsEmptyEdits)
{
    // The store's folder is a file: it can be neither read nor created.
    const QString blocker = m_dir.writeFile(QStringLiteral("blocker"), "not a folder");
    // Replaces the fixture's path and must come before the form, which reads the registry when
    // shown.
    ScopedEnv unwritable("ORVANTA_REGISTRY", (blocker + QStringLiteral("/registry.ini")).toLocal8Bit());
    TPropertiesForm form(Database);
    form.show();
    EXPECT_EQ(Edits(form), QStringList({"", "", ""}));
    Type(form.eDescription, QStringLiteral("Notes"));
    form.ApplyButton->click();
    // Apply stays enabled after a failed write, which tells the user that the changes are still
    // pending.
    EXPECT_TRUE(form.ApplyButton->isEnabled()) << "nothing was written";
    // OK closes the dialog even though the write fails again.
    form.OKButton->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/registry.ini")));
}

TEST_F(PropertiesUnitTest, TheProgramsFilterListsFoldersAndExecutablesOnly)
{
    // One entry of each sort: an executable, a plain file and a folder.
    Executable(QStringLiteral("files/tool"));
    m_dir.writeFile(QStringLiteral("files/readme.txt"), "text");
    QDir().mkpath(m_dir.filePath(QStringLiteral("files/sub")));
    // Resolved once, so that the dialog and the lookups in the model use the same path.
    const QString folder = QDir(m_dir.filePath(QStringLiteral("files"))).canonicalPath();
    TPropertiesForm form(Database);
    form.OpenDialog1->setDirectory(folder);
    const auto *files = qobject_cast<const QFileSystemModel *>(form.OpenDialogFilter->sourceModel());
    ASSERT_NE(files, nullptr) << "the filter sits on the dialog's own file view";
    // The dialog reads the folder on a thread of its own; wait for it (generously, no timing).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Counts rows in the source model, before filtering. With all three loaded, a missing
    // readme.txt is the work of the filter and not of a slow read.
    while (files->rowCount(files->index(folder)) < 3 && std::chrono::steady_clock::now() < deadline) {
        // The rows found by the reading thread arrive as events, so sleeping alone would never
        // fill the model.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    ASSERT_EQ(files->rowCount(files->index(folder)), 3);
    const auto listed = [&] {
        QStringList names;
        // Mapped anew on each call, because a changed filter can make older proxy indexes invalid.
        const QModelIndex root = form.OpenDialogFilter->mapFromSource(files->index(folder));
        for (int row = 0; row < form.OpenDialogFilter->rowCount(root); ++row)
            names << form.OpenDialogFilter->index(row, 0, root).data().toString();
        // Sorted, so that the order of the rows in the view does not matter.
        names.sort();
        return names;
    };
    EXPECT_EQ(listed(), QStringList({"sub", "tool"}));
    form.OpenDialog1->selectNameFilter(TPropertiesForm::AllFilesFilter);
    // Emitted by hand, because this signal stands for a choice made by the user in the dialog.
    emit form.OpenDialog1->filterSelected(TPropertiesForm::AllFilesFilter);
    EXPECT_EQ(listed(), QStringList({"readme.txt", "sub", "tool"}));
    form.OpenDialog1->selectNameFilter(TPropertiesForm::ProgramsFilter);
    emit form.OpenDialog1->filterSelected(TPropertiesForm::ProgramsFilter);
    // Going back hides readme.txt again, so the filter can be switched both ways.
    EXPECT_EQ(listed(), QStringList({"sub", "tool"}));
}

} // namespace
