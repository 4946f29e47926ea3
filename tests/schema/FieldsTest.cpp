/*
 * Covers two kinds of column that do not come from a table's own stored data: a lookup column,
 * whose type and size are copied from a field of another data set, and an edit string field, which
 * takes values without the data set being put into edit mode. Both are tried on small data sets
 * built in memory.
 */
#include "schema/EditStringField.h"
#include "schema/TableDef.h"

#include "platform/data/DataSet.h"

#include <gtest/gtest.h>

namespace {

// A data set with persistent fields and no rows: what a lookup column is declared from.
class LookupTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *name = new TStringField(&lookup);
        name->SetFieldName(QStringLiteral("CountryName"));
        name->SetSize(30);
        name->SetDataSet(&lookup);
        table.SetTableName(QStringLiteral("ZipCodes"));
        table.Add(QStringLiteral("CountryNumber"), TFieldType::ftInteger, 4, false, true, false, 0,
                  0, {}, {}, {}, {});
    }

    // Declared before the table, and so destroyed after it, because the lookup column keeps a
    // pointer to this data set.
    TDataSet lookup;
    TTableDef table;
};

TEST_F(LookupTableTest, LookupColumnTakesTypeAndSizeOfTheResultField)
{
    // Neither spelling has to match: the result field is found as CountryName and the column
    // itself as Countries. KeyNames are columns of this table, FKeyNames those of the lookup side.
    TAttribute *country =
        table.AddLookup(QStringLiteral("COUNTRIES"), &lookup, QStringLiteral("CountryNumber"),
                        QStringLiteral("Id"), QStringLiteral("countryname"));
    EXPECT_EQ(table.GetItem(QStringLiteral("Countries")), country);
    EXPECT_EQ(country->DataType, TFieldType::ftString);
    EXPECT_EQ(country->FieldSize, 30);
    EXPECT_TRUE(country->Visible);
    EXPECT_FALSE(country->Original);
    EXPECT_EQ(country->FTableName, QStringLiteral("virtuel"));
    EXPECT_EQ(country->KeyNames, QStringLiteral("CountryNumber"));
    EXPECT_EQ(country->FKeyNames, QStringLiteral("Id"));
    EXPECT_EQ(country->ResultField, QStringLiteral("countryname"));
    EXPECT_EQ(country->BasicTab, &lookup);

    EXPECT_THROW(table.AddLookup(QStringLiteral("X"), &lookup, {}, {}, QStringLiteral("Missing")),
                 EDatabaseError);
    // CountryNumber and COUNTRIES; the failed call must not leave a half-made column behind.
    EXPECT_EQ(table.Count(), 2);
}

TEST(EditStringFieldTest, IsAnInternalCalcFieldThatMayBeSetWhileCanEditHolds)
{
    TEditStringField field;
    EXPECT_EQ(field.ClassName(), QStringLiteral("TEditStringField"));
    EXPECT_EQ(field.FieldKind(), TFieldKind::fkInternalCalc);
    EXPECT_EQ(field.DataType(), TFieldType::ftString);
    EXPECT_TRUE(field.CanEdit());

    // While CanEdit holds it outweighs read-only. Once it is off, the field must follow the same
    // rule as a plain string field, hence the comparison with one at the end.
    field.SetReadOnly(true);
    EXPECT_TRUE(field.CanModify());
    field.SetCanEdit(false);
    EXPECT_FALSE(field.CanModify());
    field.SetReadOnly(false);
    EXPECT_EQ(field.CanModify(), TStringField().CanModify());
}

// One row with one column, read at opening.
class OneRowDataSet : public TDataSet
{
protected:
    void InternalOpen() override
    {
        // Opening again must not declare the column twice.
        if (FieldDefs().Count() == 0)
            FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
        AppendFetchedRow({QStringLiteral("first")});
    }
};

TEST(EditStringFieldTest, IsSetWhileTheDataSetIsBrowsed)
{
    OneRowDataSet dataSet;
    auto *name = new TStringField(&dataSet);
    name->SetFieldName(QStringLiteral("Name"));
    name->SetDataSet(&dataSet);
    auto *setting = new TEditStringField(&dataSet);
    setting->SetFieldName(QStringLiteral("Setting"));
    setting->SetDataSet(&dataSet);
    dataSet.Open();

    // No Edit call comes first: the state stays dsBrowse, and the ordinary field beside it refuses
    // the same write.
    setting->SetAsString(QStringLiteral("chosen"));
    EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(setting->AsString(), QStringLiteral("chosen"));
    EXPECT_THROW(name->SetAsString(QStringLiteral("x")), EDatabaseError);
}

} // namespace
