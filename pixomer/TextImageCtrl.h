// CJvxTextImageCtrl: the text-image control. It shows one engine text element and lets the user
// edit it in place: the caret, the selection, typing, deleting and caret movement by keys and
// mouse, reported to the host with SelChange. The text element holds the characters, formats,
// caret and selection and draws itself; the editing core (shared/textedit, shared with the main
// program's control) keeps the layout, the caret and the edits; this control is its window.
#pragma once

#include "pixomer/ImageCtrl.h"
#include "shared/textedit/TextImageEditor.h"

namespace pixomer
{
/// The dual part: the vtable members call the same functions as the automation members; its
/// IDispatch methods go to the control's own.
class CTextImageDual : public ITextImageCtrl2
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    HRESULT AboutBox() override { return E_NOTIMPL; }
    HRESULT get_Appearance(SHORT* v) override { return GetShort(text::Appearance, v); }
    HRESULT put_Appearance(SHORT v) override { return Put(text::Appearance, Variant(v)); }
    HRESULT get_Enabled(BOOL* v) override;
    HRESULT put_Enabled(BOOL v) override { return Put(text::Enabled, Variant(v != FALSE)); }
    HRESULT get_BorderStyle(SHORT* v) override { return GetShort(text::BorderStyle, v); }
    HRESULT put_BorderStyle(SHORT v) override { return Put(text::BorderStyle, Variant(v)); }
    HRESULT get_BackColor(LONG* v) override { return GetLong(text::BackColor, v); }
    HRESULT put_BackColor(LONG v) override { return Put(text::BackColor, Variant(v)); }
    HRESULT get_TextImage(IDispatch** v) override;
    HRESULT put_TextImage(IDispatch* v) override { return Put(text::TextImage, Variant(v)); }
    HRESULT get_Caret(LONG* v) override { return GetLong(text::Caret, v); }
    HRESULT put_Caret(LONG v) override { return Put(text::Caret, Variant(v)); }
    HRESULT get_SelStart(LONG* v) override { return GetLong(text::SelStart, v); }
    HRESULT put_SelStart(LONG v) override { return Put(text::SelStart, Variant(v)); }
    HRESULT get_SelEnd(LONG* v) override { return GetLong(text::SelEnd, v); }
    HRESULT put_SelEnd(LONG v) override { return Put(text::SelEnd, Variant(v)); }
    HRESULT get_SelStyle(LONG* v) override { return GetLong(text::SelStyle, v); }
    HRESULT put_SelStyle(LONG v) override { return Put(text::SelStyle, Variant(v)); }
    HRESULT get_ScrollBars(LONG* v) override { return GetLong(text::ScrollBars, v); }
    HRESULT put_ScrollBars(LONG v) override { return Put(text::ScrollBars, Variant(v)); }
    HRESULT get_DisableNoScroll(BOOL* v) override;
    HRESULT put_DisableNoScroll(BOOL v) override { return Put(text::DisableNoScroll, Variant(v != FALSE)); }

protected:
    ~CTextImageDual() = default;
    /// The control's member through its dispatch implementation, failures as HRESULTs.
    virtual HRESULT Member(DISPID id, WORD flags, VARIANT* value, VARIANT* result) = 0;
    virtual IDispatch* OwnDispatch() = 0;

private:
    HRESULT Put(DISPID id, Variant value);
    HRESULT Get(DISPID id, VARIANT* result);
    HRESULT GetLong(DISPID id, LONG* value);
    HRESULT GetShort(DISPID id, SHORT* value);
};

class CJvxTextImageCtrl final : public CJvxImageCtrl, public CTextImageDual, private TextImageEditorHost
{
public:
    static ComPtr<IUnknown> Create();

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return COleControl::QueryInterface(riid, object);
    }
    ULONG AddRef() override { return COleControl::AddRef(); }
    ULONG Release() override { return COleControl::Release(); }
    HRESULT GetTypeInfoCount(UINT* count) override { return COleControl::GetTypeInfoCount(count); }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override
    {
        return COleControl::GetIDsOfNames(riid, names, count, lcid, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override
    {
        return COleControl::Invoke(id, riid, lcid, flags, params, result, exception, argError);
    }

private:
    CJvxTextImageCtrl();
    ~CJvxTextImageCtrl() override;
    void* FindInterface(REFIID riid) override;
    HRESULT Member(DISPID id, WORD flags, VARIANT* value, VARIANT* result) override;
    IDispatch* OwnDispatch() override { return static_cast<COleControl*>(this); }
    HRESULT InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result) override;
    CLSID ClassId() const override { return CLSID_TextImageCtrl; }
    DWORD MiscStatus() const override { return 0x20191; }
    std::vector<CLSID> PropertyPages() const override;
    void OnResetState() override;
    void DoPropExchange(PropExchange& px) override;
    void OnSize() override;
    void OnImageChanged() override;
    void OnDraw(RasterDC& dc, const RECT& bounds, const RECT& invalid) override;
    bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    void SetTextImage(IUnknown* object);
    void DropText();
    COLORREF BackgroundColour() const;
    SHORT ShiftMask();
    void OnKeyDown(WPARAM key);
    void OnChar(WPARAM ch);
    void FireMouse(DISPID id, WPARAM flags, POINT point);

    // TextImageEditorHost
    RECT EditorClientRect() override { return GetClientBounds(); }
    bool EditorHasFocus() override { return m_focused; }
    void EditorInvalidate() override { InvalidateControl(); }
    void EditorSelChanged(long caret, long selStart, long selEnd) override;
    void EditorShowCaret(LONG x, LONG y, LONG height) override;
    void EditorHideCaret() override;

    ComPtr<jvxImage::ITextImage> m_text;
    ComPtr<jvxImage::ITextImage2> m_text2;
    ComPtr<jvxImage::ITextFormat> m_format;
    ComPtr<IDispatch> m_textDispatch;
    TextImageEditor m_editor{*this};
    /// The engine's text element has no selection style of its own: the control keeps it.
    bool m_focused = false;
    bool m_caretCreated = false;
    // The stock properties.
    SHORT m_appearance = 0;
    BOOL m_enabled = TRUE;
    SHORT m_borderStyle = 0;
    LONG m_backColor = LONG(0x80000005);
};
} // namespace pixomer
