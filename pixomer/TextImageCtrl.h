// CJvxTextImageCtrl: the text-image control, which edits an engine text element in place.
#pragma once

#include "pixomer/ImageCtrl.h"

namespace pixomer
{
inline constexpr IID IID_ITextImageCtrl{
    0xD63BD7AC, 0x7512, 0x11D1, {0x91, 0xF1, 0x00, 0x4F, 0x49, 0x00, 0xCE, 0xEC}};

class CJvxTextImageCtrl final : public CJvxImageCtrl
{
public:
    static ComPtr<IUnknown> Create();

private:
    CJvxTextImageCtrl();
    ~CJvxTextImageCtrl() override = default;
    HRESULT InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result) override;
    CLSID ClassId() const override { return CLSID_TextImageCtrl; }
    DWORD MiscStatus() const override { return 0x20191; }
    std::vector<CLSID> PropertyPages() const override;
    void OnDraw(RasterDC& dc, const RECT& bounds, const RECT& invalid) override;
};
} // namespace pixomer
