// A small program for the message tests, run as a child process. Modes:
//   serve <name>              serves the program messages with the test handlers below
//   cross <handle>            serves, then on a line on standard input sends to <handle>
//   fake <path> <pid> <name>  listens at <path> and greets as <pid>/<name>, never answers
//   otheruid-server <folder> <name>
//                             as fake at <folder>/<own pid> with its own pid, after changing
//                             to another user id
//   otheruid-client <path> <handle>
//                             after changing to another user id: connects as a window client
//                             and as a raw client, and prints what it got
//   fds                       prints the inodes of its open sockets
// The serving modes print "READY" once they serve and end when standard input closes.
#include "platform/os/ProgramMessageFrame.h"
#include "platform/os/ProgramMessageSocket.h"
#include "platform/os/ProgramMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr uid_t OtherUid = 65534;

void Say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Ends the program when standard input closes.
void QuitOnStdinEof(QCoreApplication &app)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, notifier] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            notifier->setEnabled(false);
            app.quit();
        }
    });
}

int dispatched = 0;

// Handlers that show what arrived: each answers a value made from its payload.
void InstallTestHandlers()
{
    using K = TProgramMessageKind;
    TProgramMessageServer::SetHandler(K::pmkActivate, [](const QByteArray &) -> int64_t { ++dispatched; return 1; });
    TProgramMessageServer::SetHandler(K::pmkCopyData, [](const QByteArray &payload) -> int64_t {
        const TCopyDataMessage message = TCopyDataMessage::Decode(payload);
        if (message.DataKind == 99) // how many handlers ran before
            return dispatched;
        ++dispatched;
        if (message.DataKind == 98)
            throw EConvertError(QStringLiteral("The record cannot be read."));
        // Sender, kind and a sum of the bytes, so that each part is seen to arrive.
        int64_t sum = 0;
        for (char c : message.Data)
            sum += static_cast<unsigned char>(c);
        return message.Sender * 1000000000 + message.DataKind * 10000000 + message.Data.size() * 1000 + sum % 1000;
    });
    TProgramMessageServer::SetHandler(K::pmkShowWindow, [](const QByteArray &payload) -> int64_t {
        ++dispatched;
        return 100 + ShowWindowCommand(payload);
    });
    TProgramMessageServer::SetHandler(K::pmkNcActivate, [](const QByteArray &payload) -> int64_t {
        ++dispatched;
        return 200 + (NcActivateFlag(payload) ? 1 : 0);
    });
    TProgramMessageServer::SetHandler(K::pmkSetForeground, [](const QByteArray &) -> int64_t { ++dispatched; return 1; });
    TProgramMessageServer::SetHandler(K::pmkQueryState, [](const QByteArray &) -> int64_t { ++dispatched; return 3; });
    TProgramMessageServer::SetRegisteredHandler(QStringLiteral("PING"), [] { ++dispatched; });
    TProgramMessageServer::SetExceptionReport([](const Exception &e) {
        Say(QStringLiteral("REPORTED %1: %2").arg(e.ClassName(), e.Message()));
    });
}

bool BecomeOtherUser()
{
    // The effective user changes (so the socket reports it), while files are still reached
    // as root, so that the other user can get at this user's private folder at all.
    if (::setegid(OtherUid) != 0 || ::seteuid(OtherUid) != 0)
        return false;
    ::setfsuid(0);
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == 0;
}

// A server that greets as told and then reads requests without ever answering.
int Fake(QCoreApplication &app, const QString &path, int64_t pid, const QString &name)
{
    QLocalServer server;
    QLocalServer::removeServer(path);
    if (!server.listen(path)) {
        Say(QStringLiteral("FAILED %1").arg(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, pid, name] {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            socket->setParent(&server);
            socket->write(ProgramMessageFrame::EncodeGreeting(pid, name));
            socket->flush();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        }
    });
    QuitOnStdinEof(app);
    Say(QStringLiteral("READY"));
    return app.exec();
}

int OtherUidClient(const QString &path, int64_t handle)
{
    TProgramMessageConnection connection;
    Say(QStringLiteral("CLIENT %1").arg(ProgramMessageFailureText(connection.Open(path, handle))));

    // A raw request: the server must close without a greeting or an answer.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        Say(QStringLiteral("RAW not connected"));
        return 0;
    }
    const QByteArray frame = ProgramMessageFrame::Encode(1, QByteArray());
    (void)::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL);
    qsizetype received = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) {
            Say(QStringLiteral("RAW still open"));
            return 0;
        }
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received += n;
    }
    Say(QStringLiteral("RAW closed after %1 bytes").arg(received));
    ::close(fd);
    return 0;
}

int Fds()
{
    QStringList inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : fds.entryList(QDir::Files | QDir::System)) {
        char buffer[256];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(entry)).constData(), buffer, sizeof buffer - 1);
        if (n > 0 && QByteArray(buffer, n).startsWith("socket:["))
            inodes << QString::fromLatin1(QByteArray(buffer + 8, n - 9));
    }
    Say(QStringLiteral("SOCKETS %1").arg(inodes.join(QLatin1Char(' '))));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    try {
        if (mode == QLatin1String("serve") || mode == QLatin1String("cross")) {
            InstallTestHandlers();
            TProgramMessageServer::Start(mode == QLatin1String("serve") ? args.value(1) : QStringLiteral("Cross"));
            Say(QStringLiteral("READY"));
            if (mode == QLatin1String("cross")) {
                // Blocks until the line comes, serving nothing meanwhile.
                std::string line;
                std::getline(std::cin, line);
                TCopyDataMessage message;
                message.DataKind = 2;
                message.Data = "from the child";
                const TProgramMessageResult result =
                    SendProgramMessage(args.value(1).toLongLong(), TProgramMessageKind::pmkCopyData, message.Encode());
                Say(QStringLiteral("SENT %1 %2").arg(ProgramMessageFailureText(result.Failure)).arg(result.Value));
            }
            QuitOnStdinEof(app);
            const int code = app.exec();
            TProgramMessageServer::Stop();
            return code;
        }
        if (mode == QLatin1String("fake"))
            return Fake(app, args.value(1), args.value(2).toLongLong(), args.value(3));
        if (mode == QLatin1String("otheruid-server")) {
            if (!BecomeOtherUser()) {
                Say(QStringLiteral("FAILED to change the user"));
                return 1;
            }
            const int64_t pid = QCoreApplication::applicationPid();
            return Fake(app, args.value(1) + QLatin1Char('/') + QString::number(pid), pid, args.value(2));
        }
        if (mode == QLatin1String("otheruid-client")) {
            if (!BecomeOtherUser()) {
                Say(QStringLiteral("FAILED to change the user"));
                return 1;
            }
            return OtherUidClient(args.value(1), args.value(2).toLongLong());
        }
        if (mode == QLatin1String("fds"))
            return Fds();
    } catch (const Exception &e) {
        Say(QStringLiteral("FAILED %1").arg(e.Message()));
        return 1;
    }
    Say(QStringLiteral("FAILED unknown mode"));
    return 2;
}
