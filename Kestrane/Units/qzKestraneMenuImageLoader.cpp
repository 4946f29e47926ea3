/*
 * Loads a folder's pictures on a worker thread that starts in the constructor. Execute lists the
 * files, reads each into a shared buffer, decodes it into frames and hands those to the receiver
 * on the main thread before going on. Both buffers are reused from file to file, so the receiver
 * must copy the frames it wants to keep.
 */
#include "Kestrane/Units/qzKestraneMenuImageLoader.h"

#include "platform/os/DynamicLibrary.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

TKestraneMenuImageLoaderThread::TKestraneMenuImageLoaderThread(const QString &AFolder, TReceiver AReceiver)
    : FFolder(AFolder), FReceiver(std::move(AReceiver))
{
    if (!FFolder.endsWith(QLatin1Char('/')))
        FFolder += QLatin1Char('/');
    // Comes last because Execute reads FFolder and FReceiver, which must be complete by then.
    Start();
}

TKestraneMenuImageLoaderThread::~TKestraneMenuImageLoaderThread()
{
    StopAndWait();
}

QString TKestraneMenuImageLoaderThread::GalleryFolder()
{
    return TDynamicLibrary::ProgramFolder() + QStringLiteral("/Kestrane Gallery/");
}

QStringList TKestraneMenuImageLoaderThread::GalleryFiles(const QString &AFolder)
{
    QDir dir(AFolder);
    if (!dir.exists())
        return {};
    // System lists dangling links as well: they are skipped when they cannot be read.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList files;
    for (const QString &name : names) {
        if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
            files << dir.absoluteFilePath(name);
    }
    return files;
}

bool TKestraneMenuImageLoaderThread::DecodePicture(const QByteArray &AData, std::vector<QImage> &AFrames)
{
    QBuffer buffer;
    buffer.setData(AData);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    std::vector<QImage> frames;
    QImage frame;
    // A still format stops after one frame, an animation when nothing more can be read. Frames
    // decoded before a damaged one are kept.
    while (reader.read(&frame)) {
        frames.push_back(frame);
        if (!reader.supportsAnimation() || !reader.canRead())
            break;
    }
    if (frames.empty())
        return false;
    AFrames.insert(AFrames.end(), frames.begin(), frames.end());
    return true;
}

void TKestraneMenuImageLoaderThread::Execute()
{
    const QStringList files = GalleryFiles(FFolder);
    for (const QString &path : files) {
        if (Terminated())
            break;
        FImageData.clear();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        FImageData = file.readAll();
        // A read that breaks off returns the bytes so far, so the error has to be checked
        // separately.
        if (file.error() != QFileDevice::NoError)
            continue;
        // DecodePicture appends; without this the previous picture's frames would be delivered
        // again.
        FFrames.clear();
        if (!DecodePicture(FImageData, FFrames))
            continue;
        Synchronize([this] { FReceiver(FFrames); });
    }
    FImageData.clear();
    FFrames.clear();
}
