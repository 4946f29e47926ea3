/*
 * Keeps the process's one login and decides who may sign in. CheckLogin tests a user against the
 * staff dataset, the service login and the module rights; Login runs it, copies the accepted row
 * into FLoginInfo, settles hotel and department, loads the rights, raises the state and notifies.
 * Card, system and by-number logins look up a code and a credential and pass them to Login.
 * Critical getters read under FCriticalSection and throw while nobody is signed in. Clear moves
 * the values of the ending login to Old, from which the next Login recognises a user change or a
 * change of hotel.
 */
#include "services/LoginSMX.h"

#include "services/ErrorReport.h"
#include "services/NotificationSMX.h"

#include "business/CardFX.h"
#include "business/CashBoxFX.h"
#include "business/CardTypeFX.h"
#include "business/CardXTabFX.h"
#include "business/CustomerFX.h"
#include "business/DepartmentFX.h"
#include "business/HotelSMX.h"
#include "business/HotelSetupTX.h"
#include "business/PersonnelFX.h"
#include "business/ProjectCodesFX.h"
#include "business/TerminalFX.h"

#include "framework/Context.h"
#include "framework/CurrentModuleCL.h"
#include "framework/DeploymentSettings.h"
#include "framework/FileLog.h"
#include "framework/MadExceptDebugHandler.h"
#include "framework/StringCL.h"
#include "framework/Win32CL.h"

#include "platform/core/Format.h"
#include "platform/core/Thread.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

#include <QCoreApplication>

// --- the data of one login ------------------------------------------------------------------------

#define LOGIN_INFO_SETTER(Type, Name, Field, Condition)                                                                \
    void TLoginInfoClass::Set##Name(Type Value)                                                                        \
    {                                                                                                                  \
        if (FOld && (Condition))                                                                                       \
            FOld->Field = Field;                                                                                       \
        Field = Value;                                                                                                 \
    }

// The inner object is made without an Old of its own, so the history is one step deep.
TLoginInfoClass::TLoginInfoClass(bool WithOld)
{
    if (WithOld)
        FOld = std::make_unique<TLoginInfoClass>(false);
}

TLoginInfoClass::~TLoginInfoClass() = default;

// Each setter copies the present value to Old when its condition holds and then stores the new
// one. The user id is kept only when a valid id is reset: 7 to -1 saves 7, and a second Clear, -1
// to -1, leaves that 7 alone. Setters with the condition true save each time, so a second Clear
// overwrites the old hotel id with -1. The cash desk is saved when another box replaces it, not
// when it is reset to -1.
LOGIN_INFO_SETTER(int32_t, UserId, FUserId, Value == -1 && FUserId > 0)
LOGIN_INFO_SETTER(const QString &, UserLogin, FUserLogin, true)
LOGIN_INFO_SETTER(const QString &, UserFirstName, FUserFirstName, true)
LOGIN_INFO_SETTER(const QString &, UserLastName, FUserLastName, true)
LOGIN_INFO_SETTER(const QString &, UserPassword, FUserPassword, true)
LOGIN_INFO_SETTER(TUserGroup, UserGroup, FUserGroup, true)
LOGIN_INFO_SETTER(TUserType, UserType, FUserType, true)
LOGIN_INFO_SETTER(int32_t, DepartmentId, FDepartmentId, Value == -1 && FDepartmentId > 0)
LOGIN_INFO_SETTER(int32_t, HotelId, FHotelId, true)
LOGIN_INFO_SETTER(int32_t, HotelNumber, FHotelNumber, true)
LOGIN_INFO_SETTER(const QString &, HotelName, FHotelName, true)
LOGIN_INFO_SETTER(TDateTime, Expires, FExpires, Value.Value() == 0 && FExpires.Value() != 0)
LOGIN_INFO_SETTER(int32_t, ExpiresIn, FExpiresIn, Value == 999 && FExpiresIn != 999)
LOGIN_INFO_SETTER(const QString &, Terminal, FTerminal, true)
LOGIN_INFO_SETTER(bool, NoPicture, FNoPicture, true)
LOGIN_INFO_SETTER(bool, Webupdate, FWebupdate, true)
LOGIN_INFO_SETTER(TDateTime, RunScheduled, FRunScheduled, true)
LOGIN_INFO_SETTER(bool, IsMasterLogin, FIsMasterLogin, true)
LOGIN_INFO_SETTER(int32_t, PreferredLanguageId, FPreferredLanguageId, true)
LOGIN_INFO_SETTER(int32_t, CashDeskId, FCashDeskId, Value != -1 && FCashDeskId > 0)
LOGIN_INFO_SETTER(TKestraneAreaFunctions, Area, FArea, true)
LOGIN_INFO_SETTER(const QString &, FDI, FFDI, true)
LOGIN_INFO_SETTER(int32_t, WareId, FWareId, Value == 0 && FWareId != 0)
LOGIN_INFO_SETTER(int32_t, WareGrId, FWareGrId, Value == 0 && FWareGrId != 0)
LOGIN_INFO_SETTER(const QString &, TerminalServer, FTerminalServer, true)
LOGIN_INFO_SETTER(bool, GDPRAvailable, FGDPRAvailable, true)

#undef LOGIN_INFO_SETTER

void TLoginInfoClass::AlignDepartmentId()
{
    // Writes the field directly, since the setter would only change the present value. Afterwards
    // Department and DepartmentOld look for the same department.
    if (FOld)
        FOld->FDepartmentId = FDepartmentId;
}

// --- the singleton --------------------------------------------------------------------------------------

namespace {

// Atomic so that threads can look the object up without a lock. The constructor sets it and the
// destructor clears it.
std::atomic<TLoginSMX *> Instance = nullptr;
// Set while the unit's shutdown frees the login object.
bool Finalizing = false;

// The two cash-box link queries of GetCashBox, made once and freed by the unit's shutdown.
std::unique_ptr<TCashboxTerminalXTabFX> TerminalLinks;
// Both queries stay open after GetCashBox, because CashBoxCD hands out their datasets.
std::unique_ptr<TCashBoxPersonelXTabFX> StaffLinks;

const QString NotLoggedInText = QStringLiteral("Trying to read critical property %s value while not logged in.");

// The service login when the deployment configures one.
std::optional<TMasterLogin> Master()
{
    // Looked up anew on each call. Without a configured service login the result is empty and the
    // three tests below answer false.
    return TMasterLogin::Find();
}

bool IsMasterUserName(const std::optional<TMasterLogin> &AMaster, const QString &AName)
{
    return AMaster && QString::compare(AName, AMaster->UserName, Qt::CaseInsensitive) == 0;
}

// Whether the typed password is the service login's user name (the request for the master
// password) or its password.
bool PasswordIsMasterUserName(const std::optional<TMasterLogin> &AMaster, const QString &APassword)
{
    return AMaster && TString::IsSamePassword(APassword, AMaster->UserName);
}

bool PasswordIsMasterPassword(const std::optional<TMasterLogin> &AMaster, const QString &APassword)
{
    return AMaster && TString::IsSamePassword(APassword, AMaster->Password);
}

void Notify(TObject *ASender, TNotificationType AType)
{
    GetNotificationSMX()->DoNotify(ASender, AType, nullptr);
}

int32_t FieldInt(TDataSet *AData, const QString &AName, int32_t ADefault)
{
    TField *field = AData->FindField(AName);
    // A missing column and a null value both give the default, so a dataset without the column
    // does not raise an error.
    return field && !field->IsNull() ? field->AsInteger() : ADefault;
}

} // namespace

TLoginSMX *GetLoginSMX()
{
    if (TLoginSMX *login = Instance.load())
        return login;
    Q_ASSERT_X(TThread::IsMainThread(), "TLoginSMX", "created off the main thread");
    // The pointer is not stored here, because the constructor puts the object into Instance
    // itself.
    return new TLoginSMX;
}

TLoginSMX *FindLoginSMX()
{
    // Unlike GetLoginSMX this never creates the object, so callers must expect null before the
    // first use and after the shutdown.
    return Instance.load();
}

void TLoginSMX::FreeSingleton()
{
    // Freed before the check for a login object, so they go even when that object no longer
    // exists.
    TerminalLinks.reset();
    StaffLinks.reset();
    TLoginSMX *login = Instance.load();
    if (!login)
        return;
    // Free throws unless this flag is set. It is lowered again on both ways out, so a later stray
    // Free is still caught.
    Finalizing = true;
    try {
        login->Free();
    } catch (...) {
        Finalizing = false;
        throw;
    }
    Finalizing = false;
}

TLoginSMX *TLoginSMX::Create(TComponent *)
{
    // The owner component is ignored; whoever calls gets the one shared object and must not free
    // it.
    return GetLoginSMX();
}

TLoginSMX::TLoginSMX() : FLoginInfo(std::make_unique<TLoginInfoClass>(true))
{
    // Clear leaves both terminal names alone, so what is found here outlasts every sign-out.
    if (FLoginInfo->Terminal().isEmpty()) {
        FLoginInfo->SetTerminal(TWin32CL::GetTerminal(QString(), true));
        FLoginInfo->SetTerminalServer(TWin32CL::GetTerminal(QString(), false));
    }
    // Published before Clear, whose logout notification can lead a listener back to GetLoginSMX;
    // with Instance still null, that call would build a second object.
    Instance.store(this);
    Clear(true);
    // Clear does not touch the cash desk, so its starting value is set here. For the same reason a
    // sign-out keeps the cash box, and Login drops it when the hotel changes.
    FLoginInfo->SetCashDeskId(-1);
    TComponent *nexus = GetNexus();
    // Looked up by name so that a login object made later does not add a second observer.
    if (!nexus->FindComponent(TStateObserver::ComponentName)) {
        // The unique pointer deletes the holder if naming or filling it throws. Once it is
        // complete, release leaves it to the nexus.
        auto holder = std::make_unique<TObjectComponent>(nexus);
        holder->SetName(TStateObserver::ComponentName);
        holder->SetItem(std::make_unique<TStateObserver>());
        holder.release();
    }
}

TLoginSMX::~TLoginSMX()
{
    TLoginSMX *self = this;
    // Clears Instance only if it still points to this object. The call needs a variable it can
    // write to, hence the local copy of this.
    Instance.compare_exchange_strong(self, nullptr);
}

void TLoginSMX::Free()
{
    // FreeSingleton is the one place that raises the flag, so a Free from anywhere else ends in
    // this exception.
    if (!Finalizing)
        throw Exception(QStringLiteral("TLoginSMX: Don't Free the TLoginSMX Singleton. It'll be Freed automatically!"));
    delete this;
}

// --- state and clearing ---------------------------------------------------------------------------------

void TLoginSMX::Clear(bool ADoNotify)
{
    {
        // SetLoginState takes the same lock again inside this block, so FCriticalSection has to be
        // recursive.
        std::lock_guard lock(FCriticalSection);
        SetLoginState(TLoginState::lsNotLoggedIn);
        TLoginInfoClass &info = *FLoginInfo;
        // From here the setters fill Old as a side effect. Signing out user 7 of department 3
        // leaves 7 and 3 there, and the next Login uses them to log and announce a user change.
        info.SetUserId(-1);
        info.SetUserLogin(QString());
        info.SetUserPassword(QString());
        info.SetUserFirstName(QString());
        info.SetUserLastName(QString());
        info.SetHotelName(QString());
        info.SetFDI(QString());
        info.SetUserGroup(TUserGroup::ugNone);
        info.SetUserType(TUserType::utNotDefined);
        info.SetDepartmentId(-1);
        info.SetHotelNumber(-1);
        info.SetHotelId(-1);
        info.SetIsMasterLogin(false);
        info.SetExpires(TDateTime());
        info.SetExpiresIn(999);
        info.SetPreferredLanguageId(9);
        info.SetWareId(0);
        info.SetWareGrId(0);
        info.SetGDPRAvailable(false);
        FSignOffTimeOut = -1;
        // The list belongs to one user; if it stayed, CanUserLoginAtHotel would answer the next
        // user from it.
        FHotelList.reset();
    }
    // Sent after the block has released its lock, so that listeners do not run while this function
    // keeps other threads waiting.
    if (ADoNotify)
        Notify(this, TNotificationType::ntLogout);
}

void TLoginSMX::SetLoginState(TLoginState AState)
{
    {
        std::lock_guard lock(FCriticalSection);
        FLoginState.store(AState);
    }
    // Only a completed sign-in is stored. Clear passes lsNotLoggedIn and so leaves the stored last
    // login as it is.
    if (AState == TLoginState::lsLoggedIn)
        StoreLastLogin();
}

void TLoginSMX::Logout(bool, bool ADoNotify)
{
    // The first argument has no effect; only the wish for a notification is passed on.
    Clear(ADoNotify);
}

// --- critical reads --------------------------------------------------------------------------------------

void TLoginSMX::OfferSignIn()
{
    // The dialog is offered on the main thread alone. A worker thread gets no offer and runs into
    // the exception of the critical read instead.
    if (!SignedIn() && OnSignInDialog && TThread::IsMainThread())
        OnSignInDialog(this);
}

// Common path of the critical getters: offer the sign-in, lock, check the state, then read.
// ADescription is put into the exception text, so it should name the value in words a user can
// report.
template<class TRead>
auto TLoginSMX::Critical(const QString &ADescription, TRead ARead)
{
    // Must come before the lock; otherwise other threads would wait for login data as long as the
    // dialog is open.
    OfferSignIn();
    std::lock_guard lock(FCriticalSection);
    // Tested again after the dialog and under the lock, since the dialog may have been cancelled
    // or another thread may have signed out.
    if (!SignedIn())
        throw Exception(Format(NotLoggedInText, {ADescription}));
    return ARead();
}

int32_t TLoginSMX::UserIDNumber()
{
    return Critical(UserIDNumberDescription, [this] { return FLoginInfo->UserId(); });
}

QString TLoginSMX::Password()
{
    return Critical(QStringLiteral("user password"), [this] { return FLoginInfo->UserPassword(); });
}

TUserGroup TLoginSMX::UserGroup()
{
    return Critical(QStringLiteral("user group"), [this] { return FLoginInfo->UserGroup(); });
}

TUserType TLoginSMX::UserType()
{
    return Critical(QStringLiteral("user type"), [this] { return FLoginInfo->UserType(); });
}

QString TLoginSMX::Firstname()
{
    return Critical(QStringLiteral("user firstname"), [this] { return FLoginInfo->UserFirstName(); });
}

QString TLoginSMX::Lastname()
{
    return Critical(QStringLiteral("user lastname"), [this] { return FLoginInfo->UserLastName(); });
}

QString TLoginSMX::FullName()
{
    // Both names are read within one lock, so they come from the same user.
    return Critical(QStringLiteral("user fullname"),
                    [this] { return FLoginInfo->UserFirstName() + u' ' + FLoginInfo->UserLastName(); });
}

int32_t TLoginSMX::PK_Department()
{
    return Critical(QStringLiteral("PK_Department"), [this] { return FLoginInfo->DepartmentId(); });
}

QString TLoginSMX::DepartmentName()
{
    // Called for its check alone: it throws when nobody is signed in, and the 0 is dropped. The
    // name then comes from the shared department record.
    Critical(QStringLiteral("department name"), [] { return 0; });
    return Department()->Properties()->Name();
}

int32_t TLoginSMX::HotelNumber()
{
    OfferSignIn();
    std::lock_guard lock(FCriticalSection);
    if (!SignedIn()) {
        // When Old holds no hotel either, the answer is 0 instead of an exception. After a
        // sign-out from a hotel with id 12, Old holds 12 and the read throws like the other
        // critical ones.
        if (FLoginInfo->Old()->HotelId() <= -1)
            return 0;
        throw Exception(Format(NotLoggedInText, {QStringLiteral("hotel number")}));
    }
    return FLoginInfo->HotelNumber();
}

int32_t TLoginSMX::HotelCustomerNumber()
{
    // HotelId holds the customer number that Login looked up for the hotel, which is a different
    // value from HotelNumber.
    return Critical(QStringLiteral("hotel customer number"), [this] { return FLoginInfo->HotelId(); });
}

QString TLoginSMX::HotelName()
{
    return Critical(QStringLiteral("hotel name"), [this] { return FLoginInfo->HotelName(); });
}

TDateTime TLoginSMX::Expires()
{
    return Critical(QStringLiteral("password expiry date"), [this] { return FLoginInfo->Expires(); });
}

int32_t TLoginSMX::ExpiresIn()
{
    return Critical(QStringLiteral("password expiry in days"), [this] { return FLoginInfo->ExpiresIn(); });
}

QString TLoginSMX::FDI()
{
    return Critical(QStringLiteral("FDI number"), [this] { return FLoginInfo->FDI(); });
}

int32_t TLoginSMX::PreferredLanguageID()
{
    return Critical(QStringLiteral("PreferredLanguageID"), [this] { return FLoginInfo->PreferredLanguageId(); });
}

TKestraneAreaFunctions TLoginSMX::Area()
{
    return Critical(QStringLiteral("Area"), [this] { return FLoginInfo->Area(); });
}

int32_t TLoginSMX::CashBox()
{
    return Critical(QStringLiteral("Cashbox number"), [this] { return FLoginInfo->CashDeskId(); });
}

QString TLoginSMX::CashBoxName()
{
    // Throws when nobody is signed in, before the shared dataset is moved. A box that the dataset
    // does not contain gives an empty name.
    const int32_t box = CashBox();
    TCashBoxFX *boxes = TCashBoxFX::Shared();
    if (!boxes->Client()->Locate(QStringLiteral("PK_CashBox"), box))
        return QString();
    return boxes->Client()->FieldByName(QStringLiteral("Name"))->AsString();
}

int32_t TLoginSMX::LocalGiftTokenHotelId()
{
    return Critical(QStringLiteral("LocalGiftTokenHotelId"), [this] { return FLoginInfo->LocalGiftTokenHotelId; });
}

// --- plain reads --------------------------------------------------------------------------------------------

QString TLoginSMX::UserName()
{
    // Asks for no sign-in; after Clear the answer is simply empty.
    std::lock_guard lock(FCriticalSection);
    return FLoginInfo->UserLogin();
}

TLoginSMX::TSnapshot TLoginSMX::Snapshot() const
{
    // One lock for all values, so they describe one login. Separate getter calls could straddle a
    // user change and mix two users. Nothing is thrown when signed out; the caller has to look at
    // SignedIn.
    std::lock_guard lock(FCriticalSection);
    TSnapshot snapshot;
    snapshot.SignedIn = SignedIn();
    snapshot.UserType = FLoginInfo->UserType();
    snapshot.UserId = FLoginInfo->UserId();
    snapshot.CashDeskId = FLoginInfo->CashDeskId();
    snapshot.HotelNumber = FLoginInfo->HotelNumber();
    snapshot.UserLogin = FLoginInfo->UserLogin();
    snapshot.FullName = FLoginInfo->UserFirstName() + u' ' + FLoginInfo->UserLastName();
    snapshot.HotelName = FLoginInfo->HotelName();
    snapshot.Terminal = FLoginInfo->Terminal();
    return snapshot;
}

// Answers the shared department object, moved to the user's department if it stands elsewhere.
// CheckLogin, DepartmentAllowsQuickBoth and DepartmentOld move the same object, so use the result
// at once and do not keep it across such calls.
TDepartmentFX *TLoginSMX::Department()
{
    TDepartmentFX *shared = TDepartmentFX::Shared();
    const int32_t department = FLoginInfo->DepartmentId();
    if (shared->Properties()->PK_Department() != department)
        shared->FindPKDepartmentNumber(department);
    return shared;
}

// Gives the same object as Department, only moved to the earlier department. After this call a
// pointer obtained from Department shows the old one as well.
TDepartmentFX *TLoginSMX::DepartmentOld()
{
    TDepartmentFX *shared = TDepartmentFX::Shared();
    const int32_t department = FLoginInfo->Old()->DepartmentId();
    if (shared->Properties()->PK_Department() != department)
        shared->FindPKDepartmentNumber(department);
    return shared;
}

QString TLoginSMX::DepartmentNumber()
{
    return Department()->Properties()->DepartmentNumber();
}

QString TLoginSMX::Terminal()
{
    std::lock_guard lock(FCriticalSection);
    return FLoginInfo->Terminal();
}

QString TLoginSMX::TerminalServer()
{
    std::lock_guard lock(FCriticalSection);
    return FLoginInfo->TerminalServer();
}

bool TLoginSMX::NoPicture()
{
    return FLoginInfo->NoPicture();
}

bool TLoginSMX::WebUpdate()
{
    return FLoginInfo->Webupdate();
}

bool TLoginSMX::IsMasterLogin()
{
    std::lock_guard lock(FCriticalSection);
    return FLoginInfo->IsMasterLogin();
}

bool TLoginSMX::IsQuorvaneLogin()
{
    return SignedIn() && IsMasterLogin();
}

bool TLoginSMX::TerminalIsTablet()
{
    return TTerminalFX::Shared()->IsTablet(Terminal());
}

bool TLoginSMX::QuickLogin()
{
    // Settled before Department positions the shared record, so that nothing runs between
    // positioning and reading.
    const bool tablet = TerminalIsTablet();
    return Department()->QuickLogin(tablet);
}

bool TLoginSMX::QuickUserChange()
{
    const bool tablet = TerminalIsTablet();
    return Department()->QuickUserChange(tablet);
}

bool TLoginSMX::QuickUserChangeKestrane()
{
    const bool tablet = TerminalIsTablet();
    return Department()->QuickUserChangeKestrane(tablet);
}

bool TLoginSMX::ForceUponOperator()
{
    return Department()->ForceUponOperator();
}

bool TLoginSMX::UseOneClickPosting()
{
    return Department()->OneClickPosting();
}

bool TLoginSMX::LoginByPin()
{
    return Department()->LoginByPin();
}

bool TLoginSMX::NoteOnFolioOpen()
{
    TDepartmentFX *department = Department();
    TField *field = department->Client()->FindField(QStringLiteral("NoteOnFolioOpen"));
    // A missing column or a null value counts as yes; only a stored false switches the note off.
    return !field || field->IsNull() || field->AsBoolean();
}

bool TLoginSMX::EnableTimeRegistration()
{
    // Staff is not loaded for this question. The answer comes from the row that CheckLogin located
    // most recently, and it is no for the service login and after InvalidatePersonel.
    if (IsMasterLogin() || !FPersonnel || !FPersonnel->Client()->Active() || !FLocatedStaff)
        return false;
    return FLocatedStaff->EnableTimeRegistration;
}

bool TLoginSMX::GDPRAvailable()
{
    return FLoginInfo->GDPRAvailable();
}

TPersonnelFX *TLoginSMX::Staff()
{
    if (!FPersonnel) {
        // Built in a local pointer first: if the query fails, FPersonnel stays empty and the next
        // call tries again. Once loaded, the dataset serves all checks until InvalidatePersonel.
        auto staff = std::make_unique<TPersonnelFX>(nullptr, TXState());
        staff->SelectUserForLogin();
        staff->Client()->Open();
        FPersonnel = std::move(staff);
    }
    return FPersonnel.get();
}

void TLoginSMX::InvalidatePersonel()
{
    // The located row is a copy out of the dataset, so both go together. The next Staff call reads
    // the table afresh.
    FLocatedStaff.reset();
    FPersonnel.reset();
}

// --- checks -----------------------------------------------------------------------------------------------

TLoginSMX::TStaffRow TLoginSMX::ReadStaffRow()
{
    // Copies the record at the cursor, so the caller must have located it. The copy stays valid
    // when a later search moves the cursor.
    TDataSet *data = Staff()->Client();
    TStaffRow row;
    row.UserIDNumber = FieldInt(data, QStringLiteral("UserIdNumber"), -1);
    row.UserIDCode = data->FieldByName(QStringLiteral("UserIDCode"))->AsString();
    row.PasswordHash = data->FieldByName(QStringLiteral("PasswordHash"))->AsString();
    row.PincodeHash = data->FieldByName(QStringLiteral("PincodeHash"))->AsString();
    row.UserGroup = static_cast<TUserGroup>(FieldInt(data, QStringLiteral("UserGroup"), 0));
    row.UserType = static_cast<TUserType>(FieldInt(data, QStringLiteral("UserTypeNumber"), 0));
    row.FirstName = data->FieldByName(QStringLiteral("FirstName"))->AsString();
    row.LastName = data->FieldByName(QStringLiteral("LastName"))->AsString();
    row.LanguageIDPrefered = FieldInt(data, QStringLiteral("LanguageIDPrefered"), 0);
    // HasFDI tells a missing column from an empty value; Login sets the number only when the
    // column exists.
    if (TField *fdi = data->FindField(QStringLiteral("FDI"))) {
        row.HasFDI = true;
        row.FDI = fdi->AsString();
    }
    row.PK_Department = FieldInt(data, QStringLiteral("Pk_Department"), -1);
    row.HotelNumber = FieldInt(data, QStringLiteral("HotelNumber"), -1);
    row.PasswordExpireAfter = FieldInt(data, QStringLiteral("PasswordExpireAfter"), 0);
    row.DateOfPassword = data->FieldByName(QStringLiteral("DateOfPassword"))->AsDateTime();
    row.EnableTimeRegistration = data->FieldByName(QStringLiteral("EnableTimeRegistration"))->AsBoolean();
    return row;
}

bool TLoginSMX::PasswordExpired(const TStaffRow &ARow, bool AUpdate, bool AServiceLogin)
{
    if (AServiceLogin)
        return false;
    // The general setting is also the main switch: at 0 or below nothing expires, not even a row
    // with its own period. Otherwise a row's own positive period replaces the general one.
    int32_t days = THotelSetupTX::SettingInt(TSetting::hsDefaultPasswordExpireAfter);
    if (days <= 0)
        return false;
    if (ARow.PasswordExpireAfter > 0)
        days = ARow.PasswordExpireAfter;
    const TDateTime expires = ARow.DateOfPassword + days;
    const TDateTime systemDate = THotelSetupTX::SystemDateGet();
    const auto daysLeft = static_cast<int32_t>(expires - systemDate);
    // Compares dates without the time of day, and the last day still counts. With 30 days, a
    // password of 1 March expires on 31 March, works on that day and is refused on 1 April.
    const bool expired = DateOf(expires) < DateOf(systemDate);
    // The checks pass false here, so testing one user's login leaves the expiry of the signed-in
    // user untouched.
    if (AUpdate) {
        std::lock_guard lock(FCriticalSection);
        FLoginInfo->SetExpires(expires);
        FLoginInfo->SetExpiresIn(daysLeft);
    }
    return expired;
}

bool TLoginSMX::DepartmentAllowsQuickBoth(int32_t APK_Department)
{
    const bool tablet = TerminalIsTablet();
    TDepartmentFX *departments = TDepartmentFX::Shared();
    // Moves the shared department record and leaves it there. An unknown department allows
    // nothing.
    if (!departments->FindPKDepartmentNumber(APK_Department))
        return false;
    return departments->QuickLogin(tablet) && departments->QuickUserChange(tablet);
}

// The typed password against the row's password and PIN hashes. A row without a PIN accepts
// an empty password by its PIN only in a department that allows quick login and quick user
// change (where the login needs no password anyway); elsewhere an empty PIN matches nothing.
bool TLoginSMX::MatchesStaffPassword(const TStaffRow &ARow, const QString &APassword, int32_t APK_Department)
{
    // An empty entry is not accepted against a stored password hash, whatever IsSamePassword
    // answers; it can still pass by the PIN rule below.
    if (TString::IsSamePassword(APassword, ARow.PasswordHash) && !(APassword.isEmpty() && !ARow.PasswordHash.isEmpty()))
        return true;
    // With no PIN stored, an empty entry passes in a department that has both quick settings,
    // while "1234" fails everywhere.
    if (ARow.PincodeHash.isEmpty())
        return APassword.isEmpty() && DepartmentAllowsQuickBoth(APK_Department);
    return TString::IsSamePassword(APassword, ARow.PincodeHash);
}

TLoginError TLoginSMX::CanLogin(TKestraneAreaFunctions AModule, const QString &AUserName, const QString &APassword,
                                int32_t APK_Department, int32_t AHotelNumber)
{
    // The located row is dropped, because a mere check signs nobody in and leaves FLoginInfo as it
    // is.
    std::optional<TStaffRow> located;
    return CheckLogin(AModule, AUserName, APassword, APK_Department, AHotelNumber, located);
}

// There are two ways through. In an ordinary module, user code, department and hotel must match
// one staff row, and the module rights are tested. For the service login's name or afExecDummy the
// user is searched by code alone and no rights are tested. ALocated hands the row back, so that
// Login need not rely on the dataset cursor.
TLoginError TLoginSMX::CheckLogin(TKestraneAreaFunctions AModule, const QString &AUserName, const QString &APassword,
                                  int32_t APK_Department, int32_t AHotelNumber, std::optional<TStaffRow> &ALocated)
{
    // Emptied first, so that an early return cannot leave the caller with a row from an earlier
    // check.
    ALocated.reset();
    const bool wasSignedIn = SignedIn();
    if (AUserName.isEmpty())
        return TLoginError::erInvalidLogin;
    TLoginError result = TLoginError::erNone;
    // Turns a failure into a log entry, a silent report and erUnspecifiedError. The entry names
    // user, department and hotel and leaves the password out.
    const auto report = [&](const QString &AMessage, Exception *AException) {
        if (auto log = SilentLog())
            log->Add(TLogEntryType::letError, ClassName() + QStringLiteral("CanLogin Exception"),
                     QStringLiteral("UserID;PK_Department;HotelNumber;Exception"),
                     {AUserName, APK_Department, AHotelNumber, AMessage}, TParamPrintStyle::ppsBasic2);
        if (AException) {
            TMadExceptDebugHandler::InvokeSilently(AException);
        } else {
            // Standard exceptions do not derive from Exception, so their text is wrapped in one
            // for the handler.
            Exception other(AMessage);
            TMadExceptDebugHandler::InvokeSilently(&other);
        }
        result = TLoginError::erUnspecifiedError;
    };
    try {
        TPersonnelFX *staff = Staff();
        TDataSet *data = staff->Client();
        // Fetched once, so that all comparisons of this check use the same service login.
        const std::optional<TMasterLogin> master = Master();
        const bool isMaster = IsMasterUserName(master, AUserName);
        if (!isMaster && AModule != TKestraneAreaFunctions::afExecDummy) {
            // Returning from here skips the reload of the rights at the end, which is all right
            // because no rights have been loaded up to this point.
            if (!data->Locate(QStringLiteral("UserIDCode;Pk_Department;HotelNumber"),
                              VarArrayOf({AUserName, APK_Department, AHotelNumber}),
                              {TLocateOption::loCaseInsensitive}))
                return TLoginError::erInvalidLogin;
            const TStaffRow row = ReadStaffRow();
            ALocated = row;
            FLocatedStaff = row;
            // User types from utSystem upwards are exempt from expiry.
            if (row.UserType < TUserType::utSystem && PasswordExpired(row, false, false))
                result = TLoginError::erPasswordExpired;
            else if (!MatchesStaffPassword(row, APassword, APK_Department))
                result = TLoginError::erInvalidLogin;
            // Placed after the password tests on purpose of precedence: the service login's name
            // typed as a password replaces any earlier result by the request for the master
            // password, and the rights test is then skipped.
            if (PasswordIsMasterUserName(master, APassword))
                result = TLoginError::erMasterPasswordRequired;
            if (result == TLoginError::erNone) {
                TPersonelAccessFX *rights = TPersonelAccessFX::Shared();
                // Replaces the content of the shared rights object, which is why the end of this
                // method loads the signed-in user's rights again.
                rights->LoadAccessForUser(row.UserIDNumber);
                if (rights->HasAccess(static_cast<int32_t>(AModule), TProgramPart::ppKestrane)
                    == TAccessLevel::alNoAccess)
                    result = TLoginError::erNoAccess;
            }
        } else {
            const bool staffFound = data->Locate(QStringLiteral("UserIDCode"), AUserName, {TLocateOption::loCaseInsensitive});
            TDepartmentFX *departments = TDepartmentFX::Shared();
            // With -1 for the hotel, the department key alone decides; otherwise the department is
            // looked up together with the hotel.
            const bool departmentFound = AHotelNumber == -1
                                             ? departments->FindPKDepartmentNumber(APK_Department)
                                             : departments->FindByHotel(AHotelNumber, APK_Department);
            // The service login may go on without a staff row or a department; anyone else needs
            // both.
            if (!(staffFound && departmentFound) && !isMaster)
                return TLoginError::erInvalidLogin;
            if (staffFound) {
                ALocated = ReadStaffRow();
                FLocatedStaff = ALocated;
            } else {
                // Without this, EnableTimeRegistration would go on answering from the row of the
                // person checked before.
                FLocatedStaff.reset();
            }
            // Passing isMaster exempts the service login from expiry even when it has a staff row
            // of its own.
            if (ALocated && ALocated->UserType < TUserType::utSystem && PasswordExpired(*ALocated, false, isMaster))
                result = TLoginError::erPasswordExpired;
            else if (PasswordIsMasterUserName(master, APassword))
                result = TLoginError::erMasterPasswordRequired;
            else if (PasswordIsMasterPassword(master, APassword))
                result = TLoginError::erNone;
            else
                result = AModule == TKestraneAreaFunctions::afExecDummy ? TLoginError::erNone
                                                                         : TLoginError::erInvalidLogin;
        }
    } catch (Exception &E) {
        // Errors do not leave the check as exceptions; the caller sees erUnspecifiedError.
        report(E.Message(), &E);
    } catch (const std::exception &E) {
        report(QString::fromUtf8(E.what()), nullptr);
    }
    // The shared rights belong to the signed-in user again, whatever the check loaded.
    if (wasSignedIn && SignedIn()) {
        try {
            TPersonelAccessFX::Shared()->LoadAccessForUser(FLoginInfo->UserId());
        } catch (Exception &E) {
            // A failed reload replaces the outcome of the check, so even a correct login is then
            // reported as erUnspecifiedError.
            report(E.Message(), &E);
        }
    }
    return result;
}

// --- logins -------------------------------------------------------------------------------------------------

TLoginError TLoginSMX::Login(TKestraneAreaFunctions AModule, const QString &AUserName, const QString &APassword,
                             int32_t APK_Department, int32_t AHotelNumber, int32_t AProjectID, bool ConfirmLogin)
{
    // Carries the row from the check to the steps below, which would otherwise depend on where the
    // staff cursor stands by then.
    std::optional<TStaffRow> located;
    TLoginError result = CheckLogin(AModule, AUserName, APassword, APK_Department, AHotelNumber, located);
    if (ConfirmLogin)
        result = TLoginError::erInvalidLogin;
    // Stored before the result is looked at, so the chosen department stays set after a refused
    // login as well.
    if (APK_Department > 0) {
        std::lock_guard lock(FCriticalSection);
        FLoginInfo->SetDepartmentId(APK_Department);
    }
    if (result != TLoginError::erNone) {
        // CheckLogin refuses an empty user name, so the cashier's call without any login data
        // arrives here as a failure and is sorted out first.
        if (TCurrentModuleCL::ProgramPart() == TProgramPart::ppCashier && AUserName.isEmpty() && APassword.isEmpty()
            && APK_Department == 0 && AHotelNumber == 0) {
            // The cashier's direct login into its configured department.
            const int32_t direct = THotelSetupTX::SettingInt(TSetting::hsDirectLoginDepartment);
            // Here and after a successful direct login, erNone means that the call did not fail.
            // The login state is not raised, so callers must ask SignedIn to learn whether
            // somebody is signed in.
            if (direct <= 0)
                return TLoginError::erNone;
            // A separate instance, so that the search does not move the shared department record.
            TTemporaryInstance<TDepartmentFX> departments;
            departments->SelectLoginDepartments();
            departments->Open();
            TDataSet *data = departments->ActiveDataset();
            if (data->Locate(QStringLiteral("PK_Department"), direct)) {
                TField *hotelField = data->FieldByName(QStringLiteral("HotelNumber"));
                // A department without a hotel becomes -1, fails the test below and ends in
                // erInvalidLogin.
                const int32_t hotel = hotelField->IsNull() ? -1 : hotelField->AsInteger();
                int32_t customer = -1;
                if (hotel >= 0 && TCustomerFX::GetCustomerNumberFromHotelNumber(hotel, customer)) {
                    std::lock_guard lock(FCriticalSection);
                    FLoginInfo->SetDepartmentId(direct);
                    FLoginInfo->SetHotelId(customer);
                    FLoginInfo->SetHotelNumber(hotel);
                    return TLoginError::erNone;
                }
            }
            return TLoginError::erInvalidLogin;
        }
        // A refused direct login returns above and does not send this notification.
        Notify(this, TNotificationType::ntLoginFailed);
        return result;
    }

    // The login data from the staff row the check located; the service login needs none and
    // takes nothing from another user's row.
    const TStaffRow row = located.value_or(TStaffRow{});
    const bool master = TPersonnelFX::IsMasterLogin(AUserName, APassword);
    {
        // The user's values change under one lock, so Snapshot cannot mix two users.
        std::lock_guard lock(FCriticalSection);
        TLoginInfoClass &info = *FLoginInfo;
        info.SetArea(AModule);
        info.SetUserId(row.UserIDNumber);
        // The search ignores letter case, so the stored spelling is taken when there is a row:
        // typed "ab", stored "AB", gives "AB".
        info.SetUserLogin(located ? row.UserIDCode : AUserName);
        info.SetUserPassword(APassword);
        info.SetUserGroup(row.UserGroup);
        info.SetUserType(row.UserType);
        info.SetUserFirstName(row.FirstName);
        info.SetUserLastName(row.LastName);
        info.SetPreferredLanguageId(row.LanguageIDPrefered);
        info.ProjectID = AProjectID;
        if (row.HasFDI)
            info.SetFDI(row.FDI);
        // The cached hotels were read for the user before.
        FHotelList.reset();
    }
    SetLoggedInProjectNumberPK(AProjectID);
    if (auto log = SilentLog())
        log->SetUserNumber(row.UserIDNumber);
    {
        std::lock_guard lock(FCriticalSection);
        FLoginInfo->SetIsMasterLogin(master);
    }

    // Hotel and department.
    int32_t hotel = FLoginInfo->HotelNumber();
    int32_t department = FLoginInfo->DepartmentId();
    // These logins may choose hotel and department by argument, while ordinary users get those of
    // their staff row in the other branch.
    if (master || AModule == TKestraneAreaFunctions::afExecDummy) {
        TCustomerFX *hotels = TCustomerFX::SharedHotels();
        // Order of choice: the hotel asked for if it exists, for the service login otherwise the
        // hotel list's current record, and for the rest the number already in FLoginInfo.
        if (AHotelNumber >= 0 && hotels->LocateHotel(AHotelNumber))
            hotel = AHotelNumber;
        else if (master)
            hotel = hotels->Client()->FieldByName(QStringLiteral("HotelNumber"))->AsInteger();
        if (APK_Department < 1) {
            TTemporaryInstance<TDepartmentFX> departments;
            departments->SelectForHotel(QString::number(hotel));
            departments->Open();
            TDataSet *data = departments->ActiveDataset();
            // Without a department argument, the record on which the hotel's department list opens
            // is taken, or -1 when the hotel has none.
            department = data->IsEmpty() ? -1 : data->FieldByName(QStringLiteral("PK_Department"))->AsInteger();
        } else {
            department = APK_Department;
        }
    } else {
        if (row.UserType < TUserType::utSystem && PasswordExpired(row, false, false))
            PasswordExpired(row, true, false);
        department = row.PK_Department;
        hotel = row.HotelNumber;
    }
    int32_t customer = -1;
    TCustomerFX::GetCustomerNumberFromHotelNumber(hotel, customer);
    // Looked up before the lock is taken, so that readers do not wait for the search.
    const QString hotelName = THotelSMX::HotelName(hotel, false);
    {
        std::lock_guard lock(FCriticalSection);
        TLoginInfoClass &info = *FLoginInfo;
        info.SetDepartmentId(department);
        info.SetHotelNumber(hotel);
        // A login into another hotel drops the cash box.
        if (info.HotelId() == -1 && info.Old()->HotelId() != -1 && info.Old()->HotelId() != customer)
            info.SetCashDeskId(-1);
        // Must follow the comparison above, because this setter moves the present id to Old. With
        // -1 now, 12 in Old and 15 as the new customer, the cash box is dropped first; after this
        // line Old holds -1.
        info.SetHotelId(customer);
        info.SetHotelName(hotelName);
        info.LocalGiftTokenHotelId = -1;
    }

    // Needed although the check may have loaded these rights: when somebody was signed in,
    // CheckLogin put that user's rights back at its end.
    TPersonelAccessFX::Shared()->LoadAccessForUser(FLoginInfo->UserId());
    // Overrides group and type from the staff row, and has to happen before the test for utSystem
    // below.
    if (master) {
        std::lock_guard lock(FCriticalSection);
        FLoginInfo->SetUserGroup(TUserGroup::ugQuorvane);
        FLoginInfo->SetUserType(TUserType::utSystem);
    }
    // Old holds a valid id once a user with one has signed out, so the first login of a process
    // records no change.
    if (FLoginInfo->Old()->UserId() > 0)
        ChangePersonnelLogInfo(FLoginInfo->Old()->UserId(), FLoginInfo->UserId(), static_cast<int32_t>(QCoreApplication::applicationPid()),
                               TWin32CL::GetCompName());
    // The state is raised for a system user, for a given password, or for a known user in a
    // department with both quick settings. In other cases the data is filled in and erNone
    // returned, but nobody counts as signed in.
    if (FLoginInfo->UserType() == TUserType::utSystem || !APassword.isEmpty()
        || (FLoginInfo->UserId() > 0 && DepartmentAllowsQuickBoth(FLoginInfo->DepartmentId())))
        SetLoginState(TLoginState::lsLoggedIn);
    // Sent last, when data, rights and state are in place for the listeners. A positive department
    // in Old shows that an earlier login was cleared, or that AlignDepartmentId was called, and
    // makes this a user change.
    Notify(this, FLoginInfo->Old()->DepartmentId() > 0 ? TNotificationType::ntUserChange : TNotificationType::ntLogin);
    return TLoginError::erNone;
}

TLoginError TLoginSMX::LoginViaCard(TKestraneAreaFunctions AModule, const QString &ALoginCardCode)
{
    // Stays the answer when the card is unknown or belongs to nobody.
    TLoginError result = TLoginError::erInvalidLogin;
    QString password;
    QString userName;
    int32_t department = -1;
    int32_t hotel = -1;
    // The card identifies a person only. Department and hotel are taken from the running login or,
    // when signed out, from the last one.
    if (SignedIn())
        GetCurrentLoginInfo(password, userName, department, hotel, false);
    else
        GetLastLoginInfo(password, userName, department, hotel, false);
    int32_t card = 0;
    QString code;
    QString hash;
    // What the card yields is the stored hash, not a typed password. Login receives it in the
    // password's place, so card logins depend on IsSamePassword accepting the hash itself.
    if (TCardFX::CardExist(ALoginCardCode, card)
        && TPersonnelCardXTabFX::GetUserInfoFromCard(card, TCardType::ctLogin, code, hash))
        result = Login(AModule, code, hash, department, hotel, 0, false);
    return result;
}

TLoginError TLoginSMX::SystemLogin(TUserType AUserType, int32_t AHotelNumber)
{
    // The credential used below comes from the staff table and not from the user, so ordinary
    // staff are kept off this way in.
    if (AUserType == TUserType::utOrdinary)
        return TLoginError::erInvalidLogin;
    TTemporaryInstance<TPersonnelFX> staff;
    staff->Properties()->SetUserTypeNumber(static_cast<int32_t>(AUserType));
    staff->SelectOnlyActive(false);
    staff->Open();
    if (staff->ActiveDataset()->IsEmpty())
        return TLoginError::erUnspecifiedError;
    const QString code = staff->Properties()->UserIDCode();
    QString password = staff->Properties()->PasswordHash();
    if (AUserType == TUserType::utSystem) {
        // The service login's own row logs in with the configured password, which must exist.
        const std::optional<QString> name = TDeploymentSettings::Find(QString::fromUtf16(MasterUserNameSetting));
        if (name && !name->isEmpty() && QString::compare(code, *name, Qt::CaseInsensitive) == 0)
            password = TMasterLogin::MasterPassword();
    }
    int32_t hotel = AHotelNumber;
    const int32_t department = TDepartmentFX::GetDefaultAutoChargeDepartment(hotel);
    // With afExecDummy the check finds the user by code alone and tests no module rights.
    return Login(TKestraneAreaFunctions::afExecDummy, code, password, department, hotel, 0, false);
}

void TLoginSMX::SystemLoginAutoService()
{
    // Signs in without a check, a staff row or a notification. One lock covers state and names, so
    // no locked reader sees the new state with the former name.
    std::lock_guard lock(FCriticalSection);
    // Stored directly and not through SetLoginState, so this login does not become the stored last
    // login.
    FLoginState.store(TLoginState::lsLoggedIn);
    FLoginInfo->SetUserLogin(QStringLiteral("(AutoService)"));
    FLoginInfo->SetUserLastName(QStringLiteral("Auto Service"));
    FLoginInfo->SetUserType(TUserType::utAutoService);
}

TLoginError TLoginSMX::LoginByUserIdNumber(int32_t AUserIdNumber, int32_t AHotelNumber)
{
    TTemporaryInstance<TPersonnelFX> staff;
    staff->Properties()->SetUserIDNumber(AUserIdNumber);
    staff->SelectOnlyActive(false);
    staff->Open();
    if (staff->ActiveDataset()->IsEmpty())
        return TLoginError::erUnspecifiedError;
    // The same rule as in SystemLogin: since the hash is read from the table, ordinary staff
    // cannot be signed in by number.
    if (static_cast<TUserType>(staff->Properties()->UserTypeNumber()) == TUserType::utOrdinary)
        return TLoginError::erInvalidLogin;
    const QString code = staff->Properties()->UserIDCode();
    const QString password = staff->Properties()->PasswordHash();
    int32_t hotel = AHotelNumber;
    const int32_t department = TDepartmentFX::GetDefaultAutoChargeDepartment(hotel);
    return Login(TKestraneAreaFunctions::afExecDummy, code, password, department, hotel, 0, false);
}

TAccessLevel TLoginSMX::HasAccess(TKestraneAreaFunctions AArea, int32_t AFunction)
{
    // When signed out the answer is no access, not an exception as in the critical getters.
    if (!SignedIn())
        return TAccessLevel::alNoAccess;
    TPersonelAccessFX *rights = TPersonelAccessFX::Shared();
    // Loaded before the question, because the shared object may still hold the rights of another
    // user.
    rights->LoadAccessForUser(FLoginInfo->UserId());
    return rights->HasAccess(AFunction, AArea);
}

// --- passwords and look-ups -------------------------------------------------------------------------------

bool TLoginSMX::ChangePassword(TXState AState, int32_t AUserIdNumber, const QString &ANewPassword)
{
    // The length is tested on the typed text, before hashing.
    if (ANewPassword.length() < THotelSetupTX::SettingInt(TSetting::hsMinimumPasswordLength))
        return false;
    TBaseQuery query(nullptr, AState);
    query.SQL().Add(QStringLiteral("/*TLoginSMX.ChangePassword*/ UPDATE Personel SET PasswordHash = :PasswordHash, "
                                   "DateOfPassword = :DateOfPassword"));
    query.SQL().Add(QStringLiteral("WHERE UserIDNumber = :UserIDNumber"));
    query.ParamByName(QStringLiteral("PasswordHash")).SetAsString(TString::MakePasswordHash(ANewPassword));
    // The date restarts the expiry period; it is the same system date that PasswordExpired
    // compares with.
    query.ParamByName(QStringLiteral("DateOfPassword")).SetAsDateTime(THotelSetupTX::SystemDateGet());
    query.ParamByName(QStringLiteral("UserIDNumber")).SetAsInteger(AUserIdNumber);
    // No changed row means that there is no user with this number.
    if (query.ExecSQL() < 1)
        return false;
    // The cached staff rows still hold the old hash and would refuse the new password. The pointer
    // is read directly, so that no login object is created just for this.
    if (TLoginSMX *login = Instance.load())
        login->InvalidatePersonel();
    return true;
}

bool TLoginSMX::ChangePassword(TXState AState, const QString &ANewPassword)
{
    // Throws when nobody is signed in, before anything is written.
    const int32_t user = UserIDNumber();
    if (!ChangePassword(AState, user, ANewPassword))
        return false;
    {
        std::lock_guard lock(FCriticalSection);
        // Keeps the value that Password answers in step with the table.
        FLoginInfo->SetUserPassword(ANewPassword);
    }
    // The expiry from the new password's date.
    TStaffRow row;
    TTemporaryInstance<TPersonnelFX> staff(AState);
    staff->Properties()->SetUserIDNumber(user);
    staff->Open();
    if (!staff->ActiveDataset()->IsEmpty()) {
        // Only the two values that PasswordExpired reads are filled in; the call then writes the
        // new expiry to FLoginInfo.
        row.PasswordExpireAfter = staff->Properties()->PasswordExpireAfter();
        row.DateOfPassword = staff->ActiveDataset()->FieldByName(QStringLiteral("DateOfPassword"))->AsDateTime();
        PasswordExpired(row, true, IsMasterLogin());
    }
    return true;
}

QString TLoginSMX::GetUserNameFromPassword(TKestraneAreaFunctions, const QString &AUserIDCode,
                                           const QString &APassword, int32_t APK_Department, int32_t)
{
    const bool tablet = TerminalIsTablet();
    TDepartmentFX *departments = TDepartmentFX::Shared();
    // Applies where a quick user change is allowed but a quick login is not: there the service
    // login's password alone names the service login.
    if (departments->FindPKDepartmentNumber(APK_Department) && departments->QuickUserChange(tablet)
        && !departments->QuickLogin(tablet)) {
        const std::optional<TMasterLogin> master = Master();
        if (master && QString::compare(APassword, master->Password, Qt::CaseInsensitive) == 0)
            return master->UserName;
    }
    TDataSet *data = Staff()->Client();
    const QString hash = TString::MakePasswordHash(APassword);
    // Quotes inside the text are doubled so that they do not end the literal: a'b becomes 'a''b'.
    const QString quoted = u'\'' + QString(hash).replace(u'\'', QStringLiteral("''")) + u'\'';
    data->SetFilterOptions({TFilterOption::foCaseInsensitive, TFilterOption::foNoPartialCompare});
    data->SetFilter(Format(QStringLiteral("(PasswordHash = %0:s or PincodeHash = %0:s) AND PK_Department = %1:s"),
                           {quoted, QString::number(APK_Department)}));
    // This is the cached dataset of all checks. The filter has to go on every way out, also after
    // an exception, or later logins would find only the filtered rows.
    data->SetFiltered(true);
    QString result;
    try {
        // Only an unambiguous match names a user. If two people of the department share a PIN, the
        // result is empty.
        if (data->RecordCount() == 1) {
            // With a single row left, the user code does not change the result; a failed search is
            // followed by a move to that row.
            if (!data->Locate(QStringLiteral("PK_Department;UserIDCode"), VarArrayOf({APK_Department, AUserIDCode}),
                              {TLocateOption::loCaseInsensitive}))
                data->First();
            result = data->FieldByName(QStringLiteral("UserIDCode"))->AsString();
        }
    } catch (...) {
        data->SetFiltered(false);
        data->SetFilter(QString());
        throw;
    }
    data->SetFiltered(false);
    data->SetFilter(QString());
    return result;
}

bool TLoginSMX::CanUserLoginAtHotel(int32_t AHotelCustomerNumber)
{
    const TSnapshot login = Snapshot();
    const TUserType type = login.UserType;
    // These logins are not bound to a hotel list. The range test depends on the order of the
    // enumeration, so a type inserted between its ends is let through as well.
    if (IsMasterLogin() || type == TUserType::utSystem
        || (type >= TUserType::utOrvantaOnline && type <= TUserType::utCallbackService))
        return true;
    // Read once for a login and kept until Clear or the next Login drops it.
    if (!FHotelList && login.SignedIn) {
        FHotelList = TPersonelDepartmentsXtabFX::GetHotelNumbersFromUserIDNumber(login.UserId, IsMasterLogin())
                         .split(u',', Qt::SkipEmptyParts);
        // The list is split at commas only, so "1, 2" would leave a space before the 2 and miss
        // the comparison below.
        for (QString &item : *FHotelList)
            item = item.trimmed();
    }
    if (!FHotelList)
        return false;
    // The caller passes a customer number, but the list holds hotel numbers, so it is translated
    // first.
    const int32_t hotel = TCustomerFX::SharedHotels()->HotelNumberByCustomerNumber(AHotelCustomerNumber);
    return FHotelList->contains(QString::number(hotel));
}

int32_t TLoginSMX::GetCashBox()
{
    // Throughout this method -1 means that no single cash box could be determined.
    if (!THotelSetupTX::SettingBool(TSetting::hsFiscalPrinterSweden, 0,
                                    {TSettingOption::shoBreakOnFirstDiffDefault}))
        return -1;
    TTerminalFX *terminals = TTerminalFX::Shared();
    if (!terminals->FindName(Terminal()))
        return -1;
    const int32_t terminal = terminals->Client()->FieldByName(QStringLiteral("TerminalNumber"))->AsInteger();
    const TSnapshot login = Snapshot();
    int32_t hotelId = -1;
    int32_t department = -1;
    {
        // Snapshot carries neither of these two values, so they are read under a lock of their
        // own.
        std::lock_guard lock(FCriticalSection);
        hotelId = FLoginInfo->HotelId();
        department = FLoginInfo->DepartmentId();
    }

    if (!TerminalLinks) {
        TerminalLinks = std::make_unique<TCashboxTerminalXTabFX>();
        TerminalLinks->SelectWithCashboxInfo();
    }
    TDataSet *links = TerminalLinks->Client();
    // The query is reused; it is closed so that the open below runs with the new parameters.
    links->Close();
    TerminalLinks->SetAsInteger(QStringLiteral("FkTerminal"), terminal);
    TerminalLinks->SetAsInteger(QStringLiteral("FK_CustomerHotel"), hotelId);
    links->Open();
    // Links of the terminal take precedence over those of the person. One row decides, while
    // several give -1 without asking for the person's links.
    if (links->RecordCount() > 0)
        return links->RecordCount() == 1 ? links->FieldByName(QStringLiteral("FkCashBox"))->AsInteger() : -1;

    if (!StaffLinks) {
        StaffLinks = std::make_unique<TCashBoxPersonelXTabFX>();
        StaffLinks->SelectWithCashboxInfo();
    }
    links = StaffLinks->Client();
    links->Close();
    StaffLinks->SetAsInteger(QStringLiteral("FK_Personel"), login.UserId);
    StaffLinks->SetAsInteger(QStringLiteral("FK_Department"), department);
    links->Open();
    const int rows = links->RecordCount();
    if (rows == 1)
        return links->FieldByName(QStringLiteral("FK_CashBox"))->AsInteger();
    // Dropped so that CashBoxCD falls back to the terminal's dataset. With several rows the query
    // stays open, and CashBoxCD answers them.
    if (rows == 0)
        StaffLinks.reset();
    return -1;
}

TClientDataSet *TLoginSMX::CashBoxCD()
{
    // Runs the queries only if none exists yet; otherwise the rows of the last GetCashBox are
    // answered.
    if (!TerminalLinks && !StaffLinks)
        GetCashBox();
    if (TerminalLinks && TerminalLinks->Client()->Active() && TerminalLinks->Client()->RecordCount() > 0)
        return TerminalLinks->Client();
    if (StaffLinks)
        return StaffLinks->Client();
    // Null when GetCashBox gave up before making a query. The dataset stays the property of its
    // query, so the caller must not free it.
    return TerminalLinks ? TerminalLinks->Client() : nullptr;
}

void TLoginSMX::UpdateCashDeskId(int32_t ACashDeskId)
{
    std::lock_guard lock(FCriticalSection);
    FLoginInfo->SetCashDeskId(ACashDeskId);
}

void TLoginSMX::SetDepartmentIDForLogin(int32_t aDepartmentID)
{
    FDepartmentIDForLogin = aDepartmentID;
}

void TLoginSMX::AlignDepartmentId()
{
    std::lock_guard lock(FCriticalSection);
    FLoginInfo->AlignDepartmentId();
}

bool TLoginSMX::GetOneClickPaymentOverride(bool AMultiple)
{
    return Department()->Properties()->OneClickPayment() && !AMultiple;
}

int32_t TLoginSMX::SignOffTimeOut()
{
    if (IsMasterLogin())
        return 0;
    // The commas at both ends let whole numbers be searched: in ",3,12," the text ",12," is found
    // but ",1," is not. The list is kept, so a changed setting is not seen by this object.
    if (FSignOffDepartmentsStr.isEmpty())
        FSignOffDepartmentsStr = u',' + THotelSetupTX::Setting(TSetting::hsAutomaticLogoutDepartmentStr) + u',';
    if (FSignOffDepartmentsStr.contains(u',' + QString::number(FLoginInfo->DepartmentId()) + u','))
        return THotelSetupTX::SettingInt(TSetting::hsAutomaticLogout);
    return 0;
}

QString TLoginSMX::GetSystemInfoText()
{
    QString user;
    TLoginSMX *login = GetLoginSMX();
    const TSnapshot snapshot = login->Snapshot();
    // The two automatic user types appear under names from the settings. The others use UserName,
    // which does not throw when signed out.
    if (snapshot.SignedIn && snapshot.UserType == TUserType::utAutoDay)
        user = THotelSetupTX::Setting(TSetting::hsReportAutomationUserName2);
    else if (snapshot.SignedIn && snapshot.UserType == TUserType::utAutoNight)
        user = THotelSetupTX::Setting(TSetting::hsReportAutomationUserName1);
    else
        user = login->UserName();
    return Format(QCoreApplication::translate("LoginSMX", "%0:s %1:s kl. %2:s"),
                  {user, FormatDateTime(QStringLiteral("ddddd"), THotelSetupTX::SystemDateGet()),
                   FormatDateTime(QStringLiteral("t"), Now())});
}

void TLoginSMX::SetLoggedInProjectNumberPK(int32_t Value)
{
    FLoggedProjectNumberPK = Value;
    // The colour changes only when the project is found; otherwise the previous one stays.
    if (Value > 0) {
        TProjectCodesFX *projects = TProjectCodesFX::SharedProjectCode();
        if (projects->Find(Value))
            FLoggedInProjectColor = static_cast<uint32_t>(projects->Properties()->Color());
    }
}

void TLoginSMX::SetWifiPinpadIsAvailable(bool Value)
{
    // Logged before the assignment, while the old value is still there to be recorded.
    if (auto log = SilentLog())
        log->Add(TLogEntryType::letInfo, ClassName() + QStringLiteral(".SetWifiPinpadIsAvailable Value"),
                 QStringLiteral("Old;New"), {FWifiPinpadIsAvailable, Value}, TParamPrintStyle::ppsBasic2);
    FWifiPinpadIsAvailable = Value;
}
