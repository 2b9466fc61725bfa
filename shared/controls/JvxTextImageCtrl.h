// CJvxTextImageCtrl: edits one text element of the imaging engine in place: draws it into the
// client area, shows a caret, keeps a selection, takes typing, deletion, caret movement, mouse
// selection and the clipboard, and emits selChanged after every change of caret or selection.
// Text, formats, layout and drawing are the engine's; the control decides where the element is
// laid out (keeping the caret in view) and caches the caret's position and rectangle.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/engine/ITextImage.h"
#include "shared/textedit/TextImageEditor.h"
#include "shared/window/Wnd.h"

#include <QImage>
#include <QObject>

#include <memory>

class QPainter;

/// The signal part of the control.
class CJvxTextImageCtrlSignals : public Wnd
{
    Q_OBJECT
public:
    using Wnd::Wnd;
signals:
    void selChanged(long caret, long selStart, long selEnd);
};

class CJvxTextImageCtrl : public CJvxTextImageCtrlSignals, private TextImageEditorHost
{
public:
    CJvxTextImageCtrl();
    ~CJvxTextImageCtrl() override;

    /// Attaches an element (null detaches); throws _com_error when a required interface is
    /// missing, leaving nothing attached.
    void SetTextImage(IUnknown* element);
    long GetCaret();
    long GetSelStart();
    long GetSelEnd();
    void SetCaret(long position);
    void SetSelStart(long position);
    void SetSelEnd(long position);

    /// Copy and paste of formatted text (Ctrl+C, Ctrl+X, Ctrl+V).
    void Copy();
    void Paste();

    /// When set, Enter goes to the dialog instead of being typed.
    bool m_bPassEnter = false;
    COLORREF m_crBackground = 0xFFFFFF;

    // The cached state.
    int CaretState() const { return m_editor.CaretState(); }
    RECT CaretRect() const
    {
        return RECT{m_editor.CaretX(), m_editor.CaretY(), m_editor.CaretX() + CaretWidth(),
                    m_editor.CaretY() + m_editor.CaretHeight()};
    }
    const CompositeMapping& Mapping() const { return m_editor.Mapping(); }
    const RECT& CachedClientRect() const { return m_editor.LayoutRect(); }
    bool HasMeasuringContext() const { return m_editor.HasMeasuringDevice(); }
    /// How many paints took the double-buffered path, and how many the direct one.
    int BufferedPaints() const { return m_bufferedPaints; }
    int DirectPaints() const { return m_directPaints; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(HWND oldWindow) override;
    void OnKillFocus(HWND newWindow) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT message) override;
    void OnDestroy() override;

private:
    class EventsSink;
    friend class EventsSink;

    static int CaretWidth();
    void ReleaseElement();
    void SetEventSource(jvxImage::IImage* source);
    void InvalidateCaret();
    void DeleteForward();
    void SelectAll();
    void EmitSelChanged(long caret, long selStart, long selEnd);
    void OnElementChanged();

    // TextImageEditorHost
    RECT EditorClientRect() override;
    bool EditorHasFocus() override;
    void EditorInvalidate() override;
    void EditorSelChanged(long caret, long selStart, long selEnd) override;
    void EditorShowCaret(LONG x, LONG y, LONG height) override;
    void EditorHideCaret() override;

    ComPtr<jvxImage::IImage> m_eventSource;
    DWORD m_dwCookie = 0;
    ComPtr<jvxImage::ITextImage> m_text;
    ComPtr<jvxImage::ITextImage2> m_text2;
    ComPtr<jvxImage::ITextFormat> m_format;
    ComPtr<IDispatch> m_dispatch;
    const LONG m_reserved = 0;
    /// Layout, caret and editing, shared with the other text-image control.
    TextImageEditor m_editor{*this};
    ComPtr<EventsSink> m_sink;
    RECT m_shownCaret{}; // where the caret is drawn
    bool m_caretVisible = false;
    int m_bufferedPaints = 0;
    int m_directPaints = 0;
};
