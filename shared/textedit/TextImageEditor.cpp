/*
 * Turns keys, clicks and typed characters into caret, selection and text calls on the engine's
 * text interfaces, and scrolls the text so the caret stays in view. Layout comes first:
 * UpdateLayout computes the mapping that the measuring methods pass to the engine, and the caret
 * and movement methods depend on those measurements. The caret position is cached in m_caretState:
 * 0 means unknown, 1 known, and 2 known and shown by the host. Edits reset that cache, and the
 * next QueryCaret reads the position from the engine again. Failed engine calls mostly surface as
 * COM error exceptions.
 */
#include "shared/textedit/TextImageEditor.h"

#include "shared/textedit/TextEditLogInternal.h"

#include "platform/com/ComError.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace jvxImage;

namespace
{
// The virtual keys the editor handles, with their documented numbers.
constexpr UINT kBack = 0x08;
constexpr UINT kEnd = 0x23;
constexpr UINT kHome = 0x24;
constexpr UINT kLeft = 0x25;
constexpr UINT kUp = 0x26;
constexpr UINT kRight = 0x27;
constexpr UINT kDown = 0x28;
constexpr UINT kDelete = 0x2E;

/// Failures of the caret, selection and length calls.
void CheckOle(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}

/// Failures of the other engine calls, with the interface.
template <class I> void CheckCom(HRESULT hr, I* object)
{
    if (FAILED(hr))
        _com_issue_errorex(hr, object, uuidof<I>());
}

// Clears the whole record so that fields outside the mask are zero, then puts the size at byte 0
// and the mask at byte 4. Callers fill in further fields afterwards, since a second call would
// erase them.
void FillCharHeader(BYTE record[96], LONG mask)
{
    std::memset(record, 0, 96);
    const LONG size = CharFormatSize;
    std::memcpy(record, &size, 4);
    std::memcpy(record + 4, &mask, 4);
}

/// dx or dy that brings [low, high) into [from, to): the least move, or centred when it is
/// larger.
LONG Shift(LONG low, LONG high, LONG from, LONG to)
{
    // For the range 0 to 100, a span of -5 to 10 moves by 5 and one of 95 to 110 by -10. A span of
    // -10 to 130 sticks out at both ends and moves by (100 - 120) / 2 = -10, leaving 20 outside on
    // either side.
    if (low < from && high <= to)
        return from - low;
    if (low >= from && high > to)
        return to - high;
    if (low < from && high > to)
        return (from + to - (low + high)) / 2;
    return 0;
}
} // namespace

// Replaces a text size given as a fraction of the frame with the absolute size it has in `rect`,
// for as long as the guard lives. The mapping's frame can be the engine's layout rectangle instead
// of the client area, and a fraction of that would give another size. With a fraction of 0.1, a
// client height of 200 fixes the size at 20, where a 300 high frame would make it 30.
TextImageEditor::TextSizeGuard::TextSizeGuard(ITextFormat* format, const RECT& rect) : m_format(format)
{
    VARIANT_BOOL fit = VARIANT_FALSE;
    if (!m_format || FAILED(m_format->GetFitToFrame(&fit)) || fit != VARIANT_FALSE)
        return;
    if (FAILED(m_format->GetTextSize(m_saved)))
        return;
    LONG unit;
    double fraction;
    // The size record holds the unit as a LONG at byte 0 and the value as a double at byte 8.
    // memcpy reads them without asking for alignment of the byte array.
    std::memcpy(&unit, m_saved, 4);
    std::memcpy(&fraction, m_saved + 8, 8);
    if (unit != TextSizeFrameFraction)
        return;
    m_restore = true;
    BYTE absolute[16] = {};
    const LONG zero = TextSizeAbsolute;
    const double value = RectHeight(rect) * fraction;
    std::memcpy(absolute, &zero, 4);
    std::memcpy(absolute + 8, &value, 8);
    m_format->SetTextSize(absolute);
}

// Also runs when a failed measurement throws, so the format gets its fractional size back on that
// path too.
TextImageEditor::TextSizeGuard::~TextSizeGuard()
{
    if (m_restore)
        m_format->SetTextSize(m_saved);
}

TextImageEditor::TextImageEditor(TextImageEditorHost& host) : m_host(host), m_mapping(ZeroMapping()) {}

TextImageEditor::~TextImageEditor() = default;

// The mapping used while no text is attached, and the blank that MappingForRect fills in.
CompositeMapping TextImageEditor::ZeroMapping()
{
    CompositeMapping m;
    m.frame = TJvxFrame{0, 0, 0, 0, 0, 0};
    m.origin = m.deviceOrigin = m.scale = MappingVector{};
    return m;
}

// The frame is placed by its centre, not its corner: a rectangle from 10 to 110 gives x = 60 and
// width 100. Origin and scale come from a default CompositeMapping, because ZeroMapping has
// cleared them.
CompositeMapping TextImageEditor::MappingForRect(const RECT& rect)
{
    CompositeMapping m = ZeroMapping();
    m.frame.x = rect.left + RectWidth(rect) * 0.5;
    m.frame.y = rect.top + RectHeight(rect) * 0.5;
    m.frame.width = RectWidth(rect);
    m.frame.height = RectHeight(rect);
    m.origin = CompositeMapping().origin;
    m.origin.units = 0;
    m.scale = CompositeMapping().scale;
    return m;
}

void TextImageEditor::Attach(ITextImage* text, ITextImage2* text2, ITextFormat* format)
{
    m_text = text;
    m_text2 = text2;
    m_format = format;
    // The layout has to come before ResetCaret(2), which may show the caret and measures its place
    // with the new mapping.
    UpdateLayout(true);
    ResetCaret(2);
    if (!m_text)
        return;
    // The caret stays at one end of the selection.
    const long c = QueryCaret();
    LONG s = 0, e = 0;
    CheckOle(m_text->GetSelStart(&s));
    CheckOle(m_text->GetSelEnd(&e));
    // An empty selection follows the caret, while a real selection pulls the caret to its end.
    // With the caret at 5, a selection of 2 to 2 becomes 5 to 5, but one of 2 to 8 moves the caret
    // to 8.
    if (c != s && c != e)
    {
        if (s == e)
        {
            CheckOle(m_text->SetSelStart(LONG(c)));
            CheckOle(m_text->SetSelEnd(LONG(c)));
        }
        else
            PlaceCaret(e);
    }
}

// Needs a format; both callers test m_format first.
bool TextImageEditor::FitToFrame() const
{
    VARIANT_BOOL fit = VARIANT_FALSE;
    CheckCom(m_format->GetFitToFrame(&fit), m_format.Get());
    return fit != VARIANT_FALSE;
}

// Finds how far the text must be scrolled to show the caret. It starts from the unscrolled client
// rectangle on each call, so earlier shifts do not add up, and text that is fitted to the frame is
// not scrolled at all.
CompositeMapping TextImageEditor::ComputeTextMapping(TextDevice dc, const RECT& rect)
{
    const CompositeMapping m = MappingForRect(rect);
    if (!m_format || !m_text || FitToFrame())
        return m;
    const long c = QueryCaret();
    if (!m_text2)
        _com_issue_error(E_POINTER);
    RECT k{};
    // The frame here is the client rectangle itself, so a size given as a fraction of it already
    // comes out right without a TextSizeGuard.
    CheckCom(m_text->GetCharRect(dc, &m.bounds, &m.frame, m_reserved, LONG(c), &k), m_text.Get());
    const LONG dx = Shift(k.left, k.right, rect.left, rect.right);
    LONG line = 0;
    RECT g{};
    CheckCom(m_text2->GetCaretLineRect(dc, &m.bounds, &m.frame, m_reserved, LONG(c), &line, &g),
             m_text2.Get());
    // The vertical shift uses the rectangle of the caret's whole line and not that of the
    // character, so the full line comes into view.
    const LONG dy = Shift(g.top, g.bottom, rect.top, rect.bottom);
    if (dx == 0 && dy == 0)
        return m;
    RECT laid{};
    // A failure here gives the unscrolled mapping instead of an exception.
    if (FAILED(m_format->GetLayoutRect(dc, &m.bounds, &m.frame, m_reserved, &laid)))
        return m;
    OffsetRect(&laid, dx, dy);
    return MappingForRect(laid);
}

void TextImageEditor::UpdateLayout(bool invalidate)
{
    if (invalidate)
        m_host.EditorInvalidate();
    if (!m_text)
    {
        m_mapping = ZeroMapping();
        m_layoutRect = RECT{};
        m_measure.reset();
        return;
    }
    if (!m_measure)
    {
        // The one-pixel image exists to give the painter a device to measure with. The painter
        // keeps pointing at it, so the image must not be replaced while m_measure is alive.
        m_measureImage = QImage(1, 1, QImage::Format_RGB32);
        m_measure = std::make_unique<QPainter>(&m_measureImage);
    }
    m_layoutRect = m_host.EditorClientRect();
    m_mapping = ComputeTextMapping(m_measure.get(), m_layoutRect);
}

void TextImageEditor::UpdateLayoutForCaret(bool invalidate)
{
    // The caret influences the mapping through scrolling, which fitted text does not have, so its
    // layout can stay.
    if (m_format && !FitToFrame())
        UpdateLayout(invalidate);
}

// ---- measuring

bool TextImageEditor::GetLineCount(long* count)
{
    if (!HasLayout() || !m_text)
        return false;
    // The measuring methods share this pattern: false when there is nothing to measure, an
    // exception when the engine fails, and the guard holding the text size steady during the call.
    TextSizeGuard guard(m_format.Get(), m_layoutRect);
    LONG value = 0;
    CheckCom(m_text->GetLineCount(m_measure.get(), &m_mapping.bounds, &m_mapping.frame, m_reserved, &value),
             m_text.Get());
    *count = value;
    return true;
}

bool TextImageEditor::GetCaretLine(long position, long* line, long* step)
{
    if (!HasLayout() || !m_text)
        return false;
    TextSizeGuard guard(m_format.Get(), m_layoutRect);
    LONG l = 0, a = 0;
    CheckCom(m_text->GetCaretLine(m_measure.get(), &m_mapping.bounds, &m_mapping.frame, m_reserved,
                                  LONG(position), &l, &a),
             m_text.Get());
    *line = l;
    *step = a;
    return true;
}

bool TextImageEditor::GetCaretLineRect(long position, long* line, RECT* rect)
{
    if (!HasLayout() || !m_text2)
        return false;
    TextSizeGuard guard(m_format.Get(), m_layoutRect);
    LONG l = 0;
    CheckCom(m_text2->GetCaretLineRect(m_measure.get(), &m_mapping.bounds, &m_mapping.frame, m_reserved,
                                       LONG(position), &l, rect),
             m_text2.Get());
    *line = l;
    return true;
}

bool TextImageEditor::GetCharRect(long position, RECT* rect)
{
    if (!HasLayout() || !m_text)
        return false;
    TextSizeGuard guard(m_format.Get(), m_layoutRect);
    CheckCom(m_text->GetCharRect(m_measure.get(), &m_mapping.bounds, &m_mapping.frame, m_reserved,
                                 LONG(position), rect),
             m_text.Get());
    return true;
}

bool TextImageEditor::HitTest(POINT point, long* position, RECT* rect)
{
    if (!HasLayout() || !m_text)
        return false;
    TextSizeGuard guard(m_format.Get(), m_layoutRect);
    LONG p = 0;
    CheckCom(
        m_text->HitTest(m_measure.get(), &m_mapping.bounds, &m_mapping.frame, m_reserved, point, &p, rect),
        m_text.Get());
    *position = p;
    return true;
}

// ---- caret

long TextImageEditor::QueryCaret()
{
    // Asks the engine when the cache is empty and answers from it otherwise. Code that lets the
    // engine move the caret must therefore reset m_caretState first.
    if (m_caretState < 1)
    {
        if (!m_text)
            _com_issue_error(E_POINTER);
        LONG c = 0;
        CheckOle(m_text->GetCaret(&c));
        m_caretPos = c;
        m_caretState = 1;
    }
    return m_caretPos;
}

// Forgets the cached position. Mode 0 also hides a visible caret. Mode 2 shows it at its new place
// without hiding it first, provided there is text and the host has the focus.
void TextImageEditor::ResetCaret(int mode)
{
    if (m_caretState == 2 && mode == 0)
        DestroySystemCaret();
    m_caretHeight = m_caretX = m_caretY = 0;
    m_caretState = 0;
    if (mode == 2)
        CreateSystemCaret();
}

void TextImageEditor::CreateSystemCaret()
{
    if (!m_text || !m_host.EditorHasFocus() || m_caretState >= 2)
        return;
    RECT r{};
    if (!GetCharRect(QueryCaret(), &r))
        return;
    // A caret at or beyond the right edge would be invisible, so it moves two pixels left: with
    // the edge at 100, a caret at 100 is drawn at 98.
    if (r.left >= m_layoutRect.right)
        OffsetRect(&r, -2, 0);
    m_caretHeight = r.bottom - r.top;
    m_caretX = r.left;
    m_caretY = r.top;
    m_host.EditorShowCaret(m_caretX, m_caretY, m_caretHeight);
    m_caretState = 2;
}

void TextImageEditor::DestroySystemCaret()
{
    if (m_caretState < 2)
        return;
    m_caretHeight = m_caretX = m_caretY = 0;
    m_host.EditorHideCaret();
    // Hiding does not move the caret in the text, so the position stays cached.
    m_caretState = 1;
}

void TextImageEditor::PlaceCaret(long position)
{
    const long c = QueryCaret();
    if (position == c)
        return;
    // Remembers whether the caret was visible, because the next line clears that. With the state
    // at 0, an exception from the calls below makes the next QueryCaret ask the engine instead of
    // using an old position.
    const int state = m_caretState;
    m_caretState = 0;
    if (position == c + 1)
    {
        // Typing goes on in the format of the character just passed over.
        BYTE record[96];
        FillCharHeader(record, stepFormatMask);
        CheckCom(m_text->GetRangeFormat(LONG(c), 1, record), m_text.Get());
        CheckOle(m_text->SetCaret(LONG(position)));
        m_caretPos = position;
        m_caretState = 1;
        CheckCom(m_text->SetCaretFormat(record), m_text.Get());
    }
    else
    {
        CheckOle(m_text->SetCaret(LONG(position)));
        m_caretPos = position;
        m_caretState = 1;
    }
    // The scroll offset may change with the caret, so the mapping is renewed before
    // CreateSystemCaret measures with it.
    UpdateLayoutForCaret(true);
    if (state == 2)
        CreateSystemCaret();
}

// Moves the caret and either collapses the selection onto it or, with `extend`, drags the
// selection end where the caret stands. The host is told of the outcome even when a call fails
// halfway.
void TextImageEditor::MoveCaret(long position, bool extend)
{
    LONG n = 0;
    CheckOle(m_text->GetLength(&n));
    // The last caret position is length - 1. The unsigned comparison sends negative positions
    // there too: with length 6, both -1 and 0x7FFFFFFF become 5.
    if (static_cast<unsigned long>(position) > static_cast<unsigned long>(n - 1))
        position = n - 1;
    const long c = QueryCaret();
    LONG s = 0, e = 0;
    CheckOle(m_text->GetSelStart(&s));
    CheckOle(m_text->GetSelEnd(&e));
    const bool wasEmpty = s == e;
    bool pending = false;
    // Reads the selection back from the engine, since a failed call may have changed one end and
    // not the other. It falls back to the old values instead of throwing, as it also runs inside
    // the catch block. Going from 3-3 to 4-4 asks for no repaint here because no highlight appears
    // or vanishes; 3-3 to 3-4 does.
    auto finish = [&]
    {
        LONG s2 = s, e2 = e;
        if (FAILED(m_text->GetSelStart(&s2)) || FAILED(m_text->GetSelEnd(&e2)))
        {
            s2 = s;
            e2 = e;
        }
        m_host.EditorSelChanged(position, s2, e2);
        if ((s2 != s || e2 != e) && (!wasEmpty || s2 != e2))
            m_host.EditorInvalidate();
    };
    auto collapse = [&]
    {
        bool changed = false;
        if (s != position)
        {
            CheckOle(m_text->SetSelStart(LONG(position)));
            changed = true;
        }
        if (e != position)
        {
            CheckOle(m_text->SetSelEnd(LONG(position)));
            changed = true;
        }
        return changed;
    };
    try
    {
        if (position == c)
        {
            if (extend)
                return;
            pending = true;
            if (!collapse())
                return;
        }
        else
        {
            pending = true;
            if (!extend)
                collapse();
            else if (c == e)
                CheckOle(m_text->SetSelEnd(LONG(position)));
            else if (c == s)
                CheckOle(m_text->SetSelStart(LONG(position)));
            else
            {
                // With the caret at neither end, a new selection begins at the caret's old
                // position.
                CheckOle(m_text->SetSelStart(LONG(c)));
                if (e != position)
                    CheckOle(m_text->SetSelEnd(LONG(position)));
            }
            PlaceCaret(position);
        }
    }
    catch (...)
    {
        if (pending)
            finish();
        throw;
    }
    finish();
}

void TextImageEditor::MoveCaretToPoint(POINT point, bool extend)
{
    long position = 0;
    RECT r{};
    if (!HitTest(point, &position, &r))
        return;
    const LONG width = r.right - r.left;
    // A click in the right half of a character puts the caret behind it: for 10 to 20, x = 16 goes
    // behind and x = 15 stays in front. MoveCaret limits the result at the end of the text.
    if (width > 0 && point.x > r.left + width / 2)
        ++position;
    MoveCaret(position, extend);
}

void TextImageEditor::MoveCaretBy(long count, bool extend)
{
    const long c = QueryCaret();
    LONG n = 0;
    CheckOle(m_text->GetLength(&n));
    long target;
    // The limit at 0 is needed here, since MoveCaret would take a negative target to the end of
    // the text. From 2, a count of -5 gives 0; from 4 with length 6, a count of 3 gives 5.
    if (count < 0)
        target = c - std::min(-count, c);
    else
        target = c + long(std::min(static_cast<unsigned long>(count), static_cast<unsigned long>(n - c - 1)));
    MoveCaret(target, extend);
}

// ---- editing

void TextImageEditor::InsertChar(char16_t ch)
{
    LONG s = 0, e = 0;
    CheckOle(m_text->GetSelStart(&s));
    CheckOle(m_text->GetSelEnd(&e));
    // Typing replaces the selection, so the selected text goes before the new character is
    // inserted.
    if (s != e)
        CheckCom(m_text->DeleteRange(std::min(s, e), std::abs(e - s)), m_text.Get());
    if (typingCodePage)
    {
        // The code page is a 16-bit field at byte 24 of the record. It is set on the caret's
        // format before InsertText so that it is in force for the new character.
        BYTE record[96];
        FillCharHeader(record, CFM_CODEPAGE);
        const WORD page = *typingCodePage;
        std::memcpy(record + 24, &page, 2);
        CheckCom(m_text->SetCaretFormat(record), m_text.Get());
    }
    // The insertion moves the engine's caret, so the cached position is dropped first and
    // QueryCaret below fetches the new one. A visible caret is hidden here too, and OnChanged can
    // show it again.
    ResetCaret(0);
    CheckCom(m_text->InsertText(&ch, 1), m_text.Get());
    const long c = QueryCaret();
    CheckOle(m_text->SetSelStart(LONG(c)));
    CheckOle(m_text->SetSelEnd(LONG(c)));
    m_host.EditorSelChanged(c, c, c);
}

void TextImageEditor::DeleteBackward()
{
    LONG s = 0, e = 0;
    CheckOle(m_text->GetSelStart(&s));
    CheckOle(m_text->GetSelEnd(&e));
    ResetCaret(0);
    if (s == e)
    {
        // An empty selection removes the character before it. At position 0 there is none, and the
        // engine still gets a call, with an empty range.
        if (e > 0)
            CheckCom(m_text->DeleteRange(e - 1, 1), m_text.Get());
        else
            CheckCom(m_text->DeleteRange(0, 0), m_text.Get());
    }
    else
        CheckCom(m_text->DeleteRange(std::min(s, e), std::abs(e - s)), m_text.Get());
    LONG start = 0;
    CheckOle(m_text->GetSelStart(&start));
    long c = QueryCaret();
    // The caret may not be at the selection start after the deletion, so it is brought there
    // before the host hears of the position.
    if (c != start)
    {
        PlaceCaret(start);
        c = start;
    }
    m_host.EditorSelChanged(c, c, c);
}

void TextImageEditor::DeleteForward()
{
    LONG s = 0, e = 0;
    CheckOle(m_text->GetSelStart(&s));
    CheckOle(m_text->GetSelEnd(&e));
    ResetCaret(0);
    if (s == e)
        CheckCom(m_text->DeleteRange(s, 1), m_text.Get());
    else
        CheckCom(m_text->DeleteRange(std::min(s, e), std::abs(e - s)), m_text.Get());
    const long c = QueryCaret();
    m_host.EditorSelChanged(c, c, c);
}

TextImageEditor::KeyResult TextImageEditor::KeyDown(UINT key, bool extend, bool ctrl)
{
    if (!m_text)
        return KeyResult::Default;
    switch (key)
    {
    case kBack:
        DeleteBackward();
        return KeyResult::HandledThenDefault;
    case kEnd:
        // The huge position relies on MoveCaret to cut it down to the end of the text. Without
        // Ctrl, the last pixel column at the caret's height is hit-tested, which finds the end of
        // the visible line.
        if (ctrl)
            MoveCaret(0x7FFFFFFF, extend);
        else
            MoveCaretToPoint(POINT{m_layoutRect.right - 1, m_caretY}, extend);
        return KeyResult::Handled;
    case kHome:
        if (ctrl)
            MoveCaret(0, extend);
        else
            MoveCaretToPoint(POINT{0, m_caretY}, extend);
        return KeyResult::Handled;
    case kLeft:
        MoveCaretBy(-1, extend);
        return KeyResult::Handled;
    case kRight:
        MoveCaretBy(1, extend);
        return KeyResult::Handled;
    case kUp:
    case kDown:
    {
        const bool down = key == kDown;
        long count = 0;
        // The line count matters for moving down alone, as the test against the last line needs
        // it.
        if (down && !GetLineCount(&count))
            return KeyResult::Handled;
        const long c = QueryCaret();
        long line = 0;
        if (m_text2)
        {
            RECT lr{};
            if (!GetCaretLineRect(c, &line, &lr))
                return KeyResult::Handled;
            // Lines count from 1, so Up on the first line and Down on the last do nothing. The
            // target lies one pixel outside the current line at the caret's x: a line from 20 to
            // 40 gives y = 19 or 41.
            if (!down && line > 1)
                MoveCaretToPoint(POINT{m_caretX, lr.top - 1}, extend);
            else if (down && line < count)
                MoveCaretToPoint(POINT{m_caretX, lr.bottom + 1}, extend);
        }
        else
        {
            long step = 0;
            if (!GetCaretLine(c, &line, &step))
                return KeyResult::Handled;
            // Without ITextImage2 the target comes from the caret and the line step. With the
            // caret at y = 20, height 16 and step 16, Up aims at 36 - 16 - 1 = 19 and Down at 36.
            if (!down && line > 1)
                MoveCaretToPoint(POINT{m_caretX, LONG(m_caretY + m_caretHeight - step - 1)}, extend);
            else if (down && line < count)
                MoveCaretToPoint(POINT{m_caretX, LONG(m_caretY + step)}, extend);
        }
        return KeyResult::Handled;
    }
    case kDelete:
        DeleteForward();
        return KeyResult::Handled;
    default:
        return KeyResult::Default;
    }
}

void TextImageEditor::OnChanged()
{
    // The layout is renewed before the caret is shown, because its place is measured with the new
    // mapping.
    UpdateLayout(true);
    ResetCaret(2);
}

void TextImageEditor::OnFocus(bool gained)
{
    if (gained)
        CreateSystemCaret();
    else
        ResetCaret(0);
}
