#pragma once

#include <QString>
#include <QStringList>

// The font families the forms name and the installed families that stand in for them, the
// closest free faces Debian packages: Calibri is drawn in Carlito (fonts-crosextra-carlito),
// Arial and MS Sans Serif in Liberation Sans, Courier New in Liberation Mono (both
// fonts-liberation2), all three metric-compatible; Segoe UI and Tahoma in Cantarell
// (fonts-cantarell), a humanist face of their width (docs/architecture.md has the
// measurements); Consolas and Fixedsys in DejaVu Sans Mono and Bookman Old Style in DejaVu
// Serif, which have no metric-compatible free face. Each family falls back to its DejaVu
// family (fonts-dejavu-core) when its face is not installed. A QFont keeps the family it was
// given; Qt resolves it through the table when it loads the font. Every program installs the
// table right after creating its application object, and so does the widget test main.
class TFontTable
{
public:
    TFontTable() = delete;

    // Registers every substitution with Qt (QFont::insertSubstitution). Main thread; once is
    // enough, again does no harm.
    static void Install();
    // The families that stand in for AFamily (compared without regard to case), in order of
    // preference, the DejaVu fallback last; empty when the table has no entry for it.
    static QStringList Substitutes(const QString &AFamily);
    // The family that draws AFamily: the first of its substitutes that is installed (the
    // DejaVu fallback without a GUI application to ask); AFamily itself when the table has no
    // entry for it.
    static QString Substitute(const QString &AFamily);
};
