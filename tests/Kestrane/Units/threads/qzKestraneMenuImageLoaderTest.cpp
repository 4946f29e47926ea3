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
        return [this](const std::vector<QImage> &AFrames) {
            EXPECT_TRUE(TThread::IsMainThread());
            ++received;
            frames.insert(frames.end(), AFrames.begin(), AFrames.end());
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
    // The dangling link is not read; the text file is read, does not decode and is not handed over.
    EXPECT_EQ(gallery.received, 3);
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

// A gallery of AFiles pictures, each followed by a megabyte the decoder does not read: reading
// the next file takes the loader longer than the main thread needs to finish a hand-over, so
// the main thread's first CheckSynchronize mostly takes one picture and returns.
void WriteLargeGallery(TempDir &ADir, int AFiles)
{
    for (int i = 0; i < AFiles; ++i)
        ADir.writeFile(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                       Jpeg(Qt::gray) + QByteArray(1 << 20, '\0'));
}

TEST(KestraneMenuImageLoader, StoppingWhileItWaitsBetweenFilesReturns)
{
    TempDir dir;
    WriteLargeGallery(dir, 10);
    Gallery gallery;
    auto loader = std::make_unique<TKestraneMenuImageLoaderThread>(dir.path(), gallery.Receiver());
    // Take a picture; the loader then reads the next file and waits for the main thread.
    while (gallery.received == 0)
        TThread::CheckSynchronize();
    const int taken = gallery.received;
    loader->Terminate();
    loader->WaitFor();
    // At most the file it was handing over when stopped comes in after those taken.
    EXPECT_LE(gallery.received, taken + 1);
    loader.reset();
    EXPECT_LE(gallery.received, taken + 1);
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
    WriteLargeGallery(dir, 10);
    menuGallery = dir.path();
    TFormMenu::GalleryFolder = &MenuGallery;
    const auto restore =
        qScopeGuard([] { TFormMenu::GalleryFolder = &TKestraneMenuImageLoaderThread::GalleryFolder; });
    QWidget backdrop;
    auto *menu = new TFormMenu(nullptr, &backdrop);
    // Take a picture; the loader then reads the next file and waits for the main thread, which
    // does not take it before Finalize.
    while (menu->ImageCollectionContact.empty())
        TThread::CheckSynchronize();
    const size_t taken = menu->ImageCollectionContact.size();
    menu->Finalize();
    // At most the picture it was handing over came in after those taken; the loader is gone, and
    // nothing more arrives.
    const size_t received = menu->ImageCollectionContact.size();
    EXPECT_LE(received, taken + 1);
    QCoreApplication::processEvents();
    TThread::CheckSynchronize();
    EXPECT_EQ(menu->ImageCollectionContact.size(), received);
}

} // namespace
