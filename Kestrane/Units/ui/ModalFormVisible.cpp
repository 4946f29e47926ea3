/*
 * Keeps a process-wide object whose current style can be replaced and restored in nested pairs,
 * last in, first out.
 */
#include "Kestrane/Units/ui/ModalFormVisible.h"

#include "platform/core/Exception.h"

#include <QString>

namespace {

TModalFormVisible *ProcessInstance = nullptr;

} // namespace

TModalFormVisible::TModalFormVisible() = default;

TModalFormVisible::~TModalFormVisible() = default;

void TModalFormVisible::BeginStyle(TModalFormVisibleStyle AStyle)
{
    if (!FActive)
        return;
    // From mfvsTOPMOST, beginning mfvsTOP keeps mfvsTOPMOST here; the matching end restores it and
    // frees the history.
    if (!FStyleHistory)
        FStyleHistory = std::make_unique<std::vector<TModalFormVisibleStyle>>();
    FStyleHistory->push_back(FStyle);
    FStyle = AStyle;
}

void TModalFormVisible::EndStyle()
{
    // A begin made while inactive kept nothing, so its end must run while inactive too.
    if (!FActive)
        return;
    if (!FStyleHistory || FStyleHistory->empty())
        throw Exception(QStringLiteral("TModalFormVisible.EndStyle: Trying to end a style that wasn't started."));
    FStyle = FStyleHistory->back();
    FStyleHistory->pop_back();
    if (FStyleHistory->empty())
        FStyleHistory.reset();
}

TModalFormVisible *TModalFormVisible::Instance()
{
    return ProcessInstance;
}

namespace ModalFormVisible {

void TUnitController::Initialization()
{
    if (!ProcessInstance)
        ProcessInstance = new TModalFormVisible();
}

void TUnitController::Finalization()
{
    // The pointer is cleared before the delete, so Instance never returns a freed object.
    delete std::exchange(ProcessInstance, nullptr);
}

} // namespace ModalFormVisible
