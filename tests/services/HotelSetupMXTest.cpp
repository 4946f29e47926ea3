/*
 * Drives the hotel settings through the THotelSetupTX facade, and in places the classes behind it,
 * against a real database, then compares the answers, the stored rows, the change logs and the
 * traced statements. Rows are mostly seeded with direct SQL, which the service does not notice, so
 * a test that seeds after a read has to clear the caches. Two levels are kept apart throughout:
 * cached values, and an in-memory copy of the installation-wide rows that belongs to the state
 * pool. Login, hotel list, setting defaults and log suppression are process-wide, so whatever a
 * test changes there has to be put back.
 */
#include "services/HotelSetupMX.h"

#include "business/CustomerFX.h"
#include "business/HotelList.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupKL.h"
#include "business/HotelSetupTX.h"
#include "business/HotelSetupValueFX.h"
#include "business/HotelSetup_DefaultValuesFX.h"
#include "business/LoginState.h"

#include "framework/Context.h"
#include "framework/MadExceptDebugHandler.h"

#include "platform/core/Clock.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/sql/StatementTrace.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// A login as the login service answers it.
class TTestLogin : public ILoginState
{
public:
    TLoginState LoginState() const override { return State; }
    int32_t UserIDNumber() override { return UserId; }

    // Public so that a test can change the login halfway. The fixture installs the address of this
    // object, so a new state or number counts from the next call on without installing it again.
    TLoginState State = TLoginState::lsLoggedIn;
    int32_t UserId = 17;
};

const QStringList SettingsTables = {
    "HotelSetup", "HotelSetupValue", "HotelSetupValueXTab", "HotelSetupLog", "LogOrvanta",
    "HotelSetup_DefaultValues", "System", "Customer", "Personel",
};

// The settings service on a real embedded database, with a user logged in and a hotel list of
// the hotels 101 and 102. Every test starts with an empty cache and no shared copy, and ends
// by freeing the shared components before the state pool goes.
class HotelSetupMXTest : public TestDatabaseFixture
{
protected:
    // The field definition has to come before CreateDataSet, and the records after it. Reset comes
    // last and clears whatever an earlier test in the same process left in the caches.
    HotelSetupMXTest() : TestDatabaseFixture(SettingsTables), m_hotelList(m_hotels)
    {
        m_hotels.FieldDefs().Add(QStringLiteral("CustomerNumber"), TFieldType::ftInteger);
        m_hotels.CreateDataSet();
        m_hotels.AppendRecord({101});
        m_hotels.AppendRecord({102});
        // The list installed before is kept, because the destructor puts it back and one test
        // walks it instead of the two hotels here.
        m_previousHotelList = SetHotelList(&m_hotelList);
        SetLoginState(&m_login);
        Reset();
    }
    // This body runs before the members are destroyed, so the process-wide login and hotel list no
    // longer point at m_login and m_hotelList when those go.
    ~HotelSetupMXTest() override
    {
        Reset();
        SetLoginState(nullptr);
        SetHotelList(m_previousHotelList);
    }

    static void Reset()
    {
        // A component that was never created is simply not found, and deleting the null pointer
        // does nothing, so Reset works both before and after a test.
        for (const QString &name : {THotelSetupMX::SharedName, THotelSetupFX::LockName, THotelSetupFX::ServiceName})
            delete GetNexus()->FindComponent(name);
        // False drops the cached values without reading the in-memory copy again; the copy itself
        // was freed by the loop above.
        THotelSetupMX::CacheClear(false);
        THotelSetupMX::SystemDateReload();
        SetHotelSetupLogSuppressed(false);
        TMadExceptDebugHandler::ClearRecordedReports();
    }

    // Shows the statements of the default state's connection. A test that works on a state of its
    // own has to read that state's trace instead.
    StatementTrace &Trace() { return TXState::GetDefaultState()->SQLConnection()->Trace(); }
    // Counts statements, not occurrences: an entry that holds the text twice still counts once.
    int Sent(const QString &APart)
    {
        int count = 0;
        for (const TraceEntry &entry : Trace().Entries())
            count += entry.text.contains(APart, Qt::CaseInsensitive) ? 1 : 0;
        return count;
    }

    // Writes straight to the table, past the service: nothing is logged and no cache learns of the
    // row.
    void Row(const QString &ASearchKey, const QString &AKeyValue)
    {
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('%1', '%2')")
                               .arg(ASearchKey, AKeyValue));
    }
    QStringList Logged() const
    {
        return m_database.Column(QStringLiteral("SELECT Text FROM LogOrvanta ORDER BY LogNumber"));
    }
    // One text for each change-log row, as customer, colon and old value: "101:4" means hotel 101
    // had 4 before. An installation-wide change carries customer -1.
    QStringList OldValues() const
    {
        return m_database.Column(
            QStringLiteral("SELECT CustomerNumber || ':' || OldKeyValue FROM HotelSetupLog ORDER BY LogNumber"));
    }
    // The inner join leaves out a link whose value row is gone. The transaction test relies on
    // this: once hotel 102's value row is deleted, only hotel 101 is listed.
    QStringList HotelValues() const
    {
        return m_database.Column(QStringLiteral(
            "SELECT X.CustomerNumber || '=' || V.KeyValue FROM HotelSetupValueXTab X "
            "JOIN HotelSetupValue V ON V.PK_ValueNumber = X.FK_ValueNumber ORDER BY X.CustomerNumber"));
    }

    TTestLogin m_login;
    // Declared before m_hotelList, which is constructed from it, so it is built first and
    // destroyed last.
    TClientDataSet m_hotels;
    TDataSetHotelList m_hotelList;
    IHotelList *m_previousHotelList = nullptr;
};

TEST_F(HotelSetupMXTest, TheServiceIsInstalledBehindTheFacade)
{
    Row("HotelName", "Seaside");
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName), "Seaside");
    // Hotel -1 asks for the installation-wide value, just as leaving the hotel out does.
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName, -1), "Seaside");
}

TEST_F(HotelSetupMXTest, AHotelWriteWithoutARowCreatesItWithTheDefaultUnloggedThenLogsNA)
{
    // Guards the numbers below: the row created and the answer for hotel 102 both come from this
    // default.
    ASSERT_EQ(HotelSetupSettings[TSetting::hsNoOfStars].Default, "1");
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "4", 101));
    // The installation-wide row gets the default 1, not the 4 written for hotel 101. The single
    // log line further down shows that creating this row was not logged.
    EXPECT_EQ(m_database.Column("SELECT SearchKey || '=' || KeyValue FROM HotelSetup"), QStringList({"NoOfStars=1"}));
    EXPECT_EQ(HotelValues(), QStringList({"101=4"}));
    EXPECT_EQ(Logged(), QStringList({"Hotel-setting \"NoOfStars\" changed value from \"N/A\" to \"4\""}));
    // "N/A" stands for a hotel that had no value row yet, which differs from an empty old value.
    EXPECT_EQ(OldValues(), QStringList({"101:N/A"}));

    // A second write edits the hotel's row and logs the old value.
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "5", 101));
    EXPECT_EQ(HotelValues(), QStringList({"101=5"}));
    EXPECT_EQ(OldValues(), QStringList({"101:N/A", "101:4"}));
    // Without this the next read could be answered from a cache and would prove nothing about the
    // tables.
    THotelSetupTX::CacheClear(true);
    EXPECT_EQ(THotelSetupTX::SettingInt(TSetting::hsNoOfStars, 101), 5);
    // Hotel 102 has no value of its own, so it gets the installation-wide 1.
    EXPECT_EQ(THotelSetupTX::SettingInt(TSetting::hsNoOfStars, 102), 1);
}

TEST_F(HotelSetupMXTest, HotelReadsAreCachedOneCustomerAtATime)
{
    THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "3", 101);
    THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "4", 102);
    // Drops what the two writes may have left cached, so that the count below starts from nothing.
    THotelSetupTX::CacheClear(false);
    Trace().Clear();
    const QString function = QStringLiteral("GetHotelSetupKeyValue");
    QStringList read;
    // The order makes the single-customer cache visible: 101 is queried, 102 is queried and
    // displaces it, the second 102 is a hit, and 101 has to be queried again. That makes three
    // statements for four reads.
    for (int32_t hotel : {101, 102, 102, 101})
        read << THotelSetupTX::Setting(TSetting::hsNoOfStars, hotel);
    EXPECT_EQ(read, QStringList({"3", "4", "4", "3"}));
    EXPECT_EQ(Sent(function), 3);

    // The installation-wide values come from the in-memory copy, read once.
    Row("HotelName", "Seaside");
    // The row was inserted behind the service's back, so the in-memory copy has to be read again
    // before it can show the name.
    THotelSetupTX::CacheClear(true);
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName), "Seaside");
    Trace().Clear();
    // None of these three reads may send a statement, not even the one for hsHost, which has no
    // row. Hotel 0 means the installation-wide value, here the default 1 stored by the first hotel
    // write.
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName), "Seaside");
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHost), "");
    EXPECT_EQ(THotelSetupTX::SettingInt(TSetting::hsNoOfStars, 0), 1);
    EXPECT_TRUE(Trace().Entries().isEmpty());
}

// A program that opens another database (a new state pool) reads and writes that database's
// settings: the in-memory copy and the values cached from it went with the old pool.
TEST_F(HotelSetupMXTest, TheInMemoryCopyGoesWithTheStatePool)
{
    Row("HotelName", "Seaside");
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName), "Seaside");
    ASSERT_NE(THotelSetupMX::Shared(), nullptr);

    TestDatabase other(SettingsTables);
    other.Execute("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('HotelName', 'Harbour')");
    // Deleting the pool takes the in-memory copy with it. The new finder is set before the next
    // setting is read, so the pool made for that read opens the other database.
    delete FindPool();
    GetStateCollection()->SetDbUserFileFinder(other.Finder());
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName), "Harbour");
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsHost, "mail.example"));
    EXPECT_EQ(other.Column("SELECT KeyValue FROM HotelSetup WHERE SearchKey = 'EMail_Host'"), QStringList{"mail.example"});
    // The first database must stay untouched; a write through a leftover connection would show up
    // here.
    EXPECT_TRUE(m_database.Column("SELECT KeyValue FROM HotelSetup WHERE SearchKey = 'EMail_Host'").isEmpty());
    // The current pool works on the local database, which is destroyed when this scope ends, so
    // the pool has to go first.
    delete FindPool();
}

TEST_F(HotelSetupMXTest, TheInMemoryCopyIsReadAgainOnlyByCacheClearWithReload)
{
    Row("HotelName", "Seaside");
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName), "Seaside");
    THotelSetupFX *shared = THotelSetupMX::Shared();
    // The copy is a component of the state pool, found there by name, and repeated calls to Shared
    // give the same instance.
    EXPECT_EQ(GetPool()->FindComponent("THotelSetupMX_FX"), shared);
    EXPECT_EQ(THotelSetupMX::Shared(), shared);

    // Changing the table directly separates the two levels. The first read answers from the cached
    // value, the read after CacheClear(false) from the in-memory copy, and only CacheClear(true)
    // brings "Harbour" from the table.
    m_database.Execute("UPDATE HotelSetup SET KeyValue = 'Harbour'");
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName), "Seaside") << "cached";
    THotelSetupTX::CacheClear(false);
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName), "Seaside") << "from the in-memory copy";
    THotelSetupTX::CacheClear(true);
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName), "Harbour");
}

// The same walk over the hotel list the customer records install: the shared hotel list.
TEST_F(HotelSetupMXTest, BreakOnFirstDiffDefaultWalksTheSharedHotelList)
{
    SetHotelList(m_previousHotelList);
    // Forgets the shared hotels when the test ends, even if it ends early, so that hotels 201 and
    // 202 do not reach a later test.
    struct ForgetSharedHotels
    {
        ~ForgetSharedHotels() { TCustomerFX::ResetSharedHotels(); }
    } forget;
    m_database.Execute(QStringLiteral("INSERT INTO Customer (CustomerNumber, HotelNumber, LASTNAME, CustomerTypeNumber) "
                                      "VALUES (201, 3, 'Cedar', 7), (202, 5, 'Birch', 7)"));
    // Any list read earlier is dropped, so that the walk sees the two customers just inserted.
    TCustomerFX::ResetSharedHotels();

    const TSetting setting = TSetting::hsNoOfStars;
    Row("NoOfStars", "1");
    const TSettingOptionSet differs{TSettingOption::shoBreakOnFirstDiffDefault};
    EXPECT_EQ(THotelSetupTX::Setting(setting, 0, differs), "1") << "no hotel differs";
    // Hotel 201 has no value of its own and so matches the default 1; the walk passes it and
    // answers the 4 of hotel 202.
    THotelSetupTX::SetSetting(setting, "4", 202);
    // The read above may have cached the installation-wide value, which would answer in place of
    // the walk.
    THotelSetupTX::CacheClear(true);
    EXPECT_EQ(THotelSetupTX::Setting(setting, 0, differs), "4");
}

TEST_F(HotelSetupMXTest, BreakOnFirstDiffDefaultAnswersTheFirstHotelThatDiffers)
{
    const TSetting setting = TSetting::hsNoOfStars;
    // The defaults table is process-wide, and other tests here count on "1", so it is restored on
    // every way out of the test.
    struct RestoreDefault
    {
        ~RestoreDefault() { HotelSetupSettings[TSetting::hsNoOfStars].Default = "1"; }
    } restore;
    HotelSetupSettings[setting].Default = "0";
    Row("NoOfStars", "0");
    // With default 0, hotel 101 falls back to the installation-wide 0 and does not differ. Hotel
    // 102 holds 1, so the walk answers 1.
    THotelSetupTX::SetSetting(setting, "1", 102);
    THotelSetupTX::CacheClear(true);
    // The list is put on its second record so that a walk that failed to return there would be
    // noticed.
    m_hotels.Last();
    const TSettingOptionSet differs{TSettingOption::shoBreakOnFirstDiffDefault};
    EXPECT_EQ(THotelSetupTX::Setting(setting, 0, differs), "1");
    EXPECT_EQ(m_hotels.RecNo(), 2) << "the list stays where it was";
    // A plain read ignores the hotels. It also caches the installation-wide 0, and the next read
    // with the option answers that instead of walking.
    EXPECT_EQ(THotelSetupTX::Setting(setting, 0), "0");
    // Now the installation-wide value is cached, and answers.
    EXPECT_EQ(THotelSetupTX::Setting(setting, 0, differs), "0");

    // Without a hotel list the walk names what is missing.
    THotelSetupTX::CacheClear(false);
    // The values were cleared just before, because a cached one would answer without needing the
    // list and no error would be raised.
    SetHotelList(nullptr);
    EXPECT_EQ(MessageOf([&] { THotelSetupTX::Setting(setting, 0, differs); }),
              "THotelSetupMX.GetSetting: The hotel list (TCustomerFX.SharedHotels) is not installed.");
}

TEST_F(HotelSetupMXTest, TheTravelAgentMasterWritesEveryHotelInOneTransaction)
{
    // Makes hotel 101 the master: a write for it is carried out for the hotels of the list, here
    // 101 and 102.
    Row("TravelAgentMasterHotel", "101");
    // A cursor away from the start shows both that the walk begins at hotel 101 anyway and that it
    // returns to record 2 afterwards.
    m_hotels.Last();
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "2", 101));
    EXPECT_EQ(HotelValues(), QStringList({"101=2", "102=2"}));
    EXPECT_EQ(m_hotels.RecNo(), 2);
    EXPECT_EQ(OldValues(), QStringList({"101:N/A", "102:N/A"}));

    // Hotel 102's link is broken (its value row is gone): its write fails, and nothing of the
    // first hotel's write stays either, log rows included.
    m_database.Execute("DELETE FROM HotelSetupValue WHERE PK_ValueNumber = "
                       "(SELECT FK_ValueNumber FROM HotelSetupValueXTab WHERE CustomerNumber = 102)");
    // Checks only that some error is raised, not its text. Hotel 101 is written first, so its 3 is
    // already in the transaction when hotel 102 fails.
    EXPECT_NE(MessageOf([] { THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "3", 101); }), "(no error)");
    // Hotel 101 is back at 2, which proves the rollback. Hotel 102 is absent because its value row
    // was deleted above.
    EXPECT_EQ(HotelValues(), QStringList({"101=2"}));
    EXPECT_EQ(OldValues(), QStringList({"101:N/A", "102:N/A"}));
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsNoOfStars, 101), "2") << "the cache forgot the rolled-back value";
}

TEST_F(HotelSetupMXTest, AnEmptyHotelListOnTheMasterRoadWritesNothing)
{
    Row("TravelAgentMasterHotel", "101");
    // With no hotel to walk, the write for the master reaches nobody and answers false.
    m_hotels.EmptyDataSet();
    EXPECT_FALSE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "2", 101));
    EXPECT_TRUE(HotelValues().isEmpty());
    // The one row is the seeded master setting, so the default row for NoOfStars was not created
    // either.
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM HotelSetup"), QStringList({"1"}));
}

TEST_F(HotelSetupMXTest, TheLogLineOfAChange)
{
    // The row exists with an empty value, so the log shows the old value as "" and not as "N/A".
    Row("EMail_Host", "");
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsHost, "smtp.example.org"));
    EXPECT_EQ(Logged(), QStringList({"Hotel-setting \"EMail_Host\" changed value from \"\" to \"smtp.example.org\""}));
    EXPECT_EQ(OldValues(), QStringList({"-1:"}));
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHost), "smtp.example.org");
}

TEST_F(HotelSetupMXTest, SecretsAreMaskedInBothLogsAndTheTrace)
{
    Row("EMail_Password", "old-secret");
    // The writes run on a state of their own, so its trace holds just the statements of this test.
    const TXState state = TXState::Get("Secrets");
    state->SQLConnection()->Trace().Clear();
    for (TSetting setting : {TSetting::hsPassword, TSetting::hsCarResSOAPPassword}) {
        EXPECT_TRUE(THotelSetupMX::SetSetting(state, setting, "new-secret", 0, "", ""));
        EXPECT_TRUE(THotelSetupMX::SetSetting(state, setting, "newer-secret", 101, "", ""));
    }
    EXPECT_TRUE(THotelSetupMX::SetSetting(state, TSetting::hsPassword, "newest-secret", 101, "", ""));
    // Taken before the state is dropped, since the trace is reached through the state's
    // connection.
    const QList<TraceEntry> entries = state->SQLConnection()->Trace().Entries();
    TXState::Drop(state, true);

    EXPECT_EQ(Logged().first(), "Hotel-setting \"EMail_Password\" changed value from \"********\" to \"********\"");
    // Two writes for each of the two settings, plus one more for hsPassword, make five lines. The
    // first write to a setting without a row counts as well.
    EXPECT_EQ(Logged().size(), 5);
    for (const QString &line : Logged() + OldValues())
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
    // No statement that reached the driver shows a secret: not the values written, nor the
    // change log's.
    EXPECT_FALSE(entries.isEmpty());
    for (const TraceEntry &entry : entries)
        EXPECT_FALSE(entry.ToString().contains("secret")) << entry.ToString().toStdString();
    // Stored in clear, for the suite's other programs.
    EXPECT_EQ(m_database.Column("SELECT KeyValue FROM HotelSetup WHERE SearchKey = 'EMail_Password'"),
              QStringList({"new-secret"}));
    // Both rows belong to hotel 101, and the query orders by hotel only, so their order is not
    // fixed. "newest-secret" replaced the first hotel value of hsPassword; the other row is that
    // of hsCarResSOAPPassword.
    QStringList hotelValues = HotelValues();
    hotelValues.sort();
    EXPECT_EQ(hotelValues, QStringList({"101=newer-secret", "101=newest-secret"}));
}

TEST_F(HotelSetupMXTest, NothingIsLoggedWhileSuppressedOrWithNobodyLoggedIn)
{
    // Suppression is tried first with a user logged in, so a missing log line can only come from
    // the switch.
    SetHotelSetupLogSuppressed(true);
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsHost, "a.example.org"));
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "2", 101));
    SetHotelSetupLogSuppressed(false);
    // The user number stays 17; the state alone turns logging off. The writes themselves still go
    // through, as the final 101=3 shows.
    m_login.State = TLoginState::lsNotLoggedIn;
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsHost, "b.example.org"));
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "3", 101));
    EXPECT_TRUE(Logged().isEmpty());
    EXPECT_TRUE(OldValues().isEmpty());
    EXPECT_EQ(HotelValues(), QStringList({"101=3"}));
}

TEST_F(HotelSetupMXTest, UserNumberZeroRaisesBeforeAnythingIsWritten)
{
    // The state still says logged in, so the change is due to be logged, and the log refuses user
    // number 0. Two cases follow: hsHost has a row to edit, while hsHotelName would need a new
    // one.
    m_login.UserId = 0;
    Row("EMail_Host", "old.example.org");
    EXPECT_EQ(MessageOf([] { THotelSetupTX::SetSetting(TSetting::hsHost, "new.example.org"); }),
              "THotelSetupLogFX.Log: No user is logged in!");
    EXPECT_EQ(MessageOf([] { THotelSetupTX::SetSetting(TSetting::hsHotelName, "Seaside"); }),
              "THotelSetupLogFX.Log: No user is logged in!");
    // Only the seeded row is left, with its old value: the refused edit and the refused insert
    // both left nothing behind.
    EXPECT_EQ(m_database.Column("SELECT SearchKey || '=' || KeyValue FROM HotelSetup"),
              QStringList({"EMail_Host=old.example.org"}));
    // Read without clearing the caches, so a refused value kept in memory would show up here.
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHost), "old.example.org");
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHotelName), HotelSetupSettings[TSetting::hsHotelName].Default);
}

TEST_F(HotelSetupMXTest, TheSettingsOfADuplicatePairShareTheirValue)
{
    // Reading first gives the empty answer a chance to be cached. The write through the other
    // constant must still be visible in the read that follows, with no cache cleared in between.
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsRealDeleteTransactionUserID), "");
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::haRealDeleteTransactionUserID, "17"));
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsRealDeleteTransactionUserID), "17");
    // One row for two constants: both lead to the same search key.
    EXPECT_EQ(m_database.Column("SELECT COUNT(*) FROM HotelSetup"), QStringList({"1"}));
}

TEST_F(HotelSetupMXTest, ASearchKeyStoredInAnotherCaseIsTheSetting)
{
    Row("email_host", "lower.example.org");
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHost), "lower.example.org");
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsHost, "upper.example.org"));
    // The write edits the row that is there and keeps its spelling; no second row appears in the
    // other case.
    EXPECT_EQ(m_database.Column("SELECT SearchKey || '=' || KeyValue FROM HotelSetup"),
              QStringList({"email_host=upper.example.org"}));
    QString value;
    // Hotel 101 has no value of its own, so the lookup answers the installation-wide one, also
    // across the difference in case.
    EXPECT_TRUE(THotelSetupValueFX::GetValueDom("EMail_Host", 101, value));
    EXPECT_EQ(value, "upper.example.org");
    const TXState state = TXState::Get("Lock");
    // Locking has to find the row under its other spelling too. It runs on its own state, which is
    // dropped straight afterwards.
    EXPECT_TRUE(THotelSetupFX::Lock(state, true, TSetting::hsHost));
    TXState::Drop(state, false);
}

TEST_F(HotelSetupMXTest, TheSystemDate)
{
    // Fixes the time at 18:30 on 1 May 2026 for this scope, so the fallback date and the local
    // time of day below are exact.
    TManualClock clock(QDateTime(QDate(2026, 5, 1), QTime(18, 30), QTimeZone::utc()));
    TScopedClock installed(clock);

    // No row: today without a time of day, and a silent report.
    EXPECT_EQ(THotelSetupTX::SystemDateGet(), EncodeDate(2026, 5, 1));
    ASSERT_EQ(TMadExceptDebugHandler::RecordedReports().size(), 1);
    EXPECT_TRUE(TMadExceptDebugHandler::RecordedReports().first().contains(
        "TBaseSystemFX.GetSystemDate: No SystemDate found in SYSTEM table!"));

    // An empty value gives 0 and is read again next time.
    m_database.Execute("INSERT INTO System (Number, SystemDate) VALUES (1, '')");
    THotelSetupTX::SystemDateReload();
    EXPECT_EQ(THotelSetupTX::SystemDateGet(), TDateTime(0));
    // No reload is needed before the next read, because the empty value was not kept. The date
    // read now is kept, so the following update stays unseen.
    m_database.Execute("UPDATE System SET SystemDate = '20260317'");
    EXPECT_EQ(THotelSetupTX::SystemDateGet(), EncodeDate(2026, 3, 17));
    m_database.Execute("UPDATE System SET SystemDate = '20260318'");
    EXPECT_EQ(THotelSetupTX::SystemDateGet(), EncodeDate(2026, 3, 17)) << "cached";
    // Joins the cached 17 March with the 18:30 of the installed clock.
    EXPECT_EQ(THotelSetupTX::SystemDateTimeLocalGet(), EncodeDateTime(2026, 3, 17, 18, 30, 0, 0));

    // The server's time of day on the hotel system date (creating a settings query forgets
    // the cached date).
    const TDateTime withTime = THotelSetupTX::SystemDateTimeGet();
    // The result is 18 March although the 17th was cached, because this call reads the date again.
    // Only the date is compared, since the time of day is the server's.
    EXPECT_EQ(DateOf(withTime), EncodeDate(2026, 3, 18));
}

TEST_F(HotelSetupMXTest, SearchFillsTheMasterWithTheSettingsFound)
{
    Row("EMail_Host", "smtp.example.org");
    Row("HotelName", "Seaside");
    THotelSetupMX service;
    TClientDataSet *master = service.MasterDataset();
    EXPECT_EQ(master->RecordCount(), 2);
    // The text matches inside the key and regardless of case: "mail_ho" is found in "EMail_Host"
    // but not in "HotelName".
    service.Search("mail_ho", false, false, false);
    ASSERT_EQ(master->RecordCount(), 1);
    EXPECT_EQ(master->FieldByName("SearchKey")->AsString(), "EMail_Host");
    EXPECT_EQ(master->FieldByName("PageName")->AsString(), "NotShown");
}

TEST_F(HotelSetupMXTest, SearchWithSearchKeysAddsTheDefaultsOfSettingsWithoutARow)
{
    // The search below takes the settings without a row from these stored defaults, so they have
    // to be written first.
    THotelSetup_DefaultValuesFX::StoreDefaultValues();
    Row("EMail_Host", "smtp.example.org");
    THotelSetupMX service;
    TClientDataSet *master = service.MasterDataset();
    service.Search("NoOfStar", true, false, false);
    ASSERT_EQ(master->RecordCount(), 1);
    EXPECT_EQ(master->FieldByName("SearchKey")->AsString(), "NoOfStars");
    // A line that comes from a default has no row number of its own and carries the setting's
    // ordinal plus 9000. Its value is empty and its user group is -1.
    EXPECT_EQ(master->FieldByName("HotelSetUpNumber")->AsInteger(), static_cast<int>(TSetting::hsNoOfStars) + 9000);
    EXPECT_EQ(master->FieldByName("KeyValue")->AsString(), "");
    EXPECT_EQ(master->FieldByName("UserGroup")->AsInteger(), -1);
    EXPECT_EQ(master->FieldByName("PageName")->AsString(), "Statistic");

    // A setting with a row is found as that row, not as its default.
    service.Search("HotelName", true, false, false);
    QStringList found;
    for (master->First(); !master->Eof(); master->Next())
        found << master->FieldByName("SearchKey")->AsString();
    // HotelName has no row in this test, so it comes from the defaults. Other keys may contain the
    // same text, hence the check for presence and not for a count.
    EXPECT_TRUE(found.contains("HotelName"));
    service.Search("EMail_Host", true, false, false);
    // Exactly one line: the stored default of EMail_Host is not added beside its row.
    ASSERT_EQ(master->RecordCount(), 1);
    EXPECT_EQ(master->FieldByName("KeyValue")->AsString(), "smtp.example.org");
}

TEST_F(HotelSetupMXTest, MovingInTheMasterFiltersDetailAndLog)
{
    // With both rows in place, each of the two writes below is an edit that leaves a change-log
    // row for the service to filter.
    Row("EMail_Host", "");
    Row("HotelName", "");
    THotelSetupTX::SetSetting(TSetting::hsHost, "a.example.org");
    THotelSetupTX::SetSetting(TSetting::hsHotelName, "Seaside");
    THotelSetupMX service;
    TClientDataSet *master = service.MasterDataset();
    TClientDataSet *detail = service.DetailDataset();
    TClientDataSet *log = service.HotelSetupLogDataSet();
    master->First();
    // Moves off the first record, so the filter has to follow the cursor and not just keep its
    // starting value.
    master->Next();
    const int32_t number = master->FieldByName("HotelSetUpNumber")->AsInteger();
    EXPECT_TRUE(log->Filtered());
    EXPECT_EQ(log->Filter(), QStringLiteral("HotelSetUpNumber=%1").arg(number));
    EXPECT_TRUE(detail->Filtered());
    // Moving about and filtering do not count as a change, so there is nothing to apply and
    // ApplyData answers false.
    EXPECT_FALSE(service.Modified());
    EXPECT_FALSE(service.ApplyData());
}

} // namespace
