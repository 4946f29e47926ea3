#pragma once

#include "platform/core/Component.h"
#include "platform/core/IniFile.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

// The settings file of the control states, held in memory (a TMemIniFile). It is loaded from
// and saved to a file only when asked; the settings keep it for their life.
class TPropSaveFile : public TComponent
{
    ORVANTA_CLASS(TPropSaveFile)
public:
    explicit TPropSaveFile(TComponent *AOwner = nullptr);
    ~TPropSaveFile() override;

    TMemIniFile &IniFile() { return *m_iniFile; }
    const TMemIniFile &IniFile() const { return *m_iniFile; }

    // Replaces the contents with the file's; a missing or unreadable file leaves them empty,
    // and text that is no valid settings text is read as far as it goes (lines that are
    // neither a section nor a key are skipped).
    void LoadFromFile(const QString &AFileName);
    // Writes the contents to the file as UTF-8 text (replacing it). Raises EFCreateError when
    // the file cannot be written.
    void SaveToFile(const QString &AFileName) const;
    // The contents as text, and replacing them with a text.
    QString Text() const { return m_iniFile->Text(); }
    void SetText(const QString &AText) { m_iniFile->SetText(AText); }

private:
    std::unique_ptr<TMemIniFile> m_iniFile;
};

// When the control states are read and saved without being asked: only on request (pseNone)
// or also when the form is shown and closed.
enum class TPropSaveEvents { pseNone, pseOnShowClose };

// Reads and saves the states of a form's controls in a TPropSaveFile, only when asked
// (ReadProperties, SaveProperties). It is bound to an owner: a form, or a component that is no
// widget (which has no controls; only the events run for it).
//
// The owner's key is its name (the form's objectName, the component's Name), or with
// UseClassName its class name. Each control of StandardControls, a named widget among the
// form's children, keeps its state in a section of its own, "<key>.<control name>":
//   QLineEdit                 Text     the text
//   QPlainTextEdit, QTextEdit Text     the plain text, with "\n" for a line break and "\\"
//                                      for a backslash
//   QCheckBox                 State    0 unchecked, 1 checked, 2 partly checked
//   IStoredState (a toggle)   its own keys (platform/ui/StoredState.h)
//   QRadioButton              Checked  0 or 1
//   QGroupBox (radio group)   ItemIndex the index of the checked one among its direct radio
//                                       buttons, -1 for none
// Texts are written in double quotes, so that blanks around them survive the file. With
// ControlPositions, the form's named splitters keep "Sizes" and its named item views
// "ColumnWidths" (the horizontal header's section sizes by logical column) and "ColumnOrder"
// (the logical columns in visual order), comma lists in sections of their own; no size is read back below MinWidth (splitters, columns) or MinHeight (vertical
// splitters), both 30 by default. A missing value, or one that does not fit its control (a
// list of another length, an index out of range, a state that does not exist), leaves the
// control as it is. The form's own position is never saved here (SaveFormPosition is kept
// for the caller). Main thread only.
class TPropSave
{
public:
    using TPropertiesEvent = std::function<void(TPropSaveFile &AFile, const QString &ASectionPrefix)>;

    // Bound to a form.
    explicit TPropSave(QWidget *AForm);
    // Bound to a component that is no widget.
    explicit TPropSave(TComponent *AComponent);

    QWidget *Form() const { return m_form; }

    bool UseClassName() const { return m_useClassName; }
    void SetUseClassName(bool AValue) { m_useClassName = AValue; }
    // The class name the key uses with UseClassName: the component's ClassName, or the one
    // the form's code gives (the widget's meta-object class name until then).
    QString OwnerClassName() const { return m_ownerClassName; }
    void SetOwnerClassName(const QString &AValue) { m_ownerClassName = AValue; }
    // "<name>" or, with UseClassName, the class name.
    QString Key() const;

    TPropSaveFile *FileObject() const { return m_file; }
    void SetFileObject(TPropSaveFile *AFile) { m_file = AFile; }

    bool SaveFormPosition = false;
    bool LimitFormToScreen = true;
    bool ControlPositions = true;
    // The rectangle the controls are limited to; none when empty.
    QRect LimitRect;
    int MinWidth = 30;
    int MinHeight = 30;
    bool StandardControlsEnabled = true;
    QStringList StandardControls;
    TPropSaveEvents Events = TPropSaveEvents::pseNone;

    TPropertiesEvent OnReadProperties;
    TPropertiesEvent OnSaveProperties;

    // Sets the controls from the file object, then calls OnReadProperties with the file and
    // ASectionPrefix. Nothing without a file object.
    void ReadProperties(const QString &ASectionPrefix);
    void ReadProperties() { ReadProperties(Key()); }
    // Writes the controls into the file object (sections of the controls are replaced whole),
    // then calls OnSaveProperties with the file and ASectionPrefix.
    void SaveProperties(const QString &ASectionPrefix);
    void SaveProperties() { SaveProperties(Key()); }

    // The widget of the form named AName among its children; none when there is none.
    QWidget *FindControl(const QString &AName) const;
    // Whether the control is one of the standard controls' kinds (edit, memo, check box,
    // toggle, radio button, radio group).
    static bool IsStandardControl(const QWidget *AControl);

private:
    void ReadControl(const TMemIniFile &AIni, QWidget *AControl, const QString &ASection) const;
    void SaveControl(TMemIniFile &AIni, const QWidget *AControl, const QString &ASection) const;
    void ReadPositions(const TMemIniFile &AIni) const;
    void SavePositions(TMemIniFile &AIni) const;

    QPointer<QWidget> m_form;
    TComponent *m_component = nullptr;
    QString m_ownerClassName;
    bool m_useClassName = false;
    TPropSaveFile *m_file = nullptr;
};
