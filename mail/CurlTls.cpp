#include "mail/CurlTls.h"

#include <QFile>
#include <QRegularExpression>

#include <curl/curl.h>

#include <mutex>

namespace {

std::mutex g_mutex;
QString g_extraCaFile;

QByteArray ReadFile(const QString &fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The certificates to trust when code added a CA file: the client's built-in CA bundle (the
// system's) and that file. Empty without one, so the built-in bundle alone is used. A
// bundle given in memory replaces the built-in file, hence both go into it.
QByteArray TrustedCertificates(CURL *curl)
{
    const QByteArray extra = ReadFile(TCurlTls::ExtraCaFile());
    if (extra.isEmpty())
        return {};
    char *systemBundle = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CAINFO, &systemBundle);
    QByteArray bundle = systemBundle ? ReadFile(QString::fromLocal8Bit(systemBundle)) : QByteArray();
    if (!bundle.isEmpty() && !bundle.endsWith('\n'))
        bundle += '\n';
    return bundle + extra;
}

} // namespace

void TCurlTls::SetExtraCaFile(const QString &fileName)
{
    std::lock_guard lock(g_mutex);
    g_extraCaFile = fileName;
}

QString TCurlTls::ExtraCaFile()
{
    std::lock_guard lock(g_mutex);
    return g_extraCaFile;
}

void TCurlTls::Apply(CURL *curl, QByteArray &AStorage, bool AVerify)
{
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, AVerify ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, AVerify ? 2L : 0L);
    AStorage = TrustedCertificates(curl);
    if (!AStorage.isEmpty()) {
        curl_blob blob{AStorage.data(), static_cast<size_t>(AStorage.size()), CURL_BLOB_NOCOPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
}

QString ScrubSecrets(QString text, const QList<QByteArray> &secrets)
{
    for (const QByteArray &secret : secrets) {
        if (!secret.isEmpty())
            text.replace(QString::fromUtf8(secret), QStringLiteral("***"));
    }
    return text;
}

namespace {

// A hexadecimal digit in either case.
QString HexDigitPattern(int ANibble)
{
    const char digit = "0123456789ABCDEF"[ANibble];
    if (ANibble < 10)
        return QString(QLatin1Char(digit));
    return QStringLiteral("[%1%2]").arg(QLatin1Char(digit)).arg(QLatin1Char(static_cast<char>(digit + ('a' - 'A'))));
}

// A pattern that finds the secret as it stands, with any of its characters percent-encoded
// (its UTF-8 bytes) and a blank also as "+".
QString EncodedSecretPattern(const QString &ASecret)
{
    QString pattern;
    for (const char32_t codePoint : ASecret.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        QString encoded;
        for (const char byte : character.toUtf8()) {
            const auto value = static_cast<unsigned char>(byte);
            encoded += u'%' + HexDigitPattern(value >> 4) + HexDigitPattern(value & 0x0f);
        }
        pattern += QStringLiteral("(?:") + QRegularExpression::escape(character) + u'|' + encoded;
        if (character == QLatin1String(" "))
            pattern += QStringLiteral("|\\+");
        pattern += u')';
    }
    return pattern;
}

} // namespace

QString ScrubEncodedSecrets(QString text, const QList<QString> &secrets)
{
    for (const QString &secret : secrets) {
        if (secret.isEmpty())
            continue;
        const QRegularExpression encoded(EncodedSecretPattern(secret));
        if (encoded.isValid())
            text.replace(encoded, QStringLiteral("***"));
        else
            text.replace(secret, QStringLiteral("***"));
        const QByteArray bytes = secret.toUtf8();
        QList<QByteArray> base64;
        for (const auto options : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
            base64 << bytes.toBase64(options);
            base64 << bytes.toBase64(options | QByteArray::OmitTrailingEquals);
        }
        text = ScrubSecrets(std::move(text), base64);
    }
    return text;
}
