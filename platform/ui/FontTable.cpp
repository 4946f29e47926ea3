#include "platform/ui/FontTable.h"

#include <QFont>

namespace {

struct TFontEntry
{
    const char *Family;
    const char *Substitute;
};

constexpr const char *Sans = "DejaVu Sans";
constexpr const char *Mono = "DejaVu Sans Mono";
constexpr const char *Serif = "DejaVu Serif";

constexpr TFontEntry FontEntries[] = {
    {"Segoe UI", Sans},     {"Tahoma", Sans},         {"Arial", Sans},
    {"MS Sans Serif", Sans}, {"Calibri", Sans},       {"Consolas", Mono},
    {"Courier New", Mono},  {"Fixedsys", Mono},       {"Bookman Old Style", Serif},
};

} // namespace

void TFontTable::Install()
{
    for (const TFontEntry &entry : FontEntries)
    {
        const QString family = QString::fromLatin1(entry.Family);
        const QString substitute = QString::fromLatin1(entry.Substitute);
        // Replaces an earlier entry, so a second install does not add duplicates.
        QFont::removeSubstitutions(family);
        QFont::insertSubstitution(family, substitute);
    }
}

QString TFontTable::Substitute(const QString &AFamily)
{
    for (const TFontEntry &entry : FontEntries)
        if (AFamily.compare(QLatin1String(entry.Family), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(entry.Substitute);
    return AFamily;
}
