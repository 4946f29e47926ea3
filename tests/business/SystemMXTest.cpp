#include "business/HotelSetupTX.h"
#include "business/SystemMX.h"

#include "framework/DbAdaptDBX.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"

#include "platform/core/Exception.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/recording/RecordingConnection.h"
#include "platform/sql/sqlite/SqliteFaults.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A settings service that answers hsInstancePerDatabase as told and refuses everything else.
class TInstanceSettings : public IHotelSetupService
{
public:
    QString GetSetting(TSetting ASetting, int32_t, TSettingOptionSet) override
    {
        EXPECT_EQ(ASetting, TSetting::hsInstancePerDatabase);
        ++Reads;
        return PerDatabase ? QStringLiteral("1") : QStringLiteral("0");
    }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        throw Exception(QStringLiteral("not expected"));
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { throw Exception(QStringLiteral("not expected")); }
    TDateTime SystemDateTime() override { throw Exception(QStringLiteral("not expected")); }
    void SystemDateReload() override {}

    bool PerDatabase = false;
    int Reads = 0;
};

// The settings double installed for one test.
class InstanceSettingsFixture
{
protected:
    InstanceSettingsFixture() { THotelSetupTX::SetService(&m_settings); }
    ~InstanceSettingsFixture() { THotelSetupTX::SetService(nullptr); }

    TInstanceSettings m_settings;
};

// The default state on the recording driver, whose database has the id 7.
class SystemMXRecordingTest : public ::testing::Test, protected InstanceSettingsFixture
{
protected:
    SystemMXRecordingTest()
    {
        TSqlDrivers::Register(QStringLiteral("Recording"), [this](const TStrings &) {
            auto connection = std::make_unique<RecordingConnection>();
            connection->On(QStringLiteral("db_id()")).Returns({{QStringLiteral("Id"), TFieldType::ftInteger}}, {{7}});
            m_connection = connection.get();
            return connection;
        });
        m_dir.writePrivateFile(QStringLiteral("UserId.Sys"),
                               "[Database]\nServerName=SRV1\nDatabaseName=Hotel\nDriver=Recording\nPassWord=none\n");
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(m_dir.path(), QString(), QString()));
    }
    ~SystemMXRecordingTest() override
    {
        delete FindPool();
        TSqlDrivers::Unregister(QStringLiteral("Recording"));
    }

    // The statements that asked for the database's id.
    int IdReads() const { return m_connection ? m_connection->Texts().filter(QStringLiteral("db_id()")).size() : 0; }

    TempDir m_dir;
    RecordingConnection *m_connection = nullptr;
};

TEST_F(SystemMXRecordingTest, ModuleIdentifiers)
{
    const QString none;
    const QString kestrane = QStringLiteral("{B80636C3-7D31-48DD-A0DE-ACE5B105E13E}");
    const QString cashier = QStringLiteral("{5A0CF161-D352-11D5-BF40-0050BA1269C9}");
    struct Case {
        TProgramPart part;
        bool perDatabase;
        QString expected;
    };
    const Case cases[] = {
        {TProgramPart::ppKestrane, false, kestrane},
        {TProgramPart::ppKestrane, true, "__7__" + kestrane},
        {TProgramPart::ppCashier, true, "__7__" + cashier},
        {TProgramPart::ppCashier, false, cashier},
        {TProgramPart::ppImport, false, none},
        {TProgramPart::ppImport, true, QStringLiteral("__7__")},
        {TProgramPart::ppMarketing, false, QStringLiteral("{CD68051F-C111-426E-9953-96A14EABFB96}")},
        {TProgramPart::ppReception, false, QStringLiteral("{E40A0C6B-181A-4963-8B69-F4B34B0FC004}")},
        {TProgramPart::ppHotelSetup, false, QStringLiteral("{A11CEA09-F94B-43D8-869B-529A1FA70C6D}")},
        {TProgramPart::ppManagement, false, QStringLiteral("{7A5DDD52-B9D2-4827-AB8F-96A47E61F564}")},
        {TProgramPart::ppReports, false, QStringLiteral("{EAE60E27-F27D-43EC-A7FA-B1629B4B7874}")},
        {TProgramPart::ppNightAudit, false, QStringLiteral("{62A1565A-1CE3-4C36-8408-4E1DD0C8E3A5}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ProgramPartName(c.part).toStdString() + (c.perDatabase ? " per database" : ""));
        m_settings.PerDatabase = c.perDatabase;
        EXPECT_EQ(TSystemMX::GetUniqueModuleID(c.part), c.expected);
    }

    // The twelve other program parts have no identifier.
    const QSet<TProgramPart> identified = {TProgramPart::ppMarketing,  TProgramPart::ppReception,
                                           TProgramPart::ppCashier,    TProgramPart::ppHotelSetup,
                                           TProgramPart::ppManagement, TProgramPart::ppReports,
                                           TProgramPart::ppKestrane,   TProgramPart::ppNightAudit};
    m_settings.PerDatabase = false;
    for (int ordinal = 0; ordinal < ProgramPartCount; ++ordinal) {
        const auto part = static_cast<TProgramPart>(ordinal);
        EXPECT_EQ(TSystemMX::GetUniqueModuleID(part).isEmpty(), !identified.contains(part)) << ordinal;
    }
}

TEST_F(SystemMXRecordingTest, TheSettingAndTheIdAreReadAtEveryCall)
{
    m_settings.PerDatabase = false;
    TSystemMX::GetUniqueModuleID(TProgramPart::ppCashier);
    EXPECT_EQ(IdReads(), 0) << "without the setting the database is not asked";
    m_settings.PerDatabase = true;
    TSystemMX::GetUniqueModuleID(TProgramPart::ppCashier);
    TSystemMX::GetUniqueModuleID(TProgramPart::ppCashier);
    EXPECT_EQ(IdReads(), 2);
    EXPECT_EQ(m_settings.Reads, 3);
}

TEST(SystemMX, TheServiceEditsNoData)
{
    TSystemMX service;
    EXPECT_THROW(service.DiscardData(), EAbstractError);
    EXPECT_THROW(service.ApplyData(), EAbstractError);
    EXPECT_THROW(service.MasterDataset(), EAbstractError);
    EXPECT_EQ(service.DetailDataset(), nullptr);
}

// The default state on a real embedded database.
class SystemMXTest : public TestDatabaseFixture, protected InstanceSettingsFixture
{
protected:
    SystemMXTest() { m_settings.PerDatabase = true; }

    // A new state pool whose default state opens ADatabase.
    static void UseDatabase(const TestDatabase &ADatabase)
    {
        delete FindPool();
        GetStateCollection()->SetDbUserFileFinder(ADatabase.Finder());
    }
};

TEST_F(SystemMXTest, InstancesOfOneDatabaseShareTheIdentifierAndOtherDatabasesDiffer)
{
    const QString first = TSystemMX::GetUniqueModuleID(TProgramPart::ppReception);
    EXPECT_TRUE(first.startsWith(QStringLiteral("__"))) << first.toStdString();
    EXPECT_TRUE(first.endsWith(QStringLiteral("__{E40A0C6B-181A-4963-8B69-F4B34B0FC004}"))) << first.toStdString();
    EXPECT_GT(first.size(), QStringLiteral("____{E40A0C6B-181A-4963-8B69-F4B34B0FC004}").size());

    // A new pool connects again to the same file.
    UseDatabase(m_database);
    EXPECT_EQ(TSystemMX::GetUniqueModuleID(TProgramPart::ppReception), first);

    TestDatabase other;
    UseDatabase(other);
    const QString second = TSystemMX::GetUniqueModuleID(TProgramPart::ppReception);
    EXPECT_TRUE(second.endsWith(QStringLiteral("__{E40A0C6B-181A-4963-8B69-F4B34B0FC004}"))) << second.toStdString();
    EXPECT_NE(second, first);
    delete FindPool();
}

TEST_F(SystemMXTest, ALostConnectionWhileReadingTheIdReachesTheCaller)
{
    TSystemMX::GetUniqueModuleID(TProgramPart::ppKestrane);
    SqliteFaults::Inject(m_database.DatabaseFile(), {SqliteFaultKind::LostConnection, -1, 0, QStringLiteral("db_id()")});
    EXPECT_THAT(MessageOf([] { TSystemMX::GetUniqueModuleID(TProgramPart::ppKestrane); }).toStdString(),
                ::testing::HasSubstr("General network error"));
    SqliteFaults::Clear(m_database.DatabaseFile());
}

} // namespace
