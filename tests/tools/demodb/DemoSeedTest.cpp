#include "business/CountryFX.h"
#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoSeed.h"

#include "services/ErrorLogFX.h"
#include "services/HotelSetupMX.h"

#include "business/CardTypeFX.h"
#include "business/CashBoxFX.h"
#include "business/DepartmentFX.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupTX.h"
#include "business/LoginCardMX.h"
#include "business/PersonnelFX.h"
#include "business/ProjectCodesFX.h"

#include "framework/BaseX.h"
#include "framework/DbUser.h"
#include "framework/RDBFX.h"
#include "framework/StringCL.h"
#include "framework/SystemTL.h"

#include "platform/core/Component.h"
#include "platform/data/Field.h"
#include "platform/sql/sqlite/SqliteConnection.h"

#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// The seeded demo database (fixed creation time and terminal) as the suite reaches it. The
// settings' shared copies and the staff's shared lists go with each test.
class DemoSeedTest : public TDemoDatabaseFixture
{
protected:
    DemoSeedTest() { Reset(); }
    ~DemoSeedTest() override { Reset(); }

    static void Reset()
    {
        for (const QString &name : {THotelSetupMX::SharedName, THotelSetupFX::LockName, THotelSetupFX::ServiceName})
            delete GetNexus()->FindComponent(name);
        TDemoSeed::ReleaseShared();
        THotelSetupMX::CacheClear(false);
        THotelSetupMX::SystemDateReload();
    }

    template<class TQuery>
    static QStringList Values(TQuery &AQuery, const QString &AField)
    {
        QStringList values;
        TDataSet *client = AQuery.Client();
        client->Open();
        for (client->First(); !client->Eof(); client->Next())
            values << client->FieldByName(AField)->AsString();
        return values;
    }
};

TEST_F(DemoSeedTest, SettingsSystemDateAndTheDemoMark)
{
    // The state pool found the demo through ORVANTA_HOME.
    EXPECT_EQ(QFileInfo(TDbUserFileFinder::System().Find()).canonicalFilePath(),
              QFileInfo(QDir(m_database.Folder()).filePath("UserId.Sys")).canonicalFilePath());
    SqlRowSet name;
    TXState::GetDefaultState()->SQLConnection()->Prepare("SELECT DB_NAME()")->Execute(&name);
    EXPECT_EQ(name.rows.front().front().ToString(), "orvanta");
    EXPECT_EQ(THotelSetupTX::SystemDateGet(), EncodeDate(2026, 3, 17));
    EXPECT_TRUE(TMSSQLRDBFX::GetIsDemoDb(TXState::GetDefaultState()));

    const struct {
        TSetting setting;
        int customer;
        const char *value;
    } settings[] = {
        {TSetting::hsCentralBookingType, 0, "7"},
        {TSetting::hsLoginCardEnabled, 0, "1"},
        {TSetting::hsDefaultPasswordExpireAfter, 0, "30"},
        {TSetting::hsMinimumPasswordLength, 0, "6"},
        {TSetting::hsCountryCode, 0, "45"},
        {TSetting::hsDatabaseVersionNumber, 0, "Demo 6"},
        {TSetting::hsEMail, 0, "reservations@hotel.example.com"},
        {TSetting::hsHost, 0, "localhost"},
        {TSetting::hsUserId, 0, ""},
        {TSetting::hsPassword, 0, ""},
        {TSetting::hsEmailFrom, TDemoSeed::Hotel1, "north@hotel.example.com"},
        {TSetting::hsEmailFrom, TDemoSeed::Hotel2, "south@hotel.example.com"},
        {TSetting::hsMaximizeKestranePostTerminate, 0, "1"},
    };
    for (const auto &s : settings) {
        SCOPED_TRACE(int(s.setting));
        EXPECT_EQ(THotelSetupTX::Setting(s.setting, s.customer), QString::fromUtf8(s.value));
    }
    EXPECT_EQ(TCentralOfficeType(THotelSetupTX::SettingInt(TSetting::hsCentralBookingType)), TCentralOfficeType::cotMPMS);
    // Nobody was logged in while the settings were written: no change was logged.
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM HotelSetupLog"), QStringList{"0"});
    // The country the setting names exists, with its country code (the contact tile's region
    // follows it).
    EXPECT_EQ(m_database.Column("SELECT CountryName FROM Countries WHERE CountryNumber = 45"), QStringList{"Denmark"});
    EXPECT_EQ(TCountryFX::CountryCode(45), QStringLiteral("DK"));
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM Countries WHERE COALESCE(CountryCode, '') = ''"),
              QStringList{"0"});
    // The hotels with their default mail addresses.
    EXPECT_EQ(m_database.Column("SELECT c.HotelNumber || ' ' || m.MailAddress FROM Customer c JOIN MailAddresses m "
                     "ON m.CustomerNumber = c.CustomerNumber AND m.MailAddressType = 0 "
                     "WHERE c.CustomerTypeNumber = 7 ORDER BY c.HotelNumber"),
              QStringList({"1 north@hotel.example.com", "2 south@hotel.example.com"}));
}

TEST_F(DemoSeedTest, StaffAndDepartmentsAsTheLoginSelectsSeeThem)
{
    const TDemoData data = TDemoData::Read();
    // Every active, present user in a department not deleted.
    TPersonnelFX users;
    users.SelectUserForLogin();
    QStringList codes = Values(users, "UserIDCode");
    codes.removeDuplicates();
    codes.sort();
    QStringList expected = {"ANNA", "BERT", "CARL", "DORA", "EMIL", "FRIDA", "GUS", "HANS", "IDA", "JENS", "KARI",
                            "LARS", "OLGA", "AUTODAY", "AUTONIGHT", "HOTEL1", data.MasterUserName.toUpper()};
    expected.sort();
    EXPECT_EQ(codes, expected);

    // Only hashes are stored, and each matches the demo data file's value.
    for (const QString &code : data.Users()) {
        SCOPED_TRACE(code.toStdString());
        const QStringList stored =
            m_database.Column(QStringLiteral("SELECT PasswordHash || '|' || ISNULL(PinCodeHash, '') FROM Personel WHERE UserIDCode = '%1'").arg(code));
        ASSERT_EQ(stored.size(), 1);
        const QString hash = stored.first().section(u'|', 0, 0);
        const QString pin = stored.first().section(u'|', 1);
        const TDemoCredentials credentials = data.User(code);
        EXPECT_TRUE(TString::IsPasswordHash(hash));
        EXPECT_EQ(hash, TString::MakePasswordHash(credentials.Password));
        EXPECT_EQ(pin, credentials.Pin.isEmpty() ? QString() : TString::MakePasswordHash(credentials.Pin));
    }
    // BERT works in both hotels; the ordinary users are of the user group "user".
    EXPECT_EQ(m_database.Column("SELECT DISTINCT d.HotelNumber FROM PersonelDepartmentsXtab x JOIN Departments d "
                     "ON d.PK_Department = x.FK_Department WHERE x.UserIDNumber = 2 ORDER BY d.HotelNumber"),
              QStringList({"1", "2"}));
    EXPECT_EQ(m_database.Column("SELECT DISTINCT ISNULL(UserGroup, 0) FROM Personel WHERE UserTypeNumber = 1"),
              QStringList{QString::number(int(TUserGroup::ugUser))});
    // The system user is the service login of the deployment file.
    EXPECT_EQ(m_database.Column("SELECT UserIDCode FROM Personel WHERE UserTypeNumber = 2"), QStringList{data.MasterUserName.toUpper()});
    EXPECT_EQ(TPersonnelFX::MasterLoginCheck(data.MasterUserName, data.MasterPassword), TMasterLoginState::mlsFullMatch);
    // The two users of the pin-pad department share a PIN.
    EXPECT_EQ(m_database.Column("SELECT COUNT(DISTINCT PinCodeHash) FROM Personel WHERE UserIDCode IN ('HANS', 'IDA')"), QStringList{"1"});
    // Password ages and periods.
    EXPECT_EQ(m_database.Column("SELECT UserIDCode || ' ' || DateOfPassword || ' ' || PasswordExpireAfter FROM Personel "
                     "WHERE UserIDCode IN ('BERT', 'CARL', 'DORA', 'EMIL', 'FRIDA', 'ANNA') ORDER BY UserIDNumber"),
              QStringList({"ANNA 2026-03-17 00:00:00.000 0", "BERT 2026-02-17 00:00:00.000 0", "CARL 2026-02-15 00:00:00.000 0",
                           "DORA 2026-02-14 00:00:00.000 0", "EMIL 2026-03-06 00:00:00.000 10",
                           "FRIDA 2026-02-17 00:00:00.000 -1"}));
    // The launcher's departments leave out the automatic charging and the deleted one.
    TDepartmentFX departments;
    departments.Select4Kestrane("1", true);
    QStringList keys = Values(departments, "PK_Department");
    keys.removeDuplicates();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"1", "2", "3", "4", "5"}));
    // The hotel user is the default layout of hotel 1.
    EXPECT_EQ(TPersonnelFX::GetDefaultUISettingUserId(1, 1), 19);
    // The cashier is refused to one user.
    EXPECT_EQ(m_database.Column("SELECT UserIdNumber || ' ' || AreaNumber || ' ' || AreaFunctionNumber || ' ' || Access FROM PersonelAccess"),
              QStringList{"7 10 1 2"});
}

TEST_F(DemoSeedTest, TimeRegistrationTerminalsCashBoxesAndTheErrorLog)
{
    // The open time registration, begun nine hours before the creation.
    EXPECT_EQ(m_database.Column("SELECT UserIdNumber || ' ' || LoginDate || ' ' || LoginTime || ' ' || ISNULL(LogoutDate, 'open') "
                     "FROM TimeRegistration"),
              QStringList{"1 2026-03-17 09:30:00.000 09:30 open"});
    // The seed's terminal with the first user's last login; the one with a night audit running.
    EXPECT_EQ(m_database.Column("SELECT Name || '|' || ISNULL(LastLoginInfo, '') || '|' || NightAuditRunning FROM Terminals ORDER BY TerminalNumber"),
              QStringList({"DEMO-FRONT|LastHotelNumber=1\r\nLastDepartment=1\r\nLastUserName=ANNA|0", "DEMO-NIGHTAUDIT||1"}));
    EXPECT_EQ(m_database.Column("SELECT b.Name FROM CashBox b JOIN CashBoxTerminalXTab x ON x.FkCashBox = b.PK_CashBox "
                     "JOIN Terminals t ON t.TerminalNumber = x.FkTerminal WHERE t.Name = 'DEMO-FRONT'"),
              QStringList{"Front desk"});
    EXPECT_EQ(m_database.Column("SELECT Name FROM CashBox WHERE CashRegisterMarking IS NULL AND FK_CustomerHotel IS NULL"), QStringList{"System"});
    // As the login finds the cash box: the seed's terminal's box in hotel 1, else the user's
    // box in the department; the system's box by its name.
    EXPECT_EQ(TCashBoxFX::GetSystemId(), 1);
    TCashboxTerminalXTabFX terminalBoxes;
    terminalBoxes.SelectWithCashboxInfo();
    terminalBoxes.SetAsInteger("FkTerminal", 1);
    terminalBoxes.SetAsInteger("FK_CustomerHotel", TDemoSeed::Hotel1);
    EXPECT_EQ(Values(terminalBoxes, "Name"), QStringList{"Front desk"});
    TCashBoxPersonelXTabFX userBoxes;
    userBoxes.SelectWithCashboxInfo();
    userBoxes.SetAsInteger("FK_Personel", 1);
    userBoxes.SetAsInteger("FK_Department", 1);
    EXPECT_EQ(Values(userBoxes, "Name"), QStringList{"Anna's box"});

    // Six error-log rows in all three states.
    TErrorLogFX errors;
    errors.SelectErrorLogs({TErrorLogState::eltNone, TErrorLogState::eltPending, TErrorLogState::eltSendt});
    const QStringList states = Values(errors, "State");
    EXPECT_EQ(states.size(), 6);
    EXPECT_EQ(QSet<QString>(states.begin(), states.end()), QSet<QString>({"0", "1", "2"}));
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM ErrorLog WHERE Date >= '2026-03-17'"), QStringList{"3"});
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM ErrorLog WHERE Note LIKE '%2.6 Message       : %'"), QStringList{"5"});
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM ErrorLog WHERE Note LIKE '<HTML>%Name :%0.5 System date%2.5 Message%Silent mode :%'"),
              QStringList{"1"});
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM ErrorLog WHERE ScreenDump IS NOT NULL"), QStringList{"1"});
    const QStringList jpeg = m_database.Column("SELECT CONVERT(varchar(10), ErrorLogNumber) FROM ErrorLog WHERE ScreenDump IS NOT NULL");
    ASSERT_EQ(jpeg.size(), 1);
    SqliteConnection connection(m_database.DatabaseFile());
    connection.Connect();
    SqlRowSet rows;
    connection.Prepare("SELECT ScreenDump FROM ErrorLog WHERE ErrorLogNumber = " + jpeg.first())->Execute(&rows);
    EXPECT_TRUE(rows.rows.front().front().ToByteArray().startsWith("\xFF\xD8\xFF"));
}

// The seed's boxes have never been opened (OpenCount NULL): each opening of a drawer counts,
// the first as 1.
TEST_F(DemoSeedTest, TheCashBoxesCountTheirDrawerOpenings)
{
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM CashBox WHERE OpenCount IS NULL"), QStringList{"3"});
    TXState state = TXState::Get("DemoSeedTest");
    for (int32_t box : {1, 2, 3})
        EXPECT_TRUE(TCashBoxFX::LogOpenTray(state, box)) << box;
    EXPECT_TRUE(TCashBoxFX::LogOpenTray(state, 2));
    TXState::Drop(state, true);
    EXPECT_EQ(m_database.Column("SELECT ISNULL(CONVERT(varchar(9), OpenCount), 'NULL') FROM CashBox ORDER BY PK_CashBox"),
              QStringList({"1", "2", "1"}));
}

// The card kinds, the login cards and the projects, written by their operations as the system
// user on the seed's system date.
TEST_F(DemoSeedTest, CardsAndProjects)
{
    const TDemoData data = TDemoData::Read();
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM CardType"), QStringList{"23"});
    EXPECT_EQ(m_database.Column("SELECT Type FROM CardType WHERE Enabled = 1"), QStringList{QString::number(int(TCardType::ctLogin))});
    EXPECT_TRUE(TCardTypeFX::Enabled(TCardType::ctLogin));

    // The live login cards give their users; the card whose link was removed gives none.
    const struct {
        const char *code;
        int user; // 0: no user
    } cards[] = {{"ANNA", 1}, {"OLGA", 15}, {"BERT", 0}};
    for (const auto &c : cards) {
        SCOPED_TRACE(c.code);
        const QString card = data.User(c.code).Card;
        ASSERT_FALSE(card.isEmpty());
        EXPECT_TRUE(card.startsWith(u'%') && !card.contains(u'\r'));
        int32_t fk = 0;
        int32_t user = 0;
        EXPECT_EQ(TLoginCardMX::CardAssigned(card, fk, user, TCardType::ctLogin), c.user != 0);
        if (c.user) {
            EXPECT_EQ(user, c.user);
        }
    }
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM PersonnelCardXTab WHERE UserIDNumber = 2 AND LogNumberDelete IS NOT NULL"),
              QStringList{"1"});
    // The change log: the system user, on the system date.
    EXPECT_EQ(m_database.Column("SELECT DISTINCT CONVERT(varchar(8), DateStamp, 112) + ' ' + CONVERT(varchar(9), UserIdNumber) FROM LogOrvanta"),
              QStringList{"20260317 16"});

    // Two projects with colours, their keys from the project series.
    TProjectCodesFX projects;
    projects.GetActiveProject(EncodeDate(2026, 3, 17));
    EXPECT_EQ(Values(projects, "Name"), QStringList({"Spring conference", "Wedding fair"}));
    const QStringList keys = Values(projects, "PK_ProjectCode");
    EXPECT_GT(keys[0].toInt(), 0);
    EXPECT_EQ(keys[1].toInt(), keys[0].toInt() + 1);
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM ProjectCodes WHERE Color <> 0"), QStringList{"2"});
}

} // namespace

namespace {

// The seed writes through the settings facade: a demo database for a test is made with the
// suite's settings service installed, also when an earlier test left none.
TEST(DemoSeedSettings, AreWrittenAlsoWhenNoServiceWasInstalled)
{
    THotelSetupTX::SetService(nullptr);
    const TDemoTestDatabase demo;
    EXPECT_EQ(demo.Column("SELECT KeyValue FROM HotelSetup WHERE SearchKey = 'DatabaseVersionNumber'"),
              QStringList{QStringLiteral("Demo %1").arg(TDemoSeed::Version)});
    EXPECT_NO_THROW(THotelSetupTX::CacheClear(false));
}

} // namespace
