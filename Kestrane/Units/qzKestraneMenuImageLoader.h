#pragma once

// The tile menu's gallery loader: reads and decodes the pictures of the contact tile on a worker
// thread and hands each picture's frames to the main thread.

#include "platform/core/Thread.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Reads, in name order, every file of the folder whose name ends in ".jpg" in any letter case
// (hidden files too). Each file is read into the one buffer, cleared for every file, and decoded
// on the loader's thread, so the main thread only takes the finished frames: they are handed to
// the receiver on the main thread while the loader waits (Synchronize). A file that cannot be
// read or is no picture is skipped. The loader ends after the last file or, once terminated, before the next one;
// a missing folder ends it at once. It starts when created; destroying it terminates it and
// waits for it.
class TKestraneMenuImageLoaderThread : public TThread
{
    ORVANTA_CLASS(TKestraneMenuImageLoaderThread)
public:
    // Called on the main thread with the frames of one picture.
    using TReceiver = std::function<void(const std::vector<QImage> &AFrames)>;

    TKestraneMenuImageLoaderThread(const QString &AFolder, TReceiver AReceiver);
    ~TKestraneMenuImageLoaderThread() override;

    // The gallery: the folder "Kestrane Gallery" beside the launcher's executable, with a
    // trailing delimiter.
    static QString GalleryFolder();
    // The gallery files of AFolder as the loader reads them: absolute paths in name order.
    static QStringList GalleryFiles(const QString &AFolder);
    // Decodes the bytes of one picture and appends its frames; false (nothing appended) when
    // they are no picture.
    static bool DecodePicture(const QByteArray &AData, std::vector<QImage> &AFrames);

protected:
    void Execute() override;

private:
    QString FFolder;
    QByteArray FImageData;
    std::vector<QImage> FFrames;
    TReceiver FReceiver;
};
