// The embedded database's text collations and LIKE on arbitrary text: each collation must be
// a consistent order (SQLite's indexes rely on it), its fast path must agree with ICU's
// collator, and LIKE must never crash or hang.
// The input is two texts separated by the first line break.
#include "platform/sql/sqlite/SqliteFunctions.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {
int Sign(int value)
{
    return (value > 0) - (value < 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\n');
    const QByteArray a = split < 0 ? input : input.left(split);
    const QByteArray b = split < 0 ? QByteArray() : input.mid(split + 1);
    const auto compare = [](const QByteArray &x, const QByteArray &y) {
        return SqliteFunctions::CompareText(x.constData(), static_cast<int>(x.size()), y.constData(), static_cast<int>(y.size()));
    };
    if (compare(a, a) != 0 || Sign(compare(a, b)) != -Sign(compare(b, a)))
        __builtin_trap();
    // The fast path for printable ASCII orders as the collator does.
    const auto byCollator = [](const QByteArray &x, const QByteArray &y) {
        return SqliteFunctions::CompareTextByCollator(x.constData(), static_cast<int>(x.size()), y.constData(),
                                                      static_cast<int>(y.size()));
    };
    if (Sign(compare(a, b)) != Sign(byCollator(a, b)))
        __builtin_trap();
    // Transitive over the two texts and their common prefix.
    const QByteArray prefix = a.left(std::min(a.size(), b.size()) / 2);
    if (compare(prefix, a) < 0 && compare(a, b) < 0 && compare(prefix, b) >= 0)
        __builtin_trap();
    // Equal texts are equal without regard to case, as before.
    const auto withoutTrailingBlanks = [](QByteArray x) {
        while (x.endsWith(' '))
            x.chop(1);
        return QString::fromUtf8(x);
    };
    if (compare(a, b) == 0 && withoutTrailingBlanks(a).compare(withoutTrailingBlanks(b), Qt::CaseInsensitive) != 0)
        __builtin_trap();
    // Trailing blanks never matter.
    if (Sign(compare(a + "  ", b)) != Sign(compare(a, b)))
        __builtin_trap();
    // The case-sensitive twin: a consistent order too, and its equal texts are equal
    // without regard to case.
    const auto compareCase = [](const QByteArray &x, const QByteArray &y) {
        return SqliteFunctions::CompareTextCaseSensitive(x.constData(), static_cast<int>(x.size()), y.constData(),
                                                         static_cast<int>(y.size()));
    };
    if (compareCase(a, a) != 0 || Sign(compareCase(a, b)) != -Sign(compareCase(b, a))
        || Sign(compareCase(a + "  ", b)) != Sign(compareCase(a, b)) || (compareCase(a, b) == 0 && compare(a, b) != 0))
        __builtin_trap();
    SqliteFunctions::Like(QString::fromUtf8(a), QString::fromUtf8(b), QChar(u'\\'));
    return 0;
}
