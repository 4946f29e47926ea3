#pragma once

// The login service's tests: the seeded demo database with the few rows only these tests need
// on top, a settings service in memory with the demo's system date, the demo's deployment file
// (its service login), a recording process log and a journal of the login notifications, at
// the seed's terminal. Each test starts with a fresh login object.

#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoSeed.h"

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
#include "tests/support/DemoDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QMap>

#include <memory>
#include <optional>

namespace LoginTest {

// The demo data file: the demo's credentials and its service login.
inline const TDemoData &Demo()
{
    static const TDemoData data = TDemoData::Read();
    return data;
}
inline QString MasterName()
{
    return Demo().MasterUserName;
}
inline QString MasterPassword()
{
    return Demo().MasterPassword;
}
// A demo user's password and PIN.
inline QString Password(const QString &ACode)
{
    return Demo().User(ACode).Password;
}
inline QString Pin(const QString &ACode)
{
    return Demo().User(ACode).Pin;
}

// The hotel system date: the demo database's creation date.
inline TDateTime SystemDate()
{
    return DateOf(DemoCreationTime());
}

// Department keys of the demo seed, and the tablet department the fixture adds.
enum : int32_t {
    DepPlain = 1,  // hotel 1, no quick options
    DepQuick = 2,  // hotel 1, quick login and quick user change
    DepChange = 3, // hotel 1, quick user change alone
    DepPin = 4,    // hotel 1, login by PIN
    DepOther = 8,  // hotel 2, no quick options
    DepTablet = 9, // hotel 1, quick login and quick user change on tablets only (added)
};

// User keys of the demo seed (docs/demo-database.md), and the system user the fixture adds.
enum : int32_t {
    UserAnna = 1,  // ANNA: password, PIN, login card; departments 1 and 4
    UserBert = 2,  // BERT: no PIN; departments 1 and 8 (both hotels), and the tablet department
    UserCarl = 3,  // CARL: password set 30 days before the system date
    UserDora = 4,  // DORA: password set 31 days before the system date
    UserFrida = 6, // FRIDA: a rights row that cannot be read (added)
    UserGus = 7,   // GUS: no access to the cashier
    UserHans = 8,  // HANS, IDA: the same PIN in the pin-pad department
    UserJens = 10, // JENS: quick login department, no PIN
    UserOlga = 15, // OLGA: hotel 2 only
    UserDay = 17,  // AUTODAY, the automatic day user
    UserNight = 18, // AUTONIGHT, the automatic night user
    UserSys = 30,  // SYS: a system user with a password of its own (added)
};

// The system user's password the fixture adds; not the service login.
inline const QString SysPassword = QStringLiteral("sys-4711");

// The terminals the fixture adds beside the seed's two: QUICK last used by JENS in the quick
// department, with the cash boxes 2 and 3; OTHER last used by CARL in the plain department,
// with the box of hotel 2; TABLET, a tablet.
inline const QString QuickTerminal = QStringLiteral("QUICK");
inline const QString OtherTerminal = QStringLiteral("OTHER");
inline const QString TabletTerminal = QStringLiteral("TABLET");
// A card of another kind than the login card, linked to BERT.
inline const QString BonusCard = QStringLiteral("%BONUS0042");

// Every password and PIN a test may type, which no log entry, error text or trace shows.
inline QStringList TypedPasswords()
{
    QStringList secrets = {SysPassword, MasterPassword()};
    for (const QString &code : Demo().Users())
        for (const QString &secret : {Password(code), Pin(code)})
            if (!secret.isEmpty())
                secrets << secret;
    return secrets;
}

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

class LoginFixture : public TDemoDatabaseFixture
{
protected:
    LoginFixture()
        : m_terminal("ORVANTA_TERMINAL", DemoTerminal.toUtf8()),
          m_registry("ORVANTA_REGISTRY", m_dir.filePath(QStringLiteral("registry-none.ini")).toLocal8Bit()),
          m_runtime("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()))
    {
        AddOnTop();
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
             {QStringLiteral("TDepartmentFX_SharedInclDisabled"), TPersonelAccessFX::SharedName,
              QStringLiteral("TPersonnelFX_SharedActive"), QStringLiteral("TCustomerFX_SharedHotelsLogin")})
            delete GetNexus()->FindComponent(name);
        TDemoSeed::ReleaseShared();
        TCustomerFX::ResetSharedHotels();
        ProjectCodesFX::TUnitController::Finalization();
        ProjectCodesFX::TUnitController::Initialization();
        CashBoxFX::TUnitController::Finalization();
        CashBoxFX::TUnitController::Initialization();
    }

    static TLoginSMX *Login() { return GetLoginSMX(); }

    // The rows only these tests need, on top of the seed: a system user with a password of its
    // own, a rights row that cannot be read, a department and a terminal for tablets, two
    // more terminals with their cash-box links, a box of hotel 2, a second staff link and a
    // card of another kind.
    void AddOnTop()
    {
        const auto exec = [this](const QString &ASql) { m_database.Execute(ASql); };
        exec(QStringLiteral("INSERT INTO Personel (UserIDNumber, UserIDCode, PasswordHash, UserTypeNumber, FirstName, "
                            "LastName, DateOfPassword, PasswordExpireAfter, ActivePerson, MarkAsDeleted) VALUES "
                            "(%1, 'SYS', '%2', 2, 'System', 'Interface', '2026-03-17', 0, 1, 0)")
                 .arg(UserSys)
                 .arg(TString::MakePasswordHash(SysPassword)));
        exec(QStringLiteral("INSERT INTO PersonelDepartmentsXtab (UserIDNumber, FK_Department) VALUES (%1, %2), (%1, %3), "
                            "(%4, %5)")
                 .arg(UserSys)
                 .arg(DepPlain)
                 .arg(DepQuick)
                 .arg(UserBert)
                 .arg(DepTablet));
        exec(QStringLiteral("INSERT INTO PersonelAccess (UserIdNumber, AreaNumber, AreaFunctionNumber, Access) VALUES "
                            "(%1, 10, 0, 'x')")
                 .arg(UserFrida));
        exec(QStringLiteral("INSERT INTO Departments (PK_Department, DepartmentNumber, HotelNumber, Name, UseQuickLogin, "
                            "QuickUserChange, PinpadLogin, QuickUserChangeKestrane, QuickLoginTablet, "
                            "QuickUserChangeTablet, QuickUserChangeKestraneTablet, Autocharge, MarkAsDeleted) VALUES "
                            "(%1, 'T', 1, 'Tablets', 0, 0, 0, 0, 1, 1, 0, 0, 0)")
                 .arg(DepTablet));
        exec(QStringLiteral("INSERT INTO Terminals (TerminalNumber, Name, LastLoginInfo, IsTablet, NightAuditRunning) VALUES "
                            "(3, '%1', 'LastHotelNumber=1\r\nLastDepartment=2\r\nLastUserName=JENS', 0, 0), "
                            "(4, '%2', 'LastHotelNumber=1\r\nLastDepartment=1\r\nLastUserName=CARL', 0, 0), "
                            "(5, '%3', NULL, 1, 0)")
                 .arg(QuickTerminal, OtherTerminal, TabletTerminal));
        exec(QStringLiteral("INSERT INTO CashBox (PK_CashBox, Name, FK_CustomerHotel, FK_Department) VALUES "
                            "(4, 'Away', %1, %2)")
                 .arg(TDemoSeed::Hotel2)
                 .arg(DepOther));
        exec("INSERT INTO CashBoxTerminalXTab (FkCashBox, FkTerminal) VALUES (2, 3), (3, 3), (4, 4)");
        exec(QStringLiteral("INSERT INTO CashBoxPersonelXTab (FK_CashBox, FK_Personel) VALUES (2, %1), (3, %1)").arg(UserBert));
        exec(QStringLiteral("INSERT INTO Card (PK_Card, CardString, LogNumber) VALUES (100, '%1', 0)").arg(BonusCard));
        exec("INSERT INTO CardTypeXTab (FK_Card, FK_CardType) SELECT 100, PK_CardType FROM CardType WHERE Type = 2");
        exec(QStringLiteral("INSERT INTO PersonnelCardXTab (FK_Card, UserIDNumber, LogNumberCreate) VALUES (100, %1, 0)")
                 .arg(UserBert));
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
            for (const QString &secret : TypedPasswords())
                EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive)) << text.toStdString();
    }

    TempDir m_dir;
    // This terminal is the seed's; the registry is a file of the test's own.
    ScopedEnv m_terminal;
    ScopedEnv m_registry;
    // The runtime folder (the credentials handed over) is the test's own.
    ScopedEnv m_runtime;
    TLoginSettings m_settings;
    TUserLog m_log;
    std::unique_ptr<TNotificationJournal> m_journal;
};

} // namespace LoginTest
