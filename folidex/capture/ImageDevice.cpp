/*
 * Keeps one process-wide set of capture sources and walks the enumerators built from such a set as
 * a single sequence of devices.
 */
#include "folidex/capture/ImageDevice.h"

#include "folidex/capture/DirectShowDevice.h"
#include "folidex/capture/TwainDevice.h"
#include "folidex/capture/WiaDevice.h"

namespace
{
CaptureSources& Sources()
{
    static CaptureSources sources;
    return sources;
}
} // namespace

const CaptureSources& CurrentCaptureSources()
{
    return Sources();
}

void SetCaptureSources(const CaptureSources& sources)
{
    Sources() = sources;
}

ImageDeviceEnumeratorImpl::ImageDeviceEnumeratorImpl(const CaptureSources& sources)
{
    m_kinds.push_back(std::make_shared<TwainDeviceEnumerator>(sources.saneLibrary));
    m_kinds.push_back(
        std::make_shared<DirectShowEnumerator>(sources.videoDeviceFolder, sources.videoSources));
    m_kinds.push_back(std::make_shared<WiaEnumerator>(sources.cameraFolders, sources.detectCameras));
}

// An exhausted kind is removed, so it is not asked again and calls after the end keep returning
// null. A kind that throws stays at the front.
ImageDevicePtr ImageDeviceEnumeratorImpl::next()
{
    while (!m_kinds.empty())
    {
        if (ImageDevicePtr device = m_kinds.front()->next())
            return device;
        m_kinds.pop_front();
    }
    return nullptr;
}
