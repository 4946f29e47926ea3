#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

// One HTTP request of the HTTPS client.
struct THttpsRequest
{
    // An "https://" address; any other is refused before a connection is made.
    QString Url;
    // The header lines to send, name and value.
    QList<QPair<QByteArray, QByteArray>> Headers;
    // Sent as a POST.
    QByteArray Body;
    // For the whole request, connection included, in milliseconds; 0 or less: 60000.
    int TimeOutMs = 60000;
    // The most an answer may bring, its body and its header lines each; a larger one is cut
    // off and the request fails (the answers of the mail's services are a few kilobytes).
    qint64 MaxAnswerBytes = 4 * 1024 * 1024;
};

// What the server answered.
struct THttpsResponse
{
    // Whether an answer came; false: ErrorText says why (nothing of the request is in it).
    bool Answered = false;
    QString ErrorText;
    int Status = 0;
    QList<QPair<QByteArray, QByteArray>> Headers; // of the final answer
    QByteArray Body;

    // The value of the first header of that name (case-insensitive); empty without one.
    QByteArray Header(const QByteArray &AName) const;
};

// A small HTTPS client over libcurl, with the TLS rules of the mail's SMTP transport
// (TCurlTls): TLS 1.2 or newer, the certificate and host name always verified, one extra CA
// file for tests. It follows no redirect and sends nothing but "https". A request runs on the
// calling thread and blocks it until the answer or the time-out.
class THttpsClient
{
public:
    THttpsResponse Post(const THttpsRequest &ARequest) const;

    // Whether AUrl is an "https://" address with a host.
    static bool IsHttpsUrl(const QString &AUrl);
};
