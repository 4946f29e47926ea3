#pragma once

#include <QString>

// The font families the forms name and the installed families that stand in for them:
// Segoe UI, Tahoma, Arial, MS Sans Serif and Calibri are drawn in DejaVu Sans; Consolas,
// Courier New and Fixedsys in DejaVu Sans Mono; Bookman Old Style in DejaVu Serif (package
// fonts-dejavu-core). A QFont keeps the family it was given; Qt resolves it through the
// table when it loads the font. Every program installs the table right after creating its
// application object, and so does the widget test main.
class TFontTable
{
public:
    TFontTable() = delete;

    // Registers every substitution with Qt (QFont::insertSubstitution). Main thread; once is
    // enough, again does no harm.
    static void Install();
    // The family that stands in for AFamily (compared without regard to case); AFamily
    // itself when the table has no entry for it.
    static QString Substitute(const QString &AFamily);
};
