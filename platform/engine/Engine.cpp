// Registration of the engine's classes and the process-wide keyer backend.
#include "platform/engine/Engine.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/BitmapImageElement.h"
#include "platform/engine/Graphic.h"
#include "platform/engine/IComposite.h"
#include "platform/engine/IImageFileReader.h"
#include "platform/engine/IImportHelper.h"
#include "platform/engine/ImageElement.h"
#include "platform/engine/KeyerBackend.h"

#include <mutex>

namespace jvxImage
{
namespace
{
// Factory for the class objects registered below. The out pointer is cleared first, so a caller
// asking for an interface T does not have gets null with QueryInterface's error, and the new
// object goes when `made` leaves scope.
template <class T> HRESULT Make(REFIID riid, void** object)
{
    *object = nullptr;
    ComPtr<T> made = MakeCom<T>();
    return made->QueryInterface(riid, object);
}

// A function-local static is built on first use, so it is ready even for code running during
// static initialisation. It gives a bare reference, so callers hold BackendLock while they touch
// it.
std::shared_ptr<KeyerBackend>& Backend()
{
    static std::shared_ptr<KeyerBackend> backend;
    return backend;
}
// One lock guards both the keyer and the detector slot.
std::mutex& BackendLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<DetectorBackend>& Detector()
{
    static std::shared_ptr<DetectorBackend> backend;
    return backend;
}
} // namespace

void RegisterEngineClasses()
{
    static std::once_flag once;
    // A thread arriving during the first registration waits here until it has finished.
    std::call_once(once,
                   []
                   {
                       // The registrations last as long as the process, so their cookies are not kept.
                       DWORD cookie = 0;
                       CoRegisterClassObject(CLSID_Bitmap, &Make<Bitmap>, &cookie);
                       CoRegisterClassObject(CLSID_Graphic, &Make<Graphic>, &cookie);
                       CoRegisterClassObject(CLSID_ImageElement, &Make<ImageElement>, &cookie);
                       CoRegisterClassObject(CLSID_BitmapImage, &Make<BitmapImageElement>, &cookie);
                       RegisterCompositeClasses();
                       RegisterImageFileReaderClass();
                   });
}

ComPtr<IBitmap> CreateBitmap()
{
    return ComPtr<IBitmap>(MakeCom<Bitmap>().Get());
}

HRESULT CopyScaled(IBitmap* target, IBitmap* source, LONG width, LONG height, LONG depth, bool smooth)
{
    if (!target || !source)
        return E_POINTER;
    // An engine bitmap can scale while reading the source. Any other implementation takes the
    // whole copy first and is then resized in place, so a failing resize comes after its old
    // picture was replaced.
    if (Bitmap* engine = AsEngineBitmap(target))
        return engine->CopyScaledFrom(source, width, height, depth, smooth);
    HRESULT hr = target->CopyFrom(source);
    if (FAILED(hr))
        return hr;
    return smooth ? target->ResizeAlt(width, height, depth) : target->Resize(width, height, depth);
}

void SetKeyerBackend(std::shared_ptr<KeyerBackend> backend)
{
    std::lock_guard<std::mutex> guard(BackendLock());
    // The old backend loses this reference while the lock is held, so a backend's destructor must
    // not call back into these accessors: the mutex is not recursive.
    Backend() = std::move(backend);
}

std::shared_ptr<KeyerBackend> GetKeyerBackend()
{
    std::lock_guard<std::mutex> guard(BackendLock());
    // Returns a shared owner, null until one is set, so the caller's backend stays alive when
    // another thread replaces it.
    return Backend();
}
void SetDetectorBackend(std::shared_ptr<DetectorBackend> backend)
{
    std::lock_guard<std::mutex> guard(BackendLock());
    Detector() = std::move(backend);
}

std::shared_ptr<DetectorBackend> GetDetectorBackend()
{
    std::lock_guard<std::mutex> guard(BackendLock());
    return Detector();
}
} // namespace jvxImage
