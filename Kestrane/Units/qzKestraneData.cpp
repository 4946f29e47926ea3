/*
 * Database access for the launcher: fills the login choices, looks up passwords and card users,
 * and keeps time registration and the night-audit flags. Reads open a query and walk its rows; the
 * list loaders put each row's key in the item's object slot. Writes made here go through
 * InTransaction, which commits or rolls back as a whole. The personnel and time-registration
 * queries are members kept between calls, and the clock-in duration reads the row that the
 * checked-in test leaves open.
 */
#include "Kestrane/Units/qzKestraneData.h"

#include "business/CustomerFX.h"
#include "business/DepartmentFX.h"
#include "business/HotelSetupTX.h"
#include "business/PersonnelFX.h"
#include "business/ProjectCodesFX.h"
#include "business/PublicExtQuery.h"
#include "business/TerminalFX.h"
#include "business/TimeRegistrationFX.h"

#include "framework/BaseX.h"
#include "framework/DBState.h"
#include "framework/DeploymentSettings.h"
#include "framework/StringCL.h"
#include "framework/Win32CL.h"

#include "services/LoginSMX.h"

#include "platform/core/Format.h"
#include "platform/core/StringList.h"

#include <QCoreApplication>

#include <cmath>
#include <optional>

namespace {

// Reported as the days left when a password has no expiry date.
constexpr int NeverExpires = 999;

// The fractional part, as the original's Frac.
double Frac(double AValue)
{
    // Truncation goes toward zero, so the sign is kept: 1.25 gives 0.25 and -1.25 gives -0.25.
    return AValue - std::trunc(AValue);
}

// A time of day to the millisecond, so that equal clock times compare equal.
double ToMilliseconds(double ATimeOfDay)
{
    // The fraction cut from a full date and time carries fewer exact digits than one read from a
    // short text, so the same clock time could differ in its last bits without this rounding.
    return std::round(ATimeOfDay * MSecsPerDay) / MSecsPerDay;
}

// The time of day of a stored "hh:nn" text.
double TimeOfDay(const QString &AText)
{
    return ToMilliseconds(TString::ToTime(AText).Value());
}

// Runs AWork in a writeable state with a transaction: committed when it succeeds; rolled back
// when it raises, and the error travels on.
template <class Work>
void InTransaction(const QString &AStateName, Work &&AWork)
{
    const TXState state = TXState::Get(AStateName);
    try {
        // An AWork that returns early counts as successful and is committed, which is how the
        // callers below leave when there is nothing to change.
        AWork(state);
    } catch (...) {
        try {
            TXState::Drop(state, false);
        } catch (...) {
            // The work's own error is the one the caller hears of.
        }
        // The inner handler has ended by now, so this rethrows the work's error and not one raised
        // by the rollback.
        throw;
    }
    TXState::Drop(state, true);
}

} // namespace

TDataModuleData::TDataModuleData(TComponent *AOwner) : TDataModule(AOwner) {}

TDataModuleData::~TDataModuleData() = default;

QString TDataModuleData::TimeText(TDateTime ATime)
{
    return FormatDateTime(QStringLiteral("hh:nn"), ATime);
}

QString TDataModuleData::ThisTerminal()
{
    return TWin32CL::GetTerminal(TLoginSMX::Create()->Terminal());
}

void TDataModuleData::GetDatabaseName(QString &AName)
{
    AName = TXState::GetDefaultState()->GetDatabaseName();
}

bool TDataModuleData::IsMasterLogin(const QString &AUserName, const QString &APassword)
{
    return TPersonnelFX::IsMasterLogin(AUserName, APassword);
}

TLoginState TDataModuleData::LoginState()
{
    return TLoginSMX::Create()->LoginState();
}

void TDataModuleData::Reconnect()
{
    TXState::GetDefaultState()->Reconnect();
}

// Appends without clearing AValues, and leaves the cursor of the hotels dataset past its last row.
void TDataModuleData::LoadLoginHotels(TStrings *AValues)
{
    TDataSet *hotels = TCustomerFX::SharedHotels()->Client();
    for (hotels->First(); !hotels->Eof(); hotels->Next()) {
        AValues->AddObject(hotels->FieldByName(QStringLiteral("LastName"))->AsString(),
                           KestraneKeyToObject(hotels->FieldByName(QStringLiteral("HotelNumber"))->AsInteger()));
    }
}

void TDataModuleData::LoadLoginDepartments(int AHotelNumber, TStrings *AValues, int &AFirstValidDepartment)
{
    TDepartmentFX departments;
    departments.Select4Kestrane(QString::number(AHotelNumber), true);
    departments.Open();
    // When the first selection finds no department, a second one is tried. The select and where
    // texts are emptied first, so that it does not build on the failed one.
    if (departments.IsEmpty()) {
        departments.Close();
        departments.SelectSQL().Clear();
        departments.WhereSQL().Clear();
        departments.SelectWithHotels(QString::number(AHotelNumber), true);
        departments.Open();
    }
    TDataSet *rows = departments.ActiveDataset();
    // The first department without Autocharge is the one reported, or -1 when there is none. With
    // rows 4 (Autocharge), 7 and 9 the answer is 7.
    AFirstValidDepartment = -1;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        if (!rows->FieldByName(QStringLiteral("Autocharge"))->AsBoolean()) {
            AFirstValidDepartment = rows->FieldByName(QStringLiteral("PK_Department"))->AsInteger();
            break;
        }
    }
    // The search above may have stopped midway, so the walk starts again at the first row.
    // Autocharge departments are listed as well.
    for (rows->First(); !rows->Eof(); rows->Next()) {
        AValues->AddObject(rows->FieldByName(QStringLiteral("Name"))->AsString(),
                           KestraneKeyToObject(rows->FieldByName(QStringLiteral("PK_Department"))->AsInteger()));
    }
}

void TDataModuleData::LoadLoginUsers(int ADepartmentKey, TStrings *AValues)
{
    // The query is built and prepared once; later calls only change its department parameter.
    if (!FPersonnelFX) {
        FPersonnelFX = new TPersonnelFX(this);
        FPersonnelFX->SelectPersonelByDepartment();
        FPersonnelFX->SelectOnlyActive(false);
        FPersonnelFX->ExcludeAutoDayNight();
        FPersonnelFX->PrepareStatement();
    }
    // Asking again for the same department walks the rows already open; another department, or a
    // closed query, runs it anew.
    if (FPersonnelDepartment != ADepartmentKey || !FPersonnelFX->Active()) {
        FPersonnelFX->Close();
        FPersonnelFX->SetAsInteger(QStringLiteral("PK_Department"), ADepartmentKey);
        FPersonnelDepartment = ADepartmentKey;
        FPersonnelFX->Open();
    }
    TDataSet *rows = FPersonnelFX->ActiveDataset();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        AValues->AddObject(rows->FieldByName(QStringLiteral("UserIDCode"))->AsString(),
                           KestraneKeyToObject(rows->FieldByName(QStringLiteral("UserIDNumber"))->AsInteger()));
    }
    // The service login can be chosen in every department, where it is configured.
    if (const std::optional<TMasterLogin> master = TMasterLogin::Find()) {
        // A personnel row may already have supplied this name, so it is looked up first to avoid a
        // duplicate. The added entry gets no key in its object slot.
        if (AValues->IndexOf(master->UserName) < 0)
            AValues->Add(master->UserName);
    }
}

void TDataModuleData::LoadLoginPassword(int ADepartmentKey, const QString &AUser, QString &AValidPassword,
                                        QString &APincodeHash, int &AExpiresIn)
{
    const std::optional<TMasterLogin> master = TMasterLogin::Find();
    // Without a configured service login the fall-back is an empty password, which the login
    // service refuses for an unknown user.
    const QString masterPassword = master ? master->Password : QString();
    // Case is ignored here as in the row lookup below, so both treat the typed name alike.
    const bool isMaster = master && AUser.compare(master->UserName, Qt::CaseInsensitive) == 0;

    APincodeHash.clear();
    TPersonnelFX users;
    users.SelectPersonelByDepartment(ADepartmentKey);
    users.SelectOnlyActive(false);
    users.Open();
    TDataSet *rows = users.ActiveDataset();
    if (rows->IsEmpty()
        || !rows->Locate(QStringLiteral("UserIDCode"), Variant(AUser), {TLocateOption::loCaseInsensitive})) {
        AValidPassword = masterPassword;
        AExpiresIn = NeverExpires;
    } else {
        // The hotel-wide setting decides first: at 0 or less no password expires, whatever the
        // user's own row says. The service login is exempt too.
        const int setting = THotelSetupTX::SettingInt(TSetting::hsDefaultPasswordExpireAfter);
        if (setting <= 0 || isMaster) {
            AExpiresIn = NeverExpires;
        } else {
            // The user's own value wins over the hotel setting: 0 takes the setting, -1 means no
            // expiry, and other values are the days themselves.
            int days = rows->FieldByName(QStringLiteral("PasswordExpireAfter"))->AsInteger();
            if (days == 0)
                days = setting;
            if (days == -1) {
                AExpiresIn = NeverExpires;
            } else {
                const TDateTime expires =
                    rows->FieldByName(QStringLiteral("DateOfPassword"))->AsDateTime() + double(days);
                // With 90 days and a password dated 80 days before the system date this gives 10.
                // A password well past its term gives a negative number.
                AExpiresIn = static_cast<int>(std::trunc(expires - THotelSetupTX::SystemDateGet()));
            }
        }
        APincodeHash = rows->FieldByName(QStringLiteral("PinCodeHash"))->AsString();
        AValidPassword = rows->FieldByName(QStringLiteral("PasswordHash"))->AsString();
    }
    // Comes last, so the configured password also replaces the hash of a personnel row that bears
    // the same name.
    if (isMaster)
        AValidPassword = masterPassword;
}

// Replaces the contents of AItems. The entry with key 0 comes first and stands alone when no
// project is active today.
void TDataModuleData::LoadLoginProjects(TKestraneProjectItems &AItems)
{
    AItems.clear();
    AItems.reserve(8);
    AItems.push_back({0, QCoreApplication::translate("qzKestraneData", "No project"), 0});
    TProjectCodesFX projects;
    projects.GetActiveProject(Date());
    projects.Open();
    TDataSet *rows = projects.ActiveDataset();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        AItems.push_back({rows->FieldByName(QStringLiteral("Color"))->AsInteger(),
                          rows->FieldByName(QStringLiteral("Name"))->AsString(),
                          rows->FieldByName(QStringLiteral("PK_ProjectCode"))->AsInteger()});
    }
}

bool TDataModuleData::ValidateCardLogin(int AHotelNumber, int ADepartmentKey, QString &APasswordHash,
                                        QString &AUserIdCode, QString &ADepartmentName, int AUserIdNumber)
{
    // Emptied before the query, so a failed lookup leaves no values from an earlier card.
    APasswordHash.clear();
    AUserIdCode.clear();
    ADepartmentName.clear();
    TPersonnelFX user;
    user.SelectUserForLogin(AUserIdNumber, AHotelNumber);
    user.Open();
    TDataSet *rows = user.ActiveDataset();
    if (rows->IsEmpty())
        return false;
    AUserIdCode = rows->FieldByName(QStringLiteral("UserIDCode"))->AsString();
    APasswordHash = rows->FieldByName(QStringLiteral("PasswordHash"))->AsString();
    rows->Locate(QStringLiteral("PK_Department"), Variant(ADepartmentKey));
    ADepartmentName = rows->FieldByName(QStringLiteral("Name"))->AsString();
    return true;
}

// Leaves the query open on the user's open registration, because TimeRegistrationClockInDuration
// reads the login time from it.
bool TDataModuleData::TimeRegistrationCheckedIn(int AUserIdNumber)
{
    if (!FTimeRegFX)
        FTimeRegFX = new TTimeRegistrationFX(this);
    FTimeRegFX->Close();
    FTimeRegFX->Properties()->SetUserIdNumber(AUserIdNumber);
    // The query object is reused, so the old conditions are removed before the logged-in one is
    // added again.
    FTimeRegFX->WhereSQL().Clear();
    FTimeRegFX->SelectOnlyLoggedIn();
    FTimeRegFX->Open();
    return !FTimeRegFX->IsEmpty();
}

// The test for an open row and the insert share one transaction. A user who is already clocked in
// keeps the existing row unchanged.
void TDataModuleData::TimeRegistrationClockIn(int AUserIdNumber)
{
    InTransaction(QStringLiteral("TDataModuleData.TimeRegistrationClockIn"), [&](TXState AState) {
        TTimeRegistrationFX rows(nullptr, AState);
        rows.SelectOnlyLoggedIn();
        rows.Properties()->SetUserIdNumber(AUserIdNumber);
        rows.Client()->Open();
        // A second open row would keep the user clocked in for good.
        if (!rows.Client()->IsEmpty())
            return;
        const TDateTime now = Now();
        rows.Client()->Insert();
        // The first assignment chose the rows to look for; this one fills the inserted row.
        rows.Properties()->SetUserIdNumber(AUserIdNumber);
        // One moment is split into a text and a whole day: 45000.75 is stored as time 18:00 and
        // date 45000.
        rows.Properties()->SetLoginTime(TimeText(now));
        rows.Properties()->SetLoginDate(TDateTime(std::trunc(now.Value())));
        rows.Client()->Post();
        rows.Client()->ApplyUpdates(0);
    });
}

// Closes the user's open registration with the caller's time, not the current one. Without an open
// row nothing is written.
void TDataModuleData::TimeRegistrationClockOut(int AUserIdNumber, const QString &AOvertimeReason,
                                               TDateTime AClockOutTime)
{
    InTransaction(QStringLiteral("TDataModuleData.TimeRegistrationClockOut"), [&](TXState AState) {
        TTimeRegistrationFX rows(nullptr, AState);
        rows.SelectOnlyLoggedIn();
        rows.Properties()->SetUserIdNumber(AUserIdNumber);
        rows.Client()->Open();
        if (rows.Client()->IsEmpty())
            return;
        rows.Client()->Edit();
        rows.Properties()->SetNote(AOvertimeReason);
        rows.Properties()->SetLogoutTime(TimeText(AClockOutTime));
        rows.Properties()->SetLogoutDate(TDateTime(std::trunc(AClockOutTime.Value())));
        rows.Client()->Post();
        rows.Client()->ApplyUpdates(0);
    });
}

// Compares times of day only, not dates. The result is 0 when the user is not clocked in, else
// above 0 and at most 1 day.
TDateTime TDataModuleData::TimeRegistrationClockInDuration(int AUserIdNumber, TDateTime AClockOutTime)
{
    if (!TimeRegistrationCheckedIn(AUserIdNumber))
        return TDateTime(0);
    const double login = TimeOfDay(FTimeRegFX->Properties()->LoginTime());
    const double until = ToMilliseconds(Frac(AClockOutTime.Value()));
    // The clock has passed midnight: in at 22:00 (0.9167) and out at 06:00 (0.25) differ by
    // 0.6667, and 1 minus that is 0.3333, or 8 hours. Equal times count as a full day.
    if (login >= until)
        return TDateTime(1 - Frac(login - until));
    return TDateTime(Frac(until - login));
}

TDateTime TDataModuleData::TimeRegistrationWorkDayLength(int AUserIdNumber)
{
    TPersonnelFX person;
    person.Properties()->SetUserIDNumber(AUserIdNumber);
    person.Open();
    const double start = TimeOfDay(person.Properties()->WorkDayStart());
    const double end = TimeOfDay(person.Properties()->WorkDayEnd());
    // A day from 09:00 to 17:00 gives 0.3333, or 8 hours. An end at or before the start belongs to
    // the next day, as in the duration above.
    if (start < end)
        return TDateTime(Frac(end - start));
    return TDateTime(1 - Frac(start - end));
}

bool TDataModuleData::IsNightAuditRunning()
{
    return TTerminalFX::IsNightAuditRunning();
}

void TDataModuleData::SetNightAuditRunning()
{
    // Looked up before the transaction begins, so the lookup is not part of it.
    const QString terminal = ThisTerminal();
    InTransaction(QStringLiteral("TDataModuleData.SetNightAuditRunning"),
                  [&](TXState AState) { TTerminalFX::SetNightAuditRunning(AState, terminal, false); });
}

void TDataModuleData::ClearTerminalStuff()
{
    const QString terminal = ThisTerminal();
    InTransaction(QStringLiteral("TDataModuleData.ClearTerminalStuff"), [&](TXState AState) {
        TTerminalFX terminals(nullptr, AState);
        terminals.Client()->Open();
        TDataSet *rows = terminals.Client();
        // A terminal without a row of its own has no flags to clear, and none is added for it.
        if (!rows->Locate(QStringLiteral("Name"), Variant(terminal)))
            return;
        rows->Edit();
        terminals.Properties()->SetTerminateOnce(false);
        terminals.Properties()->SetNightAuditRunning(false);
        rows->Post();
        terminals.Client()->ApplyUpdates(0);
    });
}

// The three updates share one transaction, so the flags are cleared together or not at all. The
// last has no condition and resets every terminal, where ClearTerminalStuff touches only this one.
void TDataModuleData::ClearNightAuditFlags()
{
    InTransaction(QStringLiteral("TDataModuleData.ClearNightAuditFlags"), [](TXState AState) {
        static const char *const statements[] = {
            "UPDATE HotelSetup SET KeyValue = '' WHERE SearchKey = 'NightAuditOnScreen'",
            "UPDATE HotelSetup SET KeyValue = '0' WHERE SearchKey = 'MISCalcRunning'",
            "UPDATE Terminals SET NightAuditRunning = 0",
        };
        for (const char *statement : statements) {
            // Each statement gets a fresh query, so its text does not add to the one before.
            TPublicExtQuery query(nullptr, AState);
            query.SQL().Add(QString::fromLatin1(statement));
            query.ExecSQL();
        }
    });
}

// The work is left to a stored procedure; an error it raises rolls the transaction back and
// reaches the caller.
void TDataModuleData::AddSetupUser()
{
    InTransaction(QStringLiteral("TDataModuleData.AddSetupUser"), [](TXState AState) {
        TPublicExtQuery query(nullptr, AState);
        query.SQL().Add(QStringLiteral("EXEC dbo.UISettingNewPersonel"));
        query.ExecSQL();
    });
}
