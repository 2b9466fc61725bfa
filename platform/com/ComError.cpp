// _com_error and the functions that raise it.
#include "platform/com/ComError.h"

#include "platform/win/ErrorText.h"

#include <cstdio>

// Carries a failed HRESULT, with an optional error object, as a C++ exception. Description and
// Source ask the error object each time they are called, while ErrorMessage works from the HRESULT
// alone. _com_issue_errorex attaches the thread's error object only after checking that it may
// belong to the failure.
_com_error::_com_error(HRESULT hr, ComPtr<IErrorInfo> info) noexcept : m_hr(hr), m_info(std::move(info)) {}

std::u16string _com_error::Description() const
{
    std::u16string text;
    if (m_info)
        m_info->GetDescription(&text);
    return text;
}

std::u16string _com_error::Source() const
{
    std::u16string text;
    if (m_info)
        m_info->GetSource(&text);
    return text;
}

std::u16string _com_error::ErrorMessage() const
{
    std::u16string text;
    if (SystemMessageText(DWORD(m_hr), text))
    {
        // The compiler's COM support cuts one trailing line feed and then one carriage return.
        if (!text.empty() && text.back() == u'\n')
            text.pop_back();
        if (!text.empty() && text.back() == u'\r')
            text.pop_back();
        return text;
    }
    char buffer[32];
    // Going through DWORD first stops a negative HRESULT from being sign-extended where long has
    // 64 bits: 0x80004005 prints as those eight digits.
    std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0lX", static_cast<unsigned long>(DWORD(m_hr)));
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

void _com_issue_error(HRESULT hr)
{
    throw _com_error(hr);
}

void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID riid)
{
    ComPtr<IErrorInfo> info;
    ComPtr<ISupportErrorInfo> support;
    if (object)
        object->QueryInterface(uuidof<ISupportErrorInfo>(), support.ReleaseAndGetVoidAddress());
    // GetErrorInfo empties the thread's slot, so the question must come first.
    if (!support || support->InterfaceSupportsErrorInfo(riid) == S_OK)
        GetErrorInfo(0, info.ReleaseAndGetAddressOf());
    throw _com_error(hr, std::move(info));
}
