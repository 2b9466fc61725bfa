// Copy and paste of the text-image control: formatted text in the "vj_hqe_TextImage" block,
// with plain Unicode text beside it for other programs.
#include "shared/controls/JvxTextImageCtrl.h"
#include "shared/controls/TextImageClipboard.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "shared/window/Clipboard.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

using namespace jvxImage;

namespace
{
void Check(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}

UINT TextImageFormat()
{
    // Registered once per process. Windows returns the same id to every program that registers the
    // same name, which lets blocks pass between them.
    static const UINT format = RegisterClipboardFormat(QString::fromLatin1(TextImageClipboardFormat));
    return format;
}

// A format record for the engine to fill: `size` in the first four bytes, a mask with all bits set
// in the next four, zeros after that. N must be at least 8 and not less than `size`.
template <size_t N> std::array<std::uint8_t, N> Header(LONG size)
{
    std::array<std::uint8_t, N> record{};
    const LONG mask = LONG(0xFFFFFFFF);
    std::memcpy(record.data(), &size, 4);
    std::memcpy(record.data() + 4, &mask, 4);
    return record;
}
} // namespace

void CJvxTextImageCtrl::Copy()
{
    if (!m_text || !m_format)
        return;
    LONG s = 0, e = 0;
    Check(m_text->GetSelStart(&s));
    Check(m_text->GetSelEnd(&e));
    // The selection's ends are kept as the user made them: a selection made leftwards is copied
    // the same as one made rightwards.
    const LONG start = std::min(s, e);
    // A selection made from 7 back to 3 gives start 3 and length 4.
    const LONG n = std::abs(e - s);
    if (n <= 0)
        return;

    TextImageBlock block;
    {
        BSTR text = nullptr;
        Check(m_text->GetText(start, n, &text));
        // The length is the one stored in the BSTR, so text after a 0 unit is kept; a null BSTR
        // has length 0.
        const UINT length = SysStringLen(text);
        block.text.assign(text, text + length);
        SysFreeString(text);
    }
    // The text of the block ends at its first 0 unit.
    std::replace(block.text.begin(), block.text.end(), u'\0', u' ');

    ComPtr<ITextRange> runs;
    // Each step yields the position where a run of equal formatting begins, and the format of that
    // one character stands for the run. Keys count from the start of the copied text: position 12
    // in a selection starting at 10 is stored under 2.
    Check(m_format->GetRuns(start, n, -1, runs.ReleaseAndGetAddressOf()));
    for (;;)
    {
        LONG position = 0, fetched = 0;
        Check(runs->Next(1, &position, &fetched));
        if (fetched != 1)
            break;
        auto record = Header<96>(CharFormatSize);
        Check(m_text->GetRangeFormat(position, 1, record.data()));
        block.runs[position - start] = record;
    }

    if (auto layout = m_text.As<ITextLayout>())
    {
        // The first record is stored under 0 even if the selection begins inside a paragraph; each
        // later one is stored under the index of its '\r'. The text "ab\rcd" gives the keys 0 and
        // 2. The loop starts at 1 because 0 is already taken.
        auto first = Header<16>(ParaFormatSize);
        Check(layout->GetParaFormat(start, 1, first.data()));
        block.paragraphs[0] = first;
        for (LONG i = 1; i < LONG(block.text.size()); ++i)
            if (block.text[size_t(i)] == u'\r')
            {
                auto record = Header<16>(ParaFormatSize);
                Check(layout->GetParaFormat(start + i, 1, record.data()));
                block.paragraphs[i] = record;
            }
    }

    const std::vector<std::uint8_t> bytes = WriteTextImageBlock(block);
    // Unicode text travels as text/plain, which needs no terminating 0 unit.
    const QByteArray unicode(reinterpret_cast<const char*>(block.text.data()), int(block.text.size() * 2));
    SetClipboardData(
        {{TextImageFormat(), QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))},
         {CF_UNICODETEXT, unicode}});
}

void CJvxTextImageCtrl::Paste()
{
    if (!m_text)
        return;
    TextImageBlock block;
    // The private block is preferred. If it is there but cannot be read, nothing is pasted; the
    // Unicode text is not tried instead.
    if (IsClipboardFormatAvailable(TextImageFormat()))
    {
        const QByteArray bytes = GetClipboardData(TextImageFormat());
        auto read = ReadTextImageBlock(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       size_t(bytes.size()));
        if (read)
            block = std::move(*read);
    }
    else if (IsClipboardFormatAvailable(CF_UNICODETEXT))
    {
        const QString text = GetClipboardText();
        block.text = text.toStdU16String();
        // Plain text ends at its first 0 unit, as the private block does.
        if (const size_t zero = block.text.find(u'\0'); zero != std::u16string::npos)
            block.text.resize(zero);
    }
    // This check comes before the deletion below, so a paste with nothing to insert leaves the
    // selected text alone.
    if (block.text.empty() || !m_format)
        return;

    LONG s = 0, e = 0;
    Check(m_text->GetSelStart(&s));
    Check(m_text->GetSelEnd(&e));
    // The lower end is where the text goes, whichever way the selection was made.
    const LONG q = std::min(s, e);
    if (s != e)
        Check(m_text->DeleteRange(q, std::abs(e - s)));
    m_editor.ResetCaret(0);
    // InsertText takes no position, so the caret has to be placed first.
    Check(m_text->SetCaret(q));
    Check(m_text->InsertText(block.text.data(), LONG(block.text.size())));
    // Formats can be set only once the characters exist. The key finds the record in the block,
    // while start and count are positions in the element.
    for (const TextImageFormatRange& range : TextImageRunRanges(block, q))
        Check(m_text->SetRangeFormat(range.start, range.count, block.runs.at(range.key).data()));
    if (auto layout = m_text.As<ITextLayout>())
        for (const TextImageFormatRange& range : TextImageParagraphRanges(block, q))
            Check(layout->SetParaFormat(range.start, range.count, block.paragraphs.at(range.key).data()));
    // The engine's caret after the insertion is taken for both ends, which leaves nothing
    // selected. These calls bypass the editor, so the signal is emitted here.
    LONG c = 0;
    Check(m_text->GetCaret(&c));
    Check(m_text->SetSelStart(c));
    Check(m_text->SetSelEnd(c));
    EmitSelChanged(c, c, c);
}
