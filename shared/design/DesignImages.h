// The version layouts of a template: the version map's entries, the element names of each
// version and the image store in "@Images" that keeps them.
#pragma once

#include "platform/com/ClassRegistry.h"
#include "platform/engine/IComposite.h"

/// One version of a template's layout: a main layout, or a horizontal and a vertical variant.
/// The entry holds one reference to each loaded layout (null until loaded).
struct VersionEntry
{
    bool orientation = false;
    ComPtr<jvxImage::IComposite> main;
    ComPtr<jvxImage::IComposite> horizontal;
    ComPtr<jvxImage::IComposite> vertical;
};

/// The engine store bound to the storage's "@Images", created there when `create` is asked.
/// Failures throw CMyException ("DesignImages").
ComPtr<jvxImage::IImageStore> OpenImageStore(IStorage* storage, bool create);
/// Whether "@Images" opens for reading.
bool HasImageStore(IStorage* storage);
/// The layout stored under the name; a null or absent name throws CMyException (E_INVALIDARG).
/// `plain` false loads through the store's second interface when it has one.
ComPtr<IUnknown> LoadStoreElement(jvxImage::IImageStore* store, const char16_t* name, bool plain);
/// Stores the layout under the name, replacing what was there; a null name throws.
void PutStoreElement(jvxImage::IImageStore* store, const char16_t* name, IUnknown* layout);
/// Removes the name when it is stored.
void RemoveStoreElement(jvxImage::IImageStore* store, const char16_t* name);
/// Whether the store holds the name (S_OK); failures throw _com_error.
bool StoreHas(jvxImage::IImageStore* store, const char16_t* name);
