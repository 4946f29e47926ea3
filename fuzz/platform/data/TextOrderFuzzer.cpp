// Two texts (the input split at its first zero byte) stored as UTF-8 and as QStrings in a
// row store: every pair of encodings must order and match exactly as QString::compare and
// QString's equality do on the decoded texts. Any difference is a finding.
#include "platform/data/RowStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *text = reinterpret_cast<const char *>(data);
    const auto *zero = static_cast<const char *>(std::memchr(text, 0, size));
    const QUtf8StringView first(text, zero ? zero - text : static_cast<qsizetype>(size));
    const QUtf8StringView second = zero ? QUtf8StringView(zero + 1, text + size - zero - 1) : QUtf8StringView();

    TRowStore store;
    store.SetColumns({TCellKind::Text});
    for (const QUtf8StringView utf8 : {first, second}) {
        store.SetUtf8Text(store.AddRow(), 0, utf8);
        store.SetText(store.AddRow(), 0, QString::fromUtf8(utf8.data(), utf8.size()));
    }
    for (int a = 0; a < store.RowCount(); ++a) {
        for (int b = 0; b < store.RowCount(); ++b) {
            const QString left = store.GetText(a, 0);
            const QString right = store.GetText(b, 0);
            if (store.Compare(a, b, 0, false) != Sign(left.compare(right, Qt::CaseSensitive))
                || store.Compare(a, b, 0, true) != Sign(left.compare(right, Qt::CaseInsensitive))
                || store.SameValue(a, b, 0) != (left == right))
                std::abort();
        }
    }
    return 0;
}
