// The driver's rules that need no database: parameter markers, procedure calls,
// diagnostics and value conversions.
#include "platform/sql/odbc/OdbcConnection.h"
#include "platform/sql/odbc/OdbcError.h"
#include "platform/sql/odbc/OdbcPlaceholders.h"
#include "platform/sql/odbc/OdbcValues.h"

#include <gtest/gtest.h>

namespace {

TEST(OdbcPlaceholdersTest, ReplacesNamesOutsideLiteralsAndCommentsAndRepeatsEveryMarker)
{
    struct Case {
        QString text;
        QString expected;
        QStringList markers;
        QStringList names;
    };
    const QList<Case> cases = {
        {"SELECT * FROM T WHERE A = :Id OR B = :id", "SELECT * FROM T WHERE A = ? OR B = ?", {"Id", "id"}, {"Id"}},
        {"UPDATE T SET A = :a, B = :b WHERE C = :a", "UPDATE T SET A = ?, B = ? WHERE C = ?", {"a", "b", "a"}, {"a", "b"}},
        {"SELECT ':x', N':y', [c:z], \"d:w\" FROM T WHERE E = :e", "SELECT ':x', N':y', [c:z], \"d:w\" FROM T WHERE E = ?",
         {"e"}, {"e"}},
        {"/*TQ.Open :no*/ SELECT 1 -- :none\nWHERE X = :yes", "/*TQ.Open :no*/ SELECT 1 -- :none\nWHERE X = ?", {"yes"},
         {"yes"}},
        {"SELECT 'it''s :not' + :p", "SELECT 'it''s :not' + ?", {"p"}, {"p"}},
        {"GRANT SELECT ON SCHEMA::dbo TO u", "GRANT SELECT ON SCHEMA::dbo TO u", {}, {}},
        {"SELECT CONVERT(char(5), getdate(), 108) WHERE '10:30' < :t", "SELECT CONVERT(char(5), getdate(), 108) WHERE '10:30' < ?",
         {"t"}, {"t"}},
    };
    for (const Case &c : cases) {
        const OdbcPlaceholders placeholders = OdbcPlaceholders::FromText(c.text);
        EXPECT_EQ(placeholders.text, c.expected) << c.text.toStdString();
        EXPECT_EQ(placeholders.markers, c.markers) << c.text.toStdString();
        EXPECT_EQ(placeholders.names, c.names) << c.text.toStdString();
    }
}

TEST(OdbcProcedureTest, CallTextBracketsTheNameAndPutsTheReturnValueFirst)
{
    using P = QPair<QString, SqlParamDirection>;
    EXPECT_EQ(OdbcConnection::ProcedureCallText("dbo.GetNextId", {P{"@Table", SqlParamDirection::Input},
                                                                    P{"@Id", SqlParamDirection::Output},
                                                                    P{"@RETURN_VALUE", SqlParamDirection::Output}}),
              "{? = call [dbo].[GetNextId](?, ?)}");
    EXPECT_EQ(OdbcConnection::ProcedureCallText("[dbo].[Clean Up]", {}), "{call [dbo].[Clean Up]()}");
    EXPECT_EQ(OdbcConnection::ProcedureCallText("x](?);DROP TABLE T;--", {}), "{call [x]](?);DROP TABLE T;--]()}");
}

TEST(OdbcProcedureTest, CatalogueSearchPatternsMatchOnlyTheName)
{
    struct Case {
        const char *name;
        const char *escape;
        const char *pattern;
    };
    const QList<Case> cases = {
        {"Get_Next_Id", "\\", "Get\\_Next\\_Id"},
        {"100%", "\\", "100\\%"},
        {"a\\b", "\\", "a\\\\b"},
        {"Plain", "\\", "Plain"},
        {"Get_Next", "", "Get_Next"}, // a driver without an escape: the rows are filtered by name
    };
    for (const Case &c : cases)
        EXPECT_EQ(OdbcConnection::SearchPattern(c.name, c.escape), c.pattern) << c.name;
}

TEST(OdbcErrorTest, LostConnectionIsToldBySqlStateOrNativeNumber)
{
    struct Case {
        const char *state;
        int native;
        bool lost;
    };
    const QList<Case> cases = {
        {"08S01", 0, true},     {"08003", 0, true},   {"08007", 0, true},       {"08s01", 10054, true},
        {"HY000", 10054, true}, {"42000", 233, true}, {"HYT00", 0, false},      {"40001", 1205, false},
        {"HY000", 1222, false}, {"08001", 0, false},  {"23000", 2627, false},   {"HY000", 20047, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsConnectionLost(c.state, c.native), c.lost) << c.state << " " << c.native;
}

TEST(OdbcErrorTest, OnlyFailuresRaisedBeforeSendingCountAsNotReachingTheServer)
{
    struct Case {
        const char *state;
        int native;
        bool reached;
    };
    const QList<Case> cases = {
        {"42S02", 208, true}, {"HY000", 1222, true}, {"08S01", 0, true},  {"HY000", 0, true},  {"HY008", 0, true},
        {"HYT00", 0, true},   {"IM002", 0, false},   {"07002", 0, false}, {"08001", 0, false}, {"08003", 0, false},
        {"HY010", 0, false},  {"HY090", 0, false},   {"HY001", 0, false}, {"01000", 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReachedServer(c.state, c.native), c.reached) << c.state << " " << c.native;
}

TEST(OdbcErrorTest, MessagesLoseTheDriverTagsInFront)
{
    EXPECT_EQ(WithoutVendorTags("[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Lock request time out period exceeded."),
              "Lock request time out period exceeded.");
    EXPECT_EQ(WithoutVendorTags("[unixODBC][Driver Manager]Data source name not found"), "Data source name not found");
    EXPECT_EQ(WithoutVendorTags("Invalid column name '[x]'."), "Invalid column name '[x]'.");
}

TEST(OdbcValuesTest, DecimalsBecomeCurrencyWhenExactElseStayText)
{
    struct Case {
        const char *text;
        Variant expected;
    };
    const QList<Case> cases = {
        {"12.3456", Currency::FromUnits(123456)},
        {"-0.5000", Currency::FromUnits(-5000)},
        {"1234", Currency::FromUnits(12340000)},
        {".25", Currency::FromUnits(2500)},
        {"7.100000", Currency::FromUnits(71000)},
        {"922337203685476.5807", Currency::FromUnits(9223372036854765807)},
        {"0.12345", QString("0.12345")},
        {"99999999999999999999.1", QString("99999999999999999999.1")},
        {"1E5", QString("1E5")},
    };
    for (const Case &c : cases) {
        const Variant value = OdbcValues::DecimalValue(c.text);
        EXPECT_EQ(value.VarType(), c.expected.VarType()) << c.text;
        EXPECT_EQ(value.ToString(), c.expected.ToString()) << c.text;
    }
}

TEST(OdbcValuesTest, GuidsAreUpperCaseInBraces)
{
    const SQLGUID guid{0x0a1b2c3d, 0x4e5f, 0x00ab, {0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab}};
    EXPECT_EQ(OdbcValues::GuidText(guid), "{0A1B2C3D-4E5F-00AB-CDEF-0123456789AB}");
}

TEST(OdbcValuesTest, TimestampsKeepMillisecondsAndCutFinerFractions)
{
    const TDateTime value = EncodeDateTime(2024, 2, 29, 23, 59, 58, 997);
    const SQL_TIMESTAMP_STRUCT timestamp = OdbcValues::ToTimestamp(value);
    EXPECT_EQ(timestamp.fraction, 997000000u);
    EXPECT_EQ(OdbcValues::FromTimestamp(timestamp), value);
    SQL_TIMESTAMP_STRUCT fine = timestamp;
    fine.fraction = 997999900u; // datetime2(7)
    EXPECT_EQ(OdbcValues::FromTimestamp(fine), value);
    EXPECT_EQ(OdbcValues::ToTimestamp(EncodeDate(1753, 1, 1)).year, 1753);
}

// An input-output parameter's buffer holds the value sent until the server overwrites it:
// what is laid out reads back unchanged, in the type the binding chose.
TEST(OdbcValuesTest, ParameterBuffersReadBackWhatWasLaidOut)
{
    const TDateTime arrival = EncodeDateTime(2024, 2, 29, 23, 59, 58, 997);
    struct Case {
        Variant value;
        TFieldType type;
        Variant expected;
    };
    const QList<Case> cases = {
        {true, TFieldType::ftUnknown, true},
        {-7, TFieldType::ftUnknown, -7},
        {int64_t(1) << 40, TFieldType::ftUnknown, int64_t(1) << 40},
        {2.5, TFieldType::ftUnknown, 2.5},
        {Currency::FromUnits(-1234567), TFieldType::ftUnknown, Currency::FromUnits(-1234567)},
        {2.5, TFieldType::ftCurrency, Currency::FromUnits(25000)},
        {arrival, TFieldType::ftUnknown, arrival},
        {arrival.Value(), TFieldType::ftDateTime, arrival},
        {QString::fromUtf8("Zo\u00eb \U0001F3E8"), TFieldType::ftUnknown, QString::fromUtf8("Zo\u00eb \U0001F3E8")},
        {QStringLiteral("abc"), TFieldType::ftString, QStringLiteral("abc")},
        {Variant(QByteArray("\x00\xff", 2)), TFieldType::ftBlob, Variant(QByteArray("\x00\xff", 2))},
        {Null(), TFieldType::ftInteger, Null()},
        {Unassigned(), TFieldType::ftUnknown, Null()},
    };
    for (const Case &c : cases) {
        const OdbcValues::Parameter parameter(c.value, c.type, SqlParamDirection::InputOutput);
        const Variant value = parameter.OutputValue();
        EXPECT_EQ(value.VarType(), c.expected.VarType()) << c.expected.ToString().toStdString();
        if (!c.expected.IsNull()) {
            EXPECT_EQ(value.ToString(), c.expected.ToString());
        }
    }
    EXPECT_THROW(OdbcValues::Parameter(VarArrayOf({1, 2}), TFieldType::ftUnknown, SqlParamDirection::Input), ESqlError);
}

} // namespace
