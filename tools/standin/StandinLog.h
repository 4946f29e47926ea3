#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <utility>

// The stand-in's log: one JSON object per line, appended with one write each, so that several
// stand-ins may share the file. Every line carries the event, the process id and the program
// name. No password is ever written: the value of a Password switch, and the password of the
// older positional form, are masked.
class TStandinLog
{
public:
    // An empty file name logs nothing.
    TStandinLog(const QString &AFileName, const QString &AProgramName);
    ~TStandinLog();
    TStandinLog(const TStandinLog &) = delete;
    TStandinLog &operator=(const TStandinLog &) = delete;

    void Event(const QString &AEvent, std::initializer_list<std::pair<QString, QJsonValue>> AFields = {});
    void Start(const QStringList &AArguments, const QString &AProgramPart, int ASlot);
    void Message(uint32_t AKind, const QByteArray &APayload, int64_t AAnswer);
    void End(const QString &AReason);
    void Write(QJsonObject AObject);

    // The arguments as they may be logged.
    static QStringList MaskedArguments(const QStringList &AArguments);

private:
    int m_fd = -1;
    QString m_program;
};
