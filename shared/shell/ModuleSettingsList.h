// A program's central lists of its modules' settings: the routines that load every module's
// settings at start-up and save them at exit, each list run in its fixed order.
#pragma once

#include <functional>
#include <vector>

/// One call of a central list: the routine's name and the routine.
struct ModuleSettingsCall
{
    const char* name;
    std::function<void()> call;
};

/// Runs the calls in their order; nothing is caught (each module reports its own problems).
inline void RunModuleSettings(const std::vector<ModuleSettingsCall>& list)
{
    for (const ModuleSettingsCall& call : list)
        call.call();
}
