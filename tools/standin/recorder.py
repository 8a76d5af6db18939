#!/usr/bin/python3
"""Stands in for the desktop's default browser, mail program and dialler in tests: appends
each address it is asked to open, as one JSON line, to the file named by its first argument."""

import json
import sys

with open(sys.argv[1], "a", encoding="utf-8") as log:
    for address in sys.argv[2:]:
        log.write(json.dumps(address) + "\n")
