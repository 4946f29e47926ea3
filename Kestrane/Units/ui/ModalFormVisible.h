#pragma once

// The display style of the launcher's modal forms: a stack of styles that a modal form begins
// and ends, kept only while the object is active. One process-wide instance exists between the
// unit's start-up and its shutdown; it starts inactive.

#include "framework/UnitController.h"

#include <memory>
#include <vector>

enum class TModalFormVisibleStyle { mfvsInactive, mfvsTOP, mfvsTOPMOST };

class TModalFormVisible
{
public:
    // The style mfvsTOPMOST, no history, inactive.
    TModalFormVisible();
    // Frees the history; nothing else is cleared.
    ~TModalFormVisible();
    TModalFormVisible(const TModalFormVisible &) = delete;
    TModalFormVisible &operator=(const TModalFormVisible &) = delete;

    bool Active() const { return FActive; }
    void SetActive(bool AValue) { FActive = AValue; }
    TModalFormVisibleStyle Style() const { return FStyle; }
    // Whether earlier styles are kept (the history exists only while it holds one).
    bool HasHistory() const { return FStyleHistory != nullptr; }

    // While active: keeps the current style in the history and sets AStyle. Inactive: nothing.
    void BeginStyle(TModalFormVisibleStyle AStyle);
    // While active: sets the last kept style back (the history is freed once empty); raises
    // Exception "TModalFormVisible.EndStyle: Trying to end a style that wasn't started." when
    // none was kept. Inactive: nothing.
    void EndStyle();

    // The process-wide instance, nullptr outside the unit's lifetime.
    static TModalFormVisible *Instance();

private:
    TModalFormVisibleStyle FStyle = TModalFormVisibleStyle::mfvsTOPMOST;
    // Created on first use.
    std::unique_ptr<std::vector<TModalFormVisibleStyle>> FStyleHistory;
    bool FActive = false;
};

namespace ModalFormVisible {

// Creates the process-wide instance, inactive, at start-up and frees it at shutdown.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};
    static void Initialization();
    static void Finalization();
};

} // namespace ModalFormVisible
