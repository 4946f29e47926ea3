/*
 * Exercises messages between programs over local sockets, from the bytes of a single frame up to
 * servers in a child process and in this one. A process id serves as the window handle, and the
 * socket path is derived from it inside the runtime folder that the fixture sets for this process
 * and its children alike. Child runs the helper program and gathers its printed lines, while
 * RawClient writes bytes by hand where the normal client would refuse to. A child that serves must
 * have printed READY before it is addressed. Handlers run on the main thread's event loop, so
 * tests that serve and wait in the same process have to keep that loop turning.
 */
#include "platform/os/ProgramMessageFrame.h"
#include "platform/os/ProgramMessageSocket.h"
#include "platform/os/ProgramMessages.h"

#include "platform/core/Clock.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include <csignal>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using K = TProgramMessageKind;
using F = TProgramMessageFailure;

// Adjacent literals at the call sites join into one string, so they can be grouped by field.
// fromHex skips characters that are not hex digits instead of failing, so a typing slip shortens
// the result.
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Runs the event loop (without user input) until the condition holds; false when it still
// does not after a generous real-time limit, which only a fault reaches.
bool WaitUntil(const std::function<bool()> &ACondition)
{
    // Measures real time, so a manual clock installed by a test cannot hold the limit back.
    QElapsedTimer timer;
    timer.start();
    // WaitForMoreEvents sleeps until an event arrives. Without this tick, a condition set by
    // another thread, or the time limit itself, could go unnoticed while the loop is idle.
    QTimer tick;
    tick.start(10);
    // The condition is tested before any event is processed, so one that already holds returns
    // without running a handler.
    while (!ACondition()) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A child process running the tests' helper program; its output lines are collected while
// the event loop runs, so this process's own server goes on serving meanwhile.
class Child
{
public:
    explicit Child(const QStringList &AArguments)
    {
        // Connected before the start so that no output is missed. canReadLine leaves a partial
        // line in the process buffer until its newline comes, so m_lines holds whole lines.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        m_process.start(QStringLiteral(ORVANTA_MESSAGE_HELPER), AArguments);
        EXPECT_TRUE(m_process.waitForStarted()) << m_process.errorString().toStdString();
    }
    // Closing standard input asks the helper to stop, and one that has not ended after ten seconds
    // is killed, so no child outlives its test. It has to be over before the members go: m_lines
    // is destroyed before m_process, and late output would be appended to a dead list.
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }

    int64_t Pid() const { return m_process.processId(); }
    void Write(const QByteArray &ABytes) { m_process.write(ABytes); }

    // The first output line that starts with APrefix, waiting for it; empty when none comes.
    QString Line(const QString &APrefix)
    {
        // Lines are searched from the start and never consumed, so the same prefix finds the same
        // line again. To reach a later line, a caller passes a prefix that the earlier ones do not
        // share.
        QString found;
        WaitUntil([&] {
            for (const QString &line : std::as_const(m_lines))
                if (line.startsWith(APrefix)) {
                    found = line;
                    return true;
                }
            // A child that has ended will print nothing new, so the wait stops early instead of
            // running into the limit, but not while a whole line is still unread.
            return m_process.state() == QProcess::NotRunning && !m_process.canReadLine();
        });
        return found;
    }
    // A failing ASSERT leaves only this function, and the calling test goes on.
    void WaitReady() { ASSERT_EQ(Line(QStringLiteral("READY")), QStringLiteral("READY")) << Output().toStdString(); }
    QString Output() const { return m_lines.join(QLatin1Char('\n')); }

    // Ends the child: normally (standard input closes, the server stops) or with SIGKILL.
    void Quit()
    {
        m_process.closeWriteChannel();
        // Keeps the event loop running, unlike the blocking wait in Kill, so this process can
        // serve messages while the child shuts down.
        WaitUntil([&] { return m_process.state() == QProcess::NotRunning; });
    }
    // SIGKILL gives the child no chance to tidy up, which is how a test obtains a socket file that
    // nobody serves. The wait afterwards makes sure that the process is really gone when this
    // returns.
    void Kill()
    {
        ::kill(static_cast<pid_t>(Pid()), SIGKILL);
        m_process.waitForFinished();
    }
    bool Finished() const { return m_process.state() == QProcess::NotRunning; }

private:
    QProcess m_process;
    QStringList m_lines;
};

// Every test gets its own runtime folder, which the children inherit.
class ProgramMessages : public ::testing::Test
{
protected:
    // m_xdg takes its value from the path of m_dir, so m_dir has to stay declared before it.
    ProgramMessages() : m_xdg("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path())) {}
    ~ProgramMessages() override
    {
        // Server, handlers and exception report are static and would carry over into the next
        // test. The handlers capture locals of the test body by reference, and those are gone by
        // now, so each kind is cleared. This runs after every test, including those that never
        // started a server.
        TProgramMessageServer::Stop();
        for (uint32_t kind = 1; kind <= 7; ++kind)
            TProgramMessageServer::SetHandler(static_cast<K>(kind), {});
        TProgramMessageServer::SetExceptionReport({});
    }

    TempDir m_dir;
    ScopedEnv m_xdg;
};

// A raw client, for bytes that the window client never writes.
class RawClient
{
public:
    // The path must fit sun_path with a zero byte to spare: the copy takes its full length, and
    // the terminator comes from the zeroed address.
    explicit RawClient(const QString &APath)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(APath);
        std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    }
    ~RawClient() { ::close(m_fd); }

    void Send(const QByteArray &ABytes)
    {
        // MSG_NOSIGNAL turns a write to a connection that the server has already closed into an
        // error, and so into a failed expectation, where SIGPIPE would end the whole test program.
        EXPECT_EQ(::send(m_fd, ABytes.constData(), static_cast<size_t>(ABytes.size()), MSG_NOSIGNAL), ABytes.size());
    }
    // Closes the writing half only: the server sees the end of the stream, while its greeting can
    // still be read here.
    void EndWriting() { ::shutdown(m_fd, SHUT_WR); }
    // Reads until the server closes (true) or nothing comes for a long while (false).
    bool ReadToEnd(QByteArray &AReceived)
    {
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // An error counts as closed just like the end of the stream, because a server that
            // closes with input still unread can show up here as a connection reset.
            if (n <= 0)
                return true;
            AReceived.append(buffer, n);
        }
    }

private:
    int m_fd = -1;
};

// The bytes run 3, 10, 17 and so on, wrapping at 256: index 36 gives 255 and index 37 gives 6.
// Since 7 is odd, 256 consecutive bytes are all different, so misplaced or swapped pieces show up
// in a comparison.
QByteArray Pattern(int ASize)
{
    QByteArray bytes(ASize, Qt::Uninitialized);
    for (int i = 0; i < ASize; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

// The cast makes bytes from 128 upward count as positive where plain char is signed.
int64_t ByteSum(const QByteArray &ABytes)
{
    int64_t sum = 0;
    for (char c : ABytes)
        sum += static_cast<unsigned char>(c);
    return sum;
}

// Encodes to twelve bytes ahead of the data, eight for the sender and four for the data kind. Data
// of 64 KiB less 12 therefore fills a frame's payload exactly.
QByteArray CopyData(int64_t ASender, uint32_t ADataKind, const QByteArray &AData)
{
    return TCopyDataMessage{ASender, ADataKind, AData}.Encode();
}

// ---- frames ----

TEST(ProgramMessageFrame, GoldenBytes)
{
    // A frame is four magic bytes, a four-byte kind and a four-byte payload length, then the
    // payload, with numbers little-endian. These bytes are what other programs read, so a change
    // here breaks talk between programs built before and after it.
    EXPECT_EQ(ProgramMessageFrame::Encode(2, "AB"), Hex("4f525631" "02000000" "02000000" "4142"));
    // An answer repeats the kind with its top bit set and carries a signed eight-byte value, here
    // -2 in two's complement.
    EXPECT_EQ(ProgramMessageFrame::EncodeAnswer(2, -2), Hex("4f525631" "02000080" "08000000" "feffffffffffffff"));
    // Eight different bytes, so that any wrong byte order becomes visible.
    EXPECT_EQ(ProgramMessageFrame::EncodeAnswer(6, 0x0102030405060708),
              Hex("4f525631" "06000080" "08000000" "0807060504030201"));
    // The greeting is an answer to kind 0. Its length of 0x10 is eight bytes of process id plus
    // the eight letters of the name.
    EXPECT_EQ(ProgramMessageFrame::EncodeGreeting(0x1234, QStringLiteral("Kestrane")),
              Hex("4f525631" "00000080" "10000000" "3412000000000000") + "Kestrane");
    EXPECT_EQ(CopyData(0x0102, 2, "xy"), Hex("0201000000000000" "02000000" "7879"));
    EXPECT_EQ(ShowWindowPayload(swMaximized), Hex("03000000"));
    EXPECT_EQ(NcActivatePayload(true), Hex("01000000"));
}

// Feeds each stream in pieces of a fixed size, so that the cuts fall inside magic, header and
// payload, and compares the kinds that come out and whether the stream was refused.
TEST(ProgramMessageFrame, ReaderCutsFramesAndRefusesMalformedStreams)
{
    const QByteArray two = ProgramMessageFrame::Encode(7, "PING") + ProgramMessageFrame::Encode(1, QByteArray());
    struct Case {
        const char *name;
        QByteArray bytes;
        int chunk; // bytes fed at a time
        QList<uint32_t> kinds;
        bool malformed;
    };
    // A payload of exactly 64 KiB is the largest allowed, so this frame must pass.
    const QByteArray maxFrame = ProgramMessageFrame::Encode(2, Pattern(64 * 1024));
    // "OX" must be refused after two bytes, before a whole magic could have arrived. The length
    // bytes 01000100 read as 65537, one over the limit, and are refused from the header alone. The
    // truncated frame has its 12 header bytes and 3 of 6 payload bytes, which is incomplete but
    // not malformed.
    const Case cases[] = {
        {"two frames at once", two, 1000, {7, 1}, false},
        {"two frames byte by byte", two, 1, {7, 1}, false},
        {"a frame of 64 KiB", maxFrame, 999, {2}, false},
        {"a wrong magic is seen at its first wrong byte", "OX", 1, {}, true},
        {"a length over 64 KiB", Hex("4f525631" "02000000" "01000100"), 12, {}, true},
        {"a frame, then a wrong magic", ProgramMessageFrame::Encode(3, "abcd") + "XRV1", 3, {3}, true},
        {"a truncated frame waits", ProgramMessageFrame::Encode(2, "abcdef").left(15), 4, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TProgramMessageFrameReader reader;
        QList<uint32_t> kinds;
        bool malformed = false;
        // Feeding stops at the first malformed status; the cases do not expect a reader to recover
        // from one.
        for (qsizetype at = 0; at < c.bytes.size() && !malformed; at += c.chunk) {
            reader.Feed(c.bytes.mid(at, c.chunk));
            TProgramMessageFrame frame;
            // One piece can complete several frames, so Next is called until it has none left.
            // With both frames fed at once, kinds 7 and 1 come out of the same Feed.
            for (;;) {
                const auto status = reader.Next(frame);
                if (status == TProgramMessageFrameReader::frsFrame) {
                    kinds << frame.Kind;
                    if (frame.Kind == 2 && c.bytes == maxFrame) {
                        EXPECT_EQ(frame.Payload, Pattern(64 * 1024));
                    }
                    continue;
                }
                // Any status other than malformed means that the reader needs more bytes, so the
                // next piece is fed.
                malformed = status == TProgramMessageFrameReader::frsMalformed;
                break;
            }
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(malformed, c.malformed);
    }
}

// ---- a server in another process ----

TEST_F(ProgramMessages, AServerInAChildProcessAnswersEachKind)
{
    Child child({QStringLiteral("serve"), QStringLiteral("Helper")});
    child.WaitReady();
    const int64_t handle = child.Pid();
    const QByteArray record = Pattern(541);
    struct Case {
        const char *name;
        uint32_t kind;
        QByteArray payload;
        int64_t answer;
    };
    // A copy-data answer packs what the helper's handler received: sender times 10^9, data kind
    // times 10^7, length times 1000, and the byte sum modulo 1000. For the first record the byte
    // sum is 68209, which gives 7020541209, too large for 32 bits, so a shortened answer would
    // show as well. Kinds without a handler, known or not, answer 0.
    const Case cases[] = {
        {"activate", 1, {}, 1},
        {"copy data", 2, CopyData(7, 2, record), 7 * 1000000000LL + 2 * 10000000 + 541 * 1000 + ByteSum(record) % 1000},
        {"copy data of 64 KiB", 2, CopyData(0, 2, Pattern(64 * 1024 - 12)),
         2 * 10000000 + (64 * 1024 - 12) * 1000 + ByteSum(Pattern(64 * 1024 - 12)) % 1000},
        {"show maximized", 3, ShowWindowPayload(swMaximized), 103},
        {"restore", 3, ShowWindowPayload(swRestore), 109},
        {"activate the frame", 4, NcActivatePayload(true), 201},
        {"set foreground", 5, {}, 1},
        {"query state", 6, {}, 3},
        {"registered message with a handler", 7, "PING", 1},
        {"registered message without a handler", 7, "MAXIMIZEKESTRANEMESSAGE", 0},
        {"unknown kind 8", 8, "x", 0},
        {"unknown kind 0", 0, {}, 0},
        {"a kind with the answer bit", 0x80000001u, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TProgramMessageResult result = SendProgramMessage(handle, static_cast<K>(c.kind), c.payload);
        // An unknown kind is no failure: the server replies, and the reply is 0.
        EXPECT_EQ(result.Failure, F::pmfNone);
        EXPECT_EQ(result.Value, c.answer);
    }
    // The limit is enforced on the sending side too, by raising and not through a failure code.
    EXPECT_EQ(MessageOf([&] { SendProgramMessage(handle, K::pmkCopyData, QByteArray(64 * 1024 + 1, 'x')); }),
              QStringLiteral("A program message of 65537 bytes is longer than the 65536 bytes allowed."));
}

TEST_F(ProgramMessages, ARaisingHandlerAnswersZeroIsReportedAndTheServerGoesOn)
{
    Child child({QStringLiteral("serve"), QStringLiteral("Helper")});
    child.WaitReady();
    const int64_t handle = child.Pid();
    // Data kind 98 makes the helper's handler raise. The sender gets an ordinary answer of 0 and
    // cannot tell it from a handler that returned 0.
    const TProgramMessageResult raised = SendProgramMessage(handle, K::pmkCopyData, CopyData(0, 98, "x"));
    EXPECT_EQ(raised.Failure, F::pmfNone);
    EXPECT_EQ(raised.Value, 0);
    EXPECT_EQ(child.Line("REPORTED"), QStringLiteral("REPORTED EConvertError: The record cannot be read."));

    // A payload that the handler cannot read raises in it, too.
    const TProgramMessageResult garbled = SendProgramMessage(handle, K::pmkShowWindow, "12345");
    EXPECT_EQ(garbled.Failure, F::pmfNone);
    EXPECT_EQ(garbled.Value, 0);
    // The longer prefix is needed because the first REPORTED line is still in the list and would
    // be found again.
    EXPECT_TRUE(child.Line("REPORTED EProgramMessageError").startsWith("REPORTED EProgramMessageError")) << child.Output().toStdString();

    const TProgramMessageResult after = SendProgramMessage(handle, K::pmkActivate);
    EXPECT_EQ(after.Failure, F::pmfNone);
    EXPECT_EQ(after.Value, 1);
}

TEST_F(ProgramMessages, MalformedFramesCloseTheConnectionWithNothingDispatched)
{
    Child child({QStringLiteral("serve"), QStringLiteral("Helper")});
    child.WaitReady();
    const int64_t handle = child.Pid();
    // Data kind 99 asks the helper for a figure that the malformed frames must leave unchanged.
    // Asking must not alter it either, since the readings before and after are compared for
    // equality.
    const auto dispatched = [&] { return SendProgramMessage(handle, K::pmkCopyData, CopyData(0, 99, {})).Value; };
    const int64_t before = dispatched();

    struct Case {
        const char *name;
        QByteArray bytes;
        bool endWriting; // the client stops writing after the bytes
    };
    // The first three must be refused while the client could still write more. The truncated
    // frame, with its 12 header bytes and 2 of 6 payload bytes, could still be completed, so the
    // server can give it up only once the client has ended its writing.
    const Case cases[] = {
        {"wrong magic", Hex("4f525632" "01000000" "00000000"), false},
        {"wrong magic after a good prefix", "ORX", false},
        {"length over 64 KiB", Hex("4f525631" "02000000" "01000100") + CopyData(0, 2, Pattern(100)), false},
        {"truncated frame", ProgramMessageFrame::Encode(1, "abcdef").left(14), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw(ProgramMessageSocketPath(handle));
        raw.Send(c.bytes);
        if (c.endWriting)
            raw.EndWriting();
        QByteArray received;
        EXPECT_TRUE(raw.ReadToEnd(received)) << "the connection stays open";
        // The greeting, and no answer.
        TProgramMessageFrameReader reader;
        reader.Feed(received);
        TProgramMessageFrame greeting;
        ASSERT_EQ(reader.Next(greeting), TProgramMessageFrameReader::frsFrame);
        EXPECT_EQ(greeting.Kind, ProgramMessageFrame::GreetingKind);
        // Nothing may follow the greeting, not even part of an answer.
        EXPECT_EQ(reader.Buffered(), 0);
    }
    EXPECT_EQ(dispatched(), before);
}

TEST_F(ProgramMessages, AHandleIsNoWindowUnlessItsOwnProgramServesIt)
{
    Child helper({QStringLiteral("serve"), QStringLiteral("Helper")});
    helper.WaitReady();
    EXPECT_TRUE(IsWindow(helper.Pid()));
    // The program name is compared without regard to case: the helper greets as "Helper".
    EXPECT_TRUE(IsWindow(helper.Pid(), QStringLiteral("helper")));
    EXPECT_FALSE(IsWindow(helper.Pid(), QStringLiteral("Reception")));

    // Ended normally: the socket file is gone.
    Child ended({QStringLiteral("serve"), QStringLiteral("Helper")});
    ended.WaitReady();
    // Taken before Quit, because QProcess reports 0 as the id of a process that has ended.
    const int64_t endedPid = ended.Pid();
    ended.Quit();
    EXPECT_FALSE(QFileInfo::exists(ProgramMessageSocketPath(endedPid)));
    EXPECT_FALSE(IsWindow(endedPid));

    // Killed: the socket file stays behind, and nobody serves it.
    Child killed({QStringLiteral("serve"), QStringLiteral("Helper")});
    killed.WaitReady();
    const int64_t killedPid = killed.Pid();
    killed.Kill();
    // The file is still there, so the refusals below show that a socket file alone does not make a
    // window.
    EXPECT_TRUE(QFileInfo::exists(ProgramMessageSocketPath(killedPid)));
    EXPECT_FALSE(IsWindow(killedPid));
    EXPECT_EQ(SendProgramMessage(killedPid, K::pmkActivate).Failure, F::pmfNoWindow);

    // Another process serves this process's socket and greets with this process's id.
    const int64_t self = QCoreApplication::applicationPid();
    Child impostor({QStringLiteral("fake"), ProgramMessageSocketPath(self), QString::number(self), QStringLiteral("Helper")});
    impostor.WaitReady();
    // The greeting claims the right id, so the refusal has to come from the process that really
    // holds the other end of the socket.
    EXPECT_FALSE(IsWindow(self));
    EXPECT_EQ(SendProgramMessage(self, K::pmkActivate).Failure, F::pmfNoWindow);

    // 1 << 40 has only zeros in its low 32 bits, so a handle cut to a 32-bit process id would turn
    // into 0.
    for (int64_t handle : {int64_t(0), int64_t(-1), int64_t(1) << 40})
        EXPECT_FALSE(IsWindow(handle)) << handle;
}

// ---- time-outs ----

// A server in this process that greets (or not) and never answers; the clock is moved by
// hand once the request (or the connection) has arrived.
TEST_F(ProgramMessages, ANeverAnsweringServerTimesOutAfterItsClockTime)
{
    struct Case {
        const char *name;
        bool greet;
        int64_t timeout;
    };
    for (const Case &c : {Case{"no greeting", false, ProgramMessageConnectTimeout},
                          Case{"no answer", true, ProgramMessageAnswerTimeout}}) {
        SCOPED_TRACE(c.name);
        TManualClock clock;
        // The send measures its time-outs on the installed clock, so it waits until the test moves
        // that clock, however long this takes in real time.
        TScopedClock installed(clock);
        const int64_t self = QCoreApplication::applicationPid();
        // Listens on this process's own path, so the id of the process behind the socket is the
        // expected one. It is destroyed at the end of each round, which frees the path for the
        // next.
        QLocalServer mute;
        ASSERT_TRUE(mute.listen(ProgramMessageSocketPath(self)));
        bool returned = false;
        bool waitingJustBefore = false;
        int64_t movedFrom = 0;
        // Moves the clock to one millisecond short of the time-out, leaves the send 50 real
        // milliseconds to return too early, notes whether it is still waiting, and then adds the
        // last millisecond.
        const auto moveClock = [&] {
            movedFrom = clock.TickCount();
            clock.Advance(c.timeout - 1);
            QTimer::singleShot(50, [&] {
                waitingJustBefore = !returned;
                clock.Advance(1);
            });
        };
        QObject::connect(&mute, &QLocalServer::newConnection, [&] {
            QLocalSocket *socket = mute.nextPendingConnection();
            socket->setParent(&mute);
            if (!c.greet) {
                moveClock();
                return;
            }
            socket->write(ProgramMessageFrame::EncodeGreeting(self, QStringLiteral("Mute")));
            socket->flush();
            // The clock moves only after the request has arrived, so this round measures the wait
            // for the answer and not the one for the greeting.
            QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] {
                socket->readAll();
                moveClock();
            });
        });
        const TProgramMessageResult result = SendProgramMessage(self, K::pmkCopyData, CopyData(0, 2, "x"));
        returned = true;
        EXPECT_EQ(result.Failure, F::pmfTimedOut);
        EXPECT_TRUE(waitingJustBefore);
        // Only moveClock advances the clock, so the send ended after exactly its time-out, and the
        // clock was moved just once.
        EXPECT_EQ(clock.TickCount() - movedFrom, c.timeout);
    }
}

// ---- this process's own server ----

TEST_F(ProgramMessages, APostReturnsBeforeTheReceiversHandlerHasRun)
{
    int ran = 0;
    TProgramMessageServer::SetHandler(K::pmkActivate, [&](const QByteArray &) -> int64_t { ++ran; return 1; });
    TProgramMessageServer::Start(QStringLiteral("Self"));
    const int64_t self = QCoreApplication::applicationPid();
    EXPECT_TRUE(IsWindow(self, QStringLiteral("Self")));

    const TProgramMessageResult posted = PostProgramMessage(self, K::pmkActivate);
    EXPECT_EQ(posted.Failure, F::pmfNone);
    // The handler needs this thread's event loop, which has not delivered the message yet;
    // WaitUntil then lets it run.
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(WaitUntil([&] { return ran == 1; }));

    // A send to itself is served by its own wait.
    const TProgramMessageResult sent = SendProgramMessage(self, K::pmkActivate);
    EXPECT_EQ(sent.Failure, F::pmfNone);
    EXPECT_EQ(sent.Value, 1);
    EXPECT_EQ(ran, 2);

    // A handler installed later replaces the one before; an empty one removes it.
    TProgramMessageServer::SetHandler(K::pmkActivate, [](const QByteArray &) -> int64_t { return 5; });
    EXPECT_EQ(SendProgramMessage(self, K::pmkActivate).Value, 5);
    TProgramMessageServer::SetHandler(K::pmkActivate, {});
    EXPECT_EQ(SendProgramMessage(self, K::pmkActivate).Value, 0);
    // Still 2: the replaced handler was not called alongside its successor, nor after the removal.
    EXPECT_EQ(ran, 2);

    // A process has one server, and a second Start raises instead of renaming or replacing it.
    EXPECT_TRUE(MessageOf([] { TProgramMessageServer::Start(QStringLiteral("Again")); })
                    .startsWith(QStringLiteral("The program message server already serves")));
}

TEST_F(ProgramMessages, AWorkerThreadsSendBlocksUntilTheMainThreadHasAnswered)
{
    // Atomic because a handler run on the wrong thread, the very fault looked for, would write it
    // from there.
    std::atomic<bool> onMainThread = false;
    TProgramMessageServer::SetHandler(K::pmkQueryState, [&](const QByteArray &) -> int64_t {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return 3;
    });
    TProgramMessageServer::Start(QStringLiteral("Self"));
    std::atomic<bool> done = false;
    TProgramMessageResult result;
    std::thread worker([&] {
        result = SendProgramMessage(QCoreApplication::applicationPid(), K::pmkQueryState);
        done = true;
    });
    // The loop has to run before the join. The worker is blocked until the handler has answered on
    // this thread, so joining first would leave each waiting for the other.
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result.Failure, F::pmfNone);
    EXPECT_EQ(result.Value, 3);
    EXPECT_TRUE(onMainThread);
}

TEST_F(ProgramMessages, TwoProgramsSendingToEachOtherAtOnceBothGetTheirAnswers)
{
    TProgramMessageServer::SetHandler(K::pmkCopyData, [](const QByteArray &payload) -> int64_t {
        return TCopyDataMessage::Decode(payload).Data == "from the child" ? 77 : -1;
    });
    TProgramMessageServer::Start(QStringLiteral("Parent"));
    Child child({QStringLiteral("cross"), QString::number(QCoreApplication::applicationPid())});
    child.WaitReady();
    // The child serves nothing until its line comes; it comes once this send waits, so
    // both sends are under way at once.
    QTimer::singleShot(0, [&] { child.Write("go\n"); });
    const TProgramMessageResult result = SendProgramMessage(child.Pid(), K::pmkCopyData, CopyData(0, 2, "to the child"));
    EXPECT_EQ(result.Failure, F::pmfNone);
    // Works out at 20012128: data kind 2, 12 bytes, and a byte sum of 1128, of which 128 remains.
    EXPECT_EQ(result.Value, 2 * 10000000 + 12 * 1000 + ByteSum("to the child") % 1000);
    // The 77 comes from this process's handler, which could run only because the send above serves
    // incoming messages while it waits.
    EXPECT_EQ(child.Line("SENT"), QStringLiteral("SENT answered 77"));
}

// ---- peers ----

TEST_F(ProgramMessages, PeerCheckOnTheCredentialsTheSocketReports)
{
    // Both ends belong to this process, so the ids that the system should report are known.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    TPeerCredentials reported;
    ASSERT_TRUE(ReadPeerCredentials(pair[0], reported));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(reported.Pid, ::getpid());
    EXPECT_EQ(reported.Uid, ::geteuid());

    TPeerCredentials otherUser = reported;
    otherUser.Uid += 1;
    TPeerCredentials otherProcess = reported;
    otherProcess.Pid += 1;
    // The user must match in either form, while the process id counts only when the caller names
    // one. A different process of the same user is therefore refused against getpid() and accepted
    // without it.
    EXPECT_TRUE(PeerIsAcceptable(reported, ::getpid()));
    EXPECT_TRUE(PeerIsAcceptable(reported));
    EXPECT_FALSE(PeerIsAcceptable(otherUser, ::getpid()));
    EXPECT_FALSE(PeerIsAcceptable(otherUser));
    EXPECT_FALSE(PeerIsAcceptable(otherProcess, ::getpid()));
    EXPECT_TRUE(PeerIsAcceptable(otherProcess));
}

TEST_F(ProgramMessages, AProcessOfAnotherUserIsRefusedBothWays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing to another user id needs root";
    int ran = 0;
    TProgramMessageServer::SetHandler(K::pmkActivate, [&](const QByteArray &) -> int64_t { ++ran; return 1; });
    TProgramMessageServer::Start(QStringLiteral("Parent"));
    const int64_t self = QCoreApplication::applicationPid();

    // The other user's client refuses this server, and this server closes on it unread.
    Child client({QStringLiteral("otheruid-client"), ProgramMessageSocketPath(self), QString::number(self)});
    EXPECT_EQ(client.Line("CLIENT"), QStringLiteral("CLIENT no window")) << client.Output().toStdString();
    // Zero bytes means that the refused client did not even receive the greeting.
    EXPECT_EQ(client.Line("RAW"), QStringLiteral("RAW closed after 0 bytes")) << client.Output().toStdString();
    EXPECT_EQ(ran, 0);

    // This client refuses the other user's server, though it greets as its own process.
    Child server({QStringLiteral("otheruid-server"), QFileInfo(ProgramMessageSocketPath(self)).path(),
                  QStringLiteral("Helper")});
    server.WaitReady();
    // The socket is there, so the refusals that follow cannot come from a missing file.
    EXPECT_TRUE(QFileInfo::exists(ProgramMessageSocketPath(server.Pid())));
    EXPECT_FALSE(IsWindow(server.Pid()));
    EXPECT_EQ(SendProgramMessage(server.Pid(), K::pmkActivate).Failure, F::pmfNoWindow);
}

TEST_F(ProgramMessages, SocketsAreNotInheritedByStartedPrograms)
{
    TProgramMessageServer::Start(QStringLiteral("Self"));
    const int64_t self = QCoreApplication::applicationPid();
    TProgramMessageConnection open;
    // Open returns once the greeting has arrived, so by now the server holds its accepted end as
    // well.
    ASSERT_EQ(open.Open(ProgramMessageSocketPath(self), self), F::pmfNone);

    QStringList ours;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // These entries are links, and one that leads to a socket resolves to no regular file, so
    // QDir::Files alone would leave it out.
    for (const QString &entry : fds.entryList(QDir::Files | QDir::System)) {
        char buffer[256];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(entry)).constData(), buffer, sizeof buffer - 1);
        // The link text reads like "socket:[12345]": 8 characters in front and one bracket behind,
        // so n - 9 leaves the inode number. readlink adds no terminating zero, hence the explicit
        // lengths.
        if (n > 0 && QByteArray(buffer, n).startsWith("socket:["))
            ours << QString::fromLatin1(QByteArray(buffer + 8, n - 9));
    }
    // With too few sockets found, the comparison below could pass without having tested anything.
    ASSERT_GE(ours.size(), 3) << "listening, client and accepted sockets";

    Child child({QStringLiteral("fds")});
    const QString line = child.Line("SOCKETS");
    ASSERT_TRUE(line.startsWith(QStringLiteral("SOCKETS")));
    // An inherited descriptor would lead to the same socket and so show the same inode number in
    // the child. mid(8) drops "SOCKETS" and its blank.
    for (const QString &inode : line.mid(8).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_FALSE(ours.contains(inode)) << inode.toStdString();
}

TEST_F(ProgramMessages, ASocketPathTooLongIsRefusedNamingIt)
{
    // The 90 letters, the slash before them and the 13 characters of "/orvanta/msg/" make 104
    // bytes, so the temporary folder and the process id carry the path past 108.
    const QString deep = m_dir.filePath(QString(90, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkpath(deep));
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(deep));
    const QString path = deep + QStringLiteral("/orvanta/msg/") + QString::number(QCoreApplication::applicationPid());
    const QString expected =
        QStringLiteral("The message socket path \"%1\" is longer than a local socket address allows (108 bytes).").arg(path);
    EXPECT_EQ(MessageOf([] { TProgramMessageServer::Start(QStringLiteral("Self")); }), expected);
    // The client raises as well: a path that cannot be used is an error, not an absent window.
    EXPECT_EQ(MessageOf([] { IsWindow(QCoreApplication::applicationPid()); }), expected);
    EXPECT_FALSE(TProgramMessageServer::Running());
}

} // namespace
