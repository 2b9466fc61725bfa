// The document's undo history of chroma-key changes: a ring of 16 steps, one always open.
#pragma once

#include "plenwick/document/ObjectID.h"
#include "shared/imaging/ChromaKey.h"

#include <array>
#include <functional>
#include <list>

/// One change: the image, its kind (0, a chroma-key change, the only kind) and its settings
/// before and after.
struct ChromaKeyUndoEntry
{
    ObjectID id;
    int kind = 0;
    ChromaKey before;
    ChromaKey after;
};

/// A ring of 16 steps with three positions into it: oldest (the first step that can be undone),
/// current (the open step that new entries go into) and end (the step after the last one that
/// can be redone). Since one step is always open, at most 15 steps can be undone.
class ChromaKeyUndo
{
public:
    static constexpr int kStepCount = 16;
    using Apply = std::function<void(const ObjectID& id, const ChromaKey& settings)>;

    /// Empties every step and puts the three positions at 0 (new document, close, new, open).
    void Clear();
    /// Appends a change to the open step. When steps have been undone they are dropped first
    /// (they can no longer be redone). A step longer than a list can hold throws
    /// std::length_error.
    void Record(const ObjectID& id, const ChromaKey& before, const ChromaKey& after);
    /// Closes the open step: nothing when it is empty or when it is an undone step waiting to
    /// be redone; otherwise the next step is opened (emptied), dropping the oldest step when
    /// the ring is full.
    void NewStep();
    bool CanUndo() const { return m_current != m_oldest; }
    bool CanRedo() const { return m_current != m_end; }
    /// Steps back one step and applies its entries' old settings, last entry first, with the
    /// replaying flag set; nothing when there is nothing to undo.
    void Undo(const Apply& apply);
    /// Applies the current step's new settings, first entry first, with the replaying flag
    /// set, then steps forward; nothing when there is nothing to redo.
    void Redo(const Apply& apply);
    /// True while Undo or Redo apply entries: changes made then are not recorded.
    bool IsReplaying() const { return m_replaying; }

    int Oldest() const { return m_oldest; }
    int Current() const { return m_current; }
    int End() const { return m_end; }
    /// The entries of the open step.
    const std::list<ChromaKeyUndoEntry>& CurrentStep() const
    {
        return m_steps[static_cast<size_t>(m_current)];
    }

private:
    // Clears the replaying flag on every exit, exceptions included.
    class ReplayScope;

    std::array<std::list<ChromaKeyUndoEntry>, kStepCount> m_steps;
    int m_oldest = 0;
    int m_current = 0;
    int m_end = 0;
    bool m_replaying = false;
};
