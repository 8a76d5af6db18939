"""The Debian package that a release build makes (the `package` fixture): its file name and
version carry the Debian revision, its contents and control fields are right, its binary is
stripped and built with Debian's hardening (lintian reports none of its hardening tags, and the
ELF file shows each feature), it carries its copyright, changelog and manual page, and lintian
finds nothing else that is not explained below. tests/packaging/test_deb_install.py installs
it and runs it."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from layout import (ARTIFACT_DIR, DEB_VERSION, INSTALLED_FILES, PAM_SERVICE,
                    architecture, package_of_fixture, packaged_path, run)


def check_contents(deb):
    files = {}
    for line in run(["dpkg-deb", "-c", deb]).stdout.splitlines():
        perms, owner, _, _, _, path = line.split(None, 5)
        assert owner == "root/root", line
        if not perms.startswith("d"):
            files[path.removeprefix("./")] = perms
    expected = {packaged_path(f) for f in INSTALLED_FILES}
    assert set(files) == expected, (f"missing {sorted(expected - set(files))}, "
                                    f"unexpected {sorted(set(files) - expected)}")
    assert files["usr/bin/korvalun"] == "-rwxr-xr-x"
    assert files[PAM_SERVICE] == "-rw-r--r--", files[PAM_SERVICE]
    # The administrator's changes to the PAM service survive an upgrade.
    conffiles = run(["dpkg-deb", "-I", deb, "conffiles"]).stdout.split()
    assert conffiles == ["/" + PAM_SERVICE], conffiles


# Every tag lintian may still report, and why it stays. Anything else fails the test.
EXPLAINED_TAGS = {
    # The owner has given no contact address; the field says who maintains the package and
    # the check above holds it to that until an address is chosen.
    "malformed-contact": "Maintainer TALvennock has no e-mail address",
    # Debian's first upload of a package closes its ITP ("intent to package") bug, which
    # exists only once someone files it in Debian's bug tracker for the upload.
    "initial-upload-closes-no-bugs": "no ITP bug to close",
}


def check_documents(deb):
    """The binary is stripped and hardened; the copyright, changelog and manual page are what
    Debian's tools read."""
    tree = tempfile.mkdtemp(prefix="korvalun-deb-")
    try:
        run(["dpkg-deb", "-x", deb, tree])
        kind = run(["file", "-b", os.path.join(tree, "usr/bin/korvalun")]).stdout
        assert "ELF" in kind and ", stripped" in kind, f"usr/bin/korvalun: {kind}"
        check_hardening(os.path.join(tree, "usr/bin/korvalun"))
        doc = os.path.join(tree, "usr/share/doc/korvalun")
        with open(os.path.join(doc, "copyright")) as f:
            copyright_text = f.read()
        assert copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                         "copyright-format/1.0/"), copyright_text[:80]
        fields = run(["dpkg-parsechangelog", "-l", os.path.join(doc, "changelog.Debian.gz"),
                      "-S", "Version"]).stdout.strip()
        assert fields == DEB_VERSION, f"the changelog's version is {fields!r}"
        page = run(["man", "-l", os.path.join(tree, "usr/share/man/man1/korvalun.1.gz")],
                   env=dict(os.environ, MANWIDTH="80", LC_ALL="C")).stdout
        page = " ".join(page.split())  # justified text has runs of spaces
        for words in ("takes no options", "eu.talvennock.korvalun", "rm -rf"):
            assert words in page, f"the manual page lacks {words!r}"
    finally:
        shutil.rmtree(tree, ignore_errors=True)


def check_lintian(deb):
    """lintian's verdict, kept beside the other artefacts: none of its hardening tags at any
    level (most of them are only informational), and no unexplained error or warning."""
    result = subprocess.run(["lintian", "--tag-display-limit", "0", "--display-info", deb],
                            capture_output=True, text=True)
    os.makedirs(ARTIFACT_DIR, exist_ok=True)
    with open(os.path.join(ARTIFACT_DIR, "lintian.txt"), "w") as f:
        f.write(result.stdout + result.stderr)
    tags, hardening = set(), []
    for line in result.stdout.splitlines():
        match = re.match(r"^([EWIXP]): korvalun[^:]*: (\S+)", line)
        if match and match.group(2).startswith("hardening-"):
            hardening.append(line)
        elif match and match.group(1) in "EW":
            tags.add(match.group(2))
    assert not hardening, "lintian's hardening tags:\n" + "\n".join(hardening)
    unexplained = sorted(tags - set(EXPLAINED_TAGS))
    assert not unexplained, f"lintian: {unexplained}\n{result.stdout}"


def check_hardening(program):
    """What hardening-check (devscripts) looks for, read from the ELF file with readelf: a
    position-independent executable, full RELRO (a read-only relocation segment and every
    symbol bound at start, -z now), the stack protector and fortified C library calls. lintian
    has no tag for the stack protector."""
    header = run(["readelf", "-hW", program]).stdout
    assert re.search(r"Type:\s+DYN", header), f"not position-independent:\n{header}"
    dynamic = run(["readelf", "-dW", program]).stdout
    assert re.search(r"FLAGS_1\).*\bPIE\b", dynamic), "no PIE flag"
    assert "BIND_NOW" in dynamic or re.search(r"FLAGS_1\).*\bNOW\b", dynamic), "no -z now"
    assert "GNU_RELRO" in run(["readelf", "-lW", program]).stdout, "no RELRO segment"
    symbols = run(["readelf", "--dyn-syms", "-W", program]).stdout
    assert "__stack_chk_fail" in symbols, "no stack protector"
    assert re.search(r"\b__\w+_chk\b", symbols.replace("__stack_chk_fail", "")), (
        "no fortified function (_FORTIFY_SOURCE)")


def check_control(deb, arch):
    fields = {}
    for line in run(["dpkg-deb", "-f", deb]).stdout.splitlines():
        if line and not line.startswith(" "):
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    for key, value in [("Package", "korvalun"), ("Version", DEB_VERSION),
                       ("Architecture", arch), ("Maintainer", "TALvennock")]:
        assert fields.get(key) == value, f"{key}: {fields.get(key)!r}, want {value!r}"
    depends = {alt.split()[0] for dep in fields.get("Depends", "").split(",")
               for alt in dep.split("|")}
    # Computed from the binary: without them apt would install a program that cannot start.
    assert {"libwebkit2gtk-4.1-0", "libgtk-3-0"} <= depends, f"Depends: {fields.get('Depends')}"


def main():
    deb = package_of_fixture()
    arch = architecture()
    # Debian's name for a package with a revision: name_upstream-revision_architecture.deb.
    assert os.path.basename(deb) == f"korvalun_{DEB_VERSION}_{arch}.deb", deb
    check_contents(deb)
    check_control(deb, arch)
    check_documents(deb)
    check_lintian(deb)
    print("deb: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
