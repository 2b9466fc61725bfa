// The COM error object of a thread: IErrorInfo and ICreateErrorInfo, and the functions that
// create, publish and fetch it.
#pragma once

#include "platform/com/Unknown.h"

#include <string>

struct IErrorInfo : IUnknown
{
    PW_INTERFACE(IUnknown, 0x1CF2B120, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(std::u16string* source) = 0;
    virtual HRESULT GetDescription(std::u16string* description) = 0;
    virtual HRESULT GetHelpFile(std::u16string* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown
{
    PW_INTERFACE(IUnknown, 0x22F03340, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(const std::u16string& source) = 0;
    virtual HRESULT SetDescription(const std::u16string& description) = 0;
    virtual HRESULT SetHelpFile(const std::u16string& helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

/// Asked by callers whether an object's methods publish error objects for an interface.
struct ISupportErrorInfo : IUnknown
{
    PW_INTERFACE(IUnknown, 0xDF0B3D60, 0x548F, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);
    /// S_OK when the methods of `riid` set the thread's error object on failure, S_FALSE if not.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

/// A new, empty error object.
HRESULT CreateErrorInfo(ICreateErrorInfo** result);
/// Makes `info` (or none) the calling thread's error object.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
/// Takes the calling thread's error object: S_FALSE and null when there is none. The thread's
/// error object is cleared, as the platform does.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** result);
