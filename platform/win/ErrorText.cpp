// Message table of the HRESULTs and Win32 errors that the program names.
#include "platform/win/ErrorText.h"

#include "platform/win/HResult.h"

#include <unordered_map>

namespace
{
const std::unordered_map<DWORD, const char16_t*>& MessageTable()
{
    static const std::unordered_map<DWORD, const char16_t*> table = {
        {DWORD(E_FAIL), u"Unspecified error\r\n"},
    };
    return table;
}
} // namespace

bool SystemMessageText(DWORD code, std::u16string& text)
{
    text.clear();
    const auto& table = MessageTable();
    auto it = table.find(code);
    if (it == table.end() && code != 0 && code <= 0xFFFF)
        it = table.find(DWORD(HRESULT_FROM_WIN32(code)));
    if (it == table.end())
        return false;
    text = it->second;
    return true;
}
