// The image store functions over "@Images".
#include "shared/design/DesignImages.h"

#include "platform/com/ComError.h"
#include "shared/foundation/MyException.h"

namespace
{
constexpr const char* kSource = "DesignImages";
constexpr const char16_t* kImages = u"@Images";
} // namespace

ComPtr<jvxImage::IImageStore> OpenImageStore(IStorage* storage, bool create)
{
    STATSTG stat{};
    if (!storage || FAILED(storage->Stat(&stat, STATFLAG_NONAME)))
        throw CMyException(E_FAIL, "E_FAIL", kSource, 40);
    // STGM_READ is zero and cannot be tested for, so the write bits decide. A child storage cannot
    // be opened with more access than its parent has, so "@Images" is asked for with the access of
    // the storage it lies in.
    const bool writable = (stat.grfMode & (STGM_WRITE | STGM_READWRITE)) != 0;
    ComPtr<IStorage> images;
    HRESULT hr =
        storage->OpenStorage(kImages, nullptr, STGM_SHARE_EXCLUSIVE | (writable ? STGM_READWRITE : STGM_READ),
                             nullptr, 0, images.ReleaseAndGetAddressOf());
    // Only a missing "@Images" is created; another failure, such as a sharing violation, goes on
    // to the throw below.
    if (hr == STG_E_FILENOTFOUND && create)
        hr = storage->CreateStorage(kImages, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                    images.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, 51);
    ComPtr<IUnknown> made;
    hr = CoCreateInstance(jvxImage::CLSID_ImageStore, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                          made.ReleaseAndGetVoidAddress());
    if (SUCCEEDED(hr))
        hr = OleRun(made.Get());
    ComPtr<jvxImage::IImageStore> store = SUCCEEDED(hr) ? made.As<jvxImage::IImageStore>() : nullptr;
    // The store is null after a failed creation, a failed OleRun or a failed interface query; only
    // the last leaves hr a success, hence E_NOINTERFACE.
    if (!store)
        throw CMyException(FAILED(hr) ? hr : E_NOINTERFACE, "hr", kSource, 55);
    ComCheck(store->Attach(images.Get()));
    return store;
}

bool HasImageStore(IStorage* storage)
{
    if (!storage)
        return false;
    // The storage opened for the test is released on return, so a following OpenImageStore can
    // open "@Images" exclusively again.
    ComPtr<IStorage> images;
    return SUCCEEDED(storage->OpenStorage(kImages, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                          images.ReleaseAndGetAddressOf()));
}

bool StoreHas(jvxImage::IImageStore* store, const char16_t* name)
{
    // Exists answers through its success code: a success other than S_OK means that the name is
    // absent.
    return ComCheck(store->Exists(name)) == S_OK;
}

ComPtr<IUnknown> LoadStoreElement(jvxImage::IImageStore* store, const char16_t* name, bool plain)
{
    if (!name || !StoreHas(store, name))
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", kSource, 1066);
    ComPtr<IUnknown> element;
    // With `plain` true, store2 stays null and the element comes through Load; with false this
    // happens only when the store lacks IImageStore2.
    ComPtr<jvxImage::IImageStore2> store2 =
        plain ? ComPtr<jvxImage::IImageStore2>()
              : ComPtr<jvxImage::IImageStore>(store).As<jvxImage::IImageStore2>();
    if (store2)
        ComCheck(store2->LoadShared(name, 1, 0, element.ReleaseAndGetAddressOf()));
    else
        ComCheck(store->Load(name, element.ReleaseAndGetAddressOf()));
    return element;
}

void PutStoreElement(jvxImage::IImageStore* store, const char16_t* name, IUnknown* layout)
{
    if (!name)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", kSource, 1081);
    // The store writes over an element of the name (and not at all when it is the same), so
    // that a save keeps the file's room for what did not change.
    ComCheck(store->Put(name, layout, 0));
}

void RemoveStoreElement(jvxImage::IImageStore* store, const char16_t* name)
{
    // A null or absent name is no error, so WriteVersionsInto can call this for names that a
    // version does not use.
    if (name && StoreHas(store, name))
        ComCheck(store->Remove(name));
}
