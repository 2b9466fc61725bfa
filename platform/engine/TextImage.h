// TextImage: the engine's text element (class jvxImage::TextImage): UTF-16 text ending with one
// paragraph mark, a caret and a selection, a character format per character and a paragraph
// format per paragraph, the text size and the fit flag; laid out and drawn through the
// installed text layout; change events to the advised sinks.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/engine/ITextImage.h"
#include "platform/engine/ImageEventSinks.h"
#include "platform/engine/TextLayout.h"

#include <string>
#include <utility>
#include <vector>

namespace jvxImage
{
struct CharFormat
{
    LONG effects = 0;
    COLORREF colour = 0;
    double scale = 1.0;
    WORD codePage = 1252;
    std::u16string face;
    friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

struct ParaFormat
{
    LONG alignment = 0;
    LONG indent = 0;
    friend bool operator==(const ParaFormat&, const ParaFormat&) = default;
};

/// Record conversions: the members a record's mask names are read or written.
void ApplyCharRecord(CharFormat& format, const BYTE record[96]);
void FillCharRecord(const CharFormat& format, BYTE record[96]);
void ApplyParaRecord(ParaFormat& format, const BYTE record[16]);
void FillParaRecord(const ParaFormat& format, BYTE record[16]);

class TextImage : public ComObject<IDispatch, IImage, IImageDraw, IImageEventSource, ITextImage, ITextImage2,
                                   ITextFormat, ITextLayout>
{
public:
    TextImage();

    // IDispatch: no members by name.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    // IImage: a text element shows no bitmap content.
    HRESULT SetFlags(LONG flags) override;
    HRESULT GetFlags(LONG* flags) override;
    HRESULT SetContent(IUnknown* content) override;
    HRESULT GetContent(IUnknown** content) override;
    HRESULT GetPixelSize(LONG* width, LONG* height) override;

    HRESULT Draw(TextDevice dc, const ClippedMapping* mapping, const TJvxFrame* frame,
                 const OptionalFrame* parent, LONG reserved) override;

    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    HRESULT GetLength(LONG* count) override;
    HRESULT GetCaret(LONG* position) override;
    HRESULT SetCaret(LONG position) override;
    HRESULT GetSelStart(LONG* position) override;
    HRESULT SetSelStart(LONG position) override;
    HRESULT GetSelEnd(LONG* position) override;
    HRESULT SetSelEnd(LONG position) override;
    HRESULT GetSelStyle(LONG* style) override;
    HRESULT SetSelStyle(LONG style) override;
    HRESULT SetCaretFormat(const BYTE record[96]) override;
    HRESULT GetCaretFormat(BYTE record[96]) override;
    HRESULT GetRangeFormat(LONG start, LONG count, BYTE record[96]) override;
    HRESULT SetRangeFormat(LONG start, LONG count, const BYTE record[96]) override;
    HRESULT GetText(LONG start, LONG count, BSTR* text) override;
    HRESULT InsertText(const OLECHAR* text, LONG count) override;
    HRESULT DeleteRange(LONG start, LONG length) override;
    HRESULT GetLineCount(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                         LONG* count) override;
    HRESULT GetCaretLine(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                         LONG position, LONG* line, LONG* advance) override;
    HRESULT GetCharRect(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                        LONG position, RECT* rect) override;
    HRESULT HitTest(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved, POINT point,
                    LONG* position, RECT* rect) override;

    HRESULT GetCaretLineRect(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                             LONG position, LONG* line, RECT* rect) override;

    /// Fit and size changes are not announced to the sinks: owners change them around their
    /// own measuring and drawing.
    HRESULT GetFitToFrame(VARIANT_BOOL* fit) override;
    HRESULT SetFitToFrame(VARIANT_BOOL fit) override;
    HRESULT GetTextSize(BYTE record[16]) override;
    HRESULT SetTextSize(const BYTE record[16]) override;
    HRESULT GetLayoutRect(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                          RECT* rect) override;
    HRESULT GetRuns(LONG start, LONG count, LONG flags, ITextRange** runs) override;

    HRESULT GetParaFormat(LONG position, LONG count, BYTE record[16]) override;
    HRESULT SetParaFormat(LONG position, LONG count, const BYTE record[16]) override;

private:
    struct Laid
    {
        TextLayoutInput input;
        TextLayoutResult result;
        std::vector<LONG> starts; // each paragraph's first position
    };
    Laid LayOut(TextDevice dc, const TJvxFrame* frame) const;
    /// The paragraph of a position and the offset in it.
    std::pair<size_t, LONG> Locate(const Laid& laid, LONG position) const;
    RECT CharBox(const Laid& laid, LONG position) const;
    LONG Last() const { return LONG(m_text.size()) - 1; }
    LONG Clamp(LONG position) const;
    /// A change made by a sink while the sinks are being told is not announced again.
    void Changed() { m_events.Changed(); }

    std::u16string m_text;
    std::vector<CharFormat> m_formats; // one per character
    std::vector<ParaFormat> m_paras;   // one per character, meaningful at paragraph marks
    CharFormat m_caretFormat;
    LONG m_caret = 0;
    LONG m_selStart = 0;
    LONG m_selEnd = 0;
    LONG m_selStyle = kSelectionInvertedRect;
    LONG m_flags = 0;
    bool m_fit = false;
    LONG m_sizeUnit = TextSizeAbsolute;
    double m_sizeValue = 24;
    ImageEventSinks m_events;
};

} // namespace jvxImage
