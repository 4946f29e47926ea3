#pragma once

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <initializer_list>

// The framework's own errors. Each names the class and the method that raised it.
class EOrvantaException : public Exception
{
    ORVANTA_CLASS(EOrvantaException)
public:
    using Exception::Exception;

    // The message "<AClassName>.<ProcName>: <Msg>"; Msg alone when either name is empty.
    // Msg is taken literally.
    EOrvantaException(const QString &AClassName, const QString &ProcName, const QString &Msg);

    // The original's CreateFmt: "<AClassName>.<ProcName>: " + Msg is the format, filled
    // with Args (Delphi's Format). The names are not tested for being empty.
    EOrvantaException(const QString &AClassName, const QString &ProcName, const QString &Msg,
                      std::initializer_list<TVarRec> Args);
    EOrvantaException(const QString &AClassName, const QString &ProcName, const QString &Msg,
                      const TVarRecs &Args);
};

// The connection to the database server is lost.
ORVANTA_DECLARE_EXCEPTION(EBrokenConnectionException, EOrvantaException)
// The system date has changed since the state was withdrawn from reconnecting.
ORVANTA_DECLARE_EXCEPTION(EDateChangedException, EOrvantaException)
