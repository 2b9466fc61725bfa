// DesignElement: the engine's object behind IDesignElement, also an IImage whose content is the
// picture the editor rendered for it.
#pragma once

#include "platform/engine/IDesignElement.h"

#include <map>
#include <string>

namespace jvxImage
{
class DesignElement final : public ComObject<IImage, IDesignElement>
{
public:
    // IImage
    HRESULT SetFlags(LONG flags) override;
    HRESULT GetFlags(LONG* flags) override;
    HRESULT SetContent(IUnknown* content) override;
    HRESULT GetContent(IUnknown** content) override;
    HRESULT GetPixelSize(LONG* width, LONG* height) override;
    // IDesignElement
    HRESULT GetKind(LONG* kind) override;
    HRESULT SetKind(LONG kind) override;
    HRESULT GetProperty(const OLECHAR* name, BSTR* value) override;
    HRESULT SetProperty(const OLECHAR* name, const OLECHAR* value) override;

    const std::map<std::u16string, std::u16string>& Properties() const { return m_properties; }
    void SetProperties(std::map<std::u16string, std::u16string> properties)
    {
        m_properties = std::move(properties);
    }

private:
    LONG m_flags = 0;
    LONG m_kind = 0;
    std::map<std::u16string, std::u16string> m_properties;
    ComPtr<IBitmap> m_content;
};
} // namespace jvxImage
