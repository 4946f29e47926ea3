#include "platform/core/StringList.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QStringList Items(const TStrings &list) { return list.ToStringList(); }

struct DelimitedCase
{
    QStringList items;
    QString commaText;
};

// Items and the CommaText the original writes for them; each row also reads back.
const DelimitedCase CommaCases[] = {
    {{}, ""},
    {{""}, "\"\""},
    {{"", ""}, ","},
    {{"a", "b"}, "a,b"},
    {{"a b", "c"}, "\"a b\",c"},
    {{"a,b"}, "\"a,b\""},
    {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
    {{"a", "", "b"}, "a,,b"},
    {{"a", ""}, "a,"},
    {{"", "a"}, ",a"},
    {{" lead", "trail "}, "\" lead\",\"trail \""},
    {{"tab\there"}, "\"tab\there\""},
    {{"SRV1\\SQLEXPRESS", "x=y"}, "SRV1\\SQLEXPRESS,x=y"},
    {{"'single'"}, "'single'"},
};

} // namespace

TEST(StringListTest, CommaTextWritesAndReadsBackTheOriginalsQuoting)
{
    for (const DelimitedCase &c : CommaCases) {
        TStringList list;
        list.AddStrings(c.items);
        EXPECT_EQ(list.CommaText(), c.commaText) << c.items.join('|').toStdString();
        TStringList back;
        back.SetCommaText(c.commaText);
        EXPECT_EQ(Items(back), c.items) << c.commaText.toStdString();
    }
}

TEST(StringListTest, DelimitedTextSplitsAtBlanksUnlessStrict)
{
    struct Case
    {
        QString text;
        bool strict;
        QStringList items;
    };
    const Case cases[] = {
        {"a b;c", false, {"a", "b", "c"}},
        {"a b;c", true, {"a b", "c"}},
        {"  a ; b  ", false, {"a", "b"}},
        {"  a ; b  ", true, {"  a ", " b  "}},
        {"'x;y';z", false, {"x;y", "z"}},
        {"'it''s';", false, {"it's", ""}},
        {"'open", false, {"open"}},
        {";", false, {"", ""}},
        {"a;;", true, {"a", "", ""}},
        {"'q'rest", false, {"q", "rest"}},
        {"", true, {}},
    };
    for (const Case &c : cases) {
        TStringList list;
        list.SetDelimiter(u';');
        list.SetQuoteChar(u'\'');
        list.SetStrictDelimiter(c.strict);
        list.SetDelimitedText(c.text);
        EXPECT_EQ(Items(list), c.items) << c.text.toStdString() << " strict " << c.strict;
    }
}

TEST(StringListTest, StrictDelimitedTextRoundTripsBlanks)
{
    TStringList list;
    list.SetDelimiter(u'|');
    list.SetStrictDelimiter(true);
    list.AddStrings(QStringList{" a ", "b|c", "", "\"q\""});
    EXPECT_EQ(list.DelimitedText(), " a |\"b|c\"||\"\"\"q\"\"\"");
    TStringList back;
    back.SetDelimiter(u'|');
    back.SetStrictDelimiter(true);
    back.SetDelimitedText(list.DelimitedText());
    EXPECT_EQ(Items(back), Items(list));
}

TEST(StringListTest, CommaTextIgnoresDelimiterAndQuoteChar)
{
    TStringList list;
    list.SetDelimiter(u';');
    list.SetQuoteChar(u'\'');
    list.SetCommaText("x;y,\"p q\"");
    EXPECT_EQ(Items(list), (QStringList{"x;y", "p q"}));
    EXPECT_EQ(list.CommaText(), "x;y,\"p q\"");
    EXPECT_EQ(list.DelimitedText(), "'x;y';'p q'");
}

TEST(StringListTest, ValuesMatchNamesWithoutRegardToCase)
{
    TStringList list;
    list.SetText("HostName=SRV1\r\nDatabase=Hotel\r\nnoseparator\r\nEmpty=\r\n");
    EXPECT_EQ(list.Values("hostname"), "SRV1");
    EXPECT_EQ(list.Values("DATABASE"), "Hotel");
    EXPECT_EQ(list.Values("noseparator"), "");
    EXPECT_EQ(list.IndexOfName("empty"), 3);
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.ValueFromIndex(2), "");
    EXPECT_EQ(list.ValueFromIndex(-1), "");

    list.SetValues("HOSTNAME", "SRV2");
    EXPECT_EQ(list[0], "HOSTNAME=SRV2");
    list.SetValues("Database", "");
    EXPECT_EQ(list.IndexOfName("Database"), -1);
    list.SetValues("User_Name", "jdoe");
    EXPECT_EQ(list[list.Count() - 1], "User_Name=jdoe");

    list.SetCaseSensitive(true);
    EXPECT_EQ(list.Values("user_name"), "");
    EXPECT_EQ(list.Values("User_Name"), "jdoe");
}

TEST(StringListTest, ValueKeepsLaterSeparatorsAndUsesTheConfiguredOne)
{
    TStringList list;
    list.Add("Key=a=b");
    EXPECT_EQ(list.Values("key"), "a=b");
    list.SetNameValueSeparator(u':');
    list.Add("Other:x=1");
    EXPECT_EQ(list.Values("other"), "x=1");
    list.SetValueFromIndex(1, "y");
    EXPECT_EQ(list[1], "Other:y");
}

TEST(StringListTest, TextSplitsAnyLineBreakAndJoinsWithTheConfiguredOne)
{
    TStringList list;
    list.SetText("a\r\nb\nc\rd\r\n\r\ne");
    EXPECT_EQ(Items(list), (QStringList{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
    list.SetLineBreak("\n");
    EXPECT_EQ(list.Text(), "a\nb\nc\nd\n\ne\n");
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "");
}

TEST(StringListTest, IndexErrorsNameTheIndex)
{
    TStringList list;
    list.Add("a");
    try {
        list.Strings(3);
        FAIL() << "no exception";
    } catch (const EStringListError &e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (3)");
    }
    EXPECT_THROW(list.Delete(-1), EStringListError);
    EXPECT_THROW(list.Insert(2, "x"), EStringListError);
    EXPECT_NO_THROW(list.Insert(1, "x"));
    EXPECT_THROW(list.SetObjects(5, nullptr), EListError);
}

TEST(StringListTest, SortedListKeepsOrderAndAppliesDuplicates)
{
    TStringList list;
    list.SetSorted(true);
    for (const char *s : {"delta", "Alpha", "charlie", "bravo", "ALPHA"})
        list.Add(s);
    EXPECT_EQ(Items(list), (QStringList{"Alpha", "bravo", "charlie", "delta"}));
    EXPECT_EQ(list.Add("ALPHA"), 0);
    EXPECT_EQ(list.IndexOf("CHARLIE"), 2);
    int index = -1;
    EXPECT_FALSE(list.Find("beta", index));
    EXPECT_EQ(index, 1);

    list.SetDuplicates(TDuplicates::dupError);
    try {
        list.Add("Delta");
        FAIL() << "no exception";
    } catch (const EStringListError &e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add("bravo");
    EXPECT_EQ(list.Count(), 5);

    try {
        list.Insert(0, "zulu");
        FAIL() << "no exception";
    } catch (const EStringListError &e) {
        EXPECT_EQ(e.Message(), "Operation not allowed on sorted list");
    }
}

TEST(StringListTest, CaseSensitiveSortPutsLowerCaseFirst)
{
    TStringList list;
    list.AddStrings(QStringList{"b", "B", "a", "A"});
    list.SetCaseSensitive(true);
    list.Sort();
    EXPECT_EQ(Items(list), (QStringList{"a", "A", "b", "B"}));
    EXPECT_EQ(list.IndexOf("A"), 1);

    TStringList sorted;
    sorted.SetDuplicates(TDuplicates::dupAccept);
    sorted.SetSorted(true);
    sorted.AddStrings(QStringList{"B", "a", "A", "b"});
    EXPECT_EQ(Items(sorted), (QStringList{"A", "a", "b", "B"}));
    sorted.SetCaseSensitive(true); // a sorted list sorts again
    EXPECT_EQ(Items(sorted), (QStringList{"a", "A", "b", "B"}));
    sorted.CustomSort([](const TStringList &, int a, int b) { return b - a; }); // in order already
    EXPECT_EQ(Items(sorted), (QStringList{"a", "A", "b", "B"}));
}

TEST(StringListTest, CustomSortSeesTheListAsItWas)
{
    TStringList list;
    for (int n : {3, 1, 2})
        list.AddObject(QString::number(n * 10), IntegerToObject(n));
    list.CustomSort([](const TStringList &l, int a, int b) {
        return ObjectToInteger(l.Objects(a)) - ObjectToInteger(l.Objects(b));
    });
    EXPECT_EQ(Items(list), (QStringList{"10", "20", "30"}));
}

namespace {

struct Counted : TObject
{
    explicit Counted(int &live) : live(live) { ++live; }
    ~Counted() override { --live; }
    int &live;
};

} // namespace

TEST(StringListTest, OwnedObjectsAreFreedWhenTheirItemsGo)
{
    int live = 0;
    {
        TStringList list(true);
        list.AddObject("a", new Counted(live));
        list.AddObject("b", new Counted(live));
        list.AddObject("c", new Counted(live));
        list.Delete(0);
        EXPECT_EQ(live, 2);
        list.SetObjects(0, new Counted(live));
        EXPECT_EQ(live, 2);
        list.SetSorted(true);
        list.AddObject("b", new Counted(live)); // dupIgnore drops, and frees, the newcomer
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

TEST(StringListTest, OnChangeFiresOnceForANestedUpdate)
{
    TStringList list;
    int changes = 0;
    list.OnChange = [&](TObject *sender) {
        EXPECT_EQ(sender, &list);
        ++changes;
    };
    list.Add("a");
    EXPECT_EQ(changes, 1);
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("b");
    list.SetCommaText("x,y,z");
    list.EndUpdate();
    EXPECT_EQ(changes, 1);
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
}

TEST(StringListTest, AssignCopiesItemsAndTextSettings)
{
    TStringList source;
    source.SetDelimiter(u';');
    source.SetStrictDelimiter(true);
    source.AddObject("a b", IntegerToObject(7));
    TStringList target;
    target.Add("old");
    target.Assign(source);
    EXPECT_EQ(Items(target), QStringList{"a b"});
    EXPECT_EQ(ObjectToInteger(target.Objects(0)), 7);
    EXPECT_EQ(target.Delimiter(), u';');
    EXPECT_TRUE(target.StrictDelimiter());
    EXPECT_TRUE(target.Equals(source));

    QStringList iterated;
    for (const QString &s : target)
        iterated.append(s);
    EXPECT_EQ(iterated, QStringList{"a b"});
}

TEST(StringListTest, LoadsFilesInTheirEncodingAndSavesUtf8)
{
    TempDir dir;
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"utf8bom.txt", QByteArray("\xEF\xBB\xBF" "K\xC3\xB8" "ge\r\nx\r\n")},
        {"utf16le.txt", QByteArray("\xFF\xFEK\0\xF8\0g\0e\0\n\0x\0", 14)},
        {"ansi.txt", QByteArray("K\xF8ge\nx")},
        {"utf8.txt", QByteArray("K\xC3\xB8ge\rx")},
    };
    for (const Case &c : cases) {
        TStringList list;
        list.LoadFromFile(dir.writeFile(c.name, c.bytes));
        EXPECT_EQ(Items(list), (QStringList{QString::fromUtf8("K\xC3\xB8ge"), "x"})) << c.name;
    }

    TStringList list;
    list.AddStrings(QStringList{QString::fromUtf8("K\xC3\xB8ge"), "x"});
    const QString path = dir.filePath("out.txt");
    list.SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("K\xC3\xB8ge\r\nx\r\n"));

    EXPECT_THROW(list.LoadFromFile(dir.filePath("missing.txt")), EFOpenError);
    EXPECT_THROW(list.SaveToFile(dir.filePath("no/such/folder/out.txt")), EFCreateError);
}
