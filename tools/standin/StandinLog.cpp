/*
 * Appends events to a log file as JSON, one object to a line. The public events are gathered into
 * an object by one method and completed and written by another, through a descriptor held for the
 * object's lifetime. While that descriptor is negative, as after a failed open, events are dropped
 * silently.
 */
#include "StandinLog.h"

#include "services/LoginParameters.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString Mask = QStringLiteral("***");

} // namespace

TStandinLog::TStandinLog(const QString &AFileName, const QString &AProgramName) : m_program(AProgramName)
{
    // Append mode puts each write at the file's current end, even when several processes share the
    // log. A newly created file is accessible to its owner only.
    if (!AFileName.isEmpty())
        m_fd = ::open(QFile::encodeName(AFileName).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

TStandinLog::~TStandinLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The process id and program are inserted last and replace fields of the same name.
void TStandinLog::Write(QJsonObject AObject)
{
    if (m_fd < 0)
        return;
    AObject.insert(QStringLiteral("pid"), static_cast<qint64>(::getpid()));
    AObject.insert(QStringLiteral("program"), m_program);
    // Compact form escapes line breaks inside strings, so the added one is the record's only line
    // end.
    const QByteArray line = QJsonDocument(AObject).toJson(QJsonDocument::Compact) + '\n';
    [[maybe_unused]] const ssize_t written = ::write(m_fd, line.constData(), static_cast<size_t>(line.size()));
}

void TStandinLog::Event(const QString &AEvent, std::initializer_list<std::pair<QString, QJsonValue>> AFields)
{
    QJsonObject object{{QStringLiteral("event"), AEvent}};
    for (const auto &[key, value] : AFields)
        object.insert(key, value);
    Write(object);
}

void TStandinLog::Start(const QStringList &AArguments, const QString &AProgramPart, int ASlot)
{
    Event(QStringLiteral("start"), {{QStringLiteral("arguments"), QJsonArray::fromStringList(MaskedArguments(AArguments))},
                                    {QStringLiteral("programPart"), AProgramPart},
                                    {QStringLiteral("slot"), ASlot}});
}

// The payload may hold arbitrary bytes, so it is logged as hex: bytes 1 and 255 become 01ff.
void TStandinLog::Message(uint32_t AKind, const QByteArray &APayload, int64_t AAnswer)
{
    Event(QStringLiteral("message"), {{QStringLiteral("kind"), static_cast<qint64>(AKind)},
                                      {QStringLiteral("payload"), QString::fromLatin1(APayload.toHex())},
                                      {QStringLiteral("answer"), static_cast<qint64>(AAnswer)}});
}

void TStandinLog::End(const QString &AReason)
{
    Event(QStringLiteral("end"), {{QStringLiteral("reason"), AReason}});
}

QStringList TStandinLog::MaskedArguments(const QStringList &AArguments)
{
    QStringList masked = AArguments;
    if (!LoginParameters::NewLoginParameterFormat(AArguments)) {
        // The older positional form: user name, then password.
        if (masked.size() > 1)
            masked[1] = Mask;
        return masked;
    }
    // The lead character plus the switch name is kept. What follows is masked: a rest of :abc
    // becomes :***, while abc or nothing becomes ***.
    const int nameLength = 1 + LoginParameters::PasswordSwitch.size();
    for (QString &argument : masked)
        if (LoginParameters::IsPasswordSwitch(argument))
            argument = argument.left(nameLength) + (argument.mid(nameLength).startsWith(u':') ? u':' + Mask : Mask);
    return masked;
}
