#include "platform/os/ProgramMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// One copy-data message of a 541-byte request record, sent to a program and answered,
// against the same bytes sent over a bare QLocalSocket and answered with 8 bytes. Both
// servers live in this process on the main thread, served while the client waits, and each
// round trip opens its own connection, as a window message does.

namespace {

struct TBenchEnvironment
{
    TBenchEnvironment()
    {
        static int argc = 1;
        static char name[] = "bench_platform_os";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    }
    QTemporaryDir folder;
};

TBenchEnvironment &Environment()
{
    static TBenchEnvironment environment;
    return environment;
}

QByteArray Record()
{
    QByteArray bytes(541, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

} // namespace

static void BM_ProgramMessageCopyDataRoundTrip(benchmark::State &state)
{
    Environment();
    TProgramMessageServer::SetHandler(TProgramMessageKind::pmkCopyData, [](const QByteArray &payload) -> int64_t {
        return TCopyDataMessage::Decode(payload).Data.size();
    });
    TProgramMessageServer::Start(QStringLiteral("Bench"));
    const int64_t self = QCoreApplication::applicationPid();
    const QByteArray payload = TCopyDataMessage{self, 2, Record()}.Encode();
    for (auto _ : state) {
        const TProgramMessageResult result = SendProgramMessage(self, TProgramMessageKind::pmkCopyData, payload);
        if (result.Value != 541) {
            state.SkipWithError("the message was not answered");
            break;
        }
    }
    TProgramMessageServer::Stop();
}
BENCHMARK(BM_ProgramMessageCopyDataRoundTrip);

static void BM_BareLocalSocketRoundTrip(benchmark::State &state)
{
    TBenchEnvironment &environment = Environment();
    const QString path = QDir(environment.folder.path()).filePath(QStringLiteral("bare"));
    const QByteArray request = Record();
    const QByteArray answer(8, '\1');
    QLocalServer server;
    server.listen(path);
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, &request, &answer] {
                if (socket->bytesAvailable() < request.size())
                    return;
                socket->read(request.size());
                socket->write(answer);
                socket->flush();
            });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    for (auto _ : state) {
        QLocalSocket client;
        client.connectToServer(path);
        if (!client.waitForConnected(1000)) {
            state.SkipWithError("no connection");
            break;
        }
        client.write(request);
        client.flush();
        while (client.bytesAvailable() < answer.size() && client.state() == QLocalSocket::ConnectedState)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(client.read(answer.size()));
        client.disconnectFromServer();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_BareLocalSocketRoundTrip);
