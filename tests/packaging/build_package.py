"""Builds the release tree and its Debian package the way `make package` does, in the dev
tree's package-test folder, for the tests that check them (ctest's fixture `package`).
SOURCE_DATE_EPOCH is left to the package's own rule, the time of the last commit."""

import os
import sys

from layout import PACKAGE_TREE, build_package

if __name__ == "__main__":
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    print(build_package(PACKAGE_TREE, env=env))
    sys.exit(0)
