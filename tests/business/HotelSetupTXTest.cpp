/*
 * Tests the static facade THotelSetupTX on top of a settings service that lives in memory. Reads
 * pass through the facade to the service and come back converted to the asked type; writes get a
 * state with an open transaction, which the facade commits or rolls back by the service's answer.
 * The service, the hotel list and the built-in defaults are global, so small scope objects install
 * them for one test and put them back. The fixture joins the service with a real LogOrvanta table,
 * which makes commits and rollbacks visible. The later tests cover the system date, the backup
 * path and the mail accounts.
 */
#include "business/HotelList.h"
#include "business/HotelSetupKL.h"
#include "business/HotelSetupTX.h"

#include "framework/Context.h"
#include "framework/DeploymentSettings.h"

#include "platform/core/Clock.h"
#include "platform/core/Conversions.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/data/ClientDataSet.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QPair>

namespace {

// A settings service that keeps its values in memory. Its writes leave a row in LogOrvanta in
// the state they are given, so that what the facade commits or rolls back shows in the
// database; it answers false for the hotel FailFor and raises for RaiseFor.
class TFakeSettingsService : public IHotelSetupService
{
public:
    // A pair of setting and customer that was not stored gives an empty string. There is no
    // fallback to customer 0 here, so a fallback seen in a test comes from the facade.
    QString GetSetting(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet) override
    {
        ++Reads;
        return Values.value({ASetting, ACustomerNumber});
    }
    // Logs the write first and only then raises or refuses, so that a failed write leaves a row in
    // the transaction for the rollback to remove.
    bool SetSetting(TXState AState, TSetting ASetting, const QString &AKeyValue, int32_t ACustomerNumber,
                    const QString &, const QString &) override
    {
        // The facade must have begun the transaction before it calls the service.
        EXPECT_TRUE(AState->InTransaction());
        States << AState->Title();
        Written << ACustomerNumber;
        LastText = AKeyValue;
        // The customer number goes into UserIdNumber, so that one log row tells both the text and
        // the hotel it was written for.
        AState->Execute(QStringLiteral("INSERT INTO LogOrvanta (Text, UserIdNumber) VALUES ('%1', %2)")
                            .arg(AKeyValue)
                            .arg(ACustomerNumber));
        if (ACustomerNumber == RaiseFor)
            throw Exception(QStringLiteral("write refused"));
        if (ACustomerNumber == FailFor)
            return false;
        // Reached on success only. The map does not take part in the transaction: when hotel 5
        // succeeds and hotel 7 fails, the value of 5 stays here although its log row is rolled
        // back. Tests of a rollback therefore look at the log.
        Values[{ASetting, ACustomerNumber}] = AKeyValue;
        return true;
    }
    void CacheClear(bool AReload) override { Calls << (AReload ? "CacheClear(true)" : "CacheClear(false)"); }
    TDateTime SystemDate() override { return Date; }
    // Half a day after midnight, thus 12:00 on the fixed date.
    TDateTime SystemDateTime() override { return Date + 0.5; }
    void SystemDateReload() override { Calls << "SystemDateReload"; }

    QMap<QPair<TSetting, int32_t>, QString> Values;
    QList<int32_t> Written;
    QStringList States;
    QStringList Calls;
    QString LastText;
    int Reads = 0;
    // Customer -100 is used by no test, so both failures are off until a test sets them.
    int32_t FailFor = -100;
    int32_t RaiseFor = -100;
    TDateTime Date = EncodeDate(2026, 3, 17);
};

// Installs a service for the life of the object. The destructor sets none instead of the previous
// one, so these scopes cannot be nested; the test of the missing service needs this empty state.
class ScopedSettingsService
{
public:
    explicit ScopedSettingsService(IHotelSetupService *AService) { THotelSetupTX::SetService(AService); }
    ~ScopedSettingsService() { THotelSetupTX::SetService(nullptr); }
};

// Replaces a setting's built-in default for one test.
class ScopedDefault
{
public:
    // The old default is saved in the initializer list, before the body overwrites it.
    // HotelSetupSettings is shared by the whole process, so a default left behind would change
    // later tests.
    ScopedDefault(TSetting ASetting, const QString &ADefault)
        : FSetting(ASetting), FOld(HotelSetupSettings[ASetting].Default)
    {
        HotelSetupSettings[ASetting].Default = ADefault;
    }
    ~ScopedDefault() { HotelSetupSettings[FSetting].Default = FOld; }

private:
    TSetting FSetting;
    QString FOld;
};

// A hotel list of the given customer numbers, installed for one test.
class TestHotels
{
public:
    // FDataSet is declared before FList, whose constructor takes it. The fields must be defined
    // before CreateDataSet, and the rows follow after it. The list is installed last, when it is
    // complete.
    explicit TestHotels(const QList<int32_t> &ACustomerNumbers) : FList(FDataSet)
    {
        FDataSet.FieldDefs().Add(QStringLiteral("CustomerNumber"), TFieldType::ftInteger);
        FDataSet.CreateDataSet();
        for (int32_t number : ACustomerNumbers)
            FDataSet.AppendRecord({number});
        FPrevious = SetHotelList(&FList);
    }
    // Runs before the members are destroyed, so the global pointer no longer refers to FList when
    // that goes away.
    ~TestHotels() { SetHotelList(FPrevious); }

    // Lets a test place the cursor before a write and check afterwards that it was put back.
    TClientDataSet &DataSet() { return FDataSet; }

private:
    TClientDataSet FDataSet;
    TDataSetHotelList FList;
    IHotelList *FPrevious = nullptr;
};

// The order of the members matters: m_service is built before m_installed takes its address, and
// it is destroyed after m_installed has withdrawn it.
class HotelSetupTXTest : public TestDatabaseFixture
{
protected:
    HotelSetupTXTest() : TestDatabaseFixture({QStringLiteral("LogOrvanta")}), m_installed(&m_service) {}

    // Gives the log in the order of writing as text/customer, for example 3/5 for the value 3
    // written for hotel 5.
    QStringList Logged() const
    {
        return m_database.Column(QStringLiteral("SELECT Text || '/' || UserIdNumber FROM LogOrvanta ORDER BY LogNumber"));
    }

    TFakeSettingsService m_service;
    ScopedSettingsService m_installed;
};

// A plain TEST without the fixture, so that no service is installed. Each message names the method
// that was called, which is why three different entries are tried.
TEST(HotelSetupTXService, EveryOperationRaisesUntilTheServiceIsInstalled)
{
    EXPECT_EQ(MessageOf([] { THotelSetupTX::SettingBool(TSetting::hsHost); }),
              "THotelSetupTX.SettingBool: The hotel settings service (THotelSetupMX) is not installed.");
    EXPECT_EQ(MessageOf([] { THotelSetupTX::SetSetting(TSetting::hsHost, "x"); }),
              "THotelSetupTX.SetSetting: The hotel settings service (THotelSetupMX) is not installed.");
    EXPECT_EQ(MessageOf([] { THotelSetupTX::CacheClear(false); }),
              "THotelSetupTX.CacheClear: The hotel settings service (THotelSetupMX) is not installed.");
}

// Runs the typed reads over stored texts that do and do not convert. A Boolean, integer or float
// that cannot be read takes the built-in default, and then false or 0; times and dates go straight
// to 0.
TEST_F(HotelSetupTXTest, TypedReadsFallBackToTheDefaultAndNeverRaise)
{
    // Taken from the current format settings, so that the float texts are valid whether the
    // separator is a point or a comma.
    const QString sep = FormatSettings().DecimalSeparator;
    // Every read returns text, which lets one table hold results of different types.
    struct Case
    {
        const char *name;
        QString stored;
        QString builtIn;
        std::function<QString()> read;
        QString expected;
    };
    const TSetting s = TSetting::hsNoOfStars;
    // Times compare as fractions of a day: 06:00 is 6 / 24 = 0.25. For the integers, x with the
    // default -1 gives -1, and x with the default y gives 0, since neither text is a number.
    const Case cases[] = {
        {"bool: no Boolean, default 1", "abc", "1", [&] { return BoolToStr(THotelSetupTX::SettingBool(s)); }, BoolToStr(true)},
        {"bool: no Boolean, default empty", "abc", "", [&] { return BoolToStr(THotelSetupTX::SettingBool(s)); }, BoolToStr(false)},
        {"bool: True in any case", "tRUE", "0", [&] { return BoolToStr(THotelSetupTX::SettingBool(s)); }, BoolToStr(true)},
        {"bool: a number but 0", "2", "0", [&] { return BoolToStr(THotelSetupTX::SettingBool(s)); }, BoolToStr(true)},
        {"int: the text", "-12", "7", [&] { return IntToStr(THotelSetupTX::SettingInt(s)); }, "-12"},
        {"int: no number, the default", "x", "-1", [&] { return IntToStr(THotelSetupTX::SettingInt(s)); }, "-1"},
        {"int: neither, 0", "x", "y", [&] { return IntToStr(THotelSetupTX::SettingInt(s)); }, "0"},
        {"float: the text", "2" + sep + "5", "1", [&] { return FloatToStr(THotelSetupTX::SettingFloat(s)); }, "2" + sep + "5"},
        {"float: the default", "", "0" + sep + "25", [&] { return FloatToStr(THotelSetupTX::SettingFloat(s)); }, "0" + sep + "25"},
        {"time: no time gives 0, not the default", "25:99", "08:00",
         [&] { return FloatToStr(THotelSetupTX::SettingTime(s).Value()); }, "0"},
        {"time: hh:nn", "06:00", "", [&] { return FloatToStr(THotelSetupTX::SettingTime(s).Value()); }, "0" + sep + "25"},
        {"date and time: empty", "", "20260101", [&] { return FloatToStr(THotelSetupTX::SettingDateTime(s).Value()); }, "0"},
        {"date and time: no date", "abc", "", [&] { return FloatToStr(THotelSetupTX::SettingDateTime(s).Value()); }, "0"},
        {"yyyymmdd", "20260317", "", [&] { return FloatToStr(THotelSetupTX::SettingDateTimeYYYYMMDD(s).Value()); },
         FloatToStr(EncodeDate(2026, 3, 17).Value())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one round of the loop, so each case starts from the real default again.
        ScopedDefault builtIn(s, c.builtIn);
        // The reads name no customer and end at the value stored for customer 0.
        m_service.Values[{s, 0}] = c.stored;
        EXPECT_EQ(c.read(), c.expected);
    }
}

// Customer -1 is turned into 0 before the service is asked. Customer 3 is passed on as it is, and
// its missing value stays empty although customer 0 has one.
TEST_F(HotelSetupTXTest, ReadsForCustomerMinusOneReadTheInstallationWideValue)
{
    m_service.Values[{TSetting::hsHost, 0}] = "mail.example.org";
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHost, -1), "mail.example.org");
    EXPECT_EQ(THotelSetupTX::Setting(TSetting::hsHost, 3), "");
}

TEST_F(HotelSetupTXTest, TypedWritesStoreTheirText)
{
    const QString sep = FormatSettings().DecimalSeparator;
    // The 59 seconds show that SetSettingTime cuts them off: rounding would give 14:06, not 14:05.
    const TDateTime moment = EncodeDateTime(2026, 3, 17, 14, 5, 59, 0);
    struct Case
    {
        const char *name;
        std::function<bool()> write;
        QString stored;
    };
    const TSetting s = TSetting::hsNoOfStars;
    // The expected date and time text is built from the same format settings the write uses, since
    // its form depends on them; the yyyymmdd text is fixed.
    const Case cases[] = {
        {"true", [&] { return THotelSetupTX::SetSettingBool(s, true); }, "1"},
        {"false", [&] { return THotelSetupTX::SetSettingBool(s, false); }, "0"},
        {"integer", [&] { return THotelSetupTX::SetSettingInt(s, -42); }, "-42"},
        {"time without seconds", [&] { return THotelSetupTX::SetSettingTime(s, moment); }, "14:05"},
        {"float", [&] { return THotelSetupTX::SetSettingFloat(s, 2.5); }, "2" + sep + "5"},
        {"yyyymmdd", [&] { return THotelSetupTX::SetSettingDateTimeYYYYMMDD(s, moment); }, "20260317"},
        {"date and time", [&] { return THotelSetupTX::SetSettingDateTime(s, moment); },
         FormatDateTime(FormatSettings().ShortDateFormat + " " + FormatSettings().LongTimeFormat, moment)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.write());
        EXPECT_EQ(m_service.LastText, c.stored);
    }
    // The first case was a SetSettingBool, yet its state has the title of SetSetting: the typed
    // writes all pass through that one method and its transaction.
    EXPECT_EQ(m_service.States.first(), "THotelSetupTX.SetSetting");
}

// Tries the three outcomes of a write: accepted, refused with false, and raised. Only the first
// may leave its log row, and the exception must reach the caller after the rollback.
TEST_F(HotelSetupTXTest, AWriteIsCommittedOnlyWhenItSucceeds)
{
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsHost, "kept", 0));
    m_service.FailFor = 0;
    EXPECT_FALSE(THotelSetupTX::SetSetting(TSetting::hsHost, "refused", 0));
    // Customer 4 is used because FailFor is still 0 at this point.
    m_service.RaiseFor = 4;
    EXPECT_EQ(MessageOf([] { THotelSetupTX::SetSetting(TSetting::hsHost, "raised", 4); }), "write refused");
    EXPECT_EQ(Logged(), QStringList({"kept/0"}));
    // Each rollback makes the service forget what it cached of the writes.
    EXPECT_EQ(m_service.Calls, QStringList({"CacheClear(true)", "CacheClear(true)"}));
}

// A write for the hotel named by hsTravelAgentMasterHotel is repeated for each hotel of the list,
// in one go and in list order.
TEST_F(HotelSetupTXTest, TheTravelAgentMasterWritesEveryHotelAndKeepsTheListPosition)
{
    // The number of the master hotel is itself a setting, read for customer 0.
    m_service.Values[{TSetting::hsTravelAgentMasterHotel, 0}] = "5";
    TestHotels hotels({5, 7});
    // Puts the cursor on record 2, away from where a walk over the list begins, so that the
    // position checked below must have been restored or kept.
    hotels.DataSet().Last();

    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "3", 5));
    EXPECT_EQ(m_service.Written, QList<int32_t>({5, 7}));
    EXPECT_EQ(hotels.DataSet().RecNo(), 2);
    EXPECT_EQ(Logged(), QStringList({"3/5", "3/7"}));

    // Another hotel than the master writes its own value only.
    m_service.Written.clear();
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "4", 7));
    EXPECT_EQ(m_service.Written, QList<int32_t>({7}));
}

// Hotel 5 has already been logged when hotel 7 refuses, so an empty log proves that the hotels
// share one transaction.
TEST_F(HotelSetupTXTest, AFailingHotelOnTheMasterRoadRollsBackEveryHotel)
{
    m_service.Values[{TSetting::hsTravelAgentMasterHotel, 0}] = "5";
    TestHotels hotels({5, 7, 9});
    // The cursor starts on record 1 here, while the walk breaks off on a later one; both failures
    // below must bring it back.
    hotels.DataSet().First();
    m_service.FailFor = 7;
    EXPECT_FALSE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "3", 5));
    EXPECT_EQ(m_service.Written, QList<int32_t>({5, 7})) << "stops at the first failure";
    EXPECT_EQ(hotels.DataSet().RecNo(), 1);
    EXPECT_EQ(Logged(), QStringList());

    // With the refusal switched off, the walk gets past 7 and meets the exception at 9. Two hotels
    // are then logged and have to be rolled back.
    m_service.FailFor = -100;
    m_service.RaiseFor = 9;
    m_service.Written.clear();
    EXPECT_EQ(MessageOf([] { THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "3", 5); }), "write refused");
    EXPECT_EQ(m_service.Written, QList<int32_t>({5, 7, 9}));
    EXPECT_EQ(hotels.DataSet().RecNo(), 1);
    EXPECT_EQ(Logged(), QStringList());
}

// The master setting is 0 and so equals the customer written. The equality alone would send the
// value to hotels 5 and 7; customer 0 has to be excluded first.
TEST_F(HotelSetupTXTest, CustomerZeroNeverTakesTheMasterRoad)
{
    m_service.Values[{TSetting::hsTravelAgentMasterHotel, 0}] = "0";
    TestHotels hotels({5, 7});
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "3", 0));
    EXPECT_EQ(m_service.Written, QList<int32_t>({0}));
}

// With no hotel to write, no write fails either; the result must still be false, so that the
// caller does not take the value as stored.
TEST_F(HotelSetupTXTest, AnEmptyHotelListOnTheMasterRoadGivesFalseAndARollback)
{
    m_service.Values[{TSetting::hsTravelAgentMasterHotel, 0}] = "5";
    TestHotels hotels({});
    EXPECT_FALSE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "3", 5));
    EXPECT_TRUE(m_service.Written.isEmpty());
}

TEST_F(HotelSetupTXTest, TheMasterRoadRaisesUntilTheHotelListIsInstalled)
{
    m_service.Values[{TSetting::hsTravelAgentMasterHotel, 0}] = "5";
    // SetHotelList returns the list that was installed, which is kept so that it can be put back
    // once the message has been checked.
    IHotelList *installed = SetHotelList(nullptr);
    EXPECT_EQ(MessageOf([] { THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "3", 5); }),
              "THotelSetupTX.SetSetting: The hotel list (TCustomerFX.SharedHotels) is not installed.");
    SetHotelList(installed);
    // The state was given back: the next write gets one.
    EXPECT_TRUE(THotelSetupTX::SetSetting(TSetting::hsNoOfStars, "3", 6));
}

// The clock is set to another day, 1 May at 18:00, to tell its part from the service's, 17 March
// at 12:00.
TEST_F(HotelSetupTXTest, TheSystemDateAndTheCache)
{
    TManualClock clock(QDateTime(QDate(2026, 5, 1), QTime(18, 0), QTimeZone::utc()));
    TScopedClock installed(clock);
    EXPECT_EQ(THotelSetupTX::SystemDateGet(), EncodeDate(2026, 3, 17));
    EXPECT_EQ(THotelSetupTX::SystemDateTimeGet(), EncodeDateTime(2026, 3, 17, 12, 0, 0, 0));
    // Joins both sources: the date comes from the service, the time of day from the clock, which
    // gives 17 March 18:00.
    EXPECT_EQ(THotelSetupTX::SystemDateTimeLocalGet(), EncodeDateTime(2026, 3, 17, 18, 0, 0, 0));
    THotelSetupTX::SystemDateReload();
    THotelSetupTX::CacheClear(true);
    THotelSetupTX::CacheClear(false);
    // One direct reload and two from CacheClear, which reloads the system date after clearing,
    // whatever its argument is.
    EXPECT_EQ(m_service.Calls, QStringList({"SystemDateReload", "CacheClear(true)", "SystemDateReload",
                                            "CacheClear(false)", "SystemDateReload"}));
}

// Walks through the sources of the path in their order: the setting wins, then a hosted
// installation takes its share from the deployment file, and otherwise the path is empty.
TEST_F(HotelSetupTXTest, TheFileBackupPath)
{
    TempDir etc;
    struct Case
    {
        const char *name;
        QString setting;
        QByteArray deployment;
        QString expected;
    };
    const QString noShare = QStringLiteral("TDeploymentSettings.Value: ");
    // The second case shows that a share alone is not enough without HostingServers. In the last
    // one the server stands in both lists and the NO share is taken. A path from a share gets
    // \Hotel appended, while the setting is returned unchanged.
    const Case cases[] = {
        {"the setting", "/srv/backup", "HostingServers=SRV1\nHostingBackupShare=\\\\FS1\\Backup\n", "/srv/backup"},
        {"not hosted", "", "HostingBackupShare=\\\\FS1\\Backup\n", ""},
        {"hosted: the first share", "", "HostingServers=SRV1\nHostingBackupShare=\\\\FS1\\Backup\nHostingBackupShareNO=\\\\FS2\\B\n",
         "\\\\FS1\\Backup\\Hotel"},
        {"hosted at the second site: the second share", "",
         "HostingServers=SRV1\nHostingServersNO=SRV1\nHostingBackupShare=\\\\FS1\\Backup\nHostingBackupShareNO=\\\\FS2\\B\n",
         "\\\\FS2\\B\\Hotel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the file anew for each case and points the environment variable to it for that
        // round only.
        const ScopedEnv deployment("ORVANTA_DEPLOYMENT_FILE",
                                   etc.writePrivateFile("deployment.ini", "[Deployment]\n" + c.deployment).toLocal8Bit());
        m_service.Values[{TSetting::hsFileBackUpPath, 0}] = c.setting;
        EXPECT_EQ(THotelSetupTX::GetFileBackupPath(), c.expected);
    }

    // Hosted, but without a share, and the setting is still empty from the last case. This must
    // raise, and the message has to name both the missing key and the file to correct.
    const ScopedEnv deployment("ORVANTA_DEPLOYMENT_FILE",
                               etc.writePrivateFile("deployment.ini", "[Deployment]\nHostingServers=SRV1\n").toLocal8Bit());
    const QString message = MessageOf([] { THotelSetupTX::GetFileBackupPath(); });
    EXPECT_TRUE(message.contains("HostingBackupShare")) << message.toStdString();
    EXPECT_TRUE(message.contains("deployment.ini")) << message.toStdString();
}

// Repeated calls give the same object, which belongs to the Nexus and not to the caller.
TEST_F(HotelSetupTXTest, MailServerAuthIsOneComponentOfTheNexus)
{
    TMailServer *server = THotelSetupTX::MailServerAuth();
    EXPECT_EQ(THotelSetupTX::MailServerAuth(), server);
    EXPECT_EQ(server->Owner(), GetNexus());
    EXPECT_EQ(server->Name(), "THotelSetupTX_MailServerAuth");
    delete server;
}

// Each TMailServer keeps what it read first, so changed settings show only in a new object. The
// unattended account is used when it has a host; without one, the interactive account takes its
// place.
TEST_F(HotelSetupTXTest, TheMailAccountsAreReadOnce)
{
    auto set = [this](TSetting ASetting, const QString &AValue) { m_service.Values[{ASetting, 0}] = AValue; };
    set(TSetting::hsHost, "smtp.example.org");
    set(TSetting::hsAuthentication, "1");
    set(TSetting::hsUserId, "front");
    set(TSetting::hsPassword, "pw");
    set(TSetting::hsEMailTLS, "2");
    set(TSetting::hsEMailUseEHLO, "1");
    set(TSetting::hsEmailUseSASL, "0");
    set(TSetting::hsEmailFrom, "Front desk");

    TMailServer interactive;
    EXPECT_EQ(interactive.NoGui().Host, "smtp.example.org") << "no unattended host: the interactive account";
    set(TSetting::hsHost, "other.example.org");
    set(TSetting::hsHostNonGUI, "batch.example.org");
    // Both hosts have changed since the first call, yet the same object still answers with
    // smtp.example.org.
    const TMailServerAuth again = interactive.NoGui();
    EXPECT_EQ(again.Host, "smtp.example.org") << "both stay as first read";
    EXPECT_TRUE(again.UseAuthentication);
    EXPECT_EQ(again.UserId, "front");
    EXPECT_EQ(again.Password, "pw");
    EXPECT_EQ(again.FromName, "Front desk");
    EXPECT_EQ(again.ClientTlsMode, 2);
    EXPECT_TRUE(again.UseEHLO);
    EXPECT_FALSE(again.UseSASL);

    set(TSetting::hsUserIdNonGUI, "batch");
    set(TSetting::hsEMailTLSNonGUI, "1");
    // A new object reads the settings as they are now and finds an unattended host.
    TMailServer unattended;
    const TMailServerAuth noGui = unattended.NoGui();
    EXPECT_EQ(noGui.Host, "batch.example.org");
    EXPECT_EQ(noGui.UserId, "batch");
    EXPECT_EQ(noGui.ClientTlsMode, 1);
    // The unattended account is taken as a whole: its empty sender name is not filled with Front
    // desk from the interactive one.
    EXPECT_EQ(noGui.FromName, "");
    // Gui reads the interactive account here for the first time in this object, so it shows the
    // changed host.
    EXPECT_EQ(unattended.Gui().Host, "other.example.org");
}

} // namespace
