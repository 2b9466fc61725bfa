// FileException: a failed operation of the Qt file classes, with the file object's error text.
#pragma once

#include <QByteArray>

#include <exception>

class QFileDevice;

class FileException : public std::exception
{
public:
    /// The message is the file's error string ("Unknown error" when Qt has none) in the local
    /// 8-bit encoding.
    explicit FileException(const QFileDevice& file);

    const char* what() const noexcept override { return m_message.constData(); }

private:
    QByteArray m_message;
};
