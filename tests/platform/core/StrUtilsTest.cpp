#include "platform/core/StrUtils.h"

#include <gtest/gtest.h>

TEST(StrUtilsTest, PosIsOneBasedAndZeroWhenAbsentOrOutOfRange)
{
    struct Case
    {
        QString sub, s;
        int offset, expected;
    };
    const Case cases[] = {
        {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0}, {"b", "abcb", 0, 0},
        {"b", "abcb", -3, 0}, {"", "abc", 1, 0},  {"x", "", 1, 0},     {"abcd", "abc", 1, 0},
        {"c", "abc", 3, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pos(c.sub, c.s, c.offset), c.expected) << c.sub.toStdString() << " in " << c.s.toStdString()
                                                         << " from " << c.offset;
    EXPECT_EQ(PosEx("b", "abcb", 3), 4);
    EXPECT_EQ(Pos(u'c', "abc"), 3);
    EXPECT_EQ(Pos(u'z', "abc"), 0);
}

TEST(StrUtilsTest, CopyClampsItsArgumentsAsTheOriginal)
{
    struct Case
    {
        int index, count;
        QString expected;
    };
    const Case cases[] = {
        {1, 2, "ab"}, {2, 100, "bcde"}, {0, 2, "ab"},  {-5, 2, "ab"}, {5, 1, "e"}, {6, 1, ""},
        {3, 0, ""},   {3, -1, ""},      {100, 1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Copy("abcde", c.index, c.count), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(Copy("abcde", 3), "cde");
    EXPECT_EQ(Copy("abcde", 0), "abcde");
    EXPECT_EQ(MidStr("abcde", 2, 2), "bc");
}

TEST(StrUtilsTest, DeleteIgnoresOutOfRangeAndInsertClamps)
{
    struct DeleteCase
    {
        int index, count;
        QString expected;
    };
    const DeleteCase deletes[] = {
        {2, 2, "ade"}, {4, 100, "abc"}, {0, 2, "abcde"}, {6, 1, "abcde"}, {1, 0, "abcde"}, {1, -2, "abcde"},
    };
    for (const DeleteCase &c : deletes) {
        QString s = "abcde";
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
    }
    struct InsertCase
    {
        int index;
        QString expected;
    };
    const InsertCase inserts[] = {{1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {99, "abcXY"}, {0, "XYabc"}, {-4, "XYabc"}};
    for (const InsertCase &c : inserts) {
        QString s = "abc";
        Insert("XY", s, c.index);
        EXPECT_EQ(s, c.expected) << c.index;
    }
}

TEST(StrUtilsTest, TrimRemovesControlCharactersAndBlanksOnly)
{
    const QString s = QStringLiteral("\t\r\n a b\x01 \x7f");
    EXPECT_EQ(Trim(s), "a b\x01 \x7f");
    EXPECT_EQ(TrimLeft(QString(" ") + QChar(0) + "x"), "x");
    EXPECT_EQ(TrimRight("x \t"), "x");
    EXPECT_EQ(Trim(QString::fromUtf8("\xC2\xA0x")), QString::fromUtf8("\xC2\xA0x")); // no-break space stays
    EXPECT_EQ(Trim("   "), "");
}

TEST(StrUtilsTest, CaseMappingAsciiOrOneUnitAtATime)
{
    const QString s = QString::fromUtf8("straße æøå abc");
    EXPECT_EQ(UpperCase(s), QString::fromUtf8("STRAßE æøå ABC"));
    EXPECT_EQ(AnsiUpperCase(s), QString::fromUtf8("STRAßE ÆØÅ ABC"));
    EXPECT_EQ(AnsiUpperCase(s).size(), s.size());
    EXPECT_EQ(LowerCase("ÆBC"), "Æbc");
    EXPECT_EQ(AnsiLowerCase("ÆBC"), "æbc");
}

TEST(StrUtilsTest, Comparisons)
{
    EXPECT_TRUE(SameText("Hotel", "hOTEL"));
    EXPECT_FALSE(SameText("æ", "Æ"));
    EXPECT_TRUE(AnsiSameText("æ", "Æ"));
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_LT(AnsiCompareStr("a", "B"), 0);
    EXPECT_LT(AnsiCompareStr("a", "A"), 0);
    EXPECT_EQ(AnsiCompareText("a", "A"), 0);
}

TEST(StrUtilsTest, QuotingAndDequoting)
{
    EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(AnsiQuotedStr("a\"b", u'"'), "\"a\"\"b\"");
    struct Case
    {
        QString in, out;
    };
    const Case cases[] = {
        {"'a''b'", "a'b"}, {"abc", "abc"}, {"''", ""}, {"'abc", "'abc"}, {"'ab'cd", "ab"}, {"", ""}, {"'", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnsiDequotedStr(c.in, u'\''), c.out) << c.in.toStdString();
}

TEST(StrUtilsTest, StringReplaceWithFlags)
{
    using enum TReplaceFlag;
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", {}), "aXb-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", {rfIgnoreCase}), "a-bxc");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", {rfReplaceAll, rfIgnoreCase}), "a-b-c");
    EXPECT_EQ(StringReplace("aaa", "a", "aa", {rfReplaceAll}), "aaaaaa");
    EXPECT_EQ(StringReplace("abc", "", "x", {rfReplaceAll}), "abc");
    EXPECT_EQ(ReplaceText("ÆøÆ", "æ", "e"), "eøe");
}

TEST(StrUtilsTest, PiecesAndTests)
{
    EXPECT_EQ(StringOfChar(u'-', 3), "---");
    EXPECT_EQ(StringOfChar(u'-', -1), "");
    EXPECT_EQ(LeftStr("abc", 5), "abc");
    EXPECT_EQ(LeftStr("abc", -1), "");
    EXPECT_EQ(RightStr("abc", 2), "bc");
    EXPECT_EQ(RightStr("abc", 0), "");
    EXPECT_TRUE(ContainsText("Hotel Room", "ROOM"));
    EXPECT_FALSE(ContainsStr("Hotel Room", "ROOM"));
    EXPECT_TRUE(StartsText("ho", "Hotel"));
    EXPECT_TRUE(EndsText("EL", "Hotel"));
    EXPECT_FALSE(EndsText("Hotels", "Hotel"));
    EXPECT_EQ(IndexText("B", {"a", "b"}), 1);
    EXPECT_EQ(IndexStr("B", {"a", "b"}), -1);
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\x\\"), "C:\\x");
}

TEST(StrUtilsTest, TextFilesDecodeByByteOrderMarkElseUtf8ElseWindows1252)
{
    TTextFileEncoding encoding{};
    EXPECT_EQ(DecodeTextFile(QByteArray("\x80\x9F"), &encoding), QString::fromUtf8("€Ÿ"));
    EXPECT_EQ(encoding, TTextFileEncoding::Ansi);
    EXPECT_EQ(DecodeTextFile(QByteArray("\xE2\x82\xAC"), &encoding), QString::fromUtf8("€"));
    EXPECT_EQ(encoding, TTextFileEncoding::Utf8);
    EXPECT_EQ(DecodeTextFile(QByteArray("\xFE\xFF\0a", 4), &encoding), "a");
    EXPECT_EQ(encoding, TTextFileEncoding::Utf16BE);
    for (auto e : {TTextFileEncoding::Utf8, TTextFileEncoding::Utf8Bom, TTextFileEncoding::Utf16LE,
                   TTextFileEncoding::Utf16BE, TTextFileEncoding::Ansi}) {
        const QString text = QString::fromUtf8("K\xC3\xB8ge €");
        EXPECT_EQ(DecodeTextFile(EncodeTextFile(text, e), &encoding), text);
        EXPECT_EQ(encoding, e);
    }
}

TEST(StrUtilsTest, FileNamePartsAcceptBothDelimiters)
{
    struct Case
    {
        QString name, path, dir, file, ext, changed;
    };
    const Case cases[] = {
        {"/a/b.txt", "/a/", "/a", "b.txt", ".txt", "/a/b.ini"},
        {"C:\\x\\UserId.Sys", "C:\\x\\", "C:\\x", "UserId.Sys", ".Sys", "C:\\x\\UserId.ini"},
        {"/a.d/b", "/a.d/", "/a.d", "b", "", "/a.d/b.ini"},
        {"/root", "/", "/", "root", "", "/root.ini"},
        {"b.tar.gz", "", "", "b.tar.gz", ".gz", "b.tar.ini"},
        {"dir/", "dir/", "dir", "", "", "dir/.ini"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name.toStdString();
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name.toStdString();
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name.toStdString();
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name.toStdString();
        EXPECT_EQ(ChangeFileExt(c.name, ".ini"), c.changed) << c.name.toStdString();
    }
    EXPECT_EQ(LastDelimiter(".;", "a.b;c"), 4);
    EXPECT_EQ(LastDelimiter("x", "abc"), 0);
}
