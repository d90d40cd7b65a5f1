#!/usr/bin/env python3
"""clang-tidy over the sources of src/ and tools/, in parallel, remembering the files it found clean.

    tidy.py BUILD_DIR

A file is checked again only when something that could change clang-tidy's findings changed: its
preprocessed text (every header it includes), its compile flags, .clang-tidy or clang-tidy itself.
Only clean results are kept (in $XDG_CACHE_HOME/quarvo-tidy, or ~/.cache/quarvo-tidy), so a finding
shows on every run until it is mended. Exit status 1 when anything is found.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = re.compile(r"^(src/[^/]+(/[^/]+)?|tools)/[^/]+\.cpp$")


def cache_dir() -> Path:
    base = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    return Path(base) / "quarvo-tidy"


def preprocessed(entry: dict) -> bytes:
    """The file as the compiler sees it, without line markers, which name the folder of the tree."""
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    command, skip = [], False
    for argument in arguments:
        if skip:
            skip = False
            continue
        if argument in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if argument in ("-MD", "-MMD"):
            continue
        command.append(argument)
    if command and Path(command[0]).name == "ccache":
        command = command[1:]
    if entry["file"] in command:
        command.remove(entry["file"])
    run = subprocess.run(command + ["-E", "-P", entry["file"]], cwd=entry["directory"],
                         capture_output=True)
    return run.stdout if run.returncode == 0 else b""


def key_of(entry: dict, flags: str, common: bytes) -> str:
    text = preprocessed(entry)
    if not text:
        return ""  # cannot be preprocessed: always checked
    digest = hashlib.sha256(common)
    digest.update(flags.encode())
    digest.update(text)
    return digest.hexdigest()


def check(entry: dict, build_dir: Path, common: bytes, store: Path) -> tuple[str, bool, str]:
    source = Path(entry["file"]).resolve().relative_to(ROOT).as_posix()
    flags = (entry.get("command") or " ".join(entry.get("arguments", []))).replace(str(ROOT), ".")
    key = key_of(entry, flags, common)
    if key and (store / key).exists():
        return source, True, ""
    run = subprocess.run(["clang-tidy", "-p", str(build_dir), "--quiet", entry["file"]],
                         capture_output=True, text=True)
    said = run.stdout + run.stderr
    clean = run.returncode == 0 and not re.search(r"(warning|error):", said)
    if clean and key:
        try:
            store.mkdir(parents=True, exist_ok=True)
            (store / key).write_text(source + "\n")
        except OSError:
            pass  # a cache that cannot be written only costs the next run its time
    return source, clean, said


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = Path(sys.argv[1]).resolve()
    entries = [e for e in json.loads((build_dir / "compile_commands.json").read_text())
               if SOURCES.match(Path(e["file"]).resolve().relative_to(ROOT).as_posix())]
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True).stdout
    common = version + (ROOT / ".clang-tidy").read_bytes()
    store = cache_dir()
    found = []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        for source, clean, said in pool.map(lambda e: check(e, build_dir, common, store),
                                            entries):
            if not clean:
                found.append(source)
                print(said, file=sys.stderr)
    if found:
        print("!! clang-tidy found problems in: " + ", ".join(found), file=sys.stderr)
        return 1
    print(f"clang-tidy: src/ and tools/ clean ({len(entries)} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
