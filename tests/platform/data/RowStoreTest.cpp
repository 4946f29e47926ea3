#include "platform/data/RowStore.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// A store of one text column holding each text twice: row 2i as UTF-8 (as the embedded
// database hands it over), row 2i+1 as a QString.
struct TextStore
{
    TRowStore store;
    explicit TextStore(const QList<QByteArray> &utf8Texts)
    {
        store.SetColumns({TCellKind::Text});
        for (const QByteArray &text : utf8Texts) {
            store.SetUtf8Text(store.AddRow(), 0, QUtf8StringView(text.constData(), text.size()));
            store.SetText(store.AddRow(), 0, QString::fromUtf8(text));
        }
    }
};

// Texts whose order differs in the ways that matter: case, ASCII against non-ASCII, a
// prefix, a character above U+FFFF against one just below it (UTF-16 puts the surrogate
// pair first, code-point order the other way round), and a leading byte-order mark
// (which decoding drops).
const QList<QByteArray> OrderTexts = {
    "", "a", "A", "ab", "abc", "Abd", "_", "Z", "z", "\xc3\xa6" "ble", "\xc3\x86" "BLE", "a\xc3\xa6", "a\xc3\x86",
    "x\xf0\x9f\x98\x80", "x\xef\xbf\xbd", "x\xee\x80\x80", "\xef\xbb\xbf" "a",
};

TEST(RowStoreTextTest, OrdersAndMatchesTextsAsQStringDoesInEveryPairOfEncodings)
{
    const TextStore texts(OrderTexts);
    for (int a = 0; a < texts.store.RowCount(); ++a) {
        for (int b = 0; b < texts.store.RowCount(); ++b) {
            const QString left = texts.store.GetText(a, 0);
            const QString right = texts.store.GetText(b, 0);
            auto encoding = [](int row) { return row % 2 ? "QString" : "UTF-8"; };
            SCOPED_TRACE(QStringLiteral("%1 (%2) against %3 (%4)")
                             .arg(left, encoding(a), right, encoding(b))
                             .toStdString());
            EXPECT_EQ(texts.store.Compare(a, b, 0, false), Sign(left.compare(right, Qt::CaseSensitive)));
            EXPECT_EQ(texts.store.Compare(a, b, 0, true), Sign(left.compare(right, Qt::CaseInsensitive)));
            EXPECT_EQ(texts.store.SameValue(a, b, 0), left == right);
        }
    }
}

TEST(RowStoreTextTest, MalformedUtf8ReadsAndComparesAsItsDecodedText)
{
    // A cut sequence, two different bytes that both decode to U+FFFD, and a cut sequence
    // against its completion (byte order says shorter first; the decoded text does not).
    const TextStore texts({"abc\xc3", "\xff", "\xfe", "abc\xc3\xa9"});
    EXPECT_EQ(texts.store.GetText(0, 0), QString::fromUtf8("abc\xc3"));
    EXPECT_TRUE(texts.store.SameValue(2, 4, 0)); // "\xff" and "\xfe" as UTF-8
    EXPECT_EQ(texts.store.Compare(0, 6, 0, false),
              Sign(QString::fromUtf8("abc\xc3").compare(QString::fromUtf8("abc\xc3\xa9"))));
}

TEST(RowStoreTextTest, KeepsTextsThatUtf8CannotCarryAndEmptyApartFromNull)
{
    TRowStore store;
    store.SetColumns({TCellKind::Integer, TCellKind::Text, TCellKind::Text});
    const QString loneSurrogate = QString(QChar(0xD800)) + QStringLiteral("x");
    const int row = store.AddRow();
    store.SetText(row, 1, loneSurrogate);
    store.SetText(row, 2, QString());
    EXPECT_EQ(store.GetText(row, 1), loneSurrogate);
    EXPECT_FALSE(store.IsNull(row, 2));
    EXPECT_EQ(store.Get(row, 2), Variant(QString()));
    EXPECT_TRUE(store.IsNull(row, 0));
    store.SetNull(row, 1);
    EXPECT_TRUE(store.IsNull(row, 1));
    EXPECT_TRUE(VarIsNull(store.Get(row, 1)));
}

TEST(RowStoreTextTest, RowsAndTextsSurviveGrowthCopiesAndTheClearingOfTheSourceStore)
{
    // Enough rows for many row blocks; texts from tiny to larger than a text block, and
    // some larger than the arena's first blocks but not large enough for one of their own.
    auto textOf = [](int i) {
        const int size = i % 7 == 0 ? 40000 : (i % 5 == 0 ? 3000 : i % 50);
        return QString(size, QChar(u'a' + i % 26)) + QString::number(i);
    };
    auto source = std::make_unique<TRowStore>();
    source->SetColumns({TCellKind::Integer, TCellKind::Text, TCellKind::Object, TCellKind::Date});
    constexpr int Rows = 5000;
    for (int i = 0; i < Rows; ++i) {
        const int row = source->AddRow();
        source->SetInteger(row, 0, i);
        const QByteArray utf8 = textOf(i).toUtf8();
        if (i % 2)
            source->SetUtf8Text(row, 1, QUtf8StringView(utf8.constData(), utf8.size()));
        else
            source->SetText(row, 1, textOf(i));
        source->Set(row, 2, Variant(QByteArray("blob") + QByteArray::number(i)));
    }
    TRowStore copy;
    copy.SetColumns({TCellKind::Integer, TCellKind::Text, TCellKind::Object, TCellKind::Date});
    for (int i = 0; i < Rows; ++i)
        copy.CopyFrom(copy.AddRow(), *source, i);
    const int again = source->CopyRow(Rows - 1);
    EXPECT_EQ(source->GetText(again, 1), textOf(Rows - 1));
    source.reset();

    for (int i = 0; i < Rows; i += 499) {
        EXPECT_EQ(copy.GetInteger(i, 0), i);
        EXPECT_EQ(copy.GetText(i, 1), textOf(i));
        EXPECT_EQ(copy.GetObject(i, 2).ToByteArray(), QByteArray("blob") + QByteArray::number(i));
        EXPECT_TRUE(copy.IsNull(i, 3));
    }
}

TEST(RowStoreTextTest, CellsChangedOverAndOverKeepTheirLatestTexts)
{
    // Far more replaced text than live text, so the store cleans up several times; rows
    // copied from one another share a text until one of them changes.
    TRowStore store;
    store.SetColumns({TCellKind::Text, TCellKind::Text});
    constexpr int Rows = 50;
    for (int i = 0; i < Rows; ++i) {
        store.SetText(store.AddRow(), 0, QStringLiteral("first %1").arg(i));
        store.CopyInto(i, 0);
    }
    const QString padding(200, QChar(u'x'));
    for (int round = 0; round < 400; ++round) {
        for (int i = 0; i < Rows; ++i) {
            const QByteArray utf8 = QStringLiteral("%1 %2 æ %3").arg(round).arg(i).arg(padding).toUtf8();
            if (i % 3 == 0)
                store.SetUtf8Text(i, 1, QUtf8StringView(utf8.constData(), utf8.size()));
            else if (i % 3 == 1)
                store.SetText(i, 1, QString::fromUtf8(utf8));
            else
                store.SetNull(i, 1);
        }
    }
    for (int i = 0; i < Rows; ++i) {
        EXPECT_EQ(store.GetText(i, 0), QStringLiteral("first 0"));
        if (i % 3 == 2)
            EXPECT_TRUE(store.IsNull(i, 1));
        else
            EXPECT_EQ(store.GetText(i, 1), QStringLiteral("399 %1 æ %2").arg(i).arg(padding));
    }
}

} // namespace
