// Creates the launcher's single-instance guard as the launcher's main block does, before any
// event loop runs, and logs what became of it. A copy that holds its slot then shows a window
// (minimized with the option "minimized" of ORVANTA_STANDIN_OPTIONS), logs the window
// messages it answers and runs until it is killed.
#include "StandinLog.h"

#include "Kestrane/Units/MaxInstance.h"
#include "Kestrane/Units/MaxInstanceDM.h"
#include "Kestrane/Units.h"

#include "platform/core/ApplicationTerminate.h"
#include "platform/os/ProgramMessages.h"
#include "platform/ui/ProgramWindowActions.h"

#include <QApplication>
#include <QWidget>

#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TStandinLog log(qEnvironmentVariable("ORVANTA_STANDIN_LOG"), QStringLiteral("Kestrane"));
    // The unit scope is declared before the guard, so on both ways out of main the guard is
    // destroyed first and the scope after it.
    TUnitList units;
    RegisterKestraneUnits(units);
    TUnitScope running(units);

    auto guard = std::make_unique<TDmMaxInstance>(nullptr);
    // Logged before the check below, so a copy that was turned away also leaves its slot, its
    // flags and its error code in the log.
    log.Event(QStringLiteral("start"), {{QStringLiteral("slot"), guard->FMaxInstance->HeldSlot()},
                                        {QStringLiteral("tooMany"), guard->FTooMany},
                                        {QStringLiteral("terminated"), TApplicationTerminate::Terminated()},
                                        {QStringLiteral("errorCode"), static_cast<qint64>(guard->FMaxInstance->ErrorCode)}});
    // A copy that was turned away also exits with 0; the log tells the two outcomes apart, not the
    // exit code.
    if (TApplicationTerminate::Terminated()) {
        log.End(QStringLiteral("terminated"));
        return 0;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kestrane"));
    window.resize(320, 200);
    TProgramWindowActions::SetMainWindow(&window);
    if (qEnvironmentVariable("ORVANTA_STANDIN_OPTIONS").contains(QStringLiteral("minimized")))
        window.showMinimized();
    else
        window.show();
    // Wraps an action so that its message is logged with payload and answer before the answer goes
    // back. Kind and action are captured by value because the handler outlives this call; the log
    // is a local of main and may be captured by reference.
    const auto logged = [&log](TProgramMessageKind AKind, std::function<int64_t(const QByteArray &)> AAction) {
        TProgramMessageServer::SetHandler(AKind, [&log, AKind, AAction](const QByteArray &APayload) {
            const int64_t answer = AAction(APayload);
            log.Message(static_cast<uint32_t>(AKind), APayload, answer);
            return answer;
        });
    };
    QWidget *target = &window;
    logged(TProgramMessageKind::pmkActivate,
           [target](const QByteArray &) { return TProgramWindowActions::Activate(target); });
    logged(TProgramMessageKind::pmkQueryState,
           [target](const QByteArray &) { return TProgramWindowActions::QueryState(target); });
    // The one kind here whose payload matters: it carries the show command to apply. The other
    // three ignore theirs.
    logged(TProgramMessageKind::pmkShowWindow, [target](const QByteArray &APayload) {
        return TProgramWindowActions::ShowWindow(target, ShowWindowCommand(APayload));
    });
    logged(TProgramMessageKind::pmkSetForeground,
           [target](const QByteArray &) { return TProgramWindowActions::SetForeground(target); });
    // Written after the window is shown and the four handlers are set, so a reader of the log that
    // sees it knows messages can be answered.
    log.Event(QStringLiteral("published"));
    return app.exec();
}
