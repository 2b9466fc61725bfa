// The program-exception code a call throws, for the document tests.
#pragma once

#include "shared/foundation/MyException.h"

#include <functional>

/// The HRESULT of the CMyException that `call` throws; S_OK when it throws none.
inline HRESULT ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const CMyException& e)
    {
        return e.Error();
    }
    return S_OK;
}
