#pragma once

#include "business/LoginState.h"
#include "business/PersonelAccessFX.h"
#include "business/PersonnelTL.h"

#include "framework/BaseX.h"
#include "framework/OrvantaBroadcaster.h"
#include "framework/SystemKL.h"
#include "framework/UnitController.h"

#include "platform/core/Component.h"
#include "platform/core/DateTime.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TClientDataSet;
class TDepartmentFX;
class TPersonnelFX;

// The answer of a login check. Any value but erNone is a refusal; callers branch on the value
// for the message they show.
enum class TLoginError {
    erNone,
    erInvalidLogin,
    erNoAccess,
    erPasswordExpired,
    erUnspecifiedError,
    erMasterPasswordRequired,
};

// --- the command-line hand-over -------------------------------------------------------------------

// One switch of the hand-over: written "/" or "-", the name, and for a switch with a value ":"
// and the value; names compare without regard to case.
struct TLoginSwitch
{
    QString Name;
    bool HasValue;
    QString Description;
};

// The switches in their fixed order (the reader takes the first whose name a parameter begins
// with): Help, User, Password, Department, Hotel, Nopic, Terminal, WebUpdate, RunScheduled,
// Project, Credential (the token of the credential's one-time file, services/LoginHandOver.h).
extern const std::array<TLoginSwitch, 11> LoginSwitches;

// One login read from the command line (ExtractCommandLineParams fills UserLogin,
// UserPassword, DepartmentId, HotelNumber, ProjectID, Terminal, NoPicture, Webupdate and
// RunScheduled; the rest stays empty).
struct TLoginInfo
{
    int32_t UserID = 0;
    QString UserLogin;
    QString UserFirstName;
    QString UserLastName;
    // A secret.
    QString UserPassword;
    int32_t DepartmentId = 0;
    int32_t HotelNumber = 0;
    int32_t ProjectID = 0;
    QString Terminal;
    bool NoPicture = false;
    bool Webupdate = false;
    TDateTime RunScheduled;
    QString FDI;
};

// --- the data of one login --------------------------------------------------------------------------

// The data of one login. The instance made WithOld keeps a second instance, Old, with the
// previous values: every setter first copies the current value to Old and then stores the new
// one, except where a rule below says when the copy happens:
//   UserId, DepartmentId   the new value is -1 and the current above 0
//   CashDeskId             the new value is not -1 and the current above 0
//   ExpiresIn              the new value is 999 and the current not 999
//   Expires                the new value is 0 and the current not 0
//   WareId, WareGrId       the new value is 0 and the current not 0
// So Old keeps the user, department and expiry of the previous login after a logout. Every
// field starts at 0, false or empty. Not locked itself: the login object guards it.
class TLoginInfoClass : public TObject
{
    ORVANTA_CLASS(TLoginInfoClass)
public:
    explicit TLoginInfoClass(bool WithOld);
    ~TLoginInfoClass() override;
    TLoginInfoClass(const TLoginInfoClass &) = delete;
    TLoginInfoClass &operator=(const TLoginInfoClass &) = delete;

    // The previous values; null in an instance made without.
    TLoginInfoClass *Old() const { return FOld.get(); }

    int32_t UserId() const { return FUserId; }
    void SetUserId(int32_t Value);
    QString UserLogin() const { return FUserLogin; }
    void SetUserLogin(const QString &Value);
    QString UserFirstName() const { return FUserFirstName; }
    void SetUserFirstName(const QString &Value);
    QString UserLastName() const { return FUserLastName; }
    void SetUserLastName(const QString &Value);
    // The password as typed (a secret).
    QString UserPassword() const { return FUserPassword; }
    void SetUserPassword(const QString &Value);
    TUserGroup UserGroup() const { return FUserGroup; }
    void SetUserGroup(TUserGroup Value);
    TUserType UserType() const { return FUserType; }
    void SetUserType(TUserType Value);
    int32_t DepartmentId() const { return FDepartmentId; }
    void SetDepartmentId(int32_t Value);
    // The customer number of the hotel.
    int32_t HotelId() const { return FHotelId; }
    void SetHotelId(int32_t Value);
    int32_t HotelNumber() const { return FHotelNumber; }
    void SetHotelNumber(int32_t Value);
    QString HotelName() const { return FHotelName; }
    void SetHotelName(const QString &Value);
    TDateTime Expires() const { return FExpires; }
    void SetExpires(TDateTime Value);
    // Whole days until the password expires; 999 when not computed.
    int32_t ExpiresIn() const { return FExpiresIn; }
    void SetExpiresIn(int32_t Value);
    QString Terminal() const { return FTerminal; }
    void SetTerminal(const QString &Value);
    bool NoPicture() const { return FNoPicture; }
    void SetNoPicture(bool Value);
    bool Webupdate() const { return FWebupdate; }
    void SetWebupdate(bool Value);
    TDateTime RunScheduled() const { return FRunScheduled; }
    void SetRunScheduled(TDateTime Value);
    bool IsMasterLogin() const { return FIsMasterLogin; }
    void SetIsMasterLogin(bool Value);
    int32_t PreferredLanguageId() const { return FPreferredLanguageId; }
    void SetPreferredLanguageId(int32_t Value);
    int32_t CashDeskId() const { return FCashDeskId; }
    void SetCashDeskId(int32_t Value);
    TKestraneAreaFunctions Area() const { return FArea; }
    void SetArea(TKestraneAreaFunctions Value);
    QString FDI() const { return FFDI; }
    void SetFDI(const QString &Value);
    int32_t WareId() const { return FWareId; }
    void SetWareId(int32_t Value);
    int32_t WareGrId() const { return FWareGrId; }
    void SetWareGrId(int32_t Value);
    QString TerminalServer() const { return FTerminalServer; }
    void SetTerminalServer(const QString &Value);
    bool GDPRAvailable() const { return FGDPRAvailable; }
    void SetGDPRAvailable(bool Value);

    // Plain fields, written without a copy to Old.
    int32_t ProjectID = 0;
    int32_t LocalGiftTokenHotelId = 0;

    // Copies the current DepartmentId into Old.
    void AlignDepartmentId();

private:
    std::unique_ptr<TLoginInfoClass> FOld;
    int32_t FUserId = 0;
    QString FUserLogin;
    QString FUserFirstName;
    QString FUserLastName;
    QString FUserPassword;
    TUserGroup FUserGroup = TUserGroup::ugNone;
    TUserType FUserType = TUserType::utNotDefined;
    int32_t FDepartmentId = 0;
    int32_t FHotelId = 0;
    int32_t FHotelNumber = 0;
    QString FHotelName;
    TDateTime FExpires;
    int32_t FExpiresIn = 0;
    QString FTerminal;
    bool FNoPicture = false;
    bool FWebupdate = false;
    TDateTime FRunScheduled;
    bool FIsMasterLogin = false;
    int32_t FPreferredLanguageId = 0;
    int32_t FCashDeskId = 0;
    TKestraneAreaFunctions FArea = TKestraneAreaFunctions::afExecBooking;
    QString FFDI;
    int32_t FWareId = 0;
    int32_t FWareGrId = 0;
    QString FTerminalServer;
    bool FGDPRAvailable = false;
};

// --- the login object ---------------------------------------------------------------------------------

namespace LoginSMX {
class TUnitController;
}

// The current login of the program: who is signed in, with which department, hotel, project
// and cash box. One object per process (GetLoginSMX); its unit frees it at shutdown, and Free
// anywhere else raises "TLoginSMX: Don't Free the TLoginSMX Singleton. It'll be Freed
// automatically!".
//
// Critical reads (UserIDNumber, Password, UserGroup, ... below) refuse to answer while nobody is
// signed in: Exception "Trying to read critical property <description> value while not logged
// in.". On the main thread they first call OnSignInDialog (when set), which may sign somebody
// in; on any other thread they never call it. The dialog runs without the login's lock held; the
// value is read under the lock.
//
// Threads: the login, the logout, the checks and every database read run on the main thread.
// The login data and the state are written under the lock (a recursive mutex), which is never
// held across a database call, a notification or the dialog; other threads read a consistent
// picture through the critical reads and Snapshot.
//
// The service login's name and password are the deployment settings MasterUserName and
// MasterPassword (TMasterLogin); without both, nothing is the service login and nothing equals
// them. Passwords are never logged, traced or put into an error text.
class TLoginSMX : public TComponent, public ILoginState
{
    ORVANTA_CLASS(TLoginSMX)
public:
    TLoginSMX(const TLoginSMX &) = delete;
    TLoginSMX &operator=(const TLoginSMX &) = delete;

    // The one object: every Create answers it, creating it at the first call.
    static TLoginSMX *Create(TComponent *AOwner = nullptr);
    // Raises unless the unit's shutdown frees it.
    void Free();

    // --- state ------------------------------------------------------------------------------
    TLoginState LoginState() const override { return FLoginState.load(); }
    bool SignedIn() const { return LoginState() == TLoginState::lsLoggedIn; }

    // --- critical reads (description in the refusal) ----------------------------------------
    int32_t UserIDNumber() override;                 // "UserID number"
    QString Password();                              // "user password"
    TUserGroup UserGroup();                          // "user group"
    TUserType UserType();                            // "user type"
    QString Firstname();                             // "user firstname"
    QString Lastname();                              // "user lastname"
    QString FullName();                              // "user fullname": first, blank, last
    int32_t PK_Department();                         // "PK_Department"
    QString DepartmentName();                        // "department name"
    // "hotel number"; while nobody is signed in after the dialog it answers 0 when Old's
    // HotelId is -1 or less, and raises otherwise.
    int32_t HotelNumber();
    int32_t HotelCustomerNumber();                   // "hotel customer number"
    QString HotelName();                             // "hotel name"
    TDateTime Expires();                             // "password expiry date"
    int32_t ExpiresIn();                             // "password expiry in days"
    QString FDI();                                   // "FDI number"
    int32_t PreferredLanguageID();                   // "PreferredLanguageID"
    TKestraneAreaFunctions Area();                   // "Area"
    int32_t CashBox();                               // "Cashbox number"
    // "Cashbox name": the name of the cash box CashBox in the shared cash boxes; empty for none.
    QString CashBoxName();
    int32_t LocalGiftTokenHotelId();                 // "LocalGiftTokenHotelId"

    // --- plain reads ---------------------------------------------------------------------------
    // The login code; never refused.
    QString UserName();
    QString DepartmentNumber();
    // The shared departments (TDepartmentFX::Shared) moved to the login's department when it
    // stands elsewhere, and to Old's department.
    TDepartmentFX *Department();
    TDepartmentFX *DepartmentOld();
    QString Terminal();
    QString TerminalServer();
    // The terminal's IsTablet in the shared terminal list; false for a terminal not in it.
    bool TerminalIsTablet();
    bool NoPicture();
    bool WebUpdate();
    bool IsMasterLogin();
    bool IsQuorvaneLogin();
    // The department's options (for the terminal's kind where they differ).
    bool QuickLogin();
    bool QuickUserChange();
    bool QuickUserChangeKestrane();
    bool ForceUponOperator();
    bool UseOneClickPosting();
    bool LoginByPin();
    // False only when the department has the column NoteOnFolioOpen and it is false.
    bool NoteOnFolioOpen();
    // False for the service login or when the staff list is not open; else the column
    // EnableTimeRegistration of the staff row the last check located.
    bool EnableTimeRegistration();
    bool GDPRAvailable();
    // The login data itself (the caller holds no lock: main thread only).
    TLoginInfoClass *LoginInfo() const { return FLoginInfo.get(); }
    TLoginInfoClass *Old() const { return FLoginInfo->Old(); }
    // The staff list of the checks, read at its first use and kept until InvalidatePersonel.
    TPersonnelFX *Staff();

    // The login as one picture, read under the lock without the sign-in dialog (for the
    // connection log and the exception report).
    struct TSnapshot
    {
        bool SignedIn = false;
        TUserType UserType = TUserType::utNotDefined;
        int32_t UserId = -1;
        int32_t CashDeskId = -1;
        int32_t HotelNumber = -1;
        QString UserLogin;
        QString FullName;
        QString HotelName;
        QString Terminal;
    };
    TSnapshot Snapshot() const;

    // --- checks and logins ---------------------------------------------------------------------
    // Checks a login; changes nothing of the login state and never raises (a failure answers
    // erUnspecifiedError, logged and reported silently). The ordinary road locates the user in
    // the department and hotel, answers erPasswordExpired before it compares the password with
    // the stored password or PIN hash (TString::IsSamePassword; a user without PIN matches an
    // empty password by it only in a department with quick login and quick user change),
    // erMasterPasswordRequired for the service login's name typed as the password, and
    // erNoAccess without the launcher's right to the area. The service login's name, and the
    // launcher's area afExecDummy (whose caller has checked the password), need only the user
    // and the department to exist. The shared rights hold the signed-in user's afterwards.
    TLoginError CanLogin(TKestraneAreaFunctions AModule, const QString &AUserName, const QString &APassword,
                         int32_t APK_Department, int32_t AHotelNumber);
    // Checks (CanLogin) and logs in: the login data from the staff row the check located (the
    // service login, which needs none, gets user key -1 and no names), hotel, department and
    // rights; the state becomes lsLoggedIn for a system user, a non-empty password, or a
    // department with quick login and quick user change. Sends ntUserChange after a login that
    // follows a logout, else ntLogin. A refusal keeps the department given and sends
    // ntLoginFailed, except the cashier program's direct login (no user, password, department
    // or hotel), which answers for hsDirectLoginDepartment.
    TLoginError Login(TKestraneAreaFunctions AModule, const QString &AUserName, const QString &APassword,
                      int32_t APK_Department, int32_t AHotelNumber, int32_t AProjectID, bool ConfirmLogin);
    // Clears the login; isChangingUser has no effect. With ADoNotify ntLogout is sent.
    void Logout(bool isChangingUser, bool ADoNotify);
    // alNoAccess while nobody is signed in; else the signed-in user's right.
    TAccessLevel HasAccess(TKestraneAreaFunctions AArea, int32_t AFunction);
    // Logs in the user whose login card this is, with the card's stored hash as password, in
    // the department and hotel of the current login (while nobody is signed in, of the last
    // one); erInvalidLogin, without a notification, for a card that is no login card.
    TLoginError LoginViaCard(TKestraneAreaFunctions AModule, const QString &ALoginCardCode);
    // The first active user of the type, on the launcher's road; utOrdinary gives
    // erInvalidLogin. Raises (naming the setting) when the service login's password is needed
    // and not configured.
    TLoginError SystemLogin(TUserType AUserType, int32_t AHotelNumber);
    // Marks the login as the automatic service: no check, no notification, no last login. An
    // in-process call only.
    void SystemLoginAutoService();
    TLoginError LoginByUserIdNumber(int32_t AUserIdNumber, int32_t AHotelNumber);

    // The signed-in user's new password; false when too short or the user is gone.
    bool ChangePassword(TXState AState, const QString &ANewPassword);
    // Any user's: the hash written as a secret parameter with DateOfPassword the hotel system
    // date; the caller commits. False when shorter than hsMinimumPasswordLength or the user
    // does not exist.
    static bool ChangePassword(TXState AState, int32_t AUserIdNumber, const QString &ANewPassword);
    // The login code of the user whose password or PIN this is in the department; empty when
    // none or several.
    QString GetUserNameFromPassword(TKestraneAreaFunctions AModule, const QString &AUserIDCode,
                                    const QString &APassword, int32_t APK_Department, int32_t AHotelNumber);
    // May the signed-in user work in the hotel of that customer number.
    bool CanUserLoginAtHotel(int32_t AHotelCustomerNumber);
    // The cash box of the login: -1 unless hsFiscalPrinterSweden is on (in any hotel) and the
    // terminal is in the shared terminal list; then the box of the terminal's only link to a
    // box of the login's hotel (-1 for several); without any, the box of the user's only link
    // in the login's department (-1 for several or none). The two link queries are the unit's,
    // made once; the staff one is freed when it finds nothing.
    int32_t GetCashBox();
    // The client data set of the link query GetCashBox used (the terminal's links when it has
    // any, else the user's); GetCashBox runs first when neither query exists; null when none.
    TClientDataSet *CashBoxCD();
    void UpdateCashDeskId(int32_t ACashDeskId);
    void SetDepartmentIDForLogin(int32_t aDepartmentID);
    int32_t DepartmentIDForLogin() const { return FDepartmentIDForLogin; }
    void AlignDepartmentId();
    // Frees the staff list; its next use reads it again.
    void InvalidatePersonel();
    // The department's OneClickPayment and not AMultiple.
    bool GetOneClickPaymentOverride(bool AMultiple);
    // 0 for the service login; else hsAutomaticLogout when the login's department is listed in
    // hsAutomaticLogoutDepartmentStr, else 0.
    int32_t SignOffTimeOut();

    // --- the connection log (table PersonnelLogInfo) ----------------------------------------------
    // The reserved state the connection log writes in (never logged itself).
    static inline const QString SaveStateName = QStringLiteral("PersonnelLogInfo_SaveToDb");
    // Moves this process's rows on the computer from the old user to the new one (only while an
    // ordinary user is signed in). Committed; rolled back and passed on when it fails.
    bool ChangePersonnelLogInfo(int32_t AOldUserIdNumber, int32_t ANewUserIdNumber, int32_t apid,
                                const QString &AComputerName);
    // Deletes this process's rows on the computer; committed, rolled back and passed on when it
    // fails.
    bool DeletePersonnelLogInfo(int32_t apid, const QString &AComputerName);
    // Records a new connection of the state (the observer's message 41): one row for a signed-in
    // ordinary user, none otherwise or for the log's own state.
    void AddPersonnelLogInfo(TDbState *AState);

    // User, hotel date and time for report footers: "%0:s %1:s kl. %2:s".
    static QString GetSystemInfoText();

    // --- the command-line hand-over -----------------------------------------------------------------
    // "/User:<u> /Credential:<token> /Department:<d> /Hotel:<h> /Project:<p>" and, with a
    // terminal, " /Terminal:<t>"; values as they are, without quotes. The password never stands
    // on the command line: it is deposited for the started program (LoginHandOver::Deposit),
    // and the Credential switch names it; without a password there is no Credential switch.
    static QString BuildParamList(const QString &AUser, const QString &APassword, int32_t APK_Department,
                                  int32_t AHotelNumber, const QString &ATerminal, int32_t AProjectID);
    // The same switches as an argument list, one argument per switch, values unsplit.
    static QStringList BuildParamArgs(const QString &AUser, const QString &APassword, int32_t APK_Department,
                                      int32_t AHotelNumber, const QString &ATerminal, int32_t AProjectID);
    // Reads the switches of AppParamList into LoginInfo; true unless the last parameter did not
    // begin with "/" or "-". A RunScheduled that is no date and time raises EConvertError.
    static bool ExtractCommandLineParams(TLoginInfo &LoginInfo);
    // True when the first parameter, trimmed, is empty or a switch.
    static bool NewLoginParameterFormat();
    // ppNightAuditStub maps to afExecNightAudit here.
    static TKestraneAreaFunctions ProgramPartToKestraneArea(TProgramPart AModule);
    // The current login; the password only with Complete.
    static void GetCurrentLoginInfo(QString &APassword, QString &AUserName, int32_t &APK_Department,
                                    int32_t &AHotelNumber, bool Complete);
    // Old's login when it has a user, else the current one.
    static void GetLastLoginInfo(QString &APassword, QString &AUserName, int32_t &APK_Department,
                                 int32_t &AHotelNumber, bool Complete);
    // Logs in from the command line: reads the switches (a Terminal switch becomes the login's
    // terminal), prefills the login data from the terminal's last login when no department or
    // no hotel was given, completes user, password, department and hotel from the login data
    // and calls Login. The password comes from the Credential switch's one-time file; a
    // "/Password:" switch is still read from a program that sends one, when no Credential
    // switch is given.
    // When a User, Password, Credential or Terminal switch was given, the completed name and
    // password must first be the service login or match an active staff member's password or
    // PIN (an empty stored hash only in a department with quick login and quick user change),
    // the credential of a Credential switch must be there (once, in time, for that user), and a
    // staff member must belong to the completed department (and hotel); otherwise nothing is
    // logged in, the department is kept, ntLoginFailed is sent and the answer is
    // erInvalidLogin. A Department, Hotel or Project switch without those signs in only a
    // system-type last user of the terminal who belongs to the completed department and hotel;
    // otherwise nothing is logged in, nothing is sent and the answer is erInvalidLogin (the
    // login data keeps what the terminal's last login prefilled). Without any of these
    // switches the start is that of no switches. The older positional format answers
    // erUnspecifiedError and changes nothing. A RunScheduled that is no date and time raises
    // after the login attempt.
    TLoginError LoginViaParams(TKestraneAreaFunctions AModule);
    // The program's parameters without the program path, one argument per item, taken from the
    // application's arguments at the first use.
    const QStringList &AppParamList();
    // Replaces the parameters (a program that reads its own, and tests).
    void SetAppParamList(const QStringList &AParams);

    // --- read-write properties -----------------------------------------------------------------------
    int32_t LoggedInProjectNumberPK() const { return FLoggedProjectNumberPK; }
    void SetLoggedInProjectNumberPK(int32_t Value);
    uint32_t LoggedInProjectColor() const { return FLoggedInProjectColor; }
    void SetLoggedInProjectColor(uint32_t Value) { FLoggedInProjectColor = Value; }
    bool WifiPinpadIsAvailable() const { return FWifiPinpadIsAvailable; }
    // Logged with the old and the new value.
    void SetWifiPinpadIsAvailable(bool Value);
    bool RegLastLoginInfo() const { return FRegLastLoginInfo; }
    void SetRegLastLoginInfo(bool Value) { FRegLastLoginInfo = Value; }
    // Called before a critical read on the main thread while nobody is signed in.
    std::function<void(TObject *Sender)> OnSignInDialog;

private:
    friend TLoginSMX *GetLoginSMX();
    friend class LoginSMX::TUnitController;
    TLoginSMX();
    ~TLoginSMX() override;

    // A staff row as the check located it.
    struct TStaffRow
    {
        int32_t UserIDNumber = -1;
        QString UserIDCode;
        QString PasswordHash;
        QString PincodeHash;
        TUserGroup UserGroup = TUserGroup::ugNone;
        TUserType UserType = TUserType::utNotDefined;
        QString FirstName;
        QString LastName;
        int32_t LanguageIDPrefered = 9;
        QString FDI;
        bool HasFDI = false;
        int32_t PK_Department = -1;
        int32_t HotelNumber = -1;
        int32_t PasswordExpireAfter = 0;
        TDateTime DateOfPassword;
        bool EnableTimeRegistration = false;
    };

    void Clear(bool ADoNotify);
    void SetLoginState(TLoginState AState);
    // Critical read of AValue under the lock (see the class comment).
    template<class TRead>
    auto Critical(const QString &ADescription, TRead ARead);
    void OfferSignIn();

    TLoginError CheckLogin(TKestraneAreaFunctions AModule, const QString &AUserName, const QString &APassword,
                           int32_t APK_Department, int32_t AHotelNumber, std::optional<TStaffRow> &ALocated);
    // The password expiry of the row: expired or not; with AUpdate Expires and ExpiresIn stored.
    // AServiceLogin: the row is that of the service login being logged in, whose password never
    // expires (the login signed in now has no say in it).
    bool PasswordExpired(const TStaffRow &ARow, bool AUpdate, bool AServiceLogin);
    bool MatchesStaffPassword(const TStaffRow &ARow, const QString &APassword, int32_t APK_Department);
    bool DepartmentAllowsQuickBoth(int32_t APK_Department);
    TStaffRow ReadStaffRow();
    // Stores the login in the terminal's row (LastLoginInfo: "LastHotelNumber=<n>",
    // "LastDepartment=<key>", "LastUserName=<code>" joined by CR LF), unless nobody is signed
    // in, RegLastLoginInfo is false or the login is the service login's; applied in the
    // reserved state SaveStateName, rolled back and passed on when it fails.
    void StoreLastLogin();
    // Fills an empty user name, and a department and hotel of -1, from the terminal's stored
    // last login, or when the row has none from the registry key "Software\Orvanta\", the
    // database's name, "\" and the terminal (read only); nothing for a terminal not in the
    // terminal list or without a default state.
    void PrefillFromLastLogin();
    bool CommandLineCredentialsValid(const QString &AUserName, const QString &APassword, int32_t APK_Department);
    // Whether a staff row of AUserName stands in the department (and, with AHotelNumber >= 0,
    // that hotel); with AUserType, its user type.
    bool StaffBelongsTo(const QString &AUserName, int32_t APK_Department, int32_t AHotelNumber,
                        TUserType *AUserType = nullptr);
    // What the reader found besides the record's fields.
    struct TSwitchesGiven
    {
        bool User = false;
        bool Password = false;
        bool Department = false;
        bool Hotel = false;
        bool Project = false;
        bool Terminal = false;
        QString CredentialToken;
    };
    // Reads the switches; AGiven tells which valid ones were among them and the Credential
    // switch's token.
    static bool ExtractSwitches(TLoginInfo &LoginInfo, TSwitchesGiven &AGiven);
    // The unit's shutdown frees the login object.
    static void FreeSingleton();

    std::atomic<TLoginState> FLoginState = TLoginState::lsNotLoggedIn;
    std::unique_ptr<TLoginInfoClass> FLoginInfo;
    std::unique_ptr<TPersonnelFX> FPersonnel;
    mutable std::recursive_mutex FCriticalSection;
    int32_t FDepartmentIDForLogin = 0;
    uint32_t FLoggedInProjectColor = 0;
    int32_t FLoggedProjectNumberPK = 0;
    std::optional<QStringList> FHotelList;
    std::optional<QStringList> FAppParamList;
    bool FWifiPinpadIsAvailable = false;
    bool FRegLastLoginInfo = true;
    QString FSignOffDepartmentsStr;
    int32_t FSignOffTimeOut = -1;
    // The staff row the last check located (none for the service login).
    std::optional<TStaffRow> FLocatedStaff;
};

// The login object, created at its first use (main thread).
TLoginSMX *GetLoginSMX();
// The login object when it exists; creates nothing (any thread).
TLoginSMX *FindLoginSMX();

// The login service's observer on the broadcaster: on message 41 it records the new connection
// in the connection log, on message 42 it deletes this process's rows; message 40 is ignored.
// One instance lives under the nexus in the TObjectComponent "TLoginSMX_NewInstance_TStateObserver".
class TStateObserver : public TOrvantaObserver
{
    ORVANTA_CLASS(TStateObserver)
public:
    static inline const QString ComponentName = QStringLiteral("TLoginSMX_NewInstance_TStateObserver");

    TStateObserver();
    ~TStateObserver() override;
    void Update(int32_t Msg, void *Data) override;
};

namespace LoginSMX {

// Start-up installs the login object behind the business objects' login state and the
// exception report's login facts; shutdown removes both and frees the login object.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};

    static void Initialization();
    static void Finalization();
};

} // namespace LoginSMX
