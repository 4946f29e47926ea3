#pragma once

// The launcher's login view: the frame with the login fields hotel, department, user, project
// and password, the user tiles for a quick user change, and the information memo of a master
// login. A passive view: it reports every edit to its subscribers and is filled, enabled,
// shown and focused by the model through IKestraneViewLogin.

#include "Kestrane/Units/qzKestraneModule.h"
#include "Kestrane/Units/ui/qzInterfacedClasses.h"
#include "Kestrane/Units/ui/qzKestranePinPad.h"

#include "platform/core/Clock.h"
#include "platform/ui/TileControl.h"

#include <QComboBox>
#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;


// The tile bar of the user tiles: a right click never toggles a tile.
class TKestraneTileBar : public TTileBar
{
public:
    using TTileBar::TTileBar;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
};

// A combo box whose text is always the beginning of one of its items (case-insensitive): a
// typed text that begins no item is refused, and the first item beginning with the typed text
// is completed inline, its remaining text selected. Tab (leaving it) takes the item shown.
class TKestraneLoginComboBox : public QComboBox
{
public:
    explicit TKestraneLoginComboBox(QWidget *AParent = nullptr);

    // The index of the item the text stands for: the item equal to it, else the first item
    // it begins; -1 for an empty text or none.
    int ShownIndex() const;

protected:
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    // Completes a grown text to the first item it begins, the rest selected.
    void CompleteInline(const QString &AText);

    qsizetype m_editedLength = 0;
};

class TFrameLogin : public qzInterfacedClasses::TFrame,
                    public virtual IKestraneModelNotification,
                    public virtual IKestraneApplicationNotification,
                    public virtual IKestraneViewLogin
{
    ORVANTA_CLASS(TFrameLogin)
public:
    static constexpr int FrameWidth = 290;
    static constexpr int PinPadGap = 16;
    static constexpr int64_t ResetSelectionInterval = 1000;

    explicit TFrameLogin(QWidget *AParent = nullptr);

    // IKestraneModule, IKestraneViewModule
    bool IsOwned() override { return OwnedByComponent(); }
    // Keeps the application and subscribes to it, takes the model from it and subscribes to it;
    // clears the fields and the memo under the update lock; sets the footer: "Date: " and the
    // hotel system date in the short date format, "Version: " and the trimmed setting
    // hsSEVersionNumber (the launcher's own file version when it is empty), " DbVer: " and the
    // setting hsDatabaseVersionNumber.
    void Initialize(IKestraneApplication *AApplication) override;
    // Sends event 0 to the subscribers (last first), who must unsubscribe in answer; leaves the
    // application and the model. Subscribers left behind are an assertion, written to standard
    // error as "<class> destructing with <n> active subjects".
    void Finalize() override;
    QWidget *GetControl() override { return this; }

    // IKestraneViewLogin
    void Subscribe(IKestraneLoginNotification *ASubscriber) override;
    void Unsubscribe(IKestraneLoginNotification *ASubscriber) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    // Top margin: ARect's top; bottom margin: the frame's height less ARect's bottom.
    void SetWorkArea(const TRect &ARect) override;
    // Shows the pin pad (created on first use) 16 pixels left of the frame, level with its top
    // margin and kept inside the screen's available area, without activating it; or hides it.
    bool ShowKeyboard(bool AShow) override;
    void SetUserMode(TKestraneLoginUserMode AMode) override;
    void GetFieldText(uint8_t AField, QString &AText) override;
    void SetFieldText(uint8_t AField, const QString &AText) override;
    int GetFieldKey(uint8_t AField) override;
    void SetFieldKey(uint8_t AField, int AKey) override;
    bool GetFieldItems(uint8_t AField, TStrings *AItems) override;
    void SetFieldItems(uint8_t AField, TStrings *AItems) override;
    void SetProjectItems(uint8_t AField, const TKestraneProjectItems &AItems) override;
    bool HasFieldItems(uint8_t AField) override;
    bool GetFieldEnabled(uint8_t AField) override;
    void SetFieldEnabled(uint8_t AField, bool AEnabled) override;
    bool GetFieldVisible(uint8_t AField) override;
    void SetFieldVisible(uint8_t AField, bool AVisible) override;
    bool FocusField(uint8_t AField, bool AOnlyEmpty) override;
    bool FocusFirstField() override;
    void AddInfoLine(const QString &ALine, bool ACaretToStart) override;

    // IKestraneModelNotification, IKestraneApplicationNotification
    void OnModelEvent(IKestraneModel *AModel, uint8_t AEvent) override;
    void OnModelChange(IKestraneModel *AModel, TKestraneModelChange AChange) override;
    void OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent) override;

    // Event handlers; ASender is the control that raised the event. A sender that is no login
    // control raises "Invalid credential control: <object name>".
    void EditCredentialEnter(QObject *ASender);
    void EditCredentialExit(QObject *ASender);
    void EditCredentialChange(QObject *ASender);
    void EditCredentialEditValueChanged(QObject *ASender);
    // True when the key was taken (Enter: the value shown committed, then the focus moved on
    // as Tab moves it, unless committing moved it elsewhere).
    bool ComboBoxCredentialKeyDown(QComboBox *ASender, int AKey);
    void TimerResetComboEditSelectionTimer();
    void TileBarUserListItemClick(TTileItem *ASender);
    void TileBarUserListItemCheck(TTileItem *ASender);
    void TileBarUserListItemFocusChanging() {}

    // The controls, by their names.
    TKestraneLoginComboBox *ComboBoxHotel = nullptr;
    TKestraneLoginComboBox *ComboBoxDepartment = nullptr;
    TKestraneLoginComboBox *ComboBoxUser = nullptr;
    TKestraneLoginComboBox *ComboBoxProject = nullptr;
    QLineEdit *EditPassword = nullptr;
    TKestraneTileBar *TileBarUserList = nullptr;
    TTileGroup *TileBarUserListUsers = nullptr;
    QWidget *LayoutGroupUserFields = nullptr;
    QWidget *LayoutItemUserList = nullptr;
    QLabel *LayoutLabelItemDato = nullptr;
    QLabel *LayoutLabelItemVersion = nullptr;
    QWidget *LayoutGroupInfo = nullptr;
    QPlainTextEdit *MemoInfo = nullptr;
    TClockTimer TimerResetComboEditSelection;

    TFormKeyboardPinPad *FormKeyboard() const { return FFormKeyboard; }
    TKestraneLoginUserMode UserMode() const { return FUserMode; }
    int LockUpdateCount() const { return FLockUpdateCount; }

protected:
    ~TFrameLogin() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    uint8_t FieldOf(QObject *ASender) const;
    TKestraneLoginComboBox *ComboOf(uint8_t AField) const;
    QWidget *EditorOf(uint8_t AField) const;
    QWidget *ControlOf(uint8_t AField) const;
    QWidget *ItemOf(uint8_t AField) const;
    void Report(QObject *ASender, uint8_t AReason);
    void BuildUserTiles();
    // (client width of the tile bar div 2) - 2 x its horizontal indent: two tiles side by side.
    void SetUserTileWidth();
    void SetFooter();

    std::unique_ptr<TKestraneSubscribers<IKestraneLoginNotification>> FSubscribers;
    int FLockUpdateCount = 0;
    IntfPtr<IKestraneApplication> FKestraneApplication;
    IntfPtr<IKestraneModel> FKestraneModel;
    QPointer<TFormKeyboardPinPad> FFormKeyboard;
    int FUserKestraneClickLock = 0;
    TKestraneLoginUserMode FUserMode = TKestraneLoginUserMode::sluModeUserPassword;
    QPointer<QComboBox> FActiveCombo;
    bool FFinalized = false;

    QWidget *FItems[5] = {};
};
