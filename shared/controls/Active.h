// CActive: the mix-in of the views and bars that a mode frame switches on and off as its mode is
// shown and hidden; the frame sets the flag, and a class that must react overrides SetActive.
#pragma once

class CActive
{
public:
    virtual ~CActive() = default;

    /// Called by the frame when its mode is shown (true) or hidden (false); by default it only
    /// records the state.
    virtual void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }

protected:
    void SetActiveFlag(bool active) { m_active = active; }

private:
    bool m_active = false;
};
