"""The shell's rooms keep their arrows one way: a file of a room includes headers of its own
room and of the rooms below it only, the lowest rooms cannot reach the toolkits, nothing
lives in src/shell outside a named room but the public header, and no headers include each
other in a circle. Inside the room around the page each feature has a folder of its own, which
includes the small common folder and nothing of another feature: features meet only in the
window. The order of the rooms and the list of features are read from
src/shell/CMakeLists.txt, where the libraries are made: one definition for the build and this
check. Run by itself with --list, it prints each room and feature with its lines and what it
includes."""

import os
import pathlib
import re
import shutil
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(os.environ.get("KORVALUN_SOURCE_DIR",
                                     pathlib.Path(__file__).resolve().parents[2]))

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
# The public face of the shell for the program's own modules: the top room's header.
PUBLIC_HEADER = "shell.h"
TOP_LEVEL_FILES = {PUBLIC_HEADER, "CMakeLists.txt", "README.md"}
# Headers a room may not include at all: the toolkits, the engine and the libraries under them.
TOOLKITS = ("glib", "gio", "gobject", "gtk/", "gdk/", "gdk-pixbuf", "webkit2/", "jsc/",
            "libsoup", "pango", "cairo")
ENGINE = ("webkit2/", "jsc/", "libsoup")
FORBIDDEN = {"core": TOOLKITS, "platform": ENGINE}
# The room whose files live in feature folders, and the folder every feature may use.
FEATURE_ROOM = "around_page"
COMMON = "common"


def layers(shell_dir):
    text = (shell_dir / "CMakeLists.txt").read_text()
    found = re.search(r"set\(KORVALUN_SHELL_LAYERS([^)]*)\)", text)
    if not found:
        raise AssertionError("src/shell/CMakeLists.txt does not set KORVALUN_SHELL_LAYERS")
    return found.group(1).split()


def features(shell_dir):
    text = (shell_dir / "CMakeLists.txt").read_text()
    found = re.search(r"set\(KORVALUN_AROUND_PAGE_FEATURES([^)]*)\)", text)
    if not found:
        raise AssertionError("src/shell/CMakeLists.txt does not set KORVALUN_AROUND_PAGE_FEATURES")
    return found.group(1).split()


def room_files(shell_dir, room):
    """The room's sources by their include name; the feature room's are one folder down."""
    base = shell_dir / room
    paths = base.glob("*/*") if room == FEATURE_ROOM else base.glob("*")
    return [(f"shell/{path.relative_to(shell_dir).as_posix()}", path) for path in sorted(paths)
            if path.suffix in (".h", ".cpp")]


def feature_of(name):
    """The feature folder of an include name in the feature room, or None."""
    parts = name.split("/")
    return parts[2] if len(parts) == 4 and parts[1] == FEATURE_ROOM else None


def feature_problems(shell_dir):
    found = []
    known = set(features(shell_dir)) | {COMMON}
    base = shell_dir / FEATURE_ROOM
    if not base.is_dir():
        return found
    for entry in sorted(base.iterdir()):
        if entry.is_file():
            found.append(f"src/shell/{FEATURE_ROOM}/{entry.name} belongs in a feature folder")
        elif entry.name not in known:
            found.append(f"src/shell/{FEATURE_ROOM}/{entry.name}/ is no feature: name it in "
                         "KORVALUN_AROUND_PAGE_FEATURES")
    return found


def problems(shell_dir):
    """Every breach of the rules in the tree, as readable lines (none for a sound tree)."""
    order = layers(shell_dir)
    rank = {name: i for i, name in enumerate(order)}
    found = []
    for entry in sorted(shell_dir.iterdir()):
        if entry.is_dir() and entry.name not in rank:
            found.append(f"src/shell/{entry.name}/ is no room of the shell: name it in "
                         "KORVALUN_SHELL_LAYERS")
        elif entry.is_file() and entry.name not in TOP_LEVEL_FILES:
            found.append(f"src/shell/{entry.name} belongs in a room")
    graph = {}
    found.extend(feature_problems(shell_dir))
    for room in order:
        for name, path in room_files(shell_dir, room):
            graph[name] = []
            for kind, target in INCLUDE.findall(path.read_text()):
                if kind == "<":
                    if target.startswith(FORBIDDEN.get(room, ())):
                        found.append(f"{name} includes <{target}>, which the {room} room may "
                                     "not use")
                    continue
                if not target.startswith("shell/"):
                    continue
                graph[name].append(target)
                parts = target.split("/")
                if len(parts) == 2:
                    if parts[1] == PUBLIC_HEADER and room != order[-1]:
                        found.append(f"{name} includes {target}, the top room's header")
                    continue
                other = parts[1]
                if other in rank and rank[other] > rank[room]:
                    found.append(f"{name} includes {target}: {other} is above {room}")
                mine, theirs = feature_of(name), feature_of(target)
                if mine is not None and theirs not in (None, COMMON, mine):
                    found.append(f"{name} includes {target}: the feature {theirs} is not "
                                 f"{mine}'s")
    found.extend(circles(graph))
    return found


def circles(graph):
    found = []
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, ()):
            if state.get(nxt) == "open":
                found.append("include circle: " + " -> ".join(trail[trail.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    return found


def listing(shell_dir):
    """Each room (and each feature of the room around the page) with its lines of code and the
    rooms or features it includes: the picture src/shell/README.md draws."""
    rows = []
    for room in layers(shell_dir):
        groups = {}
        for name, path in room_files(shell_dir, room):
            group = feature_of(name) or room
            lines, uses = groups.setdefault(group, [0, set()])
            text = path.read_text()
            groups[group][0] = lines + text.count("\n")
            for kind, target in INCLUDE.findall(text):
                parts = target.split("/")
                if kind == '"' and target.startswith("shell/") and len(parts) > 2:
                    used = feature_of(target) or parts[1]
                    if used != group:
                        uses.add(used)
        for group, (lines, uses) in groups.items():
            label = group if group == room else f"{room}/{group}"
            rows.append(f"{label:<24} {lines:>6} lines  uses: {', '.join(sorted(uses)) or '-'}")
    return "\n".join(rows)


class ShellLayers(unittest.TestCase):
    def test_the_tree_keeps_the_rules(self):
        self.assertEqual(problems(SOURCE / "src" / "shell"), [])

    def test_the_readme_names_every_feature(self):
        readme = (SOURCE / "src" / "shell" / "README.md").read_text()
        for feature in features(SOURCE / "src" / "shell") + [COMMON]:
            self.assertIn(f"`{FEATURE_ROOM}/{feature}/`", readme)

    def test_each_breach_is_found(self):
        # (file to write, its text, what the report must say)
        cases = [
            ("core/upward.cpp", '#include "shell/window/shell_window.h"\n', "window is above core"),
            ("bridge/top.cpp", '#include "shell/shell.h"\n', "the top room's header"),
            ("core/toolkit.h", "#include <glib.h>\n", "<glib.h>, which the core room"),
            ("platform/engine.cpp", "#include <webkit2/webkit2.h>\n", "the platform room"),
            ("stray.cpp", "int x;\n", "src/shell/stray.cpp belongs in a room"),
            ("attic/old.cpp", "int x;\n", "attic/ is no room"),
            ("core/a.h", '#include "shell/core/b.h"\n', "include circle"),
            ("around_page/lock/peek.cpp", '#include "shell/around_page/downloads/downloads.h"\n',
             "the feature downloads is not lock's"),
            ("around_page/common/up.h", '#include "shell/around_page/chrome/zoom.h"\n',
             "the feature chrome is not common's"),
            ("around_page/loose.cpp", "int x;\n", "belongs in a feature folder"),
            ("around_page/attic/old.cpp", "int x;\n", "attic/ is no feature"),
        ]
        for path, text, said in cases:
            with self.subTest(path), tempfile.TemporaryDirectory() as tmp:
                tree = pathlib.Path(tmp) / "shell"
                shutil.copytree(SOURCE / "src" / "shell", tree)
                (tree / path).parent.mkdir(parents=True, exist_ok=True)
                (tree / path).write_text(text)
                if path == "core/a.h":
                    (tree / "core/b.h").write_text('#include "shell/core/a.h"\n')
                found = problems(tree)
                self.assertTrue(any(said in line for line in found), (path, found))


if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        print(listing(SOURCE / "src" / "shell"))
    else:
        unittest.main()
