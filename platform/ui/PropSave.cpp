/*
 * Saves and restores the state of a form's controls in an ini text held in memory. TPropSaveFile
 * moves that text between disk and memory; TPropSave moves values between the text and the
 * widgets, so a load must come before ReadProperties and a save to disk after SaveProperties. Each
 * control has a section named by Key(), a dot and its object name. Named controls go first, then
 * splitter and column positions, then the OnReadProperties or OnSaveProperties handler, which gets
 * the section prefix. Values that are absent or do not fit leave the control as it is.
 */
#include "platform/ui/PropSave.h"

#include "platform/core/Exception.h"
#include "platform/ui/StoredState.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>

namespace {

const QString TextKey = QStringLiteral("Text");
const QString StateKey = QStringLiteral("State");
const QString CheckedKey = QStringLiteral("Checked");
const QString ItemIndexKey = QStringLiteral("ItemIndex");
const QString SizesKey = QStringLiteral("Sizes");
const QString ColumnWidthsKey = QStringLiteral("ColumnWidths");
const QString ColumnOrderKey = QStringLiteral("ColumnOrder");

// A text in double quotes, which the file gives back without them and with its blanks.
QString Quoted(const QString &AText)
{
    return u'"' + AText + u'"';
}

// Puts a text of several lines on one ini line. Backslashes are doubled so that a typed backslash
// followed by n is not read back as a line break; carriage returns are dropped.
QString EscapeLines(const QString &AText)
{
    QString escaped;
    escaped.reserve(AText.size());
    for (QChar c : AText) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c != u'\r')
            escaped += c;
    }
    return escaped;
}

// Reverses EscapeLines in one pass from the left, so an escaped backslash followed by a plain n
// stays a backslash and an n. Two separate replacements could mistake that pair for a line break.
QString UnescapeLines(const QString &AText)
{
    QString text;
    text.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is kept as it is.
        if (AText.at(i) == u'\\' && i + 1 < AText.size()) {
            const QChar next = AText.at(++i);
            text += next == u'n' ? QChar(u'\n') : next;
        } else {
            text += AText.at(i);
        }
    }
    return text;
}

// The radio buttons of a radio group, in child order.
QList<QRadioButton *> RadioButtons(const QGroupBox *AGroup)
{
    return AGroup->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

// A group box counts as a radio group only while it has radio buttons as direct children; buttons
// nested deeper do not count.
bool IsRadioGroup(const QWidget *AControl)
{
    const auto *group = qobject_cast<const QGroupBox *>(AControl);
    return group && !RadioButtons(group).isEmpty();
}

QString IntList(const QList<int> &AValues)
{
    QStringList items;
    for (int value : AValues)
        items << QString::number(value);
    return items.join(u',');
}

// The comma list of ACount integers, each at least AMinimum; empty when it is no such list.
QList<int> ReadIntList(const TMemIniFile &AIni, const QString &ASection, const QString &AKey, qsizetype ACount,
                       int AMinimum)
{
    // With ACount 2 and AMinimum 100, "120,80" gives 120 and 100. With ACount 3 the same text
    // gives an empty list, as it was saved for another number of panes or columns.
    const QString text = AIni.ReadString(ASection, AKey, QString());
    if (text.isEmpty())
        return {};
    const QStringList items = text.split(u',');
    if (items.size() != ACount)
        return {};
    QList<int> values;
    for (const QString &item : items) {
        bool ok = false;
        const int value = item.trimmed().toInt(&ok);
        // One bad or negative item discards the whole list, so callers never apply half of it.
        if (!ok || value < 0)
            return {};
        values << std::max(value, AMinimum);
    }
    return values;
}

// Table and tree views keep their columns in different header accessors; for other views the
// result is null and callers skip them.
QHeaderView *HeaderOf(QWidget *AView)
{
    if (auto *table = qobject_cast<QTableView *>(AView))
        return table->horizontalHeader();
    if (auto *tree = qobject_cast<QTreeView *>(AView))
        return tree->header();
    return nullptr;
}

} // namespace

// ---- TPropSaveFile ----------------------------------------------------------------------

TPropSaveFile::TPropSaveFile(TComponent *AOwner) : TComponent(AOwner), m_iniFile(std::make_unique<TMemIniFile>())
{
}

TPropSaveFile::~TPropSaveFile() = default;

void TPropSaveFile::LoadFromFile(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened, such as on a first run, clears the values in memory, so
        // none from an earlier load remain.
        m_iniFile->SetText(QString());
        return;
    }
    m_iniFile->SetText(QString::fromUtf8(file.readAll()));
}

void TPropSaveFile::SaveToFile(const QString &AFileName) const
{
    QFile file(AFileName);
    // QFile buffers its writes, so an error such as a full disk may show only at the flush, which
    // is why that is checked too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(m_iniFile->Text().toUtf8()) < 0 || !file.flush())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
}

// ---- TPropSave --------------------------------------------------------------------------

TPropSave::TPropSave(QWidget *AForm) : m_form(AForm)
{
    // Virtual calls made during a constructor resolve to the class whose constructor is running,
    // so an object created there takes that class's name, not a derived one's.
    if (AForm)
        m_ownerClassName = QString::fromLatin1(AForm->metaObject()->className());
}

TPropSave::TPropSave(TComponent *AComponent) : m_component(AComponent)
{
    if (AComponent)
        m_ownerClassName = AComponent->ClassName();
}

// The first part of each section name. Reading and saving must see the same key: a changed
// m_useClassName or object name between the two makes the saved sections unreachable.
QString TPropSave::Key() const
{
    if (m_useClassName)
        return m_ownerClassName;
    if (m_component)
        return m_component->Name();
    return m_form ? m_form->objectName() : QString();
}

QWidget *TPropSave::FindControl(const QString &AName) const
{
    // An empty name is refused because the search could otherwise return some arbitrary child.
    if (!m_form || AName.isEmpty())
        return nullptr;
    return m_form->findChild<QWidget *>(AName);
}

// Accepts the kinds that ReadControl and SaveControl handle; a new kind has to be added in all
// three. A group box without radio buttons is not one of them.
bool TPropSave::IsStandardControl(const QWidget *AControl)
{
    return qobject_cast<const QLineEdit *>(AControl) || qobject_cast<const QPlainTextEdit *>(AControl)
        || qobject_cast<const QTextEdit *>(AControl) || qobject_cast<const QCheckBox *>(AControl)
        || qobject_cast<const QRadioButton *>(AControl) || dynamic_cast<const IStoredState *>(AControl)
        || IsRadioGroup(AControl);
}

void TPropSave::ReadProperties(const QString &ASectionPrefix)
{
    // Without a file nothing happens at all, and the handler is not called either.
    if (!m_file)
        return;
    const TMemIniFile &ini = m_file->IniFile();
    if (m_form) {
        if (StandardControlsEnabled)
            for (const QString &name : StandardControls)
                if (QWidget *control = FindControl(name))
                    ReadControl(ini, control, Key() + u'.' + name);
        // Positions apply to the splitters and views found in the form, whether or not
        // StandardControls names them.
        if (ControlPositions)
            ReadPositions(ini);
    }
    if (OnReadProperties)
        OnReadProperties(*m_file, ASectionPrefix);
}

void TPropSave::SaveProperties(const QString &ASectionPrefix)
{
    if (!m_file)
        return;
    TMemIniFile &ini = m_file->IniFile();
    if (m_form) {
        if (StandardControlsEnabled)
            for (const QString &name : StandardControls)
                if (const QWidget *control = FindControl(name)) {
                    const QString section = Key() + u'.' + name;
                    // Clears values left from an earlier save. This has to come before
                    // SavePositions, because a named splitter or view keeps its positions in the
                    // same section and would lose them.
                    ini.EraseSection(section);
                    SaveControl(ini, control, section);
                }
        if (ControlPositions)
            SavePositions(ini);
    }
    if (OnSaveProperties)
        OnSaveProperties(*m_file, ASectionPrefix);
}

void TPropSave::ReadControl(const TMemIniFile &AIni, QWidget *AControl, const QString &ASection) const
{
    // Checked before the Qt types, so a control derived from one of them but with its own state
    // format is read in that format. SaveControl keeps the same order.
    if (auto *stored = dynamic_cast<IStoredState *>(AControl)) {
        stored->ReadState(AIni, ASection);
        return;
    }
    if (auto *group = qobject_cast<QGroupBox *>(AControl)) {
        const QList<QRadioButton *> buttons = RadioButtons(group);
        // The default -2 stands for a missing value and changes nothing, while a saved -1 means
        // that no button was checked. An index past the last button is ignored as well.
        const int index = AIni.ReadInteger(ASection, ItemIndexKey, -2);
        if (index >= 0 && index < buttons.size()) {
            buttons.at(index)->setChecked(true);
        } else if (index == -1) {
            // No button checked: a group's exclusive buttons let go only when asked to.
            for (QRadioButton *button : buttons) {
                const bool exclusive = button->autoExclusive();
                button->setAutoExclusive(false);
                button->setChecked(false);
                button->setAutoExclusive(exclusive);
            }
        }
        return;
    }
    // Stops when the key for this kind of control is absent, so the empty defaults used below for
    // memos cannot wipe their text.
    if (!AIni.ValueExists(ASection, qobject_cast<QCheckBox *>(AControl) ? StateKey
                                   : qobject_cast<QRadioButton *>(AControl) ? CheckedKey
                                                                            : TextKey))
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(AControl)) {
        edit->setText(AIni.ReadString(ASection, TextKey, edit->text()));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(AControl)) {
        memo->setPlainText(UnescapeLines(AIni.ReadString(ASection, TextKey, QString())));
    } else if (auto *richMemo = qobject_cast<QTextEdit *>(AControl)) {
        richMemo->setPlainText(UnescapeLines(AIni.ReadString(ASection, TextKey, QString())));
    } else if (auto *checkBox = qobject_cast<QCheckBox *>(AControl)) {
        const int state = AIni.ReadInteger(ASection, StateKey, -1);
        // State 2 is taken only by a box that already has three states, since setting it would
        // make Qt turn a two-state box into a three-state one. Other numbers are ignored.
        if (state == 0 || state == 1 || (state == 2 && checkBox->isTristate()))
            checkBox->setCheckState(state == 0 ? Qt::Unchecked : state == 1 ? Qt::Checked : Qt::PartiallyChecked);
    } else if (auto *radio = qobject_cast<QRadioButton *>(AControl)) {
        const int checked = AIni.ReadInteger(ASection, CheckedKey, -1);
        if (checked == 1)
            radio->setChecked(true);
        else if (checked == 0 && radio->isChecked()) {
            // Qt refuses to uncheck the checked button of an exclusive set, so exclusivity is
            // lifted for the change and then put back as it was.
            const bool exclusive = radio->autoExclusive();
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(exclusive);
        }
    }
}

// Writes the keys and number codes that ReadControl expects, so the two have to change together.
void TPropSave::SaveControl(TMemIniFile &AIni, const QWidget *AControl, const QString &ASection) const
{
    if (const auto *stored = dynamic_cast<const IStoredState *>(AControl)) {
        stored->SaveState(AIni, ASection);
    } else if (const auto *group = qobject_cast<const QGroupBox *>(AControl)) {
        const QList<QRadioButton *> buttons = RadioButtons(group);
        // Stays -1 when no button is checked, which ReadControl restores by unchecking them all.
        int index = -1;
        for (int i = 0; i < buttons.size() && index < 0; ++i)
            if (buttons.at(i)->isChecked())
                index = i;
        // A group box with no radio buttons writes nothing.
        if (!buttons.isEmpty())
            AIni.WriteInteger(ASection, ItemIndexKey, index);
    } else if (const auto *edit = qobject_cast<const QLineEdit *>(AControl)) {
        AIni.WriteString(ASection, TextKey, Quoted(edit->text()));
    } else if (const auto *memo = qobject_cast<const QPlainTextEdit *>(AControl)) {
        AIni.WriteString(ASection, TextKey, Quoted(EscapeLines(memo->toPlainText())));
    } else if (const auto *richMemo = qobject_cast<const QTextEdit *>(AControl)) {
        AIni.WriteString(ASection, TextKey, Quoted(EscapeLines(richMemo->toPlainText())));
    } else if (const auto *checkBox = qobject_cast<const QCheckBox *>(AControl)) {
        const Qt::CheckState state = checkBox->checkState();
        AIni.WriteInteger(ASection, StateKey, state == Qt::Unchecked ? 0 : state == Qt::Checked ? 1 : 2);
    } else if (const auto *radio = qobject_cast<const QRadioButton *>(AControl)) {
        AIni.WriteInteger(ASection, CheckedKey, radio->isChecked() ? 1 : 0);
    }
}

// Needs the splitters filled and the views' columns in place first: a saved list whose length
// differs from the current count is dropped.
void TPropSave::ReadPositions(const TMemIniFile &AIni) const
{
    for (QSplitter *splitter : m_form->findChildren<QSplitter *>()) {
        // Unnamed widgets are skipped here and in SavePositions, as they would all share one
        // section.
        if (splitter->objectName().isEmpty())
            continue;
        // Side by side panes are measured in width, stacked ones in height. A pane saved with size
        // 0 comes back at the minimum.
        const int minimum = splitter->orientation() == Qt::Horizontal ? MinWidth : MinHeight;
        const QList<int> sizes =
            ReadIntList(AIni, Key() + u'.' + splitter->objectName(), SizesKey, splitter->count(), minimum);
        if (!sizes.isEmpty())
            splitter->setSizes(sizes);
    }
    for (QAbstractItemView *view : m_form->findChildren<QAbstractItemView *>()) {
        QHeaderView *header = HeaderOf(view);
        if (view->objectName().isEmpty() || !header)
            continue;
        const QString section = Key() + u'.' + view->objectName();
        // Widths are listed by logical column, so they apply correctly whatever the visual order
        // is at this moment.
        const QList<int> widths = ReadIntList(AIni, section, ColumnWidthsKey, header->count(), MinWidth);
        for (int i = 0; i < widths.size(); ++i)
            header->resizeSection(i, widths.at(i));
        // The logical columns in visual order; only a whole permutation is taken.
        const QList<int> order = ReadIntList(AIni, section, ColumnOrderKey, header->count(), 0);
        // A permutation, once sorted, reads 0, 1, 2 and so on. The order 2,0,1 passes; 0,0,2 fails
        // at index 1 and leaves the columns where they are.
        QList<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        bool permutation = !order.isEmpty();
        for (int i = 0; i < sorted.size() && permutation; ++i)
            permutation = sorted.at(i) == i;
        // Fills the places from the left. Each column moved comes from its target place or further
        // right, so those already placed stay put. For 2,0,1 the first step moves logical column 2
        // to the front, and the others then already stand right.
        if (permutation)
            for (int visual = 0; visual < order.size(); ++visual)
                header->moveSection(header->visualIndex(order.at(visual)), visual);
    }
}

// Counterpart of ReadPositions. It replaces single keys without erasing the section, so values
// that SaveControl has just written there remain.
void TPropSave::SavePositions(TMemIniFile &AIni) const
{
    for (const QSplitter *splitter : m_form->findChildren<QSplitter *>())
        if (!splitter->objectName().isEmpty())
            AIni.WriteString(Key() + u'.' + splitter->objectName(), SizesKey, IntList(splitter->sizes()));
    for (QAbstractItemView *view : m_form->findChildren<QAbstractItemView *>()) {
        const QHeaderView *header = HeaderOf(view);
        if (view->objectName().isEmpty() || !header)
            continue;
        QList<int> widths, order;
        // The same index is used in two ways: as a logical column for the width, and as a visual
        // place for the order. ReadPositions relies on this difference.
        for (int i = 0; i < header->count(); ++i) {
            widths << header->sectionSize(i);
            order << header->logicalIndex(i);
        }
        AIni.WriteString(Key() + u'.' + view->objectName(), ColumnWidthsKey, IntList(widths));
        AIni.WriteString(Key() + u'.' + view->objectName(), ColumnOrderKey, IntList(order));
    }
}
