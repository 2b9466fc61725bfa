/*
 * Turns the toolkit's strings into UTF-8 std::string for translated texts, and formats in two
 * passes, one to measure and one to write.
 */
#include "folidex/mobile/MobileText.h"

#include <wx/intl.h>
#include <wx/string.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string MobileTr(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text), "Folidex").utf8_string();
}

std::string MobileFormat(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a copy of its own.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text;
    // A formatting error gives a negative length and ends as an empty text.
    if (length > 0)
    {
        std::vector<char> buffer(size_t(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), pattern, again);
        text.assign(buffer.data(), size_t(length));
    }
    va_end(again);
    return text;
}
