#include "Kestrane/Units/qzKestraneMenuImageLoader.h"
#include "Kestrane/Units/ui/qzKestraneMenu.h"

#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray Jpeg(QColor AColor)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(AColor);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPG"));
    return data;
}

// Collects the pictures on the main thread, as the menu does.
struct Gallery
{
    std::vector<QImage> frames;
    int received = 0;
    TKestraneMenuImageLoaderThread::TReceiver Receiver()
    {
        return [this](const QByteArray &AData) {
            EXPECT_TRUE(TThread::IsMainThread());
            ++received;
            TKestraneMenuImageLoaderThread::DecodePicture(AData, frames);
        };
    }
};

TEST(KestraneMenuImageLoader, LoadsTheReadablePicturesInNameOrder)
{
    TempDir dir;
    dir.writeFile(QStringLiteral("b.jpg"), Jpeg(Qt::green));
    dir.writeFile(QStringLiteral(".a.Jpg"), Jpeg(Qt::red));
    dir.writeFile(QStringLiteral("c.JPG"), Jpeg(Qt::blue));
    dir.writeFile(QStringLiteral("x.JPG"), "no picture\n");
    dir.writeFile(QStringLiteral("d.jpeg"), Jpeg(Qt::black));
    dir.writeFile(QStringLiteral("e.png"), Jpeg(Qt::black));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("bad.jpg"))));

    EXPECT_EQ(TKestraneMenuImageLoaderThread::GalleryFiles(dir.path()).size(), 5);

    Gallery gallery;
    TKestraneMenuImageLoaderThread loader(dir.path(), gallery.Receiver());
    loader.WaitFor();
    EXPECT_EQ(loader.FatalException(), nullptr);
    // The dangling link is not read; the text file is read and does not decode.
    EXPECT_EQ(gallery.received, 4);
    ASSERT_EQ(gallery.frames.size(), 3u);
    EXPECT_EQ(QColor(gallery.frames[0].pixel(4, 3)).red() > 200, true);   // .a.Jpg
    EXPECT_EQ(QColor(gallery.frames[1].pixel(4, 3)).green() > 200, true); // b.jpg
    EXPECT_EQ(QColor(gallery.frames[2].pixel(4, 3)).blue() > 200, true);  // c.JPG
}

TEST(KestraneMenuImageLoader, NoFolderGivesNoPictures)
{
    TempDir dir;
    Gallery gallery;
    TKestraneMenuImageLoaderThread loader(dir.filePath(QStringLiteral("Kestrane Gallery")), gallery.Receiver());
    loader.WaitFor();
    EXPECT_EQ(gallery.received, 0);
    EXPECT_TRUE(TKestraneMenuImageLoaderThread::GalleryFolder().endsWith(QLatin1String("/Kestrane Gallery/")));
}

TEST(KestraneMenuImageLoader, StoppingWhileItWaitsBetweenFilesReturns)
{
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.writeFile(QStringLiteral("p%1.jpg").arg(i), Jpeg(Qt::gray));
    Gallery gallery;
    auto loader = std::make_unique<TKestraneMenuImageLoaderThread>(dir.path(), gallery.Receiver());
    // Take the first file; the loader then reads the next and waits for the main thread.
    while (gallery.received == 0)
        TThread::CheckSynchronize();
    loader->Terminate();
    loader->WaitFor();
    // At most the file it was handing over when stopped comes in after the first.
    EXPECT_LE(gallery.received, 2);
    loader.reset();
    EXPECT_LE(gallery.received, 2);
}

// The menu's gallery, for the menu made by the test.
QString menuGallery;
QString MenuGallery()
{
    return menuGallery;
}

TEST(KestraneMenuImageLoader, TheMenusFinalizeReturnsWhileTheLoaderWaitsBetweenFiles)
{
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.writeFile(QStringLiteral("p%1.jpg").arg(i), Jpeg(Qt::gray));
    menuGallery = dir.path();
    TFormMenu::GalleryFolder = &MenuGallery;
    const auto restore =
        qScopeGuard([] { TFormMenu::GalleryFolder = &TKestraneMenuImageLoaderThread::GalleryFolder; });
    QWidget backdrop;
    auto *menu = new TFormMenu(nullptr, &backdrop);
    // Take the first picture; the loader then reads the next file and waits for the main thread,
    // which does not take it before Finalize.
    while (menu->ImageCollectionContact.empty())
        TThread::CheckSynchronize();
    menu->Finalize();
    // At most the picture it was handing over came in after the first; the loader is gone, and
    // nothing more arrives.
    const size_t received = menu->ImageCollectionContact.size();
    EXPECT_LE(received, 2u);
    QCoreApplication::processEvents();
    TThread::CheckSynchronize();
    EXPECT_EQ(menu->ImageCollectionContact.size(), received);
}

} // namespace
