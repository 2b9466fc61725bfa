// TextImageEditor: the in-place editing of one engine text element, without a window: the layout
// mapping of the client area that keeps the caret in view, the text size relative to the frame
// made absolute while the element is measured or drawn, the caret cache and the system caret's
// place, caret movement and selection by keys and points, typing and deleting. The window around
// it (the main program's control, Pixomer's control) passes its messages on and gives it what it
// needs through TextImageEditorHost.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/ITextImage.h"
#include "platform/win/Geometry.h"

#include <QImage>

#include <memory>
#include <optional>

class QPainter;

/// What the window gives the editor.
class TextImageEditorHost
{
public:
    /// The window's client rectangle.
    virtual RECT EditorClientRect() = 0;
    virtual bool EditorHasFocus() = 0;
    /// Invalidates the whole window, erasing.
    virtual void EditorInvalidate() = 0;
    /// The caret or the selection changed through input.
    virtual void EditorSelChanged(long caret, long selStart, long selEnd) = 0;
    /// Shows the system caret (the system's width) at x, y with the height, replacing any shown.
    virtual void EditorShowCaret(LONG x, LONG y, LONG height) = 0;
    virtual void EditorHideCaret() = 0;

protected:
    ~TextImageEditorHost() = default;
};

class TextImageEditor
{
public:
    /// While it lives, a text size relative to the frame is an absolute one for the rectangle's
    /// height (unless the text is fitted to the frame); its failures are not checked.
    class TextSizeGuard
    {
    public:
        TextSizeGuard(jvxImage::ITextFormat* format, const RECT& rect);
        ~TextSizeGuard();
        TextSizeGuard(const TextSizeGuard&) = delete;
        TextSizeGuard& operator=(const TextSizeGuard&) = delete;

    private:
        ComPtr<jvxImage::ITextFormat> m_format;
        BYTE m_saved[16] = {};
        bool m_restore = false;
    };

    /// What a key did: handled, or left (also) to the window's default processing.
    enum class KeyResult
    {
        Handled,
        Default,
        HandledThenDefault,
    };

    explicit TextImageEditor(TextImageEditorHost& host);
    ~TextImageEditor();
    TextImageEditor(const TextImageEditor&) = delete;
    TextImageEditor& operator=(const TextImageEditor&) = delete;

    /// Takes the element's interfaces (`text` null: none); `shown` says whether the window shows
    /// an image (the layout is kept only then). Lays out, recreates the caret, then keeps the
    /// caret at one end of the selection.
    void Attach(jvxImage::ITextImage* text, jvxImage::ITextImage2* text2, jvxImage::ITextFormat* format);
    bool HasText() const { return m_text != nullptr; }

    /// The mask of the format record taken over when the caret steps over one character (all
    /// members by default).
    LONG stepFormatMask = LONG(0xFFFFFFFF);
    /// When set, typed characters are given this code page in the caret format first.
    std::optional<WORD> typingCodePage;

    // Layout.
    void UpdateLayout(bool invalidate);
    /// UpdateLayout, unless the text is fitted to its frame (or has no format).
    void UpdateLayoutForCaret(bool invalidate);
    /// The mapping for the rectangle, shifted the least needed to bring the caret's character
    /// box and line into it (not when the text is fitted to the frame).
    CompositeMapping ComputeTextMapping(jvxImage::TextDevice dc, const RECT& rect);
    /// The view-pixel mapping of a rectangle: frame units 0 on it, scale 1.
    static CompositeMapping MappingForRect(const RECT& rect);
    /// Every member 0.
    static CompositeMapping ZeroMapping();
    bool HasLayout() const { return m_measure != nullptr && !IsRectEmpty(&m_layoutRect); }
    /// The information context of the layout queries exists (from the first layout with a text).
    bool HasMeasuringDevice() const { return m_measure != nullptr; }
    const CompositeMapping& Mapping() const { return m_mapping; }
    const RECT& LayoutRect() const { return m_layoutRect; }
    bool FitToFrame() const;
    jvxImage::ITextFormat* Format() const { return m_format.Get(); }

    // Measuring through the layout (false without one); engine failures raise a COM error.
    bool GetLineCount(long* count);
    bool GetCaretLine(long position, long* line, long* step);
    bool GetCharRect(long position, RECT* rect);
    bool HitTest(POINT point, long* position, RECT* rect);
    bool GetCaretLineRect(long position, long* line, RECT* rect);

    // The caret.
    /// The caret position, asked of the element once and then cached.
    long QueryCaret();
    /// Moves the element's caret (no selection change, no event).
    void PlaceCaret(long position);
    /// Moves the caret (extending the selection or collapsing it) and reports the change.
    void MoveCaret(long position, bool extend);
    void MoveCaretBy(long count, bool extend);
    /// To the character under the point, or after it from its right half.
    void MoveCaretToPoint(POINT point, bool extend);
    /// 0: the cache dropped and the system caret removed; 2: dropped and the caret shown anew.
    void ResetCaret(int mode);
    void CreateSystemCaret();
    void DestroySystemCaret();
    int CaretState() const { return m_caretState; }
    LONG CaretX() const { return m_caretX; }
    LONG CaretY() const { return m_caretY; }
    LONG CaretHeight() const { return m_caretHeight; }

    // Editing.
    /// Replaces the selection by the character.
    void InsertChar(char16_t ch);
    void DeleteForward();
    void DeleteBackward();
    /// The movement and deletion keys (extend: Shift or Select held).
    KeyResult KeyDown(UINT key, bool extend, bool ctrl);

    /// The element changed, or the window's size: lay out again and recreate the caret.
    void OnChanged();
    void OnFocus(bool gained);

private:
    TextImageEditorHost& m_host;
    ComPtr<jvxImage::ITextImage> m_text;
    ComPtr<jvxImage::ITextImage2> m_text2;
    ComPtr<jvxImage::ITextFormat> m_format;
    const LONG m_reserved = 0;
    QImage m_measureImage;
    std::unique_ptr<QPainter> m_measure;
    RECT m_layoutRect{};
    CompositeMapping m_mapping;
    int m_caretState = 0;
    long m_caretPos = 0;
    LONG m_caretHeight = 0;
    LONG m_caretX = 0;
    LONG m_caretY = 0;
};
