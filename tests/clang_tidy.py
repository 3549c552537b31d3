#!/usr/bin/env python3
"""clang_tidy.py SOURCE BUILD: clang-tidy on each of the project's own sources (src, tests, tools,
bench) in BUILD's compile database, as many at a time as there are cores it may
run on (as nproc counts them).

A source is not checked again when a run found nothing in it before with the same clang-tidy, the
same configuration, the same compile command and the same preprocessed text (every header it
includes, ours and Qt's): that run's verdict is kept in clang-tidy/ of the cache of long builds
(scripts/common.sh). The folders of the sources and the build are taken out of what is compared,
so another clone's clean run counts. Only clean runs are kept: a finding is reported every time
until it is gone."""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

source, build = (Path(p).resolve() for p in sys.argv[1:3])
own = re.compile(re.escape(str(source)) + r"/(src|tests|tools|bench)/.*\.cpp$")


def cache_folder():
    long_builds = subprocess.run(["bash", "-c", '. "$0/scripts/common.sh" && echo "$zirbolat_cache"',
                                  str(source)], check=True, capture_output=True, text=True).stdout
    folder = Path(long_builds.strip()) / "clang-tidy"
    try:
        folder.mkdir(parents=True, exist_ok=True)
        if os.access(folder, os.W_OK):
            return folder
    except OSError:
        pass
    print(f"{folder} cannot be written: every source is checked", file=sys.stderr)
    return Path(tempfile.mkdtemp(prefix="zirbolat-clang-tidy."))


def without_folders(text):
    return text.replace(str(build), "<build>").replace(str(source), "<source>")


def preprocessed(entry):
    """The compile command of ENTRY with its output and object left out, and its text through the
    preprocessor."""
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    command, skip = [], False
    for argument in arguments:
        if skip:
            skip = False
        elif argument in ("-o", "-c"):
            skip = True
        else:
            command.append(argument)
    text = subprocess.run(command + ["-E", entry["file"]], cwd=entry["directory"], check=True,
                          capture_output=True, text=True, errors="replace").stdout
    return without_folders(" ".join(command)), without_folders(text)


tidy_version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True,
                              text=True).stdout
configuration = "".join(p.read_text() for p in [source / ".clang-tidy"] + sorted(
    p for folder in ("src", "tests", "tools", "bench") for p in source.glob(f"{folder}/**/.clang-tidy")))
cache = cache_folder()


def check(path, entry):
    key = hashlib.sha256()
    for part in (tidy_version, configuration, *preprocessed(entry)):
        key.update(part.encode() + b"\0")
    verdict = cache / key.hexdigest()
    if verdict.exists():
        return path, None, True
    run = subprocess.run(["clang-tidy", "-p", str(build), "--quiet", path], capture_output=True,
                         text=True, errors="replace")
    if run.returncode == 0:
        verdict.touch()
        return path, None, False
    return path, run.stdout + run.stderr, False


database = json.loads((build / "compile_commands.json").read_text())
entries = {}
for entry in database:
    path = str(Path(entry["directory"], entry["file"]).resolve())
    if own.match(path) and build not in Path(path).parents:
        entries.setdefault(path, entry)
if not entries:
    sys.exit(f"no sources of {source} in {build}/compile_commands.json")

findings, unchanged = [], 0
with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
    for path, output, kept in pool.map(lambda item: check(*item), sorted(entries.items())):
        unchanged += kept
        if output is not None:
            findings.append(path)
            print(output, end="")
print(f"clang-tidy: {len(entries)} sources, {unchanged} unchanged since a clean run, "
      f"{len(entries) - unchanged - len(findings)} checked clean, {len(findings)} with findings")
sys.exit(1 if findings else 0)
