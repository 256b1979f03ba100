#!/usr/bin/env python3
"""The layering lint itself: a copy of the tree passes it, and the same copy with one planted breach fails it,
naming the file. Each case plants one include (or takes a listed file's include away) in a fresh copy.

    check_layers_test.py [SOURCE_ROOT]
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

# (file to write, line added at its top, the text the lint must print)
PLANTED = [
    ("src/ui/pages/group_page.cpp", '#include "core/registry.h"', "src/ui/pages/group_page.cpp: includes core/registry.h"),
    ("src/ui/panels/planted.h", '#include "core/registry.h"', "src/ui/panels/planted.h: includes core/registry.h"),
    ("src/ui/dialogs/planted.cpp", '#include "core/registry.h"', "src/ui/dialogs/planted.cpp: includes core/registry.h"),
    ("src/ui/widgets/planted.cpp", '#include "core/registry.h"', "src/ui/widgets/planted.cpp: includes core/registry.h"),
    ("src/ui/panels/planted.cpp", '#include "ui/pages/group_page.h"', "src/ui/panels/planted.cpp: includes ui/pages/"),
    ("src/core/planted.cpp", "#include <QString>", "src/core/planted.cpp: includes the Qt header <QString>"),
    ("src/ui/helpers/planted.cpp", "#include <nlohmann/json.hpp>", "src/ui/helpers/planted.cpp: includes nlohmann/"),
    ("src/store/planted.cpp", "#include <QString>", "src/store/planted.cpp: includes the Qt header <QString>"),
    ("src/store/planted.cpp", '#include "poll/peer_history.h"', "src/store/planted.cpp: includes poll/peer_history.h"),
    ("src/store/planted.cpp", '#include "ui/ui.h"', "src/store/planted.cpp: includes ui/ui.h"),
    ("src/poll/planted.cpp", '#include "store/store.h"', "src/poll/planted.cpp: includes store/store.h"),
]
# Where the registry may still be included in the window: its models and helpers.
ALLOWED = ["src/ui/models/planted.cpp", "src/ui/helpers/planted.cpp"]


def run(lint, root):
    done = subprocess.run([sys.executable, lint, root], capture_output=True, text=True)
    return done.returncode, done.stdout


def plant(tree, name, line):
    path = pathlib.Path(tree) / name
    old = path.read_text(encoding="utf-8") if path.exists() else ""
    path.write_text(line + "\n" + old, encoding="utf-8")


def main():
    source = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    lint = str(source / "tests/lint/check_layers.py")
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        clean = pathlib.Path(scratch) / "clean"
        shutil.copytree(source / "src", clean / "src")
        code, out = run(lint, str(clean))
        if code != 0:
            failures.append(f"the unchanged tree fails the lint:\n{out}")
        for number, (name, line, expected) in enumerate(PLANTED):
            tree = pathlib.Path(scratch) / f"planted{number}"
            shutil.copytree(clean, tree)
            plant(tree, name, line)
            code, out = run(lint, str(tree))
            if code == 0 or expected not in out:
                failures.append(f"{line} in {name}: exit {code}, expected '{expected}' in:\n{out}")
        for number, name in enumerate(ALLOWED):
            tree = pathlib.Path(scratch) / f"allowed{number}"
            shutil.copytree(clean, tree)
            plant(tree, name, '#include "core/registry.h"')
            code, out = run(lint, str(tree))
            if code != 0:
                failures.append(f"core/registry.h in {name} is refused:\n{out}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
