// A full repaint of a tile control of 25 tiles (48 x 48 glyphs, gradients, wrapped texts)
// against 25 push buttons of the same sizes, glyphs and texts, painted the same way.
#include "platform/ui/TileControl.h"

#include "bench/support/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace {

constexpr int TileCount = 25;

QPixmap Glyph()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(QRectF(6, 6, 36, 36));
    painter.drawLine(QPointF(24, 12), QPointF(24, 36));
    return pixmap;
}

QString Caption(int AIndex)
{
    return QStringLiteral("Program number %1 (F%2)").arg(AIndex + 1).arg(AIndex % 12 + 1);
}

// Five columns of five tiles of 115, 10 apart.
std::unique_ptr<TTileControl> MakeTiles()
{
    auto control = std::make_unique<TTileControl>();
    control->BeginUpdate();
    control->SetItemSize(115);
    control->SetItemIndent(10);
    control->SetIndentHorz(20);
    control->SetIndentVert(2);
    TFont font;
    font.Name = "Segoe UI";
    font.Height = -16;
    font.Style = {TFontStyle::fsBold};
    control->SetTileFont(font);
    control->resize(5 * 125 + 30, 5 * 125);
    TTileGroup *group = control->CreateGroup();
    const QPixmap glyph = Glyph();
    for (int i = 0; i < TileCount; ++i)
    {
        TTileItem *item = group->CreateItem();
        TTileItemText text;
        text.Caption = Caption(i);
        text.WordWrap = true;
        item->SetText1(text);
        item->SetGlyph(glyph);
        item->SetGradientBeginColor(0x2647D2);
        item->SetGradientEndColor(0x2E57DC);
    }
    control->EndUpdate();
    return control;
}

std::unique_ptr<QWidget> MakeButtons(const TTileControl &ATiles)
{
    auto parent = std::make_unique<QWidget>();
    parent->resize(ATiles.size());
    const QIcon icon(Glyph());
    for (int i = 0; i < TileCount; ++i)
    {
        auto *button = new QPushButton(Caption(i), parent.get());
        button->setIcon(icon);
        button->setIconSize(QSize(48, 48));
        button->setGeometry(ATiles.GetItemRect(ATiles.Group(0)->Item(i)));
    }
    return parent;
}

void Repaint(benchmark::State &AState, QWidget &AWidget)
{
    QImage image(AWidget.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : AState)
    {
        image.fill(Qt::black);
        AWidget.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_TileControlRepaint(benchmark::State &AState)
{
    const auto tiles = MakeTiles();
    Repaint(AState, *tiles);
}
BENCHMARK(BM_TileControlRepaint)->Unit(benchmark::kMillisecond);

void BM_PushButtonsRepaint(benchmark::State &AState)
{
    const auto tiles = MakeTiles();
    const auto buttons = MakeButtons(*tiles);
    Repaint(AState, *buttons);
}
BENCHMARK(BM_PushButtonsRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
