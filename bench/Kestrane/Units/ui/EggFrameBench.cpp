// One frame of the backdrop's game (the sprites updated and painted) with 40 sprites on a
// 1280 x 1024 field, against clearing the field alone. The program's main is in
// LoginFrameBench.cpp.
#include "Kestrane/Units/ui/qzKestraneEgg.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

namespace {

const QSize Field(1280, 1024);

// 39 meteors drifting and the score text; no ship, so nothing collides and the count stays.
void PrepareGame(TEggGame &AGame)
{
    AGame.Start(Field, 0);
    AGame.Countdown = 0;
    AGame.Sprites.Remove(AGame.Ship);
    delete AGame.Ship;
    AGame.Ship = nullptr;
    while (AGame.Sprites.count < 40) {
        auto *meteor = new TMeteor(&AGame.Sprites, 1 + AGame.Sprites.count % 3, 1);
        meteor->origin = QPoint(AGame.Random(Field.width()), AGame.Random(Field.height()));
        meteor->mx = AGame.Random(10) - 5;
        meteor->my = AGame.Random(10) - 5;
        AGame.Sprites.Add(meteor);
    }
}

void BM_EggFrame(benchmark::State &AState)
{
    TEggTables tables;
    TEggRandom random(1979);
    TEggGame game(tables, random);
    PrepareGame(game);
    QImage canvas(Field, QImage::Format_RGB32);
    for (auto _ : AState) {
        QPainter painter(&canvas);
        game.Paint(painter, QRect(QPoint(0, 0), Field));
    }
    if (game.Sprites.count != 40)
        AState.SkipWithError("the sprite count changed");
}
BENCHMARK(BM_EggFrame)->Unit(benchmark::kMillisecond);

void BM_EggClearOnly(benchmark::State &AState)
{
    QImage canvas(Field, QImage::Format_RGB32);
    for (auto _ : AState) {
        QPainter painter(&canvas);
        painter.fillRect(QRect(QPoint(0, 0), Field), Qt::black);
    }
}
BENCHMARK(BM_EggClearOnly)->Unit(benchmark::kMillisecond);

} // namespace
