#pragma once

#include "mail/SmtpTransport.h"

#include <QList>

#include <memory>
#include <mutex>

// One send the recording transport received: the parameters as given (without the status
// callback), and where and how it would have connected.
struct TRecordedSmtpSend
{
    TSmtpParams Params;
    QString Url;                 // SmtpServerUrl
    TclClientTlsMode TlsModeUsed; // SmtpEffectiveTlsMode
    bool LogsIn = false;          // SmtpHasCredentials
};

// A stand-in for the SMTP client in tests: while it lives it is the process's transport
// factory (the previous factory comes back when it goes). Every send is recorded and
// connects nowhere; it answers success, or the next scripted result.
class TSmtpRecorder
{
public:
    TSmtpRecorder();
    ~TSmtpRecorder();
    TSmtpRecorder(const TSmtpRecorder &) = delete;
    TSmtpRecorder &operator=(const TSmtpRecorder &) = delete;

    // The next send answers this result (in the order scripted); the recorded mode and TLS
    // flag are filled in when the result leaves them at their defaults and it succeeds.
    void ScriptResult(const TSmtpResult &result);
    // The next send fails with this kind and text.
    void ScriptError(TSmtpErrorKind kind, const QString &errorText, const QString &serverReply = {});

    QList<TRecordedSmtpSend> Sends() const;
    int Count() const;
    void Clear();

private:
    friend class TRecordingSmtpTransport;
    struct TState;
    std::shared_ptr<TState> m_state;
    TSmtpTransport::TFactory m_previous;
};

// The transport a TSmtpRecorder hands out.
class TRecordingSmtpTransport final : public TSmtpTransport
{
public:
    explicit TRecordingSmtpTransport(std::shared_ptr<TSmtpRecorder::TState> state) : m_state(std::move(state)) {}
    TSmtpResult Send(const TSmtpParams &params) override;

private:
    std::shared_ptr<TSmtpRecorder::TState> m_state;
};
