/*
 * Keeps layout snapshots in a fixed ring and rebuilds the live layout from them. Three indices
 * steer it: undo and redo move m_current between m_oldest and m_newest, and recording advances it
 * and makes it the newest. Reset must come first, because the other operations do nothing while
 * the ring is empty. Copies are made on the way in and again on the way out, so the live layout
 * and the ring never hold the same element objects.
 */
#include "shared/design/editor/DesignUndo.h"

#include "shared/design/editor/ElementCopy.h"

#include "platform/com/ComError.h"
#include "platform/engine/Composite.h"

void CDesignUndo::Reset(jvxImage::IComposite* layout)
{
    // Replacing all steps also releases the copies held by an earlier history.
    m_steps.assign(kCapacity, Step{});
    m_oldest = m_newest = m_current = 0;
    Store(layout);
}

void CDesignUndo::Store(jvxImage::IComposite* layout)
{
    if (m_steps.empty())
        return;
    if (!layout)
        _com_issue_error(E_POINTER);
    Step& step = m_steps[static_cast<size_t>(m_current)];
    LayoutSize size;
    ComCheck(layout->GetSize(&size));
    // The step holds its own elements, frames and effect lists; the pictures they show are
    // shared with the layout, so that a step costs nothing in proportion to them.
    ComPtr<jvxImage::Composite> copy = MakeCom<jvxImage::Composite>();
    ComCheck(copy->SetSize(&size));
    LONG count = 0;
    ComCheck(layout->GetCount(&count));
    for (LONG i = 0; i < count; ++i)
    {
        jvxImage::TJvxFrame frame;
        ComCheck(layout->GetItemFrame(i, &frame));
        ComPtr<jvxImage::IEffects> effects;
        ComCheck(layout->GetItemEffects(i, effects.ReleaseAndGetAddressOf()));
        InsertElement(copy.Get(), CopyElementSharingPicture(ItemOf(layout, i).Get()).Get(), frame,
                      effects.Get());
    }
    // The slot is changed only after the whole copy has succeeded, so a failure above leaves its
    // old content in place.
    step.size = size;
    step.copy = ComPtr<jvxImage::IComposite>(copy.Get());
    step.selection.clear();
}

// Called after a change, with the layout as it now is. After Reset and 31 calls the steps fill
// slots 0 to 31; the next call wraps to slot 0 and moves m_oldest to 1, so at most 31 undos are
// possible.
void CDesignUndo::Record(jvxImage::IComposite* layout)
{
    if (m_steps.empty())
        return;
    // At the newest step the range grows by one slot. After an undo it does not, since the next
    // slot already lies inside the range.
    if (m_current == m_newest)
        m_newest = Next(m_newest);
    m_current = Next(m_current);
    if (m_current == m_oldest)
        m_oldest = Next(m_oldest);
    for (int i = m_current; i != m_newest; i = Next(i))
    {
        m_steps[static_cast<size_t>(i)].copy.Reset();
        m_steps[static_cast<size_t>(i)].selection.clear();
    }
    // Ends the range at the new step, which is what makes CanRedo false.
    m_newest = m_current;
    Store(layout);
}

void CDesignUndo::StoreSelection(const std::vector<LONG>& selection)
{
    // Must follow Store or Record for the same step, because storing clears the selection.
    if (!m_steps.empty())
        m_steps[static_cast<size_t>(m_current)].selection = selection;
}

void CDesignUndo::Restore(jvxImage::IComposite* live)
{
    if (m_steps.empty())
        return;
    if (!live)
        _com_issue_error(E_POINTER);
    const Step& step = m_steps[static_cast<size_t>(m_current)];
    LONG count = 0;
    ComCheck(live->GetCount(&count));
    // Removing from the end keeps the remaining indices valid.
    for (LONG i = count - 1; i >= 0; --i)
        ComCheck(live->Remove(i));
    // A step without a copy leaves the live layout empty, with only its size set.
    if (step.copy)
    {
        LONG stored = 0;
        ComCheck(step.copy->GetCount(&stored));
        for (LONG i = 0; i < stored; ++i)
        {
            jvxImage::TJvxFrame frame;
            ComCheck(step.copy->GetItemFrame(i, &frame));
            ComPtr<jvxImage::IEffects> effects;
            ComCheck(step.copy->GetItemEffects(i, effects.ReleaseAndGetAddressOf()));
            InsertElement(live, CopyElementSharingPicture(ItemOf(step.copy.Get(), i).Get()).Get(), frame,
                          effects.Get());
        }
    }
    ComCheck(live->SetSize(&step.size));
}

bool CDesignUndo::Undo(jvxImage::IComposite* live)
{
    if (!CanUndo())
        return false;
    // The index moves before Restore, which reads the current step; afterwards CurrentSelection
    // returns the selection belonging to the restored layout.
    m_current = Previous(m_current);
    Restore(live);
    return true;
}

bool CDesignUndo::Redo(jvxImage::IComposite* live)
{
    if (!CanRedo())
        return false;
    m_current = Next(m_current);
    Restore(live);
    return true;
}

std::vector<LONG> CDesignUndo::CurrentSelection() const
{
    if (m_steps.empty())
        return {};
    return m_steps[static_cast<size_t>(m_current)].selection;
}
