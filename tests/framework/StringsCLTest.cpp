/*
 * Checks the TTStrings helpers against literal inputs: joining, trimming, searching, cutting
 * lines, filling lists with offered types, reading switches, expanding number ranges and freeing
 * attached objects. The list helpers take a pointer and work on the caller's list in place, so
 * later expectations in a test build on what earlier calls left there. The number helpers return
 * their result instead, and there a null list and an empty one mean different things.
 */
#include "framework/StringsCL.h"

#include "platform/core/StringList.h"

#include <gtest/gtest.h>

namespace {

TEST(TTStrings, ToCSV)
{
    TStringList list;
    // An empty list gives an empty text without the brackets; they appear once there is an entry
    // to enclose.
    EXPECT_EQ(TTStrings::ToCSV(list, QStringLiteral(","), QStringLiteral("("), QStringLiteral(")")), QString());
    list.Add(QStringLiteral("a"));
    EXPECT_EQ(TTStrings::ToCSV(list, QStringLiteral(","), QStringLiteral("("), QStringLiteral(")")), QStringLiteral("(a)"));
    list.Add(QStringLiteral("b"));
    EXPECT_EQ(TTStrings::ToCSV(list, QStringLiteral(", "), QStringLiteral("("), QStringLiteral(")")), QStringLiteral("(a, b)"));
}

TEST(TTStrings, TrimAndSearch)
{
    TStringList list(QStringList{QStringLiteral(" a "), QStringLiteral("\tb")});
    // TrimRight must run first to show the difference: " a " becomes " a", and the leading tab of
    // "\tb" stays until Trim removes it.
    TTStrings::TrimRight(&list);
    EXPECT_EQ(list.ToStringList(), QStringList({QStringLiteral(" a"), QStringLiteral("\tb")}));
    TTStrings::Trim(&list);
    EXPECT_EQ(list.ToStringList(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    // The sought text comes first and the searched text second, so "bc" is found in "abc" but
    // "abcd" is not. An empty sought text counts as not found, and case matters.
    EXPECT_FALSE(TTStrings::StrInStr(QString(), QStringLiteral("abc")));
    EXPECT_FALSE(TTStrings::StrInStr(QStringLiteral("abcd"), QStringLiteral("abc")));
    EXPECT_FALSE(TTStrings::StrInStr(QStringLiteral("B"), QStringLiteral("abc")));
    EXPECT_TRUE(TTStrings::StrInStr(QStringLiteral("bc"), QStringLiteral("abc")));
    TStringList haystack(QStringList{QStringLiteral("first"), QStringLiteral("second")});
    EXPECT_TRUE(TTStrings::StrInStringList(QStringLiteral("con"), &haystack));
    EXPECT_FALSE(TTStrings::StrInStringList(QStringLiteral("third"), &haystack));
}

TEST(TTStrings, StripLine)
{
    // The input mixes \n and \r\n and has no final break, yet each line comes back ending in \r\n.
    // With 1, true drops the first line and false keeps just that line; with 3, the number of
    // lines, the whole text returns.
    const QString text = QStringLiteral("one\ntwo\r\nthree");
    EXPECT_EQ(TTStrings::StripLine(text, 3, true), QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    EXPECT_EQ(TTStrings::StripLine(text, 1, true), QStringLiteral("two\r\nthree\r\n"));
    EXPECT_EQ(TTStrings::StripLine(text, 1, false), QStringLiteral("one\r\n"));
}

TEST(TTStrings, OfferedFolioAndPaymentTypes)
{
    TStringList list(QStringList{QStringLiteral("old")});
    TTStrings::AddFolioType(&list);
    // The former entry "old" is gone: the call replaces the contents rather than appending.
    EXPECT_EQ(list.ToStringList(), QStringList({QStringLiteral("Sales"), QStringLiteral("Invoice"), QStringLiteral("Room"),
                                                QStringLiteral("Table")}));
    // The id is not the position: "Table" stands at 3 but has id 5. A name that is not in the list
    // gives the default passed in, here -1.
    EXPECT_EQ(TTStrings::GetIdByNameDef(&list, QStringLiteral("table"), -1), 5); // case-insensitive list
    EXPECT_EQ(TTStrings::GetIdByNameDef(&list, QStringLiteral("Hall"), -1), -1);

    TTStrings::AddPaymentType(&list);
    // The payment types replace the four folio types. Their ids have gaps, position 7 carrying 9
    // and position 13 carrying 21, so a position cannot stand in for an id.
    ASSERT_EQ(list.Count(), 14);
    EXPECT_EQ(list.Strings(0), QStringLiteral("Ledger"));
    EXPECT_EQ(ObjectToInteger(list.Objects(0)), 1);
    EXPECT_EQ(list.Strings(7), QStringLiteral("Cash+"));
    EXPECT_EQ(ObjectToInteger(list.Objects(7)), 9);
    EXPECT_EQ(list.Strings(13), QStringLiteral("Bonus"));
    EXPECT_EQ(ObjectToInteger(list.Objects(13)), 21);
}

TEST(TTStrings, ExtractAppParms)
{
    TStringList params;
    // A null list is refused with false. So is a call without a switch: "a/b" has its slash inside
    // and "-c" starts with a dash. Accepted switches lose the slash and keep their case.
    EXPECT_FALSE(TTStrings::ExtractAppParms(nullptr, {QStringLiteral("/x")}));
    EXPECT_FALSE(TTStrings::ExtractAppParms(&params, {QStringLiteral("a/b"), QStringLiteral("-c")}));
    EXPECT_TRUE(TTStrings::ExtractAppParms(&params, {QStringLiteral("a/b"), QStringLiteral("/X"), QStringLiteral("/auto")}));
    EXPECT_EQ(params.ToStringList(), QStringList({QStringLiteral("X"), QStringLiteral("auto")}));
}

TEST(TTStrings, GetNumbersStringList)
{
    // A reversed range such as 5-3 adds nothing. An empty part ends the reading, so "1,,3" keeps
    // 1, whereas the letter in "1,a" empties the result. In "3-5-9" the second dash opens no new
    // range: 3,4,5 is followed by 9 alone.
    const struct
    {
        const char *input;
        const char *expected; // comma text; "<none>" for no list
    } cases[] = {
        {"1,3-5,8", "1,3,4,5,8"},
        {"7", "7"},
        {"5-3", ""},
        {"1-3", "1,2,3"},
        {"1,a", ""},
        {"1,,3", "1"},
        {" 2 , 4", "2,4"},
        {"3-5-9", "3,4,5,9"},
        {"", ""},
        {"99999-199999", "<none>"},        // more than 100 000 numbers
        {"1-2000000000", "<none>"},
        {"1-99999,1-99999", "<none>"},     // the limit is on the whole list
    };
    for (const auto &c : cases) {
        const auto list = TTStrings::GetNumbersStringList(QString::fromUtf8(c.input));
        // The pointer is tested first, because null means the limit was exceeded while an empty
        // list gives an empty comma text.
        EXPECT_EQ(list ? list->CommaText() : QStringLiteral("<none>"), QString::fromUtf8(c.expected)) << c.input;
    }
    // Exactly 100000 numbers are still accepted; 99999-199999 in the table would be 100001.
    EXPECT_EQ(TTStrings::GetNumbersStringList(QStringLiteral("1-100000"))->Count(), 100000);
    EXPECT_EQ(TTStrings::GetNumbers(QStringLiteral("1-3")), QStringLiteral("1,2,3"));
    // The list separator is passed before the range separator. In the next check the refused list
    // becomes an empty text.
    EXPECT_EQ(TTStrings::GetNumbers(QStringLiteral("1;4:6"), u';', u':'), QStringLiteral("1,4,5,6"));
    EXPECT_EQ(TTStrings::GetNumbers(QStringLiteral("1-2000000000")), QString());
}

// Counts its destructions in the caller's variable, which it holds by reference, so that variable
// must outlive the object.
class Owned : public TObject
{
public:
    explicit Owned(int &destroyed) : m_destroyed(destroyed) {}
    ~Owned() override { ++m_destroyed; }

private:
    int &m_destroyed;
};

TEST(TTStrings, FreeObjects)
{
    int destroyed = 0;
    TStringList list;
    list.AddObject(QStringLiteral("a"), new Owned(destroyed));
    list.AddObject(QStringLiteral("b"), new Owned(destroyed));
    TTStrings::FreeObjects(&list);
    EXPECT_EQ(destroyed, 2);
    // The pointer is cleared after the delete, so the list keeps its two texts but no dangling
    // objects.
    EXPECT_EQ(list.Objects(0), nullptr);
    EXPECT_EQ(list.Count(), 2);
}

} // namespace
