#!/usr/bin/env python3
"""Tests of scripts/layers.py check: planted faults in a small tree fail it, the real tree passes."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), "layers.py")
REAL_ROOT = os.path.dirname(os.path.dirname(HERE))

DECLARATION = """
pw_layer(bottom "the bottom")
pw_folder(lib/base HOLDS "base things")
pw_folder(lib/other HOLDS "other things")
pw_layer(middle "the middle")
pw_folder(lib/mid HOLDS "middle things" DEPENDS lib/base)
pw_layer(top "the top")
pw_folder(lib/top HOLDS "top things" PRIVATE_DEPENDS lib/mid UI)
pw_layer(tiers "the suite's top folders")
pw_folder(platform/base HOLDS "platform things")
pw_folder(shared/common HOLDS "shared things" PRIVATE_DEPENDS platform/base)
pw_folder(plenwick/main HOLDS "program things" PRIVATE_DEPENDS shared/common)
pw_folder(designer HOLDS "designer things" PRIVATE_DEPENDS shared/common UI)
pw_folder(folidex/data HOLDS "viewer things" PRIVATE_DEPENDS shared/common)
pw_folder(pixomer HOLDS "module things" PRIVATE_DEPENDS shared/common UI)
"""

FILES = {
    "lib/base/Base.h": "#pragma once\n#include <vector>\n",
    "lib/base/BaseInternal.h": "#pragma once\n",
    "lib/base/Base.cpp": '#include "lib/base/Base.h"\n#include "lib/base/BaseInternal.h"\n',
    "lib/base/tests/BaseTest.cpp": '#include "lib/base/BaseInternal.h"\n',
    "lib/other/Other.h": "#pragma once\n",
    "lib/mid/Mid.h": '#pragma once\n#include "lib/base/Base.h"\n',
    "lib/mid/Mid.cpp": '#include "lib/mid/Mid.h"\n',
    "lib/mid/tests/MidTest.cpp": '#include "lib/mid/Mid.h"\n#include "lib/base/Base.h"\n',
    "lib/top/Top.h": "#pragma once\nclass QWidget;\n",
    "lib/base/CMakeLists.txt": "pw_library(lib_base SOURCES Base.cpp)\n",
    "lib/base/BaseLogInternal.h": '#pragma once\nPW_DEBUG_AREA(kBaseLog, "lib.base");\n',
    "lib/top/TopLogInternal.h": '#pragma once\n#include <QLoggingCategory>\ninline const QLoggingCategory& TopLog()\n'
                                '{\n    static const QLoggingCategory category("lib.top", QtInfoMsg);\n    return category;\n}\n',
    "lib/top/Top.cpp": '#include "lib/top/Top.h"\n#include "lib/mid/Mid.h"\n#include <QWidget>\n',
    "folidex/data/Viewer.cpp": '#include <wx/frame.h>\n#include "shared/common/Common.h"\n',
    "designer/Designer.cpp": '#include <QWidget>\n#include "shared/common/Common.h"\n',
    "pixomer/Module.cpp": '#include <QImage>\n#include "shared/common/Common.h"\n',
    "platform/base/Plat.h": "#pragma once\n",
    "shared/common/Common.h": "#pragma once\n",
    "shared/common/Common.cpp": '#include "shared/common/Common.h"\n#include "platform/base/Plat.h"\n',
    "shared/common/CommonInternal.h": "#pragma once\n",
    "shared/common/tests/CommonTest.cpp": '#include "shared/common/Common.h"\n#include "../CommonInternal.h"\n',
    "plenwick/main/Main.h": "#pragma once\n",
    "plenwick/main/Main.cpp": '#include "Main.h"\n#include "shared/common/Common.h"\n',
    "README.md": "# tree\n\n<!-- layers: made by scripts/layers.py readme from cmake/Layers.cmake -->\n"
                 "<!-- end of layers -->\n",
}

# (what is planted, file, text appended to it or None to replace the declaration, expected message)
FAULTS = [
    ("include of a library that is not a dependency", "lib/mid/Mid.cpp", '#include "lib/other/Other.h"\n',
     "lib/other is not a declared dependency"),
    ("include of a library above", "lib/base/Base.cpp", '#include "lib/mid/Mid.h"\n',
     "lib/mid is not a declared dependency"),
    ("internal header of another library", "lib/mid/Mid.cpp", '#include "lib/base/BaseInternal.h"\n',
     "lib/base/BaseInternal.h is internal to lib/base"),
    ("Qt Gui outside a UI library", "lib/mid/Mid.cpp", "#include <QImage>\n", "Qt Gui or Widgets"),
    ("Qt Widgets by module path", "lib/base/Base.h", "#include <QtWidgets/QDialog>\n", "Qt Gui or Widgets"),
    ("wxWidgets outside folidex", "lib/other/Other.h", "#include <wx/string.h>\n", "wxWidgets"),
    ("test including an undeclared library", "lib/mid/tests/MidTest.cpp", '#include "lib/other/Other.h"\n',
     "TEST_DEPENDS"),
    ("header including a private dependency", "lib/top/Top.h", '#include "lib/mid/Mid.h"\n',
     "declare lib/mid in DEPENDS"),
    ("folder in no declared library", "lib/mid/Mid.cpp", '#include "lib/stray/Stray.h"\n',
     "in no folder declared"),
    ("public dependency that no header needs", "cmake/Layers.cmake",
     DECLARATION.replace("pw_folder(lib/top HOLDS \"top things\" PRIVATE_DEPENDS", "pw_folder(lib/top HOLDS \"top things\" DEPENDS"),
     "no header of lib/top includes lib/mid"),
    ("dependency on a folder declared below", "cmake/Layers.cmake",
     DECLARATION.replace('pw_folder(lib/mid HOLDS "middle things" DEPENDS lib/base)',
                         'pw_folder(lib/mid HOLDS "middle things" DEPENDS lib/base lib/top)'),
     "not declared above it"),
    ("project header in angle brackets", "lib/base/Base.cpp", "#include <lib/mid/Mid.h>\n",
     "lib/mid is not a declared dependency"),
    ("relative include of another library", "lib/base/Base.cpp", '#include "../mid/Mid.h"\n',
     "lib/mid is not a declared dependency"),
    ("relative include of another library's internal header", "lib/mid/Mid.cpp",
     '#include "../base/BaseInternal.h"\n', "lib/base/BaseInternal.h is internal to lib/base"),
    ("relative include out of the tree", "lib/base/Base.cpp", '#include "../../../outside.h"\n',
     "points outside the source tree"),
    ("shared including the main program", "shared/common/Common.cpp", '#include "plenwick/main/Main.h"\n',
     "stands below it"),
    ("shared's tests including the main program", "shared/common/tests/CommonTest.cpp",
     '#include "plenwick/main/Main.h"\n', "stands below it"),
    ("shared including the main program in angle brackets", "shared/common/Common.h",
     "#include <plenwick/main/Main.h>\n", "stands below it"),
    ("shared including the main program by a relative path", "shared/common/Common.cpp",
     '#include "../../plenwick/main/Main.h"\n', "stands below it"),
    ("platform including shared", "platform/base/Plat.h", '#include "shared/common/Common.h"\n',
     "stands below it"),
    ("platform including the main program", "platform/base/Plat.h", '#include "plenwick/main/Main.h"\n',
     "stands below it"),
    ("shared declaring a dependency on the main program", "cmake/Layers.cmake",
     DECLARATION.replace('pw_folder(shared/common HOLDS "shared things" PRIVATE_DEPENDS platform/base)',
                         'pw_folder(shared/common HOLDS "shared things" PRIVATE_DEPENDS platform/base '
                         'TEST_DEPENDS plenwick/main)'),
     "shared/ stands below plenwick/"),
    ("library without its logging category", "lib/other/CMakeLists.txt", "pw_library(lib_other SOURCES Other.cpp)\n",
     'lib/other: the library has no logging category "lib.other"'),
    ("logging category named after another folder", "lib/mid/MidLogInternal.h",
     '#pragma once\nPW_LOGGING_CATEGORY(MidLog, "lib.base")\n', 'is not named after its folder ("lib.mid")'),
    ("wxWidgets in the designer", "designer/Designer.cpp", "#include <wx/window.h>\n", "used only in folidex/"),
    ("wxWidgets in the main program", "plenwick/main/Main.cpp", "#include <wx/app.h>\n", "used only in folidex/"),
    ("Qt Widgets in the viewer", "folidex/data/Viewer.cpp", "#include <QWidget>\n", "Qt Widgets"),
    ("Qt Widgets in the viewer by module path", "folidex/data/Viewer.cpp", "#include <QtWidgets/QApplication>\n",
     "Qt Widgets"),
    ("Qt Widgets in the module, declared UI", "pixomer/Module.cpp", "#include <QDialog>\n", "Qt Widgets"),
    ("Qt Core under platform", "platform/base/Plat.h", "#include <QLoggingCategory>\n", "which platform/ does not use"),
    ("Qt Core under platform by module path", "platform/base/Plat.h", "#include <QtCore/qglobal.h>\n",
     "which platform/ does not use"),
    ("Qt module header under platform", "platform/base/Plat.h", "#include <QtCore>\n", "which platform/ does not use"),
    ("Qt file header under platform", "platform/base/Plat.h", "#include <qstring.h>\n", "which platform/ does not use"),
    ("Qt in a test under platform", "platform/base/tests/PlatTest.cpp", "#include <QString>\n",
     "which platform/ does not use"),
    ("the designer including the main program", "designer/Designer.cpp", '#include "plenwick/main/Main.h"\n',
     "another program's folder"),
    ("the viewer including the main program", "folidex/data/Viewer.cpp", '#include "plenwick/main/Main.h"\n',
     "another program's folder"),
    ("the module including the main program in angle brackets", "pixomer/Module.cpp",
     "#include <plenwick/main/Main.h>\n", "another program's folder"),
    ("the module including the main program by a relative path", "pixomer/Module.cpp",
     '#include "../plenwick/main/Main.h"\n', "another program's folder"),
    ("the main program including the viewer", "plenwick/main/Main.cpp", '#include "folidex/data/Viewer.h"\n',
     "another program's folder"),
    ("the designer declaring a dependency on the main program", "cmake/Layers.cmake",
     DECLARATION.replace('pw_folder(designer HOLDS "designer things" PRIVATE_DEPENDS shared/common UI)',
                         'pw_folder(designer HOLDS "designer things" PRIVATE_DEPENDS shared/common plenwick/main UI)'),
     "uses no other program's"),
    ("layer table out of date", "README.md", "x", None),
]


def run(command, root):
    return subprocess.run([sys.executable, SCRIPT, command, "--root", root], capture_output=True, text=True)


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="layers-test-")
        self.addCleanup(shutil.rmtree, self.tmp)

    def make_tree(self, name):
        root = os.path.join(self.tmp, name)
        write(root, "cmake/Layers.cmake", DECLARATION)
        for path, text in FILES.items():
            write(root, path, text)
        write(root, "lib/stray/Stray.h", "#pragma once\n")
        write(root, "folidex/data/Viewer.h", "#pragma once\n")
        self.assertEqual(run("readme", root).returncode, 0)
        return root

    def test_the_clean_tree_passes(self):
        result = run("check", self.make_tree("clean"))
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_each_planted_fault_fails_the_check(self):
        for index, (what, path, text, expected) in enumerate(FAULTS):
            with self.subTest(what):
                root = self.make_tree(f"case{index}")
                if path == "cmake/Layers.cmake":
                    write(root, path, text)
                    run("readme", root)
                elif path == "README.md":
                    with open(os.path.join(root, path), encoding="utf-8") as f:
                        readme = f.read()
                    write(root, path, readme.replace("base things", "base thing"))
                else:
                    write(root, path, text, append=True)
                result = run("check", root)
                self.assertNotEqual(result.returncode, 0, what)
                self.assertIn(expected or "layer table is not current", result.stderr)

    def test_the_real_tree_passes(self):
        result = run("check", REAL_ROOT)
        self.assertEqual(result.returncode, 0, result.stderr)


def write(root, path, text, append=False):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "a" if append else "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    unittest.main()
