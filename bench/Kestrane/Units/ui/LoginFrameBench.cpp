// Switching the login frame to its user tiles for 200 users against filling a combo box with
// the same 200 names.
#include "Kestrane/Units/ui/qzKestraneLogin.h"

#include "bench/support/WidgetBenchMain.h"
#include "platform/core/StringList.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QHBoxLayout>

namespace {

// Times two ways of offering the same 200 names: the login frame's switch to its user list, and a
// combo box cleared and refilled. The frame is given its names once, before the loop, so its timed
// part is the mode switch alone, while the combo box takes all the names again in each iteration.
constexpr int UserCount = 200;

// Pads the one-based number to three digits: index 0 gives "User 001", index 199 gives "User 200".
QString UserName(int AIndex)
{
    return QStringLiteral("User %1").arg(AIndex + 1, 3, 10, QLatin1Char('0'));
}

void BM_LoginFrameUserTiles(benchmark::State &AState)
{
    QWidget host;
    auto *layout = new QHBoxLayout(&host);
    auto *frame = new TFrameLogin(&host);
    layout->addWidget(frame);
    host.resize(800, 600);
    TStringList users;
    for (int i = 0; i < UserCount; ++i)
        users.AddObject(UserName(i), KestraneKeyToObject(i + 1));
    frame->SetFieldItems(klfUser, &users);
    for (auto _ : AState) {
        frame->SetUserMode(TKestraneLoginUserMode::sluModeUserList);
        // Going back to password mode is kept out of the time, and gives the next iteration a
        // switch to make.
        AState.PauseTiming();
        frame->SetUserMode(TKestraneLoginUserMode::sluModeUserPassword);
        AState.ResumeTiming();
    }
    frame->Finalize();
}
BENCHMARK(BM_LoginFrameUserTiles)->Unit(benchmark::kMillisecond);

void BM_ComboBoxFill(benchmark::State &AState)
{
    QComboBox combo;
    QStringList names;
    for (int i = 0; i < UserCount; ++i)
        names << UserName(i);
    for (auto _ : AState) {
        combo.clear();
        for (int i = 0; i < UserCount; ++i)
            combo.addItem(names[i], i + 1);
    }
}
BENCHMARK(BM_ComboBoxFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
