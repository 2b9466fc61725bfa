// The script runner: exit status and both output streams, large outputs on both at once, and
// the answers when the interpreter or a module is missing or a script runs out of time.
#include "platform/testsupport/PythonScript.h"

#include <gtest/gtest.h>

using testsupport::PythonModuleMissing;
using testsupport::RunPythonScript;
using testsupport::ScriptRun;

namespace
{
// Every Python can import sys, so a missing answer here means that the interpreter itself cannot
// run, and the tests are skipped.
class PythonScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string missing = PythonModuleMissing("sys"); !missing.empty())
            GTEST_SKIP() << missing;
    }
};
} // namespace

TEST_F(PythonScriptTest, GivesTheExitStatusAndBothStreamsWithTheArgumentsAsGiven)
{
    // A shell would split the first argument, stumble over the lone quote and expand $HOME; the
    // printed list shows each one arriving whole.
    const ScriptRun run = RunPythonScript(
        "import sys\nprint(sys.argv[1:])\nsys.stderr.write('warned')\nsys.exit(3)", {"a b", "it's", "$HOME"});
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.out, "['a b', \"it's\", '$HOME']\n");
    EXPECT_EQ(run.err, "warned");
    EXPECT_EQ(run.failure, "");
}

TEST_F(PythonScriptTest, ReadsLargeOutputsOnBothStreamsToTheEnd)
{
    // Each stream gets about 1 MB, far more than a Linux pipe holds by default, so a reader that
    // emptied one stream before touching the other would leave the script blocked.
    const ScriptRun run = RunPythonScript(
        "import sys\nfor i in range(20000):\n    print('o' * 50)\n    sys.stderr.write('e' * 51 + '\\n')",
        {});
    EXPECT_EQ(run.exitStatus, 0);
    // A line is 50 letters and print's newline, 51 bytes; on stderr it is 51 letters and the
    // written newline, 52.
    EXPECT_EQ(run.out.size(), 20000u * 51u);
    EXPECT_EQ(run.err.size(), 20000u * 52u);
}

TEST_F(PythonScriptTest, AScriptOutOfTimeIsEndedAndSaysSo)
{
    // The flush puts the line into the pipe before the sleep; text still in Python's buffer would
    // be lost with the kill.
    const ScriptRun run = RunPythonScript("import time\nprint('started', flush=True)\ntime.sleep(60)", {}, 1);
    EXPECT_EQ(run.exitStatus, -1);
    EXPECT_EQ(run.out, "started\n");
    EXPECT_NE(run.failure.find("did not finish within 1 seconds"), std::string::npos) << run.failure;
}

TEST_F(PythonScriptTest, AMissingInterpreterOrModuleIsNamed)
{
    const ScriptRun run = RunPythonScript("print(1)", {}, 10, "/nonexistent/python3");
    EXPECT_EQ(run.exitStatus, -1);
    EXPECT_NE(run.failure.find("/nonexistent/python3 cannot be started"), std::string::npos) << run.failure;
    EXPECT_EQ(PythonModuleMissing("sys", "/nonexistent/python3"), "/nonexistent/python3 is not installed");
    const std::string missing = PythonModuleMissing("no_such_module_here");
    EXPECT_NE(missing.find("has no module no_such_module_here"), std::string::npos) << missing;
    // SetUp has already asked this, so the answer comes from the map; the other interpreter's
    // answer for sys is kept under its own key.
    EXPECT_EQ(PythonModuleMissing("sys"), "");
}
