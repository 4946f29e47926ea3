/*
 * Carries a message from this program to another over a local socket and brings back the answer.
 * IsWindow, SendProgramMessage and PostProgramMessage each check the handle, open a short-lived
 * connection on the path derived from it and let its destructor close the descriptor. Open has to
 * succeed before Send or Write; it reads the greeting through ReadFrame, which Send later uses for
 * the answer. The descriptor is non-blocking, so a read or write that cannot go on waits in
 * WaitReady against a deadline of the installed clock. On the main thread that wait runs events,
 * so other handlers may run in the middle of a call.
 */
#include "platform/os/ProgramMessageSocket.h"
#include "platform/os/RuntimeFolder.h"

#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ProgramMessageFrame;

namespace {

// The longest wait of one round of the local event loop, so that a deadline of the installed
// clock (which a test may move by hand) is seen soon after it passes.
constexpr int PollSliceMsecs = 10;

// Without an application object there is no event loop to run, so this answers false and the waits
// block.
bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Waits until the descriptor is ready for AEvents (or has hung up), or until the installed
// clock reaches ADeadline (false). On the main thread the wait runs the event loop without
// user input, so painting goes on and incoming messages are served; elsewhere it blocks.
bool WaitReady(int AFd, short AEvents, int64_t ADeadline)
{
    const bool mainThread = OnMainThread();
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> slice;
    for (;;) {
        pollfd p{AFd, AEvents, 0};
        // Looks without waiting, and before the clock is read, so a descriptor that is ready wins
        // even when the deadline has passed. A hang-up or error also counts as ready; the caller's
        // next recv or send then reports it.
        if (::poll(&p, 1, 0) > 0)
            return true;
        const int64_t now = Clock().TickCount();
        if (now >= ADeadline)
            return false;
        // With 1000 ms left a round waits 10, with 3 left it waits 3; at least 1 keeps the loop
        // from spinning.
        const int wait = static_cast<int>(std::clamp<int64_t>(ADeadline - now, 1, PollSliceMsecs));
        if (mainThread) {
            // Made in the first round that has to wait and kept for the later ones; a descriptor
            // that is ready at once costs neither object.
            if (!notifier) {
                notifier = std::make_unique<QSocketNotifier>(
                    AFd, (AEvents & POLLOUT) ? QSocketNotifier::Write : QSocketNotifier::Read);
                slice = std::make_unique<QTimer>();
                slice->setSingleShot(true);
            }
            // WaitForMoreEvents sleeps until some event comes, so this timer is what ends the
            // round when the descriptor stays quiet and lets the deadline be checked again.
            slice->start(wait);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        } else {
            ::poll(&p, 1, wait);
        }
    }
}

// Waits a short while without a descriptor to watch (a full listen queue).
void Pause(int64_t ADeadline)
{
    const int64_t now = Clock().TickCount();
    // At most 5 ms, and 0 once the deadline has passed, so the difference cannot become a negative
    // wait.
    const int wait = static_cast<int>(std::clamp<int64_t>(ADeadline - now, 0, 5));
    if (OnMainThread()) {
        QEventLoop loop;
        QTimer::singleShot(wait, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        ::usleep(static_cast<useconds_t>(wait) * 1000);
    }
}

// Exactly 65536 bytes pass, 65537 raise. The limit is the one at which the receiving frame reader
// declares the stream malformed.
void CheckPayloadSize(const QByteArray &APayload)
{
    if (APayload.size() > MaxPayload)
        throw EProgramMessageError(QStringLiteral("A program message of %1 bytes is longer than the %2 bytes allowed.")
                                       .arg(APayload.size())
                                       .arg(MaxPayload));
}

// A handle is a process id, so it has to be positive and fit an int. Refusing 0 and below also
// matters for PeerIsAcceptable, which takes such an expected id to mean any process of the user.
bool ValidHandle(int64_t AHandle)
{
    return AHandle > 0 && AHandle <= INT_MAX;
}

} // namespace

bool ReadPeerCredentials(int ADescriptor, TPeerCredentials &ACredentials)
{
    ucred cred {};
    socklen_t length = sizeof cred;
    // A reply of another size would leave part of the structure unfilled, so it counts as no
    // credentials.
    if (::getsockopt(ADescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    ACredentials.Pid = cred.pid;
    ACredentials.Uid = cred.uid;
    return true;
}

bool PeerIsAcceptable(const TPeerCredentials &ACredentials, int64_t AExpectedPid)
{
    return ACredentials.Uid == static_cast<int64_t>(::geteuid())
           && (AExpectedPid <= 0 || ACredentials.Pid == AExpectedPid);
}

QString ProgramMessageFailureText(TProgramMessageFailure AFailure)
{
    switch (AFailure) {
    case TProgramMessageFailure::pmfNone: return QStringLiteral("answered");
    case TProgramMessageFailure::pmfNoWindow: return QStringLiteral("no window");
    case TProgramMessageFailure::pmfRefused: return QStringLiteral("refused");
    case TProgramMessageFailure::pmfTimedOut: return QStringLiteral("timed out");
    }
    return QString();
}

QString ProgramMessageSocketPath(int64_t AHandle)
{
    const QString path = TRuntimeFolder::SubFolder(QStringLiteral("msg")) + QLatin1Char('/') + QString::number(AHandle);
    // Counts the encoded bytes, not the characters of the QString, plus one for the terminating
    // zero: with a 108-byte field a path may have 107 bytes.
    if (static_cast<size_t>(QFile::encodeName(path).size()) + 1 > sizeof(sockaddr_un::sun_path))
        throw EProgramMessageError(
            QStringLiteral("The message socket path \"%1\" is longer than a local socket address allows (%2 bytes).")
                .arg(path)
                .arg(sizeof(sockaddr_un::sun_path)));
    return path;
}

// ---- TProgramMessageConnection ----

TProgramMessageConnection::~TProgramMessageConnection()
{
    Close();
}

// Can be called repeatedly. The reader is replaced too, so that leftover bytes or a malformed
// state do not pass to the next connection; m_programName stays until the next greeting is read.
void TProgramMessageConnection::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_reader = TProgramMessageFrameReader();
}

TProgramMessageFailure TProgramMessageConnection::Open(const QString &APath, int64_t AHandle, const QString &AProgram)
{
    Close();
    if (!ValidHandle(AHandle))
        return TProgramMessageFailure::pmfNoWindow;
    // One deadline covers both connecting and the greeting, so time spent on a full queue is taken
    // from the wait for the greeting.
    const int64_t deadline = Clock().TickCount() + ProgramMessageConnectTimeout;

    // Zeroed first, because the memcpy below copies the path without its terminating zero.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(APath);
    if (static_cast<size_t>(native.size()) + 1 > sizeof address.sun_path)
        throw EProgramMessageError(
            QStringLiteral("The message socket path \"%1\" is longer than a local socket address allows (%2 bytes).")
                .arg(APath)
                .arg(sizeof address.sun_path));
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));

    // SOCK_NONBLOCK makes recv and send return EAGAIN instead of blocking, which leaves the
    // waiting to WaitReady and its deadline.
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        throw EProgramMessageError(QStringLiteral("A local socket cannot be created (%1).")
                                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
    for (;;) {
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) { // the server's listen queue is full
            if (Clock().TickCount() >= deadline) {
                Close();
                return TProgramMessageFailure::pmfTimedOut;
            }
            Pause(deadline);
            continue;
        }
        // No socket file, a file left behind that nobody serves, or no access.
        Close();
        return TProgramMessageFailure::pmfNoWindow;
    }

    // Asked of the kernel before any byte is read, so a process of another user or with another id
    // is turned away without its greeting being looked at.
    TPeerCredentials peer;
    if (!ReadPeerCredentials(m_fd, peer) || !PeerIsAcceptable(peer, AHandle)) {
        Close();
        return TProgramMessageFailure::pmfNoWindow;
    }

    TProgramMessageFrame greeting;
    switch (ReadFrame(greeting, deadline)) {
    case rrFrame: break;
    case rrTimedOut: Close(); return TProgramMessageFailure::pmfTimedOut;
    case rrClosed:
    case rrMalformed: Close(); return TProgramMessageFailure::pmfRefused;
    }
    // The first 8 bytes are the process id and the rest is the name, so a greeting of exactly 8
    // bytes is accepted with an empty name.
    if (greeting.Kind != GreetingKind || greeting.Payload.size() < 8) {
        Close();
        return TProgramMessageFailure::pmfRefused;
    }
    m_programName = QString::fromUtf8(greeting.Payload.mid(8));
    // The id in the greeting has to match the handle as well, not just the one the kernel
    // reported. A mismatch here is "no window", while a badly formed greeting above is "refused".
    if (ReadInt64(greeting.Payload.constData()) != AHandle
        || (!AProgram.isEmpty() && m_programName.compare(AProgram, Qt::CaseInsensitive) != 0)) {
        Close();
        return TProgramMessageFailure::pmfNoWindow;
    }
    return TProgramMessageFailure::pmfNone;
}

// Alternates between taking a frame from the reader and receiving more bytes. Next comes first, so
// a frame already complete in the buffer is returned without touching the socket or the deadline.
TProgramMessageConnection::TReadResult TProgramMessageConnection::ReadFrame(TProgramMessageFrame &AFrame,
                                                                            int64_t ADeadline)
{
    char buffer[4096];
    for (;;) {
        switch (m_reader.Next(AFrame)) {
        case TProgramMessageFrameReader::frsFrame: return rrFrame;
        case TProgramMessageFrameReader::frsMalformed: return rrMalformed;
        case TProgramMessageFrameReader::frsIncomplete: break;
        }
        // Receives no more than the current frame still lacks: an answer with an 8-byte payload is
        // asked for as 12 bytes, then 8. Wanted is above 0 after frsIncomplete, so a recv result
        // of 0 does mean that the peer closed the connection.
        const size_t wanted = static_cast<size_t>(qMin<qsizetype>(m_reader.Wanted(), sizeof buffer));
        const ssize_t got = ::recv(m_fd, buffer, wanted, 0);
        if (got > 0) {
            m_reader.Feed(buffer, got);
            continue;
        }
        if (got == 0)
            return rrClosed;
        if (errno == EINTR)
            continue;
        // Other errors, such as a connection reset, are treated like a close; EAGAIN alone leads
        // to a wait.
        if (errno != EAGAIN)
            return rrClosed;
        if (!WaitReady(m_fd, POLLIN, ADeadline))
            return rrTimedOut;
    }
}

TProgramMessageFailure TProgramMessageConnection::Write(uint32_t AKind, const QByteArray &APayload, int64_t ADeadline)
{
    // Comes before the descriptor check, so an oversized payload raises even when nothing is
    // connected.
    CheckPayloadSize(APayload);
    if (m_fd < 0)
        return TProgramMessageFailure::pmfNoWindow;
    const QByteArray frame = Encode(AKind, APayload);
    qsizetype sent = 0;
    while (sent < frame.size()) {
        // A send may take just part of the frame, so the loop goes on from the offset reached.
        // MSG_NOSIGNAL turns a write to a closed peer into an error, which ends as pmfRefused,
        // where SIGPIPE would by default end the program.
        const ssize_t n = ::send(m_fd, frame.constData() + sent, static_cast<size_t>(frame.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (!WaitReady(m_fd, POLLOUT, ADeadline))
                return TProgramMessageFailure::pmfTimedOut;
            continue;
        }
        return TProgramMessageFailure::pmfRefused;
    }
    return TProgramMessageFailure::pmfNone;
}

TProgramMessageResult TProgramMessageConnection::Send(uint32_t AKind, const QByteArray &APayload)
{
    TProgramMessageResult result;
    // Writing and waiting share this one deadline, so a slow write shortens the time left for the
    // answer.
    const int64_t deadline = Clock().TickCount() + ProgramMessageAnswerTimeout;
    result.Failure = Write(AKind, APayload, deadline);
    if (!result.Ok())
        return result;
    TProgramMessageFrame answer;
    switch (ReadFrame(answer, deadline)) {
    case rrFrame:
        // The answer to kind 2 has to be kind 0x80000002 with exactly 8 bytes; anything else is
        // refused and Value stays 0.
        if (answer.Kind == (AKind | AnswerBit) && answer.Payload.size() == 8)
            result.Value = ReadInt64(answer.Payload.constData());
        else
            result.Failure = TProgramMessageFailure::pmfRefused;
        break;
    case rrTimedOut: result.Failure = TProgramMessageFailure::pmfTimedOut; break;
    case rrClosed:
    case rrMalformed: result.Failure = TProgramMessageFailure::pmfRefused; break;
    }
    return result;
}

// ---- the calls of the programs ----

bool IsWindow(int64_t AHandle, const QString &AProgram)
{
    // Tested before the path is built, so a bad handle answers false without the runtime folder
    // being asked for.
    if (!ValidHandle(AHandle))
        return false;
    TProgramMessageConnection connection;
    return connection.Open(ProgramMessageSocketPath(AHandle), AHandle, AProgram) == TProgramMessageFailure::pmfNone;
}

TProgramMessageResult SendProgramMessage(int64_t AHandle, TProgramMessageKind AKind, const QByteArray &APayload)
{
    // Checked before the handle and before connecting, so an oversized payload raises whether or
    // not the window exists.
    CheckPayloadSize(APayload);
    TProgramMessageResult result;
    if (!ValidHandle(AHandle)) {
        result.Failure = TProgramMessageFailure::pmfNoWindow;
        return result;
    }
    TProgramMessageConnection connection;
    result.Failure = connection.Open(ProgramMessageSocketPath(AHandle), AHandle);
    if (!result.Ok())
        return result;
    return connection.Send(static_cast<uint32_t>(AKind), APayload);
}

TProgramMessageResult PostProgramMessage(int64_t AHandle, TProgramMessageKind AKind, const QByteArray &APayload)
{
    CheckPayloadSize(APayload);
    TProgramMessageResult result;
    if (!ValidHandle(AHandle)) {
        result.Failure = TProgramMessageFailure::pmfNoWindow;
        return result;
    }
    TProgramMessageConnection connection;
    result.Failure = connection.Open(ProgramMessageSocketPath(AHandle), AHandle);
    if (result.Ok())
        result.Failure = connection.Write(static_cast<uint32_t>(AKind), APayload,
                                          Clock().TickCount() + ProgramMessageAnswerTimeout);
    return result;
}
