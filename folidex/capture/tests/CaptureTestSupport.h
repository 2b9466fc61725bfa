// What the capture tests share: a private folder, the files in it, engine pictures read back.
#pragma once

#include "folidex/capture/CapturedBitmap.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IBitmap.h"
#include "platform/win/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace capturetest
{
class TempFolder
{
public:
    TempFolder()
    {
        char name[] = "/tmp/capture-test-XXXXXX";
        m_path = ::mkdtemp(name);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    const std::string& path() const { return m_path; }
    std::set<std::string> files() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::string m_path;
};

inline void RegisterEngine()
{
    static const bool once = (jvxImage::RegisterEngineClasses(), true);
    (void)once;
}

/// The picture in a file as the engine reads it (24 bits).
inline ComPtr<jvxImage::IBitmap> ReadPicture(const std::string& path)
{
    RegisterEngine();
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    const std::u16string native = FromNativePath(path);
    if (bitmap->LoadFile(native.c_str(), 24) != S_OK)
        return nullptr;
    return bitmap;
}

inline std::pair<long, long> PictureSize(jvxImage::IBitmap* bitmap)
{
    LONG w = 0, h = 0;
    bitmap->GetWidth(&w);
    bitmap->GetHeight(&h);
    return {w, h};
}
} // namespace capturetest
