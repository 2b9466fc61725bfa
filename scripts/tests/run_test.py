#!/usr/bin/env python3
"""Tests of scripts/run.sh over a small stand-in project: it stops at once without a display,
builds the program's target and nothing else, and keeps the program's settings from one run to
the next; with --designer it builds and starts Designer alone."""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.dirname(HERE)

# A project with the program's target and a target that fails to build: run.sh must build the
# first alone. The "program" records what it was started with and adds a setting of its own.
CMAKE = """cmake_minimum_required(VERSION 3.16)
project(standin NONE)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/plenwick/app/Plenwick
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/plenwick/app
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/program.sh ${CMAKE_BINARY_DIR}/plenwick/app/Plenwick
    DEPENDS ${CMAKE_SOURCE_DIR}/program.sh)
add_custom_target(Plenwick ALL DEPENDS ${CMAKE_BINARY_DIR}/plenwick/app/Plenwick)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/designer/Designer
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/designer
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/designer.sh ${CMAKE_BINARY_DIR}/designer/Designer
    DEPENDS ${CMAKE_SOURCE_DIR}/designer.sh)
add_custom_target(Designer ALL DEPENDS ${CMAKE_BINARY_DIR}/designer/Designer)
add_custom_target(everything_else ALL COMMAND false)
"""

PROGRAM = """#!/usr/bin/env bash
{ echo "args=$*"; echo "config=${XDG_CONFIG_HOME:-}"; echo "runtime=${XDG_RUNTIME_DIR:-unset}";
  echo "platform=${QT_QPA_PLATFORM:-unset}"; } >>"$RUN_TEST_LOG"
echo "Recent=run$(grep -c '^args=' "$RUN_TEST_LOG")" >>"$XDG_CONFIG_HOME/Corvane/Plenwick.conf"
exit 3
"""

DESIGNER = """#!/usr/bin/env bash
echo "designer args=$*" >>"$RUN_TEST_LOG"
exit 4
"""


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.root = os.path.join(self.tmp, "clone")
        os.makedirs(os.path.join(self.root, ".ci"))
        shutil.copytree(SCRIPTS, os.path.join(self.root, "scripts"), ignore=shutil.ignore_patterns("tests"))
        with open(os.path.join(self.root, ".ci", "install-deps"), "w") as f:
            f.write("#!/usr/bin/env bash\nexit 0\n")
        with open(os.path.join(self.root, "CMakeLists.txt"), "w") as f:
            f.write(CMAKE)
        with open(os.path.join(self.root, "program.sh"), "w") as f:
            f.write(PROGRAM)
        os.chmod(os.path.join(self.root, "program.sh"), 0o755)
        with open(os.path.join(self.root, "designer.sh"), "w") as f:
            f.write(DESIGNER)
        os.chmod(os.path.join(self.root, "designer.sh"), 0o755)
        self.home = os.path.join(self.tmp, "home")
        self.scratch = os.path.join(self.tmp, "scratch")
        os.makedirs(self.home)
        os.makedirs(self.scratch)
        self.log = os.path.join(self.tmp, "program.log")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_script(self, display, *args):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME")}
        env.update(HOME=self.home, TMPDIR=self.scratch, RUN_TEST_LOG=self.log,
                   CCACHE_DIR=os.path.join(self.tmp, "ccache"), XDG_RUNTIME_DIR="/run/user/test-runtime")
        if display:
            env["DISPLAY"] = display
        return subprocess.run(["bash", os.path.join(self.root, "scripts", "run.sh"), *args], env=env,
                              capture_output=True, text=True, timeout=120)

    def profile(self):
        with open(os.path.join(self.home, ".config", "Corvane", "Plenwick.conf")) as f:
            return f.read()

    def test_without_a_display_it_stops_at_once_and_builds_nothing(self):
        result = self.run_script(None)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("DISPLAY", result.stderr)
        self.assertIn("xvfb-run -a bash scripts/run.sh", result.stderr)
        self.assertNotIn("no Qt platform plugin", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "build")))
        self.assertFalse(os.path.exists(self.log))
        self.assertEqual(os.listdir(self.scratch), [])

    def test_it_builds_the_program_alone_and_its_settings_last(self):
        first = self.run_script(":99", "job one.zqb")
        self.assertEqual(first.returncode, 3, first.stdout + first.stderr)  # the program's own status
        profile = self.profile()
        self.assertIn("JobTypes=dword:00000001", profile)
        self.assertIn("Recent=run1", profile)
        mode = os.stat(os.path.join(self.home, ".config", "Corvane", "Plenwick.conf")).st_mode & 0o777
        self.assertEqual(mode & 0o077, 0, oct(mode))
        second = self.run_script(":99")
        self.assertEqual(second.returncode, 3, second.stdout + second.stderr)
        # The second run left the settings to the program: what it wrote the first time stays.
        profile = self.profile()
        self.assertIn("Recent=run1", profile)
        self.assertIn("Recent=run2", profile)
        self.assertEqual(profile.count("JobTypes"), 1)
        with open(self.log) as f:
            log = f.read().splitlines()
        config = os.path.join(self.home, ".config")
        self.assertEqual(log, ["args=job one.zqb", "config=" + config, "runtime=/run/user/test-runtime",
                               "platform=unset", "args=", "config=" + config,
                               "runtime=/run/user/test-runtime", "platform=unset"])
        # Each run's temporary folder is gone when the program has ended.
        self.assertEqual(os.listdir(self.scratch), [])

    def test_with_designer_it_builds_and_starts_designer_alone(self):
        result = self.run_script(":99", "--designer", "-x")
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)  # Designer's own status
        with open(self.log) as f:
            self.assertEqual(f.read().splitlines(), ["designer args=-x"])
        self.assertFalse(os.path.exists(os.path.join(self.root, "build", "plenwick", "app", "Plenwick")))
        # The main program's settings are not made for Designer.
        self.assertFalse(os.path.exists(os.path.join(self.home, ".config", "Corvane", "Plenwick.conf")))
        self.assertEqual(os.listdir(self.scratch), [])


if __name__ == "__main__":
    unittest.main()
