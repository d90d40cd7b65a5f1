#!/usr/bin/env python3
"""Every include of src/ and tools/ against the one table of allowed edges between the folders,
and every include of tests/, bench/ and fuzz/ for its folder.

    layers.py

An include names its folder ("database/query.h", "report/survey/report.h",
"tests/ui/window_fixture.h"), so that it reads the same wherever it stands and is found from src/
or the top of the tree, never beside the including file. The folder of a file of src/ or tools/
(a room such as report/survey is a folder of its own) may include its own folder and the folders
the table lets it reach, directly or through the folders those reach, never one above it. The
headless commands of src/app never include src/ui: only the window's command does.
Tests, benchmarks and fuzz targets may include any folder. Each include that breaks a rule is
named with its file, line and edge; exit status 1 then.
"""

import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The edges between the folders, each pointing down. A folder reaches what its edges reach. The
# rooms of report/ and ui/ are folders of their own; "report" and "ui" stand for the whole of
# each, their top rooms.
EDGES = {
    "base": [],
    "dump": ["base"],
    "text": [],
    "serial": ["dump", "text"],
    "database": ["dump", "text"],
    "summary": ["database"],
    "report/rendering": ["database"],
    "report/survey": ["report/rendering"],
    "report/survey_documents": ["report/survey"],
    "report/comparison": ["report/survey_documents"],
    "report/history": ["report/survey"],
    "report": ["report/survey_documents", "report/comparison", "report/history"],
    "store": ["summary", "report/survey"],
    "ui/controls": ["dump", "text"],
    "ui/documents": ["ui/controls", "report", "summary"],
    "ui/window": ["ui/documents", "serial", "store"],
    "ui": ["ui/window"],
    "web": ["report"],
    "app": ["ui", "web", "report", "serial", "summary", "store"],
    "tools": ["dump"],
}

# Folders that hold rooms only: no file of src/ stands in them.
ROOMED = ("report", "ui")

# The one file of src/app that may include src/ui: the window's own command.
WINDOW_COMMAND = "src/app/window_command.cpp"

# The folders whose files may include any folder, as long as they name it.
UNLAYERED = ("tests", "bench", "fuzz")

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
    if parts[0] == "tools" or parts[0] in UNLAYERED:
        return parts[0]
    if parts[0] == "src" and len(parts) >= 3:
        return "/".join(parts[1:-1])
    return None


def includes_of(path: str):
    lines = (ROOT / path).read_text(encoding="utf-8", errors="replace").splitlines()
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1)


def unnamed_folder(path: str, number: int, target: str) -> str | None:
    """Why the include does not name its folder from src/ or the top of the tree, if it does not."""
    where = f"{path}:{number}: #include \"{target}\""
    if "/" not in target:
        beside = str(Path(path).parent / target)
        named = beside if (ROOT / beside).is_file() else f"FOLDER/{target}"
        return f"{where} names no folder: write it as \"{named}\""
    if not (ROOT / "src" / target).is_file() and not (ROOT / target).is_file():
        return (f"{where} is found from neither src/ nor the top of the tree: name its folder "
                "from there")
    return None


def problems_of(path: str, folder: str) -> list[str]:
    if folder in UNLAYERED:
        return [p for number, target in includes_of(path)
                if (p := unnamed_folder(path, number, target)) is not None]
    if folder in ROOMED:
        rooms = sorted(f for f in EDGES if f.startswith(folder + "/"))
        return [f"{path} stands in src/{folder}/, which holds rooms only: move it into one of "
                + ", ".join(rooms)]
    allowed = reach(folder) | {folder}
    found = []
    for number, target in includes_of(path):
        where = f"{path}:{number}: #include \"{target}\""
        if (problem := unnamed_folder(path, number, target)) is not None:
            found.append(problem)
            continue
        to = target.rsplit("/", 1)[0]
        if to not in EDGES:
            found.append(f"{where} names {to}/, which is no folder of the table")
        elif to not in allowed:
            found.append(f"{where} is the edge {folder} -> {to}, which the table does not allow "
                         f"({folder} reaches {', '.join(sorted(reach(folder))) or 'nothing'})")
        elif folder == "app" and to.split("/")[0] == "ui" and path != WINDOW_COMMAND:
            found.append(f"{where} is the edge app -> ui from a headless command; only "
                         f"{WINDOW_COMMAND} opens the window")
    return found


def main() -> int:
    tracked = subprocess.run(["git", "ls-files", "src", "tools", *UNLAYERED], cwd=ROOT,
                             capture_output=True, text=True, check=True).stdout.split()
    files = [(p, folder_of(p)) for p in tracked if p.endswith((".h", ".cpp"))]
    unknown = sorted({f for _, f in files
                      if f is not None and f not in EDGES and f not in UNLAYERED})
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
    layered = sum(1 for _, folder in files if folder not in UNLAYERED)
    print(f"Layers: {layered} files of src/ and tools/ include only what their folder may reach, "
          f"{len(files) - layered} of tests/, bench/ and fuzz/ name the folder of each include")
    return 0


if __name__ == "__main__":
    sys.exit(main())
