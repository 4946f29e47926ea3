#pragma once

#include "platform/core/Exception.h"

#include <QString>

// The message of the exception a call raises, or "(no error)" when it raises none.
template<class Call>
QString MessageOf(Call &&call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}
