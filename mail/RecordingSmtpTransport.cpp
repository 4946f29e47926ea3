/*
 * Replaces the process's SMTP transport with one that notes each send and answers from a script.
 * The recorder installs a factory, and every transport the factory makes shares the recorder's
 * TState, so sends made anywhere in the process end up in one list. Send records first, then picks
 * the answer, then replays the status steps to the caller.
 */
#include "mail/RecordingSmtpTransport.h"

// Mutex guards both lists, since sends may come from other threads than the one that reads them.
struct TSmtpRecorder::TState
{
    mutable std::mutex Mutex;
    QList<TRecordedSmtpSend> Sends;
    QList<TSmtpResult> Script;
};

TSmtpRecorder::TSmtpRecorder() : m_state(std::make_shared<TState>())
{
    // The factory holds the state and not the recorder, so a transport that outlives the recorder
    // still has valid lists to write to.
    std::shared_ptr<TState> state = m_state;
    m_previous = TSmtpTransport::SetFactory([state] { return std::make_unique<TRecordingSmtpTransport>(state); });
}

TSmtpRecorder::~TSmtpRecorder()
{
    // Puts back whatever was installed before, so nested recorders must be destroyed in reverse
    // order of creation.
    TSmtpTransport::SetFactory(m_previous);
}

void TSmtpRecorder::ScriptResult(const TSmtpResult &result)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->Script.append(result);
}

void TSmtpRecorder::ScriptError(TSmtpErrorKind kind, const QString &errorText, const QString &serverReply)
{
    TSmtpResult result;
    result.Kind = kind;
    result.ErrorText = errorText;
    result.ServerReply = serverReply;
    ScriptResult(result);
}

QList<TRecordedSmtpSend> TSmtpRecorder::Sends() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->Sends;
}

int TSmtpRecorder::Count() const
{
    std::lock_guard lock(m_state->Mutex);
    return static_cast<int>(m_state->Sends.size());
}

void TSmtpRecorder::Clear()
{
    std::lock_guard lock(m_state->Mutex);
    m_state->Sends.clear();
    m_state->Script.clear();
}

TSmtpResult TRecordingSmtpTransport::Send(const TSmtpParams &params)
{
    TRecordedSmtpSend send;
    send.Params = params;
    // The recorded copy may be read long after the send, when what the callback refers to may be
    // gone.
    send.Params.OnStatus = nullptr;
    send.Url = SmtpServerUrl(params);
    send.TlsModeUsed = SmtpEffectiveTlsMode(params);
    send.LogsIn = SmtpHasCredentials(params);

    TSmtpResult result;
    result.Success = true;
    {
        // The lock ends before the callbacks below, so a callback may call Count() or Sends()
        // without a deadlock.
        std::lock_guard lock(m_state->Mutex);
        m_state->Sends.append(send);
        if (!m_state->Script.isEmpty())
            result = m_state->Script.takeFirst();
    }
    // A scripted result with neither kind nor text counts as success even when its Success flag
    // was left false.
    if (result.Kind == TSmtpErrorKind::sekNone && result.ErrorText.isEmpty())
        result.Success = true;
    if (result.Success && result.TlsModeUsed == TclClientTlsMode::ctNone && !result.TlsActive) {
        result.TlsModeUsed = send.TlsModeUsed;
        result.TlsActive = send.TlsModeUsed == TclClientTlsMode::ctImplicit
                           || send.TlsModeUsed == TclClientTlsMode::ctExplicit;
    }
    else if (!result.Success && result.TlsModeUsed == TclClientTlsMode::ctNone) {
        result.TlsModeUsed = send.TlsModeUsed;
    }
    if (params.OnStatus) {
        for (TSmtpStatus status : {TSmtpStatus::ssResolving, TSmtpStatus::ssConnecting, TSmtpStatus::ssConnected,
                                   TSmtpStatus::ssTransferring}) {
            // A failed send tells ssResolving and nothing after it.
            if (!result.Success && status != TSmtpStatus::ssResolving)
                break;
            params.OnStatus(status);
        }
        if (result.Success)
            params.OnStatus(TSmtpStatus::ssDone);
    }
    return result;
}
