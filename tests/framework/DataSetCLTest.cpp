#include "framework/DataSetCL.h"

#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "platform/data/ClientDataSet.h"

#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// An item as text and carried number, readable in failures.
using TItem = std::pair<std::string, int>;

std::vector<TItem> Items(const TStrings &list)
{
    std::vector<TItem> items;
    for (int i = 0; i < list.Count(); ++i)
        items.emplace_back(list.Strings(i).toStdString(), ObjectToInteger(list.Objects(i)));
    return items;
}

std::vector<std::string> Lines(const TStrings &list)
{
    std::vector<std::string> lines;
    for (const QString &line : list)
        lines.push_back(line.toStdString());
    return lines;
}

// Guests: ID (integer), Code (text), Name (text), Rank (text).
std::unique_ptr<TClientDataSet> MakeGuests(const QList<QList<Variant>> &rows)
{
    auto dataSet = std::make_unique<TClientDataSet>();
    dataSet->FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
    dataSet->FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    dataSet->FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
    dataSet->FieldDefs().Add(QStringLiteral("Rank"), TFieldType::ftString, 10);
    dataSet->CreateDataSet();
    for (const QList<Variant> &row : rows)
        dataSet->AppendRecord(row);
    return dataSet;
}

std::unique_ptr<TClientDataSet> MakeThreeGuests()
{
    return MakeGuests({{1, "A", "Alpha", "7"}, {2, "", "Beta", "1234"}, {3, "b", "Gamma", Null()}});
}

// --- pick lists ---------------------------------------------------------------------------

struct ToStringsCase
{
    const char *Kind;
    QString KeyField;
    bool CharKey;
    QString SortFieldName;
    QString ResultField2;
    TExtQueryAsStringsTypes Types;
    std::vector<TItem> Expected;
};

TEST(TTDataSet, ToStringsKinds)
{
    const ToStringsCase cases[] = {
        {"no key", {}, false, {}, {}, {}, {{"Alpha", 0}, {"Beta", 0}, {"Gamma", 0}}},
        {"integer key", "ID", false, {}, {}, {}, {{"Alpha", 1}, {"Beta", 2}, {"Gamma", 3}}},
        // A row whose character key is empty is left out.
        {"character key", "Code", true, {}, {}, {}, {{"Alpha", 'A'}, {"Gamma", 'b'}}},
        {"sort text and second field", "ID", false, "Rank", "Code", {},
         {{"  7. Alpha - A", 1}, {"123. Beta - ", 2}, {"   . Gamma - b", 3}}},
        {"fixed items in member order", "ID", false, {}, {},
         {TExtQueryAsStringsType::eqastAll, TExtQueryAsStringsType::eqastNone},
         {{"<None>", -1}, {"<All>", -4}, {"Alpha", 1}, {"Beta", 2}, {"Gamma", 3}}},
    };
    for (const ToStringsCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        const auto guests = MakeThreeGuests();
        TStringList list;
        TToStringsParams params;
        params.DataSet = guests.get();
        params.Strings = &list;
        params.KeyField = c.KeyField;
        params.ResultField = QStringLiteral("Name");
        params.CharKey = c.CharKey;
        params.SortFieldName = c.SortFieldName;
        params.ResultField2 = c.ResultField2;
        params.Delimiter = QStringLiteral(" - ");
        params.Types = c.Types;
        TTDataSet::ToStrings(params);
        EXPECT_EQ(Items(list), c.Expected);
        EXPECT_TRUE(guests->Eof());
    }
}

TEST(TTDataSet, ToStringsAllFixedItemsOfAnEmptyDataSet)
{
    const auto empty = MakeGuests({});
    TStringList list(QStringList{QStringLiteral("old")});
    TToStringsParams params;
    params.DataSet = empty.get();
    params.Strings = &list;
    params.ResultField = QStringLiteral("NoSuchField"); // never read without rows
    params.Types = {TExtQueryAsStringsType::eqastNone, TExtQueryAsStringsType::eqastEmpty,
                    TExtQueryAsStringsType::eqastDefault, TExtQueryAsStringsType::eqastAll};
    TTDataSet::ToStrings(params);
    EXPECT_EQ(Items(list), (std::vector<TItem>{{"<None>", -1}, {"<None>", -2}, {"<None>", -3}, {"<All>", -4}}));
}

TEST(TTDataSet, ToStringsKeepsItemsAndStartsAtTheCurrentRowWhenAsked)
{
    const auto guests = MakeThreeGuests();
    guests->SetRecNo(2);
    TStringList list;
    list.AddObject(QStringLiteral("kept"), IntegerToObject(9));
    int changes = 0;
    list.OnChange = [&changes](TObject *) { ++changes; };
    TToStringsParams params;
    params.DataSet = guests.get();
    params.Strings = &list;
    params.KeyField = QStringLiteral("ID");
    params.ResultField = QStringLiteral("Name");
    params.FromFirst = false;
    params.ClearStrings = false;
    TTDataSet::ToStrings(params);
    EXPECT_EQ(Items(list), (std::vector<TItem>{{"kept", 9}, {"Beta", 2}, {"Gamma", 3}}));
    EXPECT_EQ(changes, 1); // replaced in one step
}

TEST(TTDataSet, ToStringsWithoutAnOpenDataSetOrAListDoesNothing)
{
    TStringList list(QStringList{QStringLiteral("old")});
    TToStringsParams params;
    params.Strings = &list;
    params.ResultField = QStringLiteral("Name");
    TTDataSet::ToStrings(params);
    const auto closed = MakeThreeGuests();
    closed->Close();
    params.DataSet = closed.get();
    TTDataSet::ToStrings(params);
    EXPECT_EQ(Lines(list), std::vector<std::string>{"old"});

    const auto guests = MakeThreeGuests();
    guests->SetRecNo(2);
    params.DataSet = guests.get();
    params.Strings = nullptr;
    TTDataSet::ToStrings(params);
    EXPECT_EQ(guests->RecNo(), 2);
}

TEST(TTDataSet, ToStringsErrorReachesTheCallerWithControlsRestored)
{
    const auto guests = MakeThreeGuests();
    TStringList list;
    TToStringsParams params;
    params.DataSet = guests.get();
    params.Strings = &list;
    params.ResultField = QStringLiteral("Missing");
    EXPECT_THROW(TTDataSet::ToStrings(params), EDatabaseError);
    EXPECT_FALSE(guests->ControlsDisabled());
    EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(TTDataSet, ToStringListCarriesTheKey)
{
    const auto guests = MakeThreeGuests();
    const std::unique_ptr<TStringList> list = TTDataSet::ToStringList(guests.get(), QStringLiteral("ID"), QStringLiteral("Code"));
    EXPECT_EQ(Items(*list), (std::vector<TItem>{{"A", 1}, {"", 2}, {"b", 3}}));
}

// --- CSV ----------------------------------------------------------------------------------

// One column of each kind the export treats differently.
std::unique_ptr<TClientDataSet> MakeCsvRows()
{
    auto dataSet = std::make_unique<TClientDataSet>();
    dataSet->FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
    dataSet->FieldDefs().Add(QStringLiteral("Note"), TFieldType::ftMemo);
    dataSet->FieldDefs().Add(QStringLiteral("Text"), TFieldType::ftWideString, 40);
    dataSet->FieldDefs().Add(QStringLiteral("Fixed"), TFieldType::ftFixedChar, 4);
    dataSet->FieldDefs().Add(QStringLiteral("Paid"), TFieldType::ftBoolean);
    dataSet->FieldDefs().Add(QStringLiteral("Guid"), TFieldType::ftGuid, 38);
    dataSet->CreateDataSet();
    return dataSet;
}

TEST(TTDataSet, ToCSVFieldStringsQuotesOnlyWhatWouldBreakTheLine)
{
    struct Case
    {
        Variant Text;
        Variant Paid;
        const char *Line;
    };
    const Case cases[] = {
        {"plain", true, "1;plain;True"},
        {"  trimmed\t", false, "2;trimmed;False"},
        {Null(), Null(), "3;;False"},
        {"a;b", true, "4;\"a;b\";True"},
        {"say \"hi\"", true, "5;\"say \"\"hi\"\"\";True"},
        {"two\r\nlines", true, "6;\"two\r\nlines\";True"},
        {"cut\nhere", true, "7;\"cut\nhere\";True"},
        {"a,b|c", true, "8;a,b|c;True"}, // other separators stay as they are
    };
    const auto rows = MakeCsvRows();
    std::vector<std::string> expected{"ID;Text;Paid"};
    int id = 0;
    for (const Case &c : cases) {
        rows->AppendRecord({++id, "memo", c.Text, "abcd", c.Paid, "{00000000-0000-0000-0000-000000000000}"});
        expected.push_back(c.Line);
    }
    rows->First();
    TStringList lines;
    TTDataSet::ToCSVFieldStrings(rows.get(), &lines, QStringLiteral(";"));
    EXPECT_EQ(Lines(lines), expected);
    EXPECT_TRUE(rows->Eof());
    EXPECT_FALSE(rows->ControlsDisabled());
}

TEST(TTDataSet, ToCSVFieldStringsStartsAtTheCurrentRowAndAppends)
{
    const auto guests = MakeThreeGuests();
    TStringList lines(QStringList{QStringLiteral("before")});
    guests->SetRecNo(3);
    TTDataSet::ToCSVFieldStrings(guests.get(), &lines, QStringLiteral(","));
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"before", "ID,Code,Name,Rank", "3,b,Gamma,"}));

    // At the end, empty or closed: nothing, not even the header.
    TTDataSet::ToCSVFieldStrings(guests.get(), &lines, QStringLiteral(","));
    const auto empty = MakeGuests({});
    TTDataSet::ToCSVFieldStrings(empty.get(), &lines, QStringLiteral(","));
    guests->Close();
    TTDataSet::ToCSVFieldStrings(guests.get(), &lines, QStringLiteral(","));
    EXPECT_EQ(lines.Count(), 3);
}

TEST(TTDataSet, ToFileAsCsvStringsWritesWindows1252WithBars)
{
    const TempDir dir;
    const auto guests = MakeGuests({{1, "X", QStringLiteral("Café|Bar"), "1"}});
    const QString fileName = dir.filePath(QStringLiteral("guests.csv"));
    TTDataSet::ToFileAsCsvStrings(guests.get(), fileName);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("ID|Code|Name|Rank\r\n1|X|\"Caf\xE9|Bar\"|1\r\n"));

    guests->First();
    EXPECT_THROW(TTDataSet::ToFileAsCsvStrings(guests.get(), dir.filePath(QStringLiteral("missing/guests.csv"))),
                 EFCreateError);
}

// --- fields, texts and order --------------------------------------------------------------

TEST(TTDataSet, CheckIfFieldExists)
{
    auto guests = MakeThreeGuests();
    const struct
    {
        const char *Name;
        bool Exists;
    } cases[] = {{"ID", true}, {"name", true}, {"RANK", true}, {"Missing", false}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TTDataSet::CheckIfFieldExists(QString::fromUtf8(c.Name), guests.get()), c.Exists);
        EXPECT_EQ(TTDataSet::CheckIfFieldDefExists(QString::fromUtf8(c.Name), guests.get()), c.Exists);
    }
    EXPECT_FALSE(TTDataSet::CheckIfFieldExists(QStringLiteral("ID"), nullptr));
    EXPECT_FALSE(TTDataSet::CheckIfFieldDefExists(QStringLiteral("ID"), nullptr));

    // Default fields go with closing; the definitions stay.
    guests->Close();
    EXPECT_FALSE(TTDataSet::CheckIfFieldExists(QStringLiteral("ID"), guests.get()));
    EXPECT_TRUE(TTDataSet::CheckIfFieldDefExists(QStringLiteral("ID"), guests.get()));
}

TEST(TTDataSet, ToStringAndToStringByHelper)
{
    const auto guests = MakeThreeGuests();
    guests->Last();
    EXPECT_EQ(TTDataSet::ToString(guests.get(), QStringLiteral("Code")), QStringLiteral("Ab"));

    // Guest 2 has no row in the helper and adds nothing.
    const auto ranks = MakeGuests({{3, "", "third", ""}, {1, "", "first", ""}});
    EXPECT_EQ(TTDataSet::ToStringByHelper(guests.get(), ranks.get(), QStringLiteral("ID"), QStringLiteral("ID"),
                                          QStringLiteral("Name")),
              QStringLiteral("firstthird"));

    guests->Close();
    EXPECT_EQ(TTDataSet::ToString(guests.get(), QStringLiteral("Code")), QString());
    EXPECT_EQ(TTDataSet::ToStringByHelper(guests.get(), ranks.get(), QStringLiteral("ID"), QStringLiteral("ID"),
                                          QStringLiteral("Name")),
              QString());
}

TEST(TTDataSet, SortByDataset)
{
    struct Case
    {
        const char *Name;
        QList<int> RowPointers;
        std::vector<TItem> Expected;
    };
    const Case cases[] = {
        {"named items first, the others keep their order", {2, 1, 3},
         {{"b", 2}, {"a", 1}, {"c", 3}, {"x", 9}, {"a2", 1}}},
        // A number named twice moves the next item that carries it, never one placed before.
        {"a number named twice", {1, 3, 1}, {{"a", 1}, {"c", 3}, {"a2", 1}, {"x", 9}, {"b", 2}}},
        {"no rows", {}, {{"c", 3}, {"a", 1}, {"x", 9}, {"b", 2}, {"a2", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QList<QList<Variant>> rows;
        for (int pointer : c.RowPointers)
            rows.append({pointer, "", "", ""});
        const auto order = MakeGuests(rows);
        TStringList list;
        for (const TItem &item : std::vector<TItem>{{"c", 3}, {"a", 1}, {"x", 9}, {"b", 2}, {"a2", 1}})
            list.AddObject(QString::fromStdString(item.first), IntegerToObject(item.second));
        TTDataSet::SortByDataset(order.get(), &list, QStringLiteral("ID"));
        EXPECT_EQ(Items(list), c.Expected);
    }
}

TEST(TTDataSet, FilterSetAndEnable)
{
    const auto guests = MakeThreeGuests();
    guests->SetFilter(QStringLiteral("ID = 1"));
    guests->SetFiltered(true);
    TTDataSet::FilterSetAndEnable(guests.get(), QStringLiteral("ID > 1"), true);
    EXPECT_TRUE(guests->Filtered());
    EXPECT_EQ(guests->RecordCount(), 2);
    EXPECT_EQ(guests->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
}

// --- blobs --------------------------------------------------------------------------------

TEST(TTDataSet, BlobsThroughStreams)
{
    TClientDataSet notes;
    notes.FieldDefs().Add(QStringLiteral("Memo"), TFieldType::ftWideMemo);
    notes.FieldDefs().Add(QStringLiteral("Text"), TFieldType::ftWideMemo);
    notes.FieldDefs().Add(QStringLiteral("Data"), TFieldType::ftBlob);
    notes.FieldDefs().Add(QStringLiteral("Copy"), TFieldType::ftBlob);
    notes.CreateDataSet();
    notes.AppendRecord({QStringLiteral("Grüß"), Null(), QByteArray("\x00\xFF\x01", 3), Null()});
    TField *memo = notes.FieldByName(QStringLiteral("Memo"));

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    ASSERT_TRUE(TTDataSet::LoadFromBlob(memo, &stream));
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(stream.data(), QByteArray("G\0r\0\xFC\0\xDF\0", 8)); // UTF-16LE, no byte-order mark

    notes.Edit();
    stream.seek(stream.size()); // read from the start wherever the stream stands
    ASSERT_TRUE(TTDataSet::SaveToBlob(&stream, notes.FieldByName(QStringLiteral("Text"))));
    EXPECT_EQ(notes.FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("Grüß"));
    EXPECT_TRUE(TTDataSet::CopyBlob(notes.FieldByName(QStringLiteral("Data")), notes.FieldByName(QStringLiteral("Copy"))));
    notes.Post();
    EXPECT_EQ(notes.FieldByName(QStringLiteral("Copy"))->AsBytes(), QByteArray("\x00\xFF\x01", 3));

    EXPECT_FALSE(TTDataSet::LoadFromBlob(nullptr, &stream));
    EXPECT_FALSE(TTDataSet::LoadFromBlob(memo, nullptr));
    EXPECT_FALSE(TTDataSet::SaveToBlob(nullptr, memo));
    EXPECT_FALSE(TTDataSet::SaveToBlob(&stream, nullptr));
}

} // namespace
