/*
 * Checks that two threads reporting an exception at the same moment each store a complete row of
 * their own in ErrorLog. A latch lets both reports start together, and the main thread joins the
 * worker before it reads the table. During the test the settings facade points at a double owned
 * by the fixture, which is replaced again before that double is destroyed.
 */
#include "framework/MadExceptDebugHandler.h"

#include "services/Units.h"

#include "services/HotelSetupMX.h"

#include "business/HotelSetupTX.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>

#include <latch>
#include <thread>

void RegisterTestUnits(TUnitList &units)
{
    RegisterServicesUnits(units);
}

namespace {

// Puts the settings service of the services' unit back behind the facade.
void RestoreSettingsService()
{
    // The facade is given the object's address, so it has to outlive this call. Being static, one
    // object serves every call.
    static THotelSetupService service;
    THotelSetupTX::SetService(&service);
}

// Answers the same from every thread.
class TSettingsDouble : public IHotelSetupService
{
public:
    QString GetSetting(TSetting, int32_t, TSettingOptionSet) override { return QStringLiteral("742"); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime::FromQDate(QDate(2026, 3, 4)); }
    // Half a day on top of the date gives noon on 4 March 2026.
    TDateTime SystemDateTime() override { return SystemDate() + 0.5; }
    void SystemDateReload() override {}
};

class ErrorReportThreadsTest : public TestDatabaseFixture
{
protected:
    // The double's address is handed over in the constructor body, when the member already exists.
    // The destructor body runs before members are destroyed, so the facade is switched back in
    // time.
    ErrorReportThreadsTest() : TestDatabaseFixture({QStringLiteral("ErrorLog")}) { THotelSetupTX::SetService(&m_settings); }
    ~ErrorReportThreadsTest() override { RestoreSettingsService(); }

    TSettingsDouble m_settings;
};

TEST_F(ErrorReportThreadsTest, TwoThreadsReportingAtOnceStoreBothRowsTheWorkersWithoutAScreen)
{
    // Counts both threads: each builds its exception first and then waits, so that only the
    // reporting itself overlaps.
    std::latch start(2);
    std::thread worker([&start] {
        Exception error(QStringLiteral("from the worker"));
        start.arrive_and_wait();
        TMadExceptDebugHandler::InvokeSilently(&error);
    });
    Exception error(QStringLiteral("from the main thread"));
    start.arrive_and_wait();
    TMadExceptDebugHandler::InvokeSilently(&error);
    // Without the join the worker's row could still be missing when the table is read.
    worker.join();

    // Sorting by text makes the result independent of which thread stored its row first: "main"
    // comes before "worker".
    const QStringList messages = m_database.Column(QStringLiteral(
        "SELECT CAST(LogFile AS varchar(100)) FROM ErrorLog ORDER BY CAST(LogFile AS varchar(100))"));
    EXPECT_EQ(messages, (QStringList{"from the main thread", "from the worker"}));
    // Only the main thread's row may hold a screen picture; the worker's column stays NULL.
    const QStringList withScreen = m_database.Column(QStringLiteral(
        "SELECT CAST(LogFile AS varchar(100)) FROM ErrorLog WHERE ScreenDump IS NOT NULL"));
    EXPECT_EQ(withScreen, QStringList{"from the main thread"});
    // Each row holds its own report.
    const QStringList notes = m_database.Column(QStringLiteral("SELECT Note FROM ErrorLog"));
    ASSERT_EQ(notes.size(), 2);
    // A note into which both reports had run would count 2, and one without its message 0.
    for (const QString &note : notes)
        EXPECT_EQ(note.count(QStringLiteral("  2.6 Message       : from the ")), 1);
}

} // namespace
