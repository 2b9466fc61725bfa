#include "shared/testsupport/EventRecorder.h"

namespace testsupport
{
QString TypeName(const std::type_info& type)
{
    // The compiler writes a class at namespace scope as its length and its name ("15ImageAddedEvent").
    QString name = QString::fromLatin1(type.name());
    int digits = 0;
    while (digits < name.size() && name[digits].isDigit())
        ++digits;
    return name.mid(digits);
}
} // namespace testsupport
