// Painting a 200 x 22 slide toggle against painting a check box of the same size, both with
// a caption, the same way.
#include "services/ui/SlideToggle.h"

#include "bench/support/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QImage>

namespace {

const QSize ToggleSize(200, 22);

void Paint(benchmark::State &AState, QWidget &AWidget)
{
    AWidget.resize(ToggleSize);
    QImage image(AWidget.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : AState) {
        image.fill(Qt::white);
        AWidget.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_SlideTogglePaint(benchmark::State &AState)
{
    TSlideToggle toggle;
    toggle.SetCaption(QStringLiteral("Show departed guests"));
    toggle.SetChecked(true);
    Paint(AState, toggle);
}
BENCHMARK(BM_SlideTogglePaint)->Unit(benchmark::kMicrosecond);

void BM_CheckBoxPaint(benchmark::State &AState)
{
    QCheckBox box(QStringLiteral("Show departed guests"));
    box.setChecked(true);
    Paint(AState, box);
}
BENCHMARK(BM_CheckBoxPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
