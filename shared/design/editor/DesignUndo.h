// CDesignUndo: the undo ring of the design view. Each step holds a copy of the shown layout
// (its own elements, frames and effect lists, sharing the pictures, which are never changed in
// place) with its size and the selection of that step (element indices); the ring keeps 32
// steps, the oldest dropped once all are in use.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IComposite.h"

#include <vector>

class CDesignUndo
{
public:
    static constexpr int kCapacity = 32;

    /// Starts a new history on the layout: 32 empty steps, all indices 0, the layout stored in
    /// step 0 with an empty selection.
    void Reset(jvxImage::IComposite* layout);
    /// Stores the layout into the current step (its selection cleared).
    void Store(jvxImage::IComposite* layout);
    /// A new step after the current one (the steps that could have been redone are dropped).
    /// Nothing before the first Reset.
    void Record(jvxImage::IComposite* layout);
    void StoreSelection(const std::vector<LONG>& selection);
    /// Makes the live layout what the current step holds, with independent copies of its
    /// elements, so that later edits of the live layout leave the history as it was.
    void Restore(jvxImage::IComposite* live);

    bool CanUndo() const { return !m_steps.empty() && m_current != m_oldest; }
    bool CanRedo() const { return !m_steps.empty() && m_current != m_newest; }
    /// One step back or forward and Restore; false when there was none.
    bool Undo(jvxImage::IComposite* live);
    bool Redo(jvxImage::IComposite* live);
    /// The selection of the current step (empty before the first Reset).
    std::vector<LONG> CurrentSelection() const;

    int Oldest() const { return m_oldest; }
    int Newest() const { return m_newest; }
    int Current() const { return m_current; }
    bool HasSteps() const { return !m_steps.empty(); }

private:
    struct Step
    {
        LayoutSize size;
        ComPtr<jvxImage::IComposite> copy;
        std::vector<LONG> selection;
    };
    int Next(int i) const { return (i + 1) % kCapacity; }
    int Previous(int i) const { return (i + kCapacity - 1) % kCapacity; }

    std::vector<Step> m_steps;
    int m_oldest = 0;
    int m_newest = 0;
    int m_current = 0;
};
