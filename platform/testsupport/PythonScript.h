// Runs Python scripts for the tests that check our files with independent readers, such as the
// compound-file reader python3-olefile. Needs no Qt, so that the lowest layers' tests use it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport
{
/// What a script run gave: its exit status (-1 when it did not end by itself: it could not be
/// started, was killed or ran out of time), what it wrote to stdout and to stderr, and, when
/// it could not run at all, why.
struct ScriptRun
{
    int exitStatus = -1;
    std::string out;
    std::string err;
    std::string failure;
};

/// The interpreter the scripts run under: Debian's own, where its python3-olefile package is.
inline constexpr const char* kPython = "/usr/bin/python3";

/// Runs `python -c script args...` without a shell, waiting at most `timeoutSeconds`.
ScriptRun RunPythonScript(const std::string& script, const std::vector<std::string>& args,
                          int timeoutSeconds = 60, const std::string& python = kPython);

/// Why a script that imports `module` cannot run under `python` here ("" when it can): no
/// interpreter, or an interpreter without the module. Asked once per interpreter and module.
std::string PythonModuleMissing(const std::string& module, const std::string& python = kPython);
} // namespace testsupport

/// Skips the running test, with the reason, when the olefile reader cannot run here.
#define SKIP_WITHOUT_OLEFILE()                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        if (const std::string missing = ::testsupport::PythonModuleMissing("olefile"); !missing.empty())     \
            GTEST_SKIP() << missing;                                                                         \
    } while (false)
