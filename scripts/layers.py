#!/usr/bin/env python3
"""Every include of src/ and tools/ against the one table of allowed edges between the folders.

    layers.py

An include names its folder ("database/query.h"); the folder of the including file may include
its own folder and the folders the table lets it reach, directly or through the folders those
reach, never one above it. The headless commands of src/app never include src/ui: only the
window's command does. Each include that breaks a rule is named with its file, line and edge;
exit status 1 then.
"""

import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The edges between the folders, each pointing down. A folder reaches what its edges reach.
EDGES = {
    "dump": [],
    "text": [],
    "serial": ["dump", "text"],
    "database": ["dump", "text"],
    "summary": ["database"],
    "report": ["database"],
    "ui": ["serial", "report", "summary"],
    "app": ["ui", "report", "serial", "summary"],
    "tools": ["dump"],
}

# The one file of src/app that may include src/ui: the window's own command.
WINDOW_COMMAND = "src/app/window_command.cpp"

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def reach(folder: str) -> set[str]:
    seen, stack = set(), [folder]
    while stack:
        for below in EDGES[stack.pop()]:
            if below not in seen:
                seen.add(below)
                stack.append(below)
    return seen


def folder_of(path: str) -> str | None:
    parts = path.split("/")
    if parts[0] == "tools":
        return "tools"
    if parts[0] == "src" and len(parts) == 3:
        return parts[1]
    return None


def problems_of(path: str, folder: str) -> list[str]:
    allowed = reach(folder) | {folder}
    found = []
    lines = (ROOT / path).read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        target = match.group(1)
        where = f"{path}:{number}: #include \"{target}\""
        if "/" not in target:
            found.append(f"{where} names no folder: write it as \"FOLDER/{target}\"")
            continue
        to = target.split("/")[0]
        if to not in EDGES:
            found.append(f"{where} names {to}/, which is no folder of the table")
        elif to not in allowed:
            found.append(f"{where} is the edge {folder} -> {to}, which the table does not allow "
                         f"({folder} reaches {', '.join(sorted(reach(folder))) or 'nothing'})")
        elif folder == "app" and to == "ui" and path != WINDOW_COMMAND:
            found.append(f"{where} is the edge app -> ui from a headless command; only "
                         f"{WINDOW_COMMAND} opens the window")
    return found


def main() -> int:
    tracked = subprocess.run(["git", "ls-files", "src", "tools"], cwd=ROOT, capture_output=True,
                             text=True, check=True).stdout.split()
    files = [(p, folder_of(p)) for p in tracked if p.endswith((".h", ".cpp"))]
    unknown = sorted({f for _, f in files if f is not None and f not in EDGES})
    if unknown:
        print("!! folders without a row in the table of scripts/layers.py: " + ", ".join(unknown),
              file=sys.stderr)
        return 1
    found = [p for path, folder in files if folder is not None for p in problems_of(path, folder)]
    for problem in found:
        print(problem, file=sys.stderr)
    if found:
        print(f"!! {len(found)} include(s) break the layers", file=sys.stderr)
        return 1
    print(f"Layers: {len(files)} files include only what their folder may reach")
    return 0


if __name__ == "__main__":
    sys.exit(main())
