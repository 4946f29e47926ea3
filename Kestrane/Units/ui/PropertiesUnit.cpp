/*
 * Edits the stored title, file name and parameters of two custom tiles, one tile at a time, in a
 * tabbed dialog with a program picker. Choosing a button in the combo box loads its values from
 * the registry store into three edits, and Apply or OK writes the edits back under the same key
 * and value names. The stored title is the description plus a key suffix, so loading cuts off what
 * applying appended. The enabled state of Apply marks edits not yet written. The picker uses its
 * own proxy filter to tell programs from other files.
 */
#include "Kestrane/Units/ui/PropertiesUnit.h"

#include "Kestrane/Units/qzKestraneMenuTiles.h"

#include "platform/core/Exception.h"
#include "platform/os/Registry.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The key suffix a stored title carries: " (F10)" or " (F11)".
constexpr int TitleSuffixLength = 6;

// Both results must stay TitleSuffixLength characters long, because loading cuts the title by
// length without checking which suffix it carries.
QString TitleSuffix(int AButton)
{
    return AButton == 0 ? QStringLiteral(" (F10)") : QStringLiteral(" (F11)");
}

QString ValueName(int AButton, TKestraneCustomTileValue AValue)
{
    return KestraneCustomTileValueName(AButton, AValue);
}

} // namespace

// The rows already shown are filtered again only on a real change, so selecting the same filter
// twice costs nothing.
void TProgramFileFilter::SetProgramsOnly(bool AValue)
{
    if (FProgramsOnly == AValue)
        return;
    FProgramsOnly = AValue;
    invalidateFilter();
}

// Decides from the file's own attributes rather than its name. Any source other than a file-system
// model is let through unfiltered, as there is no file information to ask for.
bool TProgramFileFilter::filterAcceptsRow(int ASourceRow, const QModelIndex &ASourceParent) const
{
    if (!FProgramsOnly)
        return true;
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (files == nullptr)
        return true;
    const QFileInfo info = files->fileInfo(files->index(ASourceRow, 0, ASourceParent));
    // Folders stay visible so that the user can still walk down to a program.
    return info.isDir() || info.isExecutable();
}

// The key is worked out once from the database name, and both loading and applying use it. No
// values are read here; that waits for showEvent.
TPropertiesForm::TPropertiesForm(const QString &ADatabaseName, QWidget *AParent)
    : QDialog(AParent), FKey(KestraneCustomTileKey(ADatabaseName))
{
    setObjectName(QStringLiteral("PropertiesForm"));
    setWindowTitle(QStringLiteral("Properties"));
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPixelSize(11);
    setFont(dialogFont);

    ImageTop = new QLabel(this);
    ImageTop->setObjectName(QStringLiteral("ImageTop"));
    ImageTop->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));
    LabelTop = new QLabel(
        QStringLiteral("You can configurate two buttons for your need with programs of your choice."), this);
    LabelTop->setObjectName(QStringLiteral("LabelTop"));
    LabelTop->setWordWrap(true);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *page = new QWidget(PageControl);
    page->setObjectName(QStringLiteral("TabSheetSettings"));
    PageControl->addTab(page, QStringLiteral("Settings..."));

    cbButton = new QComboBox(page);
    cbButton->setObjectName(QStringLiteral("cbButton"));
    cbButton->addItems({QStringLiteral("Button 1"), QStringLiteral("Button 2")});
    auto *group = new QGroupBox(page);
    group->setObjectName(QStringLiteral("GroupBox"));
    eDescription = new QLineEdit(group);
    eDescription->setObjectName(QStringLiteral("eDescription"));
    // Qt cuts longer text to this length also when it is set from code, so a description taken
    // from a long file name is shortened as well.
    eDescription->setMaxLength(DescriptionMaxLength);
    eFilename = new QLineEdit(group);
    eFilename->setObjectName(QStringLiteral("eFilename"));
    BrowseButton = new QPushButton(QStringLiteral("&Browse..."), group);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    // In a dialog, a focused auto-default button would take over the Return key. Switching this
    // off here and on the other buttons leaves Return to OK.
    BrowseButton->setAutoDefault(false);
    eParameters = new QLineEdit(group);
    eParameters->setObjectName(QStringLiteral("eParameters"));
    RemoveButton = new QPushButton(QStringLiteral("&Delete"), group);
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    RemoveButton->setAutoDefault(false);

    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    ApplyButton = new QPushButton(QStringLiteral("&Apply"), this);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    ApplyButton->setAutoDefault(false);

    OpenDialog1 = new QFileDialog(this, QStringLiteral("Select program"), QDir::homePath());
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    // The filter of programs needs the dialog's own file view.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilters({ProgramsFilter, AllFilesFilter});
    OpenDialog1->selectNameFilter(ProgramsFilter);
    // The filter starts with programs only, which matches the name filter selected just above, so
    // no signal is needed to bring the two into step.
    OpenDialogFilter = new TProgramFileFilter(OpenDialog1);
    OpenDialog1->setProxyModel(OpenDialogFilter);
    // Both name filters carry the pattern "*", so the name filter alone hides nothing. The proxy
    // makes the difference, and it has to be told of each change.
    connect(OpenDialog1, &QFileDialog::filterSelected, this,
            [this](const QString &AFilter) { OpenDialogFilter->SetProgramsOnly(AFilter == ProgramsFilter); });

    auto *top = new QHBoxLayout;
    top->addWidget(ImageTop);
    top->addWidget(LabelTop, 1);

    auto *fields = new QGridLayout(group);
    fields->addWidget(new QLabel(QStringLiteral("Description:"), group), 0, 0);
    fields->addWidget(eDescription, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("File:"), group), 1, 0);
    fields->addWidget(eFilename, 1, 1);
    fields->addWidget(BrowseButton, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("Parameters:"), group), 2, 0);
    fields->addWidget(eParameters, 2, 1);
    fields->addWidget(RemoveButton, 3, 2);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(new QLabel(QStringLiteral("Button:"), page));
    buttonRow->addWidget(cbButton, 1);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(buttonRow);
    pageLayout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(ApplyButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);

    connect(cbButton, &QComboBox::currentIndexChanged, this, [this] { cbButtonChange(); });
    // textEdited reports only the user's typing, not setText or clear. Loading a button therefore
    // leaves Apply as it is; with textChanged each load would enable it.
    for (QLineEdit *edit : {eDescription, eFilename, eParameters})
        connect(edit, &QLineEdit::textEdited, this, [this] { EditChange(); });
    connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButtonClick(); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { RemoveButtonClick(); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyButtonClick(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    adjustSize();
    // On an available area of 1920 x 1040 at the origin, the centre is (959, 519); a dialog of 300
    // x 200 has its own centre at (149, 99) and is moved to (810, 420).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TPropertiesForm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    {
        // The signal is blocked so that a change of index does not load the button here and again
        // below. The explicit call is needed anyway, because no signal comes when the index is
        // already 0.
        const QSignalBlocker blocker(cbButton);
        cbButton->setCurrentIndex(0);
    }
    ApplyButton->setEnabled(false);
    cbButtonChange();
}

void TPropertiesForm::cbButtonChange()
{
    eDescription->clear();
    eFilename->clear();
    eParameters->clear();
    const int button = cbButton->currentIndex();
    if (button < 0)
        return;
    // The values are collected in locals first and shown only after all the reads, so a failure
    // halfway leaves no partly filled edits.
    QString description;
    QString fileName;
    QString parameters;
    try {
        TRegistry registry;
        if (!registry.OpenKeyReadOnly(FKey))
            return;
        const QString title = registry.ReadString(ValueName(button, TKestraneCustomTileValue::ctvTitle));
        if (title.isEmpty())
            return;
        // The stored title "Mail (F10)" has 10 characters, so the first 4 remain: "Mail". A title
        // shorter than the suffix gives 0 and thus an empty description.
        description = title.left(std::max<qsizetype>(0, title.size() - TitleSuffixLength));
        fileName = registry.ReadString(ValueName(button, TKestraneCustomTileValue::ctvFileName));
        parameters = registry.ReadString(ValueName(button, TKestraneCustomTileValue::ctvParameters));
    } catch (const Exception &) {
        return; // an unreadable store leaves the edits empty
    }
    eDescription->setText(description);
    eFilename->setText(fileName);
    eParameters->setText(parameters);
}

// Only the last extension is dropped: "tool.v2.exe" gives "tool.v2". A name such as ".profile" has
// nothing before its only dot, so the whole name is returned.
QString TPropertiesForm::DescriptionOfFile(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    const QString name = info.completeBaseName();
    return name.isEmpty() ? info.fileName() : name;
}

// Cancelling the picker leaves the edits and Apply untouched. A description already present is
// kept; only an empty one is filled from the file.
void TPropertiesForm::BrowseButtonClick()
{
    if (OpenDialog1->exec() != QDialog::Accepted)
        return;
    const QStringList files = OpenDialog1->selectedFiles();
    if (files.isEmpty())
        return;
    const QString fileName = QFileInfo(files.first()).absoluteFilePath();
    eFilename->setText(fileName);
    if (eDescription->text().isEmpty())
        eDescription->setText(DescriptionOfFile(fileName));
    // Setting the text from code sends no textEdited, so Apply has to be enabled here directly.
    ApplyButton->setEnabled(true);
}

void TPropertiesForm::RemoveButtonClick()
{
    // Only the edits change at this point; the stored values stay until Apply or OK writes them.
    eDescription->clear();
    eFilename->clear();
    eParameters->clear();
    ApplyButton->setEnabled(true);
}

void TPropertiesForm::EditChange() { ApplyButton->setEnabled(true); }

// Writes the button selected in the combo box, and no other. False means that no button was
// selected, the key did not open or the store raised an exception; Apply is disabled only on
// success.
bool TPropertiesForm::ApplyButtonClick()
{
    const int button = cbButton->currentIndex();
    if (button < 0)
        return false;
    const QString description = eDescription->text();
    // For button index 1, "Mail" becomes "Mail (F11)". An empty description must not get the
    // suffix: the title would then be non-empty, and loading would take the tile as configured.
    const QString title = description.isEmpty() ? QString() : description + TitleSuffix(button);
    try {
        TRegistry registry;
        if (!registry.OpenKey(FKey, true))
            return false;
        registry.WriteString(ValueName(button, TKestraneCustomTileValue::ctvTitle), title);
        registry.WriteString(ValueName(button, TKestraneCustomTileValue::ctvFileName), eFilename->text());
        registry.WriteString(ValueName(button, TKestraneCustomTileValue::ctvParameters), eParameters->text());
    } catch (const Exception &) {
        return false; // the store cannot be written: Apply stays enabled
    }
    ApplyButton->setEnabled(false);
    return true;
}

// Writes whether or not Apply is enabled, so OK stores the shown values even when nothing was
// edited.
void TPropertiesForm::OKButtonClick()
{
    ApplyButtonClick();
    accept();
}
