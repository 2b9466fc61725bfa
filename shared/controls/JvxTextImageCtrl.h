// CJvxTextImageCtrl: edits one text element of the imaging engine in place: draws it into the
// client area, shows a caret, keeps a selection, takes typing, deletion, caret movement, mouse
// selection and the clipboard, and emits selChanged after every change of caret or selection.
// Text, formats, layout and drawing are the engine's; the control decides where the element is
// laid out (keeping the caret in view) and caches the caret's position and rectangle.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/engine/ITextImage.h"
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

class CJvxTextImageCtrl : public CJvxTextImageCtrlSignals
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
    int CaretState() const { return m_nCaretState; }
    RECT CaretRect() const
    {
        return RECT{m_nCaretX, m_nCaretY, m_nCaretX + CaretWidth(), m_nCaretY + m_nCaretHeight};
    }
    const CompositeMapping& Mapping() const { return m_mapping; }
    const RECT& CachedClientRect() const { return m_rcClient; }
    bool HasMeasuringContext() const { return m_measure != nullptr; }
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
    class TextSizeGuard;
    friend class EventsSink;

    static int CaretWidth();
    void ReleaseElement();
    void SetEventSource(jvxImage::IImage* source);
    void RecalcLayout(bool invalidate);
    CompositeMapping MakeFrame(const RECT& rect) const;
    CompositeMapping ComputeFrame(jvxImage::TextDevice dc, const RECT& client);
    long CachedCaret();
    void DropCaret();
    void EmptyCaretCache();
    void UpdateCaret();
    void InvalidateCaret();
    void PlaceCaret(long position);
    void MoveCaret(long position, bool extend);
    void MoveCaretToPoint(POINT point, bool extend);
    void MoveCaretBy(long count, bool extend);
    void TypeChar(unsigned codePage, char16_t ch);
    void DeleteBack();
    void DeleteForward();
    void SelectAll();
    void EmitSelChanged(long caret, long selStart, long selEnd);
    void OnElementChanged();
    bool FitToFrame();
    // Measuring through the measuring context and the cached mapping (nothing without them).
    bool MeasureLineCount(long* count);
    bool MeasureCaretLine(long position, long* line, long* advance);
    bool MeasureCaretLineRect(long position, long* line, RECT* rect);
    bool MeasureCharRect(long position, RECT* rect);
    bool MeasureHitTest(POINT point, long* position, RECT* rect);

    ComPtr<jvxImage::IImage> m_eventSource;
    DWORD m_dwCookie = 0;
    ComPtr<jvxImage::ITextImage> m_text;
    ComPtr<jvxImage::ITextImage2> m_text2;
    ComPtr<jvxImage::ITextFormat> m_format;
    ComPtr<IDispatch> m_dispatch;
    const LONG m_reserved = 0;
    QImage m_measureImage;
    std::unique_ptr<QPainter> m_measure;
    RECT m_rcClient{};
    CompositeMapping m_mapping{};
    int m_nCaretState = 0;
    long m_nCaretPos = 0;
    int m_nCaretHeight = 0;
    int m_nCaretX = 0;
    int m_nCaretY = 0;
    ComPtr<EventsSink> m_sink;
    RECT m_shownCaret{}; // where the caret is drawn
    bool m_caretVisible = false;
    int m_bufferedPaints = 0;
    int m_directPaints = 0;
};
