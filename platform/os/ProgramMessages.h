#pragma once

#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

ORVANTA_DECLARE_EXCEPTION(EProgramMessageError, Exception)

// The window messages between the suite's programs, carried over local sockets.
//
// Each program serves one socket, "msg/<pid>" in the private runtime folder
// (TRuntimeFolder). Because the path follows from the process id, a program's window handle
// is its process id. A client connects, checks with the socket's peer credentials that the
// server runs under the same user id and is the process that the handle names, and reads the
// server's greeting (its process id and program name, ProgramMessageFrame.h). A handle
// counts as a window only when all of this succeeds within ConnectTimeout: a handle whose
// process died, whose socket file was left behind or refuses the connection, whose id now
// belongs to another process, or whose program is not the one asked for, is no window.
//
// A connection then carries one request at a time and gets one answer each; a server serves
// several connections at once. Time-outs are read from the installed clock (Clock.h).

// The kinds of message; each stands for one window operation of the desktop the suite came
// from. An unknown kind, or a kind without a handler, answers 0.
enum class TProgramMessageKind : uint32_t {
    pmkActivate = 1,      // bring the program forward, restored if minimized; no payload; 1 when handled
    pmkCopyData = 2,      // a data record, sent: TCopyDataMessage; the receiver's result
    pmkShowWindow = 3,    // show command as little-endian int32 (TShowCommand); 1
    pmkNcActivate = 4,    // activate without raising; flag as little-endian uint32; 1
    pmkSetForeground = 5, // raise and activate; no payload; 1 when raised and activated
    pmkQueryState = 6,    // no payload; bit 0: main window visible, bit 1: minimized
    pmkRegistered = 7,    // a registered message, posted: its name in UTF-8; 1 when a handler took it
};

// The show commands of pmkShowWindow, by their numbers on the original desktop.
enum TShowCommand : int32_t {
    swNormal = 1,
    swMaximized = 3,
    swShow = 5,
    swShowNoActivate = 8,
    swRestore = 9,
};

// Bits of the answer to pmkQueryState.
inline constexpr int64_t QueryStateVisible = 1;
inline constexpr int64_t QueryStateMinimized = 2;

// The payload of pmkCopyData: the sender's handle (0 for none) as little-endian int64, the
// data kind as little-endian uint32, then the bytes.
struct TCopyDataMessage
{
    int64_t Sender = 0;
    uint32_t DataKind = 0;
    QByteArray Data;

    QByteArray Encode() const;
    // Raises EProgramMessageError for a payload shorter than its fixed part.
    static TCopyDataMessage Decode(const QByteArray &APayload);
};

// Payloads of the other kinds.
QByteArray ShowWindowPayload(int32_t ACommand);
QByteArray NcActivatePayload(bool AActive);
// Raise EProgramMessageError for a payload of the wrong size.
int32_t ShowWindowCommand(const QByteArray &APayload);
bool NcActivateFlag(const QByteArray &APayload);

// Why a message did not get its answer.
enum class TProgramMessageFailure {
    pmfNone,      // answered
    pmfNoWindow,  // the handle is no window (see above)
    pmfRefused,   // the window closed the connection without an answer, or answered garbage
    pmfTimedOut,  // no greeting within ConnectTimeout, or no answer within AnswerTimeout
};

struct TProgramMessageResult
{
    TProgramMessageFailure Failure = TProgramMessageFailure::pmfNone;
    int64_t Value = 0; // the answer; 0 on failure

    bool Ok() const { return Failure == TProgramMessageFailure::pmfNone; }
};

// Text of a failure for logs ("no window", "refused", "timed out").
QString ProgramMessageFailureText(TProgramMessageFailure AFailure);

// Milliseconds of the installed clock: to connect and be greeted, and for the answer.
inline constexpr int64_t ProgramMessageConnectTimeout = 1000;
inline constexpr int64_t ProgramMessageAnswerTimeout = 5000;

// Whether the handle is a window, and (when AProgram is not empty) one of that program; the
// program name compares without regard to case.
bool IsWindow(int64_t AHandle, const QString &AProgram = QString());

// Sends a message and waits for its answer. A payload over 64 KiB raises
// EProgramMessageError. On the main thread the wait runs a local event loop that keeps
// painting and serves the messages that arrive meanwhile (so two programs that send to each
// other at the same moment both complete), but holds back user input; elsewhere it blocks.
TProgramMessageResult SendProgramMessage(int64_t AHandle, TProgramMessageKind AKind,
                                         const QByteArray &APayload = QByteArray());

// Connects, checks the window as above, writes the message and returns without waiting for
// the answer: Ok once the message is written, or why it could not be.
TProgramMessageResult PostProgramMessage(int64_t AHandle, TProgramMessageKind AKind,
                                         const QByteArray &APayload = QByteArray());

// The socket path of a handle ("<runtime folder>/msg/<handle>"). A path longer than a local
// socket address holds (108 bytes with its terminating zero) raises EProgramMessageError
// naming it.
QString ProgramMessageSocketPath(int64_t AHandle);

// The program's own message server. Everything here runs on the main thread: Start must be
// called there, and the handlers run there.
class TProgramMessageServer
{
public:
    TProgramMessageServer() = delete;

    // Receives a request's payload and gives the answer.
    using THandler = std::function<int64_t(const QByteArray &APayload)>;
    // Receives a registered message (pmkRegistered) of the name it was installed for.
    using TRegisteredHandler = std::function<void()>;
    // Receives what a handler raised (the application's exception report).
    using TExceptionReport = std::function<void(const Exception &AException)>;

    // Serves "msg/<pid>" under the program's name; a socket file left there by an earlier
    // process of the same id is replaced. Raises EProgramMessageError (or the runtime
    // folder's error) when the socket cannot be served, and when already serving.
    static void Start(const QString &AProgramName);
    // Stops serving and removes the socket file; open connections are closed.
    static void Stop();
    static bool Running();
    static QString ProgramName();

    // Installs the handler of a kind, replacing the one before; an empty one removes it.
    // A handler that raises answers 0 and its exception goes to the exception report; no
    // peer can stop the server.
    static void SetHandler(TProgramMessageKind AKind, THandler AHandler);
    // The same for the registered message of a name (compared exactly).
    static void SetRegisteredHandler(const QString &AName, TRegisteredHandler AHandler);
    // Installs the exception report (the application's, at start-up); an empty one restores
    // the default, which writes the message to the debug log. EAbort is not reported.
    static void SetExceptionReport(TExceptionReport AReport);

    // The answer to one request, as the server gives it: the handler's result, or 0.
    static int64_t Dispatch(uint32_t AKind, const QByteArray &APayload);
};
