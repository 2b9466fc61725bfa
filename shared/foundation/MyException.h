// CMyException, the program's exception (an HRESULT and an 8-bit message), the program's own
// HRESULT codes and the macro that throws with the expression's text, file and line.
#pragma once

#include "platform/win/HResult.h"

#include <QByteArray>
#include <QString>

#include <exception>

// The program's own codes (interface facility, codes from 0x200), for which the system has no text.
constexpr HRESULT E_FILE_INVALID = MakeHResult(0x80040200);
constexpr HRESULT E_CANNOT_CREATE_BITMAP = MakeHResult(0x80040201);
constexpr HRESULT E_CANNOT_FIND_IMAGE_FILE = MakeHResult(0x80040202);
constexpr HRESULT E_CANNOT_OPEN_IMAGE_FILE = MakeHResult(0x80040203);

/// True for failures of the interface facility with a code of 0x200 or above (the program's
/// own codes and those of components), which the system has no text for.
constexpr bool IsInterfaceCode(HRESULT hr)
{
    return HRESULT_FACILITY(hr) == FACILITY_ITF && HRESULT_CODE(hr) >= 0x200;
}

class CMyException : public std::exception
{
public:
    /// The message is the system's text for `hr` (or `name` when there is none, "Error" when
    /// that is empty too), a blank, the file name after its last separator and "(line)".
    CMyException(HRESULT hr, const char* name, const char* file, int line);
    /// The message is `text` in the local 8-bit encoding.
    CMyException(HRESULT hr, const QString& text);
    /// The message is `text` as given.
    CMyException(HRESULT hr, const QByteArray& text);

    HRESULT Error() const noexcept { return m_hr; }
    const QByteArray& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_message.constData(); }

private:
    HRESULT m_hr;
    QByteArray m_message;
};

/// Throws CMyException for `hr` with the source text of the expression, the file and the line.
#define THROW_MYEXCEPTION(hr) throw CMyException((hr), #hr, __FILE__, __LINE__)
/// Throws CMyException for `hr` without a name.
#define THROW_MYEXCEPTION_NONAME(hr) throw CMyException((hr), nullptr, __FILE__, __LINE__)
