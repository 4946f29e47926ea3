#pragma once

#include <QString>

#include <ostream>

// Shows a QString as readable text in GoogleTest's failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
