#include "mail/CurlTls.h"

#include <QFile>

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
