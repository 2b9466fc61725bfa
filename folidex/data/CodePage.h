// Text conversion between Windows code pages, by iconv. The viewer's own texts (the "ANSI code
// page" of the original system) are UTF-8 here: code page 65001.
#pragma once

#include <string>
#include <string_view>

inline constexpr unsigned kAnsiCodePage = 65001;

/// The text converted from code page `from` to `to` (through UTF-32); a character the target
/// lacks becomes "?", a byte the source does not define U+FFFD (or, for 1252, the control
/// character of the same number). Unchanged when either code page is 0, both are equal or the
/// system knows one of them not.
std::string ConvertCodePage(std::string_view text, unsigned from, unsigned to);
std::string FromDbCodePage(std::string_view text, unsigned codePage);
std::string ToDbCodePage(std::string_view text, unsigned codePage);
