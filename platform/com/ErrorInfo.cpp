// The thread's error object and the error-info objects the program creates.
#include "platform/com/ErrorInfo.h"

namespace
{
// Keeps one current error object per thread and supplies the objects to put there. A caller gets
// an empty object from CreateErrorInfo, fills it through ICreateErrorInfo and publishes its
// IErrorInfo side with SetErrorInfo. GetErrorInfo on the same thread then takes it out, so each
// published error can be fetched only once. Both interfaces work on the same fields, so a change
// made after publishing is seen by whoever reads the object.
class ErrorInfoObject final : public ComObject<IErrorInfo, ICreateErrorInfo>
{
public:
    HRESULT GetGUID(GUID* guid) override { return Out(guid, m_guid); }
    HRESULT GetSource(std::u16string* source) override { return Out(source, m_source); }
    HRESULT GetDescription(std::u16string* description) override { return Out(description, m_description); }
    HRESULT GetHelpFile(std::u16string* helpFile) override { return Out(helpFile, m_helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override { return Out(helpContext, m_helpContext); }

    HRESULT SetGUID(REFGUID guid) override { return In(m_guid, guid); }
    HRESULT SetSource(const std::u16string& source) override { return In(m_source, source); }
    HRESULT SetDescription(const std::u16string& description) override
    {
        return In(m_description, description);
    }
    HRESULT SetHelpFile(const std::u16string& helpFile) override { return In(m_helpFile, helpFile); }
    HRESULT SetHelpContext(DWORD helpContext) override { return In(m_helpContext, helpContext); }

private:
    template <class T> static HRESULT Out(T* target, const T& value)
    {
        if (!target)
            return E_POINTER;
        *target = value;
        return S_OK;
    }
    template <class T> static HRESULT In(T& target, const T& value)
    {
        target = value;
        return S_OK;
    }

    GUID m_guid{};
    std::u16string m_source;
    std::u16string m_description;
    std::u16string m_helpFile;
    DWORD m_helpContext = 0;
};

// The slot is thread_local, so one thread neither sees nor replaces the error of another, and no
// lock is needed for it.
ComPtr<IErrorInfo>& ThreadErrorInfo()
{
    thread_local ComPtr<IErrorInfo> info;
    return info;
}
} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** result)
{
    if (!result)
        return E_POINTER;
    *result = MakeCom<ErrorInfoObject>().Detach();
    return S_OK;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info)
{
    // Replaces whatever was published before; null leaves the thread with no error object.
    ThreadErrorInfo() = info;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** result)
{
    if (!result)
        return E_POINTER;
    *result = ThreadErrorInfo().Detach();
    // Detach has already emptied the slot, so a second call in a row gives S_FALSE.
    return *result ? S_OK : S_FALSE;
}
