// The system's message texts for HRESULTs and Win32 error numbers (what FormatMessage gives
// from the system's table), as a fixed table of the codes the program uses, and the expansion of
// FormatMessage inserts.
#pragma once

#include "platform/win/Types.h"

#include <string>
#include <string_view>
#include <vector>

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

/// The system's text for `code` (an HRESULT, or a Win32 error number, which is looked up as
/// HRESULT_FROM_WIN32 of it) with its trailing line break, in US English; false and `text`
/// emptied when the system has no text for it. Texts with inserts keep them ("%1").
bool SystemMessageText(DWORD code, std::u16string& text);
/// The same text as 8-bit text (the texts are plain ASCII, so it is the same in every code
/// page).
bool SystemMessageTextA(DWORD code, std::string& text);

/// Expands FormatMessage inserts in `pattern`: %1 to %99 become `inserts[n - 1]` (a "!format!"
/// after the number is dropped, since the inserts are already text; an insert beyond the list
/// stays as written), %0 ends the text with no line break, %n is a line break "\r\n", %r a
/// carriage return, %t a tab, and "%%", "% ", "%.", "%!" give the character after the "%".
std::u16string ExpandMessageInserts(std::u16string_view pattern, const std::vector<std::u16string>& inserts);

/// FormatMessage for the sources the program uses: FORMAT_MESSAGE_FROM_SYSTEM (the table above;
/// `languageId` is ignored, the texts are US English) or FORMAT_MESSAGE_FROM_STRING (`source`).
/// Inserts are expanded from `inserts` unless FORMAT_MESSAGE_IGNORE_INSERTS is given. False,
/// `text` emptied and the last error set to ERROR_MR_MID_NOT_FOUND when the system has no text,
/// or to ERROR_INVALID_PARAMETER for another source.
bool FormatMessageText(DWORD flags, std::u16string_view source, DWORD messageId, DWORD languageId,
                       const std::vector<std::u16string>& inserts, std::u16string& text);
