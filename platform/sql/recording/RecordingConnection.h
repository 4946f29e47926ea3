#pragma once

#include "platform/sql/SqlDriver.h"

#include <QHash>

// One scripted answer of the recording driver: the statements whose text contains the
// pattern (without regard to case) get these rows, this row count, these output
// parameters, or this error.
class RecordingAnswer
{
public:
    explicit RecordingAnswer(const QString &pattern) : m_pattern(pattern) {}

    // The result rows: column names with their types, then the rows.
    RecordingAnswer &Returns(const std::vector<SqlColumn> &columns, const std::vector<QList<Variant>> &rows);
    RecordingAnswer &Affects(int64_t rows);
    RecordingAnswer &Outputs(const QString &parameter, const Variant &value);
    // A failure with a native number and text (SQLSTATE "HY000" unless given).
    RecordingAnswer &Fails(int nativeError, const QString &message, const QString &sqlState = QStringLiteral("HY000"),
                           bool reachedServer = true);
    // Answers this many statements, then no more; -1 (the default) for every one.
    RecordingAnswer &Times(int times);

private:
    friend class RecordingConnection;
    QString m_pattern;
    std::vector<SqlColumn> m_columns;
    std::vector<QList<Variant>> m_rows;
    int64_t m_rowsAffected = 0;
    QHash<QString, Variant> m_outputs;
    bool m_fails = false;
    int m_nativeError = 0;
    QString m_message;
    QString m_sqlState;
    bool m_reachedServer = true;
    int m_times = -1;
};

// One statement the recording driver received.
struct RecordedStatement {
    QString text;
    QList<QPair<QString, Variant>> parameters;
};

// A driver for tests of what SQLite cannot run (server process lists, DBCC, jobs,
// server-only batches): it sends nothing anywhere, records every statement (and BEGIN,
// COMMIT, ROLLBACK TRANSACTION) and answers from its script, the first matching answer
// winning. A statement without an answer gets no rows and 0 rows affected, or fails
// when the connection is strict.
class RecordingConnection final : public SqlConnection
{
public:
    explicit RecordingConnection(int serverProcessId = 52) : m_spid(serverProcessId) {}

    // Adds an answer to the script and returns it for filling.
    RecordingAnswer &On(const QString &pattern);
    void SetStrict(bool strict) { m_strict = strict; }

    QList<RecordedStatement> Statements() const;
    QStringList Texts() const;

    void Connect() override;
    void Disconnect() override;
    bool Connected() const override { return m_connected; }
    int64_t ExecuteDirect(const QString &text) override;
    std::unique_ptr<SqlStatement> Prepare(const QString &text) override;
    std::unique_ptr<SqlStatement> PrepareProcedure(
        const QString &name, const SqlProcedureParameters &parameters) override;
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() override;
    int ServerProcessId() override { return m_spid; }
    void Cancel() override {}

private:
    friend class RecordingStatement;

    // Records and answers one statement; the answer's outputs go to `outputs`. The trace
    // masks the parameters named in markedSecret.
    int64_t Answer(const QString &text, const QList<QPair<QString, Variant>> &parameters, SqlRowSink *sink,
                   QHash<QString, Variant> *outputs, const QStringList &markedSecret = {});

    int m_spid;
    bool m_connected = false;
    bool m_inTransaction = false;
    bool m_strict = false;
    std::vector<std::unique_ptr<RecordingAnswer>> m_answers;
    QList<RecordedStatement> m_statements;
};
