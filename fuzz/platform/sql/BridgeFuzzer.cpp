// The dialect bridge's tokenizer and parser on arbitrary text: a translation or an
// ESqlError, never a crash, a hang or undefined behaviour.
#include "platform/sql/SqlError.h"
#include "platform/sql/bridge/DialectBridge.h"
#include "platform/sql/bridge/Tokenizer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const std::vector<Token> tokens = Tokenize(text);
        int end = 0;
        for (const Token &token : tokens) {
            if (token.begin != end || token.length <= 0)
                __builtin_trap(); // tokens must cover the text without gaps
            end = token.begin + token.length;
        }
        if (end != text.size())
            __builtin_trap();
        DialectBridge::TranslateUncached(text);
    } catch (const ESqlError &) {
    }
    return 0;
}
