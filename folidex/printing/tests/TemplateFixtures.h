// Template files for the printing tests, written by the design model's own writer: a kind-2
// template of a given size whose Default layout holds the elements a test puts in, saved with
// or without orientation versions; and the header bytes of a file changed in place.
#pragma once

#include "platform/engine/Composite.h"
#include "platform/engine/DesignElement.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/storage/StorageApi.h"
#include "shared/design/Design.h"
#include "shared/design/DesignFile.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace printtest
{
/// The application that drawing texts needs: made once and kept for the whole run (it stays
/// reachable, so the leak checker does not count what the platform plugin keeps).
inline void EnsureGuiApplication()
{
    static int argc = 0;
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, nullptr);
    (void)app;
}

class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "folidex-printing-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

/// Saves a new template of `kind` and `size` through the design model; `populate` fills its
/// Default layout; with `orientations` the Default version gets its Horizontal and Vertical
/// variants.
inline void SaveTemplate(const std::string& path, const LayoutSize& size,
                         const std::function<void(jvxImage::IComposite*)>& populate = {},
                         bool orientations = false, int kind = 2)
{
    jvxImage::RegisterEngineClasses();
    SetDesignSize(kind, size);
    auto design = CreateDesignTemplate(kind);
    ASSERT_TRUE(design);
    design->New();
    design->description = QStringLiteral("Portrait sheet");
    if (populate)
        populate(design->GetVersionImage(false).Get());
    if (orientations)
        design->MakeOrientationVersions(0);
    ASSERT_TRUE(design->SaveAsPath(QString::fromStdString(path)));
}

/// Overwrites bytes of the file's "@Header" at `offset`.
inline void PatchHeader(const std::string& path, size_t offset, const std::string& bytes)
{
    ComPtr<IStorage> root = OpenDesignStorage(DesignLocation(QString::fromStdString(path)), true, true);
    ComPtr<IStream> header;
    ASSERT_EQ(root->OpenStream(u"@Header", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               header.ReleaseAndGetAddressOf()),
              S_OK);
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(offset);
    header->Seek(at, STREAM_SEEK_SET, nullptr);
    ULONG written = 0;
    header->Write(bytes.data(), ULONG(bytes.size()), &written);
    ASSERT_EQ(written, bytes.size());
    header.Reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

/// A design element of the editor's kinds with its properties.
inline ComPtr<IUnknown>
DesignElementOf(LONG kind, std::initializer_list<std::pair<const char16_t*, const char16_t*>> properties)
{
    ComPtr<jvxImage::DesignElement> element = MakeCom<jvxImage::DesignElement>();
    element->SetKind(kind);
    for (const auto& [name, value] : properties)
        element->SetProperty(name, value);
    return ComPtr<jvxImage::IDesignElement>(element.Get()).As<IUnknown>();
}
} // namespace printtest
