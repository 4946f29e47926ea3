// Reads arbitrary bytes as a stored mail body: each input gives either an error or a text whose
// UTF-8 bytes stand in the input after the length. A crash or a read past the input is a finding.
#include "mail/MailXchangeFX.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A heap copy of exactly the input, so a read past it is caught.
    const QByteArray stored(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString body;
    QString error;
    if (TMailXchangeFX::BodyOfBodyBinary(stored, body, error)) {
        const QByteArray utf8 = body.toUtf8();
        if (!error.isEmpty() || utf8.size() >= stored.size() || !stored.contains(utf8))
            abort();
    } else if (error.isEmpty() || !body.isEmpty()) {
        abort();
    }
    return 0;
}
