#pragma once

#include <Qt>

// The application's screen cursor: the cursor shown over all its windows, or the widgets' own
// cursors when none is set (Qt::ArrowCursor stands for that here). It is the application's
// override cursor; setting replaces the one set before rather than stacking on it.
namespace ScreenCursor {

Qt::CursorShape Get();
// Qt::ArrowCursor clears the screen cursor.
void Set(Qt::CursorShape AShape);

} // namespace ScreenCursor
