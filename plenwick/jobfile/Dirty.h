// CDirty: the modified flag of a job, set by every change and cleared by save and close.
#pragma once

class CDirty
{
public:
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty = true) { m_dirty = dirty; }

private:
    bool m_dirty = false;
};
