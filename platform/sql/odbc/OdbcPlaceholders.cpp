/*
 * Rebuilds a statement text in one pass, copying the stretch before each parameter marker and
 * writing a question mark in its place, while collecting names per marker and once each, ignoring
 * case.
 */
#include "platform/sql/odbc/OdbcPlaceholders.h"

#include "platform/data/ParamScanner.h"

OdbcPlaceholders OdbcPlaceholders::FromText(const QString &text)
{
    OdbcPlaceholders result;
    int copied = 0;
    for (const TParamMarker &marker : ScanParamMarkers(text)) {
        result.text += QStringView(text).mid(copied, marker.Position - copied);
        result.text += u'?';
        copied = marker.Position + marker.Length;
        result.markers << marker.Name;
        if (!result.names.contains(marker.Name, Qt::CaseInsensitive))
            result.names << marker.Name;
    }
    result.text += QStringView(text).mid(copied);
    return result;
}
