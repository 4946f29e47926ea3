// Reads arbitrary bytes as "address list NUL display name NUL subject": the address splitter
// either refuses the list or answers addresses without a control character, blank or separator,
// and the header writer answers lines that end in CR LF, hold no other CR or LF nor any control
// character, and are at most 998 characters long. A crash or a broken line is a finding.
#include "mail/MimeComposer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckHeader(const QByteArray &AHeader)
{
    Check(AHeader.endsWith("\r\n"));
    for (const QByteArray &line : AHeader.chopped(2).split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        Check(text.size() <= 998);
        // Printable ASCII, or the UTF-8 of an address (display names and subjects are encoded).
        for (const char c : text)
            Check(static_cast<uchar>(c) >= 0x80 || (c >= 0x20 && c < 0x7F));
    }
    // Every line but the last ends in CR before its LF.
    Check(AHeader.count('\n') == AHeader.count("\r\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList fields = text.split(QChar(0));
    const QString list = fields.value(0);
    const QString name = fields.value(1);
    const QString subject = fields.value(2);

    QList<TMailAddress> addresses;
    try {
        addresses = SplitMailAddresses(list);
    } catch (const EMailAddressError &) {
        addresses.clear();
    }
    for (TMailAddress &address : addresses) {
        Check(!address.Address.isEmpty() && address.Address.size() <= MaxMailAddressLength);
        Check(address.Address.count(u'@') == 1);
        for (const QChar c : address.Address)
            Check(c.unicode() >= 0x20 && c.unicode() != 0x7F && !c.isSpace() && c != u',' && c != u';' && c != u'<'
                  && c != u'>' && c != u'"');
        address.Name = name + address.Name;
    }
    if (addresses.isEmpty())
        addresses.append({name, QStringLiteral("a@b.example")});
    CheckHeader(MimeHeader::Mailboxes("To", addresses));
    CheckHeader(MimeHeader::Unstructured("Subject", subject));
    return 0;
}
