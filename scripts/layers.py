#!/usr/bin/env python3
"""The layers of cmake/Layers.cmake, for the scripts.

  layers.py check [--root DIR]        fails on an include that the declaration does not allow, on
                                      a library without its logging category and on a README
                                      layer table that is not current
  layers.py readme [--root DIR]       rewrites the README's layer table from the declaration
  layers.py folders [--sanitized]     the declared folders, bottom first, separated by ';'
"""

import argparse
import glob
import os
import re
import shlex
import sys

SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".c", ".inl", ".def")
TEST_PARTS = ("tests", "bench", "fuzz")
README_BEGIN = "<!-- layers: made by scripts/layers.py readme from cmake/Layers.cmake -->"
README_END = "<!-- end of layers -->"
QT_UI_MODULES = ("QtGui", "QtWidgets", "QtPrintSupport", "QtSvg", "QtOpenGL")
# The modules of Qt's widget windows: the viewer's windows are wxWidgets and the image-control
# module has no window of its own, so neither folidex/ nor pixomer/ includes them.
QT_WIDGETS_MODULES = ("QtWidgets", "QtPrintSupport")
NO_QT_WIDGETS = ("folidex", "pixomer")
# Used when the Qt headers are not installed where we look.
QT_UI_FALLBACK = {"QImage", "QPixmap", "QPainter", "QColor", "QFont", "QIcon", "QGuiApplication",
                  "QWidget", "QApplication", "QDialog", "QMainWindow", "QLabel", "QPushButton"}
QT_WIDGETS_FALLBACK = {"QWidget", "QApplication", "QDialog", "QMainWindow", "QLabel", "QPushButton"}
# A Qt class header ("QString"), a module ("QtCore") or a module path ("QtCore/qglobal.h"), and
# in angle brackets a Qt file header ("qglobal.h"): platform/ includes none.
QT_HEADER = re.compile(r"^(Qt[A-Za-z]*(/|$)|Q[A-Z][A-Za-z0-9]*$)")
QT_FILE_HEADER = re.compile(r"^q[a-z0-9_]*\.h$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# The suite's top folders from the bottom: platform/ stands below shared/, which stands below the
# programs' folders (plenwick/, designer/, folidex/, pixomer/). Nothing includes a folder of a
# higher tier, so the other programs can link shared/ without the main program.
TIERS = {"platform": 0, "shared": 1}
PROGRAMS_TIER = 2
# The programs' folders stand side by side: none includes another's, so what two programs share
# goes down into shared/; only tests may use another program as its peer does (TEST_DEPENDS).
PROGRAMS = ("plenwick", "designer", "folidex", "pixomer")


def tier(path):
    return TIERS.get(path.split("/")[0], PROGRAMS_TIER)


def other_program(path, used):
    """The program folder of `used` when it is not the one of `path` (None otherwise)."""
    own, other = path.split("/")[0], used.split("/")[0]
    if own in PROGRAMS and other in PROGRAMS and own != other:
        return other
    return None


def tier_name(path):
    first = path.split("/")[0]
    return f"{first}/" if first in TIERS else "the programs' folders"


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


class Declaration:
    def __init__(self, root):
        self.root = root
        self.layers = []  # (name, text, [folders])
        self.folders = {}  # folder -> dict
        self.order = []
        self.errors = []
        self._parse(os.path.join(root, "cmake", "Layers.cmake"))

    def _parse(self, path):
        lexer = shlex.shlex(read(path), posix=True, punctuation_chars="()")
        tokens = list(lexer)
        i = 0
        while i < len(tokens):
            command = tokens[i]
            if i + 1 >= len(tokens) or tokens[i + 1] != "(":
                raise SystemExit(f"{path}: cannot read the declaration near '{command}'")
            end = tokens.index(")", i + 2)
            args = tokens[i + 2:end]
            i = end + 1
            if command == "pw_layer":
                self.layers.append((args[0], args[1] if len(args) > 1 else "", []))
            elif command == "pw_folder":
                self._folder(args)
            else:
                raise SystemExit(f"{path}: unknown command {command}")

    def _folder(self, args):
        folder = args[0]
        entry = {"folder": folder, "layer": self.layers[-1][0] if self.layers else "", "holds": "",
                 "DEPENDS": [], "PRIVATE_DEPENDS": [], "TEST_DEPENDS": [], "UI": False, "SANITIZED": False}
        key = None
        for arg in args[1:]:
            if arg in ("UI", "SANITIZED"):
                entry[arg] = True
                key = None
            elif arg in ("HOLDS", "DEPENDS", "PRIVATE_DEPENDS", "TEST_DEPENDS"):
                key = arg
            elif key == "HOLDS":
                entry["holds"] = arg
                key = None
            elif key:
                entry[key].append(arg)
            else:
                self.errors.append(f"cmake/Layers.cmake: pw_folder({folder}): unexpected '{arg}'")
        if folder in self.folders:
            self.errors.append(f"cmake/Layers.cmake: {folder} is declared twice")
        for dep in entry["DEPENDS"] + entry["PRIVATE_DEPENDS"]:
            if dep not in self.folders:
                self.errors.append(f"cmake/Layers.cmake: {folder} depends on {dep}, which is not declared above it")
        for dep in entry["DEPENDS"] + entry["PRIVATE_DEPENDS"] + entry["TEST_DEPENDS"]:
            if tier(dep) > tier(folder):
                self.errors.append(f"cmake/Layers.cmake: {folder} depends on {dep}, but {tier_name(folder)} "
                                   f"stands below {dep.split('/')[0]}/")
            elif other_program(folder, dep) and dep not in entry["TEST_DEPENDS"]:
                self.errors.append(f"cmake/Layers.cmake: {folder} depends on {dep}, but one program's folder "
                                   f"uses no other program's: what both need goes into shared/")
        self.folders[folder] = entry
        self.order.append(folder)
        if self.layers:
            self.layers[-1][2].append(folder)

    @property
    def top_folders(self):
        return {folder.split("/")[0] for folder in self.order}

    def owner(self, path):
        """The declared folder that holds a path relative to the root (the longest match)."""
        best = None
        for folder in self.order:
            if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
                best = folder
        return best

    def direct(self, folder):
        entry = self.folders[folder]
        return entry["DEPENDS"] + entry["PRIVATE_DEPENDS"]

    def closure(self, folders, with_tests=True):
        result, todo = [], list(folders)
        while todo:
            folder = todo.pop(0)
            if folder in result or folder not in self.folders:
                continue
            result.append(folder)
            todo += self.direct(folder) + (self.folders[folder]["TEST_DEPENDS"] if with_tests else [])
        return result

    def sanitized(self):
        return [f for f in self.order if self.folders[f]["SANITIZED"]]


def qt_headers(modules, fallback):
    names = set(fallback)
    for base in glob.glob("/usr/include/*/qt5") + glob.glob("/usr/include/qt5"):
        for module in modules:
            folder = os.path.join(base, module)
            if os.path.isdir(folder):
                names.update(os.listdir(folder))
    return names


def qt_ui_headers():
    return qt_headers(QT_UI_MODULES, QT_UI_FALLBACK)


def qt_widgets_headers():
    return qt_headers(QT_WIDGETS_MODULES, QT_WIDGETS_FALLBACK)


def is_qt_module_header(name, modules, headers):
    first = name.split("/")[0]
    if first in modules:
        return True
    return "/" not in name and name in headers


def is_qt_ui(name, ui_headers):
    return is_qt_module_header(name, QT_UI_MODULES, ui_headers)


def is_qt(name, bracket):
    return QT_HEADER.match(name) is not None or (bracket == "<" and QT_FILE_HEADER.match(name) is not None)


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(("build", ".")))
        for name in sorted(files):
            if name.endswith(SOURCE_EXTENSIONS):
                yield os.path.relpath(os.path.join(folder, name), root)


def resolve_include(decl, path, bracket, included):
    """The project file an include names, relative to the root, or None for a system header.

    A quoted name is looked up beside the including file first, as the compiler does, then from
    the root; a name in angle brackets is the project's when its first folder is one of the
    project's top folders. A relative name that finds no file is returned as written from the
    including folder, so the check reports it."""
    here = os.path.dirname(path)
    if bracket == '"':
        beside = os.path.normpath(os.path.join(here, included))
        if os.path.isfile(os.path.join(decl.root, beside)):
            return beside
        if included.startswith(("./", "../")):
            return beside
        if "/" not in included:
            return None
    elif "/" not in included:
        return None
    included = os.path.normpath(included)
    first = included.split("/")[0]
    if first in decl.top_folders or os.path.isfile(os.path.join(decl.root, included)):
        return included
    return None


def check_includes(decl):
    errors = []
    ui_headers = qt_ui_headers()
    widgets_headers = qt_widgets_headers()
    header_uses = {folder: set() for folder in decl.order}
    for path in source_files(decl.root):
        owner = decl.owner(path)
        rest = path[len(owner) + 1:] if owner else path
        in_tests = owner is not None and rest.split("/")[0] in TEST_PARTS
        name = os.path.basename(path)
        public_header = (owner is not None and not in_tests and name.endswith((".h", ".hpp"))
                         and not name.endswith("Internal.h"))
        text = read(os.path.join(decl.root, path))
        for match in INCLUDE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            where = f"{path}:{line}"
            included = match.group(2)
            if included.startswith("wx/") and not path.startswith("folidex/"):
                errors.append(f"{where}: wxWidgets ({included}) is used only in folidex/")
                continue
            if path.startswith("platform/") and is_qt(included, match.group(1)):
                errors.append(f"{where}: {included} is Qt, which platform/ does not use: it builds without Qt "
                              f"(debug lines go through platform/win/DebugLog.h)")
                continue
            if (path.split("/")[0] in NO_QT_WIDGETS
                    and is_qt_module_header(included, QT_WIDGETS_MODULES, widgets_headers)):
                errors.append(f"{where}: {included} is Qt Widgets, which {path.split('/')[0]}/ does not use")
                continue
            if is_qt_ui(included, ui_headers):
                # The precompiled headers in cmake/ include Qt's UI headers only where
                # __has_include finds them, that is in the UI libraries that link Qt Widgets.
                if path.startswith("cmake/"):
                    continue
                if owner is None or not decl.folders[owner]["UI"]:
                    errors.append(f"{where}: {included} is Qt Gui or Widgets, which only libraries declared UI use")
                continue
            resolved = resolve_include(decl, path, match.group(1), included)
            if resolved is None:
                continue
            if resolved.startswith("../"):
                errors.append(f"{where}: {included} points outside the source tree")
                continue
            if tier(resolved) > tier(path):
                errors.append(f"{where}: {included} is in {resolved.split('/')[0]}/, but {tier_name(path)} "
                              f"stands below it and may not include it")
                continue
            # A program's tests may load another program as its peer does (a host loading the
            # module through its host header): declared in TEST_DEPENDS, checked below.
            if other_program(path, resolved) and not in_tests:
                errors.append(f"{where}: {included} is in {resolved.split('/')[0]}/, another program's folder: "
                              f"what both programs need goes into shared/")
                continue
            included = resolved
            target = decl.owner(included)
            if target is None:
                if os.path.exists(os.path.join(decl.root, included)):
                    errors.append(f"{where}: {included} is in no folder declared in cmake/Layers.cmake")
                continue
            if target == owner:
                continue
            if owner is None:
                continue
            if os.path.basename(included).endswith("Internal.h"):
                errors.append(f"{where}: {included} is internal to {target}")
                continue
            entry = decl.folders[owner]
            if in_tests:
                allowed = decl.closure([owner])
                if target not in allowed:
                    errors.append(f"{where}: the tests of {owner} include {included}, but {target} is not "
                                  f"a declared dependency (TEST_DEPENDS in cmake/Layers.cmake)")
            elif target not in decl.direct(owner):
                errors.append(f"{where}: {owner} includes {included}, but {target} is not a declared dependency")
            elif public_header:
                header_uses[owner].add(target)
                if target not in entry["DEPENDS"]:
                    errors.append(f"{where}: a header of {owner} includes {included}: declare {target} "
                                  f"in DEPENDS, not PRIVATE_DEPENDS")
    for folder in decl.order:
        if not os.path.isdir(os.path.join(decl.root, folder)):
            continue
        for dep in decl.folders[folder]["DEPENDS"]:
            if dep not in header_uses[folder]:
                errors.append(f"cmake/Layers.cmake: no header of {folder} includes {dep}: "
                              f"declare it in PRIVATE_DEPENDS")
    return errors


CATEGORY = re.compile(r'(?:PW_LOGGING_CATEGORY|PW_DEBUG_AREA)\(\s*\w+\s*,\s*"([^"]*)"'
                      r'|QLoggingCategory\s+\w+\(\s*"([^"]*)"')


def is_test_helper(folder):
    return folder.split("/")[-1] in ("testsupport", "testing")


def check_logging(decl):
    """Every library has its logging category (its debug area, without Qt) named after its folder
    ("plenwick.jobfile"), and no library names one after another folder. The test helpers, which
    log nothing, need none."""
    errors = []
    found = {folder: False for folder in decl.order}
    for path in source_files(decl.root):
        owner = decl.owner(path)
        if owner is None or path[len(owner) + 1:].split("/")[0] in TEST_PARTS:
            continue
        expected = owner.replace("/", ".")
        text = read(os.path.join(decl.root, path))
        for match in CATEGORY.finditer(text):
            name = match.group(1) if match.group(1) is not None else match.group(2)
            line = text.count("\n", 0, match.start()) + 1
            if name != expected:
                errors.append(f"{path}:{line}: the logging category \"{name}\" of {owner} is not named "
                              f"after its folder (\"{expected}\")")
            else:
                found[owner] = True
    for folder in decl.order:
        cmake = os.path.join(decl.root, folder, "CMakeLists.txt")
        if found[folder] or is_test_helper(folder) or not os.path.isfile(cmake) or "pw_library(" not in read(cmake):
            continue
        errors.append(f"{folder}: the library has no logging category \"{folder.replace('/', '.')}\" "
                      f"(PW_LOGGING_CATEGORY, or PW_DEBUG_AREA in a library without Qt)")
    return errors


def readme_table(decl):
    lines = [README_BEGIN,
             "| layer | folder | what it holds | uses |",
             "|---|---|---|---|"]
    for name, text, folders in decl.layers:
        first = True
        for folder in folders:
            entry = decl.folders[folder]
            uses = ", ".join(f"`{d}`" for d in decl.direct(folder))
            layer = f"{name}: {text}" if first else ""
            lines.append(f"| {layer} | `{folder}` | {entry['holds']} | {uses} |")
            first = False
    sanitized = decl.sanitized()
    lines.append("")
    lines.append("Built and tested under the sanitizers, with their fuzz targets run: "
                 + ", ".join(f"`{f}`" for f in sanitized)
                 + " (and the folders they need).")
    lines.append(README_END)
    return "\n".join(lines)


def readme_parts(root):
    path = os.path.join(root, "README.md")
    text = read(path)
    begin, end = text.find(README_BEGIN), text.find(README_END)
    if begin < 0 or end < begin:
        raise SystemExit(f"{path}: the layer table markers are missing")
    return path, text[:begin], text[begin:end + len(README_END)], text[end + len(README_END):]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=("check", "readme", "folders"))
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--sanitized", action="store_true", help="only the folders declared SANITIZED")
    args = parser.parse_args()
    decl = Declaration(args.root)

    if args.command == "folders":
        print(";".join(decl.sanitized() if args.sanitized else decl.order))
        return 0
    if args.command == "readme":
        path, before, _, after = readme_parts(args.root)
        with open(path, "w", encoding="utf-8") as f:
            f.write(before + readme_table(decl) + after)
        return 0

    errors = list(decl.errors) + check_includes(decl) + check_logging(decl)
    _, _, current, _ = readme_parts(args.root)
    if current != readme_table(decl):
        errors.append("README.md: the layer table is not current: run scripts/layers.py readme")
    for error in errors:
        print(error, file=sys.stderr)
    if errors:
        print(f"layer check: {len(errors)} problem(s)", file=sys.stderr)
        return 1
    print(f"layer check: {len(decl.order)} folders, includes and README as declared")
    return 0


if __name__ == "__main__":
    sys.exit(main())
