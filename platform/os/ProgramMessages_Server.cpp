/*
 * Serves messages from other processes on a local socket named by the process id. Start listens,
 * each accepted connection is greeted and then cuts its input into frames, and Dispatch turns a
 * frame into a handler call whose number goes back as the answer. Handlers and the exception
 * report are shared under a mutex, while starting and stopping belong to the main thread.
 */
#include "platform/os/ProgramMessageSocket.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <map>
#include <mutex>
#include <unistd.h>

using namespace ProgramMessageFrame;

namespace {

// The listening socket: refuses the connections of other users before anything is read
// from them.
class TMessageListener final : public QLocalServer
{
public:
    using QLocalServer::QLocalServer;

protected:
    // The descriptor belongs to this method until the base class takes it, so a refused one must
    // be closed here or it would leak. Unreadable credentials count as a refusal.
    void incomingConnection(quintptr ADescriptor) override
    {
        TPeerCredentials peer;
        if (!ReadPeerCredentials(static_cast<int>(ADescriptor), peer) || !PeerIsAcceptable(peer)) {
            ::close(static_cast<int>(ADescriptor));
            return;
        }
        QLocalServer::incomingConnection(ADescriptor);
    }
};

// One accepted connection: greets, then answers its requests one at a time.
class TMessageConnection final : public QObject
{
public:
    TMessageConnection(QLocalSocket *ASocket, const QString &AProgramName, QObject *AParent)
        : QObject(AParent), m_socket(ASocket)
    {
        // The server made the socket as its own child; with the new parent it is destroyed
        // together with this connection.
        m_socket->setParent(this);
        // One request at a time: what a peer writes ahead waits in its own socket.
        m_socket->setReadBufferSize(HeaderSize + MaxPayload);
        connect(m_socket, &QLocalSocket::readyRead, this, &TMessageConnection::Pump);
        connect(m_socket, &QLocalSocket::disconnected, this, [this] {
            m_disconnected = true;
            Pump();
        });
        m_socket->write(EncodeGreeting(QCoreApplication::applicationPid(), AProgramName));
        m_socket->flush();
    }

private:
    void Pump()
    {
        // A handler's local event loop can deliver readyRead or disconnected during a dispatch.
        // Returning here keeps answers in request order, and the outer loop reads the socket again
        // once the handler returns.
        if (m_busy || m_done)
            return;
        for (;;) {
            while (m_reader.Wanted() > 0 && m_socket->bytesAvailable() > 0)
                m_reader.Feed(m_socket->read(m_reader.Wanted()));
            TProgramMessageFrame frame;
            switch (m_reader.Next(frame)) {
            case TProgramMessageFrameReader::frsMalformed:
                Finish();
                return;
            case TProgramMessageFrameReader::frsIncomplete:
                // With the peer gone the missing bytes cannot arrive, so a half request ends the
                // connection instead of waiting.
                if (m_disconnected || m_socket->state() != QLocalSocket::ConnectedState)
                    Finish();
                return;
            case TProgramMessageFrameReader::frsFrame:
                break;
            }
            // The handler may run a local event loop; this connection waits meanwhile.
            m_busy = true;
            // A handler that calls Stop deletes the listener and its child connections, this one
            // included. No member may be touched after that, not even m_busy.
            const QPointer<TMessageConnection> alive(this);
            const int64_t result = TProgramMessageServer::Dispatch(frame.Kind, frame.Payload);
            if (!alive)
                return;
            m_busy = false;
            if (m_socket->state() == QLocalSocket::ConnectedState) {
                m_socket->write(EncodeAnswer(frame.Kind, result));
                m_socket->flush();
            }
        }
    }

    void Finish()
    {
        // Set before abort, which can emit disconnected at once and so enter Pump again. Deletion
        // is deferred because Finish may be running inside a signal of the socket this object
        // owns.
        m_done = true;
        m_socket->abort();
        deleteLater();
    }

    QLocalSocket *m_socket;
    TProgramMessageFrameReader m_reader;
    bool m_busy = false;
    bool m_done = false;
    bool m_disconnected = false;
};

struct TServerState
{
    std::mutex Lock; // guards the handlers and the report
    std::map<uint32_t, TProgramMessageServer::THandler> Handlers;
    QHash<QString, TProgramMessageServer::TRegisteredHandler> Registered;
    TProgramMessageServer::TExceptionReport Report;

    // Main thread only.
    TMessageListener *Listener = nullptr;
    QString ProgramName;
    QString Path;
};

TServerState &State()
{
    static TServerState state;
    return state;
}

// Calls a copy of the report after releasing the lock, so a report may itself set handlers without
// deadlocking. What it throws is caught here, because Dispatch calls this from its catch clauses.
void Report(const Exception &AException)
{
    TProgramMessageServer::TExceptionReport report;
    {
        std::lock_guard lock(State().Lock);
        report = State().Report;
    }
    try {
        if (report)
            report(AException);
        else
            qWarning().noquote() << QStringLiteral("A program message handler failed: %1 (%2)")
                                        .arg(AException.Message(), AException.ClassName());
    } catch (...) {
        qWarning("The exception report of a program message handler failed.");
    }
}

void CheckMainThread(const char *AWhat)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        throw EProgramMessageError(
            QStringLiteral("The program message server: %1 must be called on the main thread of a running application.")
                .arg(QString::fromLatin1(AWhat)));
}

} // namespace

// The shared state is filled in last: a failed listen deletes the listener and throws, and the
// server stays stopped so that Start can be tried again.
void TProgramMessageServer::Start(const QString &AProgramName)
{
    CheckMainThread("Start");
    TServerState &state = State();
    if (state.Listener)
        throw EProgramMessageError(QStringLiteral("The program message server already serves \"%1\".").arg(state.Path));
    const QString path = ProgramMessageSocketPath(QCoreApplication::applicationPid());
    // A socket file of this id can only be left over from an earlier process.
    QLocalServer::removeServer(path);
    auto *listener = new TMessageListener();
    listener->setMaxPendingConnections(64);
    if (!listener->listen(path)) {
        const QString error = listener->errorString();
        delete listener;
        throw EProgramMessageError(QStringLiteral("The message socket \"%1\" cannot be served: %2.").arg(path, error));
    }
    // Each connection becomes a child of the listener, which is how Stop ends them all. The lambda
    // keeps its own copy of the program name.
    QObject::connect(listener, &QLocalServer::newConnection, listener, [listener, AProgramName] {
        while (QLocalSocket *socket = listener->nextPendingConnection())
            new TMessageConnection(socket, AProgramName, listener);
    });
    state.Listener = listener;
    state.ProgramName = AProgramName;
    state.Path = path;
}

void TProgramMessageServer::Stop()
{
    TServerState &state = State();
    if (!state.Listener)
        return;
    CheckMainThread("Stop");
    state.Listener->close(); // removes the socket file
    delete state.Listener;   // and the connections with it
    state.Listener = nullptr;
    state.ProgramName.clear();
    state.Path.clear();
}

bool TProgramMessageServer::Running()
{
    return State().Listener != nullptr;
}

QString TProgramMessageServer::ProgramName()
{
    return State().ProgramName;
}

// An empty handler removes the entry, so the table holds no empty functions and Dispatch can call
// whatever it finds.
void TProgramMessageServer::SetHandler(TProgramMessageKind AKind, THandler AHandler)
{
    std::lock_guard lock(State().Lock);
    if (AHandler)
        State().Handlers[static_cast<uint32_t>(AKind)] = std::move(AHandler);
    else
        State().Handlers.erase(static_cast<uint32_t>(AKind));
}

void TProgramMessageServer::SetRegisteredHandler(const QString &AName, TRegisteredHandler AHandler)
{
    std::lock_guard lock(State().Lock);
    if (AHandler)
        State().Registered.insert(AName, std::move(AHandler));
    else
        State().Registered.remove(AName);
}

void TProgramMessageServer::SetExceptionReport(TExceptionReport AReport)
{
    std::lock_guard lock(State().Lock);
    State().Report = std::move(AReport);
}

// Copies the handler under the lock and calls it outside, so a running handler may change the
// tables or even replace itself. A registered message carries its name as UTF-8 payload and
// answers 1 once its handler has returned; other kinds answer the handler's own number. A missing
// handler and one that threw both give 0.
int64_t TProgramMessageServer::Dispatch(uint32_t AKind, const QByteArray &APayload)
{
    THandler handler;
    TRegisteredHandler registered;
    {
        std::lock_guard lock(State().Lock);
        if (AKind == static_cast<uint32_t>(TProgramMessageKind::pmkRegistered)) {
            registered = State().Registered.value(QString::fromUtf8(APayload));
            if (!registered)
                return 0;
        } else {
            const auto found = State().Handlers.find(AKind);
            if (found == State().Handlers.end())
                return 0;
            handler = found->second;
        }
    }
    // Exceptions end here, since the caller is a socket slot. EAbort gives 0 silently; the others
    // are reported first.
    try {
        if (registered) {
            registered();
            return 1;
        }
        return handler(APayload);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        Report(e);
    } catch (const std::exception &e) {
        Report(Exception(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        Report(Exception(QStringLiteral("An unknown exception left a program message handler.")));
    }
    return 0;
}
