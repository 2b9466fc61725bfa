// The platform sink over Qt's categories, and the debug line of a swallowed exception.
#include "shared/foundation/Logging.h"

#include "shared/foundation/CaughtException.h"

#include "platform/win/DebugLog.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace
{
// One category per area, made at its first line and kept for the program's life (a category
// keeps a pointer to its name).
const QLoggingCategory& CategoryOf(const char* area)
{
    static std::mutex mutex;
    static std::map<std::string, std::pair<std::unique_ptr<QByteArray>, std::unique_ptr<QLoggingCategory>>>
        categories;
    std::lock_guard lock(mutex);
    auto& entry = categories[area];
    if (!entry.second)
    {
        entry.first = std::make_unique<QByteArray>(area);
        entry.second = std::make_unique<QLoggingCategory>(entry.first->constData(), QtInfoMsg);
    }
    return *entry.second;
}

void ToQt(const char* area, const char* text)
{
    const QLoggingCategory& category = CategoryOf(area);
    if (category.isDebugEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).debug("%s", text);
}
} // namespace

void InstallPlatformDebugSink()
{
    pw::SetDebugSink(&ToQt);
}

void LogSwallowedException(const QLoggingCategory& category, const char* where)
{
    if (!category.isDebugEnabled())
        return;
    QString message;
    const HRESULT hr = CaughtException().GetMessage(message);
    qCDebug(category, "%s: 0x%08x %s", where, static_cast<unsigned>(hr), qUtf8Printable(message));
}
