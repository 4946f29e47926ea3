/*
 * Checks the launcher's data module against the seeded demo database: the lists of the login view,
 * passwords and their expiry, card login, time registration, the night audit flags and the setup
 * user. The usual path is to change rows with Execute, call the module, and read the result back
 * with Column or from the filled list. Expected values therefore rest on the seed's keys and on
 * the fixture's clock. Lost connections are staged with SqliteFaults, which a test clears again
 * once the call is made.
 */
#include "Kestrane/Units/qzKestraneData.h"

#include "business/HotelSetupTX.h"
#include "business/PersonnelFX.h"
#include "framework/StringCL.h"
#include "framework/Win32CL.h"
#include "services/LoginSMX.h"

#include "platform/core/Clock.h"
#include "platform/core/Conversions.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/StringList.h"
#include "platform/sql/sqlite/SqliteFaults.h"

#include "support/DemoDatabase.h"
#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The clock stands at 17 March 2026, 21:05, an evening hour that reads differently in 12-hour and
// 24-hour form. m_clock is declared after m_manual because it is built on it and must go before
// it.
class KestraneDataTest : public TDemoDatabaseFixture
{
protected:
    KestraneDataTest() : m_clock(m_manual) { m_manual.SetNow(EncodeDateTime(2026, 3, 17, 21, 5, 0, 0)); }

    // The lines of a list with their keys, "text=key".
    static QStringList WithKeys(const TStringList &AList)
    {
        QStringList lines;
        // The list keeps each key in its object slot, so it is turned back into a number here.
        for (int i = 0; i < AList.Count(); ++i)
            lines << AList.Strings(i) + u'=' + QString::number(KestraneObjectToKey(AList.Objects(i)));
        return lines;
    }
    // Takes the service login out of the deployment file.
    void RemoveMasterCredentials() const
    {
        // Keeps the lines that do not begin with Master and writes the file anew. It is closed in
        // between because it is reopened for writing, which truncates it.
        QFile file(m_database.DeploymentFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList kept;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
            if (!line.startsWith(QStringLiteral("Master")))
                kept << line;
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kept.join(u'\n').toUtf8());
    }

    TManualClock m_manual;
    TScopedClock m_clock;
    TDataModuleData m_data;
};

TEST_F(KestraneDataTest, HotelsComeWithTheirHotelNumbers)
{
    TStringList hotels;
    m_data.LoadLoginHotels(&hotels);
    EXPECT_EQ(WithKeys(hotels), QStringList({"Demo Hotel North=1", "Demo Hotel South=2"}));
}

TEST_F(KestraneDataTest, DepartmentsWithOrdinaryUsersAndTheFirstThatIsNotAutomaticCharging)
{
    TStringList departments;
    // Starts at -2, which is no department's key, so a result that was not written would show.
    int first = -2;
    m_data.LoadLoginDepartments(1, &departments, first);
    EXPECT_EQ(WithKeys(departments),
              QStringList({"Reception=1", "Restaurant=2", "Bar=3", "Shop=4", "Conference=5"}));
    EXPECT_EQ(first, 1);

    // Automatic charging first in the list: the next one is the first valid.
    m_database.Execute("UPDATE Departments SET Autocharge = 1 WHERE PK_Department = 1");
    // With department 1 now charging automatically, the preselected one moves on to 2.
    departments.Clear();
    m_data.LoadLoginDepartments(1, &departments, first);
    EXPECT_EQ(first, 2);
}

TEST_F(KestraneDataTest, DepartmentsFallBackToEveryActiveOneWithoutOrdinaryUsers)
{
    // Department 8 loses its links to users, so hotel 2 has no department with ordinary users and
    // the list falls back to the active ones. The first valid key is then 8, not a value for none.
    m_database.Execute("DELETE FROM PersonelDepartmentsXtab WHERE FK_Department = 8");
    TStringList departments;
    int first = -2;
    m_data.LoadLoginDepartments(2, &departments, first);
    EXPECT_EQ(WithKeys(departments), QStringList({"Reception hotel 2=8"}));
    EXPECT_EQ(first, 8);
}

TEST_F(KestraneDataTest, UsersInCodeOrderEndWithTheServiceLogin)
{
    TStringList users;
    m_data.LoadLoginUsers(4, &users);
    EXPECT_EQ(WithKeys(users), QStringList({"ANNA=1", "HANS=8", "IDA=9", "ORVSERVICE=0"}));
    // The service login has no user row. Its key 0 is a null object, which is what sets it apart
    // from the users.
    EXPECT_EQ(users.Objects(3), nullptr);

    // Another department closes and opens again.
    users.Clear();
    m_data.LoadLoginUsers(2, &users);
    EXPECT_EQ(WithKeys(users), QStringList({"JENS=10", "ORVSERVICE=0"}));
}

TEST_F(KestraneDataTest, WithoutConfiguredServiceLoginNoSuchLineAndNoMatch)
{
    RemoveMasterCredentials();
    TStringList users;
    m_data.LoadLoginUsers(2, &users);
    EXPECT_EQ(WithKeys(users), QStringList({"JENS=10"}));
    for (const auto &[name, password] : std::vector<std::pair<QString, QString>>{
             {"", ""}, {"ORVSERVICE", "Demo-Service-2026"}, {"JENS", ""}}) {
        EXPECT_FALSE(m_data.IsMasterLogin(name, password)) << name.toStdString();
    }
    // Both texts start filled, so an answer that leaves valid untouched would fail.
    QString valid = "x", pin = "x";
    int expires = 0;
    m_data.LoadLoginPassword(1, QStringLiteral("NOBODY"), valid, pin, expires);
    EXPECT_EQ(valid, QString());
    // 999 is the answer where no expiry applies, here for a name that matches nobody.
    EXPECT_EQ(expires, 999);
}

TEST_F(KestraneDataTest, ADepartmentOfInactiveUsersOffersOnlyTheServiceLogin)
{
    m_database.Execute("INSERT INTO Departments (PK_Department, HotelNumber, DepartmentNumber, Name, Autocharge, MarkAsDeleted) "
            "VALUES (9, 1, 'H', 'Closed', 0, 0)");
    // Links only user 13 to the new department, so no active user is left to offer.
    m_database.Execute("INSERT INTO PersonelDepartmentsXtab (UserIdNumber, FK_Department) VALUES (13, 9)");
    TStringList users;
    m_data.LoadLoginUsers(9, &users);
    EXPECT_EQ(WithKeys(users), QStringList({"ORVSERVICE=0"}));
    QString valid, pin;
    int expires = 0;
    // MAJA is not among the users offered in department 9. The answer then holds the service
    // login's password and no expiry; without a configured service login, as in the test above, it
    // stays empty.
    m_data.LoadLoginPassword(9, QStringLiteral("MAJA"), valid, pin, expires);
    EXPECT_EQ(valid, QStringLiteral("Demo-Service-2026"));
    EXPECT_EQ(expires, 999);
    // The name is given in lower case: it is matched without regard to case.
    EXPECT_TRUE(m_data.IsMasterLogin(QStringLiteral("orvservice"), QStringLiteral("Demo-Service-2026")));
}

// The result is the number of days left. An own value of 0 takes the hotel's setting, so BERT has
// 30 - 28 = 2 days. An own value above 0 goes before the setting, so EMIL has 10 - 11 = -1, one
// day over. An own value of -1, a setting of 0 and the service login all give 999.
TEST_F(KestraneDataTest, PasswordExpiry)
{
    const QString bertHash = m_database.Column("SELECT PasswordHash FROM Personel WHERE UserIDCode = 'BERT'").value(0);
    const struct {
        const char *user;
        int setting;
        int expected;
    } cases[] = {
        {"BERT", 30, 2},    // own value 0, set 28 days before the system date
        {"FRIDA", 30, 999}, // own value -1
        {"BERT", 0, 999},   // no expiry configured
        {"EMIL", 30, -1},   // own value 10, set 11 days ago
        {"orvservice", 30, 999},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        // Written for each case, since BERT is tried with 30 and with 0 and the setting stays in
        // the database between cases.
        ASSERT_TRUE(THotelSetupTX::SetSettingInt(TSetting::hsDefaultPasswordExpireAfter, c.setting));
        QString valid, pin;
        int expires = 0;
        m_data.LoadLoginPassword(1, QString::fromLatin1(c.user), valid, pin, expires);
        EXPECT_EQ(expires, c.expected);
        // The service login is answered with its configured text, an ordinary user with the stored
        // hash; a caller has to compare the two differently.
        if (QString::fromLatin1(c.user) == QStringLiteral("orvservice")) {
            EXPECT_EQ(valid, QStringLiteral("Demo-Service-2026"));
        } else if (QString::fromLatin1(c.user) == QStringLiteral("BERT")) {
            EXPECT_EQ(valid, bertHash);
        }
    }
    // ANNA's PIN hash comes along.
    QString valid, pin;
    int expires = 0;
    // The lower-case name finds the row of ANNA.
    m_data.LoadLoginPassword(1, QStringLiteral("anna"), valid, pin, expires);
    EXPECT_FALSE(pin.isEmpty());
    EXPECT_EQ(pin, m_database.Column("SELECT PinCodeHash FROM Personel WHERE UserIDCode = 'ANNA'").value(0));
}

TEST_F(KestraneDataTest, ProjectsStartWithNoProject)
{
    TKestraneProjectItems items;
    m_data.LoadLoginProjects(items);
    // Stops the test on a wrong count, before the items are read by index.
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0].Name, QStringLiteral("No project"));
    // The entry for no project is put in front by the module with key 0, so a real project's key
    // has to be above 0.
    EXPECT_EQ(items[0].Key, 0);
    EXPECT_EQ(items[0].Color, 0);
    EXPECT_EQ(items[1].Name, QStringLiteral("Spring conference"));
    EXPECT_EQ(items[1].Color, 0x0000C0FF);
    EXPECT_GT(items[1].Key, 0);
    EXPECT_EQ(items[2].Name, QStringLiteral("Wedding fair"));
}

TEST_F(KestraneDataTest, CardLogin)
{
    QString hash, code, department;
    // Department 4 is the Shop, one of ANNA's own, so its name comes back with her code and hash.
    EXPECT_TRUE(m_data.ValidateCardLogin(1, 4, hash, code, department, 1));
    EXPECT_EQ(code, QStringLiteral("ANNA"));
    EXPECT_EQ(department, QStringLiteral("Shop"));
    EXPECT_EQ(hash, m_database.Column("SELECT PasswordHash FROM Personel WHERE UserIDCode = 'ANNA'").value(0));

    // Not in the department: the name of the row the data set stands on, its first.
    TPersonnelFX rows;
    // Runs the same kind of select to learn which row comes first, as either of her departments
    // may. The expected name is thus taken from the database and not fixed in the test.
    rows.SelectUserForLogin(1, 1);
    rows.Open();
    const QString first = rows.ActiveDataset()->FieldByName(QStringLiteral("Name"))->AsString();
    EXPECT_TRUE(first == QStringLiteral("Reception") || first == QStringLiteral("Shop")) << first.toStdString();
    // Department 3 is not hers, yet the card is still accepted; only the name falls back to that
    // first row.
    EXPECT_TRUE(m_data.ValidateCardLogin(1, 3, hash, code, department, 1));
    EXPECT_EQ(department, first);
    EXPECT_EQ(code, QStringLiteral("ANNA"));

    // No user 99: the call fails and empties the three texts, which still hold the values of the
    // call before.
    EXPECT_FALSE(m_data.ValidateCardLogin(1, 1, hash, code, department, 99));
    EXPECT_TRUE(hash.isEmpty() && code.isEmpty() && department.isEmpty());
}

TEST_F(KestraneDataTest, ClockInWritesTwentyFourHourTimeUnderATwelveHourFormat)
{
    // A copy of the current settings with only the time format changed; the scoped object puts it
    // in force until the end of the test. In this format 21:05 would read 9:05 PM, which must not
    // get into the table.
    TFormatSettings twelve = FormatSettings();
    twelve.ShortTimeFormat = QStringLiteral("h:nn AMPM");
    TScopedFormatSettings scoped(twelve);
    EXPECT_FALSE(m_data.TimeRegistrationCheckedIn(2));
    m_data.TimeRegistrationClockIn(2);
    // Time and date lie in separate columns, and the date column carries midnight as its time.
    EXPECT_EQ(m_database.Column("SELECT LoginTime || ' ' || LoginDate FROM TimeRegistration WHERE UserIdNumber = 2"),
              QStringList{"21:05 2026-03-17 00:00:00.000"});
    EXPECT_TRUE(m_data.TimeRegistrationCheckedIn(2));

    // A second clock-in while the row is open writes nothing.
    m_data.TimeRegistrationClockIn(2);
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM TimeRegistration WHERE UserIdNumber = 2"), QStringList{"1"});
}

TEST_F(KestraneDataTest, ClockOutClosesTheOpenRowAndWritesNothingWithoutOne)
{
    // There is no open row yet, so clocking out must neither fail nor make one.
    m_data.TimeRegistrationClockOut(2, QStringLiteral("none"), EncodeDateTime(2026, 3, 18, 6, 0, 0, 0));
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM TimeRegistration WHERE UserIdNumber = 2"), QStringList{"0"});

    m_data.TimeRegistrationClockIn(2);
    m_data.TimeRegistrationClockOut(2, QStringLiteral("Inventory"), EncodeDateTime(2026, 3, 18, 6, 0, 0, 0));
    // The moment handed in is split: 06:00 goes to the time column and 18 March to the date
    // column. The row counts as closed from then on.
    EXPECT_EQ(m_database.Column("SELECT Note || ' ' || LogoutTime || ' ' || LogoutDate FROM TimeRegistration "
                     "WHERE UserIdNumber = 2"),
              QStringList{"Inventory 06:00 2026-03-18 00:00:00.000"});
    EXPECT_FALSE(m_data.TimeRegistrationCheckedIn(2));
}

TEST_F(KestraneDataTest, DurationAndWorkDayLength)
{
    // Only the times of day count. Clocking in at 08:00 on the 17th and asking for 16:30 on the
    // 18th is 32.5 hours apart but gives 8.5. From 22:00 to 06:00 runs over midnight and gives 8,
    // and two equal times give a full 24 hours, not 0.
    const struct {
        const char *from;
        const char *to;
        double hours;
    } cases[] = {{"22:00", "06:00", 8}, {"08:00", "16:30", 8.5}, {"08:00", "08:00", 24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        // Leaves the row inserted next as the only one, so the duration cannot come from an
        // earlier case.
        m_database.Execute("DELETE FROM TimeRegistration");
        m_database.Execute(QStringLiteral("INSERT INTO TimeRegistration (UserIdNumber, LoginDate, LoginTime) "
                               "VALUES (2, '2026-03-17 00:00:00.000', '%1')")
                    .arg(c.from));
        m_database.Execute(QStringLiteral("UPDATE Personel SET WorkDayStart = '%1', WorkDayEnd = '%2' WHERE UserIDNumber = 2")
                    .arg(c.from, c.to));
        // A TDateTime counts days with the time as a fraction, so date and time can be added, and
        // times 24 gives hours.
        const TDateTime until = TDateTime(EncodeDate(2026, 3, 18).Value() + StrToTime(QString::fromLatin1(c.to)).Value());
        EXPECT_NEAR(m_data.TimeRegistrationClockInDuration(2, until).Value() * 24, c.hours, 1e-6);
        EXPECT_NEAR(m_data.TimeRegistrationWorkDayLength(2).Value() * 24, c.hours, 1e-6);
    }
    // User 3 has no open row, which gives a duration of 0 and no error.
    EXPECT_EQ(m_data.TimeRegistrationClockInDuration(3, Now()).Value(), 0.0);
}

TEST_F(KestraneDataTest, AnErrorInTheMiddleOfClockInRollsBackAndPassesOn)
{
    // The connection breaks at the insert, after the open rows were read.
    SqliteFaults::Inject(m_database.DatabaseFile(),
                         SqliteFault{SqliteFaultKind::LostConnection, 1, 0, QStringLiteral("INSERT INTO TimeRegistration")});
    // MessageOf answers "(no error)" when nothing is thrown, so any other text shows that the
    // error reached the caller.
    EXPECT_NE(MessageOf([&] { m_data.TimeRegistrationClockIn(2); }), QStringLiteral("(no error)"));
    // Cleared before the count is read, so the fault cannot touch the check itself.
    SqliteFaults::Clear(m_database.DatabaseFile());
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM TimeRegistration WHERE UserIdNumber = 2"), QStringList{"0"});
}

TEST_F(KestraneDataTest, NightAuditFlags)
{
    // The seed already has a terminal with the flag set.
    EXPECT_TRUE(m_data.IsNightAuditRunning());
    m_database.Execute("UPDATE Terminals SET TerminateOnce = 1");
    // Despite its name this call clears: both flags go to 0 on both terminals. TerminateOnce was
    // set to 1 above so that its change can be seen.
    m_data.SetNightAuditRunning();
    EXPECT_EQ(m_database.Column("SELECT NightAuditRunning || TerminateOnce FROM Terminals"), QStringList({"00", "00"}));
    EXPECT_FALSE(m_data.IsNightAuditRunning());

    // A flagged terminal, but the connection is lost: false.
    m_database.Execute("UPDATE Terminals SET NightAuditRunning = 1 WHERE Name = 'DEMO-FRONT'");
    // Shows that the flag is seen while the connection holds, so the false below can only come
    // from the fault. The error itself is not passed on.
    EXPECT_TRUE(m_data.IsNightAuditRunning());
    SqliteFaults::Inject(m_database.DatabaseFile(),
                         SqliteFault{SqliteFaultKind::LostConnection, 1, 0, QStringLiteral("NightAuditRunning>0")});
    EXPECT_FALSE(m_data.IsNightAuditRunning());
    SqliteFaults::Clear(m_database.DatabaseFile());
}

TEST_F(KestraneDataTest, ClearTerminalStuffClearsOnlyThisTerminal)
{
    // Asks for the terminal's name as the program does, since it depends on the machine the test
    // runs on.
    const QString terminal = TWin32CL::GetTerminal(TLoginSMX::Create()->Terminal());
    m_database.Execute(QStringLiteral("INSERT INTO Terminals (TerminalNumber, Name, NightAuditRunning, TerminateOnce) "
                           "VALUES (50, '%1', 1, 1)")
                .arg(terminal));
    // Flags every row, so that a clear that reaches too far would show.
    m_database.Execute("UPDATE Terminals SET TerminateOnce = 1, NightAuditRunning = 1");
    m_data.ClearTerminalStuff();
    // The two digits are NightAuditRunning and TerminateOnce. Terminal 50 sorts last and is the
    // only one at 00.
    EXPECT_EQ(m_database.Column("SELECT Name || ':' || NightAuditRunning || TerminateOnce FROM Terminals ORDER BY TerminalNumber"),
              QStringList({"DEMO-FRONT:11", "DEMO-NIGHTAUDIT:11", terminal + ":00"}));
}

TEST_F(KestraneDataTest, ClearNightAuditFlagsChangesTheThreeKindsOfRow)
{
    // The first key is written in lower case on purpose: it must be found without regard to case.
    // Other stands for the settings that have to stay as they are.
    m_database.Execute("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('nightauditonscreen', 'DEMO-FRONT'), "
            "('MISCalcRunning', '1'), ('Other', 'x')");
    m_data.ClearNightAuditFlags();
    // The screen entry is emptied while the calculation flag becomes 0; the rows themselves
    // remain. The third kind, the flag of the terminals, is checked below.
    EXPECT_EQ(m_database.Column("SELECT SearchKey || '=' || KeyValue FROM HotelSetup WHERE SearchKey IN "
                     "('NightAuditOnScreen', 'MISCalcRunning', 'Other') ORDER BY SearchKey"),
              QStringList({"MISCalcRunning=0", "nightauditonscreen=", "Other=x"}));
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM Terminals WHERE NightAuditRunning <> 0"), QStringList{"0"});
}

} // namespace

namespace {

TEST_F(KestraneDataTest, AddSetupUserCreatesTheDefaultLayoutUserOnceAndNobodyCanLogInAsIt)
{
    // With the demo's hotel user in place nothing changes.
    m_data.AddSetupUser();
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM Personel WHERE UserIDCode = 'SETUP'"), QStringList{"0"});

    // Type 7 is the hotel user's type. With no active one left, the module has a reason to add its
    // own.
    m_database.Execute("UPDATE Personel SET ActivePerson = 0 WHERE UserTypeNumber = 7");
    m_data.AddSetupUser();
    // The second call must find the user made by the first and add nothing.
    m_data.AddSetupUser();
    // Committed: another connection sees it, once.
    EXPECT_EQ(m_database.Column("SELECT p.UserIDNumber || ' ' || UserTypeNumber || ' ' || d.HotelNumber FROM Personel p "
                     "JOIN PersonelDepartmentsXtab x ON x.UserIDNumber = p.UserIDNumber "
                     "JOIN Departments d ON d.PK_Department = x.FK_Department WHERE UserIDCode = 'SETUP'"),
              QStringList{"20 7 1"});
    EXPECT_EQ(TPersonnelFX::GetDefaultUISettingUserId(1, 1), 20);

    // The module chose the department, so it is read back and not assumed.
    const QString department = m_database.Column("SELECT FK_Department FROM PersonelDepartmentsXtab WHERE UserIDNumber = 20").value(0);
    QString valid, pin;
    int expires = 0;
    m_data.LoadLoginPassword(department.toInt(), QStringLiteral("SETUP"), valid, pin, expires);
    // A real hash is stored, so the typed passwords below are tested by the normal compare and are
    // not refused for a missing one.
    EXPECT_TRUE(TString::IsPasswordHash(valid));
    for (const QString &typed : {QString(), QStringLiteral("anna2026"), QStringLiteral("bert2026"),
                                 QStringLiteral("hans2026"), QStringLiteral("Demo-Service-2026")}) {
        EXPECT_FALSE(TString::IsSamePassword(typed, valid)) << typed.toStdString();
    }
    // The hash must not be a copy of an existing user's either.
    EXPECT_NE(valid, m_database.Column("SELECT PasswordHash FROM Personel WHERE UserIDCode = 'ANNA'").value(0));
}

} // namespace
