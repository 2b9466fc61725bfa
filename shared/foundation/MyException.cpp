// Texts of the program's exceptions.
#include "shared/foundation/MyException.h"

#include "shared/foundation/ErrorReporting.h"

// Builds the message once, at construction, preferring the system's text over the expression's
// name, so that reading it later needs no lookup.
CMyException::CMyException(HRESULT hr, const char* name, const char* file, int line) : m_hr(hr)
{
    QByteArray text = name ? QByteArray(name) : QByteArray();
    if (!IsInterfaceCode(hr))
    {
        QByteArray system;
        if (SystemMessageBytes(hr, system))
            text = system;
    }
    if (text.isEmpty())
        text = "Error";
    const char* fileName = file ? file : "";
    // Each separator moves the start past it, so "src/a\b.cpp" ends as "b.cpp"; a null file leaves
    // the name empty.
    for (const char* p = fileName; *p; ++p)
        if (*p == '\\' || *p == '/')
            fileName = p + 1;
    m_message = text + " " + fileName + "(" + QByteArray::number(line) + ")";
}

CMyException::CMyException(HRESULT hr, const QString& text) : m_hr(hr), m_message(text.toLocal8Bit()) {}

CMyException::CMyException(HRESULT hr, const QByteArray& text) : m_hr(hr), m_message(text) {}
