"""The Debian package builds reproducibly: a second release build of the same sources, compiled
apart from the first, gives the same bytes as the `package` fixture.

What differs between the two builds is what differs between a developer's build and CI's: the
source folder (the second builds from a copy elsewhere), the build folder (inside the source
tree for the first, outside it for the second), the time of day, the time zone, the locale,
the umask while compiling, and whether the tree was built before (the fixture's tree is
reused from run to run; the second is new). Both package the same SOURCE_DATE_EPOCH: the first
finds it by itself, as `make package` does, from the last commit; the copy has no history, so
the second is given the time the first stamped, which must be that commit's time.

Finally cpack runs once more in the second tree under umask 077: the archive's members then
carry mode 0600 in the ar headers (CPack takes them from its temporary files, which is why
`make package` runs cpack under 022), but what they hold, folders' modes included, is the
same. Costs one release build: about three and a half minutes on two cores."""

import hashlib
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

from layout import ARTIFACT_DIR, SOURCE_DIR, ar_members, build_package, package_of_fixture, run


def copy_sources(target):
    """The files of the working tree that git knows or would add (not the build folders)."""
    listed = run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                 cwd=SOURCE_DIR).stdout.split("\0")
    for name in filter(None, listed):
        path = os.path.join(SOURCE_DIR, name)
        if os.path.lexists(path):  # a file deleted but not yet committed is not listed
            os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
            shutil.copy2(path, os.path.join(target, name), follow_symlinks=False)


def stamped_epoch(deb):
    """The one time stamp that every member of the package carries."""
    times = {int(header[16:28].decode().strip()) for _, header, _ in ar_members(deb)}
    for name, _, content in ar_members(deb):
        if name.startswith(("control.tar", "data.tar")):
            with tarfile.open(fileobj=io.BytesIO(content)) as tar:
                times |= {entry.mtime for entry in tar.getmembers()}
    assert len(times) == 1, f"the package's members carry several times: {sorted(times)}"
    return times.pop()


def differences(first, second):
    """Which members differ, and inside the tar members which entries, for the report."""
    lines = []
    for (name, header_a, a), (_, header_b, b) in zip(ar_members(first), ar_members(second)):
        if header_a != header_b:
            lines.append(f"{name}: ar header {header_a!r} / {header_b!r}")
        if a == b:
            continue
        lines.append(f"{name}: {len(a)} / {len(b)} bytes")
        if ".tar" in name:
            entries = []
            for content in (a, b):
                with tarfile.open(fileobj=io.BytesIO(content)) as tar:
                    entries.append({e.name: (oct(e.mode), e.uid, e.gid, e.mtime, e.size,
                                             hashlib.sha256(tar.extractfile(e).read()).hexdigest()
                                             if e.isfile() else "")
                                    for e in tar.getmembers()})
            for entry in sorted(set(entries[0]) | set(entries[1])):
                if entries[0].get(entry) != entries[1].get(entry):
                    lines.append(f"  {entry}: {entries[0].get(entry)} / {entries[1].get(entry)}")
    return "\n".join(lines)


def main():
    first = package_of_fixture()
    epoch = stamped_epoch(first)
    commit = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=SOURCE_DIR,
                            capture_output=True, text=True).stdout.strip()
    if commit:
        assert epoch == int(commit), f"the package is stamped {epoch}, the last commit {commit}"

    work = tempfile.mkdtemp(prefix="korvalun-reproducible-")
    try:
        source = os.path.join(work, "source")
        copy_sources(source)
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch), TZ="UTC-14", LC_ALL="C.UTF-8",
                   LANG="C.UTF-8")
        second = build_package(os.path.join(work, "build"), source=source, env=env,
                               umask=0o077)
        if open(first, "rb").read() != open(second, "rb").read():
            os.makedirs(ARTIFACT_DIR, exist_ok=True)
            kept = os.path.join(ARTIFACT_DIR, "second-" + os.path.basename(second))
            shutil.copy(second, kept)
            sys.exit(f"{first} and {kept} differ:\n{differences(first, second)}")

        run(["cpack", "-G", "DEB"], cwd=os.path.join(work, "build"), env=env, umask=0o077)
        contents = [content for _, _, content in ar_members(second)]
        assert contents == [content for _, _, content in ar_members(first)], (
            "under umask 077 the package holds something else:\n"
            + differences(first, second))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"reproducible: ok, {os.path.basename(first)} twice, stamped {epoch}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
