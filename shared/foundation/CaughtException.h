// CaughtException: classifies the exception being handled in a catch-all block, for COM
// methods (an HRESULT and the thread's error object) and window-procedure wrappers (a text).
#pragma once

#include "platform/win/Types.h"

#include <QString>

#include <exception>

/// Construct only inside a catch block; must not outlive it.
class CaughtException
{
public:
    enum class Kind
    {
        MyException,  // CMyException
        StdException, // any other std::exception
        ComError,     // _com_error
        Unknown,      // anything else
    };

    /// Rethrows the exception being handled and catches it again to learn its kind.
    CaughtException();

    Kind GetKind() const { return m_kind; }
    /// Writes the message into `message` and returns the HRESULT for the exception.
    HRESULT GetMessage(QString& message) const;
    /// Publishes the exception as the thread's COM error object; returns the HRESULT a COM
    /// method gives back (E_OUTOFMEMORY without an error object for std::bad_alloc).
    HRESULT SetErrorInfo() const;

private:
    std::exception_ptr m_exception;
    Kind m_kind = Kind::Unknown;
};
