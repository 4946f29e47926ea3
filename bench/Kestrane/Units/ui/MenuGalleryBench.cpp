// The tile menu's gallery: 40 pictures of 1024 x 768 read and decoded on the loader thread and
// handed to the main thread one at a time, against decoding the same files one after the other on the
// main thread. The loader's counter max_stall_ms is the longest time the main thread's event
// loop did not come round while the gallery loaded (goal: under 16 ms, one frame).
#include "Kestrane/Units/qzKestraneMenuImageLoader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int PictureCount = 40;

// A folder of photo-like pictures (gradients, shapes and grain, so that they compress like
// photographs), made once per run.
const QString &Gallery()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString folder;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        folder = dir->path() + QLatin1Char('/');
        QRandomGenerator random(4711);
        for (int i = 0; i < PictureCount; ++i) {
            QImage image(1024, 768, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 1024, 768);
            gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 220));
            gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 90));
            painter.fillRect(image.rect(), gradient);
            for (int shape = 0; shape < 60; ++shape) {
                painter.setBrush(QColor::fromRgb(random.generate()));
                painter.drawEllipse(random.bounded(1024), random.bounded(768), 20 + random.bounded(200),
                                    20 + random.bounded(200));
            }
            painter.end();
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int grain = int(random.bounded(24)) - 12;
                    const QRgb p = line[x];
                    line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                                   std::clamp(qBlue(p) + grain, 0, 255));
                }
            }
            image.save(folder + QStringLiteral("picture%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "JPG", 85);
        }
    }
    return folder;
}

void BM_GalleryLoader(benchmark::State &AState)
{
    const QString folder = Gallery();
    double longestStall = 0;
    size_t pictures = 0;
    for (auto _ : AState) {
        std::vector<QImage> frames;
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 stall = 0;
        // Comes round whenever the main thread's event loop is free.
        QTimer idle;
        idle.setInterval(0);
        std::unique_ptr<TKestraneMenuImageLoaderThread> loader;
        QObject::connect(&idle, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            stall = std::max(stall, now - last);
            last = now;
            if (loader && loader->Finished())
                loop.quit();
        });
        clock.start();
        idle.start();
        loader = std::make_unique<TKestraneMenuImageLoaderThread>(
            folder, [&frames](const std::vector<QImage> &AFrames) {
                frames.insert(frames.end(), AFrames.begin(), AFrames.end());
            });
        loop.exec();
        idle.stop();
        loader->WaitFor();
        loader.reset();
        longestStall = std::max(longestStall, double(stall) / 1e6);
        pictures = frames.size();
        benchmark::DoNotOptimize(frames.data());
    }
    AState.counters["max_stall_ms"] = longestStall;
    AState.counters["pictures"] = double(pictures);
}
BENCHMARK(BM_GalleryLoader)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GalleryDecodedOnTheMainThread(benchmark::State &AState)
{
    const QString folder = Gallery();
    size_t pictures = 0;
    for (auto _ : AState) {
        std::vector<QImage> frames;
        for (const QString &path : TKestraneMenuImageLoaderThread::GalleryFiles(folder)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                TKestraneMenuImageLoaderThread::DecodePicture(file.readAll(), frames);
        }
        pictures = frames.size();
        benchmark::DoNotOptimize(frames.data());
    }
    AState.counters["pictures"] = double(pictures);
}
BENCHMARK(BM_GalleryDecodedOnTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
