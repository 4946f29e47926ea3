#pragma once

#include "platform/core/Object.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <vector>

// The root of the system's exceptions. The message is a QString that a handler may
// rewrite before it rethrows (the original extends messages on their way up). The throw
// site's raw return addresses are captured at construction; they are resolved to names
// only when an exception report is made.
class Exception : public std::exception, public TObject
{
    ORVANTA_CLASS(Exception)
public:
    explicit Exception(const QString &message = QString());
    Exception(const Exception &other) = default;
    Exception &operator=(const Exception &other) = default;
    ~Exception() override = default;

    const QString &Message() const { return m_message; }
    void SetMessage(const QString &message);

    // The UTF-8 form of the message.
    const char *what() const noexcept override { return m_what.constData(); }

    // Return addresses of the stack at construction, innermost first.
    const std::vector<void *> &StackAddresses() const { return m_stack; }

private:
    QString m_message;
    QByteArray m_what;
    std::vector<void *> m_stack;
};

// Declares an exception class Name derived from Base with the same constructors.
#define ORVANTA_DECLARE_EXCEPTION(Name, Base)                                               \
    class Name : public Base                                                                \
    {                                                                                       \
        ORVANTA_CLASS(Name)                                                                 \
    public:                                                                                 \
        using Base::Base;                                                                   \
    };

// The run-time library's exceptions that the system raises or catches by class.
ORVANTA_DECLARE_EXCEPTION(EAbort, Exception)                 // silent: never reported
ORVANTA_DECLARE_EXCEPTION(EConvertError, Exception)
ORVANTA_DECLARE_EXCEPTION(EAbstractError, Exception)
ORVANTA_DECLARE_EXCEPTION(EListError, Exception)
ORVANTA_DECLARE_EXCEPTION(ERangeError, Exception)
ORVANTA_DECLARE_EXCEPTION(EVariantError, Exception)
ORVANTA_DECLARE_EXCEPTION(EDatabaseError, Exception)
ORVANTA_DECLARE_EXCEPTION(EInOutError, Exception)
ORVANTA_DECLARE_EXCEPTION(EOSError, Exception)
ORVANTA_DECLARE_EXCEPTION(EInvalidOperation, Exception)
ORVANTA_DECLARE_EXCEPTION(EInvalidArgument, Exception)
ORVANTA_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EInvalidArgument) // "Argument out of range"
ORVANTA_DECLARE_EXCEPTION(EInvalidPointer, Exception)
ORVANTA_DECLARE_EXCEPTION(EIntOverflow, Exception)
ORVANTA_DECLARE_EXCEPTION(EZeroDivide, Exception)
ORVANTA_DECLARE_EXCEPTION(ENotSupportedException, Exception)
ORVANTA_DECLARE_EXCEPTION(EComponentError, Exception)
ORVANTA_DECLARE_EXCEPTION(EStringListError, EListError)
ORVANTA_DECLARE_EXCEPTION(EFOpenError, Exception)
ORVANTA_DECLARE_EXCEPTION(EFCreateError, Exception)
ORVANTA_DECLARE_EXCEPTION(EReadError, Exception)
ORVANTA_DECLARE_EXCEPTION(EWriteError, Exception)
