#include "platform/sql/odbc/OdbcConnection.h"
#include "OdbcTestDrivers.h"
#include "support/TempDir.h"
#include <gtest/gtest.h>
TEST(Probe, Multi) {
    UseTestOdbcDrivers(); TempDir dir;
    OdbcConnection c{SqliteConnectionString(dir.filePath("u.db"))}; c.Connect();
    c.ExecuteDirect("CREATE TABLE U (T integer)");
    try {
    printf("insert2 -> %lld\n", (long long)c.ExecuteDirect("INSERT INTO U VALUES (1); INSERT INTO U VALUES (2); UPDATE U SET T = 3"));
    } catch (const ESqlError &e) { printf("E1 %s\n", qPrintable(e.Message())); }
    try {
    SqlRowSet rows; auto s = c.Prepare("SELECT T FROM U; SELECT 5; UPDATE U SET T = 4 WHERE T = 3"); s->Execute(&rows);
    printf("rows %zu affected %lld\n", rows.rows.size(), (long long)s->RowsAffected());
    } catch (const ESqlError &e) { printf("E2 %s\n", qPrintable(e.Message())); }
    SqlRowSet r2; c.Prepare("SELECT count(*) FROM U WHERE T = 4")->Execute(&r2); printf("t=4 count %s\n", qPrintable(r2.rows[0][0].ToString()));
}
