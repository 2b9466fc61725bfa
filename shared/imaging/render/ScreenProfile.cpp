// The screen's profile as the X display announces it.
#include "shared/imaging/render/ScreenProfile.h"

#include "shared/imaging/render/RenderLogInternal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace
{
// Fetches the ICC profile an X server publishes on its root window and keeps it as a file, since
// the render devices name profiles by path. The result is remembered in an optional: unset means
// not tried, an empty string means tried without success, and other text is the path.
// ForgetScreenProfile returns it to unset. Cached must be touched only with this mutex held.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::optional<std::u16string>& Cached()
{
    static std::optional<std::u16string> path;
    return path;
}

// Profiles larger than this are not taken from the display (a profile is tens of kilobytes).
constexpr uint32_t kLongestProfile = 16u << 20;
} // namespace

QByteArray ReadDisplayIccProfile()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return {};
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even when it fails, and that one needs xcb_disconnect too, so
    // ownership is taken before the error check.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owner(connection, xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection))
        return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Screens can only be reached by stepping: display ":0.1" gives number 1 and one step.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return {};
    const xcb_window_t root = screens.data->root;

    static const char kName[] = "_ICC_PROFILE";
    // The argument 1 asks for an existing atom only, so an unknown name gives XCB_ATOM_NONE
    // instead of being created.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(kName)), kName), nullptr);
    if (!atom)
        return {};
    const xcb_atom_t name = atom->atom;
    std::free(atom);
    if (name == XCB_ATOM_NONE)
        return {};
    // The length is counted in four-byte units, so 16 MiB is requested as 4194304.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, name, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongestProfile / 4),
        nullptr);
    if (!reply)
        return {};
    QByteArray bytes;
    // Bytes left over mean the profile exceeds the limit; it is dropped whole, as a cut profile is
    // useless.
    if (reply->format == 8 && reply->bytes_after == 0)
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return bytes;
}

std::u16string ScreenIccProfileFile()
{
    std::lock_guard<std::mutex> guard(Lock());
    if (Cached())
        return *Cached();
    // Stored before the attempt, so each early return below is remembered as a failure and not
    // retried.
    Cached() = std::u16string();
    const QByteArray bytes = ReadDisplayIccProfile();
    if (bytes.isEmpty())
        return {};
    // A file named after the bytes, readable only by the user, in the runtime folder (else the
    // cache folder); written anew through a temporary file, so a reader never sees half of it.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString path =
        folder + QStringLiteral("/screen-%1.icc")
                     .arg(QString::fromLatin1(
                         QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16)));
    QSaveFile file(path);
    // Permissions are set before commit renames the temporary file, so it appears under its final
    // name already restricted.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit())
    {
        qCDebug(RenderLog()) << "the display's profile could not be kept in" << path;
        return {};
    }
    Cached() = path.toStdU16String();
    return *Cached();
}

void ForgetScreenProfile()
{
    std::lock_guard<std::mutex> guard(Lock());
    Cached().reset();
}
