// The login hand-over on the command line: the switches, their writer and reader, and the
// login from the command line.
#include "services/LoginSMX.h"

#include "services/LoginHandOver.h"
#include "services/LoginParameters.h"
#include "services/NotificationSMX.h"

#include "business/PersonnelFX.h"

#include "framework/StringCL.h"

#include "platform/core/Conversions.h"
#include "platform/data/Field.h"

#include <QCoreApplication>

#include <exception>

namespace {

// Carries a login to another program start on the command line and decides whether what arrives
// may sign in. BuildParamArgs writes the switches and ExtractSwitches reads them back from the
// cached parameter list. LoginViaParams then fills gaps from the stored login, takes the one-time
// credential, checks name, password and place against the staff data, and only after that calls
// Login. Writer and reader share one switch table, indexed by these values, so the enum and the
// table must keep the same order.
enum TSwitchIndex {
    swHelp,
    swUser,
    swPassword,
    swDepartment,
    swHotel,
    swNopic,
    swTerminal,
    swWebUpdate,
    swRunScheduled,
    swProject,
    swCredential,
};

} // namespace

// HasValue tells the reader whether to take the text after the name. Names are matched as prefixes
// and the first hit wins, so a later entry called NopicX would be read as Nopic and never reached.
const std::array<TLoginSwitch, 11> LoginSwitches = {{
    {QStringLiteral("Help"), false, QStringLiteral("Shows supported parameters")},
    {LoginParameters::UserSwitch, true, QStringLiteral("User login name")},
    {LoginParameters::PasswordSwitch, true, QStringLiteral("User login password")},
    {LoginParameters::DepartmentSwitch, true, QStringLiteral("User login department")},
    {LoginParameters::HotelSwitch, true, QStringLiteral("User login hotel")},
    {QStringLiteral("Nopic"), false, QStringLiteral("Reduce used graphics")},
    {LoginParameters::TerminalSwitch, true, QStringLiteral("Overrides the actual terminal name")},
    {QStringLiteral("WebUpdate"), false, QStringLiteral("Kestrane started by webupdate")},
    {QStringLiteral("RunScheduled"), true, QStringLiteral("Client started to run scheduled")},
    {LoginParameters::ProjectSwitch, true, QStringLiteral("Logged in with a project")},
    {LoginParameters::CredentialSwitch, true, QStringLiteral("One-time credential of the login hand-over")},
}};

QStringList TLoginSMX::BuildParamArgs(const QString &AUser, const QString &APassword, int32_t APK_Department,
                                      int32_t AHotelNumber, const QString &ATerminal, int32_t AProjectID)
{
    const auto item = [](int AIndex, const QString &AValue) {
        return u'/' + LoginSwitches[AIndex].Name + u':' + AValue;
    };
    // The password never stands on the command line, where every local account reads it.
    QStringList args{item(swUser, AUser)};
    // Only the token returned by Deposit goes into the arguments. An empty password deposits
    // nothing and leaves the switch out.
    if (!APassword.isEmpty())
        args << item(swCredential, LoginHandOver::Deposit(AUser, APassword));
    // These three are written even when they are 0. The reader ignores a department or project of
    // 0 but accepts hotel 0.
    args << item(swDepartment, QString::number(APK_Department)) << item(swHotel, QString::number(AHotelNumber))
         << item(swProject, QString::number(AProjectID));
    if (!ATerminal.isEmpty())
        args << item(swTerminal, ATerminal);
    return args;
}

// Calls BuildParamArgs anew, so with a password each call makes a deposit of its own; use either
// the list or the string for one start, not both.
QString TLoginSMX::BuildParamList(const QString &AUser, const QString &APassword, int32_t APK_Department,
                                  int32_t AHotelNumber, const QString &ATerminal, int32_t AProjectID)
{
    return BuildParamArgs(AUser, APassword, APK_Department, AHotelNumber, ATerminal, AProjectID).join(u' ');
}

const QStringList &TLoginSMX::AppParamList()
{
    // The process arguments are read once, on first use. A list set earlier through
    // SetAppParamList takes their place, and they are then not read at all.
    if (!FAppParamList) {
        QStringList params = QCoreApplication::arguments();
        // The first argument is the program itself and not a parameter.
        if (!params.isEmpty())
            params.removeFirst();
        FAppParamList = params;
    }
    return *FAppParamList;
}

void TLoginSMX::SetAppParamList(const QStringList &AParams)
{
    FAppParamList = AParams;
}

bool TLoginSMX::NewLoginParameterFormat()
{
    return LoginParameters::NewLoginParameterFormat(GetLoginSMX()->AppParamList());
}

bool TLoginSMX::ExtractCommandLineParams(TLoginInfo &LoginInfo)
{
    TSwitchesGiven given;
    return ExtractSwitches(LoginInfo, given);
}

// Both outputs are reset first, so nothing survives from an earlier call. AGiven is needed beside
// the values because a value alone cannot tell a switch that was left out from one that gave the
// same number, such as hotel 0.
bool TLoginSMX::ExtractSwitches(TLoginInfo &LoginInfo, TSwitchesGiven &AGiven)
{
    LoginInfo = TLoginInfo();
    AGiven = TSwitchesGiven();
    bool result = true;
    for (const QString &param : GetLoginSMX()->AppParamList()) {
        result = param.startsWith(u'/') || param.startsWith(u'-');
        if (!result)
            continue;
        const QString upper = param.toUpper();
        int index = -1;
        for (int i = 0; i < int(LoginSwitches.size()); ++i) {
            // The parameter's own first character is put before the name, so both lead signs
            // match: -nopic becomes -NOPIC and meets "-" plus "NOPIC" at index 5.
            if (upper.startsWith(upper.left(1) + LoginSwitches[i].Name.toUpper())) {
                index = i;
                break;
            }
        }
        if (index < 0)
            continue;
        QString value;
        if (LoginSwitches[index].HasValue) {
            // Skips the lead sign, the name and one separator: for /RunScheduled:x that is 1 + 12
            // + 1 = 14, which leaves x. The text comes from param and not from upper, so a
            // password or token keeps its case. An empty value counts as a switch not given.
            value = param.mid(1 + LoginSwitches[index].Name.length() + 1);
            if (value.isEmpty())
                continue;
        }
        int number = 0;
        switch (index) {
        case swUser:
            LoginInfo.UserLogin = value.toUpper();
            AGiven.User = true;
            break;
        case swPassword:
            LoginInfo.UserPassword = value;
            AGiven.Password = true;
            break;
        case swDepartment:
            // Text that is no number, or a number below 1, leaves both the default and the flag
            // alone, so LoginViaParams treats the department as missing.
            if (TryStrToInt(value, number) && number > 0) {
                LoginInfo.DepartmentId = number;
                AGiven.Department = true;
            }
            break;
        case swHotel:
            // Hotel 0 is a valid value here, unlike department 0, which is why LoginViaParams
            // marks a missing hotel with -1.
            if (TryStrToInt(value, number) && number >= 0) {
                LoginInfo.HotelNumber = number;
                AGiven.Hotel = true;
            }
            break;
        case swNopic:
            LoginInfo.NoPicture = true;
            break;
        case swTerminal:
            LoginInfo.Terminal = value.toUpper();
            AGiven.Terminal = true;
            break;
        case swWebUpdate:
            LoginInfo.Webupdate = true;
            break;
        case swRunScheduled:
            // A value of blanks only yields the default date and is not parsed.
            LoginInfo.RunScheduled = value.trimmed().isEmpty() ? TDateTime() : StrToDateTime(value);
            break;
        case swProject:
            if (TryStrToInt(value, number) && number > 0) {
                LoginInfo.ProjectID = number;
                AGiven.Project = true;
            }
            break;
        case swCredential:
            // The token is only noted here. LoginViaParams redeems it, so reading the switches
            // beforehand does not use the credential up.
            AGiven.CredentialToken = value;
            break;
        default:
            break;
        }
    }
    return result;
}

// Both night audit parts share one area, and a part without a case of its own falls to
// afExecDummy.
TKestraneAreaFunctions TLoginSMX::ProgramPartToKestraneArea(TProgramPart AModule)
{
    switch (AModule) {
    case TProgramPart::ppMarketing:
        return TKestraneAreaFunctions::afExecMarketing;
    case TProgramPart::ppReception:
        return TKestraneAreaFunctions::afExecBooking;
    case TProgramPart::ppCashier:
        return TKestraneAreaFunctions::afExecCashier;
    case TProgramPart::ppHotelSetup:
        return TKestraneAreaFunctions::afExecHotelSetUp;
    case TProgramPart::ppManagement:
        return TKestraneAreaFunctions::afExecManagement;
    case TProgramPart::ppReports:
        return TKestraneAreaFunctions::afExecReports;
    case TProgramPart::ppWebUpdate:
        return TKestraneAreaFunctions::afExecNewVersion;
    case TProgramPart::ppNightAudit:
    case TProgramPart::ppNightAuditStub:
        return TKestraneAreaFunctions::afExecNightAudit;
    default:
        return TKestraneAreaFunctions::afExecDummy;
    }
}

void TLoginSMX::GetCurrentLoginInfo(QString &APassword, QString &AUserName, int32_t &APK_Department,
                                    int32_t &AHotelNumber, bool Complete)
{
    TLoginSMX *login = GetLoginSMX();
    // The lock spans all four reads, so the values belong to one login. The password is handed out
    // only when Complete is set; otherwise the caller's string is emptied.
    std::lock_guard lock(login->FCriticalSection);
    const TLoginInfoClass &info = *login->FLoginInfo;
    APassword = Complete ? info.UserPassword() : QString();
    AUserName = info.UserLogin();
    APK_Department = info.DepartmentId();
    AHotelNumber = info.HotelNumber();
}

void TLoginSMX::GetLastLoginInfo(QString &APassword, QString &AUserName, int32_t &APK_Department,
                                 int32_t &AHotelNumber, bool Complete)
{
    TLoginSMX *login = GetLoginSMX();
    std::lock_guard lock(login->FCriticalSection);
    const TLoginInfoClass *old = login->FLoginInfo->Old();
    // The previous login counts only if it had a real user: with no old entry, or one whose user
    // id is 0, the current login is returned instead.
    const TLoginInfoClass &info = old && old->UserId() > 0 ? *old : *login->FLoginInfo;
    APassword = Complete ? info.UserPassword() : QString();
    AUserName = info.UserLogin();
    APK_Department = info.DepartmentId();
    AHotelNumber = info.HotelNumber();
}

// The command line is outside input nobody has verified: the name and password must be the
// service login, or an active staff member's password or PIN (an empty stored hash matches an
// empty password only in a department with quick login and quick user change).
bool TLoginSMX::CommandLineCredentialsValid(const QString &AUserName, const QString &APassword,
                                            int32_t APK_Department)
{
    // Tested first because the service login needs no staff row.
    if (TPersonnelFX::IsMasterLogin(AUserName, APassword))
        return true;
    TDataSet *data = Staff()->Client();
    const QString code = QStringLiteral("UserIDCode");
    bool quickBoth = false;
    bool quickBothKnown = false;
    const auto matches = [&](const QString &AStored) {
        if (!AStored.isEmpty())
            return TString::IsSamePassword(APassword, AStored);
        if (!APassword.isEmpty())
            return false;
        // The department is looked up only when an empty password meets an empty stored hash, and
        // at most once per call, however many rows carry the name.
        if (!quickBothKnown) {
            quickBoth = DepartmentAllowsQuickBoth(APK_Department);
            quickBothKnown = true;
        }
        return quickBoth;
    };
    // A mismatch does not end the search, as one name may stand in several rows. The department of
    // the matching row is not compared here; LoginViaParams asks StaffBelongsTo for that.
    for (data->First(); !data->Eof(); data->Next()) {
        if (QString::compare(data->FieldByName(code)->AsString(), AUserName, Qt::CaseInsensitive) != 0)
            continue;
        if (matches(data->FieldByName(QStringLiteral("PasswordHash"))->AsString())
            || matches(data->FieldByName(QStringLiteral("PincodeHash"))->AsString()))
            return true;
    }
    return false;
}

// A negative hotel means any hotel. For a user with one row in department 3, hotel 1, asking for
// hotel 2 fails while -1 succeeds. AUserType is written only when the result is true.
bool TLoginSMX::StaffBelongsTo(const QString &AUserName, int32_t APK_Department, int32_t AHotelNumber,
                               TUserType *AUserType)
{
    if (AUserName.isEmpty() || APK_Department <= 0)
        return false;
    TDataSet *data = Staff()->Client();
    for (data->First(); !data->Eof(); data->Next()) {
        if (QString::compare(data->FieldByName(QStringLiteral("UserIDCode"))->AsString(), AUserName,
                             Qt::CaseInsensitive) != 0
            || data->FieldByName(QStringLiteral("Pk_Department"))->AsInteger() != APK_Department)
            continue;
        if (AHotelNumber >= 0 && data->FieldByName(QStringLiteral("HotelNumber"))->AsInteger() != AHotelNumber)
            continue;
        if (AUserType)
            *AUserType = static_cast<TUserType>(data->FieldByName(QStringLiteral("UserTypeNumber"))->AsInteger());
        return true;
    }
    return false;
}

TLoginError TLoginSMX::LoginViaParams(TKestraneAreaFunctions AModule)
{
    if (!NewLoginParameterFormat())
        return TLoginError::erUnspecifiedError;
    TLoginInfo params;
    TSwitchesGiven given;
    QString userName;
    QString password;
    int32_t department = 0;
    int32_t hotel = -1;
    std::exception_ptr pending;
    try {
        ExtractSwitches(params, given);
        hotel = given.Hotel ? params.HotelNumber : -1;
        department = params.DepartmentId;
        if (!params.Terminal.isEmpty()) {
            std::lock_guard lock(FCriticalSection);
            FLoginInfo->SetTerminal(params.Terminal);
        }
        // Either gap triggers the prefill, but only the gap is filled: with department 3 given and
        // no hotel, 3 stays and the hotel comes from the stored login.
        if (department == 0 || hotel == -1)
            PrefillFromLastLogin();
        // Keeps the department as the command line gave it, 0 when it gave none, so this must come
        // before the stored department is filled in below.
        FDepartmentIDForLogin = department;
        FLoginInfo->SetNoPicture(params.NoPicture);
        FLoginInfo->SetWebupdate(params.Webupdate);
        userName = params.UserLogin.isEmpty() ? FLoginInfo->UserLogin() : params.UserLogin;
        password = params.UserPassword.isEmpty() ? FLoginInfo->UserPassword() : params.UserPassword;
        if (department == 0)
            department = FLoginInfo->DepartmentId();
        if (hotel < 0)
            hotel = FLoginInfo->HotelNumber();
    } catch (...) {
        // The login is attempted with what was read; the error follows it.
        pending = std::current_exception();
        userName = params.UserLogin;
        password = params.UserPassword;
        department = params.DepartmentId;
        hotel = given.Hotel ? params.HotelNumber : -1;
    }

    // The credential's one-time file, taken (and so removed) whatever follows; it holds the
    // password of the user it was written for, and that user only.
    bool credentialRefused = false;
    if (!given.CredentialToken.isEmpty()) {
        const std::optional<LoginHandOver::TCredential> credential = LoginHandOver::Take(given.CredentialToken);
        // The deposited secret replaces a password from the switch or the stored login. If the
        // credential is gone or was written for another name, the login is refused, even where
        // that other password would have matched.
        if (credential && QString::compare(credential->User, userName, Qt::CaseInsensitive) == 0)
            password = credential->Secret;
        else
            credentialRefused = true;
    }

    // A terminal override counts as a credential, so it alone already calls for the full check of
    // name and password. Department, hotel or project alone lead to the system user check, and
    // with none of these switches Login is called directly.
    const bool credentialsGiven = given.User || given.Password || given.Terminal || !given.CredentialToken.isEmpty();
    const bool placeGiven = given.Department || given.Hotel || given.Project;
    const auto credentialsHold = [&] {
        if (credentialRefused)
            return false;
        if (userName.isEmpty())
            return true; // Login refuses an empty name itself.
        if (!CommandLineCredentialsValid(userName, password, department))
            return false;
        // The service login may start anywhere; everyone else needs a staff row in the very
        // department and hotel that are handed to Login.
        return TPersonnelFX::IsMasterLogin(userName, password) || StaffBelongsTo(userName, department, hotel);
    };
    // Without credentials only the unattended system user of the terminal starts, as without
    // switches, and only where it belongs.
    const auto systemUserMayStart = [&] {
        TUserType type = TUserType::utNotDefined;
        // The type is compared second because StaffBelongsTo sets it only when it finds a row.
        return StaffBelongsTo(userName, department, hotel, &type) && type == TUserType::utSystem;
    };

    TLoginError result;
    if (credentialsGiven && !credentialsHold()) {
        // The attempted department is stored before the notification, so a listener that reads the
        // login finds it there. The lock ends with this block and is not held while listeners run.
        if (department > 0) {
            std::lock_guard lock(FCriticalSection);
            FLoginInfo->SetDepartmentId(department);
        }
        GetNotificationSMX()->DoNotify(this, TNotificationType::ntLoginFailed, nullptr);
        result = TLoginError::erInvalidLogin;
    } else if (!credentialsGiven && placeGiven && !systemUserMayStart()) {
        result = TLoginError::erInvalidLogin;
    } else {
        result = Login(AModule, userName, password, department, hotel, params.ProjectID, false);
    }
    // Rethrown only after the attempt, so an exception from this method does not mean that nobody
    // was signed in.
    if (pending)
        std::rethrow_exception(pending);
    return result;
}
