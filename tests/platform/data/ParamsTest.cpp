/*
 * Checks how parameter markers are found in SQL text and how the parameter list keeps its state.
 * The scanner reports each marker with its position, ParseSQL reduces markers to distinct names,
 * and UpdateFromSQL rebuilds the list from those names while carrying over what is known of names
 * that remain. Values, data types, the bound state and the secret mark belong to the single
 * parameter.
 */
#include "platform/data/ParamScanner.h"
#include "platform/data/Params.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase
{
    const char *sql;
    QStringList names;
};

class ParamsParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParamsParseTest, FindsTheNamesOutsideLiteralsAndComments)
{
    EXPECT_EQ(TParams::ParseSQL(QString::fromUtf8(GetParam().sql)), GetParam().names);
}

// Names that differ only in case are listed once, in the first spelling, so :Value and :value give
// Value. A double colon and a colon followed by a space start no marker, but a colon straight
// after a letter does, so a:b gives b. An unterminated literal or comment runs to the end of the
// text and hides what follows.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParamsParseTest,
    ::testing::Values(
        ParseCase{"SELECT * FROM T WHERE A = :A AND B=:B_2", {"A", "B_2"}},
        ParseCase{"SELECT ':NotA', 'it''s :NotB' FROM T WHERE X = :X", {"X"}},
        ParseCase{"SELECT 1 -- :NotA\nFROM T WHERE Y=:Y", {"Y"}},
        ParseCase{"SELECT /* :NotA \n :NotB */ 1 WHERE Z = :Z /* :C", {"Z"}},
        ParseCase{"SELECT * FROM ::fn_list(:P) WHERE [a:b] = \"c:d\"", {"P"}},
        ParseCase{"UPDATE T SET A = :Value WHERE K = :Key OR L = :value", {"Value", "Key"}},
        ParseCase{"SELECT :\"my name\", :9x, : y, a:b", {"my name", "9x", "b"}},
        ParseCase{"SELECT 'unterminated :A", {}},
        ParseCase{"", {}}));

TEST(ParamScannerTest, ReportsEveryMarkerWithItsPosition)
{
    const QString sql = QStringLiteral("A=:K OR B=:k");
    const QList<TParamMarker> markers = ScanParamMarkers(sql);
    ASSERT_EQ(markers.size(), 2);
    // The position is that of the colon and the length includes it, so ":K" is 2 long. The second
    // marker starts at 10 and is reported although it repeats the name.
    EXPECT_EQ(markers[0].Position, 2);
    EXPECT_EQ(markers[0].Length, 2);
    EXPECT_EQ(markers[1].Name, QStringLiteral("k"));
    EXPECT_EQ(sql.mid(markers[1].Position, markers[1].Length), QStringLiteral(":k"));
}

TEST(ParamsTest, KeepsValuesOfNamesThatStayAcrossATextChange)
{
    TParams params;
    params.UpdateFromSQL(QStringLiteral("SELECT * FROM T WHERE A = :A AND B = :B"));
    params.ParamByName(QStringLiteral("a")).SetAsInteger(5);
    params.ParamByName(QStringLiteral("B")).SetAsString(QStringLiteral("x"));

    // The new text sets the order: C comes first and unbound, A moves to index 1 with its 5, and B
    // is dropped.
    params.UpdateFromSQL(QStringLiteral("SELECT * FROM T WHERE C = :C AND A = :A"));

    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0].Name(), QStringLiteral("C"));
    EXPECT_FALSE(params[0].Bound());
    EXPECT_EQ(params[1].AsInteger(), 5);
    EXPECT_EQ(params[1].DataType(), TFieldType::ftInteger);
    EXPECT_EQ(params.FindParam(QStringLiteral("B")), nullptr);
}

TEST(ParamsTest, ParamByNameRaisesForAMissingName)
{
    TParams params;
    params.UpdateFromSQL(QStringLiteral("SELECT :A"));
    try {
        params.ParamByName(QStringLiteral("Missing"));
        FAIL() << "no exception";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parameter 'Missing' not found"));
    }
}

TEST(ParamsTest, TypedSettersSetTheDataTypeAndValueTakesItFromTheVariant)
{
    TParam param(QStringLiteral("P"));
    param.SetValue(Variant(2.5));
    EXPECT_EQ(param.DataType(), TFieldType::ftFloat);
    param.SetAsCurrency(Currency::FromUnits(12345));
    EXPECT_EQ(param.DataType(), TFieldType::ftCurrency);
    EXPECT_EQ(param.AsCurrency(), Currency::FromUnits(12345));
    // Clear leaves a bound null: the parameter still counts as set and keeps its currency type,
    // and reading it as an integer gives 0.
    param.Clear();
    EXPECT_TRUE(param.IsNull());
    EXPECT_TRUE(param.Bound());
    EXPECT_EQ(param.DataType(), TFieldType::ftCurrency);
    EXPECT_EQ(param.AsInteger(), 0);
}

} // namespace

namespace {

TEST(ParamsTest, TheSecretMarkGoesWithTheParameter)
{
    TParams params;
    params.UpdateFromSQL(QStringLiteral("UPDATE HotelSetup SET KeyValue = :KeyValue WHERE SearchKey = :SearchKey"));
    // This reference is used only up to the next UpdateFromSQL; after that the parameter is looked
    // up by name again.
    TParam &value = params.ParamByName(QStringLiteral("KeyValue"));
    EXPECT_FALSE(value.Secret());
    value.SetSecret(true);
    value.SetAsString(QStringLiteral("s3cret"));
    // A new value keeps the mark; so do a text change that keeps the name and a copy.
    value.SetAsString(QStringLiteral("other"));
    EXPECT_TRUE(params.ParamByName(QStringLiteral("KeyValue")).Secret());
    params.UpdateFromSQL(QStringLiteral("UPDATE HotelSetup SET KeyValue = :KeyValue WHERE HotelSetUpNumber = :Number"));
    EXPECT_TRUE(params.ParamByName(QStringLiteral("KeyValue")).Secret());
    EXPECT_FALSE(params.ParamByName(QStringLiteral("Number")).Secret());
    TParams copy;
    copy.UpdateFromSQL(QStringLiteral("INSERT INTO HotelSetup (KeyValue) VALUES (:KEYVALUE)"));
    // Values are matched by name without regard to case, so KEYVALUE receives both the value and
    // the mark of KeyValue.
    copy.AssignValues(params);
    EXPECT_TRUE(copy.ParamByName(QStringLiteral("KeyValue")).Secret());
    TParam single;
    single.Assign(params.ParamByName(QStringLiteral("KeyValue")));
    EXPECT_TRUE(single.Secret());
    single.SetSecret(false);
    EXPECT_FALSE(single.Secret());
}

} // namespace
