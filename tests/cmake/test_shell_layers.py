"""The shell's rooms keep their arrows one way: a file of a room includes headers of its own
room and of the rooms below it only, the lowest rooms cannot reach the toolkits, nothing
lives in src/shell outside a named room but the public header, and no headers include each
other in a circle. The order of the rooms is read from src/shell/CMakeLists.txt, where the
libraries are made: one definition for the build and this check."""

import os
import pathlib
import re
import shutil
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


def layers(shell_dir):
    text = (shell_dir / "CMakeLists.txt").read_text()
    found = re.search(r"set\(KORVALUN_SHELL_LAYERS([^)]*)\)", text)
    if not found:
        raise AssertionError("src/shell/CMakeLists.txt does not set KORVALUN_SHELL_LAYERS")
    return found.group(1).split()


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
    for room in order:
        for path in sorted((shell_dir / room).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            name = f"shell/{room}/{path.name}"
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


class ShellLayers(unittest.TestCase):
    def test_the_tree_keeps_the_rules(self):
        self.assertEqual(problems(SOURCE / "src" / "shell"), [])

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
    unittest.main()
