/*
 * Builds an exception by storing its message both as a QString and as UTF-8, and by recording up
 * to 47 return addresses.
 */
#include "platform/core/Exception.h"

#include <execinfo.h>

namespace {
constexpr int MaxStackDepth = 48;
}

Exception::Exception(const QString &message)
{
    SetMessage(message);
    void *frames[MaxStackDepth];
    const int depth = ::backtrace(frames, MaxStackDepth);
    // Frame 0 is this constructor.
    if (depth > 1)
        m_stack.assign(frames + 1, frames + depth);
}

void Exception::SetMessage(const QString &message)
{
    m_message = message;
    m_what = message.toUtf8();
}
