// Text conversions: UTF-8 and UTF-16, and the 8-bit "ANSI code page", which is Windows-1252 as a
// fixed table so that 8-bit text in older files reads the same on every machine.
#pragma once

#include "platform/win/Types.h"

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_WINDOWS_1252 = 1252;
constexpr UINT CP_UTF8 = 65001;

/// UTF-16 of UTF-8 text; a malformed or overlong sequence, a surrogate or a value beyond U+10FFFF
/// becomes U+FFFD (one per bad sequence).
std::u16string Utf8ToUtf16(std::string_view text);
/// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

/// UTF-16 of Windows-1252 bytes. Every byte has a character: the five bytes the code page leaves
/// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, as
/// the platform maps them.
std::u16string AnsiToUtf16(std::string_view text);
/// Windows-1252 bytes of UTF-16 text; a character the code page lacks becomes "?" and sets
/// `*lossy` when given.
std::string Utf16ToAnsi(std::u16string_view text, bool* lossy = nullptr);

/// The conversions by code page number: CP_ACP, CP_OEMCP, CP_THREAD_ACP and 1252 are
/// Windows-1252, CP_UTF8 is UTF-8. False (output emptied) for another code page.
bool MultiByteToWide(UINT codePage, std::string_view text, std::u16string& out);
bool WideToMultiByte(UINT codePage, std::u16string_view text, std::string& out);
