/*
 * Checks the column descriptors of a table in memory: how they are added, found, changed, cleared
 * and copied. The fixture builds a four-column table before each test; the tests change it through
 * TTableDef and read the TAttribute entries back by index or by name. Add appends an entry or, for
 * a name already there in whatever case, changes part of it. Several tests are one sequence in
 * which later expectations rest on earlier calls, so their steps cannot be reordered freely. The
 * last test does the name search on the tables of a TDatabaseDef.
 */
#include "schema/TableDef.h"

#include "platform/core/StringList.h"

#include <gtest/gtest.h>

namespace {

// A small table: a key, a visible text with a lookup beside it, and a relation.
class TableDefTest : public ::testing::Test
{
protected:
    // Tests address these entries by position: 0 is RoomNumber, 1 Name, 2 FK_Building and 3
    // BUILDINGS, so their order and number count. The third flag marks a key column, here
    // RoomNumber and FK_Building.
    void SetUp() override
    {
        table.SetTableName(QStringLiteral("Rooms"));
        table.Add(QStringLiteral("RoomNumber"), TFieldType::ftAutoInc, 4, false, false, true, 0,
                  0, {}, {}, {}, {});
        table.Add(QStringLiteral("Name"), TFieldType::ftString, 30, true, true, false, 0, 0, {},
                  {}, {}, {});
        table.Add(QStringLiteral("FK_Building"), TFieldType::ftInteger, 4, true, false, true, 0,
                  0, {}, {}, {}, {});
        table.Add(QStringLiteral("BUILDINGS"), TFieldType::ftString, 50, false, false, false, 0,
                  0, QStringLiteral("FK_Building"), QStringLiteral("Id"),
                  QStringLiteral("Buildings"), QStringLiteral("Text"));
    }

    TTableDef table;
};

TEST_F(TableDefTest, SecondDeclarationChangesOnlyTypeAndKeyNames)
{
    // The name matches BUILDINGS apart from case, so Add returns its index 3 and the count stays
    // 4. Every other argument differs from what is stored, which lets an overwritten size, flag or
    // number show below.
    EXPECT_EQ(table.Add(QStringLiteral("buildings"), TFieldType::ftUnknown, 0, true, true, true,
                        3, 4, QStringLiteral("FK_Building;Name"), QStringLiteral("Id;Text"),
                        QStringLiteral("Other"), QStringLiteral("")),
              3);
    ASSERT_EQ(table.Count(), 4);
    const TAttribute *entry = table.Items(3);
    EXPECT_EQ(entry->FieldName, QStringLiteral("BUILDINGS"));
    EXPECT_EQ(entry->DataType, TFieldType::ftUnknown);
    EXPECT_EQ(entry->KeyNames, QStringLiteral("FK_Building;Name"));
    EXPECT_EQ(entry->FKeyNames, QStringLiteral("Id;Text"));
    EXPECT_EQ(entry->FieldSize, 50);
    EXPECT_EQ(entry->FTableName, QStringLiteral("Buildings"));
    EXPECT_EQ(entry->ResultField, QStringLiteral("Text"));
    EXPECT_FALSE(entry->Required);
    EXPECT_FALSE(entry->Visible);
    EXPECT_FALSE(entry->KeyField);
    EXPECT_EQ(entry->SortNumber, 0);
    EXPECT_EQ(entry->GroupNumber, 0);
}

TEST_F(TableDefTest, NamesAreFoundWithoutCaseAndMissingOnesNamedAsWritten)
{
    EXPECT_EQ(table.Exist(QStringLiteral("fk_BUILDING")), 2);
    // One letter short of FK_Building: the whole name has to match, and Exist answers -1 where
    // GetItem raises.
    EXPECT_EQ(table.Exist(QStringLiteral("FK_Buildin")), -1);
    EXPECT_EQ(table.GetItem(QStringLiteral("NAME")), table.Items(1));
    try {
        table.GetItem(QStringLiteral("roomNumbr"));
        // FAIL returns from the test instead of throwing, so the catch below does not swallow it.
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("TTableDef.GetItem: TableDef 'Rooms' does not "
                                                  "contain an item named 'roomNumbr'!"));
    }
    // The array properties go through GetItem, the index form through the list.
    EXPECT_THROW(table.SetValues(QStringLiteral("Missing"), 1), Exception);
    EXPECT_THROW(table.GetNullExt(QStringLiteral("Missing")), Exception);
    try {
        table.GetValuesIdx(4);
        FAIL() << "no exception";
    } catch (const EListError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("List index out of bounds (4)"));
    }
}

TEST_F(TableDefTest, EachFormOfAddStartsItsDescriptorAsDocumented)
{
    const TStringList values(QStringList{QStringLiteral("1"), QStringLiteral("2")});
    table.Add(QStringLiteral("Amount"), true, 10, TFieldType::ftBCD, 4, false, true, false, 0, 0,
              {}, {}, {}, {});
    table.Add(QStringLiteral("Carrier"), Variant(7));
    table.Add(QStringLiteral("ListCarrier"), values);
    const TAttribute created;

    struct Case
    {
        const TAttribute *attribute;
        int precision;
        bool isSpecial;
        TOperatorInWhereSet fieldOperator;
        bool original;
        bool syncronized;
    };
    const TOperatorInWhereSet equals{TOperatorInWhere::oiwEquals};
    // An entry made from a value or a list differs from a declared one by precision -1, an empty
    // operator set and Syncronized. A bare TAttribute has the same -1 and empty set, but neither
    // flag.
    const Case cases[] = {
        {table.GetItem(QStringLiteral("Name")), 0, false, equals, true, false},
        {table.GetItem(QStringLiteral("Amount")), 10, true, equals, true, false},
        {table.GetItem(QStringLiteral("Carrier")), -1, false, {}, true, true},
        {table.GetItem(QStringLiteral("ListCarrier")), -1, false, {}, true, true},
        {&created, -1, false, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attribute->FieldName.toStdString());
        EXPECT_EQ(c.attribute->Precision, c.precision);
        EXPECT_EQ(c.attribute->IsSpecial, c.isSpecial);
        EXPECT_EQ(c.attribute->FieldOperator, c.fieldOperator);
        EXPECT_EQ(c.attribute->Original, c.original);
        EXPECT_EQ(c.attribute->Syncronized, c.syncronized);
        EXPECT_EQ(c.attribute->FieldNull, TNullInWhere::niwNone);
    }
    EXPECT_TRUE(table.GetItem(QStringLiteral("Amount"))->IsCurrency);
    EXPECT_EQ(table.GetItem(QStringLiteral("Carrier"))->DataType, TFieldType::ftUnknown);
    EXPECT_EQ(table.GetValues(QStringLiteral("carrier")).ToInteger(), 7);
    EXPECT_EQ(table.GetItem(QStringLiteral("ListCarrier"))->FieldValues->CommaText(),
              QStringLiteral("1,2"));
}

TEST_F(TableDefTest, AddingAKnownNameChangesOnlyWhatTheFormSays)
{
    // The value forms touch only the value (or the list) of a declared column.
    EXPECT_EQ(table.Add(QStringLiteral("name"), Variant(QStringLiteral("Blue"))), 1);
    EXPECT_EQ(table.Add(QStringLiteral("NAME"), TStringList(QStringList{QStringLiteral("a")})), 1);
    TAttribute *name = table.Items(1);
    EXPECT_EQ(name->FieldValue.ToString(), QStringLiteral("Blue"));
    EXPECT_EQ(name->FieldValues->Count(), 1);
    // The -1 and the Syncronized mark of the value forms go only to new entries; this one keeps
    // what its declaration gave it.
    EXPECT_EQ(name->Precision, 0);
    EXPECT_FALSE(name->Syncronized);
    EXPECT_EQ(table.Count(), 4);

    // The currency form marks an existing column too.
    table.Add(QStringLiteral("Name"), false, 2, TFieldType::ftString, 99, false, false, false, 0,
              0, {}, {}, {}, {});
    EXPECT_TRUE(name->IsSpecial);
    // IsSpecial records that the currency form was used, IsCurrency the flag passed to it, here
    // false. The size 99 is dropped, as the existing entry keeps its 30.
    EXPECT_FALSE(name->IsCurrency);
    EXPECT_EQ(name->Precision, 2);
    EXPECT_EQ(name->FieldSize, 30);

    // A copy under a known name takes type and keys and loses the currency marking.
    TAttribute source;
    source.FieldName = QStringLiteral("Other");
    source.DataType = TFieldType::ftWideMemo;
    source.KeyNames = QStringLiteral("K");
    source.FKeyNames = QStringLiteral("F");
    // Differs from the 30 of Name, to show below that a known name keeps its own size while an
    // appended copy takes the 5.
    source.FieldSize = 5;
    EXPECT_EQ(table.Add(source, QStringLiteral("name")), 1);
    EXPECT_EQ(name->DataType, TFieldType::ftWideMemo);
    EXPECT_EQ(name->KeyNames, QStringLiteral("K"));
    EXPECT_FALSE(name->IsSpecial);
    EXPECT_EQ(name->FieldSize, 30);

    // Under a new name (or its own) it is appended as a copy that is not Original.
    source.Original = true;
    // The table has four entries, so the new ones get 4 and 5. The second call passes no name, and
    // the copy keeps Other.
    EXPECT_EQ(table.Add(source, QStringLiteral("Renamed")), 4);
    EXPECT_EQ(table.Add(source, QString()), 5);
    EXPECT_EQ(table.Items(4)->FieldName, QStringLiteral("Renamed"));
    EXPECT_EQ(table.Items(5)->FieldName, QStringLiteral("Other"));
    // The source was marked Original just above, so the false comes from Add and not from the
    // copied value.
    EXPECT_FALSE(table.Items(4)->Original);
    EXPECT_EQ(table.Items(5)->FieldSize, 5);
}

TEST_F(TableDefTest, AssignKeepsTheTargetsRunTimeListPrefixAndSynchronisation)
{
    // Every member set here differs from the table's entry, so each expectation shows whether
    // Assign kept or replaced it.
    TAttribute target;
    target.FieldValues = std::make_unique<TStringList>();
    target.FieldValues->Add(QStringLiteral("kept"));
    target.FieldNamePrefix = QStringLiteral("CPX");
    target.Syncronized = true;
    target.FieldValue = 3;
    target.FieldNull = TNullInWhere::niwAND;
    // Only a non-null pointer is wanted, for Assign to reset; the test never looks behind it.
    target.BasicTab = reinterpret_cast<TComponent *>(&target);

    const TAttribute *source = table.Items(3);
    target.Assign(*source);
    EXPECT_EQ(target.FieldName, QStringLiteral("BUILDINGS"));
    EXPECT_EQ(target.ResultField, QStringLiteral("Text"));
    EXPECT_EQ(target.Precision, 0);
    EXPECT_EQ(target.FieldValues->CommaText(), QStringLiteral("kept"));
    EXPECT_EQ(target.FieldNamePrefix, QStringLiteral("CPX"));
    EXPECT_TRUE(target.Syncronized);
    EXPECT_TRUE(VarIsEmpty(target.FieldValue));
    EXPECT_EQ(target.FieldNull, TNullInWhere::niwNone);
    EXPECT_EQ(target.FieldOperator, TOperatorInWhereSet{TOperatorInWhere::oiwEquals});
    EXPECT_EQ(target.BasicTab, nullptr);
}

TEST_F(TableDefTest, AssignedFieldValuesListValuesAndNonEmptyLists)
{
    EXPECT_EQ(table.GetAssignedFieldValues(), QStringLiteral("Rooms params: "));
    table.Add(QStringLiteral("Empty"), TStringList());
    EXPECT_EQ(table.GetAssignedFieldValues(), QStringLiteral("Rooms params: "));

    table.SetValues(QStringLiteral("RoomNumber"), 12);
    table.Add(QStringLiteral("Name"), TStringList(QStringList{QStringLiteral("x"), QStringLiteral("y z")}));
    // Null counts as assigned, unlike the empty Variant of an untouched column, so the column is
    // listed with nothing after the equals sign.
    table.SetValues(QStringLiteral("FK_Building"), Null());
    // Each assigned column becomes one item, and the items are joined as comma text. The list of
    // Name is comma text itself, so its item holds a comma and quotes and is quoted as a whole,
    // with the inner quotes doubled. RoomNumber=12; needs no quotes.
    EXPECT_EQ(table.GetAssignedFieldValues(),
              QStringLiteral("Rooms params: RoomNumber=12;,\"Name=x,\"\"y z\"\";\",FK_Building=;"));
}

TEST_F(TableDefTest, ClearAttrValuesKeepsSortNumbersUnlessFull)
{
    for (TAttribute *attribute : table) {
        attribute->SortNumber = -2;
        attribute->FieldValue = QStringLiteral("v");
        attribute->FieldNull = TNullInWhere::niwOR;
        attribute->FieldOperator = {TOperatorInWhere::oiwLIKE};
    }
    table.Add(QStringLiteral("Name"), TStringList(QStringList{QStringLiteral("a")}));

    // The partial clear has to run first: after a full one the sort numbers would be 0, and the -2
    // could no longer be checked.
    for (const bool fullClear : {false, true}) {
        SCOPED_TRACE(fullClear);
        table.ClearAttrValues(fullClear);
        for (const TAttribute *attribute : table) {
            EXPECT_EQ(attribute->SortNumber, fullClear ? 0 : -2);
            EXPECT_TRUE(VarIsEmpty(attribute->FieldValue));
            EXPECT_EQ(attribute->FieldNull, TNullInWhere::niwNone);
            // The operator goes back to equals, not to the empty set of a bare TAttribute.
            EXPECT_EQ(attribute->FieldOperator, TOperatorInWhereSet{TOperatorInWhere::oiwEquals});
        }
        // The list object stays in place and only loses its lines.
        ASSERT_NE(table.Items(1)->FieldValues, nullptr);
        EXPECT_EQ(table.Items(1)->FieldValues->Count(), 0);
    }
}

TEST_F(TableDefTest, RenameDeleteAndKeyNames)
{
    EXPECT_EQ(table.GetKeyFieldNames(), QStringLiteral("RoomNumber;FK_Building"));

    // A name that is not there is answered with -1, without an exception; RenameAttribute below
    // raises.
    EXPECT_EQ(table.DeleteAttribute(QStringLiteral("Missing")), -1);
    EXPECT_EQ(table.Count(), 4);
    // Returns the index the entry had. The others move down, so Name is now 0, FK_Building 1 and
    // BUILDINGS 2, and the indexes below count on that.
    EXPECT_EQ(table.DeleteAttribute(QStringLiteral("roomnumber")), 0);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.GetKeyFieldNames(), QStringLiteral("FK_Building"));

    table.RenameAttribute(QStringLiteral("name"), QStringLiteral("Caption"));
    EXPECT_EQ(table.Items(0)->FieldName, QStringLiteral("Caption"));
    EXPECT_FALSE(table.Items(0)->Original);
    EXPECT_THROW(table.RenameAttribute(QStringLiteral("Name"), QStringLiteral("X")), Exception);

    table.Convert(*table.Items(0), TFieldType::ftWideString, 80);
    EXPECT_EQ(table.Items(0)->DataType, TFieldType::ftWideString);
    EXPECT_EQ(table.Items(0)->FieldSize, 80);

    table.PrefixAllAttr(QStringLiteral("CPX"));
    EXPECT_EQ(table.Items(2)->FieldNamePrefix, QStringLiteral("CPX"));
    table.ClearPrefixes();
    EXPECT_TRUE(table.Items(2)->FieldNamePrefix.isEmpty());

    TTableDef keyless;
    EXPECT_EQ(keyless.GetKeyFieldNames(), QString());
}

TEST_F(TableDefTest, DeepCopyIsIndependentOfItsSource)
{
    table.SetValues(QStringLiteral("Name"), QStringLiteral("set on the source"));
    TTableDef copy;
    // Assign has to drop this entry; otherwise the count below would be 5 instead of 4.
    copy.Add(QStringLiteral("Stale"), Variant(1));
    copy.Assign(table);

    EXPECT_EQ(copy.TableName(), QStringLiteral("Rooms"));
    ASSERT_EQ(copy.Count(), table.Count());
    for (int i = 0; i < copy.Count(); ++i) {
        EXPECT_NE(copy.Items(i), table.Items(i));
        EXPECT_EQ(copy.Items(i)->FieldName, table.Items(i)->FieldName);
        EXPECT_EQ(copy.Items(i)->KeyField, table.Items(i)->KeyField);
    }
    // Assign takes over the declaration of a column but not its run-time value, though the source
    // has one.
    EXPECT_TRUE(VarIsEmpty(copy.GetValues(QStringLiteral("Name"))));
    copy.SetValues(QStringLiteral("RoomNumber"), 5);
    copy.DeleteAttribute(QStringLiteral("Name"));
    EXPECT_TRUE(VarIsEmpty(table.GetValues(QStringLiteral("RoomNumber"))));
    EXPECT_EQ(table.Count(), 4);
}

TEST(DatabaseDefTest, TablesAreFoundWithoutCase)
{
    TDatabaseDef database;
    auto *rooms = new TTableDef;
    rooms->SetTableName(QStringLiteral("Rooms"));
    auto *roomTypes = new TTableDef;
    roomTypes->SetTableName(QStringLiteral("RoomTypes"));
    database.Add(rooms);
    database.Add(roomTypes);
    EXPECT_EQ(database.GetTableByName(QStringLiteral("ROOMTYPES")), roomTypes);
    EXPECT_EQ(database.GetTableByName(QStringLiteral("rooms")), rooms);
    // Room begins both names, but only a whole name counts, and no match gives a null pointer
    // instead of an exception.
    EXPECT_EQ(database.GetTableByName(QStringLiteral("Room")), nullptr);
}

} // namespace
