// Fuzz target: a template file of arbitrary bytes opens as a template (its header, attributes,
// version index and cut marks read, every layout loaded) or is refused with an error; it never
// crashes.
#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "shared/design/Design.h"
#include "shared/foundation/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    jvxImage::RegisterEngineClasses();
    DesignLocation location;
    location.kind = DesignLocation::kBytes;
    location.bytes.assign(data, data + size);
    try
    {
        std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(location, false, false);
        if (!design)
            return 0;
        for (int version = 0; version <= 2; ++version)
        {
            if (!design->HasVersion(version))
                continue;
            if (design->HasOrientationVersions(version))
            {
                design->GetHorizontalImage(version, false);
                design->GetVerticalImage(version, false);
            }
            else
            {
                design->GetVersionImage(version, false);
            }
        }
    }
    catch (const CMyException&)
    {
    }
    catch (const Archive::Exception&)
    {
    }
    catch (const _com_error&)
    {
    }
    return 0;
}
