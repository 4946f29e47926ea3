#include "platform/sql/StatementTrace.h"

#include <QHash>

QString TraceParameter::Shown() const
{
    if (masked)
        return StatementTrace::Mask;
    if (value.IsNull())
        return QStringLiteral("NULL");
    if (value.IsEmpty())
        return QStringLiteral("(unassigned)");
    if (VarIsStr(value))
        return u'\'' + VarToStr(value) + u'\'';
    return VarToStr(value);
}

QString TraceEntry::ToString() const
{
    if (parameters.isEmpty())
        return text;
    QStringList values;
    for (const TraceParameter &parameter : parameters)
        values << parameter.name + u'=' + parameter.Shown();
    return text + QStringLiteral("\r\nParams: ") + values.join(QStringLiteral("; "));
}

void StatementTrace::Record(const QString &text, const QList<QPair<QString, Variant>> &parameters,
                            const QStringList &markedSecret)
{
    TraceEntry entry{text, {}};
    entry.parameters.reserve(parameters.size());
    for (const auto &[name, value] : parameters) {
        if (Secrets::IsSecret(name, markedSecret.contains(name, Qt::CaseInsensitive)))
            entry.parameters.append({name, Variant(), true});
        else
            entry.parameters.append({name, value, false});
    }
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
    if (m_entries.size() > Capacity)
        m_entries.pop_front();
}

TraceEntry StatementTrace::Last() const
{
    std::lock_guard lock(m_mutex);
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
        if (!IsTransactionStatement(entry->text))
            return *entry;
    return TraceEntry();
}

bool StatementTrace::IsTransactionStatement(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at].isSpace()) {
            ++at;
        } else if (text.mid(at, 2) == QLatin1String("/*")) {
            const qsizetype close = text.indexOf(QLatin1String("*/"), at + 2);
            at = close < 0 ? text.size() : close + 2;
        } else if (text.mid(at, 2) == QLatin1String("--")) {
            const qsizetype close = text.indexOf(u'\n', at);
            at = close < 0 ? text.size() : close + 1;
        } else {
            break;
        }
    }
    qsizetype wordEnd = at;
    while (wordEnd < text.size() && text[wordEnd].isLetter())
        ++wordEnd;
    const QStringView word = QStringView(text).mid(at, wordEnd - at);
    for (const char *keyword : {"BEGIN", "COMMIT", "ROLLBACK"})
        if (word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<TraceEntry> StatementTrace::Entries() const
{
    std::lock_guard lock(m_mutex);
    return QList<TraceEntry>(m_entries.begin(), m_entries.end());
}

void StatementTrace::Clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

namespace {
struct TraceIndex {
    std::mutex mutex;
    QHash<int, std::weak_ptr<StatementTrace>> traces;
};

TraceIndex &Index()
{
    static TraceIndex index;
    return index;
}
} // namespace

void StatementTrace::Publish(int spid, const std::shared_ptr<StatementTrace> &trace)
{
    std::lock_guard lock(Index().mutex);
    Index().traces.insert(spid, trace);
}

void StatementTrace::Withdraw(int spid)
{
    std::lock_guard lock(Index().mutex);
    Index().traces.remove(spid);
}

TraceEntry StatementTrace::LastOf(int spid)
{
    std::shared_ptr<StatementTrace> trace;
    {
        std::lock_guard lock(Index().mutex);
        trace = Index().traces.value(spid).lock();
    }
    return trace ? trace->Last() : TraceEntry();
}
