// Listing, checking, loading and drawing the template files the viewer prints.
#include "folidex/printing/TemplateFiles.h"

#include "folidex/data/ViewerArchive.h"
#include "folidex/printing/PrintingLogInternal.h"
#include "platform/com/ClassRegistry.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/storage/StorageApi.h"
#include "platform/win/Text.h"
#include "shared/engine/qt/ElementDraw.h"

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace folidex
{
namespace
{
// Decides which files of a folder are usable templates and turns one stored version of such a file
// into a layout that can be measured and painted. A path first goes through OpenTemplate, which
// accepts a compound file only when its "@Header" stream passes CheckTemplateHeader; the image
// store is then opened from that root and asked for versions by name. PrintTemplate keeps the
// layout and its size in twips, and boundsInInches and render work only after a successful load.
constexpr char kMarker[5] = {'@', 'q', 'v', 'k', '@'};

ComPtr<jvxImage::IImageStore> OpenStore(IStorage* root)
{
    ComPtr<IStorage> images;
    // Structured storage requires a sub-storage to be opened with exclusive sharing, even though
    // the root itself is opened deny-write.
    if (FAILED(root->OpenStorage(u"@Images", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                 images.ReleaseAndGetAddressOf())))
        return nullptr;
    ComPtr<IUnknown> made;
    if (FAILED(CoCreateInstance(jvxImage::CLSID_ImageStore, nullptr, CLSCTX_INPROC_SERVER,
                                uuidof<jvxImage::IImageStore2>(), made.ReleaseAndGetVoidAddress())))
        return nullptr;
    ComPtr<jvxImage::IImageStore> store = made.As<jvxImage::IImageStore>();
    if (!store || FAILED(store->Attach(images.Get())))
        return nullptr;
    return store;
}

bool Holds(jvxImage::IImageStore* store, const char16_t* name)
{
    // S_FALSE is a COM success code as well, so only S_OK itself counts as present.
    return store->Exists(name) == S_OK;
}

// Cuts the last extension only: "card.pit" gives "card" and "a.b.pit" gives "a.b". A name without
// a dot, or with its only dot in front, stays whole.
std::string DisplayName(const std::string& file)
{
    const size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}
} // namespace

bool CheckTemplateHeader(IStream* header)
{
    if (!header)
        return false;
    try
    {
        ArchiveStream archive(header);
        char marker[5];
        // The marker has no terminating zero, so it is compared by its five bytes; a shorter
        // stream is refused before the comparison.
        if (archive.Read(marker, 5) != 5 || std::memcmp(marker, kMarker, 5) != 0)
            return false;
        const uint16_t schema = archive.ReadWord();
        // The low byte is free: 0x0100 to 0x01FF pass, 0x0200 does not.
        if ((schema >> 8) != 1)
            return false;
        const int32_t kind = int32_t(archive.ReadDword());
        // The values from here on are dropped, but they are still read before the kind is judged,
        // so a header whose later fields throw while being read is refused even when its kind
        // matches.
        archive.ReadDword();
        archive.ReadIdentifier();
        archive.ReadDword();
        archive.ReadStringA();
        archive.ReadStringA();
        return kind == kPrintTemplateKind;
    }
    catch (const std::exception& e)
    {
        pw::DebugLine(kPrintingLog, "a template header does not read: %s", e.what());
        return false;
    }
}

ComPtr<IStorage> OpenTemplate(const std::string& path)
{
    const std::u16string name = Utf8ToUtf16(path);
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                              root.ReleaseAndGetAddressOf())) ||
        !root)
        return nullptr;
    ComPtr<IStream> header;
    if (FAILED(root->OpenStream(u"@Header", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                header.ReleaseAndGetAddressOf())))
        return nullptr;
    if (!CheckTemplateHeader(header.Get()))
        return nullptr;
    return root;
}

std::vector<TemplateEntry> ListTemplates(const std::string& templatesDir)
{
    std::vector<TemplateEntry> entries;
    DIR* dir = ::opendir(templatesDir.c_str());
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string file = entry->d_name;
        if (file.empty() || file[0] == '.') // hidden, and "." and ".."
            continue;
        const std::string path = templatesDir + "/" + file;
        struct stat info
        {
        };
        // stat follows symbolic links, so a link to a regular file is listed and a directory is
        // not.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // The storage is opened only for the check and released at once. Entries keep the order in
        // which readdir delivers them.
        if (!OpenTemplate(path))
            continue;
        entries.push_back(TemplateEntry{path, DisplayName(file)});
    }
    ::closedir(dir);
    return entries;
}

bool HasBothVersions(const std::string& path)
{
    const ComPtr<IStorage> root = OpenTemplate(path);
    if (!root)
        return false;
    const ComPtr<jvxImage::IImageStore> store = OpenStore(root.Get());
    // A "Default" version does not count here, although load falls back to it.
    return store && Holds(store.Get(), u"Horizontal") && Holds(store.Get(), u"Vertical");
}

bool PrintTemplate::load(const std::string& path, bool horizontal, bool printing)
{
    // The old state goes first, so every early return below leaves the object unloaded with size 0
    // x 0, also when it held another template before.
    m_layout.Reset();
    m_width = m_height = 0;
    m_printing = false;
    const ComPtr<IStorage> root = OpenTemplate(path);
    if (!root)
        return false;
    const ComPtr<jvxImage::IImageStore> store = OpenStore(root.Get());
    if (!store)
        return false;
    const char16_t* name = horizontal ? u"Horizontal" : u"Vertical";
    // The other orientation is never substituted: a missing "Horizontal" leads to "Default", not
    // to "Vertical".
    if (!Holds(store.Get(), name))
        name = u"Default";
    if (!Holds(store.Get(), name))
        return false;
    ComPtr<IUnknown> element;
    const ComPtr<jvxImage::IImageStore2> store2 = store.As<jvxImage::IImageStore2>();
    // The printing flag reaches the store only through LoadShared; a store without the second
    // interface loads the version the same way for both uses.
    const HRESULT hr = store2
                           ? store2->LoadShared(name, 1, printing ? 0 : 1, element.ReleaseAndGetAddressOf())
                           : store->Load(name, element.ReleaseAndGetAddressOf());
    const ComPtr<jvxImage::IComposite> layout = SUCCEEDED(hr) ? element.As<jvxImage::IComposite>() : nullptr;
    if (!layout)
        return false;
    LayoutSize size;
    if (FAILED(layout->GetSize(&size)) || size.unit < kUnitInch || size.unit > kUnitTwip)
        return false;
    const double w = std::round(ConvertLength(size.width, size.unit, kUnitTwip));
    const double h = std::round(ConvertLength(size.height, size.unit, kUnitTwip));
    // NaN would pass the two magnitude comparisons, hence the finite check. The limit of 2e9 lies
    // below the largest 32-bit int, so the casts below stay in range. A version of 2 x 2.5 inches
    // becomes 2880 x 3600 twips.
    if (!std::isfinite(w) || !std::isfinite(h) || std::abs(w) > 2e9 || std::abs(h) > 2e9)
        return false;
    // Members are set only once everything has succeeded.
    m_layout = layout;
    m_width = int(w);
    m_height = int(h);
    m_printing = printing;
    return true;
}

bool PrintTemplate::boundsInInches(double& width, double& height) const
{
    LayoutSize size;
    if (!m_layout || FAILED(m_layout->GetSize(&size)) || size.unit < kUnitInch || size.unit > kUnitTwip)
        return false;
    width = ConvertLength(size.width, size.unit, kUnitInch);
    height = ConvertLength(size.height, size.unit, kUnitInch);
    // Stricter than load, which lets a zero or negative size through; render draws nothing for
    // such a version.
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

void PrintTemplate::render(QPainter& painter, int rx, int ry, const QRect& rect) const
{
    double w = 0, h = 0;
    if (rx <= 0 || ry <= 0 || !boundsInInches(w, h))
        return;
    LayoutSize size;
    m_layout->GetSize(&size);
    // The template's own frame at its physical size, centred in the rectangle.
    const double pw = w * rx, ph = h * ry;
    const double cx = rect.left() + rect.width() / 2.0, cy = rect.top() + rect.height() / 2.0;
    // Right and bottom are the rounded left and top plus the rounded size, so the pixel size does
    // not vary with the position. At 600 dpi a 2 inch width is 1200 pixels wherever the centre
    // falls.
    const RECT place{LONG(std::lround(cx - pw / 2)), LONG(std::lround(cy - ph / 2)),
                     LONG(std::lround(cx - pw / 2)) + LONG(std::lround(pw)),
                     LONG(std::lround(cy - ph / 2)) + LONG(std::lround(ph))};
    // A frame is given by its centre and size, so half the width and height put the template's top
    // left corner at the origin.
    const jvxImage::TJvxFrame own{size.unit, size.width / 2, size.height / 2, size.width, size.height, 0};
    // 1/rx inch per pixel across and 1/ry inch down: the frame maps onto the whole place, also on a
    // printer whose two resolutions differ.
    CompositeMapping mapping(place);
    BuildMapping(mapping, own, place);
    // Built from left plus width because QRect::right() is one less than that, while a RECT's
    // right edge is exclusive.
    const RECT clip{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    const ClippedMapping clipped(mapping, clip);
    jvxImage::DrawElement(painter, m_layout.Get(), clipped, own, nullptr, {});
}
bool MeasureTemplate(const std::string& path, int& width, int& height)
{
    // Asks for the vertical version, else "Default". The sizes are written on failure too, as 0 x
    // 0.
    PrintTemplate measured;
    const bool loaded = measured.load(path, false, false);
    width = measured.width();
    height = measured.height();
    return loaded;
}
} // namespace folidex
