#include "platform/sql/odbc/OdbcConnection.h"

#include "../OdbcTestDrivers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Cancel comes from another thread while the owner waits in the driver; it may also come
// between two calls, where it does nothing.
TEST(OdbcCancelTest, CancelFromAnotherThreadStopsARunningStatement)
{
    UseTestOdbcDrivers();
    TempDir dir;
    OdbcConnection connection{SqliteConnectionString(dir.filePath("hotel.db"))};
    connection.Connect();
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            connection.Cancel();
        }
    });
    const auto started = std::chrono::steady_clock::now();
    try {
        connection.ExecuteDirect("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                 "WHERE x < 1000000000) SELECT count(*) FROM c");
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const ESqlError &error) {
        EXPECT_TRUE(error.ReachedServer());
    }
    done = true;
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(connection.ExecuteDirect("CREATE TABLE AfterCancel (Id integer)"), 0);
}

} // namespace
