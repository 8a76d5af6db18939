#!/usr/bin/python3
"""Stands in for a screen reader in tests: an accessibility client on the desktop's AT-SPI bus
that finds objects of the program once and keeps hold of them, as a running screen reader
does, then reads and works what it holds. One JSON command a line on standard input, one JSON
answer a line on standard output:

    {"do": "find", "objects": [[key, role, name], ...]}  -> {"found": [key held, ...]}
    {"do": "look", "objects": [[key, role, name], ...]}  -> {key: true if found afresh, ...}
    {"do": "read", "key": key}   -> {"name": ..., "text": ...}, each {"ok": v} or {"error": e}
    {"do": "press", "key": key}  -> {"ok": done} or {"error": e}
    {"do": "focus", "key": key}  -> {"ok": done} or {"error": e}

Needs Debian's python3-gi and gir1.2-atspi-2.0; the tests start the bus (at-spi2-core)."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

APP_ID = "eu.talvennock.korvalun"


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == APP_ID:
            return app
    return None


def find(node, role, name):
    """The first object under node of that role and name, depth first."""
    try:
        if node.get_role_name() == role and node.get_name() == name:
            return node
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            found = find(child, role, name) if child is not None else None
            if found is not None:
                return found
    except GLib.Error:
        pass  # an object that went while it was looked at holds nothing
    return None


def attempt(call):
    try:
        return {"ok": call()}
    except GLib.Error as e:
        return {"error": e.message}


def main():
    # What a screen reader reads comes from the program, not from what it remembered.
    Atspi.set_timeout(5000, 5000)
    held = {}
    for line in sys.stdin:
        command = json.loads(line)
        what = command["do"]
        if what in ("find", "look"):
            app = application()
            found = {key: (find(app, role, name) if app is not None else None)
                     for key, role, name in command["objects"]}
            if what == "find":
                # What is found now, in place of what was held under the same keys.
                for key, node in found.items():
                    if node is None:
                        held.pop(key, None)
                    else:
                        held[key] = node
                answer = {"found": sorted(held)}
            else:
                answer = {key: o is not None for key, o in found.items()}
        else:
            node = held[command["key"]]
            if what == "read":
                node.clear_cache()
                answer = {"name": attempt(node.get_name),
                          "text": attempt(lambda: node.get_text(0, -1))}
            elif what == "press":
                answer = attempt(lambda: node.do_action(0))
            else:
                answer = attempt(node.grab_focus)
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
