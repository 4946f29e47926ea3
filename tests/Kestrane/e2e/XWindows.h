#pragma once

// A few Xlib calls for the tests that close the launcher's window as a window manager does,
// apart from the project's headers (Xlib's names, Time among them, clash with ours).

#include <string>
#include <vector>

namespace XWindows {

struct TDisplay;

// The X display of that name; nullptr when it cannot be opened.
TDisplay *OpenDisplay(const std::string &AName);
void CloseDisplay(TDisplay *ADisplay);
// The mapped top-level windows of the process APid (by _NET_WM_PID) that take
// WM_DELETE_WINDOW.
std::vector<unsigned long> ClosableWindowsOf(TDisplay *ADisplay, long long APid);
// The window of the largest area among AWindows (0 for none).
unsigned long LargestOf(TDisplay *ADisplay, const std::vector<unsigned long> &AWindows);
// The close request a window manager sends when the user closes a window (ICCCM 4.2.8.1):
// a WM_PROTOCOLS client message with WM_DELETE_WINDOW.
void SendDeleteWindow(TDisplay *ADisplay, unsigned long AWindow);

} // namespace XWindows
