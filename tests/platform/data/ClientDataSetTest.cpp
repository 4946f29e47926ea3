/*
 * Checks TClientDataSet as an in-memory table: its change log, typed fields, navigation, search,
 * filters, indexes, clones and calculated fields. Most tests start from the fixture's three rows,
 * move the cursor, change rows through Edit or Append followed by Post, and compare the visible
 * IDs in order. Changes collect in a log that Delta shows row by row, MergeChangeLog accepts and
 * CancelUpdates takes back. The cursor carries over from step to step, so the order of statements
 * inside a test matters. Tests outside the fixture build their own data set, where the columns or
 * the empty state matter.
 */
#include "DataSetFixture.h"

#include "platform/data/DataSetProvider.h"

#include <gtest/gtest.h>

namespace {

// Shortens field access. A name that does not exist raises instead of giving null, so the result
// is used unchecked.
TField *F(TDataSet &dataSet, const char *name)
{
    return dataSet.FieldByName(QString::fromLatin1(name));
}

// Gives a test the rows Anna, Bert and Carl with the IDs 1 to 3; Bert alone is inactive. The
// cursor is left on the last row, and several tests edit Carl without moving first.
class ClientDataSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dataSet = MakeClientDataSet();
        AddRow(*dataSet, 1, QStringLiteral("Anna"));
        AddRow(*dataSet, 2, QStringLiteral("Bert"), false);
        AddRow(*dataSet, 3, QStringLiteral("Carl"));
        // Accepts the three inserts as the original state, so that a test's change count starts at
        // zero and CancelUpdates returns to these rows.
        dataSet->MergeChangeLog();
    }

    std::unique_ptr<TClientDataSet> dataSet;
};

TEST_F(ClientDataSetTest, ChangeLogAndDeltaThroughInsertModifyDeleteAndCancel)
{
    ASSERT_EQ(dataSet->ChangeCount(), 0);
    // Without changes there is no delta at all, not an empty one, so callers must check for null.
    EXPECT_EQ(dataSet->Delta(), nullptr);

    ASSERT_TRUE(dataSet->Locate(QStringLiteral("ID"), 2));
    dataSet->Edit();
    F(*dataSet, "Name")->SetAsString(QStringLiteral("Berta"));
    EXPECT_EQ(F(*dataSet, "Name")->OldValue().ToString(), QStringLiteral("Bert"));
    dataSet->Post();
    // A second modification joins the first: the row still counts as one change, and its old value
    // stays "Bert", not "Berta".
    dataSet->Edit();
    F(*dataSet, "Name")->SetAsString(QStringLiteral("Bertha"));
    dataSet->Post();
    dataSet->Edit();
    F(*dataSet, "Name")->SetAsString(QStringLiteral("never"));
    // An edit that is cancelled leaves no trace in the log.
    dataSet->Cancel();
    AddRow(*dataSet, 4, QStringLiteral("Dora"));
    AddRow(*dataSet, 5, QStringLiteral("Emil"));
    ASSERT_TRUE(dataSet->Locate(QStringLiteral("ID"), 5));
    dataSet->Delete(); // an inserted row deleted again leaves no change
    ASSERT_TRUE(dataSet->Locate(QStringLiteral("ID"), 1));
    dataSet->Delete();

    // The three are row 2 modified, row 4 inserted and row 1 deleted. Row 5 came and went and does
    // not count.
    EXPECT_EQ(dataSet->ChangeCount(), 3);
    EXPECT_EQ(Ids(*dataSet), QList<int>({2, 3, 4}));

    std::unique_ptr<TClientDataSet> delta = dataSet->Delta();
    ASSERT_NE(delta, nullptr);
    ASSERT_EQ(delta->RecordCount(), 3);
    // The delta lists the rows in the order in which they were changed here: 2, 4, then 1.
    delta->First();
    EXPECT_EQ(delta->UpdateStatus(), TUpdateStatus::usModified);
    EXPECT_EQ(F(*delta, "Name")->OldValue().ToString(), QStringLiteral("Bert"));
    EXPECT_EQ(F(*delta, "Name")->NewValue().ToString(), QStringLiteral("Bertha"));
    // Unassigned means "not touched", which keeps it apart from a field that was set to Null.
    EXPECT_TRUE(VarIsEmpty(F(*delta, "ID")->NewValue())) << "unchanged in a modification";
    EXPECT_EQ(F(*delta, "ID")->OldValue().ToInteger(), 2);
    delta->Next();
    EXPECT_EQ(delta->UpdateStatus(), TUpdateStatus::usInserted);
    EXPECT_EQ(F(*delta, "ID")->NewValue().ToInteger(), 4);
    // An inserted row has no earlier state, so its old values read Null.
    EXPECT_TRUE(VarIsNull(F(*delta, "ID")->OldValue()));
    delta->Next();
    EXPECT_EQ(delta->UpdateStatus(), TUpdateStatus::usDeleted);
    EXPECT_EQ(F(*delta, "Name")->OldValue().ToString(), QStringLiteral("Anna"));

    // Brings back the deleted row in its old place, drops the inserted one and restores the
    // modified name.
    dataSet->CancelUpdates();
    EXPECT_EQ(dataSet->ChangeCount(), 0);
    EXPECT_EQ(Ids(*dataSet), QList<int>({1, 2, 3}));
    ASSERT_TRUE(dataSet->Locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(F(*dataSet, "Name")->AsString(), QStringLiteral("Bert"));
}

TEST_F(ClientDataSetTest, RequiredFieldsAreCheckedWhenPosting)
{
    dataSet->Append();
    F(*dataSet, "Name")->SetAsString(QStringLiteral("no id"));
    try {
        dataSet->Post();
        FAIL() << "posted";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'ID' must have a value"));
    }
    // A refused Post keeps the row open, so it can be corrected and posted again, or given up with
    // Cancel.
    EXPECT_EQ(dataSet->State(), TDataSetState::dsInsert);
    dataSet->Cancel();
    EXPECT_EQ(dataSet->RecordCount(), 3);
}

TEST_F(ClientDataSetTest, WritingNeedsEditOrInsertState)
{
    // A named data set puts its name in front of the message.
    dataSet->SetName(QStringLiteral("Guests"));
    try {
        F(*dataSet, "Name")->SetAsString(QStringLiteral("x"));
        FAIL() << "written while browsing";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Guests: Dataset not in edit or insert mode"));
    }
    // Read-only already blocks Edit, before a field is written.
    dataSet->SetReadOnly(true);
    EXPECT_THROW(dataSet->Edit(), EDatabaseError);
    EXPECT_THROW(dataSet->FieldByName(QStringLiteral("Missing")), EDatabaseError);
}

// Every typed read, on a column of every storage kind, set and null, gives what the
// value's own conversion gives.
TEST(ClientDataSetTypedReadTest, TypedReadsAgreeWithTheValue)
{
    TClientDataSet dataSet;
    const QList<QPair<QString, TFieldType>> columns = {
        {"I", TFieldType::ftInteger}, {"L", TFieldType::ftLargeint}, {"B", TFieldType::ftBoolean},
        {"F", TFieldType::ftFloat},   {"C", TFieldType::ftCurrency}, {"D", TFieldType::ftDateTime},
        {"S", TFieldType::ftString}};
    for (const auto &[name, type] : columns)
        dataSet.FieldDefs().Add(name, type, type == TFieldType::ftString ? 20 : 0);
    dataSet.CreateDataSet();
    // The text column holds digits because the loop below also reads it as a number; a word would
    // raise there.
    dataSet.AppendRecord({7, int64_t(1) << 40, true, 2.5, Currency::FromUnits(12345), TDateTime(46000.75), "12"});
    dataSet.AppendRecord({Null(), Null(), Null(), Null(), Null(), Null(), Null()});
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (const auto &[name, type] : columns) {
            const TField *field = dataSet.FieldByName(name);
            const Variant value = field->Value();
            const bool null = VarIsNull(value);
            SCOPED_TRACE(name.toStdString() + (null ? " null" : " set"));
            EXPECT_EQ(field->AsString(), null ? QString() : value.ToString());
            // A Null variant raises when converted, but a field reads Null as zero, false or empty
            // text. The expectation therefore handles Null itself.
            EXPECT_EQ(field->AsLargeInt(), null ? 0 : value.ToInt64());
            EXPECT_EQ(field->AsBoolean(), null ? false : value.ToBoolean());
            EXPECT_EQ(field->AsFloat(), null ? 0.0 : value.ToDouble());
            EXPECT_EQ(field->AsCurrency(), null ? Currency() : value.ToCurrency());
            EXPECT_EQ(field->AsDateTime().Value(), null ? 0.0 : value.ToDateTime().Value());
            // The large column holds 2 to the power of 40, which does not fit an Integer, so the
            // conversion used as expectation would raise.
            if (type != TFieldType::ftLargeint) {
                EXPECT_EQ(field->AsInteger(), null ? 0 : value.ToInteger());
            }
        }
    }
}

TEST_F(ClientDataSetTest, TypedAccessAndNulls)
{
    dataSet->Edit();
    // 123456 units of a ten-thousandth are 12.3456; comparing the currency first shows that no
    // digit was lost in storage.
    F(*dataSet, "Amount")->SetAsCurrency(Currency::FromUnits(123456));
    dataSet->Post();
    EXPECT_EQ(F(*dataSet, "Amount")->AsCurrency(), Currency::FromUnits(123456));
    EXPECT_DOUBLE_EQ(F(*dataSet, "Amount")->AsFloat(), 12.3456);
    EXPECT_EQ(F(*dataSet, "ID")->AsString(), QStringLiteral("3"));
    dataSet->Edit();
    F(*dataSet, "Amount")->Clear();
    // Text written to an integer field is converted, and reads back as the number 42.
    F(*dataSet, "ID")->SetAsString(QStringLiteral("42"));
    dataSet->Post();
    EXPECT_TRUE(F(*dataSet, "Amount")->IsNull());
    EXPECT_TRUE(VarIsNull(F(*dataSet, "Amount")->Value()));
    EXPECT_EQ(F(*dataSet, "Amount")->AsString(), QString());
    // Zero from a typed read can mean Null, so IsNull is needed to tell the two apart.
    EXPECT_EQ(F(*dataSet, "Amount")->AsInteger(), 0);
    EXPECT_EQ(F(*dataSet, "ID")->AsInteger(), 42);
    // Several names separated by semicolons give an array in the same order, so index 1 is the
    // name.
    EXPECT_EQ(dataSet->FieldValues(QStringLiteral("ID;Name"))[1].ToString(), QStringLiteral("Carl"));

    TSQLTimeStamp stamp;
    // A leap day two seconds before midnight, with a fraction: the stamp passes through a
    // floating-point day count, and a rounding slip would change several parts at once.
    stamp.Year = 2024;
    stamp.Month = 2;
    stamp.Day = 29;
    stamp.Hour = 23;
    stamp.Minute = 59;
    stamp.Second = 58;
    stamp.Fractions = 250;
    TDateTimeField when;
    EXPECT_EQ(DateTimeToSQLTimeStamp(SQLTimeStampToDateTime(stamp)), stamp);
    EXPECT_EQ(SQLTimeStampToDateTime(TSQLTimeStamp()), TDateTime());
    EXPECT_TRUE(VarIsNull(when.Value())) << "a field without a data set reads Null";
}

TEST(FieldTypeTest, NamesAndIdentsFollowTheOrdinals)
{
    // The number is fixed here because adding or removing an enumerator before it would shift it.
    EXPECT_EQ(static_cast<int>(TFieldType::ftSingle), 51);
    EXPECT_EQ(FieldTypeName(TFieldType::ftSmallint), QStringLiteral("SmallInt"));
    EXPECT_EQ(FieldTypeName(TFieldType::ftFMTBcd), QStringLiteral("FMTBcd"));
    EXPECT_EQ(FieldTypeName(TFieldType::ftSingle), QStringLiteral("Single"));
    EXPECT_EQ(FieldTypeIdent(TFieldType::ftWideMemo), QStringLiteral("ftWideMemo"));
    // A value outside the enumeration gets a name as well, instead of reading past the known ones.
    EXPECT_EQ(FieldTypeName(static_cast<TFieldType>(99)), QStringLiteral("Unknown"));
}

TEST_F(ClientDataSetTest, NavigationRecNoAndBookmarks)
{
    // Record numbers start at 1.
    dataSet->SetRecNo(2);
    EXPECT_EQ(F(*dataSet, "ID")->AsInteger(), 2);
    const TBookmark mark = dataSet->GetBookmark();
    dataSet->Last();
    EXPECT_EQ(dataSet->RecNo(), 3);
    // Last sets Eof at once, although the cursor stands on a valid row.
    EXPECT_TRUE(dataSet->Eof());
    // MoveBy returns the steps really taken: from row 3 just two are possible before the start, so
    // -5 gives -2 and sets Bof.
    EXPECT_EQ(dataSet->MoveBy(-5), -2);
    EXPECT_TRUE(dataSet->Bof());
    dataSet->GotoBookmark(mark);
    EXPECT_EQ(F(*dataSet, "ID")->AsInteger(), 2);
    EXPECT_THROW(dataSet->SetRecNo(4), EDatabaseError);
    // Deletes row 2, as the refused SetRecNo did not move the cursor. A bookmark follows its row,
    // so it dies with the row instead of pointing at a neighbour.
    dataSet->Delete();
    EXPECT_FALSE(dataSet->BookmarkValid(mark));
    EXPECT_THROW(dataSet->GotoBookmark(mark), EDatabaseError);
}

TEST_F(ClientDataSetTest, LocateAndLookup)
{
    // The field name matches in any case by itself; the value needs the option.
    EXPECT_TRUE(dataSet->Locate(QStringLiteral("name"), QStringLiteral("carl"), {TLocateOption::loCaseInsensitive}));
    EXPECT_EQ(F(*dataSet, "ID")->AsInteger(), 3);
    // A plain search compares the whole value, so the beginning of "Bert" is found only with the
    // partial-key option below.
    EXPECT_FALSE(dataSet->Locate(QStringLiteral("Name"), QStringLiteral("Be")));
    EXPECT_EQ(F(*dataSet, "ID")->AsInteger(), 3) << "a failed locate does not move";
    EXPECT_TRUE(dataSet->Locate(QStringLiteral("Name"), QStringLiteral("Be"), {TLocateOption::loPartialKey}));
    // Several key fields take an array with one value for each; a single value raises, as shown
    // below.
    EXPECT_TRUE(dataSet->Locate(QStringLiteral("ID;Active"), VarArrayOf({1, true})));
    EXPECT_EQ(F(*dataSet, "Name")->AsString(), QStringLiteral("Anna"));
    // Both values must match in the same row: row 2 exists but is not active.
    EXPECT_FALSE(dataSet->Locate(QStringLiteral("ID;Active"), VarArrayOf({2, true})));
    EXPECT_THROW(dataSet->Locate(QStringLiteral("ID;Active"), 2), EDatabaseError);
    EXPECT_EQ(dataSet->Lookup(QStringLiteral("ID"), 2, QStringLiteral("Name")).ToString(), QStringLiteral("Bert"));
    // A lookup that finds nothing gives Null. Neither lookup moves the cursor, which still stands
    // on row 1.
    EXPECT_TRUE(VarIsNull(dataSet->Lookup(QStringLiteral("ID"), 9, QStringLiteral("Name"))));
    EXPECT_EQ(F(*dataSet, "ID")->AsInteger(), 1);
}

TEST_F(ClientDataSetTest, FilterShowsMatchingRowsAndDeletesThroughIt)
{
    // Row 1 fails the ID test and row 2 is inactive, which leaves row 3.
    dataSet->SetFilter(QStringLiteral("Active AND ID > 1"));
    dataSet->SetFiltered(true);
    EXPECT_EQ(Ids(*dataSet), QList<int>({3}));
    dataSet->SetFilter(QStringLiteral("not Active or name = 'anna'"));
    // Without this option 'anna' would not match "Anna", and row 1 would be missing.
    dataSet->SetFilterOptions({TFilterOption::foCaseInsensitive});
    EXPECT_EQ(Ids(*dataSet), QList<int>({1, 2}));
    dataSet->First();
    dataSet->Edit();
    F(*dataSet, "Name")->SetAsString(QStringLiteral("Anne")); // leaves the filter
    dataSet->Post();
    // Post checks the row against the filter again. Row 1 disappears, and the cursor moves on to
    // row 2.
    EXPECT_EQ(dataSet->RecordCount(), 1);
    EXPECT_EQ(F(*dataSet, "ID")->AsInteger(), 2);
    dataSet->Edit();
    F(*dataSet, "Name")->SetAsString(QStringLiteral("anna"));
    dataSet->Post();
    // Row 2 is inactive and now also named "anna"; either half of the condition keeps it visible.
    EXPECT_EQ(Ids(*dataSet), QList<int>({2}));
    // The closing asterisk matches any ending, so "Anne" in row 1 is back beside "anna".
    dataSet->SetFilter(QStringLiteral("not Active or name = 'ann*'"));
    EXPECT_EQ(Ids(*dataSet), QList<int>({1, 2}));
    // Delete moves to the next visible row, so the loop empties the filtered view and leaves
    // hidden rows alone.
    while (!dataSet->IsEmpty())
        dataSet->Delete();
    dataSet->SetFiltered(false);
    EXPECT_EQ(Ids(*dataSet), QList<int>({3}));
    // Syntax is checked even while filtering is off, and a refused text leaves the previous filter
    // in place.
    EXPECT_THROW(dataSet->SetFilter(QStringLiteral("ID = ")), EDatabaseError);
    EXPECT_EQ(dataSet->Filter(), QStringLiteral("not Active or name = 'ann*'"));
    // An unknown field name passes while the filter is off and is noticed when filtering is
    // switched on, which then stays off.
    dataSet->SetFilter(QStringLiteral("Missing = 1"));
    EXPECT_THROW(dataSet->SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(dataSet->Filtered());
    dataSet->SetFilter(QStringLiteral("ID = 3"));
    dataSet->SetFiltered(true);
    // Here the filter is active, so the new text is tried on the rows at once. "Carl" is no
    // number, and the failure restores both the old filter and its view.
    EXPECT_THROW(dataSet->SetFilter(QStringLiteral("Name > 3")), EVariantError) << "text that is no number";
    EXPECT_EQ(dataSet->Filter(), QStringLiteral("ID = 3"));
    EXPECT_EQ(Ids(*dataSet), QList<int>({3}));
}

TEST(ClientDataSetIndexTest, EqualKeysKeepTheOrderInWhichRowsEntered)
{
    auto dataSet = MakeClientDataSet();
    const struct { int id; const char *name; } rows[] = {{1, "b"}, {2, "a"}, {3, "B"}, {4, "a"}, {5, "b"}};
    for (const auto &row : rows)
        AddRow(*dataSet, row.id, QString::fromLatin1(row.name));
    dataSet->SetIndexFieldNames(QStringLiteral("Name"));
    // Case counts here, and capitals sort first: "B" is row 3, then come "a" with rows 2 and 4,
    // and "b" with rows 1 and 5.
    EXPECT_EQ(Ids(*dataSet), QList<int>({3, 2, 4, 1, 5}));
    dataSet->AddIndex(QStringLiteral("ByNameCI"), QStringLiteral("Name"), {TIndexOption::ixCaseInsensitive});
    dataSet->SetIndexName(QStringLiteral("ByNameCI"));
    // Without regard to case there are two groups: rows 2 and 4, then 1, 3 and 5, where row 3
    // falls back between its equals.
    EXPECT_EQ(Ids(*dataSet), QList<int>({2, 4, 1, 3, 5}));
    dataSet->First();
    dataSet->Insert(); // enters last: follows the equal keys already there
    F(*dataSet, "ID")->SetAsInteger(6);
    F(*dataSet, "Name")->SetAsString(QStringLiteral("A"));
    dataSet->Post();
    // Post moves the row to its place in the index, and the cursor goes with it.
    EXPECT_EQ(F(*dataSet, "ID")->AsInteger(), 6);
    EXPECT_EQ(Ids(*dataSet), QList<int>({2, 4, 6, 1, 3, 5}));
    dataSet->AddIndex(QStringLiteral("Desc"), QStringLiteral("ID"), {TIndexOption::ixDescending});
    dataSet->SetIndexName(QStringLiteral("Desc"));
    EXPECT_EQ(Ids(*dataSet), QList<int>({6, 5, 4, 3, 2, 1}));
    dataSet->SetIndexFieldNames(QString());
    EXPECT_EQ(Ids(*dataSet), QList<int>({1, 6, 2, 3, 4, 5})) << "natural order: inserted before the row that was current";
}

TEST(ClientDataSetIndexTest, UniqueIndexRefusesADuplicateKey)
{
    auto dataSet = MakeClientDataSet();
    dataSet->AddIndex(QStringLiteral("PK"), QStringLiteral("ID"), {TIndexOption::ixUnique});
    dataSet->SetIndexName(QStringLiteral("PK"));
    AddRow(*dataSet, 1, QStringLiteral("a"));
    AddRow(*dataSet, 2, QStringLiteral("b"));
    dataSet->Append();
    F(*dataSet, "ID")->SetAsInteger(1);
    // The key 1 is taken, so Post raises and the row stays open; Cancel has to discard it before
    // the cursor can move on.
    EXPECT_THROW(dataSet->Post(), EDatabaseError);
    dataSet->Cancel();
    dataSet->First();
    dataSet->Edit(); // the row itself does not collide with its own key
    F(*dataSet, "Name")->SetAsString(QStringLiteral("c"));
    dataSet->Post();
    EXPECT_EQ(dataSet->RecordCount(), 2);
}

TEST_F(ClientDataSetTest, CloneHasItsOwnPositionFilterAndIndexOverSharedRows)
{
    TClientDataSet clone;
    clone.CloneCursor(dataSet.get(), true);
    // The index belongs to the clone alone; the source keeps its natural order and its own cursor.
    clone.SetIndexFieldNames(QStringLiteral("Name"));
    dataSet->Last();
    clone.First();
    EXPECT_EQ(F(clone, "ID")->AsInteger(), 1);
    EXPECT_EQ(F(*dataSet, "ID")->AsInteger(), 3);

    clone.Edit();
    F(clone, "Name")->SetAsString(QStringLiteral("Zoe"));
    clone.Post();
    // The new name moves row 1 behind Bert and Carl in the clone's order.
    EXPECT_EQ(Ids(clone), QList<int>({2, 3, 1}));
    ASSERT_TRUE(dataSet->Locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(F(*dataSet, "Name")->AsString(), QStringLiteral("Zoe")) << "rows are shared";
    EXPECT_EQ(dataSet->ChangeCount(), 1) << "and so is the change log";

    clone.SetFilter(QStringLiteral("Active"));
    clone.SetFiltered(true);
    // Rows 1 and 3 are active. The filter is the clone's own, so the source still shows three
    // rows.
    EXPECT_EQ(clone.RecordCount(), 2);
    EXPECT_EQ(dataSet->RecordCount(), 3);
    // The source stands on row 1 since the Locate above. The clone loses that row too, and its
    // filter hides row 2.
    dataSet->Delete();
    EXPECT_EQ(Ids(clone), QList<int>({3}));
}

TEST_F(ClientDataSetTest, LookupAndInternalCalcFields)
{
    auto names = MakeClientDataSet();
    AddRow(*names, 10, QStringLiteral("Ten"));
    AddRow(*names, 20, QStringLiteral("Twenty"));

    auto dataSet2 = std::make_unique<TClientDataSet>();
    // Just one real column is defined. The lookup and the calculated field below need none, while
    // a data field without its column would make opening fail.
    dataSet2->FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftInteger);
    // The data set is passed as owner and frees the field; SetDataSet is a separate step that
    // attaches it to the row data.
    auto *code = new TIntegerField(dataSet2.get());
    code->SetFieldName(QStringLiteral("Code"));
    code->SetDataSet(dataSet2.get());
    auto *text = new TStringField(dataSet2.get());
    text->SetFieldName(QStringLiteral("CodeText"));
    // The field finds its text by searching names for the row whose ID equals Code, and shows that
    // row's Name.
    text->SetFieldKind(TFieldKind::fkLookup);
    text->SetKeyFields(QStringLiteral("Code"));
    text->SetLookupDataSet(names.get());
    text->SetLookupKeyFields(QStringLiteral("ID"));
    text->SetLookupResultField(QStringLiteral("Name"));
    text->SetDataSet(dataSet2.get());
    auto *mark = new TStringField(dataSet2.get());
    mark->SetFieldName(QStringLiteral("Mark"));
    mark->SetFieldKind(TFieldKind::fkInternalCalc);
    mark->SetDataSet(dataSet2.get());
    int calculations = 0;
    // Runs while the data set calculates a row: it reads Code and writes Mark, and the counter
    // shows that it was called.
    dataSet2->OnCalcFields = [&calculations](TDataSet &ds) {
        ++calculations;
        ds.FieldByName(QStringLiteral("Mark"))->SetAsString(QStringLiteral("calc ") + ds.FieldByName(QStringLiteral("Code"))->AsString());
    };
    dataSet2->CreateDataSet();
    dataSet2->Append();
    code->SetAsInteger(20);
    // Both derived fields follow the new code before Post: 20 finds "Twenty", and the handler
    // gives "calc 20".
    EXPECT_EQ(text->AsString(), QStringLiteral("Twenty"));
    EXPECT_EQ(mark->AsString(), QStringLiteral("calc 20"));
    EXPECT_THROW(text->SetAsString(QStringLiteral("x")), EDatabaseError);
    dataSet2->Post();
    // How often a row is recalculated is left open, so the test asks just for more than zero.
    EXPECT_GT(calculations, 0);

    // An internal-calc field may be written while browsing; the value stays with the row
    // and is no change of the log.
    dataSet2->MergeChangeLog();
    // The log was merged just before, so a count of zero afterwards can only mean that this write
    // was not logged.
    mark->SetAsString(QStringLiteral("flag"));
    EXPECT_EQ(dataSet2->ChangeCount(), 0);
    EXPECT_EQ(dataSet2->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(mark->AsString(), QStringLiteral("flag"));
    // Frees the lookup data set while the field still refers to it; the field must let go and read
    // Null rather than follow a dangling pointer.
    names.reset();
    EXPECT_EQ(text->LookupDataSet(), nullptr) << "forgets a lookup data set that is freed";
    EXPECT_TRUE(text->IsNull());
}

TEST(ClientDataSetFieldsTest, PersistentFieldWithoutItsColumnRaisesAtOpen)
{
    TClientDataSet dataSet;
    auto *field = new TIntegerField(&dataSet);
    field->SetFieldName(QStringLiteral("Missing"));
    field->SetDataSet(&dataSet);
    dataSet.FieldDefs().Add(QStringLiteral("Present"), TFieldType::ftInteger);
    // The field asks for a column that the definitions lack. Opening fails as a whole and leaves
    // the data set closed, but the program's own field stays.
    EXPECT_THROW(dataSet.CreateDataSet(), EDatabaseError);
    EXPECT_FALSE(dataSet.Active());
    EXPECT_EQ(dataSet.FieldCount(), 1);
}

TEST(ClientDataSetFieldsTest, DefaultFieldsComeAndGoWithOpening)
{
    auto dataSet = MakeClientDataSet();
    // With no fields made by the program, opening creates one for each column, in a class that
    // suits its type.
    EXPECT_TRUE(dataSet->DefaultFields());
    EXPECT_EQ(dataSet->FieldCount(), 4);
    EXPECT_EQ(F(*dataSet, "Name")->ClassName(), QStringLiteral("TStringField"));
    EXPECT_EQ(F(*dataSet, "Amount")->ClassName(), QStringLiteral("TCurrencyField"));
    EXPECT_EQ(F(*dataSet, "Name")->Size(), 20);
    dataSet->Close();
    // Closing frees the fields it had created, so a TField pointer kept from before must not be
    // used afterwards.
    EXPECT_EQ(dataSet->FieldCount(), 0);
}

// A field whose CanModify the program decides, as the editing grids use.
class TAlwaysEditableField : public TStringField
{
public:
    // The internal-calc kind lets the field store a value in the row without a column of its own.
    explicit TAlwaysEditableField(TComponent *owner) : TStringField(owner) { SetFieldKind(TFieldKind::fkInternalCalc); }

protected:
    // Replaces the usual answer, which would be no on a read-only data set.
    bool GetCanModify() const override { return true; }
};

TEST(ClientDataSetFieldsTest, OverriddenCanModifyAllowsWritingWhileBrowsingAReadOnlyDataSet)
{
    TClientDataSet dataSet;
    dataSet.FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
    auto *id = new TIntegerField(&dataSet);
    id->SetFieldName(QStringLiteral("ID"));
    id->SetDataSet(&dataSet);
    auto *note = new TAlwaysEditableField(&dataSet);
    note->SetFieldName(QStringLiteral("Note"));
    note->SetDataSet(&dataSet);
    dataSet.CreateDataSet();
    dataSet.AppendRecord({1});
    // Set after the row has been added, since a read-only data set takes no changes to its rows.
    dataSet.SetReadOnly(true);
    note->SetAsString(QStringLiteral("seen"));
    EXPECT_EQ(note->AsString(), QStringLiteral("seen"));
    // The ordinary field beside it stays protected, so the permission belongs to the field and not
    // to the data set.
    EXPECT_THROW(id->SetAsInteger(2), EDatabaseError);
    EXPECT_FALSE(id->CanModify());
    EXPECT_TRUE(note->CanModify());
}

} // namespace

namespace {

TEST(ClientDataSetEmptyTest, EmptyAndClosedDataSets)
{
    auto dataSet = MakeClientDataSet();
    EXPECT_TRUE(dataSet->IsEmpty());
    EXPECT_TRUE(dataSet->Eof());
    EXPECT_TRUE(dataSet->Bof());
    // Without a current row there is no number; -1 cannot be mistaken for a position, as those
    // start at 1.
    EXPECT_EQ(dataSet->RecNo(), -1);
    // Moving in an empty data set does nothing and raises nothing, whereas Delete needs a row.
    dataSet->Next();
    dataSet->Last();
    EXPECT_TRUE(dataSet->Eof());
    EXPECT_THROW(dataSet->Delete(), EDatabaseError);
    dataSet->Edit(); // an empty data set inserts instead
    EXPECT_EQ(dataSet->State(), TDataSetState::dsInsert);
    dataSet->Cancel();
    EXPECT_TRUE(dataSet->IsEmpty());

    AddRow(*dataSet, 1, QStringLiteral("only"));
    dataSet->Delete();
    EXPECT_TRUE(dataSet->Eof());
    // After the last row is gone the fields still exist and read Null.
    EXPECT_TRUE(VarIsNull(dataSet->FieldByName(QStringLiteral("ID"))->Value()));

    dataSet->Close();
    // A closed data set still answers with a count of zero, but moving or adding rows raises.
    EXPECT_EQ(dataSet->RecordCount(), 0);
    EXPECT_THROW(dataSet->First(), EDatabaseError);
    EXPECT_THROW(dataSet->Append(), EDatabaseError);
}

} // namespace
