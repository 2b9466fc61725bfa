/*
 * Makes the two controls' property pages from one class, which differs between them only in class
 * id, caption string and text. A host reads the caption, size and single text control, then passes
 * in the objects; the page holds these but never reads or changes them. Each page is reference
 * counted and deletes itself on the last Release.
 */
#include "pixomer/PropertyPages.h"

#include "pixomer/Registration.h"

#include <string>
#include <vector>

namespace pixomer
{
namespace
{
class CPlaceholderPropPage final : public IPixomerPropertyPage, private ModuleObject
{
public:
    CPlaceholderPropPage(const CLSID& clsid, UINT captionId, std::u16string text)
        : m_clsid(clsid), m_captionId(captionId), m_text(std::move(text))
    {
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IUnknown::iid && riid != IPixomerPropertyPage::iid)
            return E_NOINTERFACE;
        *object = static_cast<IPixomerPropertyPage*>(this);
        // Both accepted interfaces give the same pointer, so comparing IUnknown pointers
        // identifies the page.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is copied first because the member is gone once the object has been deleted.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetPageInfo(BSTR* caption, SIZE* size) override
    {
        if (!caption || !size)
            return E_POINTER;
        *caption = AllocText(LoadModuleString(m_captionId));
        *size = SIZE{250, 62};
        // The size is set even when allocating the caption fails.
        return *caption ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetControlCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetControl(LONG index, LONG* id, RECT* rect, BSTR* text) override
    {
        if (!id || !rect || !text)
            return E_POINTER;
        if (index != 0)
            return E_INVALIDARG;
        *id = -1;
        *rect = RECT{7, 25, 7 + 229, 25 + 16};
        *text = AllocText(m_text);
        return *text ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT SetObjects(ULONG count, IUnknown** objects) override
    {
        if (count && !objects)
            return E_POINTER;
        // Replaces the earlier list. A count of 0 with a null array passes the check above and
        // empties it.
        m_objects.assign(objects, objects + count);
        return S_OK;
    }
    /// The page exchanges no property: applying changes nothing.
    HRESULT Apply() override { return S_OK; }
    HRESULT IsPageDirty() override { return S_FALSE; }
    HRESULT GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = m_clsid;
        return S_OK;
    }

private:
    // Private, so that the page can only live on the heap and end through Release.
    ~CPlaceholderPropPage() = default;

    // Starts at 0: the ComPtr that the create functions return must take the first reference.
    ULONG m_refs = 0;
    CLSID m_clsid;
    UINT m_captionId;
    std::u16string m_text;
    std::vector<ComPtr<IUnknown>> m_objects;
};
} // namespace

ComPtr<IUnknown> CreateCompositePropPage()
{
    return ComPtr<IUnknown>(new CPlaceholderPropPage(
        CLSID_JvxImageCompositePropPage, 16,
        u"TODO: Place controls to manipulate properties of JvxImageComposite Control on this dialog."));
}

ComPtr<IUnknown> CreateTextImagePropPage()
{
    return ComPtr<IUnknown>(new CPlaceholderPropPage(
        CLSID_TextImagePropPage, 17,
        u"TODO: Place controls to manipulate properties of RichText Control on this dialog."));
}
} // namespace pixomer
