/*
 * Feeds the launcher along two independent paths: a fixed list of tiles becomes registry values,
 * and a fixed table of scenes is painted in memory and saved as JPEG files. A scene's position in
 * its table is passed on to the painting, where it shapes the picture as well as its colours do.
 * Nothing is remembered between calls, so each path can be run again and overwrites what it wrote
 * before.
 */
#include "tools/demodb/app/DemoLauncherExtras.h"

#include "tools/demodb/DemoDatabase.h"

#include "Kestrane/Units/qzKestraneMenuTiles.h"

#include "platform/core/Exception.h"
#include "platform/os/Registry.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSaveFile>

namespace {

constexpr int PictureWidth = 640;
constexpr int PictureHeight = 400;

// The table below fills the fields by position, so their order here must match its rows.
struct TScene
{
    const char *Name;
    QColor Sky;
    QColor Horizon;
    QColor Ground;
    QColor Sun;
};

// Evening lake, morning hills, night city, winter field.
const TScene Scenes[] = {
    {"01 Lake.jpg", QColor(30, 60, 120), QColor(250, 170, 90), QColor(20, 50, 90), QColor(255, 220, 150)},
    {"02 Hills.jpg", QColor(120, 180, 235), QColor(230, 240, 250), QColor(70, 130, 60), QColor(255, 250, 210)},
    {"03 City.jpg", QColor(10, 10, 40), QColor(60, 40, 90), QColor(25, 25, 35), QColor(240, 240, 220)},
    {"04 Winter.jpg", QColor(170, 190, 215), QColor(235, 235, 240), QColor(245, 248, 252), QColor(255, 245, 225)},
};

// Paints from back to front, since later shapes cover earlier ones. AIndex moves the sun, varies
// the ridge and, at 2, turns hills into houses with lit windows, so reordering the scenes changes
// their pictures too.
QImage DrawScene(const TScene &AScene, int AIndex)
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied before dividing: 400 * 3 / 5 is 240, while 3 / 5 alone is 0 in integers.
    const int horizon = PictureHeight * 3 / 5;

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, AScene.Sky);
    sky.setColorAt(1, AScene.Horizon);
    painter.fillRect(0, 0, PictureWidth, horizon, sky);

    // The sun moves right with each scene: x is 160 for index 0 and 448 for index 3, at height
    // 108.
    const QPointF sunCentre(PictureWidth * (0.25 + 0.15 * AIndex), horizon * 0.45);
    QRadialGradient sun(sunCentre, 60);
    sun.setColorAt(0, AScene.Sun);
    // The sun's own colour at alpha 0, so the disc fades into the sky instead of ending in an
    // edge.
    sun.setColorAt(1, QColor(AScene.Sun.red(), AScene.Sun.green(), AScene.Sun.blue(), 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawEllipse(sunCentre, 60, 60);

    QLinearGradient ground(0, horizon, 0, PictureHeight);
    ground.setColorAt(0, AScene.Ground.lighter(130));
    ground.setColorAt(1, AScene.Ground);
    painter.fillRect(0, horizon, PictureWidth, PictureHeight - horizon, ground);

    // A ridge of hills, or houses, along the horizon.
    painter.setBrush(AScene.Ground.darker(140));
    for (int i = 0; i < 7; ++i) {
        const double x = i * PictureWidth / 6.0;
        // Varied but repeatable heights from 30 to 99: i = 3 with AIndex = 1 gives 164 % 70 = 24,
        // so 54.
        const double height = 30 + ((i * 37 + AIndex * 53) % 70);
        if (AIndex == 2)
            painter.drawRect(QRectF(x - 30, horizon - height, 60, height));
        else
            painter.drawEllipse(QPointF(x, horizon), 90, height);
    }
    if (AIndex == 2) {
        painter.setBrush(QColor(250, 220, 120));
        for (int i = 0; i < 7; ++i)
            for (int row = 1; row < 3; ++row)
                painter.drawRect(QRectF(i * PictureWidth / 6.0 - 10, horizon - row * 18, 8, 8));
    }
    return image;
}

} // namespace

const QList<TDemoLauncherExtras::TTile> &TDemoLauncherExtras::Tiles()
{
    // Built on the first call and kept, so the returned reference stays valid. A tile's position
    // is the index its registry values are named by.
    static const QList<TTile> tiles = {
        {QStringLiteral("Notes (F10)"), QStringLiteral("Marketing"), QStringLiteral("/Notes")},
        {QStringLiteral("Daily report"), QStringLiteral("Reports"), QStringLiteral("/Daily")},
    };
    return tiles;
}

void TDemoLauncherExtras::WriteCustomTiles(const QString &AProgramFolder)
{
    TRegistry registry;
    registry.OpenKey(KestraneCustomTileKey(TDemoDatabase::DatabaseName), true);
    const QDir folder(AProgramFolder);
    for (int i = 0; i < Tiles().size(); ++i) {
        const TTile &tile = Tiles().at(i);
        registry.WriteString(KestraneCustomTileValueName(i, TKestraneCustomTileValue::ctvTitle), tile.Title);
        // A relative folder is resolved against the current directory. Whether the program exists
        // is not checked.
        registry.WriteString(KestraneCustomTileValueName(i, TKestraneCustomTileValue::ctvFileName),
                             folder.absoluteFilePath(tile.Program));
        registry.WriteString(KestraneCustomTileValueName(i, TKestraneCustomTileValue::ctvParameters), tile.Parameters);
    }
    registry.CloseKey();
}

QStringList TDemoLauncherExtras::DrawGallery(const QString &AFolder)
{
    QDir folder(AFolder);
    // Makes the folder itself with its missing parents, and succeeds when it already exists.
    if (!folder.mkpath(QStringLiteral(".")))
        throw Exception(QStringLiteral("TDemoLauncherExtras.DrawGallery: The folder %1 could not be made.").arg(AFolder));
    QStringList files;
    int index = 0;
    for (const TScene &scene : Scenes) {
        const QString file = folder.absoluteFilePath(QString::fromLatin1(scene.Name));
        // Replaced as a whole: a launcher that reads the gallery meanwhile sees the old or the
        // new picture.
        QSaveFile saved(file);
        QImageWriter writer(&saved, "jpeg");
        writer.setQuality(85);
        // The order matters: only a fully written picture is committed, and a failure before that
        // leaves the previous file in place. When opening or committing fails, the writer has no
        // error of its own, so the file's text is reported. Pictures finished earlier remain.
        if (!saved.open(QIODevice::WriteOnly) || !writer.write(DrawScene(scene, index)) || !saved.commit())
            throw Exception(QStringLiteral("TDemoLauncherExtras.DrawGallery: The picture %1 could not be written: %2")
                                .arg(file, writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                                         : saved.errorString()));
        files << file;
        ++index;
    }
    return files;
}
