#pragma once

#include "platform/os/ProgramMessageFrame.h"
#include "platform/os/ProgramMessages.h"

#include <QString>

#include <cstdint>

// The client end of the program messages, one connection at a time; IsWindow,
// SendProgramMessage and PostProgramMessage are built on it.

// The credentials that a local socket reports for its peer: for the server's end the
// connecting process, for the client's end the process that listens.
struct TPeerCredentials
{
    int64_t Pid = 0;
    int64_t Uid = -1;
};

// The peer's credentials (SO_PEERCRED); false when the socket cannot report them.
bool ReadPeerCredentials(int ADescriptor, TPeerCredentials &ACredentials);
// Whether a peer may be talked to: it runs under this process's effective user id and, when
// AExpectedPid is above 0, it is that process.
bool PeerIsAcceptable(const TPeerCredentials &ACredentials, int64_t AExpectedPid = 0);

// One connection to a program's message socket. The descriptor is opened close-on-exec and
// closed with the object.
class TProgramMessageConnection
{
public:
    TProgramMessageConnection() = default;
    ~TProgramMessageConnection();
    TProgramMessageConnection(const TProgramMessageConnection &) = delete;
    TProgramMessageConnection &operator=(const TProgramMessageConnection &) = delete;

    // Connects to the socket at APath and checks that it is the window AHandle (of the program
    // AProgram when that is not empty): the peer credentials, then the greeting, all within
    // ProgramMessageConnectTimeout of the installed clock.
    TProgramMessageFailure Open(const QString &APath, int64_t AHandle, const QString &AProgram = QString());
    // Writes a request and waits up to ProgramMessageAnswerTimeout for its answer.
    TProgramMessageResult Send(uint32_t AKind, const QByteArray &APayload);
    // Writes a request without waiting for the answer.
    TProgramMessageFailure Write(uint32_t AKind, const QByteArray &APayload, int64_t ADeadline);
    void Close();

    // The program name the server greeted with.
    const QString &ProgramName() const { return m_programName; }

private:
    enum TReadResult { rrFrame, rrClosed, rrTimedOut, rrMalformed };
    TReadResult ReadFrame(TProgramMessageFrame &AFrame, int64_t ADeadline);

    int m_fd = -1;
    TProgramMessageFrameReader m_reader;
    QString m_programName;
};
