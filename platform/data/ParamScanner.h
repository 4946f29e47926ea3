#pragma once

#include <QList>
#include <QString>

// One ":Name" found in a statement text: the name without the colon, and where the
// marker (colon included) stands in the text.
struct TParamMarker
{
    QString Name;
    int Position = 0; // index of the colon
    int Length = 0;   // the colon and the name
};

// Finds the parameter markers of a statement text in text order. A marker is a colon
// followed by a name (letters, digits, "_"; or a name in double quotes, ":"a b""). It is
// not found inside string literals ('...' with '' inside), quoted or bracketed
// identifiers ("...", [...]), line comments (-- to the end of the line) or block
// comments (/* ... */). Two colons ("::") are a scope operator of the server's dialect,
// never a marker, and stay in the text. A name used several times gives several markers.
QList<TParamMarker> ScanParamMarkers(const QString &sql);
