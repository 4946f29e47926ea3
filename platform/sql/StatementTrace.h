#pragma once

#include "platform/core/Variant.h"
#include "platform/sql/Secrets.h"

#include <QList>
#include <QPair>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>

// A parameter of a statement as it was sent. The value of a secret one is not kept.
// Values are kept as they are and put into words only when the trace is read, so
// recording costs no formatting.
struct TraceParameter {
    QString name;
    Variant value;
    bool masked = false;

    // "***" when masked, NULL, (unassigned), 'text' in quotes, else the value as text.
    QString Shown() const;
};

// One statement as it was sent: the text in the system's dialect and its parameters.
struct TraceEntry {
    QString text;
    QList<TraceParameter> parameters;

    // The text, then one line "Params: Name=value; ..." when it has parameters.
    QString ToString() const;
};

// The statements a connection sent, newest last, the last 100 kept. Thread-safe: the
// exception report and the input buffer of another connection read it while its owner
// works.
class StatementTrace
{
public:
    static constexpr int Capacity = 100;

    // A parameter is recorded masked when its name is secret or it is among markedSecret
    // (the statement's per-value marks, SqlStatement::MarkSecret).
    void Record(const QString &text, const QList<QPair<QString, Variant>> &parameters = {},
                const QStringList &markedSecret = {});
    // The last statement that is not BEGIN, COMMIT or ROLLBACK (the transaction statements
    // a failure is followed by), or an empty entry: the statement an error text names.
    TraceEntry Last() const;
    QList<TraceEntry> Entries() const;
    void Clear();

    // A parameter whose value the trace never shows by its name: the system's one rule of
    // secret names (Secrets::IsSecretName); a value marked secret is masked whatever its name.
    static bool IsSecretName(QStringView name) { return Secrets::IsSecretName(name); }
    static inline const QString &Mask = Secrets::Mask;

    // A process-wide index of traces by server process id, so one connection can read
    // the last statement of another (DBCC INPUTBUFFER on the embedded database).
    static void Publish(int spid, const std::shared_ptr<StatementTrace> &trace);
    static void Withdraw(int spid);
    // Last() of the connection with that server process id.
    static TraceEntry LastOf(int spid);

    // A text whose first word, after blanks and comments, is BEGIN, COMMIT or ROLLBACK.
    static bool IsTransactionStatement(const QString &text);

private:
    mutable std::mutex m_mutex;
    std::deque<TraceEntry> m_entries;
};
