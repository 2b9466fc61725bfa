// _com_error: the exception that failed COM calls raise, with the HRESULT and the error object.
#pragma once

#include "platform/com/ErrorInfo.h"

#include <string>

class _com_error
{
public:
    /// Keeps `info` (may be empty) as the error's description source.
    explicit _com_error(HRESULT hr, ComPtr<IErrorInfo> info = {}) noexcept;

    HRESULT Error() const noexcept { return m_hr; }
    const ComPtr<IErrorInfo>& ErrorInfo() const noexcept { return m_info; }

    /// The description of the error object; empty when there is none.
    std::u16string Description() const;
    /// The source of the error object; empty when there is none.
    std::u16string Source() const;
    /// The system's text for the HRESULT, or "Unknown error 0x%0lX" when the system has none.
    std::u16string ErrorMessage() const;

private:
    HRESULT m_hr;
    ComPtr<IErrorInfo> m_info;
};

/// Throws _com_error for `hr` with no error object.
[[noreturn]] void _com_issue_error(HRESULT hr);
/// Throws _com_error for `hr` with the thread's error object (taking it), unless `object` answers
/// ISupportErrorInfo and says (anything but S_OK) that `riid` publishes no error objects: then
/// with none, and the thread's error object is left alone. Objects without ISupportErrorInfo,
/// and a null `object`, count as publishing them.
[[noreturn]] void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID riid);

/// Throws _com_error when `hr` failed; returns `hr` otherwise.
inline HRESULT ComCheck(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
    return hr;
}
