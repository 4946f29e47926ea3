/*
 * Builds the message of the framework's exceptions by putting the raising class and method before
 * the text, as in "TList.Load: no data".
 */
#include "framework/SystemClassComponent.h"

namespace {

QString QualifiedFormat(const QString &className, const QString &procName, const QString &msg)
{
    return className + u'.' + procName + QStringLiteral(": ") + msg;
}

} // namespace

EOrvantaException::EOrvantaException(const QString &AClassName, const QString &ProcName,
                                     const QString &Msg)
    : Exception(AClassName.isEmpty() || ProcName.isEmpty()
                    ? Msg
                    : QualifiedFormat(AClassName, ProcName, Msg))
{
}

// The names become part of the format string, so a percent sign in them is read as a specifier
// too, unlike in the constructor without Args.
EOrvantaException::EOrvantaException(const QString &AClassName, const QString &ProcName,
                                     const QString &Msg, std::initializer_list<TVarRec> Args)
    : Exception(Format(QualifiedFormat(AClassName, ProcName, Msg), Args))
{
}

EOrvantaException::EOrvantaException(const QString &AClassName, const QString &ProcName,
                                     const QString &Msg, const TVarRecs &Args)
    : Exception(Format(QualifiedFormat(AClassName, ProcName, Msg), Args))
{
}
