#pragma once

#include "platform/os/ProgramMessages.h"

#include <cstdint>

class QWidget;

// The window actions that other programs of the suite ask for with program messages
// (ProgramMessages.h): the default handlers of pmkActivate, pmkShowWindow, pmkNcActivate,
// pmkSetForeground and pmkQueryState. They act on the main window the program registers,
// or else on the active top-level widget, or else on the first visible one. Without any
// such window they answer 0. Main thread only.
//
// Raising and activating a window is a request to the window system: a compositor (Wayland
// ones in particular) may refuse to hand over the focus, so SetForeground is best effort.
class TProgramWindowActions
{
public:
    TProgramWindowActions() = delete;

    // Installs the five handlers on the program's message server (replacing any before).
    static void Install();
    // The window to act on; nullptr (or a window that has been destroyed) falls back to the
    // active or first visible top-level widget.
    static void SetMainWindow(QWidget *AWindow);
    static QWidget *TargetWindow();

    // The actions themselves, with their answers. Activate restores a minimized window and
    // brings it to the front (1). ShowWindow shows it normally (swNormal), maximized
    // (swMaximized), as it is (swShow), as it is without activating it (swShowNoActivate),
    // or restored (swRestore: a minimized window returns to its state before, a maximized one
    // to its normal size); 1, or 0 for another command. NcActivate activates the window
    // without raising it when AActive (1). SetForeground raises and activates it; 1 when it is
    // then shown and not minimized. QueryState: bit 0 visible, bit 1 minimized.
    static int64_t Activate(QWidget *AWindow);
    static int64_t ShowWindow(QWidget *AWindow, int32_t ACommand);
    static int64_t NcActivate(QWidget *AWindow, bool AActive);
    static int64_t SetForeground(QWidget *AWindow);
    static int64_t QueryState(QWidget *AWindow);
};
