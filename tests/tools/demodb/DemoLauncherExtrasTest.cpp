#include "Kestrane/Units/qzKestraneMenuImageLoader.h"
#include "Kestrane/Units/qzKestraneMenuTiles.h"

#include "platform/os/Registry.h"

#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

namespace {

// The command writes the demo's custom tiles into the registry store that ORVANTA_REGISTRY
// names, leaving its other values, and draws the gallery's pictures where the launcher's
// loader finds and decodes them.
TEST(DemoDatabaseCommand, WritesTheCustomTilesAndDrawsTheGallery)
{
    TempDir dir;
    const QString registryFile = dir.filePath("registry.ini");
    ScopedEnv registryEnv("ORVANTA_REGISTRY", QFile::encodeName(registryFile));
    const QString key = KestraneCustomTileKey(QStringLiteral("OrvantaDemo"));
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(key, true));
        registry.WriteString(QStringLiteral("Unrelated"), QStringLiteral("kept"));
        // A stale third tile of an earlier demo stays the user's business.
        registry.WriteString(KestraneCustomTileValueName(2, TKestraneCustomTileValue::ctvTitle), QStringLiteral("Mine"));
    }
    const QString programFolder = dir.filePath("bin");
    const QString gallery = programFolder + QStringLiteral("/Kestrane Gallery");

    QProcess process;
    process.start(ORVANTA_DEMODB_COMMAND, {"--folder", dir.filePath("demo"), "--tiles", programFolder, "--gallery", gallery});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    ASSERT_EQ(process.exitCode(), 0) << output.toStdString();

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));
    const struct
    {
        QString Title;
        QString Program;
    } expected[] = {{"Notes (F10)", "Marketing"}, {"Daily report", "Reports"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(registry.ReadString(KestraneCustomTileValueName(i, TKestraneCustomTileValue::ctvTitle)), expected[i].Title);
        EXPECT_EQ(registry.ReadString(KestraneCustomTileValueName(i, TKestraneCustomTileValue::ctvFileName)),
                  QFileInfo(programFolder + "/" + expected[i].Program).absoluteFilePath());
        EXPECT_FALSE(registry.ReadString(KestraneCustomTileValueName(i, TKestraneCustomTileValue::ctvParameters)).isEmpty());
    }
    EXPECT_EQ(registry.ReadString(QStringLiteral("Unrelated")), QStringLiteral("kept"));
    EXPECT_EQ(registry.ReadString(KestraneCustomTileValueName(2, TKestraneCustomTileValue::ctvTitle)), QStringLiteral("Mine"));

    const QStringList pictures = TKestraneMenuImageLoaderThread::GalleryFiles(gallery);
    EXPECT_GE(pictures.size(), 3);
    for (const QString &picture : pictures) {
        SCOPED_TRACE(picture.toStdString());
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        std::vector<QImage> frames;
        EXPECT_TRUE(TKestraneMenuImageLoaderThread::DecodePicture(file.readAll(), frames));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_FALSE(frames.front().isNull());
    }

    // Run again: the same pictures, drawn over, and the same tiles.
    process.start(ORVANTA_DEMODB_COMMAND, {"--folder", dir.filePath("demo"), "--tiles", programFolder, "--gallery", gallery});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(TKestraneMenuImageLoaderThread::GalleryFiles(gallery), pictures);
}

} // namespace
