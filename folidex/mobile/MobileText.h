// The texts of the phone upload: translated through the viewer's catalogue "Folidex", as UTF-8.
#pragma once

#include <string>

std::string MobileTr(const char* text);
/// printf-style formatting of a (translated) pattern.
std::string MobileFormat(const char* pattern, ...);
