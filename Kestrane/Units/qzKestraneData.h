#pragma once

// The launcher model's road to the database: the lists offered at login, the stored password,
// PIN hash and expiry of the chosen user, the card login, time registration, the night-audit
// flags and two service functions. It holds no login state of its own. The service login
// (MasterUserName, MasterPassword) takes part only when the installation configures both.

#include "Kestrane/Units/qzKestraneAPI.h"

#include "platform/core/DataModule.h"
#include "platform/core/DateTime.h"

#include <QString>

class TPersonnelFX;
class TTimeRegistrationFX;
class TStrings;

class TDataModuleData : public TDataModule
{
    ORVANTA_CLASS(TDataModuleData)
public:
    explicit TDataModuleData(TComponent *AOwner = nullptr);
    ~TDataModuleData() override;

    // The database name of the default state.
    void GetDatabaseName(QString &AName);
    // Whether the name and password are the service login's; false for every input when the
    // installation has none.
    bool IsMasterLogin(const QString &AUserName, const QString &APassword);
    TLoginState LoginState();
    // Reconnects the default state.
    void Reconnect();

    // One line per shared hotel: its name with its HotelNumber as key.
    void LoadLoginHotels(TStrings *AValues);
    // The hotel's active departments that have an ordinary user (all its active departments
    // when none has); AFirstValidDepartment: the first that is not automatic charging, -1
    // when none.
    void LoadLoginDepartments(int AHotelNumber, TStrings *AValues, int &AFirstValidDepartment);
    // The department's active users in code order, each with its number as key, and the
    // service login (without key) when it is configured and not among them.
    void LoadLoginUsers(int ADepartmentKey, TStrings *AValues);
    // The valid password (the stored hash, or the service password), the PIN hash and the
    // days until the password expires (999: never).
    void LoadLoginPassword(int ADepartmentKey, const QString &AUser, QString &AValidPassword, QString &APincodeHash,
                           int &AExpiresIn);
    // "No project" (key 0, colour 0), then the active projects in the order read.
    void LoadLoginProjects(TKestraneProjectItems &AItems);
    bool ValidateCardLogin(int AHotelNumber, int ADepartmentKey, QString &APasswordHash, QString &AUserIdCode,
                           QString &ADepartmentName, int AUserIdNumber);

    // Time registration: LoginTime and LogoutTime are written and read as "hh:nn" (24 hours),
    // whatever the locale. A clock-in while the user has an open row writes nothing.
    bool TimeRegistrationCheckedIn(int AUserIdNumber);
    void TimeRegistrationClockIn(int AUserIdNumber);
    void TimeRegistrationClockOut(int AUserIdNumber, const QString &AOvertimeReason, TDateTime AClockOutTime);
    TDateTime TimeRegistrationClockInDuration(int AUserIdNumber, TDateTime AClockOutTime);
    TDateTime TimeRegistrationWorkDayLength(int AUserIdNumber);

    // False also on a database error.
    bool IsNightAuditRunning();
    // Clears the night-audit and terminate-once flags of every terminal.
    void SetNightAuditRunning();
    // Clears this terminal's terminate-once and night-audit flags.
    void ClearTerminalStuff();
    void ClearNightAuditFlags();
    // Runs the database's procedure UISettingNewPersonel in its own committed transaction.
    void AddSetupUser();

    // The time of day as the time registration stores it.
    static QString TimeText(TDateTime ATime);

private:
    QString ThisTerminal();

    // Created on first use, owned by the module.
    TTimeRegistrationFX *FTimeRegFX = nullptr;
    TPersonnelFX *FPersonnelFX = nullptr;
    // The department FPersonnelFX was opened for.
    int FPersonnelDepartment = -1;
};
