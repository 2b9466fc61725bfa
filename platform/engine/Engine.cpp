// The engine's class table and the process-wide keyer backend.
#include "platform/engine/Engine.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Graphic.h"
#include "platform/engine/ImageElement.h"
#include "platform/engine/KeyerBackend.h"

#include <map>
#include <mutex>

namespace jvxImage
{
namespace
{
std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

std::map<CLSID, ClassCreator>& Table()
{
    static std::map<CLSID, ClassCreator> table;
    return table;
}

template <class T>
HRESULT Make(REFIID riid, void** object)
{
    ComPtr<T> made = MakeCom<T>();
    return made->QueryInterface(riid, object);
}

std::shared_ptr<KeyerBackend>& Backend()
{
    static std::shared_ptr<KeyerBackend> backend;
    return backend;
}
std::mutex& BackendLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

void RegisterEngineClasses()
{
    RegisterClass(CLSID_Bitmap, &Make<Bitmap>);
    RegisterClass(CLSID_Graphic, &Make<Graphic>);
    RegisterClass(CLSID_ImageElement, &Make<ImageElement>);
}

void RegisterClass(REFCLSID clsid, ClassCreator creator)
{
    std::lock_guard<std::mutex> guard(TableLock());
    Table()[clsid] = creator;
}

HRESULT CreateInstance(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ClassCreator creator = nullptr;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        auto it = Table().find(clsid);
        if (it != Table().end())
            creator = it->second;
    }
    if (!creator)
        return REGDB_E_CLASSNOTREG;
    return creator(riid, object);
}

ComPtr<IBitmap> CreateBitmap()
{
    return ComPtr<IBitmap>(MakeCom<Bitmap>().Get());
}

void SetKeyerBackend(std::shared_ptr<KeyerBackend> backend)
{
    std::lock_guard<std::mutex> guard(BackendLock());
    Backend() = std::move(backend);
}

std::shared_ptr<KeyerBackend> GetKeyerBackend()
{
    std::lock_guard<std::mutex> guard(BackendLock());
    return Backend();
}
} // namespace jvxImage
