#pragma once

#include <QString>
#include <QStringList>

// A statement text with its :name parameters turned into ODBC's positional markers.
struct OdbcPlaceholders {
    QString text;         // every :name replaced by "?"
    QStringList markers;  // the name of each "?", in text order (a repeated name repeats)
    QStringList names;    // each name once, in the order of first use

    // Finds the parameters as the data-set layer does (ScanParamMarkers): not inside
    // literals, quoted names or comments, and never "::".
    static OdbcPlaceholders FromText(const QString &text);
};
