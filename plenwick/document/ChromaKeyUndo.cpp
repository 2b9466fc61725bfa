// The undo history of chroma-key changes.
#include "plenwick/document/ChromaKeyUndo.h"

#include <stdexcept>

class ChromaKeyUndo::ReplayScope
{
public:
    explicit ReplayScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ReplayScope() { m_flag = false; }
    ReplayScope(const ReplayScope&) = delete;
    ReplayScope& operator=(const ReplayScope&) = delete;

private:
    bool& m_flag;
};

void ChromaKeyUndo::Clear()
{
    for (auto& step : m_steps)
        step.clear();
    m_oldest = m_current = m_end = 0;
    m_replaying = false;
}

void ChromaKeyUndo::Record(const ObjectID& id, const ChromaKey& before, const ChromaKey& after)
{
    auto& step = m_steps[static_cast<size_t>(m_current)];
    if (m_current != m_end)
    {
        m_end = m_current;
        step.clear();
    }
    if (step.size() >= step.max_size())
        throw std::length_error("list<T> too long");
    step.push_back(ChromaKeyUndoEntry{id, 0, before, after});
}

void ChromaKeyUndo::NewStep()
{
    // An empty step has nothing to close. A step that has been undone holds the entries that
    // Redo applies, not new ones: closing it would mark it done while its changes stay
    // undone, and Redo would be lost.
    if (m_steps[static_cast<size_t>(m_current)].empty() || m_current != m_end)
        return;
    m_current = (m_current + 1) % kStepCount;
    if (m_current == m_oldest)
        m_oldest = (m_oldest + 1) % kStepCount;
    m_end = m_current;
    m_steps[static_cast<size_t>(m_current)].clear();
}

void ChromaKeyUndo::Undo(const Apply& apply)
{
    if (m_current == m_oldest)
        return;
    m_current = (m_current + kStepCount - 1) % kStepCount;
    const auto& step = m_steps[static_cast<size_t>(m_current)];
    ReplayScope replay(m_replaying);
    for (auto it = step.rbegin(); it != step.rend(); ++it)
    {
        if (it->kind == 0)
            apply(it->id, it->before);
    }
}

void ChromaKeyUndo::Redo(const Apply& apply)
{
    if (m_current == m_end)
        return;
    const auto& step = m_steps[static_cast<size_t>(m_current)];
    {
        ReplayScope replay(m_replaying);
        for (const auto& entry : step)
        {
            if (entry.kind == 0)
                apply(entry.id, entry.after);
        }
    }
    m_current = (m_current + 1) % kStepCount;
}
