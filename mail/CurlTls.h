#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

typedef void CURL;

// The TLS rules every libcurl client of the mail keeps (the SMTP transport, the HTTPS client):
// TLS 1.2 or newer, and the server's certificate and host name verified against the system's
// CA store and the one extra CA file that code may add (the one exception: SMTP that takes
// TLS only because the server offers it, see Apply).
class TCurlTls
{
public:
    TCurlTls() = delete;

    // One extra CA file (PEM) whose certificates are trusted beside the system's; empty for
    // none. Process-wide, for every client.
    static void SetExtraCaFile(const QString &fileName);
    static QString ExtraCaFile();

    // Sets the rules on a transfer. The certificates to trust are kept in AStorage, which must
    // live until the transfer is done. AVerify false leaves the certificate and the host name
    // unchecked: only for mail that takes TLS because the server offers it, where neither a
    // setting asks for TLS nor a login travels (the SMTP transport decides that).
    static void Apply(CURL *curl, QByteArray &AStorage, bool AVerify = true);
};

// The text with every occurrence of each non-empty secret replaced by "***".
QString ScrubSecrets(QString text, const QList<QByteArray> &secrets);

// The text with each non-empty secret replaced by "***" also where a server echoes it back
// encoded: percent-encoded (any of its characters, hexadecimal digits in either case), with
// "+" for a blank as in a form, and base64 of its UTF-8 bytes (standard and URL alphabet,
// with and without padding).
QString ScrubEncodedSecrets(QString text, const QList<QString> &secrets);
