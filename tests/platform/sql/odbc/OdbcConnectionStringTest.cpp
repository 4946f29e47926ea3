#include "platform/sql/odbc/OdbcConnection.h"
#include "platform/sql/odbc/OdbcConnectionString.h"

#include "OdbcTestDrivers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct PasswordCase {
    QString password;
    QString quoted;
};

// Passwords that would add or end attributes if they were not quoted.
const QList<PasswordCase> TrickyPasswords = {
    {"plain", "{plain}"},
    {"semi;colon", "{semi;colon}"},
    {"close}brace", "{close}}brace}"},
    {"}", "{}}}"},
    {"a=b;Driver={nonexistent}", "{a=b;Driver={nonexistent}}}"},
    {"x};Driver={nonexistent", "{x}};Driver={nonexistent}"},
    {" blanks around ", "{ blanks around }"},
    {"{open", "{{open}"},
    {"", "{}"},
};

TEST(OdbcConnectionStringTest, QuotesEveryValueInBracesWithClosingBracesDoubled)
{
    for (const PasswordCase &c : TrickyPasswords)
        EXPECT_EQ(OdbcQuote(c.password), c.quoted) << c.password.toStdString();
}

TEST(OdbcConnectionStringTest, SqlServerStringCarriesEveryParameterQuoted)
{
    SqlServerLogin login = SqlServerLogin::FromParams({"HostName=SRV1\\HOTEL", "Database=Hotel", "User_Name=SYSDBA",
                                                       "Password=p;w}d", "Ignored=1"});
    EXPECT_EQ(SqlServerConnectionString(login, "ODBC Driver 18 for SQL Server"),
              "Driver={ODBC Driver 18 for SQL Server};Server={SRV1\\HOTEL};Database={Hotel};UID={SYSDBA};PWD={p;w}}d}");

    login = SqlServerLogin::FromParams({"hostname=srv", "DATABASE=db", "user_name=u", "password=%1 %2",
                                        "Encrypt=yes", "trustservercertificate=no", "OdbcDriver=FreeTDS"});
    EXPECT_EQ(login.odbcDriver, "FreeTDS");
    EXPECT_EQ(SqlServerConnectionString(login, login.odbcDriver),
              "Driver={FreeTDS};Server={srv};Database={db};UID={u};PWD={%1 %2};Encrypt={yes};TrustServerCertificate={no}");
}

// The driver manager parses the string itself to find the driver: a quoted password
// never changes which driver it loads.
TEST(OdbcConnectionStringTest, DriverManagerKeepsTheDriverWhateverThePassword)
{
    UseTestOdbcDrivers();
    TempDir dir;
    for (const PasswordCase &c : TrickyPasswords) {
        OdbcConnection connection(SqliteConnectionString(dir.filePath("db.sqlite")) + ";PWD=" + OdbcQuote(c.password),
                                  c.password);
        EXPECT_NO_THROW(connection.Connect()) << c.password.toStdString();
        EXPECT_TRUE(connection.Connected());
    }
}

TEST(OdbcConnectionStringTest, ConnectFailureNamesNeitherPasswordNorConnectionString)
{
    UseTestOdbcDrivers();
    SqlServerLogin login;
    login.server = "srv";
    login.database = "/nonexistent-folder/db.sqlite";
    login.user = "SYSDBA";
    login.password = "Secret;PWD}x";
    login.odbcDriver = TestSqliteDriver;
    const auto connection = OdbcConnection::ForSqlServer(login);
    try {
        connection->Connect();
        FAIL() << "connected to a database in a folder that does not exist";
    } catch (const ESqlError &error) {
        EXPECT_FALSE(error.Message().contains("Secret"));
        EXPECT_FALSE(error.Message().contains("PWD"));
        EXPECT_FALSE(error.SqlState().isEmpty());
    }
    EXPECT_FALSE(connection->Connected());
    EXPECT_TRUE(connection->Trace().Entries().isEmpty());
}

} // namespace
