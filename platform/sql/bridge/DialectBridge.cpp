#include "platform/sql/bridge/DialectBridge.h"

#include "platform/sql/bridge/LikeRanges.h"
#include "platform/sql/bridge/Translator.h"

#include <QHash>

#include <mutex>
#include <shared_mutex>

namespace EmbeddedDatabase {
bool IsAutonomousTable(QStringView name)
{
    for (const char16_t *table : {u"ErrorLog", u"PersonnelLogInfo", u"Maillog", u"IdentityFields"})
        if (name.compare(QStringView(table), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
QStringList ObjectNameParts(QStringView name)
{
    QStringList parts;
    QString part;
    bool quoted = false;
    for (qsizetype c = 0; c < name.size(); ++c) {
        const QChar ch = name[c];
        if (ch == u'[' || ch == u'"') {
            const QChar close = ch == u'[' ? QChar(u']') : QChar(u'"');
            qsizetype next = c + 1;
            for (; next < name.size(); ++next) {
                if (name[next] == close && next + 1 < name.size() && name[next + 1] == close)
                    ++next;
                else if (name[next] == close)
                    break;
                part += name[next];
            }
            if (next == name.size())
                return {};
            quoted = true;
            c = next;
        } else if (ch == u'.') {
            parts << (quoted ? part : part.trimmed());
            part.clear();
            quoted = false;
        } else {
            part += ch;
        }
    }
    parts << (quoted ? part : part.trimmed());
    return parts.contains(QString()) ? QStringList() : parts;
}
} // namespace EmbeddedDatabase

namespace {

struct Cache {
    std::shared_mutex mutex;
    QHash<QString, std::shared_ptr<const Translation>> entries;
    static constexpr qsizetype Capacity = 4096;
};

Cache &TheCache()
{
    static Cache cache;
    return cache;
}

} // namespace

Translation DialectBridge::TranslateUncached(const QString &text)
{
    Translation translation = Bridge::Translator(text).Run();
    for (BridgeStatement &statement : translation.statements) {
        using Kind = BridgeStatement::Kind;
        if (statement.kind == Kind::Query || statement.kind == Kind::Command || statement.kind == Kind::Condition
            || statement.kind == Kind::Assign)
            statement.sql = LikeRanges::Rewrite(statement.sql);
    }
    return translation;
}

std::shared_ptr<const Translation> DialectBridge::Translate(const QString &text)
{
    Cache &cache = TheCache();
    {
        std::shared_lock lock(cache.mutex);
        const auto found = cache.entries.constFind(text);
        if (found != cache.entries.constEnd())
            return found.value();
    }
    auto translation = std::make_shared<const Translation>(TranslateUncached(text));
    std::unique_lock lock(cache.mutex);
    // A simple bound: the system sends a few thousand distinct texts at most.
    if (cache.entries.size() >= Cache::Capacity)
        cache.entries.clear();
    cache.entries.insert(text, translation);
    return translation;
}

void DialectBridge::ClearCache()
{
    Cache &cache = TheCache();
    std::unique_lock lock(cache.mutex);
    cache.entries.clear();
}
