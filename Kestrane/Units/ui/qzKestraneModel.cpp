/*
 * Holds the launcher's login (hotel, department, user, password, project) and keeps the login
 * view, the menu and the login service in step with it. A change runs downwards: a new hotel
 * reloads the departments, a department reloads the users, a user loads the stored password, and
 * the chain ends in PasswordChanged and UpdateLoginState, which signs the service in or out and
 * refreshes the menu. Validity travels as a message text, where empty means valid. The
 * application's events drive the life cycle: Initialize, then DoInitialize to connect the views,
 * then StartUp to fill the lists and take over a login, and Finalize to let go of them.
 */
#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/qzKestraneData.h"
#include "Kestrane/Units/ui/MasterPasswdDlg.h"
#include "Kestrane/Units/ui/UnitPasswordWarning.h"

#include "business/CentralOfficeSMX.h"
#include "business/DepartmentFX.h"
#include "business/HotelSetupTX.h"
#include "business/LoginCardMX.h"
#include "framework/FileLog.h"
#include "framework/Win32CL.h"
#include "framework/DeploymentSettings.h"
#include "framework/StringCL.h"
#include "framework/SystemKL.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "services/DialogProvider.h"
#include "services/LoginSMX.h"
#include "services/ui/KeyboardReader.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <utility>

namespace {

// Also the answer ValidateLogin starts from, so a path that sets no message of its own counts as
// an invalid login.
const QString InvalidLoginText = QStringLiteral("Invalid username or password.");

// The launcher's splash switch is written without a switch character ("Kestrane NOPIC"). The login
// service tells the switch format from the older positional one by the first parameter, so a
// command line that starts with that word reads as positional: the service then neither hands a
// login over nor reads the terminal's last login, and the login screen showed whatever login the
// service held instead of the terminal's last one. While the model reads its command line, the
// service reads it with that word moved behind the other parameters as the switch "/Nopic": NOPIC
// alone reads as the switch format's "/Nopic", NOPIC before positional or switch parameters as
// those parameters. The program's own list is given back afterwards.
class TLoginCommandLine
{
public:
    // The program's list is copied before anything is changed, so the destructor can give back
    // exactly what was there.
    explicit TLoginCommandLine(TLoginSMX *ALogin) : FLogin(ALogin), FProgram(ALogin->AppParamList())
    {
        QStringList params;
        bool noPicture = false;
        for (const QString &param : std::as_const(FProgram)) {
            // Only the bare word is taken out. A "/NOPIC" already written as a switch stays where
            // it is.
            if (param.compare(QLatin1String("NOPIC"), Qt::CaseInsensitive) == 0)
                noPicture = true;
            else
                params << param;
        }
        // Without the word the service's list is left alone, and FChanged stays false so the
        // destructor writes nothing back.
        if (!noPicture)
            return;
        // For example NOPIC, A, B becomes A, B, /Nopic: the first parameter is now A, and that is
        // the one that decides the format.
        params << QStringLiteral("/Nopic");
        FLogin->SetAppParamList(params);
        FChanged = true;
    }
    ~TLoginCommandLine()
    {
        if (FChanged)
            FLogin->SetAppParamList(FProgram);
    }
    // A copy would write the program's list back a second time, possibly while the other object
    // still needs the changed one.
    TLoginCommandLine(const TLoginCommandLine &) = delete;
    TLoginCommandLine &operator=(const TLoginCommandLine &) = delete;

private:
    TLoginSMX *FLogin;
    const QStringList FProgram;
    bool FChanged = false;
};

// The options of the department chosen for the login.
struct TDepartmentOptions
{
    bool QuickUserChangeKestrane = false;
    bool QuickUserChange = false;
    bool QuickLogin = false;
    bool LoginByPin = false;
};

// Returns all options false for a negative or unknown key, so callers need no check of their own
// and end up with the plain user and password login.
TDepartmentOptions DepartmentOptions(int ADepartmentKey)
{
    TDepartmentOptions options;
    if (ADepartmentKey < 0)
        return options;
    TDepartmentFX *department = TDepartmentFX::Shared();
    // The getters below take no key and read the department found here, so the lookup has to
    // succeed before they are called.
    if (!department->FindPKDepartmentNumber(ADepartmentKey))
        return options;
    const bool tablet = GetLoginSMX()->TerminalIsTablet();
    options.QuickUserChangeKestrane = department->QuickUserChangeKestrane(tablet);
    options.QuickUserChange = department->QuickUserChange(tablet);
    options.QuickLogin = department->QuickLogin(tablet);
    options.LoginByPin = department->LoginByPin();
    return options;
}

// Holds the login view's update lock for a scope: BeginUpdate now, EndUpdate on leaving, also
// when a reload raises. Both go to the view the model holds at that moment.
class TLoginViewUpdate
{
public:
    explicit TLoginViewUpdate(const IntfPtr<IKestraneViewLogin> &ALogin) : FLogin(ALogin)
    {
        if (FLogin)
            FLogin->BeginUpdate();
    }
    ~TLoginViewUpdate()
    {
        if (FLogin)
            FLogin->EndUpdate();
    }
    TLoginViewUpdate(const TLoginViewUpdate &) = delete;
    TLoginViewUpdate &operator=(const TLoginViewUpdate &) = delete;

private:
    // A reference to the model's own pointer, not a copy. If the view is released inside the scope
    // the member becomes null, which is why the destructor tests it again.
    const IntfPtr<IKestraneViewLogin> &FLogin;
};

// Holds the model's change notices back for a scope; they are unlocked without flushing.
class TChangeNotifyLock
{
public:
    // Holds back change notices only. The reloads themselves, the service calls and the events
    // sent through NotifyEvent still run inside the scope.
    explicit TChangeNotifyLock(TDataModuleModel &AModel) : FModel(AModel) { FModel.LockChangeNotify(); }
    // Nothing is flushed because the reload methods send the notices themselves right after the
    // scope, by calling HotelChanged, DepartmentChanged or UserChanged.
    ~TChangeNotifyLock() { FModel.UnlockChangeNotify(false); }
    TChangeNotifyLock(const TChangeNotifyLock &) = delete;
    TChangeNotifyLock &operator=(const TChangeNotifyLock &) = delete;

private:
    TDataModuleModel &FModel;
};

} // namespace

TDataModuleModel::TDataModuleModel(TComponent *AOwner) : qzKestraneModel::TDataModule(AOwner)
{
    // Intervals are in milliseconds: two minutes for the info timer and 20 seconds for the login
    // timer, which is the length of the lock-out CheckModuleLogin starts.
    FTimerInfo.SetInterval(120000);
    FTimerInfo.SetSingleShot(false);
    FTimerLogin.SetInterval(20000);
    FTimerLogin.SetSingleShot(false);
    // Both handlers capture this, so the timers must be stopped before the model goes away;
    // Finalize and the destructor each do so.
    FTimerLogin.OnTimer = [this] { TimerLoginTimer(); };
    FTimerInfo.OnTimer = [this] { TimerInfoTimer(); };
    FKestraneData = new TDataModuleData(this);
}

TDataModuleModel::~TDataModuleModel()
{
    // Repeats part of Finalize for a model that is destroyed without it. After Finalize the list
    // pointers are null and deleting them does nothing.
    FTimerInfo.Stop();
    FTimerLogin.Stop();
    StopInfoThreads();
    delete FLoginHotelValues;
    delete FLoginDepartmentValues;
    delete FLoginUserValues;
}

// --- life cycle --------------------------------------------------------------------------------

void TDataModuleModel::Initialize(IKestraneApplication *AApplication)
{
    qzKestraneModel::TDataModule::Initialize(AApplication);
    // A log that is already set is kept; a new one is made only when there is none.
    if (!SilentLog())
        SetSilentLog(new TSilentLog(this));
    const TVersionNumber version = TWin32CL::GetFileVersion(TWin32CL::GetModuleName());
    SetKestraneFileVersion(QString::asprintf("%d.%d.%d.%d (%s)", version.V1, version.V2, version.V3, version.V4,
                                             qUtf8Printable(version.Comments)));
    GlobalFiledt = TDateTime(0.0);
    FTimerInfo.Start(120000);
}

void TDataModuleModel::Finalize()
{
    // Timers and info threads stop first, so that none of them works on the lists and data that
    // are deleted further down.
    FTimerInfo.Stop();
    FTimerLogin.Stop();
    StopInfoThreads();
    // The flag is set at the end of DoInitialize, so a model that never got that far does not
    // remove a registration it never made.
    if (FCardNotificationsRegistered) {
        GetNotificationSMX()->Remove(this);
        FCardNotificationsRegistered = false;
    }
    // A card read may still be under way. Once the notifications are removed no done or cancel
    // notice would arrive to take the wait cursor away.
    RestoreCursor();
    // Subscribers are told while the lists and FKestraneData still exist, so they can still read
    // the model in their handler.
    NotifyEvent(kmeReleased);
    delete FLoginHotelValues;
    FLoginHotelValues = nullptr;
    delete FLoginDepartmentValues;
    FLoginDepartmentValues = nullptr;
    delete FLoginUserValues;
    FLoginUserValues = nullptr;
    delete FKestraneData;
    FKestraneData = nullptr;
    // The member is emptied before Unsubscribe is called, so whatever that call sets off already
    // finds a model without a login view.
    if (const IntfPtr<IKestraneViewLogin> login = std::exchange(FKestraneLogin, nullptr))
        login->Unsubscribe(static_cast<IKestraneLoginNotification *>(this));
    qzKestraneModel::TDataModule::Finalize();
}

void TDataModuleModel::OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent)
{
    qzKestraneModel::TDataModule::OnApplicationEvent(AApplication, AEvent);
    switch (AEvent) {
    // The views are fetched only now and the lists are filled only at kaeStarted, because StartUp
    // writes into the login view that DoInitialize obtains.
    case kaeModulesInitialized:
        DoInitialize();
        break;
    case kaeStarted:
        StartUp();
        break;
    case kaeFinalizing:
    case kaeLoggedOut:
        StopInfoThreads();
        break;
    case kaeLoggedIn:
        // The info thread is started for a master login only; for other users the event changes
        // nothing here.
        if (IsMasterLogin())
            StartInfoThread();
        break;
    default:
        break;
    }
}

void TDataModuleModel::DoInitialize()
{
    // Without an application there are no views to ask for, and the card notifications stay
    // unregistered as well.
    if (!FKestraneApplication)
        return;
    FKestraneApplication->GetLogin(FKestraneLogin);
    if (FKestraneLogin)
        FKestraneLogin->Subscribe(static_cast<IKestraneLoginNotification *>(this));
    FKestraneApplication->GetMenu(FKestraneMenu);
    if (FKestraneMenu)
        FKestraneMenu->Subscribe(static_cast<IKestraneMenuNotification *>(this));
    // A first setting only: ReloadHotels sets the field again by the number of hotels it loaded.
    if (FKestraneLogin)
        FKestraneLogin->SetFieldEnabled(klfHotel, TCentralOfficeSMX::CentralBookingType() == TCentralOfficeType::cotMPMS);
    GetKeyboardReader()->SetEnabled(true, QStringLiteral("TDataModuleModel.DoInitialize"));
    GetNotificationSMX()->Add(this, TNotificationSet{TNotificationType::ntCardReadStart,
                                                     TNotificationType::ntCardReadCancel,
                                                     TNotificationType::ntCardReadDone,
                                                     TNotificationType::ntCardReadError});
    FCardNotificationsRegistered = true;
}

// Takes over the login the service holds, fills the lists around it and then applies the command
// line. The order matters: the reloads keep the stored keys only if the lists contain them, and
// ApplyCommandLine can only choose entries that are already loaded.
void TDataModuleModel::StartUp()
{
    TLoginSMX *login = GetLoginSMX();
    // Must live to the end of the method, since both LoginViaParams and ApplyCommandLine read the
    // parameters while it is in place.
    const TLoginCommandLine commandLine(login);
    login->LoginViaParams(TKestraneAreaFunctions::afExecDummy);
    QString password;
    QString userName;
    int32_t department = -1;
    int32_t hotel = -1;
    TLoginSMX::GetCurrentLoginInfo(password, userName, department, hotel, false);
    // Whether the department uses a PIN is known only after the first call has returned the
    // department, so the login is then asked for a second time with the last argument true.
    if (DepartmentOptions(department).LoginByPin)
        TLoginSMX::GetCurrentLoginInfo(password, userName, department, hotel, true);
    // The fields are written directly, not through the setters, because each setter would start a
    // reload before all three values are in place. The user's key is not known yet; ReloadUsers
    // looks it up by name once the list is loaded.
    FLoginUser = userName.toUpper();
    FLoginDepartmentKey = department;
    FLoginHotelKey = hotel;
    ReloadHotels();
    ReloadProjects();
    DepartmentChanged();
    ApplyCommandLine();
    UpdateMenu();
    ReloadCustomItems();
    if (!IsLoginValid()) {
        // The service may hold a login (its quick login of the terminal's last user) that the
        // model does not accept: it must not act for that user while the launcher shows none.
        if (login->SignedIn())
            login->Logout(false, true);
        NotifyEvent(kmeLoggedOut);
        if (FKestraneLogin)
            FKestraneLogin->FocusFirstField();
    }
    // Sets the full number of tries after everything above, so CheckModuleLogin starts with a
    // fresh count.
    FLoginTried = LoginTries;
}

// Reads the parameters in either the switch or the positional format and feeds them through the
// setters. Values the loaded lists do not contain are ignored, so the selection made by StartUp
// stays.
void TDataModuleModel::ApplyCommandLine()
{
    TLoginSMX *login = GetLoginSMX();
    const QStringList params = login->AppParamList();
    if (params.isEmpty()) {
        // With nothing to apply the login taken over in StartUp still has to be judged, and
        // PasswordChanged ends in UpdateLoginState.
        PasswordChanged();
        return;
    }
    TLoginInfo info;
    if (TLoginSMX::NewLoginParameterFormat()) {
        TLoginSMX::ExtractCommandLineParams(info);
    } else {
        QStringList positional;
        for (const QString &param : params) {
            // Both spellings are filtered, because TLoginCommandLine puts "/Nopic" behind the
            // positional parameters. Left in, it would be counted: a single password would become
            // two parameters and be read as a user name.
            if (param.compare(QStringLiteral("/NOPIC"), Qt::CaseInsensitive) == 0
                || param.compare(QStringLiteral("NOPIC"), Qt::CaseInsensitive) == 0)
                info.NoPicture = true;
            else
                positional << param;
        }
        // One parameter is a password unless it is exactly "WebUpdate", compared case-sensitively.
        // From two on, the first is the user and the second the password; further ones are
        // ignored.
        if (positional.size() == 1) {
            if (positional.first() == QLatin1String("WebUpdate"))
                info.Webupdate = true;
            else
                info.UserPassword = positional.first();
        } else if (positional.size() >= 2) {
            info.UserLogin = positional.at(0);
            info.UserPassword = positional.at(1);
        }
    }
    if (info.Webupdate) {
        SetPassword(QString());
        FKestraneData->ClearTerminalStuff();
    } else {
        // Hotel, department, user, password: this order is needed because every setter reloads
        // what lies below it. A password set first would be cleared by UserChanged when it does
        // not fit the newly selected user.
        if (FKestraneLogin && FKestraneLogin->GetFieldEnabled(klfHotel) && HasKey(FLoginHotelValues, info.HotelNumber))
            SetHotelKey(info.HotelNumber);
        if (FKestraneLogin && FKestraneLogin->GetFieldEnabled(klfDepartment)
            && HasKey(FLoginDepartmentValues, info.DepartmentId))
            SetDepartmentKey(info.DepartmentId);
        // The name must resolve to a key in the loaded list; an unknown user leaves the current
        // one selected.
        if (!info.UserLogin.isEmpty() && KeyOfName(FLoginUserValues, info.UserLogin) >= 0)
            SetUserName(info.UserLogin);
        SetPassword(info.UserPassword);
    }
    // SetPassword returns early when the text is unchanged, so this call makes sure the login
    // state is judged in that case too.
    PasswordChanged();
}

// --- notifications ------------------------------------------------------------------------------

void TDataModuleModel::Subscribe(IKestraneModelNotification *ASubscriber)
{
    qzKestraneModel::TDataModule::Subscribe(ASubscriber);
}

void TDataModuleModel::Unsubscribe(IKestraneModelNotification *ASubscriber)
{
    qzKestraneModel::TDataModule::Unsubscribe(ASubscriber);
}

void TDataModuleModel::NotifyEvent(uint8_t AEvent)
{
    KestraneNotify(*this, [&](IKestraneModelNotification *s) { s->OnModelEvent(this, AEvent); });
}

// Tells the subscribers at once, or only remembers the change while a lock is held. The pending
// changes form a set, so a change that happens three times under a lock is sent once at most.
void TDataModuleModel::NotifyChange(TKestraneModelChange AChange)
{
    if (FLockChangeNotifyCount > 0) {
        FPendingChanges.Include(AChange);
        return;
    }
    // Clears what an earlier lock left pending. After an unlock without a flush this is how the
    // remembered change disappears: the notice going out now covers it.
    FPendingChanges.Exclude(AChange);
    KestraneNotify(*this, [&](IKestraneModelNotification *s) { s->OnModelChange(this, AChange); });
}

void TDataModuleModel::LockChangeNotify()
{
    ++FLockChangeNotifyCount;
}

void TDataModuleModel::UnlockChangeNotify(bool AFlush)
{
    KestraneAssert(FLockChangeNotifyCount > 0, "UnlockChangeNotify without a lock");
    // The assertion may not stop the program, so the count is checked again. A negative count
    // would let a later lock go unnoticed.
    if (FLockChangeNotifyCount <= 0)
        return;
    --FLockChangeNotifyCount;
    if (!AFlush || FPendingChanges.IsEmpty())
        return;
    // Sent from hotel down to project, not in the order they occurred. If an outer lock is still
    // held, NotifyChange puts each one back into the pending set, so nothing is lost by flushing
    // too early.
    for (const TKestraneModelChange change :
         {TKestraneModelChange::smChangeHotel, TKestraneModelChange::smChangeDepartment,
          TKestraneModelChange::smChangeUser, TKestraneModelChange::smChangePassword,
          TKestraneModelChange::smChangeProject}) {
        if (FPendingChanges.Contains(change))
            NotifyChange(change);
    }
}

void TDataModuleModel::OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent)
{
    if (AEvent != keReleased)
        return;
    const IntfPtr<IKestraneViewLogin> login(ALogin);
    if (login)
        login->Unsubscribe(static_cast<IKestraneLoginNotification *>(this));
    // The member is dropped only when it is the view that is being released; the release of
    // another view merely ends the subscription to that one.
    if (FKestraneLogin.get() == ALogin)
        FKestraneLogin.reset();
}

void TDataModuleModel::OnLoginFieldChange(IKestraneViewLogin *, uint8_t, uint8_t) {}

void TDataModuleModel::OnMenuEvent(IKestraneViewMenu *AMenu, uint8_t AEvent)
{
    if (AEvent != keReleased)
        return;
    const IntfPtr<IKestraneViewMenu> menu(AMenu);
    if (menu)
        menu->Unsubscribe(static_cast<IKestraneMenuNotification *>(this));
    if (FKestraneMenu.get() == AMenu)
        FKestraneMenu.reset();
}

void TDataModuleModel::OnMenuItem(IKestraneViewMenu *, uint8_t, int) {}

void TDataModuleModel::OnMenuKey(IKestraneViewMenu *, uint16_t &, TShiftState) {}

void TDataModuleModel::AddInfoLine(const QString &ALine, bool ACaretToStart)
{
    if (FKestraneLogin)
        FKestraneLogin->AddInfoLine(ALine, ACaretToStart);
}

// Handles one card read from start to end. The wait cursor is set at the start and has to be taken
// away on each way out: cancel, done, error, or an exception while the card's login is applied.
void TDataModuleModel::HandleNotification(TObject *Sender, TNotificationType NotifyEvent, void *CustomData,
                                          bool &Handled)
{
    (void)Sender;
    switch (NotifyEvent) {
    case TNotificationType::ntCardReadStart:
        SetHourglass();
        break;
    case TNotificationType::ntCardReadCancel:
        RestoreCursor();
        break;
    case TNotificationType::ntCardReadDone:
        try {
            // CustomData carries a pointer to the card text; a null pointer is treated as an empty
            // text.
            CardReadDone(CustomData ? *static_cast<const QString *>(CustomData) : QString());
        } catch (...) {
            // Application-wide override cursors stay until restored, so without this an exception
            // would leave the launcher with a wait cursor.
            RestoreCursor();
            throw;
        }
        RestoreCursor();
        // Reached only when the card was processed without an exception; the other notifications
        // leave Handled as it came in.
        Handled = true;
        break;
    case TNotificationType::ntCardReadError:
        // Restored before the warning opens, so the user does not answer it under a wait cursor.
        RestoreCursor();
        ShowWarning(QStringLiteral("Card read failed. Please try again."));
        break;
    default:
        break;
    }
}

void TDataModuleModel::SetHourglass()
{
    // Qt stacks override cursors and each one needs its own restore. The flag keeps it at one: two
    // start notices in a row push a single cursor, and one restore clears it.
    if (FHourglass)
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    FHourglass = true;
}

void TDataModuleModel::RestoreCursor()
{
    if (!FHourglass)
        return;
    QApplication::restoreOverrideCursor();
    FHourglass = false;
}

// --- setters ------------------------------------------------------------------------------------

void TDataModuleModel::SetHotelKey(int AKey)
{
    // An unchanged key does nothing, not even a reload. Code that needs fresh lists for the same
    // key calls the reload methods itself.
    if (AKey == FLoginHotelKey)
        return;
    FLoginHotelKey = AKey;
    HotelChanged();
}

void TDataModuleModel::SetDepartmentKey(int AKey)
{
    if (AKey == FLoginDepartmentKey)
        return;
    FLoginDepartmentKey = AKey;
    DepartmentChanged();
}

void TDataModuleModel::SetUserName(const QString &AText)
{
    // The same name is let through when it has no key yet. ReloadUsers relies on this to resolve
    // the name StartUp stored: key -1 with a name set means "look it up now".
    if (AText.compare(FLoginUser) == 0 && !(!FLoginUser.isEmpty() && FLoginUserKey == -1))
        return;
    // Names are kept in upper case, so the same name typed in lower case differs in the test above
    // and passes through again.
    FLoginUser = AText.toUpper();
    if (FLoginUserValues)
        FLoginUserKey = KeyOfName(FLoginUserValues, FLoginUser);
    UserChanged();
}

void TDataModuleModel::SetUserKey(int AKey)
{
    // The counterpart of the test in SetUserName: the same key is let through when it is a real
    // key whose name is still missing.
    if (AKey == FLoginUserKey && !(AKey != -1 && FLoginUser.isEmpty()))
        return;
    FLoginUserKey = AKey;
    if (FLoginUserValues)
        FLoginUser = NameOfKey(FLoginUserValues, AKey);
    UserChanged();
}

// Runs PasswordChanged only for a different text, so callers that need the state judged in any
// case call PasswordChanged or UpdateLoginState themselves.
void TDataModuleModel::SetPassword(const QString &AText)
{
    if (AText == FLoginPassword)
        return;
    FLoginPassword = AText;
    PasswordChanged();
}

void TDataModuleModel::SetProjectKey(int AKey)
{
    if (AKey == FLoginProjectKey)
        return;
    FLoginProjectKey = AKey;
    NotifyChange(TKestraneModelChange::smChangeProject);
}

// --- lists --------------------------------------------------------------------------------------

int TDataModuleModel::KeyOfName(const TStringList *AList, const QString &AName)
{
    if (!AList)
        return -1;
    const int index = AList->IndexOf(AName);
    return index < 0 ? -1 : KestraneObjectToKey(AList->Objects(index));
}

QString TDataModuleModel::NameOfKey(const TStringList *AList, int AKey)
{
    if (!AList)
        return QString();
    for (int index = 0; index < AList->Count(); ++index) {
        if (KestraneObjectToKey(AList->Objects(index)) == AKey)
            return AList->Strings(index);
    }
    return QString();
}

bool TDataModuleModel::HasKey(const TStringList *AList, int AKey)
{
    if (!AList)
        return false;
    for (int index = 0; index < AList->Count(); ++index) {
        if (KestraneObjectToKey(AList->Objects(index)) == AKey)
            return true;
    }
    return false;
}

void TDataModuleModel::SortByName(TStringList *AList)
{
    AList->Sort();
}

// The notice goes out before the reload, because ReloadDepartments reads the hotel back from the
// login view when there is one.
void TDataModuleModel::HotelChanged()
{
    NotifyChange(TKestraneModelChange::smChangeHotel);
    ReloadDepartments();
}

// Refills the hotels and keeps the current one if it is still listed. The closing HotelChanged
// then runs the whole chain, whether or not the key changed, so departments and users are always
// reloaded as well.
bool TDataModuleModel::ReloadHotels()
{
    bool any = false;
    {
        const TLoginViewUpdate update(FKestraneLogin);
        if (FLoginHotelValues)
            FLoginHotelValues->Clear();
        else
            FLoginHotelValues = new TStringList();
        FKestraneData->LoadLoginHotels(FLoginHotelValues);
        SortByName(FLoginHotelValues);
        any = FLoginHotelValues->Count() > 0;
        if (FKestraneLogin) {
            FKestraneLogin->SetFieldItems(klfHotel, FLoginHotelValues);
            FKestraneLogin->SetFieldEnabled(klfHotel, FLoginHotelValues->Count() > 1);
        }
        // With keys 3 and 7 loaded, a current key 7 stays, while 9 or -1 moves to the first entry
        // in sorted order. With no hotels the key becomes -1.
        if (!any || FLoginHotelKey == -1 || !HasKey(FLoginHotelValues, FLoginHotelKey)) {
            // SetHotelKey already runs the chain below it. Its change notices are held back so
            // that subscribers hear of the final selection once, from the HotelChanged after the
            // block.
            const TChangeNotifyLock lock(*this);
            SetHotelKey(any ? KestraneObjectToKey(FLoginHotelValues->Objects(0)) : -1);
        }
    }
    HotelChanged();
    return any;
}

bool TDataModuleModel::ReloadDepartments()
{
    bool any = false;
    {
        const TLoginViewUpdate update(FKestraneLogin);
        if (FLoginHotelKey == -1) {
            // Without a hotel there is nothing to load. Clearing the department runs
            // DepartmentChanged, and so empties the selection below, only if a department was set
            // before.
            SetDepartmentKey(-1);
            return false;
        }
        if (FLoginDepartmentValues)
            FLoginDepartmentValues->Clear();
        else
            FLoginDepartmentValues = new TStringList();
        // The view's field counts when there is a view; the model's own key is used only without
        // one.
        const int hotel = FKestraneLogin ? FKestraneLogin->GetFieldKey(klfHotel) : FLoginHotelKey;
        int firstValid = -1;
        FKestraneData->LoadLoginDepartments(hotel, FLoginDepartmentValues, firstValid);
        SortByName(FLoginDepartmentValues);
        any = FLoginDepartmentValues->Count() > 0;
        if (FKestraneLogin)
            FKestraneLogin->SetFieldItems(klfDepartment, FLoginDepartmentValues);
        if (!any || FLoginDepartmentKey == -1 || !HasKey(FLoginDepartmentValues, FLoginDepartmentKey)) {
            const TChangeNotifyLock lock(*this);
            // The fallback is the first valid department reported by the loader, not the first in
            // sorted order as for hotels. It stays -1 if the loader reports none.
            SetDepartmentKey(firstValid);
        }
    }
    DepartmentChanged();
    return any;
}

// Passes the department on to the service, fits the login view to its options and reloads the
// users. The notice comes first because ReloadUsers reads the department from the view's field.
void TDataModuleModel::DepartmentChanged()
{
    NotifyChange(TKestraneModelChange::smChangeDepartment);
    GetLoginSMX()->SetDepartmentIDForLogin(FLoginDepartmentKey);
    const TDepartmentOptions options = DepartmentOptions(FLoginDepartmentKey);
    if (FKestraneLogin)
        FKestraneLogin->SetUserMode(options.QuickUserChangeKestrane ? TKestraneLoginUserMode::sluModeUserList
                                                                    : TKestraneLoginUserMode::sluModeUserPassword);
    // Must come before the password field is focused: showing the keyboard moves the focus to the
    // first field, which would otherwise win.
    SetKeyboardVisible(options.LoginByPin);
    if ((options.QuickUserChange || options.LoginByPin) && FKestraneLogin)
        FKestraneLogin->FocusField(klfPassword, false);
    ReloadUsers();
}

bool TDataModuleModel::ReloadUsers()
{
    bool any = false;
    {
        const TLoginViewUpdate update(FKestraneLogin);
        if (FLoginUserValues)
            FLoginUserValues->Clear();
        else
            FLoginUserValues = new TStringList();
        const int department = FKestraneLogin ? FKestraneLogin->GetFieldKey(klfDepartment) : FLoginDepartmentKey;
        FKestraneData->LoadLoginUsers(department, FLoginUserValues);
        SortByName(FLoginUserValues);
        any = FLoginUserValues->Count() > 0;
        if (FKestraneLogin)
            FKestraneLogin->SetFieldItems(klfUser, FLoginUserValues);
        // With a quick user change the user is picked from a list, so none is preselected.
        // Choosing one fills in the password and would sign that user in straight away.
        if (DepartmentOptions(FLoginDepartmentKey).QuickUserChangeKestrane) {
            SetUserName(QString());
        } else {
            const TChangeNotifyLock lock(*this);
            // A name without a key comes from StartUp. Setting it again looks the key up in the
            // list just loaded, and if it is found the login taken over is kept.
            if (any && FLoginUserKey == -1 && !FLoginUser.isEmpty())
                SetUserName(FLoginUser);
            if (!any || FLoginUserKey == -1 || !HasKey(FLoginUserValues, FLoginUserKey)) {
                SetUserName(any ? FLoginUserValues->Strings(0) : QString());
                // Covers what the name alone cannot. If the lookup found no key, the first entry's
                // key is set directly; if the list is empty and the name was already empty,
                // SetUserName returns early and this clears a leftover key.
                SetUserKey(any ? KestraneObjectToKey(FLoginUserValues->Objects(0)) : -1);
            }
        }
    }
    UserChanged();
    // Needed besides UserChanged, which for an empty user or an unchanged password can return
    // without the login state having been judged.
    PasswordChanged();
    return any;
}

bool TDataModuleModel::ReloadProjects()
{
    FLoginProjectValues.clear();
    FKestraneData->LoadLoginProjects(FLoginProjectValues);
    if (FKestraneLogin)
        FKestraneLogin->SetProjectItems(klfProject, FLoginProjectValues);
    // Set directly, so no project notice is sent; the view has just received the new items.
    FLoginProjectKey = -1;
    if (FKestraneLogin)
        FKestraneLogin->SetFieldVisible(klfProject, true);
    return !FLoginProjectValues.empty();
}

// Loads the stored password, PIN and remaining days of the new user, then decides what happens to
// the password entered so far. ValidateLogin compares against these stored values, so they must be
// loaded before the password is set.
void TDataModuleModel::UserChanged()
{
    NotifyChange(TKestraneModelChange::smChangeUser);
    if (FLoginUser.isEmpty()) {
        SetPassword(QString());
        return;
    }
    FKestraneData->LoadLoginPassword(FLoginDepartmentKey, FLoginUser, FLoginValidPassword, FLoginPincode,
                                     FExpiresIn);
    // Kept to tell at the end whether SetPassword changed anything. If it did, PasswordChanged has
    // already updated the login state and a second update is not needed.
    const QString previousPassword = FLoginPassword;
    // Here picking the user is the whole login, so the password is filled in by the model. In the
    // other departments the entered text stays only if it fits the new user's password or PIN, and
    // is cleared otherwise.
    if (DepartmentOptions(FLoginDepartmentKey).QuickUserChangeKestrane) {
        if (MatchesMasterUserName(FLoginUser))
            SetPassword(TMasterLogin::MasterUserName().toLower());
        else
            SetPassword(FLoginValidPassword);
    } else if (!TString::IsSamePassword(FLoginPassword, FLoginValidPassword)
               && !(!FLoginPincode.isEmpty() && TString::IsSamePassword(FLoginPassword, FLoginPincode))) {
        SetPassword(QString());
    }
    // A new user whose password equals the previous user's keeps the combination valid
    // without a password change: the login must still move to the new user.
    if (FLoginPassword == previousPassword && FLoginStateLoggedIn)
        UpdateLoginState();
}

// Called on each password change and at the end of the reloads. In departments with quick user
// change or PIN login the entry alone may identify the user, so one that does not fit the current
// user is first looked up for another one.
void TDataModuleModel::PasswordChanged()
{
    NotifyChange(TKestraneModelChange::smChangePassword);
    const TDepartmentOptions options = DepartmentOptions(FLoginDepartmentKey);
    if ((options.QuickUserChange || options.LoginByPin) && !FLoginPassword.isEmpty() && !IsLoginValid()) {
        // PINs are looked up from three characters on: "12" is left alone, "123" is tried.
        // ValidateLogin uses the same limit, so a PIN still being typed does not select anyone.
        if (!options.LoginByPin || FLoginPassword.size() > 2) {
            const QString user = GetLoginSMX()->GetUserNameFromPassword(
                TKestraneAreaFunctions::afExecDummy, FLoginUser, FLoginPassword, FLoginDepartmentKey, FLoginHotelKey);
            // Switches only to a user of the loaded list. UserChanged then loads that user's
            // stored values, and the entry stays because it fits them.
            if (!user.isEmpty() && KeyOfName(FLoginUserValues, user) >= 0)
                SetUserName(user);
        }
    }
    UpdateLoginState();
}

// --- validation and login -----------------------------------------------------------------------

bool TDataModuleModel::MatchesMasterUserName(const QString &AText) const
{
    const std::optional<TMasterLogin> master = TMasterLogin::Find();
    return master && TString::IsSamePassword(AText, master->UserName);
}

// Compares the password with the loaded values first and asks the service only on a match. The
// answer is AMessage: empty means valid, any other text is the reason to show. AAsk permits the
// questions about expired and expiring passwords, which can change the password during the check.
void TDataModuleModel::ValidateLogin(TKestraneAreaFunctions AArea, bool AAsk, QString &AMessage)
{
    AMessage = InvalidLoginText;
    const bool matches = TString::IsSamePassword(FLoginPassword, FLoginValidPassword)
        || (!FLoginPincode.isEmpty() && TString::IsSamePassword(FLoginPassword, FLoginPincode))
        || MatchesMasterUserName(FLoginPassword);
    bool checked = matches;
    // In a PIN department an entry of one or two characters is refused even if it matches, and the
    // service is not asked.
    if (checked && FLoginPassword.size() < 3 && DepartmentOptions(FLoginDepartmentKey).LoginByPin)
        checked = false;
    if (checked) {
        const TLoginError answer = GetLoginSMX()->CanLogin(AArea, FLoginUser, FLoginPassword, FLoginDepartmentKey,
                                                           FLoginHotelKey);
        switch (answer) {
        case TLoginError::erNone:
            AMessage.clear();
            break;
        case TLoginError::erInvalidLogin:
            AMessage = InvalidLoginText;
            break;
        case TLoginError::erNoAccess:
            AMessage = QStringLiteral("You do not have access to this part of Orvanta.");
            break;
        case TLoginError::erUnspecifiedError:
            AMessage = QStringLiteral("An unknown error occurred.\r\nPlease try again or contact Orvanta Support.");
            break;
        case TLoginError::erMasterPasswordRequired: {
            TMasterPasswdDlg dialog;
            if (dialog.exec() == QDialog::Accepted) {
                AMessage.clear();
                // Goes through the setter, so PasswordChanged and UpdateLoginState run nested
                // inside this check before it returns.
                SetPassword(FLoginValidPassword);
            } else {
                AMessage = InvalidLoginText;
            }
            break;
        }
        case TLoginError::erPasswordExpired:
            // Without AAsk the message stays at the invalid login text set at the top, so an
            // expired password is refused silently.
            if (AAsk) {
                if (AskWarning(QStringLiteral("Your password has expired, do you wish to change it now ?"))) {
                    ChangePassword(FLoginPassword);
                    // The answer is that of the password the dialog left, saved or not.
                    ValidateLogin(AArea, false, AMessage);
                    return;
                } else
                    AMessage = QStringLiteral("Your password has expired.\rContact your System Administrator");
            }
            break;
        }
    }
    // Asked only for a login that is otherwise valid: at 5 days left the question appears, at 6 it
    // does not. Declining leaves the message empty, so the login goes on.
    if (AAsk && AMessage.isEmpty() && FExpiresIn <= 5) {
        if (AskWarning(QStringLiteral("Your password will expire in %1 days, do you wish to change it now ?")
                           .arg(FExpiresIn))) {
            ChangePassword(FLoginPassword);
            ValidateLogin(AArea, false, AMessage);
        }
    }
}

void TDataModuleModel::ChangePassword(const QString &ACurrentPassword)
{
    TFromPasswordWarning dialog;
    dialog.FUserIdNumber = FLoginUserKey;
    dialog.FCurrentPassword = ACurrentPassword;
    dialog.exec();
    // Reloads the stored password and the remaining days first. Set before that, the new password
    // would be compared with the old stored one and count as invalid.
    UserChanged();
    SetPassword(dialog.GetNewPassword());
}

bool TDataModuleModel::IsLoginValid()
{
    QString message;
    return IsLoginValid(message);
}

// Asks with AAsk true, so this is not a silent check: it can open the expiry questions and change
// the password. The menu uses ValidateModule with AAsk false instead.
bool TDataModuleModel::IsLoginValid(QString &AMessage)
{
    ValidateLogin(TKestraneAreaFunctions::afExecDummy, true, AMessage);
    return AMessage.isEmpty();
}

// Maps the menu items that open a program part. For others, such as the clock or keyboard item, it
// returns false and leaves APart as it was.
bool TDataModuleModel::MenuItemProgramPart(uint8_t AItem, TProgramPart &APart)
{
    switch (AItem) {
    case kmiBooking: APart = TProgramPart::ppReception; return true;
    case kmiCashier: APart = TProgramPart::ppCashier; return true;
    case kmiMarketing: APart = TProgramPart::ppMarketing; return true;
    case kmiManagement: APart = TProgramPart::ppManagement; return true;
    case kmiHotelSetup: APart = TProgramPart::ppHotelSetup; return true;
    case kmiReports: APart = TProgramPart::ppReports; return true;
    case kmiNightAudit: APart = TProgramPart::ppNightAudit; return true;
    case kmiNewVersion: APart = TProgramPart::ppWebUpdate; return true;
    case kmiMail: APart = TProgramPart::ppOrvantaMail; return true;
    default: return false;
    }
}

bool TDataModuleModel::ValidateModule(uint8_t AItem, bool AAsk)
{
    QString message;
    return ValidateModule(AItem, message, AAsk);
}

bool TDataModuleModel::ValidateModule(uint8_t AItem, QString &AMessage, bool AAsk)
{
    TProgramPart part{};
    if (!MenuItemProgramPart(AItem, part)) {
        AMessage = InvalidLoginText;
        return false;
    }
    ValidateLogin(TLoginSMX::ProgramPartToKestraneArea(part), AAsk, AMessage);
    return AMessage.isEmpty();
}

bool TDataModuleModel::IsMasterLogin()
{
    // FKestraneData is null after Finalize, and the answer is then false.
    return FKestraneData && FKestraneData->IsMasterLogin(FLoginUser, FLoginPassword);
}

// Brings the service, the logged-in and clocked-in flags and the menu in line with the current
// entry. Events go out only when a flag changes: moving from one valid user to another signs the
// service in for the new one without a login event from here.
void TDataModuleModel::UpdateLoginState()
{
    QString message;
    bool valid = IsLoginValid(message);
    TLoginSMX *login = GetLoginSMX();
    // The service follows the model's user: a quick user change keeps the combination valid,
    // and the service must not go on acting for the previous user.
    const bool serviceHasUser = login->SignedIn()
        && login->Snapshot().UserLogin.compare(FLoginUser, Qt::CaseInsensitive) == 0;
    if (valid && !serviceHasUser) {
        // The project is handed over before Login, so it is already in place when the service
        // signs the user in.
        login->SetLoggedInProjectNumberPK(FLoginProjectKey);
        const TLoginError answer = login->Login(TKestraneAreaFunctions::afExecDummy, FLoginUser, FLoginPassword,
                                                FLoginDepartmentKey, FLoginHotelKey, FLoginProjectKey, false);
        if ((answer == TLoginError::erNone || answer == TLoginError::erMasterPasswordRequired) && !login->SignedIn()
            && MatchesMasterUserName(FLoginPassword)) {
            // The entered text matched the master user name and the service is still not signed
            // in, so the login is tried again with the user's stored password.
            if (login->Login(TKestraneAreaFunctions::afExecDummy, FLoginUser, FLoginValidPassword,
                             FLoginDepartmentKey, FLoginHotelKey, FLoginProjectKey, false)
                == TLoginError::erNone)
                valid = IsLoginValid(message);
            else
                FLoginPassword = login->Password();
        }
        if (!valid && !message.isEmpty()) {
            ShowInformation(message);
            return;
        }
    }
    if (valid != FLoginStateLoggedIn) {
        // Set before the events, so a handler that reads the model or causes another update
        // already finds the new state and does not send the same event twice.
        FLoginStateLoggedIn = valid;
        if (valid)
            NotifyEvent(kmeLoggedIn);
        else
            Logout();
    }
    // Without a login or without time registration nobody counts as clocked in. The flag is
    // dropped without a clocked-out event, as the user has not clocked out.
    if (!FLoginStateLoggedIn || !GetUseTimeRegistration()) {
        FLoginStateClockedIn = false;
    } else {
        const bool in = IsUserCheckedIn(FLoginUserKey);
        if (in != FLoginStateClockedIn) {
            FLoginStateClockedIn = in;
            NotifyEvent(in ? kmeClockedIn : kmeClockedOut);
        }
    }
    UpdateMenu();
}

void TDataModuleModel::UpdateMenu()
{
    if (!FKestraneMenu)
        return;
    const bool timeRegistration = GetUseTimeRegistration();
    // Tested first in the loop below, so with nobody logged in or clocked in the items are
    // disabled without validating each one.
    const bool base = FLoginStateLoggedIn || (timeRegistration && FLoginStateClockedIn);
    for (const uint8_t item : {kmiBooking, kmiCashier, kmiMarketing, kmiManagement, kmiHotelSetup, kmiReports,
                               kmiNightAudit, kmiNewVersion, kmiMail})
        FKestraneMenu->SetItemEnabled(item, base && ValidateModule(item, false));
    FKestraneMenu->SetItemEnabled(kmiClock, FLoginStateLoggedIn && timeRegistration);
    FKestraneMenu->SetItemChecked(kmiClock, FLoginStateLoggedIn && timeRegistration && FLoginStateClockedIn);
}

void TDataModuleModel::SetKeyboardVisible(bool AVisible)
{
    if (AVisible == FKeyboardVisible || !FKestraneLogin)
        return;
    // Keeps what the view reports, not what was asked for, so the menu's check mark shows whether
    // the keyboard is really there.
    FKeyboardVisible = FKestraneLogin->ShowKeyboard(AVisible);
    if (FKestraneMenu)
        FKestraneMenu->SetItemChecked(kmiKeyboard, FKeyboardVisible);
    if (FKeyboardVisible)
        FKestraneLogin->FocusFirstField();
}

void TDataModuleModel::ToggleKeyboard()
{
    SetKeyboardVisible(!FKeyboardVisible);
}

bool TDataModuleModel::GetUseTimeRegistration()
{
    return GetLoginSMX()->EnableTimeRegistration();
}

bool TDataModuleModel::IsUserCheckedIn(int AUserIdNumber)
{
    return GetUseTimeRegistration() && FKestraneData->TimeRegistrationCheckedIn(AUserIdNumber);
}

TLoginState TDataModuleModel::GetLoginState()
{
    return FKestraneData->LoginState();
}

void TDataModuleModel::Logout()
{
    // Sent before the service signs out, so subscribers can still work with the current login;
    // kmeLoggedOut follows once it is gone.
    NotifyEvent(kmeLoggingOut);
    GetLoginSMX()->Logout(false, true);
    NotifyEvent(kmeLoggedOut);
    FLoginStateClockedIn = false;
}

void TDataModuleModel::Reconnect()
{
    FKestraneData->Reconnect();
}

// --- lock-out -----------------------------------------------------------------------------------

bool TDataModuleModel::CheckModuleLogin(TKestraneAreaFunctions AArea)
{
    if (FLoginTried <= 0) {
        // The waiting time comes from the timer's interval, 20000 / 1000 = 20 seconds. It is the
        // full length of the lock-out, not the time left.
        ShowWarning(QStringLiteral("You have %1 failed logon tries.\rPlease wait about %2 seconds before you may "
                                   "try again.")
                        .arg(QString::number(LoginTries))
                        .arg(FTimerLogin.Interval() / 1000));
        return false;
    }
    // A missing department is reported before the service is asked, so it does not use up a try.
    if (FLoginDepartmentKey == -1) {
        ShowInformation(QStringLiteral("Please select a Department"));
        if (FKestraneLogin)
            FKestraneLogin->FocusField(klfDepartment, false);
        return false;
    }
    const TLoginError answer = GetLoginSMX()->CanLogin(AArea, FLoginUser, FLoginPassword, FLoginDepartmentKey,
                                                       FLoginHotelKey);
    if (answer == TLoginError::erNone)
        return true;
    if (FKestraneLogin)
        FKestraneLogin->FocusField(klfPassword, false);
    // Zero is reached once per lock-out: later calls stop at the first test, so the timer is not
    // restarted and waiting is not prolonged by further attempts.
    if (--FLoginTried == 0) {
        if (FKestraneLogin) {
            FKestraneLogin->SetFieldEnabled(klfDepartment, false);
            FKestraneLogin->SetFieldEnabled(klfUser, false);
            FKestraneLogin->SetFieldEnabled(klfPassword, false);
        }
        FTimerLogin.Start();
    }
    return false;
}

void TDataModuleModel::TimerLoginTimer()
{
    // The timer repeats, so it is stopped here to make the lock-out a single run.
    FTimerLogin.Stop();
    if (FKestraneLogin) {
        FKestraneLogin->SetFieldEnabled(klfDepartment, true);
        FKestraneLogin->SetFieldEnabled(klfUser, true);
        FKestraneLogin->SetFieldEnabled(klfPassword, true);
    }
    FLoginTried = LoginTries;
}

// --- dialogs ------------------------------------------------------------------------------------

void TDataModuleModel::ShowInformation(const QString &AText)
{
    TMessageBoxRequest request;
    request.DlgType = TMsgDlgType::mtInformation;
    request.Text = AText;
    request.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbOK};
    TDialogProvider::Installed(AText).MessageBox(request);
}

bool TDataModuleModel::AskWarning(const QString &AText)
{
    TMessageBoxRequest request;
    request.DlgType = TMsgDlgType::mtWarning;
    request.Text = AText;
    request.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    // Only an explicit Yes counts; any other way of closing the box is a no.
    return TDialogProvider::Installed(AText).MessageBox(request) == mrYes;
}

void TDataModuleModel::ShowWarning(const QString &AText)
{
    TMessageBoxRequest request;
    request.DlgType = TMsgDlgType::mtWarning;
    request.Text = AText;
    request.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbOK};
    TDialogProvider::Installed(AText).MessageBox(request);
}

// Turns a card into a login by the same setters as a typed one. A disabled card login or an
// unassigned card is ignored without a message; a user who fails the check for the current hotel
// gets a warning and the selection stays.
void TDataModuleModel::CardReadDone(const QString &ACardText)
{
    if (!THotelSetupTX::SettingBool(TSetting::hsLoginCardEnabled))
        return;
    int32_t card = 0;
    int32_t userIdNumber = 0;
    if (!TLoginCardMX::CardAssigned(ACardText, card, userIdNumber))
        return;
    QString passwordHash;
    QString userIdCode;
    QString departmentName;
    if (!FKestraneData->ValidateCardLogin(FLoginHotelKey, FLoginDepartmentKey, passwordHash, userIdCode,
                                          departmentName, userIdNumber)) {
        ShowWarning(QStringLiteral("You don't have access to this hotel."));
        return;
    }
    // The check reports the department by name, so its key is looked up in the loaded list. If it
    // is not listed, the current department stays.
    const int department = KeyOfName(FLoginDepartmentValues, departmentName);
    if (department >= 0)
        SetDepartmentKey(department);
    // Reloads even when the key did not change, so that SetUserName finds the card's user in a
    // fresh list.
    ReloadDepartments();
    SetUserName(userIdCode);
    // Comes last because selecting the user clears a password that does not fit; setting it then
    // runs PasswordChanged, which performs the login.
    SetPassword(passwordHash);
}
