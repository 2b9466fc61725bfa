// Classification of the exception being handled, for COM methods and window wrappers.
#include "shared/foundation/CaughtException.h"

#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/MyException.h"

#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "platform/win/HResult.h"

#include <new>

// Keeps the current exception as an exception_ptr and rethrows it whenever its type is needed,
// since the pointer itself cannot be inspected. The constructor does this once for the kind;
// GetMessage and SetErrorInfo each do it again to reach the typed object, the first to produce a
// text, the second to set the thread's COM error object. Without a current exception the kind
// stays Unknown and both methods return E_FAIL.
CaughtException::CaughtException() : m_exception(std::current_exception())
{
    if (!m_exception)
        return;
    try
    {
        std::rethrow_exception(m_exception);
    }
    catch (const CMyException&)
    {
        m_kind = Kind::MyException;
    }
    catch (const std::exception&)
    {
        m_kind = Kind::StdException;
    }
    catch (const _com_error&)
    {
        m_kind = Kind::ComError;
    }
    catch (...)
    {
        m_kind = Kind::Unknown;
    }
}

HRESULT CaughtException::GetMessage(QString& message) const
{
    if (!m_exception)
    {
        message = UnexpectedErrorText();
        return E_FAIL;
    }
    try
    {
        std::rethrow_exception(m_exception);
    }
    catch (const CMyException& e)
    {
        message = ExceptionText(e);
        return e.Error();
    }
    catch (const std::exception& e)
    {
        // std::bad_alloc is handled here as well, so it yields E_FAIL, unlike in SetErrorInfo.
        message = ExceptionText(e);
        return E_FAIL;
    }
    catch (const _com_error& e)
    {
        message = ComErrorText(e).second;
        return e.Error();
    }
    catch (...)
    {
        message = UnexpectedErrorText();
        return E_FAIL;
    }
}

HRESULT CaughtException::SetErrorInfo() const
{
    if (!m_exception)
    {
        ::SetErrorInfo(0, nullptr);
        return E_FAIL;
    }
    try
    {
        std::rethrow_exception(m_exception);
    }
    catch (const CMyException& e)
    {
        return SetErrorInfoText(e.Error(), ExceptionText(e));
    }
    catch (const std::bad_alloc&)
    {
        ::SetErrorInfo(0, nullptr);
        // This handler must stand before the std::exception one, its base class, or running out of
        // memory would be reported as E_FAIL.
        return E_OUTOFMEMORY;
    }
    catch (const std::exception& e)
    {
        ::SetErrorInfo(0, nullptr);
        return SetErrorInfoText(E_FAIL, ExceptionText(e));
    }
    catch (const _com_error& e)
    {
        ::SetErrorInfo(0, e.ErrorInfo().Get());
        // The error object carried by the exception is handed on as it is, without building a new
        // text.
        return e.Error();
    }
    catch (...)
    {
        ::SetErrorInfo(0, nullptr);
        return E_FAIL;
    }
}
