#pragma once

#include <QString>
#include <QStringList>

// What the launcher's screens show beside the demo database: the custom program tiles in the
// registry store, and the pictures of the tile menu's gallery.
class TDemoLauncherExtras
{
public:
    TDemoLauncherExtras() = delete;

    // The custom tiles written: their titles and the program each starts (a name in the
    // program folder, where the stand-in for the suite's programs answers to it).
    struct TTile
    {
        QString Title;
        QString Program;
        QString Parameters;
    };
    static const QList<TTile> &Tiles();

    // Writes the custom tiles 1 and 2 into the current user's registry store (TRegistry, so
    // ORVANTA_REGISTRY chooses the file), under the key of the demo database's name, each
    // starting its program in AProgramFolder. Other values of the store stay as they are.
    static void WriteCustomTiles(const QString &AProgramFolder);

    // Draws the gallery's pictures into AFolder (created when missing) as JPEG files whose
    // names sort in drawing order; existing pictures of those names are replaced, each as a whole. Answers the
    // files written. Raises when the folder cannot be made or a picture cannot be written.
    static QStringList DrawGallery(const QString &AFolder);
};
