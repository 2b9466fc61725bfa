// FileException's text from a failed Qt file object.
#include "shared/foundation/FileException.h"

#include <QFileDevice>
#include <QString>

FileException::FileException(const QFileDevice& file)
{
    QString text = file.errorString();
    if (text.isEmpty())
        text = QStringLiteral("Unknown error");
    m_message = text.toLocal8Bit();
}
