// The default user-interface services and the global slot the program installs its own into.
#include "shared/foundation/UiServices.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>

namespace
{
// Supplies the fallback behaviour of every user-interface service and a slot for one replacement.
// GetUiServices returns the installed object, or a single default object built on its first use.
// The defaults show no window: message boxes print to stderr and answer IDOK, while the choosers
// report that nothing was chosen.
UiServices& DefaultServices()
{
    static UiServices services;
    return services;
}

// Null means the default is in use. The slot does not own the object, so whoever installs one must
// keep it alive while it is installed.
std::atomic<UiServices*> g_installed{nullptr};
} // namespace

UiServices::~UiServices() = default;

int UiServices::MessageBox(const QString& text, const QString& caption, unsigned)
{
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    return IDOK;
}

int UiServices::MessageBoxWithDetails(const QString& text, const QString&, const QString& caption,
                                      unsigned style)
{
    // Virtual call: a derived class that overrides only MessageBox receives these boxes too,
    // without their details.
    return MessageBox(text, caption, style);
}

bool UiServices::BrowseForFolder(const QString&, const QString&, QString&)
{
    return false;
}

bool UiServices::ChooseFile(bool, const QString&, const QString&, const QString&, QString&)
{
    return false;
}

bool UiServices::ChooseFiles(const QString& title, const QString& filter, const QString& folder,
                             QStringList& paths)
{
    QString path = folder;
    // `path` enters as the initial folder and leaves as the chosen file; on a cancel `paths` stays
    // untouched.
    if (!ChooseFile(false, title, filter, QString(), path))
        return false;
    paths = QStringList{path};
    return true;
}

void UiServices::BeginBusy(const QString&, int) {}

void UiServices::EndBusy() {}

bool UiServices::ChooseImagesPurge(int&)
{
    return false;
}

bool UiServices::ChooseColour(COLORREF&)
{
    return false;
}

UINT UiServices::TrackPopupMenu(const std::vector<MenuItem>&, int, int, UINT)
{
    return 0;
}

void UiServices::MessageBeep(unsigned) {}

bool UiServices::OpenDocument(const QString&)
{
    return false;
}

UiServices& GetUiServices()
{
    UiServices* services = g_installed.load();
    return services ? *services : DefaultServices();
}

UiServices* SetUiServices(UiServices* services)
{
    return g_installed.exchange(services);
}

QString ApplicationName()
{
    return QCoreApplication::applicationName();
}

void SetApplicationName(const QString& name)
{
    QCoreApplication::setApplicationName(name);
}
