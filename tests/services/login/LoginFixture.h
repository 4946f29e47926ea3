#pragma once

// The login service's tests: one seeded embedded database, a settings service in memory with a
// fixed hotel system date, the service login of a test deployment file, a recording process
// log and a journal of the login notifications. Each test starts with a fresh login object.

#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/NotificationSMX.h"

#include "business/CashBoxFX.h"
#include "business/CustomerFX.h"
#include "business/HotelSetupTX.h"
#include "business/PersonelAccessFX.h"
#include "business/ProjectCodesFX.h"

#include "framework/Context.h"
#include "framework/CurrentModuleCL.h"
#include "framework/MadExceptDebugHandler.h"
#include "framework/StringCL.h"

#include "platform/core/DateTime.h"
#include "platform/core/Thread.h"
#include "platform/sql/StatementTrace.h"

#include "tests/services/RecordingLog.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QMap>

#include <memory>
#include <optional>

namespace LoginTest {

inline const QString MasterName = QStringLiteral("SERVICEX");
inline const QString MasterPassword = QStringLiteral("QZXW4711");

// The fixed hotel system date.
inline TDateTime SystemDate()
{
    return TDateTime::FromQDate(QDate(2026, 6, 15));
}

// Department keys.
enum : int32_t {
    DepPlain = 1,  // hotel 1, no quick options
    DepQuick = 2,  // hotel 1, quick login and quick user change
    DepChange = 3, // hotel 1, quick user change alone
    DepPin = 4,    // hotel 1, login by PIN
    DepOther = 5,  // hotel 2, no quick options
    DepTablet = 6, // hotel 1, quick login and quick user change on tablets only
};

// User keys.
enum : int32_t {
    UserAnna = 1,  // ordinary, password "anna1", PIN "1234"
    UserBob = 2,   // ordinary, password "bob1", no PIN; also in hotel 2
    UserSys = 3,   // system user, password "sys1", no PIN
    UserCarl = 4,  // ordinary, password "carl1", PIN "5555" (shared with Dora)
    UserDora = 5,  // ordinary, password "dora1", PIN "5555"
    UserEve = 6,   // ordinary, password "eve1", password set 91 days before the system date
    UserFred = 7,  // ordinary, password "fred1", no launcher right for the booking area
    UserGina = 8,  // ordinary, password "gina1", a rights row that cannot be read
    UserHank = 9,  // ordinary, password "hank1", password set 90 days before the system date
    UserDay = 10,  // automatic day user, password "day1"
    UserNight = 11, // automatic night user, password "night1"
};

inline const QStringList TypedPasswords = {"anna1", "bob1", "sys1", "carl1", "dora1", "eve1", "fred1", "gina1",
                                           "hank1", "day1", "night1", "1234", "5555"};

// The settings in memory; a setting named in Failing raises.
class TLoginSettings : public IHotelSetupService
{
public:
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override
    {
        if (Failing && *Failing == ASetting)
            throw Exception(QStringLiteral("The settings store is gone."));
        return Values.value(ASetting);
    }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return LoginTest::SystemDate(); }
    TDateTime SystemDateTime() override { return LoginTest::SystemDate(); }
    void SystemDateReload() override {}

    QMap<TSetting, QString> Values;
    std::optional<TSetting> Failing;
};

// The process log, keeping the user number it is told.
class TUserLog : public TRecordingLog
{
public:
    int32_t UserNumber() const override { return m_user; }
    void SetUserNumber(int32_t Value) override { m_user = Value; }

private:
    int32_t m_user = 0;
};

// The login notifications in the order they were sent.
class TNotificationJournal : public TObject, public INotifySubscriber
{
public:
    TNotificationJournal()
    {
        GetNotificationSMX()->Add(this, {TNotificationType::ntLogin, TNotificationType::ntLogout,
                                         TNotificationType::ntUserChange, TNotificationType::ntLoginFailed});
    }
    ~TNotificationJournal() override { GetNotificationSMX()->Remove(this); }
    TNotificationSet GetNotifications() override { return m_notifications; }
    void SetNotifications(TNotificationSet Value) override { m_notifications = Value; }
    void HandleNotification(TObject *, TNotificationType NotifyEvent, void *, bool &) override
    {
        Sent << NotificationTypeName(NotifyEvent);
    }

    QStringList Sent;

private:
    TNotificationSet m_notifications;
};

inline const QStringList Tables = {"Personel", "PersonelDepartmentsXtab", "Departments", "PersonelAccess",
                                   "Customer", "PersonnelLogInfo", "Terminals", "CashBoxTerminalXTab",
                                   "ProjectCodes", "Card", "CardType", "CardTypeXTab", "PersonnelCardXTab",
                                   "CashBox", "CashBoxPersonelXTab"};

class LoginFixture : public TestDatabaseFixture
{
protected:
    explicit LoginFixture(const QStringList &AExtraTables = {})
        : TestDatabaseFixture(Tables + AExtraTables),
          m_deployment("ORVANTA_DEPLOYMENT_FILE",
                       m_dir.writePrivateFile(QStringLiteral("deployment.ini"),
                                              "[Deployment]\nMasterUserName=" + MasterName.toUtf8()
                                                  + "\nMasterPassword=" + MasterPassword.toUtf8() + "\n")
                           .toLocal8Bit()),
          m_terminal("ORVANTA_TERMINAL", QByteArray("DESK1")),
          m_registry("ORVANTA_REGISTRY", m_dir.filePath(QStringLiteral("registry-none.ini")).toLocal8Bit())
    {
        Seed();
        THotelSetupTX::SetService(&m_settings);
        ResetShared();
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
        TMadExceptDebugHandler::ClearRecordedReports();
        FreshLogin();
        m_journal = std::make_unique<TNotificationJournal>();
    }

    ~LoginFixture() override
    {
        TThread::CheckSynchronize();
        CheckNoSecretsLeaked();
        m_journal.reset();
        FreshLogin();
        ResetShared();
        static THotelSetupService service;
        THotelSetupTX::SetService(&service);
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
    }

    // A new login object behind the installed interfaces.
    static void FreshLogin()
    {
        LoginSMX::TUnitController::Finalization();
        LoginSMX::TUnitController::Initialization();
        GetLoginSMX();
    }

    static void ResetShared()
    {
        for (const QString &name :
             {QStringLiteral("TDepartmentFX_Shared"), QStringLiteral("TDepartmentFX_SharedInclDisabled"),
              TPersonelAccessFX::SharedName, QStringLiteral("TPersonnelFX_Shared"),
              QStringLiteral("TPersonnelFX_SharedActive"), QStringLiteral("TCustomerFX_SharedHotelsLogin"),
              QStringLiteral("TTerminalFX_Shared")})
            delete GetNexus()->FindComponent(name);
        TCustomerFX::ResetSharedHotels();
        ProjectCodesFX::TUnitController::Finalization();
        ProjectCodesFX::TUnitController::Initialization();
        CashBoxFX::TUnitController::Finalization();
        CashBoxFX::TUnitController::Initialization();
    }

    static TLoginSMX *Login() { return GetLoginSMX(); }

    void Seed()
    {
        const auto exec = [this](const QString &ASql) { m_database.Execute(ASql); };
        exec("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber, HotelNumber, LastName) VALUES "
             "(1001, 7, 1, 'Hotel One'), (1002, 7, 2, 'Hotel Two')");
        exec("INSERT INTO Departments (PK_Department, DepartmentNumber, HotelNumber, Name, UseQuickLogin, "
             "QuickUserChange, PinpadLogin, MarkAsDeleted, Autocharge) VALUES "
             "(1, '1', 1, 'Plain', 0, 0, 0, 0, 1), (2, '2', 1, 'Quick', 1, 1, 0, 0, 0), (3, '3', 1, 'Change', 0, 1, 0, 0, 0), "
             "(4, '4', 1, 'Pin', 0, 0, 1, 0, 0), (5, '1', 2, 'Other', 0, 0, 0, 0, 0), "
             "(6, '6', 1, 'Tablet', 0, 0, 0, 0, 0)");
        exec("UPDATE Departments SET QuickLoginTablet = 1, QuickUserChangeTablet = 1 WHERE PK_Department = 6");
        const struct
        {
            int32_t id;
            const char *code;
            const char *password;
            const char *pin;
            int type;
            int passwordAge;
            QList<int32_t> departments;
        } users[] = {
            {UserAnna, "ANNA", "anna1", "1234", 1, 10, {DepPlain, DepQuick, DepChange, DepPin}},
            {UserBob, "BOB", "bob1", "", 1, 10, {DepPlain, DepQuick, DepChange, DepPin, DepOther, DepTablet}},
            {UserSys, "SYS", "sys1", "", 2, 10, {DepPlain, DepQuick}},
            {UserCarl, "CARL", "carl1", "5555", 1, 10, {DepPlain, DepChange, DepPin}},
            {UserDora, "DORA", "dora1", "5555", 1, 10, {DepPlain, DepChange, DepPin}},
            {UserEve, "EVE", "eve1", "", 1, 91, {DepPlain}},
            {UserFred, "FRED", "fred1", "", 1, 10, {DepPlain}},
            {UserGina, "GINA", "gina1", "", 1, 10, {DepPlain}},
            {UserHank, "HANK", "hank1", "", 1, 90, {DepPlain}},
            {UserDay, "AUTODAY", "day1", "", 3, 10, {DepPlain}},
            {UserNight, "AUTONIGHT", "night1", "", 4, 10, {DepPlain}},
        };
        for (const auto &user : users) {
            const QString passwordDate =
                (SystemDate() - user.passwordAge).ToQDate().toString(QStringLiteral("yyyy-MM-dd")) + " 00:00:00.000";
            exec(QStringLiteral("INSERT INTO Personel (UserIDNumber, UserIDCode, PasswordHash, PinCodeHash, "
                                "UserTypeNumber, UserGroup, FirstName, LastName, DateOfPassword, ActivePerson, "
                                "MarkAsDeleted, LanguageIDPrefered, EnableTimeRegistration) VALUES (%1, '%2', '%3', "
                                "'%4', %5, 4, 'First%2', 'Last%2', '%6', 1, 0, 3, 1)")
                     .arg(user.id)
                     .arg(QString::fromLatin1(user.code))
                     .arg(TString::MakePasswordHash(QString::fromLatin1(user.password)))
                     .arg(*user.pin ? TString::MakePasswordHash(QString::fromLatin1(user.pin)) : QString())
                     .arg(user.type)
                     .arg(passwordDate));
            for (int32_t department : user.departments)
                exec(QStringLiteral("INSERT INTO PersonelDepartmentsXtab (UserIDNumber, FK_Department) VALUES (%1, %2)")
                         .arg(user.id)
                         .arg(department));
        }
        // Terminals: DESK1 (this one) last used by Bob in the plain department, QUICK by Bob in
        // the quick department, OTHER by Carl, DESK2 never, TABLET (a tablet) never.
        exec("INSERT INTO Terminals (Name, LastLoginInfo, IsTablet) VALUES "
             "('DESK1', 'LastHotelNumber=1\r\nLastDepartment=1\r\nLastUserName=BOB', 0), "
             "('QUICK', 'LastHotelNumber=1\r\nLastDepartment=2\r\nLastUserName=BOB', 0), "
             "('OTHER', 'LastHotelNumber=1\r\nLastDepartment=1\r\nLastUserName=CARL', 0), "
             "('DESK2', NULL, 0), ('TABLET', NULL, 1)");
        // Cash boxes of hotel 1 ("System", "Front" of the plain department, "Bar" of the quick
        // one) and of hotel 2. DESK1 has Front, QUICK Front and Bar; Bob may use Bar, Anna
        // System and Front.
        exec("INSERT INTO CashBox (PK_CashBox, Name, FK_CustomerHotel, FK_Department) VALUES "
             "(1, 'System', 1001, 1), (2, 'Front', 1001, 1), (3, 'Bar', 1001, 2), (4, 'Away', 1002, 5)");
        exec("INSERT INTO CashBoxTerminalXTab (FkCashBox, FkTerminal) VALUES (2, 1), (2, 2), (3, 2), (4, 3)");
        exec("INSERT INTO CashBoxPersonelXTab (FK_CashBox, FK_Personel) VALUES (3, 2), (1, 1), (2, 1)");
        // Project 4 is coloured 255.
        exec("INSERT INTO ProjectCodes (PK_ProjectCode, Name, Number, Color, Period) VALUES (4, 'Fair', 'P4', 255, 0)");
        // Anna's login card "CARD-ANNA"; "CARD-BONUS" is a card of another kind.
        exec("INSERT INTO Card (PK_Card, CardString, LogNumber) VALUES (1, 'CARD-ANNA', 0), (2, 'CARD-BONUS', 0)");
        exec("INSERT INTO CardType (PK_CardType, Name, Type, Enabled) VALUES (1, 'Login', 4, 1), (2, 'Bonus', 2, 1)");
        exec("INSERT INTO CardTypeXTab (FK_Card, FK_CardType) VALUES (1, 1), (2, 2)");
        exec("INSERT INTO PersonnelCardXTab (FK_Card, UserIDNumber, LogNumberCreate) VALUES (1, 1, 0), (2, 2, 0)");
        // Fred may not use the booking area of the launcher; Gina's row cannot be read.
        exec("INSERT INTO PersonelAccess (UserIdNumber, AreaNumber, AreaFunctionNumber, Access) VALUES "
             "(7, 10, 0, 2), (8, 10, 0, 'x')");
    }

    // The typed passwords and the service login's password reach no log entry, error text or
    // statement trace.
    void CheckNoSecretsLeaked()
    {
        QStringList texts = m_log.Lines + TMadExceptDebugHandler::RecordedReports();
        if (TXState::GetDefaultStateAssigned())
            for (const TraceEntry &entry : TXState::GetDefaultState()->SQLConnection()->Trace().Entries())
                texts << entry.ToString();
        for (const QString &text : texts)
            for (const QString &secret : TypedPasswords + QStringList{MasterPassword})
                EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive)) << text.toStdString();
    }

    TempDir m_dir;
    ScopedEnv m_deployment;
    // This terminal is DESK1; the registry is a file of the test's own.
    ScopedEnv m_terminal;
    ScopedEnv m_registry;
    TLoginSettings m_settings;
    TUserLog m_log;
    std::unique_ptr<TNotificationJournal> m_journal;
};

} // namespace LoginTest
