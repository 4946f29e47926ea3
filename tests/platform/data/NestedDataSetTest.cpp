/*
 * Checks data sets nested in a field of a master data set. The nested data set shows the rows that
 * belong to the master's current record, so moving the master changes what it holds. The tests
 * reach it through the data-set field, through a separate data set linked to that field, and
 * through a clone of the master.
 */
#include "DataSetFixture.h"

#include <gtest/gtest.h>

namespace {

// A master with one data-set column whose nested rows hold Name and Descending, as the
// schema tools describe the columns of an index.
std::unique_ptr<TClientDataSet> MakeMaster()
{
    auto master = std::make_unique<TClientDataSet>();
    master->FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
    TFieldDef &columns = master->FieldDefs().Add(QStringLiteral("ColumnIndex"), TFieldType::ftDataSet);
    // The child definitions are completed before CreateDataSet is called on the master.
    columns.ChildDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 64);
    columns.ChildDefs().Add(QStringLiteral("Descending"), TFieldType::ftBoolean);
    master->CreateDataSet();
    return master;
}

// Moves the cursor of the data set it reads and leaves it at the end, so a caller that needs a
// certain row has to position again afterwards.
QStringList Names(TDataSet &dataSet)
{
    QStringList names;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        names.append(dataSet.FieldByName(QStringLiteral("Name"))->AsString());
    return names;
}

TEST(NestedDataSetTest, NestedRowsFollowTheMasterRow)
{
    auto master = MakeMaster();
    auto *field = dynamic_cast<TDataSetField *>(master->FieldByName(QStringLiteral("ColumnIndex")));
    ASSERT_NE(field, nullptr);
    master->AppendRecord({1});
    TClientDataSet *columns = field->NestedDataSet();
    columns->AppendRecord({QStringLiteral("HotelNumber"), false});
    columns->AppendRecord({QStringLiteral("RoomNumber"), true});
    master->AppendRecord({2});
    // Appending master record 2 made it current, so the same nested data set is now empty; the two
    // rows stay with record 1.
    EXPECT_TRUE(columns->IsEmpty());
    columns->AppendRecord({QStringLiteral("Name"), false});

    master->First();
    EXPECT_EQ(Names(*columns), QStringList({QStringLiteral("HotelNumber"), QStringLiteral("RoomNumber")}));
    // Locate also moves to the row it finds, and the next check reads Descending from that
    // RoomNumber row.
    ASSERT_TRUE(columns->Locate(QStringLiteral("Name"), QStringLiteral("roomnumber"), {TLocateOption::loCaseInsensitive}));
    EXPECT_TRUE(columns->FieldByName(QStringLiteral("Descending"))->AsBoolean());
    master->Next();
    EXPECT_EQ(Names(*columns), QStringList({QStringLiteral("Name")}));

    TClientDataSet linked;
    // The linked data set takes the place of the field's own nested one. It opens on master record
    // 2, so it starts with the single row Name.
    linked.SetDataSetField(field);
    linked.Open();
    EXPECT_EQ(field->NestedDataSet(), &linked);
    EXPECT_EQ(Names(linked), QStringList({QStringLiteral("Name")}));
    master->First();
    EXPECT_EQ(linked.RecordCount(), 2);
    // Closing the master closes the linked data set with it.
    master->Close();
    EXPECT_FALSE(linked.Active());
}

TEST(NestedDataSetTest, ClonesShareNestedRows)
{
    auto master = MakeMaster();
    master->AppendRecord({1});
    auto *field = dynamic_cast<TDataSetField *>(master->FieldByName(QStringLiteral("ColumnIndex")));
    field->NestedDataSet()->AppendRecord({QStringLiteral("A"), false});
    TClientDataSet clone;
    clone.CloneCursor(master.get(), true);
    auto *cloneField = dynamic_cast<TDataSetField *>(clone.FieldByName(QStringLiteral("ColumnIndex")));
    ASSERT_NE(cloneField, nullptr);
    EXPECT_EQ(Names(*cloneField->NestedDataSet()), QStringList({QStringLiteral("A")}));
}

} // namespace
