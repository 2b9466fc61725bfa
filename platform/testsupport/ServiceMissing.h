// The end of a test that needs a service of the test run (a server that scripts/services.sh
// starts: CUPS, tftpd-hpa, ...) and finds none: skipped with its note on a developer's machine,
// a failure under CI (CI=true), where every service must run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testsupport
{
/// Whether the run is the CI's (CI=true).
inline bool UnderCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}
} // namespace testsupport

/// Ends the running test for want of the service `note` names.
#define PW_SERVICE_MISSING(note)                                                                             \
    do                                                                                                       \
    {                                                                                                        \
        if (::testsupport::UnderCi())                                                                        \
            FAIL() << note << " (every service runs under CI)";                                              \
        GTEST_SKIP() << note;                                                                                \
    } while (false)
