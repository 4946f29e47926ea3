#pragma once

// The launcher's model: the hotel, department, user, password and project chosen in the login
// view, the lists offered for them, whether the combination is a valid login, and whether the
// user is logged in and clocked in. There is no login button: every change of a field is
// validated at once, and a valid combination logs the user in through the login service.

#include "Kestrane/Units/qzKestraneModule.h"

#include "business/PersonelAccessFX.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/Set.h"
#include "services/NotificationSMX.h"

#include <QString>

#include <functional>
#include <memory>

class QRect;
class TCalloutPopup;
class TDataModuleData;
class TFrameOvertime;
class TOrvantaSplash;
class TStringList;
class TInfoThread;
class TVersionThread;

namespace qzKestraneModel {

using TDataModule = TKestraneObservableModule<IKestraneModelNotification>;

} // namespace qzKestraneModel

using TKestraneModelChanges = Set<TKestraneModelChange>;

class TDataModuleModel : public qzKestraneModel::TDataModule,
                         public virtual IKestraneModel,
                         public virtual IKestraneLoginNotification,
                         public virtual IKestraneMenuNotification,
                         public virtual IKestraneModelInternal,
                         public INotifySubscriber
{
    ORVANTA_CLASS(TDataModuleModel)
public:
    // Module-login tries before the lock-out.
    static constexpr int LoginTries = 3;

    explicit TDataModuleModel(TComponent *AOwner = nullptr);
    ~TDataModuleModel() override;

    // IKestraneModule
    void Initialize(IKestraneApplication *AApplication) override;
    void Finalize() override;
    void OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent) override;

    // IKestraneModel
    void Subscribe(IKestraneModelNotification *ASubscriber) override;
    void Unsubscribe(IKestraneModelNotification *ASubscriber) override;
    bool GetUseTimeRegistration() override;
    bool IsUserCheckedIn(int AUserIdNumber) override;
    // Valid for the launcher's own area, with questions allowed.
    bool IsLoginValid() override;
    bool IsLoginValid(QString &AMessage) override;
    // Valid for the area of the menu item's program part (items 6 to 13 and 16).
    bool ValidateModule(uint8_t AItem, bool AAsk) override;
    bool ValidateModule(uint8_t AItem, QString &AMessage, bool AAsk) override;
    bool IsMasterLogin() override;
    bool GetClockedIn() override { return FLoginStateClockedIn; }
    bool GetLoggedIn() override { return FLoginStateLoggedIn; }
    int GetDepartmentKey() override { return FLoginDepartmentKey; }
    int GetHotelKey() override { return FLoginHotelKey; }
    void GetPassword(QString &AText) override { AText = FLoginPassword; }
    void GetUserName(QString &AText) override { AText = FLoginUser; }
    int GetUserKey() override { return FLoginUserKey; }
    int GetProjectKey() override { return FLoginProjectKey; }
    // The country and contact operations: see the custom tiles and the contact tile below.
    void GetCountryCode(QString &ACode) override;
    int GetCountryNumber() override;
    uint8_t GetContactRegion() override;
    void GetContactPicture(IntfPtr<IAutoFreeBitmap> &APicture) override;
    // Each setter does nothing when the value does not change.
    void SetDepartmentKey(int AKey) override;
    void SetHotelKey(int AKey) override;
    void SetPassword(const QString &AText) override;
    // Stores the name in upper case and finds its key in the user list (-1 when not there);
    // acts also when the name is unchanged but has no key.
    void SetUserName(const QString &AText) override;
    // Finds the key's name in the user list; acts also when the key is unchanged but no name
    // is set.
    void SetUserKey(int AKey) override;
    void SetProjectKey(int AKey) override;
    void ExecuteItem(uint8_t AItem) override;
    void ExecuteServiceItem(uint8_t ACode) override;
    void ExecuteCustomItem(int AIndex, bool AEdit) override;
    void ToggleKeyboard() override;
    TLoginState GetLoginState() override;
    // Event 5, the login service's logout with notification, event 2; clocked out.
    void Logout() override;
    void Reconnect() override;

    // IKestraneLoginNotification, IKestraneMenuNotification: event 0 drops the sender.
    void OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent) override;
    void OnLoginFieldChange(IKestraneViewLogin *ALogin, uint8_t AField, uint8_t AReason) override;
    void OnMenuEvent(IKestraneViewMenu *AMenu, uint8_t AEvent) override;
    void OnMenuItem(IKestraneViewMenu *AMenu, uint8_t AItem, int ATag) override;
    void OnMenuKey(IKestraneViewMenu *AMenu, uint16_t &AKey, TShiftState AShift) override;

    // IKestraneModelInternal
    void AddInfoLine(const QString &ALine, bool ACaretToStart) override;

    // INotifySubscriber
    TNotificationSet GetNotifications() override { return FNotifications; }
    void SetNotifications(TNotificationSet Value) override { FNotifications = Value; }
    void HandleNotification(TObject *Sender, TNotificationType NotifyEvent, void *CustomData,
                            bool &Handled) override;

    // The lock-out check a program start runs with its login check: false (no start) with no
    // department chosen ("Please select a Department"), while locked out (the warning naming
    // the tries and the wait), or when the login service refuses the area; the refusals count
    // down the tries, and the last one locks fields 1 to 3 until TimerLogin fires.
    bool CheckModuleLogin(TKestraneAreaFunctions AArea);
    int LoginTried() const { return FLoginTried; }

    // The program part each of the menu items 6 to 13 starts, and ppOrvantaMail for item 16;
    // false for every other item.
    static bool MenuItemProgramPart(uint8_t AItem, TProgramPart &APart);

    // The check behind every validation. AMessage is empty for a valid login. When an expiry
    // question leads to the change-password dialog, the answer is that of the password the
    // dialog left (the new one, or what was typed before it was closed).
    void ValidateLogin(TKestraneAreaFunctions AArea, bool AAsk, QString &AMessage);
    // The change-password dialog for the model's user; its new password becomes the typed one.
    void ChangePassword(const QString &ACurrentPassword);
    // The view's login state after a change: logs in or out through the login service,
    // clocked-in state, menu.
    void UpdateLoginState();
    void UpdateMenu();
    void SetKeyboardVisible(bool AVisible);

    // Model events and change notices; both walk the subscribers from the last to the first.
    void NotifyEvent(uint8_t AEvent);
    void NotifyChange(TKestraneModelChange AChange);
    void LockChangeNotify();
    // A count of 0 before is a programming error; AFlush sends the pending changes in their
    // enumeration's order.
    void UnlockChangeNotify(bool AFlush);

    bool ReloadHotels();
    bool ReloadDepartments();
    bool ReloadUsers();
    bool ReloadProjects();
    void HotelChanged();
    void DepartmentChanged();
    void UserChanged();
    void PasswordChanged();

    // Application events 2 and 4.
    void DoInitialize();
    void StartUp();
    // The login from the program's parameters.
    void ApplyCommandLine();

    TDataModuleData *KestraneData() const { return FKestraneData; }
    TClockTimer &TimerInfo() { return FTimerInfo; }
    TClockTimer &TimerLogin() { return FTimerLogin; }

private:
    void TimerLoginTimer();
    bool MatchesMasterUserName(const QString &AText) const;
    static int KeyOfName(const TStringList *AList, const QString &AName);
    static QString NameOfKey(const TStringList *AList, int AKey);
    static bool HasKey(const TStringList *AList, int AKey);
    static void SortByName(TStringList *AList);
    void ShowInformation(const QString &AText);
    bool AskWarning(const QString &AText);
    void ShowWarning(const QString &AText);
    void CardReadDone(const QString &ACardText);
    // The card reader's hourglass: the application's override cursor, set once and restored.
    void SetHourglass();
    void RestoreCursor();

    TClockTimer FTimerInfo;
    TClockTimer FTimerLogin;

    TDataModuleData *FKestraneData = nullptr;
    TVersionThread *FVersionThread = nullptr;
    TInfoThread *FInfoThread = nullptr;
    int FLoginTried = 0;
    int FExpiresIn = 999;
    TNotificationSet FNotifications;
    TDateTime GlobalFiledt;
    bool FLoginStateLoggedIn = false;
    bool FLoginStateClockedIn = false;
    TKestraneModelChanges FPendingChanges;
    int FLockChangeNotifyCount = 0;
    int FLoginHotelKey = -1;
    int FLoginDepartmentKey = -1;
    QString FLoginUser;
    int FLoginUserKey = -1;
    QString FLoginPassword;
    QString FLoginPincode;
    QString FLoginValidPassword;
    int FLoginProjectKey = -1;
    bool FKeyboardVisible = false;
    TStringList *FLoginHotelValues = nullptr;
    TStringList *FLoginDepartmentValues = nullptr;
    TStringList *FLoginUserValues = nullptr;
    TKestraneProjectItems FLoginProjectValues;
    IntfPtr<IKestraneViewLogin> FKestraneLogin;
    IntfPtr<IKestraneViewMenu> FKestraneMenu;
    bool FCardNotificationsRegistered = false;
    bool FHourglass = false;

    // --- the guards before a program start, the service items and the update-information
    // watch -------------------------------------------------------------------------------------
public:
    // Files of the program folder with fixed names (no setting names an executable): the
    // update-information program and the database-switch tool; the update-information file is
    // looked for in the working folder. The installation archive that marks an installation
    // disc, copied into the program folder with the update program.
    static inline const QString UpdateInfoFileName = QStringLiteral("UpdateInfo.txt");
    static inline const QString UpdateInfoProgramName = QStringLiteral("UpdateInfo");
    static inline const QString DatabaseSwitchProgramName = QStringLiteral("DatabaseSwitch");
    static inline const QString InstallCDFileName = QStringLiteral("InstallCD.zip");

    // The night-audit guard before the night-audit program starts: the faulty system date,
    // the minimum time between runs (not from 12 December to 10 January), the on-screen
    // marker and the terminals' flags; true when the program may start, and then the
    // on-screen marker is cleared (without a change-log row). Logs its steps to the process
    // log.
    bool ExecuteNightAudit();
    // The web update, for the master login only: the update program (WebUpdate in the program
    // folder) from an installation disc, the program folder or the update server, run only
    // when its signature verifies (TWebUpdate). True when it was started: the launcher then
    // terminates.
    bool ExecuteWebUpdate();
    // Called with the web update's progress splash after each change of its caption.
    std::function<void(TOrvantaSplash *)> OnWebUpdateProgress;

    // TimerInfo's handler: starts the update-information program for a new update-information
    // file of the working folder that is less than 600 s old; the timer runs again after it.
    void TimerInfoTimer();
    // The time stamp of the update-information file last acted on.
    TDateTime LastUpdateInfoTime() const { return GlobalFiledt; }

    // The running version thread (nullptr: none).
    TVersionThread *VersionThread() const { return FVersionThread; }
    // The running information thread (nullptr: none).
    TInfoThread *InfoThread() const { return FInfoThread; }
    // On a master login (application event 7): the information thread, when none runs.
    void StartInfoThread();
    // On finalizing and logging out (application events 3 and 8), and before a service item
    // starts another version thread: each thread told to stop, waited for (serving the lines
    // it still hands over) and freed, the version thread first.
    void StopInfoThreads();

private:
    // The splash's new caption, reported to OnWebUpdateProgress.
    void WebUpdateCaption(TOrvantaSplash *ASplash, const QString &ACaption);
    // Steps 4 to 6 of the web update, with the splash shown.
    bool RunWebUpdate(TOrvantaSplash *ASplash);
    // Opens a folder through the desktop.
    static void OpenFolder(const QString &AFolder);
    // A program of the program folder, started shown normally; false when it did not start.
    static bool StartProgramFolderFile(const QString &AFileName);

    // --- starting the suite's programs ---------------------------------------------------------
public:
    // Starts AFileName with the arguments AArgs. With ACheckLogin the lock-out check
    // (CheckModuleLogin for AArea) runs first. With APath the name's folder is replaced by
    // APath, which is also the working folder; otherwise a relative name is taken in the
    // program folder, which is the working folder. The name is taken as it is (a program here
    // has no suffix). A failed start shows "Failed to start application" with OK and Retry;
    // Retry starts again. False when nothing started.
    bool StartModule(const QString &APath, const QString &AFileName, bool ACheckLogin,
                     TKestraneAreaFunctions AArea, const QStringList &AArgs);
    // The same with the arguments as one text, split once by the system helpers' rule.
    bool StartModule(const QString &APath, const QString &AFileName, bool ACheckLogin,
                     TKestraneAreaFunctions AArea, const QString &AParams);

    // How long a started program is given to serve its message socket.
    static constexpr int64_t LaunchWaitMs = 5000;

private:
    // Items 6 to 12: the night-audit guard for 12; a running program brought forward
    // maximized (without any login check); else the validation with questions, whose
    // message shows in a plain box, and the start with the login handed over. True when the
    // program runs or was started.
    bool ExecuteProgramItem(uint8_t AItem);
    // Starts AFile with AArgs, detached, in the working folder APath (the program folder when
    // empty), and waits for it (WaitForProgram). A file that may not be run is handed to the
    // desktop opener; its taking the file counts as a start. False, with TSystemCL's last
    // error, when nothing started.
    bool LaunchFile(const QString &APath, const QString &AFile, const QStringList &AArgs);
    // Waits at most LaunchWaitMs on the installed clock until the process serves its message
    // socket or has ended, painting meanwhile without user input. A program of another maker
    // never serves one: it gets the full time.
    static void WaitForProgram(qint64 AProcessId);
    // The warning "Failed to start application" with the system's message for the last
    // error and the file, and the buttons OK (the default) and Retry; true for Retry.
    static bool AskRetryStart(const QString &AFile);

    // --- time registration --------------------------------------------------------------------
public:
    // Clocks the logged-in user in (true) or out (false). An invalid login shows its message
    // and changes nothing; so does a request for the state the user is already in. Clocking
    // in writes the open row (event 3). Clocking out at the installed clock's time asks for
    // an overtime reason when the time worked exceeds the planned work day, and closes the
    // open row with it (event 4, also when no row was open). The state changes only after the
    // database write committed: a write that raises leaves state, events and menu as they
    // were, and the error travels on, so a retry repeats the same action. The menu follows.
    void ClockInOut(bool AClockIn);

    // The overtime question's popup and its content, made on its first use (nullptr before).
    TCalloutPopup *CalloutPopupOvertime() const { return FCalloutPopupOvertime.get(); }
    TFrameOvertime *FrameOvertime() const { return FFrameOvertime; }

private:
    // Frees the popup where its class is known.
    struct TCalloutPopupDeleter
    {
        void operator()(TCalloutPopup *APopup) const;
    };

    // Shows the overtime frame, emptied, in the callout beside the menu's clock tile; the
    // reason it holds when the callout closes.
    QString AskOvertimeReason();
    // The clock tile's rectangle on the screen.
    QRect ClockItemScreenRect() const;

    std::unique_ptr<TCalloutPopup, TCalloutPopupDeleter> FCalloutPopupOvertime;
    TFrameOvertime *FFrameOvertime = nullptr; // owned by the popup

    // --- the custom tiles and the contact tile --------------------------------------------------
public:
    // The custom tiles' values are kept under the current user's registry store, key
    // "\SOFTWARE\Orvanta\<database name>" (KestraneCustomTileKey).
    //
    // ExecuteCustomItem: with AEdit the properties dialog (TPropertiesForm), modal; when it
    // closes with OK the tiles are read again. Otherwise the tile AIndex runs: its key is
    // opened, and created when missing; when a file name is stored the program starts from
    // its folder (a bare name from the program folder) with the stored parameter text,
    // without a login check. A tile without a file name does nothing.
    //
    // Reads the custom tiles from the registry store and hands them to the menu (at start-up
    // and after the properties dialog): no key hides all four (SetCustomItem(-1, ...));
    // otherwise each tile gets its title, and is visible exactly when a file name is stored
    // beside a title. A visible tile's picture is the icon of the file's kind, taken from its
    // name alone (the icon theme, else the desktop's icon provider's file or folder icon), drawn
    // at 32 by 32 pixels; the file itself is never read. The key is never created here.
    void ReloadCustomItems();

    // GetCountryNumber: the hotel's country (setting hsCountryCode); GetCountryCode: that
    // country's code, empty for a deleted or missing country. GetContactRegion: the contact
    // region of the code (ContactRegionOfCountry). GetContactPicture: the region's picture
    // (ContactPicture) in a holder of its own.

    // The contact region of a country code, without regard to case: "DK" 1; "SE", "S" 2;
    // "NO", "N" 3; "IR", "IRL" 4; "IS", "ISL" 5; any other code 0.
    static uint8_t ContactRegionOfCountry(const QString &ACountryCode);
    // The resource name of a region's contact picture: "ContactPhoto_SE" (2), "ContactPhoto_NO"
    // (3), "ContactPhoto_IE" (4), "ContactPhoto_IS" (5), "ContactPhoto_DK" (any other).
    static QString ContactPictureResource(uint8_t ARegion);
    // The region's contact picture decoded from its JPEG resource; raises EInvalidOperation
    // when it cannot be decoded.
    static QImage ContactPicture(uint8_t ARegion);

private:
    QString CustomTileKey() const;
};
