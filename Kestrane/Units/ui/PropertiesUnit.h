#pragma once

// The properties dialog of the custom program tiles: for "Button 1" and "Button 2" (custom
// tiles 0 and 1) a description, a program file and its parameters, kept in the current user's
// registry store under "\SOFTWARE\Orvanta\<database name>" (the values KestraneCustomTileValueName
// names).
//
// - Showing the dialog selects "Button 1", disables Apply and loads that button.
// - Loading (cbButtonChange) empties the three edits, then reads the button's title from the
//   existing key. A non-empty title gives the description (the title without its last six
//   characters, the " (F10)" or " (F11)" the dialog stored), the file name and the parameters.
//   A missing key, an empty title or a registry failure leaves the edits empty.
// - Browse opens OpenDialog1 ("Select program", starting in the home folder; the filter
//   "Programs" lists executable files, "All files (*)" everything; only an existing file can
//   be chosen). The chosen file's full path becomes the file name; an empty description becomes
//   the file's name without its extension (the whole name when it has none). Apply is enabled.
// - Delete empties the three edits and enables Apply; applying then writes the values empty,
//   which hides the tile.
// - Typing in any of the edits enables Apply.
// - Apply opens the key, creating it when missing, and writes the title (the description
//   followed by " (F10)" for button 1 or " (F11)" for button 2; empty for an empty
//   description), the file name and the parameters; Apply is disabled afterwards. When the key
//   cannot be opened or created nothing is written and Apply stays enabled.
// - OK applies and closes with Accepted; Cancel closes with Rejected and writes nothing that
//   was not applied.

#include <QDialog>
#include <QSortFilterProxyModel>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The open dialog's filter of programs: folders and executable files while ProgramsOnly is
// set, everything otherwise. The source is the file dialog's file-system model.
class TProgramFileFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    bool ProgramsOnly() const { return FProgramsOnly; }
    void SetProgramsOnly(bool AValue);

protected:
    bool filterAcceptsRow(int ASourceRow, const QModelIndex &ASourceParent) const override;

private:
    bool FProgramsOnly = true;
};

class TPropertiesForm : public QDialog
{
public:
    // ADatabaseName names the key of the custom tiles.
    explicit TPropertiesForm(const QString &ADatabaseName, QWidget *AParent = nullptr);

    // The open dialog's filters, the first selected at start.
    static inline const QString ProgramsFilter = QStringLiteral("Programs (*)");
    static inline const QString AllFilesFilter = QStringLiteral("All files (*)");
    // The longest description.
    static constexpr int DescriptionMaxLength = 16;

    QLabel *ImageTop = nullptr;
    QLabel *LabelTop = nullptr;
    QTabWidget *PageControl = nullptr;
    QComboBox *cbButton = nullptr;
    QLineEdit *eDescription = nullptr;
    QLineEdit *eFilename = nullptr;
    QPushButton *BrowseButton = nullptr;
    QLineEdit *eParameters = nullptr;
    QPushButton *RemoveButton = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *ApplyButton = nullptr;
    QFileDialog *OpenDialog1 = nullptr;
    TProgramFileFilter *OpenDialogFilter = nullptr;

    void cbButtonChange();
    void BrowseButtonClick();
    void RemoveButtonClick();
    // True when the values were written.
    bool ApplyButtonClick();
    void OKButtonClick();

    // The description a chosen program gives: its file name without the extension, the whole
    // name when it has none.
    static QString DescriptionOfFile(const QString &AFileName);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void EditChange();

    QString FKey;
};
