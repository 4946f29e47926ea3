/*
 * Tests the staff query class from three sides: the service login read from a deployment file, the
 * selects and look-ups, and the writes. Most select tests run a table of cases in which a lambda
 * prepares a fresh TPersonnelFX, the finished statement is compared line by line, and the rows it
 * finds in the embedded database are compared too. Look-ups and writes are also checked through
 * the trace that the connection keeps of each statement sent. Writes go through a TXState that the
 * caller commits or rolls back with Drop. The fixture installs an in-memory settings service and
 * removes the shared instances after each test, as these would otherwise carry rows from one test
 * to the next.
 */
#include "business/PersonnelFX.h"
#include "business/PersonnelLogInfoFX.h"

#include "business/HotelSetupTX.h"

#include "framework/Context.h"
#include "framework/DeploymentSettings.h"
#include "framework/StringCL.h"

#include "platform/core/DateTime.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QMap>

#include <functional>

namespace {

// Carries a blank at both ends, so the expected texts join it without blanks of their own. Where
// it ends a line, the trailing blank is part of the comparison.
const QString Hint = QStringLiteral(" WITH (NOLOCK) ");
// Has letters, so that toLower() gives a really different input, and resembles no other text here,
// so that finding it in a message or a trace can only mean that the password got there.
const QString MasterPassword = QStringLiteral("QZXW4711");

// The central-booking type of several hotels in one database, and another.
const auto MPMS = TCentralOfficeType::cotMPMS;
const auto NoCentral = TCentralOfficeType::cotNone;

// A settings service with values in memory.
class TStaffSettings : public IHotelSetupService
{
public:
    // Ignores the hotel and the options, so a value counts for all hotels. A setting that no test
    // filled in reads as an empty string.
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override { return Values.value(ASetting); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime(); }
    TDateTime SystemDateTime() override { return TDateTime(); }
    void SystemDateReload() override {}

    // Public, so that a test can fill in a setting right before the query that reads it.
    QMap<TSetting, QString> Values;
};

// --- the service login ---------------------------------------------------------------------------

class MasterLoginTest : public ::testing::Test
{
protected:
    // A deployment file with the given text, in use while the returned guard lives.
    std::unique_ptr<ScopedEnv> Deployment(const QByteArray &AText)
    {
        // The environment variable holds only as long as the returned pointer, so a caller has to
        // keep it in a variable; dropping the result would end the setting before the first check.
        return std::make_unique<ScopedEnv>(
            "ORVANTA_DEPLOYMENT_FILE", m_dir.writePrivateFile(QStringLiteral("deployment.ini"), AText).toLocal8Bit());
    }

    // A member, so the directory and the file in it outlast the guards, which are local to the
    // test bodies.
    TempDir m_dir;
};

// The name is compared without regard to case. The password matches as clear text, in other letter
// case, or as its own hash typed in. The right name with a wrong or empty password is still told
// apart from no match, whereas the right password under another name counts for nothing.
TEST_F(MasterLoginTest, NameAndPasswordOfTheDeploymentFile)
{
    const auto file = Deployment("[Deployment]\nMasterUserName=SERVICEX\nMasterPassword=" + MasterPassword.toUtf8()
                                 + "\n");
    const struct
    {
        const char *name;
        QString userName;
        QString password;
        TMasterLoginState expected;
    } cases[] = {
        {"name in lower case, right password", "servicex", MasterPassword, TMasterLoginState::mlsFullMatch},
        {"right name, wrong password", "SERVICEX", "QZXW4712", TMasterLoginState::mlsUserNameMatch},
        {"other name, master password", "ANNA", MasterPassword, TMasterLoginState::mlsNoMatch},
        {"the password's hash typed", "ServiceX", TString::MakePasswordHash(MasterPassword),
         TMasterLoginState::mlsFullMatch},
        {"password in other letters", "SERVICEX", MasterPassword.toLower(), TMasterLoginState::mlsFullMatch},
        {"right name, empty password", "SERVICEX", "", TMasterLoginState::mlsUserNameMatch},
        {"empty name and password", "", "", TMasterLoginState::mlsNoMatch},
        {"empty name, master password", "", MasterPassword, TMasterLoginState::mlsNoMatch},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TPersonnelFX::MasterLoginCheck(c.userName, c.password), c.expected) << c.name;
        // The yes-or-no form has to agree with the three-way answer: true for a full match only,
        // so a matching name alone never logs in.
        EXPECT_EQ(TPersonnelFX::IsMasterLogin(c.userName, c.password),
                  c.expected == TMasterLoginState::mlsFullMatch)
            << c.name;
    }
    EXPECT_TRUE(TMasterLogin::Configured());
    EXPECT_EQ(TMasterLogin::MasterPassword(), MasterPassword);
}

// A login that is only half configured counts as none. The cases cover a file that does not exist,
// a key left out and a key with an empty value. Asking whether a login matches stays quiet in each
// of them, and only reading the value itself raises.
TEST_F(MasterLoginTest, WithoutServiceLoginNothingMatchesAndOnlyADemandedValueRaises)
{
    const struct
    {
        const char *name;
        // No value means that the variable points to a file that does not exist, which differs
        // from a file without the keys.
        std::optional<QByteArray> file;
        const char *demandedMissing;
    } cases[] = {
        {"no file", std::nullopt, "MasterPassword"},
        {"no password key", QByteArray("[Deployment]\nMasterUserName=SERVICEX\n"), "MasterPassword"},
        {"no user name key", "[Deployment]\nMasterPassword=" + MasterPassword.toUtf8() + "\n", "MasterUserName"},
        {"empty password", QByteArray("[Deployment]\nMasterUserName=SERVICEX\nMasterPassword=\n"), "MasterPassword"},
        {"empty user name", "[Deployment]\nMasterUserName=\nMasterPassword=" + MasterPassword.toUtf8() + "\n",
         "MasterUserName"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the branches, so that the guard lives until the end of this round;
        // inside them the variable would be reset before the checks.
        std::unique_ptr<ScopedEnv> file;
        if (c.file)
            file = Deployment(*c.file);
        else
            file = std::make_unique<ScopedEnv>("ORVANTA_DEPLOYMENT_FILE", m_dir.filePath("none.ini").toLocal8Bit());
        // The typed pairs include empty ones on purpose: with an empty configured password, typing
        // the name and nothing else must not match. The complete pair is refused as well, because
        // one half of the configuration is not there.
        for (const auto &typed : {std::pair<QString, QString>{"", ""}, {"SERVICEX", ""}, {"", MasterPassword},
                                  {"SERVICEX", MasterPassword}, {"servicex", "QZXW4712"}})
            EXPECT_EQ(TPersonnelFX::MasterLoginCheck(typed.first, typed.second), TMasterLoginState::mlsNoMatch)
                << typed.first.toStdString() << "/" << typed.second.toStdString();
        EXPECT_FALSE(TMasterLogin::Configured());
        EXPECT_FALSE(TMasterLogin::Find().has_value());
        // Only a value demanded raises, naming the key and never the other's value.
        const QString demanded = QString::fromLatin1(c.demandedMissing);
        // MessageOf gives the text of the exception, or a fixed "(no error)" when none comes. That
        // text does not contain the key name, so a call that fails to raise is noticed as well.
        const QString message = MessageOf([&] {
            if (demanded == "MasterPassword")
                TMasterLogin::MasterPassword();
            else
                TMasterLogin::MasterUserName();
        });
        EXPECT_TRUE(message.contains(demanded)) << message.toStdString();
        // Matters in the cases where only the user name is absent or empty: there the file does
        // hold the password, and the message about the other key must not quote it.
        EXPECT_FALSE(message.contains(MasterPassword)) << message.toStdString();
    }
}

// --- staff on the embedded database ---------------------------------------------------------------

QStringList StaffTables()
{
    // Holds the tables for the side look-ups too: Titles for letters, ConferenceRooms for names by
    // hall, the category groups, and the open logins that DeleteAll empties.
    return {QStringLiteral("Personel"),          QStringLiteral("PersonelDepartmentsXtab"),
            QStringLiteral("Departments"),       QStringLiteral("Titles"),
            QStringLiteral("ConferenceRooms"),   QStringLiteral("CategoryGroupPersonnelXTab"),
            QStringLiteral("PersonnelLogInfo")};
}

// Departments: 1 Reception and 2 Bar of hotel 1, 3 Old of hotel 1 (deleted), 4 Front of hotel
// 0, 5 Spa of hotel 2.
// Staff: 1 ANNA (ordinary, departments 1 and 5), 2 Øster (ordinary, null flags, department 1),
// 3 O'BRIEN (ordinary, department 4), 4 NIGHT (automatic night, department 1), 5 DAY
// (automatic day, no department), 6 HOTEL1 (hotel user, department 1), 7 GONE (inactive,
// department 1), 8 NODEPT (ordinary, no department, hall 12), 9 DELETED (deleted, department 1).
class PersonnelFXTest : public TestDatabaseFixture
{
protected:
    // The settings service is installed before any query is made, because the letter select and
    // the report automation select read settings while they build their text.
    PersonnelFXTest() : TestDatabaseFixture(StaffTables())
    {
        THotelSetupTX::SetService(&m_settings);
        // The keys are written out here, so the links below can name them directly. Hotel 0 is a
        // real value in department 4, which lets the login tests tell "hotel 0" from "no hotel
        // condition".
        m_database.Execute(QStringLiteral(
            "INSERT INTO Departments (PK_Department, Name, HotelNumber, MarkAsDeleted, DepartmentNumber) VALUES "
            "(1, 'Reception', 1, 0, 'A'), (2, 'Bar', 1, 0, 'B'), (3, 'Old', 1, 1, 'C'), (4, 'Front', 0, 0, 'D'), "
            "(5, 'Spa', 2, 0, 'E')"));
        m_database.Execute(QStringLiteral(
            "INSERT INTO Personel (UserIDNumber, UserIDCode, FirstName, LastName, PasswordHash, PinCodeHash, "
            "UserTypeNumber, ActivePerson, MarkAsDeleted, EMailHotel, EMailPrivate, EmailPassword, "
            "EmailOffice365LoginUsername, EmailOffice365LoginPassword, NoBackgroundImage, FK_HallNumber) VALUES "
            "(1, 'ANNA', 'Anna', 'Berg', 'HASH-ANNA', 'PIN-ANNA', 1, 1, 0, 'anna@h.dk', 'mixed@h.dk', "
            "'mail-secret-1', 'anna@o365', 'o365-secret-1', 1, NULL), "
            "(2, 'Øster', 'Søren', 'Øster', 'HASH-2', NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL), "
            "(3, 'O''BRIEN', 'Pat', 'O''Brien', 'HASH-3', NULL, 1, 1, 0, NULL, NULL, NULL, NULL, NULL, 0, NULL), "
            "(4, 'NIGHT', 'Night', 'User', 'HASH-4', NULL, 4, 1, 0, NULL, NULL, NULL, NULL, NULL, 0, NULL), "
            "(5, 'DAY', 'Day', 'User', 'HASH-5', NULL, 3, 1, 0, NULL, NULL, NULL, NULL, NULL, 0, NULL), "
            "(6, 'HOTEL1', 'Hotel', 'One', 'HASH-6', NULL, 7, 1, 0, NULL, NULL, NULL, NULL, NULL, 0, NULL), "
            "(7, 'GONE', 'Gone', 'Away', 'HASH-7', NULL, 1, 0, 0, 'gone@h.dk', 'mixed@h.dk', NULL, NULL, NULL, 0, "
            "NULL), "
            "(8, 'NODEPT', 'No', 'Department', 'HASH-8', NULL, 1, 1, 0, NULL, NULL, NULL, NULL, NULL, 0, 12), "
            "(9, 'DELETED', 'Del', 'Eted', 'HASH-9', NULL, 1, 1, 1, NULL, 'gone@h.dk', NULL, NULL, NULL, 0, NULL)"));
        // User 1 is linked to departments in two hotels and so comes twice from joins without
        // DISTINCT. Users 5 and 8 have no link: left joins keep them, inner joins drop them.
        m_database.Execute(QStringLiteral(
            "INSERT INTO PersonelDepartmentsXtab (UserIDNumber, FK_Department) VALUES "
            "(1, 1), (1, 5), (2, 1), (3, 4), (4, 1), (6, 1), (7, 1), (9, 1)"));
    }
    ~PersonnelFXTest() override
    {
        // The shared instances belong to the nexus and outlive the fixture. Left in place, they
        // would show the next test the rows of this one. Deleting a null pointer does nothing, so
        // a test that never asked for them needs no special case.
        for (const char *name : {"TPersonnelFX_Shared", "TPersonnelFX_SharedActive"})
            delete GetNexus()->FindComponent(QString::fromLatin1(name));
        // m_settings is destroyed right after this body, so the service pointer must not keep
        // pointing to it.
        THotelSetupTX::SetService(nullptr);
    }

    // Gives the finished text without opening the query. The conditions collected by the select
    // calls are part of it only after PrepareStatement().
    static QStringList Statement(TPersonnelFX &AQuery)
    {
        AQuery.PrepareStatement();
        return AQuery.SQL().ToStringList();
    }

    // A column of every row of the query's client, in the order it gives them.
    static QStringList Rows(TPersonnelFX &AQuery, const QString &AFieldName = QStringLiteral("UserIDNumber"))
    {
        QStringList rows;
        TDataSet *client = AQuery.Client();
        // Opening the client is what sends the statement, so a select with wrong syntax fails here
        // and not in the comparison of texts. First() is needed because the dataset may already be
        // open on another row.
        client->Open();
        for (client->First(); !client->Eof(); client->Next())
            rows << client->FieldByName(AFieldName)->AsString();
        return rows;
    }

    // Sorts as text, so "10" would come before "2"; expected lists have to be written in that
    // order.
    static QStringList Sorted(QStringList AList)
    {
        AList.sort();
        return AList;
    }

    TStaffSettings m_settings;
};

// Left joins, so a user without a department stays in the result with nulls in the department
// columns. The array uses Hint, which works because constants of one source file are initialised
// from top to bottom.
const QString LoginJoins[] = {
    "LEFT OUTER JOIN PersonelDepartmentsXtab" + Hint + "ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber",
    "LEFT OUTER JOIN Departments" + Hint + "ON Departments.PK_Department = PersonelDepartmentsXtab.FK_Department",
};
// The last condition wraps the department's flag in IsNull, so a user without a department, whose
// flag is null, passes it too. A plain "= 0" would undo the effect of the left joins.
const QStringList LoginConditions = {"WHERE Isnull(Personel.ActivePerson,1) = 1",
                                     "AND IsNull(Personel.MarkAsDeleted,0) = 0",
                                     "AND IsNull(Departments.MarkAsDeleted,0) = 0"};

// Covers the overloads by name, by number with one hotel, by number with a hotel list, and the
// select for the login list. The hotel rule differs between them: by name, -1 means no hotel
// condition, by number a single hotel always restricts, even 0, and an empty list means every
// hotel.
TEST_F(PersonnelFXTest, LoginSelectsSendTheirTextsAndFindTheirRows)
{
    // The name is there for its sharp s. QString::toUpper() turns it into "SS", and 'STRASSE'
    // would not equal what the database's UPPER makes of the stored code. The user has no
    // department and is found through the left joins.
    m_database.Execute("INSERT INTO Personel (UserIDNumber, UserIDCode, FirstName, LastName, PasswordHash, UserTypeNumber, "
                       "ActivePerson, MarkAsDeleted) VALUES (10, 'Straße', 'Eva', 'Straße', 'HASH-10', 1, 1, 0)");
    // Has two blanks before FROM where the text by name has one. The comparison is exact, so the
    // two cannot share a constant.
    const QString byNumber = "/*TPersonnelFX.SelectUserForLogin*/SELECT Personel.*, Departments.*  FROM Personel" + Hint;
    const QString byName = "/*TPersonnelFX.SelectUserForLogin*/SELECT Personel.*, Departments.* FROM Personel" + Hint;
    const QString forLogin =
        "/*TPersonnelFX.SelectPersonelForLogin*/SELECT Personel.*, Departments.* FROM Personel" + Hint;
    // Inner joins, unlike the other login selects: users 5 and 8 are not in the rows of the login
    // list, since they have no department.
    const QStringList innerJoins = {
        "INNER JOIN PersonelDepartmentsXtab" + Hint + "ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber",
        "INNER JOIN Departments" + Hint + "ON Departments.PK_Department = PersonelDepartmentsXtab.FK_Department"};
    const QStringList head = {LoginJoins[0], LoginJoins[1]};
    const struct
    {
        const char *name;
        // A lambda, because the cases call different overloads with different arguments.
        std::function<void(TPersonnelFX &)> select;
        QStringList statement;
        QStringList rows; // user numbers, sorted unless the statement orders them
    } cases[] = {
        {"by name, hotel -1: no hotel condition", [](TPersonnelFX &q) { q.SelectUserForLogin(QStringLiteral("anna"), -1); },
         QStringList{byName} + head + LoginConditions + QStringList{"AND UPPER(Personel.UserIDCode) = 'ANNA'"},
         {"1", "1"}},
        {"by name, hotel 0", [](TPersonnelFX &q) { q.SelectUserForLogin(QStringLiteral("o'brien"), 0); },
         QStringList{byName} + head + LoginConditions
             + QStringList{"AND Departments.HotelNumber = 0", "AND UPPER(Personel.UserIDCode) = 'O''BRIEN'"},
         {"3"}},
        {"by name, a quote cannot end the literal",
         [](TPersonnelFX &q) { q.SelectUserForLogin(QStringLiteral("x' OR '1'='1"), -1); },
         QStringList{byName} + head + LoginConditions
             + QStringList{"AND UPPER(Personel.UserIDCode) = 'X'' OR ''1''=''1'"},
         {}},
        {"by name, Danish in other letters", [](TPersonnelFX &q) { q.SelectUserForLogin(QStringLiteral("øSTER"), 1); },
         QStringList{byName} + head + LoginConditions
             + QStringList{"AND Departments.HotelNumber = 1", "AND UPPER(Personel.UserIDCode) = 'ØSTER'"},
         {"2"}},
        {"by name, a sharp s stays one letter, as the database's UPPER keeps it",
         [](TPersonnelFX &q) { q.SelectUserForLogin(QStringLiteral("straße"), -1); },
         QStringList{byName} + head + LoginConditions + QStringList{"AND UPPER(Personel.UserIDCode) = 'STRAßE'"},
         {"10"}},
        {"by name, user without departments", [](TPersonnelFX &q) { q.SelectUserForLogin(QStringLiteral("NODEPT"), -1); },
         QStringList{byName} + head + LoginConditions + QStringList{"AND UPPER(Personel.UserIDCode) = 'NODEPT'"},
         {"8"}},
        {"by number and hotel 0: always restricted", [](TPersonnelFX &q) { q.SelectUserForLogin(1, 0); },
         QStringList{byNumber} + head + LoginConditions
             + QStringList{"AND Departments.HotelNumber IN (0)", "AND Personel.UserIDNumber = 1"},
         {}},
        {"by number and hotel 2", [](TPersonnelFX &q) { q.SelectUserForLogin(1, 2); },
         QStringList{byNumber} + head + LoginConditions
             + QStringList{"AND Departments.HotelNumber IN (2)", "AND Personel.UserIDNumber = 1"},
         {"1"}},
        {"by number and hotel list", [](TPersonnelFX &q) { q.SelectUserForLogin(1, QStringLiteral("1, 2")); },
         QStringList{byNumber} + head + LoginConditions
             + QStringList{"AND Departments.HotelNumber IN (1,2)", "AND Personel.UserIDNumber = 1"},
         {"1", "1"}},
        {"by number, empty list: every hotel", [](TPersonnelFX &q) { q.SelectUserForLogin(3, QString()); },
         QStringList{byNumber} + head + LoginConditions + QStringList{"AND Personel.UserIDNumber = 3"}, {"3"}},
        {"for login under the central type of several hotels",
         [](TPersonnelFX &q) { q.SelectPersonelForLogin(1, MPMS, {}); },
         QStringList{forLogin} + innerJoins + LoginConditions
             + QStringList{"AND IsNull(Departments.HotelNumber, 0) = 1", "ORDER BY Personel.UserIdCode"},
         {"1", "6", "4", "2"}},
        {"for login under another type", [](TPersonnelFX &q) { q.SelectPersonelForLogin(1, NoCentral, {}); },
         QStringList{forLogin} + innerJoins + LoginConditions + QStringList{"ORDER BY Personel.UserIdCode"},
         {"1", "1", "6", "4", "3", "2"}},
        {"for login, types 3 and 4",
         [](TPersonnelFX &q) {
             // Given as day and night, written as 3,4. Only user 4 is found: user 5 has the type
             // for day but no department, and the inner joins drop him.
             q.SelectPersonelForLogin(1, NoCentral, {TUserType::utAutoDay, TUserType::utAutoNight});
         },
         QStringList{forLogin} + innerJoins + LoginConditions
             + QStringList{"AND UserTypeNumber IN (3,4)", "ORDER BY Personel.UserIdCode"},
         {"4"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that no join or condition of the case before can remain
        // in the statement.
        TPersonnelFX query;
        c.select(query);
        EXPECT_EQ(Statement(query), c.statement);
        QStringList rows = Rows(query);
        // Rows come in a guaranteed order only when the statement ends in ORDER BY. Those are
        // compared as they come, which tests the order itself; the others are sorted first.
        if (!c.statement.last().startsWith("ORDER BY"))
            rows.sort();
        EXPECT_EQ(rows, c.rows);
    }
}

// One row for each user and department, so user 1 appears twice, with departments 5 and 1. Users 5
// and 8 appear once with empty department and hotel, written "5//" and "8//". Users 7 and 9 are
// absent because one is inactive and the other deleted.
TEST_F(PersonnelFXTest, AllUsersForLoginGiveOneRowPerDepartmentAndOneWithout)
{
    TPersonnelFX query;
    query.SelectUserForLogin();
    // The select names its columns and gives the department key from the link table, not from
    // Departments. The two leading blanks and commas belong to the text and are compared.
    EXPECT_EQ(Statement(query),
              QStringList({"/*TPersonnelFX.SelectUserForLogin*/SELECT P.UserIdNumber, P.UserIDCode, P.PasswordHash, "
                           "P.PincodeHash",
                           ", P.EnableTimeRegistration, P.PasswordExpireAfter, P.DateOfPassword, P.UserGroup, "
                           "P.UserTypeNumber",
                           ", P.FirstName, P.LastName, P.LastWaregroupNumber",
                           ", P.LanguageIDPrefered, P.FDI, PDX.FK_Department AS Pk_Department, D.HotelNumber  FROM "
                           "Personel P" + Hint,
                           "  LEFT OUTER JOIN PersonelDepartmentsXtab PDX" + Hint
                               + "ON PDX.UserIDNumber = P.UserIDNumber",
                           "  LEFT OUTER JOIN Departments D" + Hint + "ON D.PK_Department = PDX.FK_Department",
                           "  WHERE Isnull(P.ActivePerson,1) = 1", "  AND IsNull(P.MarkAsDeleted,0) = 0",
                           "  AND IsNull(D.MarkAsDeleted,0) = 0"}));
    QStringList rows;
    TDataSet *client = query.Client();
    client->Open();
    for (client->First(); !client->Eof(); client->Next())
        rows << client->FieldByName("UserIdNumber")->AsString() + "/" + client->FieldByName("Pk_Department")->AsString()
                    + "/" + client->FieldByName("HotelNumber")->AsString();
    rows.sort();
    EXPECT_EQ(rows, QStringList({"1/1/1", "1/5/2", "2/1/1", "3/4/0", "4/1/1", "5//", "6/1/1", "8//"}));
}

// The login selects return Personel.* and Departments.*, and both tables have a MarkAsDeleted. The
// first keeps the name and the second becomes MarkAsDeleted_1. Properties has to read the first,
// or a deleted user in a live department would look present.
TEST_F(PersonnelFXTest, PropertiesReadPersonelsMarkAsDeletedBesideTheDepartmentsOne)
{
    TPersonnelFX query;
    query.SelectUserForLogin(QStringLiteral("Øster"), -1);
    query.Open();
    TDataSet *rows = query.ActiveDataset();
    ASSERT_EQ(rows->RecordCount(), 1);
    // Personel's is null, the department's 0, under the name the data layer gives a repeated one.
    EXPECT_TRUE(rows->FieldByName("MarkAsDeleted")->IsNull());
    ASSERT_NE(rows->FindField("MarkAsDeleted_1"), nullptr);
    EXPECT_FALSE(rows->FieldByName("MarkAsDeleted_1")->IsNull());
    // The stored value is null, and the property gives 0 for it.
    EXPECT_EQ(query.Properties()->MarkAsDeleted(), 0);
    EXPECT_EQ(query.Properties()->UserIDNumber(), 2);

    // The value 3 is used because neither 0 nor 1 could show clearly where it was read from: the
    // department holds 0, and 3 occurs nowhere else in this column.
    m_database.Execute("UPDATE Personel SET MarkAsDeleted = 3 WHERE UserIDNumber = 3");
    TPersonnelFX three;
    three.SelectUserForLogin(3, QString());
    // Position 1 is the second of the three login conditions, and it would filter out the user
    // that was just marked. This has to happen before Open and depends on the order in which the
    // select adds its conditions.
    three.WhereSQL().Delete(1); // without the condition on Personel.MarkAsDeleted
    three.Open();
    ASSERT_EQ(three.ActiveDataset()->RecordCount(), 1);
    EXPECT_EQ(three.Properties()->MarkAsDeleted(), 3);
    EXPECT_EQ(three.ActiveDataset()->FieldByName("MarkAsDeleted_1")->AsInteger(), 0);
}

// A set is written in rising number order, whatever the order in the source: callback service, not
// defined and hotel become "0,7,11".
TEST_F(PersonnelFXTest, TypeSetsInTheirSQLForm)
{
    EXPECT_EQ(PersonelTypeSetSQL({}), "");
    EXPECT_EQ(PersonelTypeSetSQL({TUserType::utAutoNight, TUserType::utAutoDay}), "3,4");
    EXPECT_EQ(PersonelTypeSetSQL({TUserType::utCallbackService, TUserType::utNotDefined, TUserType::utHotel}),
              "0,7,11");

    // An empty set adds no condition at all, so it selects all staff and not nobody. The select by
    // category groups does the opposite for an empty list.
    TPersonnelFX none;
    none.SelectByPersonelTypeSet({});
    EXPECT_EQ(Statement(none), QStringList({"/*TPersonnelFX.CreateSQL*/ SELECT * FROM dbo.Personel" + Hint}));
    TPersonnelFX automatic;
    automatic.SelectByPersonelTypeSet({TUserType::utAutoDay, TUserType::utAutoNight});
    EXPECT_EQ(Statement(automatic), QStringList({"/*TPersonnelFX.CreateSQL*/ SELECT * FROM dbo.Personel" + Hint,
                                                 "WHERE UserTypeNumber IN (3,4)"}));
    EXPECT_EQ(Sorted(Rows(automatic)), QStringList({"4", "5"}));
}

// Without a hotel list the search starts from the plain table or, for a department, from a SELECT
// DISTINCT. With a hotel list it starts from a WITH block. The criteria follow in the same form in
// each case, joined by AND or OR as asked, and the conditions for active staff come last.
TEST_F(PersonnelFXTest, SearchJoinsItsCriteriaAsAsked)
{
    const QString defaultSelect = "/*TPersonnelFX.CreateSQL*/ SELECT * FROM dbo.Personel" + Hint;
    // Added after the criteria. Under bfOR the criteria stand in brackets, as otherwise these two
    // conditions would bind only to the last alternative and inactive staff would slip in.
    const QStringList active = {"AND IsNull(Personel.ActivePerson,1) = 1", "AND IsNull(Personel.MarkAsDeleted,0) = 0"};
    // The block is itself named Personel and so stands in for the table, which lets the later
    // conditions stay unchanged. The semicolon before WITH ends any statement in front of it, as
    // T-SQL demands. The part after UNION adds types 3, 4 and 10 from every hotel: user 5 has no
    // department, yet a search in hotels 1 and 2 finds him.
    const QStringList hotelHead = {
        "/*TPersonnelFX.SelectForSearch*/;",
        "WITH Personel AS (",
        "   SELECT Personel.* FROM dbo.Personel" + Hint,
        "   INNER JOIN dbo.PersonelDepartmentsXtab WITH (NOLOCK) ON "
        "Personel.UserIDNumber=PersonelDepartmentsXtab.UserIDNumber ",
        "   INNER JOIN dbo.Departments WITH (NOLOCK) ON PK_Department=FK_Department AND HotelNumber IN (1,2)",
        "   WHERE Personel.UserTypeNumber IN (1, 7)",
        "   UNION",
        "   SELECT Personel.* FROM dbo.Personel" + Hint,
        "   WHERE UserTypeNumber in (3,4,10)",
        ")",
        "SELECT DISTINCT Personel.* FROM Personel"};
    const struct
    {
        const char *name;
        QString hotels;
        bool showInactive;
        TBooleanFunction function;
        // In the order of the arguments of SelectForSearch. An empty text means that the criterion
        // is not used. A mail value is looked for in both address columns, which are joined by OR
        // even under bfAND: "mixed@" finds users 1 and 7 through the private address.
        QString first, last, code, mail, department;
        QStringList statement;
        QStringList rows; // sorted
    } cases[] = {
        {"bfOR with two names", "", false, TBooleanFunction::bfOR, "An", "Øst", "", "", "",
         QStringList{defaultSelect, "WHERE UserTypeNumber IN (1, 7, 10)", "AND (FirstName LIKE 'An%'",
                     "OR LastName LIKE 'Øst%')"}
             + active,
         {"1", "2"}},
        {"bfAND with two names", "", false, TBooleanFunction::bfAND, "An", "Berg", "", "", "",
         QStringList{defaultSelect, "WHERE UserTypeNumber IN (1, 7, 10)", "AND FirstName LIKE 'An%'",
                     "AND LastName LIKE 'Berg%'"}
             + active,
         {"1"}},
        {"an e-mail value alone under bfAND", "", true, TBooleanFunction::bfAND, "", "", "", "mixed@", "",
         {defaultSelect, "WHERE UserTypeNumber IN (1, 7, 10)", "AND (EMailHotel LIKE 'mixed@%'",
          "OR EMailPrivate LIKE 'mixed@%')"},
         {"1", "7"}},
        {"an e-mail value under bfOR with a code", "", false, TBooleanFunction::bfOR, "", "", "NO", "anna", "",
         QStringList{defaultSelect, "WHERE UserTypeNumber IN (1, 7, 10)", "AND (UserIDCode LIKE 'NO%'",
                     "OR EMailHotel LIKE 'anna%'", "OR EMailPrivate LIKE 'anna%')"}
             + active,
         {"1", "8"}},
        {"a department without hotel list", "", false, TBooleanFunction::bfAND, "", "", "", "", "rec",
         QStringList{"SELECT DISTINCT Personel.* FROM dbo.Personel" + Hint, "WHERE UserTypeNumber IN (1, 7, 10)",
                     "AND (SELECT COUNT(*) from PersonelDepartmentsXtab (NOLOCK)",
                     "INNER JOIN Departments (NOLOCK) ON PK_Department=FK_Department AND Name LIKE 'rec%'",
                     "WHERE PersonelDepartmentsXtab.UserIDNumber=Personel.UserIDNumber) > 0"}
             + active,
         {"1", "2", "6"}},
        {"a department with a hotel list", "1,2", false, TBooleanFunction::bfAND, "", "", "", "", "Spa",
         hotelHead
             + QStringList{"WHERE (SELECT COUNT(*) from PersonelDepartmentsXtab (NOLOCK)",
                           "INNER JOIN Departments (NOLOCK) ON PK_Department=FK_Department AND HotelNumber IN (1,2) "
                           "AND Name LIKE 'Spa%'",
                           "WHERE PersonelDepartmentsXtab.UserIDNumber=Personel.UserIDNumber) > 0"}
             + active,
         {"1"}},
        {"a hotel list alone", "1,2", true, TBooleanFunction::bfAND, "", "", "", "", "", hotelHead,
         {"1", "2", "4", "5", "6", "7", "9"}},
        {"neither a list nor a department", "", false, TBooleanFunction::bfXOR, "", "", "", "", "",
         QStringList{defaultSelect, "WHERE UserTypeNumber IN (1, 7, 10)"} + active, {"1", "2", "3", "6", "8"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPersonnelFX query;
        // The hotel list alone, with inactive staff shown, finds 1, 2, 4, 5, 6, 7 and 9. User 3 is
        // out because his department is in hotel 0, and user 8 because he has none and is of type
        // 1.
        query.SelectForSearch(c.hotels, c.showInactive, c.function, c.first, c.last, c.code, c.mail, c.department);
        EXPECT_EQ(Statement(query), c.statement);
        EXPECT_EQ(Sorted(Rows(query)), c.rows);
    }
}

// The two settings cross over the type numbers: name 1 is for the night user (type 4) and name 2
// for the day user (type 3). The apostrophe in the first shows that it is doubled in the statement
// and comes back single in the rows.
TEST_F(PersonnelFXTest, ReportAutomationShowsTheConfiguredNamesOfTheAutomaticUsers)
{
    m_settings.Values[TSetting::hsReportAutomationUserName1] = QStringLiteral("Night's run");
    m_settings.Values[TSetting::hsReportAutomationUserName2] = QStringLiteral("Day run");
    TPersonnelFX query;
    query.SelectForReportAutomationSetup({TUserType::utAutoDay, TUserType::utAutoNight, TUserType::utHotel});
    QStringList expected = {"/*TPersonnelFX.SelectForReportAutomationSetup*/SELECT"};
    // Each of the three columns falls back to UserIdCode, the name columns too, so the hotel user
    // shows HOTEL1 three times. The last CASE is followed by ", *", which adds the stored columns.
    for (const char *column : {"UserIdCode", "FirstName", "LastName"}) {
        expected << QStringLiteral("'%1' = CASE").arg(column) << "    WHEN UserTypeNumber = 3 THEN 'Day run'"
                 << "    WHEN UserTypeNumber = 4 THEN 'Night''s run'" << "    ELSE UserIdCode"
                 << (QString::fromLatin1(column) == "LastName" ? "  END, *" : "  END,");
    }
    expected << "FROM Personel" + Hint << "WHERE UserTypeNumber IN (3,4,7)";
    EXPECT_EQ(Statement(query), expected);
    QStringList rows;
    TDataSet *client = query.Client();
    client->Open();
    // The computed columns are read by position, because the "*" behind them brings columns with
    // the same names again. UserIDNumber is not among the computed ones and can be read by name.
    for (client->First(); !client->Eof(); client->Next())
        rows << client->FieldByName("UserIDNumber")->AsString() + ":" + client->Fields(0)->AsString() + "|"
                    + client->Fields(1)->AsString() + "|" + client->Fields(2)->AsString();
    rows.sort();
    EXPECT_EQ(rows, QStringList({"4:Night's run|Night's run|Night's run", "5:Day run|Day run|Day run",
                                 "6:HOTEL1|HOTEL1|HOTEL1"}));
}

// Covers the selects behind the staff lists and the conditions that can be added to the default
// select. Several of them leave out the flags for active and deleted, which shows in the rows: the
// list for the information system gives all nine users.
TEST_F(PersonnelFXTest, StaffListsSendTheirTexts)
{
    // The country of the hotel is where the second title of a letter comes from. The first comes
    // from the country passed in, here 44.
    m_settings.Values[TSetting::hsCountryCode] = QStringLiteral("45");
    m_database.Execute("INSERT INTO Titles (UserIdNumber, CountryNumber, Title) VALUES (1, 45, 'Direktør'), "
                       "(1, 44, 'Manager')");
    // User 1 is in both groups, so the select needs its DISTINCT to list him once for "10,11".
    m_database.Execute("INSERT INTO CategoryGroupPersonnelXTab (FK_UserIdNumber, FK_CategoryGroupNumber) VALUES "
                       "(1, 10), (3, 11), (1, 11)");
    const QString order = "ORDER BY Personel.UserIdCode";
    const struct
    {
        const char *name;
        std::function<void(TPersonnelFX &)> select;
        QStringList statement;
        QStringList rows; // sorted unless the statement orders them
    } cases[] = {
        {"by department key", [](TPersonnelFX &q) { q.SelectPersonelByDepartment(5); },
         {"/*TPersonelFX.SelectPersonelByDepartment*/SELECT DISTINCT Personel.* FROM Personel" + Hint,
          "INNER JOIN PersonelDepartmentsXTab  WITH (NOLOCK) ON PersonelDepartmentsXTab.UserIdNumber = "
          "Personel.UserIdNumber",
          "INNER JOIN Departments  WITH (NOLOCK) ON Departments.PK_Department = 5 AND Departments.PK_Department = "
          "PersonelDepartmentsXTab.FK_Department",
          order},
         {"1"}},
        {"by department list", [](TPersonnelFX &q) { q.SelectPersonelByDepartment(QStringLiteral("4,5"), false); },
         {"/*TPersonelFX.SelectPersonelByDepartment*/", "SELECT DISTINCT Personel.* FROM Personel" + Hint,
          "  INNER JOIN PersonelDepartmentsXtab pd" + Hint + "ON pd.UserIDNumber = Personel.UserIDNumber",
          "  INNER JOIN Departments d  WITH (NOLOCK) ON d.PK_Department = pd.FK_Department",
          "    AND d.PK_Department IN (4,5)", order},
         {"1", "3"}},
        {"by department list, narrowed",
         [](TPersonnelFX &q) {
             // The first call writes the select without a department condition. The second, with
             // true, adds its condition to that text instead of starting anew, so the result has
             // one select and one IN list.
             q.SelectPersonelByDepartment(QString(), false);
             q.SelectPersonelByDepartment(QStringLiteral("4"), true);
         },
         {"/*TPersonelFX.SelectPersonelByDepartment*/", "SELECT DISTINCT Personel.* FROM Personel" + Hint,
          "  INNER JOIN PersonelDepartmentsXtab pd" + Hint + "ON pd.UserIDNumber = Personel.UserIDNumber",
          "  INNER JOIN Departments d  WITH (NOLOCK) ON d.PK_Department = pd.FK_Department",
          "    AND d.PK_Department IN (4)", order},
         {"3"}},
        {"by hotel, column values no conditions",
         [](TPersonnelFX &q) {
             // A value set on Properties can act as a criterion of a select. This one must ignore
             // it, since no staff member has number 99 and the list would be empty.
             q.Properties()->SetUserIDNumber(99);
             q.SelectPersonelByHotel(2);
         },
         {"/*TPersonelFX.SelectPersonelByHotel*/", "SELECT DISTINCT Personel.* FROM Personel " + Hint,
          "  INNER JOIN PersonelDepartmentsXtab" + Hint
              + "ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber",
          "  INNER JOIN Departments" + Hint + "ON Departments.PK_Department = PersonelDepartmentsXtab.FK_Department",
          "  AND Departments.HotelNumber =2", order},
         {"1"}},
        {"by department keys, types, only active",
         [](TPersonnelFX &q) {
             // The last argument tests ActivePerson only. In department 1 it drops the inactive
             // user 7 but keeps user 9, who is deleted and still marked active. User 2 stays
             // because his null counts as active.
             q.SelectPersonelByPKDepartmentStr(QStringLiteral("1"), {TUserType::utOrdinary}, true);
         },
         {"/*TPersonelFX.SelectPersonelByPKDepartmentStr*/SELECT DISTINCT Personel.* FROM Personel" + Hint,
          "INNER JOIN PersonelDepartmentsXtab" + Hint
              + "ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber",
          "INNER JOIN Departments" + Hint + "ON Departments.PK_Department = PersonelDepartmentsXtab.FK_Department",
          "WHERE Departments.PK_Department IN (1)", "AND ISNULL(ActivePerson,1) = 1", "AND UserTypeNumber IN (1)",
          order},
         {"1", "9", "2"}},
        {"by category groups", [](TPersonnelFX &q) { q.SelectPersonelByCategoryGroup(QStringLiteral("10,11")); },
         {"/*TPersonnelFX.SelectPersonelByCategoryGroup*/SELECT DISTINCT Personel.* FROM Personel  WITH (NOLOCK)",
          "INNER JOIN CategoryGroupPersonnelXTab cgp  WITH (NOLOCK) ON cgp.FK_UserIDNumber = Personel.UserIDNumber",
          "  AND cgp.FK_CategoryGroupNumber IN (10,11)", order},
         {"1", "3"}},
        {"by no category group: nobody", [](TPersonnelFX &q) { q.SelectPersonelByCategoryGroup(QString()); },
         {"/*TPersonnelFX.SelectPersonelByCategoryGroup*/SELECT DISTINCT Personel.* FROM Personel  WITH (NOLOCK)",
          "INNER JOIN CategoryGroupPersonnelXTab cgp  WITH (NOLOCK) ON cgp.FK_UserIDNumber = Personel.UserIDNumber",
          "  AND 1 = 0", order},
         {}},
        {"for the information system", [](TPersonnelFX &q) { q.SelectPersonelForMIS(); },
         {"/*TPersonelFX.SelectPersonelForMIS*/SELECT DISTINCT UserIDNumber, UserIDCode FROM Personel" + Hint, order},
         {"1", "5", "9", "7", "6", "4", "8", "3", "2"}},
        {"for a letter", [](TPersonnelFX &q) { q.SelectUserForLetter(1, 44); },
         {"/*TPersonnelFX.SelectUserForLetter*/", "SELECT Personel.*, T1.Title Title1, T2.Title Title2 ",
          "FROM Personel WITH (NOLOCK) ",
          " LEFT JOIN Titles T1 WITH (NOLOCK) ON T1.UserIdNumber = Personel.UserIdNumber ",
          "    AND T1.CountryNumber = 44",
          " LEFT JOIN Titles T2 WITH (NOLOCK) ON T2.UserIdNumber = Personel.UserIdNumber ",
          "    AND T2.CountryNumber = 45", "WHERE Personel.UserIdNumber = 1"},
         {"1"}},
        {"for the mail groups", [](TPersonnelFX &q) { q.SelectForMailGroupSetup(); },
         {"SELECT CAST(0 AS Bit) AS Selected, UserIDNumber, UserIDCode, FirstName, LastName, EmailHotel",
          "FROM Personel (NOLOCK)"},
         {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"the default layout user of hotel 1", [](TPersonnelFX &q) { q.SelectDefaultUISettingUserId(1, 1); },
         {"/*TPersonnelFX.SelectDefaultUISettingUserId*/SELECT DISTINCT Personel.UserIdNumber FROM Personel" + Hint,
          "INNER JOIN PersonelDepartmentsXtab" + Hint
              + "ON PersonelDepartmentsXtab.UserIDNumber = Personel.UserIDNumber",
          "INNER JOIN Departments" + Hint
              + "ON Departments.PK_Department = PersonelDepartmentsXtab.FK_Department AND "
                "IsNull(Departments.HotelNumber, -1) = 1",
          "WHERE UserTypeNumber = 7", "AND Isnull(Personel.ActivePerson,1) = 1",
          "AND IsNull(Personel.MarkAsDeleted,0) = 0", "AND IsNull(Departments.MarkAsDeleted,0) = 0"},
         {"6"}},
        {"additions",
         [](TPersonnelFX &q) {
             // Each call adds to the conditions already there, in the order of the calls.
             // SelectTreaters asks for a hall number and also sets the order by name. User 8 alone
             // has a hall, so he alone remains.
             q.SelectOnlyActive(true);
             q.ExcludeAutoDayNight();
             q.SelectTreaters();
         },
         {"/*TPersonnelFX.CreateSQL*/ SELECT * FROM dbo.Personel" + Hint, "WHERE IsNull(Personel.ActivePerson,1) = 1",
          "AND IsNull(Personel.MarkAsDeleted,0) = 0", "AND Personel.UserTypeNumber NOT IN (3,4)",
          "AND Personel.FK_HallNumber IS NOT NULL", "ORDER BY Personel.FirstName, Personel.LastName"},
         {"8"}},
        {"for a user change", [](TPersonnelFX &q) { q.SelectOnlyActiveForUserChange(); },
         {"/*TPersonnelFX.CreateSQL*/ SELECT * FROM dbo.Personel" + Hint, "WHERE IsNull(Personel.ActivePerson,1) = 1",
          "AND IsNull(Personel.MarkAsDeleted,0) = 0",
          "AND (personel.UsertypeNumber = 1 or Personel.UsertypeNumber = 2)"},
         {"1", "2", "3", "8"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPersonnelFX query;
        c.select(query);
        EXPECT_EQ(Statement(query), c.statement);
        QStringList rows = Rows(query);
        if (!c.statement.last().startsWith("ORDER BY"))
            rows.sort();
        EXPECT_EQ(rows, c.rows);
    }
    // The case above compares only the user number, so the two titles are read here. It shows that
    // Title1 follows the argument and Title2 the setting, and not the reverse.
    TPersonnelFX letter;
    letter.SelectUserForLetter(1, 44);
    EXPECT_EQ(Rows(letter, "Title1"), QStringList({"Manager"}));
    EXPECT_EQ(Rows(letter, "Title2"), QStringList({"Direktør"}));
}

// Key lists are put into the statement as text, so each part has to be a whole number. The select
// call itself raises on anything else, before the query is opened and anything reaches the
// database.
TEST_F(PersonnelFXTest, ListsTakeEveryKeyAsAnInteger)
{
    TPersonnelFX query;
    EXPECT_THROW(query.SelectPersonelByDepartment(QStringLiteral("1) OR (1=1"), false), Exception);
    EXPECT_THROW(query.SelectUserForLogin(1, QStringLiteral("1,x")), Exception);
    EXPECT_THROW(query.SelectForSearch(QStringLiteral("1;DROP"), false, TBooleanFunction::bfAND, "", "", "", "", ""),
                 Exception);
}

// Without an argument the select leaves :PK_Department open, so one prepared query can serve one
// department after another.
TEST_F(PersonnelFXTest, DepartmentOfTheClosedQueryIsWrittenBeforeEachOpen)
{
    TPersonnelFX query;
    query.SelectPersonelByDepartment();
    EXPECT_EQ(query.SQL().ToStringList(),
              QStringList({"/*TPersonelFX.SelectPersonelByDepartment*/SELECT DISTINCT Personel.* FROM Personel" + Hint,
                           "INNER JOIN PersonelDepartmentsXTab  WITH (NOLOCK) ON PersonelDepartmentsXTab.UserIdNumber "
                           "= Personel.UserIdNumber",
                           "INNER JOIN Departments  WITH (NOLOCK) ON Departments.PK_Department = :PK_Department AND "
                           "Departments.PK_Department = PersonelDepartmentsXTab.FK_Department",
                           "ORDER BY Personel.UserIdCode"}));
    // The rows follow the user code, so department 1 gives ANNA, DELETED, GONE, HOTEL1, NIGHT,
    // Øster. Inactive and deleted users are included, because this select has no condition on the
    // flags.
    const struct
    {
        int32_t department;
        QStringList rows;
    } cases[] = {{1, {"1", "9", "7", "6", "4", "2"}}, {4, {"3"}}, {5, {"1"}}, {3, {}}};
    for (const auto &c : cases) {
        // The order matters: an open client would keep the rows of the department before, so it is
        // closed, then given the new value, then opened again by Rows().
        query.Client()->Close();
        query.SetAsInteger(QStringLiteral("PK_Department"), c.department);
        EXPECT_EQ(Rows(query), c.rows) << c.department;
    }
}

// None of the look-ups raises when nothing is found; each has an empty answer of its own. The
// cases run in table order and two of them share the variable kind.
TEST_F(PersonnelFXTest, LookUpsFindTheStaffMemberOrAnswerTheEmptyResult)
{
    // Room 12 is the hall of user 8 and has conference type 5, so both the hall and the type lead
    // to "No Department".
    m_database.Execute("INSERT INTO ConferenceRooms (ConferenceRoomNumber, Number, ConferenceRoomTypeNumber) VALUES "
                       "(12, 1, 5)");
    TUserType kind = TUserType::utSystem;
    const struct
    {
        const char *name;
        std::function<QString()> call;
        // The answers for "not found" differ and callers have to know which one applies. A full
        // name gives a single blank, the separator between two empty names. An unknown code gives
        // 0, while an unknown type or a hotel without a layout user gives -1.
        QString expected;
    } cases[] = {
        {"full name from login", [] { return TPersonnelFX::GetPersonnelFullNameFromLogin(1); }, "Anna Berg"},
        {"full name of a missing user: one blank", [] { return TPersonnelFX::GetPersonnelFullNameFromLogin(99); }, " "},
        {"full name by hall", [] { return TPersonnelFX::GetPersonnelFullname(12); }, "No Department"},
        {"full name by a hall nobody serves", [] { return TPersonnelFX::GetPersonnelFullname(13); }, " "},
        {"full name by conference type",
         [] { return TPersonnelFX::GetPersonnelFullnameFromConferenceTypeNumber(5); }, "No Department"},
        {"full name by a conference type without room",
         [] { return TPersonnelFX::GetPersonnelFullnameFromConferenceTypeNumber(6); }, " "},
        {"hotel address", [] { return TPersonnelFX::GetPersonnelHotelEmailAddress(1); }, "anna@h.dk"},
        {"hotel address, missing user", [] { return TPersonnelFX::GetPersonnelHotelEmailAddress(99); }, ""},
        {"mail password", [] { return TPersonnelFX::GetPersonnelHotelEmailPassword(1); }, "mail-secret-1"},
        {"mail password, null", [] { return TPersonnelFX::GetPersonnelHotelEmailPassword(2); }, ""},
        {"Office 365 user", [] { return TPersonnelFX::GetPersonnelEmailOffice365Loginusername(1); }, "anna@o365"},
        {"Office 365 password", [] { return TPersonnelFX::GetPersonnelEmailOffice365LoginPassword(1); },
         "o365-secret-1"},
        {"Office 365 password, missing user",
         [] { return TPersonnelFX::GetPersonnelEmailOffice365LoginPassword(99); }, ""},
        {"no background image", [] { return QString::number(TPersonnelFX::GetNoBackgroundImage(1)); }, "1"},
        {"background image", [] { return QString::number(TPersonnelFX::GetNoBackgroundImage(2)); }, "0"},
        {"background image, missing user", [] { return QString::number(TPersonnelFX::GetNoBackgroundImage(99)); }, "0"},
        {"exists",
         [&] {
             const bool exists = TPersonnelFX::ExistsUserIDNumber(4, kind);
             return QString::number(exists) + "/" + QString::number(int(kind));
         },
         "1/4"},
        {"does not exist: kind untouched",
         [&] {
             // Set again because the case before left the type of user 4 in it. The expected "0/2"
             // holds utSystem, which shows that a failed look-up does not write to its output
             // argument.
             kind = TUserType::utSystem;
             const bool exists = TPersonnelFX::ExistsUserIDNumber(99, kind);
             return QString::number(exists) + "/" + QString::number(int(kind));
         },
         "0/2"},
        {"default layout user of hotel 1", [] { return QString::number(TPersonnelFX::GetDefaultUISettingUserId(1, 1)); },
         "6"},
        {"default layout user of hotel 2", [] { return QString::number(TPersonnelFX::GetDefaultUISettingUserId(6, 2)); },
         "-1"},
        // On the shared instance of every staff member.
        {"code in small letters", [] { return QString::number(TPersonnelFX::UserIdByCode("anna")); }, "1"},
        {"code Danish in capitals", [] { return QString::number(TPersonnelFX::UserIdByCode("ØSTER")); }, "2"},
        {"code of nobody", [] { return QString::number(TPersonnelFX::UserIdByCode("nobody")); }, "0"},
        {"first of a kind", [] { return QString::number(TPersonnelFX::UserIdNumberByType(TUserType::utHotel)); }, "6"},
        {"first of a kind nobody has",
         [] { return QString::number(TPersonnelFX::UserIdNumberByType(TUserType::utCallbackService)); }, "-1"},
        {"code of a number", [] { return TPersonnelFX::UserIDCodeNumber(3); }, "O'BRIEN"},
        {"code of a missing number", [] { return TPersonnelFX::UserIDCodeNumber(99); }, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
}

TEST_F(PersonnelFXTest, ActiveByMailIsFalseOnlyWhenEveryHolderIsInactiveOrDeleted)
{
    const struct
    {
        const char *address;
        bool expected;
    } cases[] = {
        {"nobody@h.dk", true},  // nobody has it
        {"anna@h.dk", true},    // an active staff member's hotel address
        {"gone@h.dk", false},   // an inactive one's hotel address, a deleted one's private address
        {"mixed@h.dk", true},   // an active and an inactive one's private address
        {"ANNA@H.DK", true},    // compared as the database compares texts
        {"' OR 1=1 --", true},  // a value, never text of the statement
    };
    for (const auto &c : cases)
        EXPECT_EQ(TPersonnelFX::GetPersonelActiveByMail(QString::fromUtf8(c.address)), c.expected) << c.address;
    // User 9 still holds the address and is still deleted, so the answer changes through user 7
    // alone.
    m_database.Execute("UPDATE Personel SET ActivePerson = NULL, MarkAsDeleted = NULL WHERE UserIDNumber = 7");
    EXPECT_TRUE(TPersonnelFX::GetPersonelActiveByMail("gone@h.dk")) << "null flags count as active and present";
}

// GetByPk and GetUserTypeNumber search the rows that the query has already read. On a closed query
// they answer false and utNotDefined instead of opening it.
TEST_F(PersonnelFXTest, OnTheOpenResult)
{
    TPersonnelFX query;
    EXPECT_FALSE(query.GetByPk(1)) << "closed";
    EXPECT_EQ(query.GetUserTypeNumber(4), TUserType::utNotDefined) << "closed";
    EXPECT_EQ(query.GetUserTypeNumber(QStringLiteral("NIGHT")), TUserType::utNotDefined) << "closed";
    // No select was chosen, so the default one reads all staff, and each number of the fixture can
    // be found.
    query.Client()->Open();
    EXPECT_TRUE(query.GetByPk(3));
    EXPECT_EQ(query.Properties()->UserIDCode(), "O'BRIEN");
    EXPECT_FALSE(query.GetByPk(99));
    EXPECT_EQ(query.GetUserTypeNumber(4), TUserType::utAutoNight);
    EXPECT_EQ(query.GetUserTypeNumber(99), TUserType::utNotDefined);
    EXPECT_EQ(query.GetUserTypeNumber(QStringLiteral("HOTEL1")), TUserType::utHotel);
    // This search in the open rows compares codes exactly, unlike UserIdByCode, which finds "anna"
    // for ANNA.
    EXPECT_EQ(query.GetUserTypeNumber(QStringLiteral("hotel1")), TUserType::utNotDefined) << "case included";
    QStringList automatic = query.GetAutousers().split(u',');
    automatic.sort();
    EXPECT_EQ(automatic, QStringList({"4", "5"}));
    // Changes the table behind the open query. GetAutousers sends a select of its own and so gives
    // an empty text at once, although the rows read earlier still show types 3 and 4.
    m_database.Execute("UPDATE Personel SET UserTypeNumber = 1 WHERE UserTypeNumber IN (3, 4)");
    EXPECT_EQ(query.GetAutousers(), "");
}

// Both instances are created and opened on first use and kept under the nexus by name. Later calls
// hand out the same object with the rows read at that time.
TEST_F(PersonnelFXTest, SharedInstancesAreOpenedOnceUnderTheNexus)
{
    TPersonnelFX *active = TPersonnelFX::SharedActive();
    EXPECT_EQ(active->Name(), "TPersonnelFX_SharedActive");
    EXPECT_EQ(active->Owner(), GetNexus());
    // The active instance leaves out the inactive user 7, the deleted user 9 and also the
    // automatic users 4 and 5. The rows are in the order of the user code.
    EXPECT_EQ(Rows(*active), QStringList({"1", "6", "8", "3", "2"}));
    TPersonnelFX *all = TPersonnelFX::Shared();
    EXPECT_EQ(all->Name(), "TPersonnelFX_Shared");
    EXPECT_EQ(all->Client()->RecordCount(), 9);
    // Written past the shared instance. UserIdByCode searches the rows of Shared(), so it answers
    // 0 for the new code until that instance is read again.
    m_database.Execute("INSERT INTO Personel (UserIDNumber, UserIDCode, FirstName, LastName, PasswordHash) VALUES "
                       "(10, 'LATER', 'La', 'Ter', '')");
    EXPECT_EQ(TPersonnelFX::Shared(), all);
    EXPECT_EQ(TPersonnelFX::UserIdByCode("later"), 0) << "not refreshed";
}

// The write methods take the caller's state and do not commit. The new users are numbered from 20
// so that one condition can pick them out from the nine of the fixture.
TEST_F(PersonnelFXTest, WritesInTheCallersState)
{
    const TDateTime systemDate = EncodeDate(2026, 3, 17);
    TXState state = TXState::Get(QStringLiteral("PersonnelFXTest"));
    // Counted on the state's own connection, since the writes are sent there and not on the
    // default one.
    const qsizetype before = state->SQLConnection()->Trace().Entries().size();
    EXPECT_FALSE(TPersonnelFX::CreateNew(state, 0, 5, 90, systemDate));
    EXPECT_FALSE(TPersonnelFX::CreateNew(state, -3, 5, 90, systemDate));
    EXPECT_EQ(state->SQLConnection()->Trace().Entries().size(), before) << "nothing sent for AId 0 or less";
    // A postal code of 0 means none: the column is left out of the insert and stays null. User 21
    // below gets 33 and shows the other branch.
    EXPECT_TRUE(TPersonnelFX::CreateNew(state, 20, 0, 90, systemDate));
    EXPECT_FALSE(state->SQLConnection()->Trace().Last().text.contains("ZipCodeNumber"));
    EXPECT_TRUE(TPersonnelFX::CreateNew(state, 21, 33, 30, systemDate));
    TPersonnelFX::SetLanguageID(state, 1, 3);
    TPersonnelFX::SetLastWareGroupUsed(state, 2, 8);
    // Commits both new rows and both updates. The selects below run outside the state and have to
    // come after it.
    TXState::Drop(state, true);

    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM Personel"), QStringList({"11"}));
    // Turns a null into the word 'null'. Without that, one null column would make the whole joined
    // text null and hide the other values.
    const auto text = [](const char *AColumn) {
        return QStringLiteral("ISNULL(CAST(%1 AS varchar(20)), 'null')").arg(AColumn);
    };
    QStringList columns;
    for (const char *column : {"UserIDNumber", "UserIDCode", "ZipCodeNumber", "PasswordHash", "FirstName", "LastName",
                               "EmploymentDate", "DateOfBirth", "UserGroup", "UserTypeNumber", "MarkAsDeleted",
                               "ActivePerson", "PasswordExpireAfter"})
        columns << text(column);
    // A new user gets the code "NewUser" plus the number, empty names and an empty password hash,
    // group 4 and type 1. Both the employment date and the date of birth are set to the system
    // date passed in, which reads back as 20260317.
    EXPECT_EQ(m_database.Column("SELECT " + columns.join(" + '|' + ")
                                + " FROM Personel WHERE UserIDNumber >= 20 ORDER BY UserIDNumber"),
              QStringList({"20|NewUser20|null||||20260317|20260317|4|1|0|1|90",
                           "21|NewUser21|33||||20260317|20260317|4|1|0|1|30"}));
    // User 3 is in the list because nothing was written for him: his nulls show that each update
    // is limited to its own user.
    EXPECT_EQ(m_database.Column("SELECT " + text("UserIDNumber") + " + ':' + " + text("LanguageIDPrefered") + " + ':' + "
                                + text("LastWareGroupNumber") + " FROM Personel WHERE UserIDNumber <= 3 "
                                "ORDER BY UserIDNumber"),
              QStringList({"1:3:null", "2:null:8", "3:null:null"}));
}

// Deletes twice to show who decides. The first state is dropped with false, which rolls back and
// leaves both rows; the second is dropped with true and leaves none.
TEST_F(PersonnelFXTest, DeleteAllEmptiesTheOpenLoginsInTheCallersState)
{
    m_database.Execute("INSERT INTO PersonnelLogInfo (FK_UserIdNumber, pid, spid, ProgramPart, TerminalName) VALUES "
                       "(1, 100, 51, 3, 'T1'), (2, 101, 52, 3, 'T2')");
    TXState state = TXState::Get(QStringLiteral("PersonnelFXTest"));
    TPersonnelLogInfoFX::DeleteAll(state);
    EXPECT_EQ(state->SQLConnection()->Trace().Last().text.trimmed(),
              "/*TPersonnelLogInfoFX.DeleteAll*/ DELETE PersonnelLogInfo");
    TXState::Drop(state, false);
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM PersonnelLogInfo"), QStringList({"2"})) << "the caller commits";
    // The state is taken anew under the same name, because Drop ended the first one.
    state = TXState::Get(QStringLiteral("PersonnelFXTest"));
    TPersonnelLogInfoFX::DeleteAll(state);
    TXState::Drop(state, true);
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM PersonnelLogInfo"), QStringList({"0"}));
}

// Four columns hold secrets. Their values must not appear in the trace or in an error text,
// whichever way they reach the statement: as new values of an update, as values of a failing
// insert, or as the criterion of a failing select.
TEST_F(PersonnelFXTest, SecretColumnsAreMaskedInTracesAndErrorTexts)
{
    const QStringList secrets = {"hash-secret-x", "pin-secret-x", "mail-secret-x", "o365-secret-x"};
    TXState state = TXState::Get(QStringLiteral("PersonnelFXTest"));
    // A write whose values reach the driver as parameters.
    {
        TPersonnelFX query(nullptr, state);
        // Set before Edit(), the number says which row is changed; the values set after Edit() are
        // the new contents.
        query.Properties()->SetUserIDNumber(1);
        query.Edit();
        query.Properties()->SetPasswordHash(secrets[0]);
        query.Properties()->SetPinCodeHash(secrets[1]);
        query.Properties()->SetEmailPassword(secrets[2]);
        query.Properties()->SetEmailOffice365LoginPassword(secrets[3]);
        query.ExecSQL(false, true);
    }
    // A failing insert (the key is taken) with the same values.
    QString error;
    {
        TPersonnelFX query(nullptr, state);
        query.Insert();
        // Number 1 is in use already, so the insert has to fail. The names and the code are filled
        // in so that the key is the reason.
        query.Properties()->SetUserIDNumber(1);
        query.Properties()->SetUserIDCode("DUP");
        query.Properties()->SetFirstName("D");
        query.Properties()->SetLastName("P");
        query.Properties()->SetPasswordHash(secrets[0]);
        query.Properties()->SetPinCodeHash(secrets[1]);
        query.Properties()->SetEmailPassword(secrets[2]);
        query.Properties()->SetEmailOffice365LoginPassword(secrets[3]);
        error = MessageOf([&] { query.ExecSQL(false, true); });
    }
    // A failing select with a secret criterion.
    QString selectError;
    {
        TPersonnelFX query(nullptr, state);
        // Neither Edit() nor Insert() was called, so the value becomes a criterion. The unknown
        // column added next makes the database refuse the statement, which puts the criterion
        // close to an error text.
        query.Properties()->SetEmailPassword(secrets[2]);
        query.WhereSQL().Add("AND NoSuchColumn = 1");
        selectError = MessageOf([&] { query.Open(); });
    }
    // Copied before Drop, since the connection and its trace are reached through the state. By now
    // the entries include the failed statements as well.
    const QList<TraceEntry> entries = state->SQLConnection()->Trace().Entries();
    // Commits the update of user 1, which the last check of this test reads back through the
    // default state.
    TXState::Drop(state, true);
    // The search for secrets proves something only if the errors really came and statements were
    // really traced, so these three checks come first.
    EXPECT_NE(error, "(no error)");
    EXPECT_NE(selectError, "(no error)");
    ASSERT_FALSE(entries.isEmpty());
    for (const QString &secret : secrets) {
        EXPECT_FALSE(error.contains(secret)) << error.toStdString();
        EXPECT_FALSE(selectError.contains(secret)) << selectError.toStdString();
        for (const TraceEntry &entry : entries)
            EXPECT_FALSE(entry.ToString().contains(secret)) << entry.ToString().toStdString();
    }
    // Stored in clear, for the mail sending and the suite's other programs.
    EXPECT_EQ(TPersonnelFX::GetPersonnelHotelEmailPassword(1), secrets[2]);
}

// These look-ups are static or send a statement of their own, so their text cannot be read from a
// query object. It is taken from the trace of the default state, along with the parameters.
TEST_F(PersonnelFXTest, PlainLookUpsSendTheirTaggedTexts)
{
    TXState state = TXState::GetDefaultState();
    const auto last = [&] { return state->SQLConnection()->Trace().Last(); };
    TUserType kind = TUserType::utNotDefined;
    const struct
    {
        const char *name;
        std::function<void()> call;
        // The tag in front names the statement in the trace and need not equal the method:
        // ExistsUserIDNumber sends "ExistsUserIDCode".
        QString text;
        // Written as name=value, and empty where the value stands in the text itself. The full
        // name from login writes its integer into the statement, while a mail address travels as a
        // parameter. It is used twice in the text but listed once.
        QString params;
    } cases[] = {
        {"GetPersonnelFullname", [] { TPersonnelFX::GetPersonnelFullname(12); },
         "/*TBaseQuery.GetPersonnelFullname*/\nSELECT FirstName, LastName FROM PERSONEL WITH (NOLOCK)\n"
         "WHERE FK_HallNumber = :pFK_HallNumber",
         "pFK_HallNumber=12"},
        {"GetPersonnelFullnameFromConferenceTypeNumber",
         [] { TPersonnelFX::GetPersonnelFullnameFromConferenceTypeNumber(5); },
         "/*TBaseQuery.GetPersonnelFullnameFromConferenceTypeNumber*/\nSELECT FirstName, LastName FROM Personel WITH "
         "(NOLOCK)\nINNER JOIN CONFERENCEROOMS WITH (NOLOCK) ON CONFERENCEROOMS.ConferenceRoomNumber = "
         "PERSONEL.FK_HallNumber\nWHERE CONFERENCEROOMS.ConferenceRoomTypeNumber = :pConferenceRoomTypeNumber",
         "pConferenceRoomTypeNumber=5"},
        {"GetPersonnelFullNameFromLogin", [] { TPersonnelFX::GetPersonnelFullNameFromLogin(7); },
         "/*TBaseQuery.GetPersonnelFullNameFromLogin*/\nSELECT FirstName, LastName FROM PERSONEL WITH (NOLOCK)\n"
         "WHERE UserIDNumber = 7",
         ""},
        {"ExistsUserIDNumber", [&] { TPersonnelFX::ExistsUserIDNumber(4, kind); },
         "/*TBaseQuery.ExistsUserIDCode*/\nSELECT UserTypeNumber FROM Personel WITH (NOLOCK)\n"
         "WHERE UserIDNumber = :pUserIDNumber",
         "pUserIDNumber=4"},
        {"GetAutousers",
         [] {
             TPersonnelFX query;
             query.GetAutousers();
         },
         "/*TPersonelFX.GetAutousers*/SELECT DISTINCT UserIDNumber FROM Personel" + Hint
             + "\nWHERE Personel.UserTypeNumber IN (3,4)",
         ""},
        {"GetPersonelActiveByMail", [] { TPersonnelFX::GetPersonelActiveByMail("anna@h.dk"); },
         "/*TPersonnelFX.GetPersonelActiveByMail*/SELECT UserIdNumber,\n"
         "ISNULL(ActivePerson, 1) AS ActivePerson, ISNULL(MarkAsDeleted, 0) AS MarkAsDeleted\n"
         "FROM Personel WITH (NOLOCK)\nWHERE (EMailHotel = :pMailAddress OR EMailPrivate = :pMailAddress)",
         "pMailAddress='anna@h.dk'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        // Taken right after the call, before anything else can send a statement. It is the last
        // one only, so an extra statement sent before it would go unnoticed here.
        const TraceEntry entry = last();
        // Line ends are brought to one form and outer blanks removed, so that the expected texts
        // can be written with plain line breaks.
        EXPECT_EQ(entry.text.trimmed().replace("\r\n", "\n"), c.text);
        QStringList params;
        for (const TraceParameter &param : entry.parameters)
            params << param.name + "=" + param.Shown();
        EXPECT_EQ(params.join(";"), c.params);
    }
}

// The check has to work from the deployment file alone, both for a match and for a refusal. If it
// sent a statement, the typed password could end up in a trace.
TEST_F(PersonnelFXTest, TheServiceLoginCheckReadsNoTable)
{
    // Declared before the guard and so destroyed after it: the variable is reset first, then the
    // directory goes.
    TempDir dir;
    const ScopedEnv file("ORVANTA_DEPLOYMENT_FILE",
                         dir.writePrivateFile("deployment.ini", "[Deployment]\nMasterUserName=SERVICEX\nMasterPassword="
                                                                    + MasterPassword.toUtf8() + "\n")
                             .toLocal8Bit());
    TXState state = TXState::GetDefaultState();
    const qsizetype before = state->SQLConnection()->Trace().Entries().size();
    EXPECT_EQ(TPersonnelFX::MasterLoginCheck("servicex", MasterPassword), TMasterLoginState::mlsFullMatch);
    EXPECT_EQ(TPersonnelFX::MasterLoginCheck("ANNA", MasterPassword), TMasterLoginState::mlsNoMatch);
    // An unchanged count covers both calls above, the one that matches and the one that does not.
    EXPECT_EQ(state->SQLConnection()->Trace().Entries().size(), before);
    // Looks through the whole trace of this connection, the statements from before the two checks
    // included.
    for (const TraceEntry &entry : state->SQLConnection()->Trace().Entries())
        EXPECT_FALSE(entry.ToString().contains(MasterPassword));
}

} // namespace
