/*
 * Runs the hotel settings objects against a real embedded database and checks the statements they
 * send, the values they read and store, their search and defaults table, the shared lock query and
 * the change log. Tests start from the same few rows, which the fixture inserts, and get the login
 * and the system date from doubles that the fixture installs globally. Writes go through a named
 * TXState, whose connection trace shows what reached the driver. Stored rows are checked through a
 * separate connection, so a test drops its state with true before it reads them back.
 */
#include "business/HotelSetupFX.h"
#include "business/HotelSetupKL.h"
#include "business/HotelSetupLogFX.h"
#include "business/HotelSetupTX.h"
#include "business/HotelSetupValueFX.h"
#include "business/HotelSetupValueXTabFX.h"
#include "business/HotelSetup_DefaultValuesFX.h"
#include "business/LogOrvantaFX.h"
#include "business/LoginState.h"

#include "platform/data/ClientDataSet.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Handed to the fixture base, so a table that a statement joins has to be listed here too.
// Customer and Personel get no rows in these tests; they are listed because the selections that
// are opened join them.
const QStringList SettingsTables = {
    QStringLiteral("HotelSetup"),    QStringLiteral("HotelSetupValue"), QStringLiteral("HotelSetupValueXTab"),
    QStringLiteral("HotelSetupLog"), QStringLiteral("LogOrvanta"),      QStringLiteral("HotelSetup_DefaultValues"),
    QStringLiteral("Customer"),      QStringLiteral("Personel"),        QStringLiteral("ViewLog1"),
};

// The login as a test sets it.
class TLoginDouble final : public ILoginState
{
public:
    TLoginState LoginState() const override { return State; }
    // Counts its calls, so that a test can prove the user number was not asked for while nobody is
    // logged in.
    int32_t UserIDNumber() override
    {
        ++UserReads;
        return User;
    }

    // Logged in as user 7 unless a test changes it; the 7 comes back as UserIdNumber in the change
    // log rows.
    TLoginState State = TLoginState::lsLoggedIn;
    int32_t User = 7;
    int UserReads = 0;
};

// The settings service as far as the change log asks it: the hotel system date.
class TSystemDateDouble final : public IHotelSetupService
{
public:
    TDateTime SystemDate() override { return Date; }
    // The rest of the service is not asked.
    QString GetSetting(TSetting, int32_t, TSettingOptionSet) override { throw Exception("not asked"); }
    // Throwing instead of returning a default turns an unexpected call into a failing test.
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        throw Exception("not asked");
    }
    void CacheClear(bool) override { throw Exception("not asked"); }
    TDateTime SystemDateTime() override { throw Exception("not asked"); }
    void SystemDateReload() override { throw Exception("not asked"); }

    // A whole day without a time part, so it can be compared directly with a truncated date stamp.
    TDateTime Date = EncodeDate(2026, 3, 4);
};

// The settings tables on a real embedded database, with a login and a system date installed.
//
// HotelSetup: 1 "email_host" (hsHost, its key stored in other letters) "mail.local", 2
// "NoOfStars" "3" with own values for hotels 1 ("4") and 2 ("5"), 3 "EMail_Password" (a
// secret) "old secret", 4 "RealDeleteTransactionUserID" with a null value.
class HotelSetupObjectsTest : public TestDatabaseFixture
{
protected:
    HotelSetupObjectsTest() : TestDatabaseFixture(SettingsTables)
    {
        // The numbers are given explicitly because tests address rows by them. The missing labels
        // come in both forms, an empty text in row 2 and a null in row 3.
        m_database.Execute(QStringLiteral(
            "INSERT INTO HotelSetup (HotelSetUpNumber, SearchKey, KeyValue, LabelName, TextValue, UserGroup) VALUES "
            "(1, 'email_host', 'mail.local', 'Mail host', 'The host', 2), "
            "(2, 'NoOfStars', '3', '', NULL, 1), "
            "(3, 'EMail_Password', 'old secret', NULL, NULL, 3), "
            "(4, 'RealDeleteTransactionUserID', NULL, 'User', NULL, 4)"));
        // The values are separate rows; a hotel gets one through a link row, so these numbers have
        // to match the FK_ValueNumber of the next insert.
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetupValue (PK_ValueNumber, KeyValue) VALUES (10, '4'), "
                                          "(11, '5')"));
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetupValueXTab (HotelSetupNumber, CustomerNumber, "
                                          "FK_ValueNumber) VALUES (2, 1, 10), (2, 2, 11)"));
        // Both setters receive the address of a member of this fixture, so the registrations must
        // not outlive it; the destructor takes them back.
        SetLoginState(&m_login);
        THotelSetupTX::SetService(&m_service);
    }
    ~HotelSetupObjectsTest() override
    {
        // The destructor body runs before the members are destroyed, so the registered pointers
        // are cleared while the doubles still exist.
        THotelSetupTX::SetService(nullptr);
        SetLoginState(nullptr);
    }

    // The statement a query runs, one line per entry.
    static QStringList Statement(TExtQuery &AQuery)
    {
        // Prepared without being opened, so the text can be compared before a parameter has a
        // value.
        AQuery.PrepareStatement();
        return AQuery.SQL().ToStringList();
    }

    // The first column of a select, read on a connection of its own.
    QStringList Column(const QString &ASql) const { return m_database.Column(ASql); }
    // The table name is appended to the text as it is, so it has to be a valid identifier. An
    // empty result list would count as 0.
    int Count(const QString &ATable) const
    {
        return Column(QStringLiteral("SELECT COUNT(*) FROM ") + ATable).value(0).toInt();
    }

    // A column of every row of an open data set.
    static QStringList Rows(TDataSet &ARows, const QString &AFieldName)
    {
        // Walks from the first row whatever the current row was, and leaves the data set at its
        // end. Callers that need a current row have to position again.
        QStringList rows;
        for (ARows.First(); !ARows.Eof(); ARows.Next())
            rows << ARows.FieldByName(AFieldName)->AsString();
        return rows;
    }

    TLoginDouble m_login;
    TSystemDateDouble m_service;
};

// --- statement texts -----------------------------------------------------------------------

TEST_F(HotelSetupObjectsTest, SelectionsSendTheirTextsAndRunOnTheEmbeddedDatabase)
{
    // Starts with AND so that it can follow other conditions. The report without conditions uses
    // mid(3), which cuts "AND" and leaves the space, giving "WHERE ( ISNULL(...". The first
    // alternative lets all rows pass when no search text is set.
    const QString search = QStringLiteral(
        "AND ( ISNULL(@SearchKey, '') = '' OR SearchKey LIKE @SearchKey OR LabelName LIKE @SearchKey OR TextValue "
        "LIKE @SearchKey)");
    const QString report =
        QStringLiteral("/*THotelSetupFX.SelectForHotelSetupReport*/DECLARE @SearchKey NVARCHAR(4000)");
    // The wildcards are added on the database side, so a parameter value "ofstars" becomes
    // "%ofstars%" and matches in the middle of a key.
    const QString setVariable = QStringLiteral("SET @SearchKey = '%'+ :SearchKey +'%'");
    const QString selectAll = QStringLiteral("SELECT *, CONVERT(BIT, 0) AS PerHotel FROM HotelSetup WITH (NOLOCK)");
    const struct
    {
        const char *name;
        // Returns a new query that the loop below takes over in a unique_ptr. Each lambda returns
        // its own class, and std::function converts the pointer to the common base.
        std::function<TExtQuery *()> make;
        QStringList expected;
    } cases[] = {
        {"SelectForHotelSetupReport",
         [] {
             auto *q = new THotelSetupFX;
             q->SelectForHotelSetupReport(false);
             return q;
         },
         {report, setVariable, selectAll, QStringLiteral("WHERE") + search.mid(3)}},
        {"SelectForHotelSetupReport only public",
         [] {
             // With true the report is limited to rows with a non-empty label and user group 2, 3
             // or 4. Of the fixture's rows, 1 and 4 meet this; 2 has an empty label and 3 a null
             // one.
             auto *q = new THotelSetupFX;
             q->SelectForHotelSetupReport(true);
             return q;
         },
         {report, setVariable, selectAll, QStringLiteral("WHERE NOT (LabelName is NULL) AND (LabelName <> '')"),
          QStringLiteral("AND ((UserGroup = 2) OR (UserGroup = 3) OR (UserGroup = 4))"), search}},
        {"SelectSystemDateTime",
         [] {
             auto *q = new THotelSetupFX;
             q->SelectSystemDateTime();
             return q;
         },
         {QStringLiteral("/*THotelSetupFX.GetSystemDateTime*/ SELECT getdate()")}},
        {"SelectPrepared",
         [] {
             // The left join together with "HS.SearchKey IS NULL" keeps the defaults whose key has
             // no HotelSetup row. Without that condition, settings that already have a row would
             // be listed as well.
             auto *q = new THotelSetup_DefaultValuesFX;
             q->SelectPrepared();
             return q;
         },
         {QStringLiteral("/*THotelSetup_DefaultValuesFX.SelectPrepared*/DECLARE @SearchKey NVARCHAR(4000)"),
          setVariable, QStringLiteral("SELECT * FROM HotelSetup_DefaultValues HSD WITH (NOLOCK)"),
          QStringLiteral("  LEFT JOIN HotelSetup HS WITH (NOLOCK) ON HSD.SearchKey = HS.SearchKey"),
          QStringLiteral("WHERE ( ISNULL(@SearchKey, '') = '' OR HSD.SearchKey LIKE @SearchKey) AND HS.SearchKey IS "
                         "NULL")}},
        {"SelectForHotelSearchDetail",
         [] {
             // All joins are inner joins, so a link whose value, setting or customer row is
             // missing drops out of the list.
             auto *q = new THotelSetupValueXTabFX;
             q->SelectForHotelSearchDetail();
             return q;
         },
         {QStringLiteral("/*THotelSetupFX.SelectForHotelSearchDetail*/SELECT HotelSetupValue.KeyValue, "
                         "Customer.LastName, HotelSetup.HotelSetupNumber"),
          QStringLiteral("FROM HotelSetupValueXTab WITH (NOLOCK)"),
          QStringLiteral("INNER JOIN HotelSetupValue WITH (NOLOCK) ON HotelSetupValue.PK_ValueNumber = "
                         "HotelSetupValueXTab.FK_ValueNumber"),
          QStringLiteral("INNER JOIN HotelSetup WITH (NOLOCK) ON HotelSetup.HotelSetupNumber = "
                         "HotelSetupValueXTab.HotelSetupNumber"),
          QStringLiteral("INNER JOIN Customer WITH (NOLOCK) ON Customer.CustomerNumber = "
                         "HotelSetupValueXTab.CustomerNumber"),
          QStringLiteral("ORDER BY Customer.HotelNumber")}},
        {"SelectCustomerNumbersWithSettingEnabled",
         [] {
             auto *q = new THotelSetupValueXTabFX;
             // The key is written into the statement text and is not a parameter. The quote inside
             // it has to be doubled, so No'OfStars is expected as 'No''OfStars'.
             q->SelectCustomerNumbersWithSettingEnabled(QStringLiteral("No'OfStars"));
             return q;
         },
         {QStringLiteral("/*THotelSetupValueXTabFX.SelectCustomerNumbersWithSettingEnabled*/SELECT "
                         "HotelSetupValueXTab.customernumber FROM HotelSetupValueXTab WITH (NOLOCK)"),
          QStringLiteral("INNER JOIN HotelSetup WITH (NOLOCK) ON HotelSetup.HotelSetUpNumber = "
                         "HotelSetupValueXTab.HotelSetupNumber AND HotelSetup.SearchKey = 'No''OfStars'"),
          QStringLiteral("INNER JOIN HotelSetupValue WITH (NOLOCK) ON HotelSetupValue.PK_ValueNumber = "
                         "HotelSetupValueXTab.FK_ValueNumber AND HotelSetupValue.KeyValue = '1'")}},
        {"SelectForHotelSearchLog",
         [] {
             // The customer is joined with a left outer join, unlike the other tables, so a log
             // entry whose customer number has no Customer row stays in the list with a null
             // LastName.
             auto *q = new THotelSetupLogFX;
             q->SelectForHotelSearchLog();
             return q;
         },
         {QStringLiteral("/*THotelSetupLogFX.SelectForHotelSearchLog*/SELECT LogOrvanta.DateStamp, "
                         "Personel.UserIdCode, LogOrvanta.Text, Customer.LastName, HotelSetup.HotelSetupNumber"),
          QStringLiteral("FROM LogOrvanta  WITH (NOLOCK)"),
          QStringLiteral("INNER JOIN HotelSetupLog  WITH (NOLOCK) ON HotelSetupLog.LogNumber = LogOrvanta.LogNumber"),
          QStringLiteral("INNER JOIN HotelSetup WITH (NOLOCK) ON HotelSetup.HotelSetupNumber = "
                         "HotelSetupLog.HotelSetupNumber"),
          QStringLiteral("INNER JOIN Personel WITH (NOLOCK) ON Personel.UserIdNumber = LogOrvanta.UserIdNumber"),
          QStringLiteral("LEFT OUTER JOIN Customer WITH (NOLOCK) ON Customer.CustomerNumber = "
                         "HotelSetupLog.CustomerNumber")}},
        {"Select4ViewLog1",
         [] {
             auto *q = new TLogOrvantaFX;
             q->Select4ViewLog1();
             return q;
         },
         {QStringLiteral("/*TLogOrvantaFX.Select4VarTypes*/SELECT * FROM LogOrvanta LP (NOLOCK)"),
          QStringLiteral("  INNER JOIN ViewLog1 VL1 (NOLOCK) ON VL1.FkOrvantaLog = LP.LogNumber")}},
    };
    for (const auto &c : cases) {
        // Owns the query for this round, so it is deleted before the next case even when an
        // expectation fails.
        std::unique_ptr<TExtQuery> query(c.make());
        // Compares the whole text line by line, including the leading comment with the names in
        // it; rewording that comment or moving a line break changes the result.
        EXPECT_EQ(Statement(*query), c.expected) << c.name;
        // Not all selections have this parameter, so it is looked up first; FindParam yields null
        // for those without it.
        if (query->Params().FindParam(QStringLiteral("SearchKey")))
            query->ParamByName(QStringLiteral("SearchKey")).SetAsString(QString());
        // Opening proves that the embedded database accepts the SQL Server syntax of the texts,
        // such as DECLARE, CONVERT and the NOLOCK hints.
        EXPECT_NO_THROW(query->Open()) << c.name;
    }
}

TEST_F(HotelSetupObjectsTest, SystemDateTimeIsReadFromTheQuery)
{
    THotelSetupFX query;
    query.SelectSystemDateTime();
    query.Open();
    // An assertion, because reading the field below makes sense only when there is a row.
    ASSERT_FALSE(query.ActiveDataset()->Eof());
    // The exact time belongs to the database clock, so a lower bound is checked; a zero or misread
    // date would fall below the year 2000.
    EXPECT_GT(query.ActiveDataset()->Fields(0)->AsDateTime().Value(), EncodeDate(2000, 1, 1).Value());
}

TEST_F(HotelSetupObjectsTest, ValueReadsSendTheirTexts)
{
    // For customer 0 the value is read straight from the HotelSetup row, without the hotel value
    // tables.
    EXPECT_EQ(THotelSetupValueFX::GetValueSQL(5, 0),
              "/*THotelSetupValueFX.GetValue*/SELECT KeyValue FROM HotelSetup WITH (NOLOCK) WHERE "
              "HotelSetUpNumber = 5");
    // A customer number of -1 gives the same text as 0 and so means the installation too.
    EXPECT_EQ(THotelSetupValueFX::GetValueSQL(5, -1), THotelSetupValueFX::GetValueSQL(5, 0));
    // For a hotel the value comes through the link table. The installation's own value does not
    // appear in this statement, so there is no fallback to it.
    EXPECT_EQ(THotelSetupValueFX::GetValueSQL(5, 2),
              "/*THotelSetupValueFX.GetValue*/SELECT HotelSetupValue.KeyValue FROM HotelSetupValue WITH (NOLOCK) "
              "INNER JOIN HotelSetupValueXTab WITH (NOLOCK) ON HotelSetupValue.PK_ValueNumber = "
              "HotelSetupValueXTab.FK_ValueNumber WHERE HotelSetupValueXTab.HotelSetupNumber = 5 AND "
              "HotelSetupValueXTab.CustomerNumber = 2");
    EXPECT_EQ(THotelSetupValueFX::GetValueNumberSQL(5, 2),
              "/*THotelSetupValueFX.GetValueNumber*/SELECT HotelSetupValue.PK_ValueNumber FROM HotelSetupValue WITH "
              "(NOLOCK) INNER JOIN HotelSetupValueXTab WITH (NOLOCK) ON HotelSetupValue.PK_ValueNumber = "
              "HotelSetupValueXTab.FK_ValueNumber WHERE HotelSetupValueXTab.HotelSetupNumber = 5 AND "
              "HotelSetupValueXTab.CustomerNumber = 2");
    EXPECT_EQ(THotelSetupValueFX::GetValueDomSQL,
              "SELECT [dbo].[GetHotelSetupKeyValue] (:SearchKey, :CustomerNumber)");

    // What reaches the default state's connection for GetValueDom.
    QString value;
    // Takes no state, in contrast to GetValue, so its statement has to be looked for on the
    // connection of the default state.
    THotelSetupValueFX::GetValueDom(QStringLiteral("NoOfStars"), 2, value);
    // The last trace entry belongs to the call just made as long as nothing else runs on the
    // default state in between.
    const TraceEntry last = TXState::GetDefaultState()->SQLConnection()->Trace().Last();
    EXPECT_EQ(last.text.trimmed(), THotelSetupValueFX::GetValueDomSQL);
    ASSERT_EQ(last.parameters.size(), 2);
    // Shown puts quotes around texts and leaves numbers bare, so these two lines also check that
    // the customer number is passed as a number.
    EXPECT_EQ(last.parameters[0].Shown(), "'NoOfStars'");
    EXPECT_EQ(last.parameters[1].Shown(), "2");
}

// --- values -----------------------------------------------------------------------------------

TEST_F(HotelSetupObjectsTest, ValuesOfTheInstallationAndOfAHotel)
{
    TXState state = TXState::Get(QStringLiteral("Values"));
    // A hotel without its own value gives false, not the installation's "3", and leaves the output
    // as it was. A null value counts as found and gives an empty text, which is how a caller tells
    // it from a missing row.
    const struct
    {
        const char *name;
        int32_t number;
        int32_t customer;
        bool found;
        const char *value;
    } reads[] = {
        {"installation-wide", 2, 0, true, "3"},
        {"customer -1", 2, -1, true, "3"},
        {"hotel 1", 2, 1, true, "4"},
        {"hotel 2", 2, 2, true, "5"},
        {"hotel without own value", 2, 3, false, "unchanged"},
        {"null value", 4, 0, true, ""},
        {"no row", 99, 0, false, "unchanged"},
    };
    for (const auto &r : reads) {
        // Starts with a marker text, so the cases without a row can show that the output is left
        // untouched.
        QString value = QStringLiteral("unchanged");
        EXPECT_EQ(THotelSetupValueFX::GetValue(state, r.number, r.customer, value), r.found) << r.name;
        EXPECT_EQ(value, QString::fromUtf8(r.value)) << r.name;
    }
    // The same contract for the value number: -5 has to survive the read for hotel 3, which has no
    // link row yet.
    int32_t valueNumber = -5;
    EXPECT_TRUE(THotelSetupValueFX::GetValueNumber(state, 2, 2, valueNumber));
    EXPECT_EQ(valueNumber, 11);
    valueNumber = -5;
    EXPECT_FALSE(THotelSetupValueFX::GetValueNumber(state, 2, 3, valueNumber));
    EXPECT_EQ(valueNumber, -5);

    // A hotel's new value and its link, then a change of it.
    const int32_t appended = THotelSetupValueFX::AppendValue(state, QStringLiteral("6"));
    // The fixture's highest value number is 11, so a new row has to get a larger one.
    EXPECT_GT(appended, 11);
    // The appended value belongs to no hotel until this link from setting 2 and hotel 3 to its
    // number exists.
    THotelSetupValueXTabFX::AppendValue(state, 2, 3, appended);
    QString value;
    EXPECT_TRUE(THotelSetupValueFX::GetValue(state, 2, 3, value));
    EXPECT_EQ(value, "6");
    // The result tells whether a row was changed: true for the appended number, false for 999,
    // which does not exist.
    EXPECT_TRUE(THotelSetupValueFX::EditValue(state, appended, QStringLiteral("7")));
    EXPECT_FALSE(THotelSetupValueFX::EditValue(state, 999, QStringLiteral("7")));
    EXPECT_TRUE(THotelSetupValueFX::GetValue(state, 2, 3, value));
    EXPECT_EQ(value, "7");
    // Column reads on a connection of its own, so the state is dropped with true first; the read
    // then checks what was really stored.
    TXState::Drop(state, true);
    EXPECT_EQ(Column(QStringLiteral("SELECT KeyValue FROM HotelSetupValue WHERE PK_ValueNumber = %1").arg(appended)),
              QStringList{"7"});
}

TEST_F(HotelSetupObjectsTest, GetValueDomAsksTheDatabaseFunction)
{
    // Differs from GetValue in two ways. Hotel 3 has no value of its own and gets the
    // installation's "3", and an unknown key still returns true with an empty text. False is
    // expected here for the empty key alone.
    const struct
    {
        const char *name;
        const char *key;
        int32_t customer;
        bool found;
        const char *value;
    } cases[] = {
        {"installation-wide", "NoOfStars", 0, true, "3"},
        {"own value of hotel 1", "NoOfStars", 1, true, "4"},
        {"own value of hotel 2", "NoOfStars", 2, true, "5"},
        {"hotel without own value", "NoOfStars", 3, true, "3"},
        {"key in other letters", "EMail_Host", 0, true, "mail.local"},
        {"null value", "RealDeleteTransactionUserID", 0, true, ""},
        {"unknown key", "NoSuchKey", 0, true, ""},
        {"empty key", "", 0, false, ""},
    };
    for (const auto &c : cases) {
        // Starts with an old text to show that the output is overwritten even when the call
        // returns false, as for the empty key.
        QString value = QStringLiteral("stale");
        EXPECT_EQ(THotelSetupValueFX::GetValueDom(QString::fromUtf8(c.key), c.customer, value), c.found) << c.name;
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.name;
    }
}

// --- the settings data set --------------------------------------------------------------------

TEST_F(HotelSetupObjectsTest, SettingReadsTheClientWithoutRegardToCaseElseTheDefault)
{
    // The client is deliberately not open yet; reading and writing both have to fail with a
    // message that names the setting and, after a carriage return, the cause.
    THotelSetupFX settings;
    EXPECT_EQ(MessageOf([&] { settings.Setting(TSetting::hsHost); }),
              "THotelSetupFX.Setting: Error getting setting 'EMail_Host'\rHotelSetup-component is not active!");
    EXPECT_EQ(MessageOf([&] {
                  // An empty state is enough, because the expected message is about the inactive
                  // component and no write takes place.
                  settings.SetSetting(TSetting::hsHost, QStringLiteral("x"), QString(), QString(), TXState());
              }),
              "THotelSetupFX.SetSetting: Error writing setting 'EMail_Host'\rHotelSetup-component is not active!");

    // From here on the rows are in memory. The key of hsHost is EMail_Host while the row stores
    // email_host, so the next check depends on a lookup that ignores case.
    settings.Client()->Open();
    EXPECT_EQ(settings.Setting(TSetting::hsHost), "mail.local");
    EXPECT_EQ(settings.Setting(TSetting::hsNoOfStars), "3");
    // A null value and a missing row give the default.
    EXPECT_EQ(settings.Setting(TSetting::hsRealDeleteTransactionUserID),
              HotelSetupSettings[TSetting::hsRealDeleteTransactionUserID].Default);
    // HotelName has no row in the fixture, so the text comes from the default of the setting.
    EXPECT_EQ(settings.Setting(TSetting::hsHotelName), "Hotel");
    // The current row answers again.
    EXPECT_EQ(settings.Setting(TSetting::hsNoOfStars), "3");
    // The static GetSetting gives the same value for an existing row but an empty text for a
    // missing one, where the instance method above gave the default "Hotel". The two cannot be
    // exchanged for settings that may have no row.
    EXPECT_EQ(THotelSetupFX::GetSetting(TSetting::hsHost), "mail.local");
    EXPECT_EQ(THotelSetupFX::GetSetting(TSetting::hsHotelName), "");
}

TEST_F(HotelSetupObjectsTest, SettingFindsItsRowAmongRowsEqualWithoutCase)
{
    // Adds a second row whose key equals NoOfStars apart from case. Both rows hold "3", so the
    // test does not depend on which of them answers.
    m_database.Execute(QStringLiteral("INSERT INTO HotelSetup (HotelSetUpNumber, SearchKey, KeyValue) VALUES "
                                      "(5, 'NOOFSTARS', '3')"));
    THotelSetupFX settings;
    settings.Client()->Open();
    // Asks for a missing setting first, so that the following lookup has to succeed after a failed
    // one.
    EXPECT_EQ(settings.Setting(TSetting::hsHotelName), "Hotel");
    EXPECT_EQ(settings.Setting(TSetting::hsNoOfStars), "3");
    // The client is left on the search key index, the order that the lookups by key work in.
    EXPECT_EQ(settings.Client()->IndexName(), "bySearchKey");
}

TEST_F(HotelSetupObjectsTest, HotelsWithTheirOwnValueOne)
{
    // Hotel 3 gets the value "1", while hotels 1 and 2 have "4" and "5" for the same setting; the
    // selection looks for exactly "1", so hotel 3 remains.
    m_database.Execute(QStringLiteral("INSERT INTO HotelSetupValue (PK_ValueNumber, KeyValue) VALUES (12, '1')"));
    m_database.Execute(QStringLiteral("INSERT INTO HotelSetupValueXTab (HotelSetupNumber, CustomerNumber, "
                                      "FK_ValueNumber) VALUES (2, 3, 12)"));
    THotelSetupValueXTabFX hotels;
    // The key is given in lower case against the stored NoOfStars, so the comparison in the
    // database has to ignore case as well.
    hotels.SelectCustomerNumbersWithSettingEnabled(QStringLiteral("noofstars"));
    hotels.Client()->Open();
    EXPECT_EQ(Rows(*hotels.Client(), QStringLiteral("customernumber")), QStringList{"3"});
}

TEST_F(HotelSetupObjectsTest, SetSettingWritesTheRowAndMirrorsItInTheClient)
{
    THotelSetupFX settings;
    settings.Client()->Open();
    TXState state = TXState::Get(QStringLiteral("SetSetting"));
    // A setting without a row reads the rows again (which the default state reads as
    // committed) and inserts one; a setting with a row updates it.
    settings.SetSetting(TSetting::hsHotelName, QStringLiteral("Seaside"), QString(), QString(), state);
    // Taken directly after the insert, while the new row is the current one; the next SetSetting
    // moves to the row of hsHost. The insert is also done first because its reread sees committed
    // rows, and an uncommitted change of hsHost would be missing from them.
    const int32_t insertedNumber = settings.Properties()->HotelSetUpNumber();
    settings.SetSetting(TSetting::hsHost, QStringLiteral("smtp.example.org"), QStringLiteral("Host"),
                        QStringLiteral("text"), state);
    TXState::Drop(state, true);

    // Joins three columns into one text, so one comparison covers the value, the label and the
    // description. A null in one of them would make the whole result null and fail.
    EXPECT_EQ(Column(QStringLiteral("SELECT KeyValue || '/' || LabelName || '/' || TextValue FROM HotelSetup WHERE "
                                    "HotelSetUpNumber = 1")),
              QStringList{"smtp.example.org/Host/text"});
    const QStringList inserted =
        Column(QStringLiteral("SELECT HotelSetUpNumber FROM HotelSetup WHERE SearchKey = 'HotelName'"));
    // Guards the first() below, and also shows that exactly one row was inserted.
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(settings.Setting(TSetting::hsHost), "smtp.example.org");
    EXPECT_EQ(settings.Setting(TSetting::hsHotelName), "Seaside");
    // The client has to hold the number the database really gave the row, since later updates
    // address the row by it.
    EXPECT_EQ(insertedNumber, inserted.first().toInt());
    // The four fixture rows plus the inserted one; the update of hsHost adds none.
    EXPECT_EQ(settings.Client()->RecordCount(), 5);
}

TEST_F(HotelSetupObjectsTest, SecretValuesReachTheDriverMasked)
{
    // The passwords written here all begin with "pw ", so a single search of the trace finds a
    // leak from each of the four writes.
    THotelSetupFX settings;
    settings.Client()->Open();
    TXState state = TXState::Get(QStringLiteral("Secrets"));
    // An insert of a row, an update of one, and a hotel's own value appended and changed.
    settings.SetSetting(TSetting::hsCarResSOAPPassword, QStringLiteral("pw two"), QString(), QString(), state);
    settings.SetSetting(TSetting::hsPassword, QStringLiteral("pw one"), QString(), QString(), state);
    // The last argument marks the value as secret. These functions get a bare value without its
    // setting, so the caller has to say so.
    const int32_t number = THotelSetupValueFX::AppendValue(state, QStringLiteral("pw three"), true);
    EXPECT_TRUE(THotelSetupValueFX::EditValue(state, number, QStringLiteral("pw four"), true));
    // Not secret: as it is.
    THotelSetupValueFX::AppendValue(state, QStringLiteral("plain"));
    // The trace belongs to the connection of this state, so it is copied to texts before the state
    // is dropped.
    QStringList sent;
    for (const TraceEntry &entry : state->SQLConnection()->Trace().Entries())
        sent << entry.ToString();
    TXState::Drop(state, true);
    EXPECT_FALSE(sent.join(u'\n').contains(QStringLiteral("pw "))) << sent.join(u'\n').toStdString();
    // Shows that the trace does contain parameter values; without this, the check above would also
    // pass on an empty trace.
    EXPECT_TRUE(sent.join(u'\n').contains(QStringLiteral("'plain'")));
    // Stored in clear, as the suite's other programs read them.
    EXPECT_EQ(Column(QStringLiteral("SELECT KeyValue FROM HotelSetup WHERE SearchKey IN ('EMail_Password', "
                                    "'CarResSOAPPassword') ORDER BY HotelSetUpNumber")),
              (QStringList{"pw one", "pw two"}));
    // Masking concerns the trace alone: the client has to keep the real password, as reading the
    // setting would otherwise give the mask.
    EXPECT_EQ(settings.Setting(TSetting::hsPassword), "pw one");
}

TEST_F(HotelSetupObjectsTest, PageNamesLookOnlyForTheValueNamedAfterTheKey)
{
    // The key is matched with the enumeration name without its "hs", not with the search key.
    // EMail_Host is the search key of hsHost and finds no page, while "Host" finds the e-mail
    // page. Case does not matter, and an unknown or empty key gives tpnNotShown and false.
    const struct
    {
        const char *key;
        TTabPageName page;
        bool perHotel;
    } cases[] = {
        {"EMail_Host", TTabPageName::tpnNotShown, false},
        {"Host", TTabPageName::tpnEmail, false},
        {"RealDeleteTransactionUserID", TTabPageName::tpnCashier, false},
        {"realdeletetransactionuserid", TTabPageName::tpnCashier, false},
        {"NoOfStars", TTabPageName::tpnStatistic, true},
        {"NoSuchKey", TTabPageName::tpnNotShown, false},
        {"", TTabPageName::tpnNotShown, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(THotelSetupFX::GetPageName(QString::fromUtf8(c.key)), c.page) << c.key;
        EXPECT_EQ(THotelSetupFX::GetPerHotel(QString::fromUtf8(c.key)), c.perHotel) << c.key;
    }
}

TEST_F(HotelSetupObjectsTest, UpdatePageNameFillsPagesAndDeletesTheRowsOfATab)
{
    THotelSetupFX report;
    report.SelectForHotelSetupReport(false);
    // Set before the client is opened, because the report statement contains this parameter.
    report.ParamByName(QStringLiteral("SearchKey")).SetAsString(QString());
    TBasicClient &rows = *report.Client();
    rows.Open();
    ASSERT_EQ(rows.RecordCount(), 4);

    // The set names the pages whose rows are taken out of the client. PerHotel arrives from the
    // select as 0 in every row and is filled here, which is why NoOfStars changes to True.
    THotelSetupFX::UpdatePageName(&rows, TTabPageNameSet{TTabPageName::tpnNotShown, TTabPageName::tpnEmail});
    // email_host and EMail_Password are on no page of their own name; ordered by page.
    EXPECT_EQ(Rows(rows, QStringLiteral("SearchKey")), (QStringList{"RealDeleteTransactionUserID", "NoOfStars"}));
    EXPECT_EQ(Rows(rows, QStringLiteral("PageName")), (QStringList{"Cashier", "Statistic"}));
    EXPECT_EQ(Rows(rows, QStringLiteral("PerHotel")), (QStringList{"False", "True"}));
    // A data set left with its controls disabled would no longer refresh what is bound to it, so
    // the call has to end with them enabled.
    EXPECT_FALSE(rows.ControlsDisabled());
    // The table keeps its rows.
    EXPECT_EQ(Count(QStringLiteral("HotelSetup")), 4);

    // A second call works on the rows that are left: the one on the cashier page goes and
    // NoOfStars stays.
    THotelSetupFX::UpdatePageName(&rows, TTabPageNameSet{TTabPageName::tpnCashier});
    EXPECT_EQ(Rows(rows, QStringLiteral("SearchKey")), QStringList{"NoOfStars"});
}

// --- search and the defaults table -------------------------------------------------------------

TEST_F(HotelSetupObjectsTest, StoreDefaultValuesWritesEverySettingButTheFirstOnce)
{
    // A row that belongs to no setting, placed to show that storing replaces the contents of the
    // table instead of adding to them.
    m_database.Execute(QStringLiteral("INSERT INTO HotelSetup_DefaultValues (Number, SearchKey, DefaultValue) "
                                      "VALUES (99999, 'Stale', 'x')"));
    THotelSetup_DefaultValuesFX::StoreDefaultValues();
    // One row per setting except the first. The number changes with the settings enumeration, so
    // adding a setting means adapting it here and in the two checks below.
    EXPECT_EQ(Count(QStringLiteral("HotelSetup_DefaultValues")), 2137);
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM HotelSetup_DefaultValues WHERE SearchKey = 'Stale'")),
              QStringList{"0"});
    // Names without "hs", also for settings with a search key of their own.
    EXPECT_EQ(Column(QStringLiteral("SELECT SearchKey || '=' || DefaultValue FROM HotelSetup_DefaultValues WHERE "
                                    "Number IN (%1, %2, %3) ORDER BY Number")
                         .arg(static_cast<int>(TSetting::hsNoOfStars))
                         .arg(static_cast<int>(TSetting::hsHotelName))
                         .arg(static_cast<int>(TSetting::hsHost))),
              (QStringList{"NoOfStars=1", "HotelName=Hotel", "Host="}));
    // Number is the ordinal of the setting. It starts at 1 because the first setting, with ordinal
    // 0, is left out.
    EXPECT_EQ(Column(QStringLiteral("SELECT MIN(Number) || '-' || MAX(Number) FROM HotelSetup_DefaultValues")),
              QStringList{"1-2137"});

    // A table whose rows give the same text is left alone: a character moved from one
    // row's search key to its default stays where it is.
    const int hotelName = static_cast<int>(TSetting::hsHotelName);
    // HotelName with Hotel and HotelNam with eHotel both join to "HotelNameHotel". The table's
    // combined text therefore stays the same although two columns differ.
    m_database.Execute(QStringLiteral("UPDATE HotelSetup_DefaultValues SET SearchKey = 'HotelNam', DefaultValue = "
                                      "'eHotel' WHERE Number = %1")
                           .arg(hotelName));
    THotelSetup_DefaultValuesFX::StoreDefaultValues();
    // A rewrite would have restored "HotelName", so the changed key proves that the table was left
    // alone.
    EXPECT_EQ(Column(QStringLiteral("SELECT SearchKey FROM HotelSetup_DefaultValues WHERE Number = %1").arg(hotelName)),
              QStringList{"HotelNam"});
    EXPECT_EQ(Count(QStringLiteral("HotelSetup_DefaultValues")), 2137);
}

TEST_F(HotelSetupObjectsTest, SearchFindsRowsAndDefaultsOfSettingsWithoutRow)
{
    // The searches with true below read this table, so it has to be filled before them.
    THotelSetup_DefaultValuesFX::StoreDefaultValues();
    THotelSetupFX master;
    master.SelectForHotelSetupReport(false);
    master.ParamByName(QStringLiteral("SearchKey")).SetAsString(QString());
    TBasicClient &rows = *master.Client();
    rows.Open();

    // With false the defaults table is left out. The text matches inside a key and without regard
    // to case, so "ofstars" finds NoOfStars, and the page is filled in as well.
    THotelSetupFX::Search(rows, QStringLiteral("ofstars"), false);
    EXPECT_EQ(Rows(rows, QStringLiteral("HotelSetUpNumber")), QStringList{"2"});
    EXPECT_EQ(Rows(rows, QStringLiteral("PageName")), QStringList{"Statistic"});
    EXPECT_EQ(Rows(rows, QStringLiteral("KeyValue")), QStringList{"3"});

    // With the defaults: HotelName has no row, NoOfStars has one.
    THotelSetupFX::Search(rows, QStringLiteral("otelName"), true);
    // A default has no HotelSetup number, so its row carries the setting's ordinal plus 9000.
    // Together with user group -1 this tells it from a stored row.
    const int hotelName = static_cast<int>(TSetting::hsHotelName);
    QStringList found;
    for (rows.First(); !rows.Eof(); rows.Next())
        found << rows.FieldByName(QStringLiteral("SearchKey"))->AsString() + u'/'
                     + rows.FieldByName(QStringLiteral("HotelSetUpNumber"))->AsString() + u'/'
                     + rows.FieldByName(QStringLiteral("UserGroup"))->AsString() + u'/'
                     + rows.FieldByName(QStringLiteral("PageName"))->AsString();
    // Looks for one entry instead of comparing the whole list, because other settings may contain
    // the same text.
    EXPECT_TRUE(found.contains(QStringLiteral("HotelName/%1/-1/Name & Address").arg(hotelName + 9000)))
        << found.join(u';').toStdString();
    // All the other hits have to contain the search text too, in whichever part of the row it was
    // found.
    for (const QString &row : found)
        EXPECT_TRUE(row.contains(QStringLiteral("otelName"), Qt::CaseInsensitive)) << row.toStdString();

    // A default whose setting has a row (its key in other letters) is left out.
    m_database.Execute(QStringLiteral("UPDATE HotelSetup SET SearchKey = 'noofstars' WHERE HotelSetUpNumber = 2"));
    // Row 2 now has its key in lower case. If the match with the defaults depended on case,
    // NoOfStars would appear a second time as a default.
    THotelSetupFX::Search(rows, QStringLiteral("OfStars"), true);
    EXPECT_EQ(Rows(rows, QStringLiteral("HotelSetUpNumber")), QStringList{"2"});

    // The label or text of a row, and a text longer than 28 characters.
    m_database.Execute(QStringLiteral("UPDATE HotelSetup SET TextValue = 'the outgoing mail server of the whole "
                                      "house' WHERE HotelSetUpNumber = 1"));
    // The words occur in the description of row 1 and not in its key or label, so the hit proves
    // that the full length of the text is compared.
    THotelSetupFX::Search(rows, QStringLiteral("outgoing mail server of the whole house"), true);
    EXPECT_EQ(Rows(rows, QStringLiteral("HotelSetUpNumber")), QStringList{"1"});
    THotelSetupFX::Search(rows, QStringLiteral("Mail host"), false);
    EXPECT_EQ(Rows(rows, QStringLiteral("HotelSetUpNumber")), QStringList{"1"});
}

// --- lock and service registration --------------------------------------------------------------

TEST_F(HotelSetupObjectsTest, LockRunsInTheGivenStateAndKeepsNoStateAfterwards)
{
    TXState state = TXState::Get(QStringLiteral("Lock"));
    const qsizetype before = state->SQLConnection()->Trace().Entries().size();
    // With false the call succeeds without sending a statement, which the unchanged number of
    // trace entries shows.
    EXPECT_TRUE(THotelSetupFX::Lock(state, false, TSetting::hsHost));
    EXPECT_EQ(state->SQLConnection()->Trace().Entries().size(), before);

    // With true the row of the setting is read with update and row lock hints in the caller's
    // state, so a lock taken this way belongs to that transaction.
    EXPECT_TRUE(THotelSetupFX::Lock(state, true, TSetting::hsHost));
    const TraceEntry last = state->SQLConnection()->Trace().Last();
    EXPECT_TRUE(last.text.contains(QStringLiteral("UPDLOCK,ROWLOCK"))) << last.text.toStdString();
    ASSERT_EQ(last.parameters.size(), 1);
    EXPECT_EQ(last.parameters[0].Shown(), "'EMail_Host'");
    // The query is a shared component that is found by name and outlives the call. It must let go
    // of state and connection afterwards, or it would hold on to a state that its caller is about
    // to drop.
    auto *lock = dynamic_cast<THotelSetupFX *>(GetNexus()->FindComponent(THotelSetupFX::LockName));
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->State());
    EXPECT_EQ(lock->SQLConnection(), nullptr);
    TXState::Drop(state, true);

    // The next call moves the shared query to its own state.
    TXState other = TXState::Get(QStringLiteral("Lock2"));
    EXPECT_TRUE(THotelSetupFX::Lock(other, true, TSetting::hsNoOfStars));
    EXPECT_EQ(other->SQLConnection()->Trace().Last().parameters.value(0).Shown(), "'NoOfStars'");
    // The same object is found again, so the second call reused the shared query and did not
    // create another.
    EXPECT_EQ(GetNexus()->FindComponent(THotelSetupFX::LockName), lock);
    TXState::Drop(other, true);
}

TEST_F(HotelSetupObjectsTest, RegisterServiceRunningOnAndOff)
{
    const QString key = HotelSetupSettings[TSetting::hsWebupdateServiceSubscriber].SearchKey;
    const QString select = QStringLiteral("SELECT KeyValue FROM HotelSetup WHERE SearchKey = '%1'").arg(key);
    const QString host = QString::number(static_cast<int>(TSetting::hsHost));
    const QString stars = QString::number(static_cast<int>(TSetting::hsNoOfStars));
    // Each change gets a state of its own that is dropped at once, so that Column can read the
    // result between the steps.
    const auto run = [](bool AValue, TSetting ASetting) {
        TXState state = TXState::Get(QStringLiteral("Service"));
        THotelSetupFX::RegisterServiceRunning(state, AValue, ASetting);
        TXState::Drop(state, true);
    };
    // The setting keeps a comma-separated list of the ordinals of running services. Switching on
    // appends to it and switching off removes the entry with its comma: "host", then "host,stars",
    // then "stars".
    run(true, TSetting::hsHost);
    EXPECT_EQ(Column(select), QStringList{host});
    run(true, TSetting::hsNoOfStars);
    EXPECT_EQ(Column(select), QStringList{host + u',' + stars});
    run(false, TSetting::hsHost);
    EXPECT_EQ(Column(select), QStringList{stars});
    auto *proc = dynamic_cast<TExtStoredProc *>(GetNexus()->FindComponent(THotelSetupFX::ServiceName));
    ASSERT_NE(proc, nullptr);
    // Like the lock query, the shared procedure stays registered after the call and must not keep
    // the state.
    EXPECT_FALSE(proc->State());
}

// --- change log ------------------------------------------------------------------------------------

TEST_F(HotelSetupObjectsTest, ChangeLogWritesTheLineAndTheOldValue)
{
    TXState state = TXState::Get(QStringLiteral("Log"));
    // EMail_Host of the installation from its value to a host, and a hotel value without a
    // value before.
    const int32_t first =
        THotelSetupLogFX::LogChange(state, 1, QStringLiteral("smtp.example.org"), TSetting::hsHost, 0);
    // Hotel 3 has no value of its own for this setting, so the old value is logged as "N/A" and
    // not as the installation's "3".
    const int32_t second = THotelSetupLogFX::LogChange(state, 2, QStringLiteral("2"), TSetting::hsNoOfStars, 3);
    TXState::Drop(state, true);
    EXPECT_GT(first, 0);
    // The result is the number of the new log row; the later change has to get the higher one.
    EXPECT_GT(second, first);
    EXPECT_EQ(Column(QStringLiteral("SELECT Text FROM LogOrvanta ORDER BY LogNumber")),
              (QStringList{"Hotel-setting \"EMail_Host\" changed value from \"mail.local\" to \"smtp.example.org\"",
                           "Hotel-setting \"NoOfStars\" changed value from \"N/A\" to \"2\""}));
    // Each change also writes a row with setting, customer and old value, tied to the text row by
    // LogNumber; an installation-wide change has customer 0.
    EXPECT_EQ(Column(QStringLiteral("SELECT HotelSetupNumber || '/' || CustomerNumber || '/' || LogNumber || '/' || "
                                    "OldKeyValue FROM HotelSetupLog ORDER BY LogNumber")),
              (QStringList{QStringLiteral("1/0/%1/mail.local").arg(first), QStringLiteral("2/3/%1/N/A").arg(second)}));
    EXPECT_EQ(Column(QStringLiteral("SELECT DISTINCT UserIdNumber FROM LogOrvanta")), QStringList{"7"});

    // Stamped with the hotel system date.
    TLogOrvantaFX log;
    // The key is set before opening, so that the query reads this one log row.
    log.Properties()->SetLogNumber(first);
    log.Open();
    // The time of day is cut off, as the double supplies a date alone.
    EXPECT_EQ(std::trunc(log.Properties()->DateStamp().Value()), m_service.Date.Value());

    // The text of a value that was empty.
    EXPECT_EQ(THotelSetupLogFX::ChangeText(QStringLiteral("EMail_Host"), QString(), QStringLiteral("mail.example.org")),
              "Hotel-setting \"EMail_Host\" changed value from \"\" to \"mail.example.org\"");
}

TEST_F(HotelSetupObjectsTest, ChangeLogMasksSecretsInBothLogs)
{
    TXState state = TXState::Get(QStringLiteral("Secret"));
    // Old and new value both contain " secret", so one search finds either of them in the trace.
    THotelSetupLogFX::LogChange(state, 3, QStringLiteral("new secret"), TSetting::hsPassword, 0);
    // The number selects the row whose old value is read, while the setting supplies the name in
    // the text and decides about masking. That is why row 3 can serve for a second password
    // setting.
    THotelSetupLogFX::LogChange(state, 3, QStringLiteral("new secret"), TSetting::hsCarResSOAPPassword, 0);
    for (const TraceEntry &entry : state->SQLConnection()->Trace().Entries())
        EXPECT_FALSE(entry.ToString().contains(QStringLiteral(" secret"))) << entry.ToString().toStdString();
    TXState::Drop(state, true);
    EXPECT_EQ(Column(QStringLiteral("SELECT Text FROM LogOrvanta")),
              (QStringList{"Hotel-setting \"EMail_Password\" changed value from \"********\" to \"********\"",
                           "Hotel-setting \"CarResSOAPPassword\" changed value from \"********\" to \"********\""}));
    // The mask has eight characters for the ten of "old secret", so it does not give away the
    // length.
    EXPECT_EQ(Column(QStringLiteral("SELECT OldKeyValue FROM HotelSetupLog")), (QStringList{"********", "********"}));
    for (const QString &table : {QStringLiteral("LogOrvanta"), QStringLiteral("HotelSetupLog")})
        for (const QString &column : {QStringLiteral("Text"), QStringLiteral("OldKeyValue")}) {
            // Skips the pairs that do not exist: Text belongs to LogOrvanta and OldKeyValue to
            // HotelSetupLog. For LogOrvanta with OldKeyValue the sides are true and false, so the
            // pair is passed over.
            if ((table == "LogOrvanta") != (column == "Text"))
                continue;
            EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 LIKE '%secret%'").arg(table, column)),
                      QStringList{"0"});
        }
}

TEST_F(HotelSetupObjectsTest, ChangeLogWithoutALoggedInUser)
{
    TXState state = TXState::Get(QStringLiteral("Nobody"));
    m_login.State = TLoginState::lsNotLoggedIn;
    // Without a login nothing is logged and -1 takes the place of a log number; this is not
    // treated as an error.
    EXPECT_EQ(THotelSetupLogFX::LogChange(state, 1, QStringLiteral("x"), TSetting::hsHost, 0), -1);
    EXPECT_EQ(m_login.UserReads, 0);

    m_login.State = TLoginState::lsLoggedIn;
    // A login that claims to be active but has user number 0 or -1 is an error and throws, in
    // contrast to the case above.
    for (int32_t user : {0, -1}) {
        m_login.User = user;
        EXPECT_EQ(MessageOf([&] { THotelSetupLogFX::LogChange(state, 1, QStringLiteral("x"), TSetting::hsHost, 0); }),
                  "THotelSetupLogFX.Log: No user is logged in!");
    }
    TXState::Drop(state, true);
    // Although the state was dropped with true, both tables are empty, so neither the early return
    // nor the exceptions left a partial entry.
    EXPECT_EQ(Count(QStringLiteral("LogOrvanta")), 0);
    EXPECT_EQ(Count(QStringLiteral("HotelSetupLog")), 0);
}

TEST_F(HotelSetupObjectsTest, LogRowsOfTheirOwn)
{
    TXState state = TXState::Get(QStringLiteral("Rows"));
    // A setting number of -1 is skipped silently, so a caller without a setting row needs no check
    // of its own.
    THotelSetupLogFX::Log(state, -1, 0, 5, QStringLiteral("skipped"));
    THotelSetupLogFX::Log(state, 2, 1, 5, QStringLiteral("kept"));
    // Date and user are passed in directly here, so this call depends on neither of the doubles.
    const int32_t number = TLogOrvantaFX::Log(state, EncodeDate(2026, 1, 2), 3, QStringLiteral("text"));
    TXState::Drop(state, true);
    EXPECT_EQ(Column(QStringLiteral("SELECT OldKeyValue FROM HotelSetupLog")), QStringList{"kept"});
    EXPECT_EQ(Column(QStringLiteral("SELECT LogNumber || '/' || UserIdNumber || '/' || Text FROM LogOrvanta")),
              QStringList{QStringLiteral("%1/3/text").arg(number)});

    // Find in the view select.
    m_database.Execute(QStringLiteral("INSERT INTO ViewLog1 (FkOrvantaLog, FkViewLineId, ViewId) VALUES (%1, 44, 1)")
                           .arg(number));
    TLogOrvantaFX view;
    view.Select4ViewLog1();
    // The view joins ViewLog1 with the log, so the row is there only because the insert above uses
    // the log number returned earlier.
    view.Client()->Open();
    // Finds by the view line number 44, not by the log number, and makes the row current, so that
    // Properties gives its text. A line that is not in the view gives false.
    EXPECT_TRUE(view.Find(44));
    EXPECT_EQ(view.Properties()->Text(), "text");
    EXPECT_FALSE(view.Find(45));
}

} // namespace
