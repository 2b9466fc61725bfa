// FlagScope: a flag raised for as long as a scope lives and lowered when it ends, also through an
// exception (a window's own changes, say, which its event handlers pass over).
#pragma once

class FlagScope
{
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};
