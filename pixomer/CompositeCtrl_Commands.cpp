/*
 * Answers the host's standard editing commands for the control. QueryStatus looks each command up
 * in a fixed table, reports it as supported and enables Delete alone, on the strength of
 * CanDeleteSelection. Exec applies that same test before DeleteSelection takes the selected
 * elements out of their enclosing layouts. Both entry points accept only the null command group
 * and run their work inside Guarded.
 */
#include "pixomer/CompositeCtrl.h"

#include "platform/com/ComError.h"
#include "platform/engine/IComposite.h"

#include <string_view>

namespace pixomer
{
namespace
{
struct Command
{
    ULONG id;
    std::u16string_view name;
    std::u16string_view status;
};

// Being listed makes a command supported, not enabled; QueryStatus adds the enabled flag for
// Delete only.
constexpr Command kCommands[] = {
    {OLECMDID_CUT, u"Cut", u"Cut selected image(s) to the clipboard"},
    {OLECMDID_COPY, u"Copy", u"Copy selected image(s) to the clipboard"},
    {OLECMDID_PASTE, u"Paste", u"Paste image(s) from the clipboard"},
    {OLECMDID_UNDO, u"Undo", u"Undo last change"},
    {OLECMDID_REDO, u"Redo", u"Redo last change"},
    {OLECMDID_SELECTALL, u"Select All", u"Select all images"},
    {OLECMDID_DELETE, u"Delete", u"Delete selected image(s)"},
};

const Command* FindCommand(ULONG id)
{
    for (const Command& c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

/// Fills the text record: at most the buffer less two characters when the text does not fit with
/// its terminating zero, and no text at all for a buffer below two characters.
void FillText(OLECMDTEXT& text, std::u16string_view value)
{
    if (text.cwBuf < 2)
    {
        text.cwActual = 0;
        if (text.cwBuf == 1)
            text.rgwz[0] = 0;
        return;
    }
    ULONG n = ULONG(value.size());
    // With room for 5 characters, "Delete" is cut to "Del" and its zero goes to index 3. With room
    // for 7 it fits whole. The reported length leaves out the zero.
    if (text.cwBuf <= n)
        n = text.cwBuf - 2;
    OLECHAR* out = text.rgwz;
    for (ULONG i = 0; i < n; ++i)
        out[i] = value[i];
    out[n] = 0;
    text.cwActual = n;
}
} // namespace

HRESULT CJvxImageCompositeCtrl::QueryStatus(const GUID* group, ULONG count, OLECMD* commands,
                                            OLECMDTEXT* text)
{
    if (group)
        return OLECMDERR_E_UNKNOWNGROUP;
    if (count && !commands)
        return E_POINTER;
    return Guarded(
        [&]
        {
            bool textDone = false;
            for (ULONG i = 0; i < count; ++i)
            {
                const Command* command = FindCommand(commands[i].cmdID);
                if (!command)
                {
                    // An unknown command does not use up the text record, which stays free for the
                    // first known one.
                    commands[i].cmdf = 0;
                    continue;
                }
                commands[i].cmdf = OLECMDF_SUPPORTED;
                if (command->id == OLECMDID_DELETE && CanDeleteSelection())
                    commands[i].cmdf |= OLECMDF_ENABLED;
                if (text && !textDone)
                {
                    textDone = true;
                    // A request for neither name nor status gets an empty text.
                    FillText(*text, text->cmdtextf == OLECMDTEXTF_NAME     ? command->name
                                    : text->cmdtextf == OLECMDTEXTF_STATUS ? command->status
                                                                           : std::u16string_view());
                }
            }
            return S_OK;
        });
}

HRESULT CJvxImageCompositeCtrl::Exec(const GUID* group, DWORD command, DWORD, VARIANT*, VARIANT*)
{
    if (group)
        return OLECMDERR_E_UNKNOWNGROUP;
    return Guarded(
        [&]
        {
            // Delete works only where it is enabled: the image as a whole cannot be deleted.
            if (command == OLECMDID_DELETE && CanDeleteSelection())
                DeleteSelection();
            return S_OK;
        });
}

// Item 0 of the view is the root, the image itself. While it is selected nothing can be deleted.
bool CJvxImageCompositeCtrl::CanDeleteSelection() const
{
    if (m_selection->GetCount() == 0)
        return false;
    return !(m_view && m_view->Count() > 0 && m_selection->Contains(m_view->Item(0)));
}

void CJvxImageCompositeCtrl::DeleteSelection()
{
    // Entries without an enclosing layout cannot be removed and are passed over, so the loop
    // ends whatever the selection holds.
    LONG i = 0;
    // Removing an entry moves the next one down to the same index, so `i` advances only past
    // entries that stay.
    while (i < Selection().GetCount())
    {
        ComPtr<IImageParseItem> item(Selection().GetAt(i, false));
        ComPtr<jvxImage::IComposite> layout = EnclosingLayout(item.Get());
        if (!layout)
        {
            ++i;
            continue;
        }
        // The element is fetched and its item deselected before the layout changes, because the
        // removal can bring a change notice that rebuilds the view and refreshes the selection.
        // `item` keeps its own reference meanwhile.
        ComPtr<IUnknown> element = ItemElement(item.Get());
        Selection().Remove(item.Get());
        // Looked up anew for each element, since earlier removals shift the indices behind them.
        const LONG index = IndexInLayout(layout.Get(), element.Get());
        if (index >= 0)
            ComCheck(layout->Remove(index));
    }
}
} // namespace pixomer
