/*
 * Walks a statement text once from left to right and collects the places where a parameter stands.
 * At each index the current and the next character choose a branch, which moves the index past the
 * whole piece it recognised. SkipQuoted makes that jump for literals, quoted or bracketed
 * identifiers and quoted parameter names.
 */
#include "platform/data/ParamScanner.h"

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The index just after a quoted part that starts at 'start' with 'open' and ends with
// 'close' (a doubled closing character stays inside); the text's end when unterminated.
int SkipQuoted(const QString &sql, int start, QChar close)
{
    int i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            // A doubled closing character is passed as a pair: in 'it''s' the quotes at 3 and 4
            // are skipped and the result is 7.
            if (i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

} // namespace

QList<TParamMarker> ScanParamMarkers(const QString &sql)
{
    QList<TParamMarker> markers;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            i = SkipQuoted(sql, i, c);
        } else if (c == u'[') {
            i = SkipQuoted(sql, i, u']');
        } else if (c == u'-' && next == u'-') {
            while (i < n && sql[i] != u'\n' && sql[i] != u'\r')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u':' && next == u':') {
            // Takes the whole run of colons, so the last one of ":::a" can't start a marker.
            i += 2;
            while (i < n && sql[i] == u':')
                ++i;
        } else if (c == u':' && next == u'"') {
            const int end = SkipQuoted(sql, i + 1, u'"');
            const bool closed = end <= n && end - 1 > i + 1 && sql[end - 1] == u'"';
            // For :"a b" at index 0, end is 6 and mid(2, 3) gives the name. The empty name :""
            // spans 3 and is dropped.
            if (closed && end - i > 3) {
                QString name = sql.mid(i + 2, end - i - 3);
                name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
                markers.append({name, i, end - i});
            }
            i = end;
        } else if (c == u':' && IsNameChar(next)) {
            int end = i + 1;
            while (end < n && IsNameChar(sql[end]))
                ++end;
            markers.append({sql.mid(i + 1, end - i - 1), i, end - i});
            i = end;
        } else {
            ++i;
        }
    }
    return markers;
}
