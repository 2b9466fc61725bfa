// Throws of CMyException with the codes the document layer uses.
#include "plenwick/document/DocumentErrorsInternal.h"

#include "shared/foundation/MyException.h"

// Raises the program exception with an error code, its text, and the source and line that the
// caller passes in. Throw takes the code and text from the caller; the others fix both.
void doc_errors::ThrowInvalidArg(const char* source, int line)
{
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", source, line);
}

void doc_errors::ThrowUnexpected(const char* source, int line)
{
    throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", source, line);
}

void doc_errors::ThrowHandle(const char* source, int line)
{
    throw CMyException(E_HANDLE, "E_HANDLE", source, line);
}

void doc_errors::Throw(HRESULT hr, const char* expression, const char* source, int line)
{
    throw CMyException(hr, expression, source, line);
}
