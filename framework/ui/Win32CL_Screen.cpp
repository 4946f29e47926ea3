// The screen facts of TWin32CL, which need the GUI application.
#include "framework/Win32CL.h"

#include <QGuiApplication>
#include <QScreen>

int TWin32CL::GetColorDepth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}
