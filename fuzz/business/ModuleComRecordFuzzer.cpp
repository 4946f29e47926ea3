// Feeds arbitrary bytes to the decoder of the records the suite's programs receive. It may
// only refuse (EModuleComRecordError); a record it takes apart must encode to the same
// fields again.

#include "business/ModuleComTL.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const auto record = ModuleComRecords::Decode(bytes);
        Require(bytes.size() == TModuleRequestData::Size || bytes.size() == TMailHandOffData::Size);
        std::visit(
            [](const auto &decoded) {
                const auto again = std::get<std::decay_t<decltype(decoded)>>(ModuleComRecords::Decode(decoded.Encode()));
                // Dates compare bit for bit (a NaN is not equal to itself).
                Require(decoded.Encode() == again.Encode());
            },
            record);
    } catch (const EModuleComRecordError &) {
    }
    return 0;
}
