/*
 * Stands in for a database by recording each statement and replying from scripted answers. A
 * caller sets up answers with On and the chained setters, connects, then runs texts directly or
 * through prepared statements; all of these, and the transaction calls, meet in Answer. Answer
 * records the text with its parameters, then lets the first usable answer whose pattern occurs in
 * the text decide the outcome. It takes no lock itself, so its callers hold the connection's call
 * mutex.
 */
#include "platform/sql/recording/RecordingConnection.h"

#include "platform/data/Params.h"

RecordingAnswer &RecordingAnswer::Returns(const std::vector<SqlColumn> &columns, const std::vector<QList<Variant>> &rows)
{
    m_columns = columns;
    m_rows = rows;
    return *this;
}

// Counts only for an answer without rows; otherwise Answer reports the number of rows.
RecordingAnswer &RecordingAnswer::Affects(int64_t rows)
{
    m_rowsAffected = rows;
    return *this;
}

RecordingAnswer &RecordingAnswer::Outputs(const QString &parameter, const Variant &value)
{
    // Keys are in upper case here and in the statement's lookup, which makes parameter names
    // independent of case.
    m_outputs.insert(parameter.toUpper(), value);
    return *this;
}

RecordingAnswer &RecordingAnswer::Fails(int nativeError, const QString &message, const QString &sqlState, bool reachedServer)
{
    m_fails = true;
    m_nativeError = nativeError;
    m_message = message;
    m_sqlState = sqlState;
    m_reachedServer = reachedServer;
    return *this;
}

// Zero disables the answer, a positive number is used up by matches, and a negative one is never
// counted down.
RecordingAnswer &RecordingAnswer::Times(int times)
{
    m_times = times;
    return *this;
}

namespace {

// A prepared statement of the recording driver: its values are recorded with its text.
class RecordingStatementBase : public SqlStatement
{
public:
    RecordingStatementBase(const QString &text, const QStringList &names) : m_text(text), m_names(names) {}

    const QString &Text() const override { return m_text; }
    QStringList ParameterNames() const override { return m_names; }

    // The field type is ignored. Binding a name again replaces its value, and values stay bound
    // from one Execute to the next.
    void Bind(const QString &name, const Variant &value, TFieldType) override
    {
        if (!m_names.contains(name, Qt::CaseInsensitive))
            throw ESqlError(0, QStringLiteral("07009"), QStringLiteral("The statement has no parameter '%1'.").arg(name), false);
        m_values.insert(name.toUpper(), value);
    }

    int64_t RowsAffected() const override { return m_rowsAffected; }
    Variant OutputValue(const QString &name) const override { return m_outputs.value(name.toUpper()); }

protected:
    // Follows the order of the names, since the hash has none, and gives a parameter that was
    // never bound a default Variant.
    QList<QPair<QString, Variant>> Values() const
    {
        QList<QPair<QString, Variant>> values;
        for (const QString &name : m_names)
            values.append({name, m_values.value(name.toUpper())});
        return values;
    }

    QString m_text;
    QStringList m_names;
    QHash<QString, Variant> m_values;
    QHash<QString, Variant> m_outputs;
    int64_t m_rowsAffected = 0;
};

} // namespace

// Keeps a reference to its connection, which must therefore outlive it.
class RecordingStatement final : public RecordingStatementBase
{
public:
    RecordingStatement(RecordingConnection &connection, const QString &text, const QStringList &names)
        : RecordingStatementBase(text, names), m_connection(connection)
    {
    }

    void Execute(SqlRowSink *sink) override
    {
        std::lock_guard lock(m_connection.CallMutex());
        m_rowsAffected = m_connection.Answer(m_text, Values(), sink, &m_outputs, MarkedSecret());
    }

private:
    RecordingConnection &m_connection;
};

RecordingAnswer &RecordingConnection::On(const QString &pattern)
{
    // Each answer is allocated separately, so the reference returned here stays valid when later
    // calls make the list grow.
    m_answers.push_back(std::make_unique<RecordingAnswer>(pattern));
    return *m_answers.back();
}

QList<RecordedStatement> RecordingConnection::Statements() const
{
    return m_statements;
}

QStringList RecordingConnection::Texts() const
{
    QStringList texts;
    for (const RecordedStatement &statement : m_statements)
        texts << statement.text;
    return texts;
}

void RecordingConnection::Connect()
{
    m_connected = true;
}

void RecordingConnection::Disconnect()
{
    m_connected = false;
    m_inTransaction = false;
}

int64_t RecordingConnection::Answer(const QString &text, const QList<QPair<QString, Variant>> &parameters,
                                    SqlRowSink *sink, QHash<QString, Variant> *outputs, const QStringList &markedSecret)
{
    // Refused before anything is recorded, so a statement sent while disconnected leaves no trace
    // in the list.
    if (!m_connected)
        throw ESqlError(SqlErrors::NetworkError, QStringLiteral("08S01"), SqlErrors::NetworkErrorText, false);
    // Recorded before an answer is sought, so statements that fail or find no answer are listed as
    // well.
    m_statements.append({text, parameters});
    Trace().Record(text, parameters, markedSecret);
    for (const auto &answer : m_answers) {
        // Answers are tried in the order they were added, and a used-up one is passed over. With
        // Times(1) on a failing answer and a second answer for the same pattern, the first run
        // fails and the next succeeds.
        if (answer->m_times == 0 || !text.contains(answer->m_pattern, Qt::CaseInsensitive))
            continue;
        // Counted before the failure is raised, so a failing answer uses up its turns too.
        if (answer->m_times > 0)
            --answer->m_times;
        if (answer->m_fails)
            throw ESqlError(answer->m_nativeError, answer->m_sqlState, answer->m_message, answer->m_reachedServer);
        if (sink) {
            sink->BeginRows(answer->m_columns);
            for (const QList<Variant> &row : answer->m_rows)
                sink->Row(row);
        }
        if (outputs)
            *outputs = answer->m_outputs;
        return answer->m_rows.empty() ? answer->m_rowsAffected : static_cast<int64_t>(answer->m_rows.size());
    }
    if (m_strict)
        throw ESqlError(0, QStringLiteral("HY000"), QStringLiteral("The recording driver has no answer for: %1").arg(text), true);
    // The sink still gets its start call, with no columns, so it sees an empty result.
    if (sink)
        sink->BeginRows({});
    return 0;
}

int64_t RecordingConnection::ExecuteDirect(const QString &text)
{
    std::lock_guard lock(CallMutex());
    return Answer(text, {}, nullptr, nullptr);
}

std::unique_ptr<SqlStatement> RecordingConnection::Prepare(const QString &text)
{
    // Nothing is sent or recorded yet; a missing connection or a scripted failure shows only at
    // Execute.
    return std::make_unique<RecordingStatement>(*this, text, TParams::ParseSQL(text));
}

std::unique_ptr<SqlStatement> RecordingConnection::PrepareProcedure(
    const QString &name, const SqlProcedureParameters &parameters)
{
    QStringList names;
    // Directions are dropped, as output values come from the matching answer.
    for (const auto &[parameter, direction] : parameters)
        names << parameter;
    return std::make_unique<RecordingStatement>(*this, QStringLiteral("EXEC ") + name, names);
}

void RecordingConnection::BeginTransaction()
{
    std::lock_guard lock(CallMutex());
    Answer(QStringLiteral("BEGIN TRANSACTION"), {}, nullptr, nullptr);
    // Set only after Answer returns, so a scripted failure leaves no transaction open. Commit
    // likewise keeps its transaction open when it fails.
    m_inTransaction = true;
}

void RecordingConnection::Commit()
{
    std::lock_guard lock(CallMutex());
    Answer(QStringLiteral("COMMIT TRANSACTION"), {}, nullptr, nullptr);
    m_inTransaction = false;
}

void RecordingConnection::Rollback()
{
    std::lock_guard lock(CallMutex());
    // Cleared before Answer, unlike in Commit, so the transaction counts as ended even when the
    // rollback raises an error.
    m_inTransaction = false;
    Answer(QStringLiteral("ROLLBACK TRANSACTION"), {}, nullptr, nullptr);
}

bool RecordingConnection::InTransaction()
{
    std::lock_guard lock(CallMutex());
    return m_inTransaction;
}
