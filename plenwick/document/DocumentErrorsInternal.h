// The document layer's throws of the program exception with its fixed codes.
#pragma once

#include "platform/win/Types.h"

namespace doc_errors
{
[[noreturn]] void ThrowInvalidArg(const char* source, int line);
[[noreturn]] void ThrowUnexpected(const char* source, int line);
[[noreturn]] void ThrowHandle(const char* source, int line);
[[noreturn]] void Throw(HRESULT hr, const char* expression, const char* source, int line);
} // namespace doc_errors
