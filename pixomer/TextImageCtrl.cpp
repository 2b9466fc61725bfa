#include "pixomer/TextImageCtrl.h"

namespace pixomer
{
ComPtr<IUnknown> CJvxTextImageCtrl::Create()
{
    ComPtr<CJvxTextImageCtrl> control(new CJvxTextImageCtrl);
    return ComPtr<IUnknown>(control->ControllingUnknown());
}

CJvxTextImageCtrl::CJvxTextImageCtrl() : CJvxImageCtrl(IID_ITextImageCtrl, DIID_ITextImageCtrlEvents) {}

HRESULT CJvxTextImageCtrl::InvokeMember(DISPID, WORD, const DispArgs&, VARIANT*)
{
    return DISP_E_MEMBERNOTFOUND;
}

std::vector<CLSID> CJvxTextImageCtrl::PropertyPages() const
{
    return {CLSID_TextImagePropPage, CLSID_StockColorPage};
}

void CJvxTextImageCtrl::OnDraw(RasterDC& dc, const RECT&, const RECT& invalid)
{
    dc.FillRect(invalid, RGB(255, 255, 255));
}
} // namespace pixomer
