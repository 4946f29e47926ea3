#include "platform/ui/FontTable.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {

struct TFontEntry
{
    const char *Family;
    // The families that stand in for it, the first installed one drawing; the last is always
    // a DejaVu family (fonts-dejavu-core), so a missing face never draws boxes.
    const char *Substitutes[2];
};

constexpr const char *Sans = "DejaVu Sans";
constexpr const char *Mono = "DejaVu Sans Mono";
constexpr const char *Serif = "DejaVu Serif";

constexpr TFontEntry FontEntries[] = {
    {"Segoe UI", {"Cantarell", Sans}},
    {"Tahoma", {"Cantarell", Sans}},
    {"Arial", {"Liberation Sans", Sans}},
    {"MS Sans Serif", {"Liberation Sans", Sans}},
    {"Calibri", {"Carlito", Sans}},
    {"Consolas", {Mono, nullptr}},
    {"Courier New", {"Liberation Mono", Mono}},
    {"Fixedsys", {Mono, nullptr}},
    {"Bookman Old Style", {Serif, nullptr}},
};

QStringList SubstitutesOf(const TFontEntry &AEntry)
{
    QStringList list;
    for (const char *substitute : AEntry.Substitutes)
        if (substitute != nullptr)
            list << QString::fromLatin1(substitute);
    return list;
}

} // namespace

void TFontTable::Install()
{
    for (const TFontEntry &entry : FontEntries)
    {
        const QString family = QString::fromLatin1(entry.Family);
        // Replaces an earlier entry, so a second install does not add duplicates.
        QFont::removeSubstitutions(family);
        QFont::insertSubstitutions(family, SubstitutesOf(entry));
    }
}

QStringList TFontTable::Substitutes(const QString &AFamily)
{
    for (const TFontEntry &entry : FontEntries)
        if (AFamily.compare(QLatin1String(entry.Family), Qt::CaseInsensitive) == 0)
            return SubstitutesOf(entry);
    return {};
}

QString TFontTable::Substitute(const QString &AFamily)
{
    const QStringList substitutes = Substitutes(AFamily);
    if (substitutes.isEmpty())
        return AFamily;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
        for (const QString &substitute : substitutes)
            if (QFontDatabase::hasFamily(substitute))
                return substitute;
    return substitutes.last();
}
