// Reads arbitrary bytes as an answer of the Exchange service: each input gives either a result
// or an error text, never both and never neither. A crash or a hang is a finding.
#include "mail/ExchangeWebServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const TExchangeAnswer answer = ReadExchangeAnswer(body);
    if (answer.Ok == !answer.Error.isEmpty())
        abort();
    if (answer.Ok && answer.Fault)
        abort();
    return 0;
}
