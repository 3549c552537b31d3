#!/usr/bin/env python3
"""windows_notices_test.py ZIP [QT_PREFIX]: every library in the Windows release comes with the
notices of all the code inside it.

For a Qt library, what is inside is what Qt's build recorded in its bill of materials (the SBOM
in QT_PREFIX/sbom): the library's module or plugin, everything that depends on, and each
third-party component among those, with the qt_attribution.json entry it came from. Each such
component's copyright lines and licence texts (from the attribution files of the source as built,
QT_PREFIX/attributions) must stand in one of the release's licences\\ files. Any other library
must be a file of a Debian package (the MinGW runtime) whose copyright file is in licences\\.
Fails naming each library and what its notices lack. QT_PREFIX is by default the Qt that
scripts/build-qt-windows.sh built.
"""
import json
import os
import re
import subprocess
import sys
import zipfile


def flat(text):
    """Text as a notice holds it, whatever its line ends and wrapping."""
    return " ".join(text.split())


def sbom_of(path):
    text = open(path, encoding="utf-8").read()
    library_of, comment, depends = {}, {}, {}
    for block in re.split(r"\n(?=PackageName: |FileName: )", text):
        spdx = re.search(r"^SPDXID: (\S+)", block, re.M)
        if not spdx:
            continue
        name = re.match(r"FileName: (\S+)", block)
        if name and name.group(1).endswith(".dll"):
            library_of[os.path.basename(name.group(1))] = spdx.group(1)
        found = re.search(r"Information extracted from:\s*(\S+)\s*Entry index: (\d+)", block)
        if found:
            comment[spdx.group(1)] = (re.sub(r"^/src_dir/[^/]+/", "", found.group(1)),
                                      int(found.group(2)))
    contained_in = {}
    for a, kind, b in re.findall(r"^Relationship: (\S+) (\S+) (\S+)", text, re.M):
        if kind == "DEPENDS_ON":
            depends.setdefault(a, set()).add(b)
        elif kind == "CONTAINS":
            contained_in[b] = a
    packages = {dll: contained_in[spdx] for dll, spdx in library_of.items() if spdx in contained_in}
    return packages, comment, depends


def components(package, comment, depends):
    seen, todo = set(), [package]
    while todo:
        current = todo.pop()
        if current in seen or "-system-3rdparty-" in current:
            continue
        seen.add(current)
        todo += depends.get(current, ())
    return sorted(comment[p] for p in seen if p in comment)


def main(zip_path, qt):
    attributions = os.path.join(qt, "attributions")
    (sbom,) = [os.path.join(qt, "sbom", f) for f in os.listdir(os.path.join(qt, "sbom"))]
    packages, comment, depends = sbom_of(sbom)
    with zipfile.ZipFile(zip_path) as release:
        names = release.namelist()
        notices = {n: release.read(n).decode("utf-8", "replace") for n in names
                   if n.startswith("licenses/")}
    every_notice = flat("\n".join(notices.values()))
    failures, checked = [], 0
    for dll in sorted(n for n in names if n.lower().endswith(".dll")):
        base = os.path.basename(dll)
        if base in packages:
            for path, index in components(packages[base], comment, depends):
                with open(os.path.join(attributions, path), encoding="utf-8") as f:
                    data = json.loads(f.read(), strict=False)
                entry = (data if isinstance(data, list) else [data])[index]
                copyright = entry.get("Copyright", "")
                if isinstance(copyright, list):
                    copyright = "\n".join(copyright)
                texts = [("copyright", copyright)]
                # The licence files it names, or else the texts of the licences it names by
                # SPDX identifier, in the source's LICENSES folder.
                files = [os.path.join(os.path.dirname(path), f) for f in (
                    [entry["LicenseFile"]] if entry.get("LicenseFile") else []) + list(
                    entry.get("LicenseFiles", []))]
                files = files or [f"LICENSES/{n}.txt" for n in re.findall(
                    r"[A-Za-z0-9.+-]+", entry.get("LicenseId", "")) if n not in ("AND", "OR", "WITH")]
                if not files:
                    failures.append(f"{dll}: {entry['Id']} names no licence")
                for name in files:
                    try:
                        with open(os.path.join(attributions, name), encoding="utf-8",
                                  errors="replace") as f:
                            texts.append((name, f.read()))
                    except OSError:
                        failures.append(f"{dll}: {entry['Id']}: {name} is not in {attributions}")
                for what, text in texts:
                    checked += 1
                    if flat(text) not in every_notice:
                        failures.append(f"{dll}: {entry.get('Name', entry['Id'])} ({path}): "
                                        f"its {what} is in no licence file")
        else:
            owners = subprocess.run(["dpkg-query", "-S", "*/" + base], capture_output=True,
                                    text=True).stdout
            owners = {line.split(":")[0] for line in owners.splitlines()}
            checked += 1
            if not any(f"licenses/{owner}.txt" in notices
                       and flat(open(f"/usr/share/doc/{owner}/copyright", encoding="utf-8").read())
                       == flat(notices[f"licenses/{owner}.txt"]) for owner in owners):
                failures.append(f"{dll}: neither Qt's nor with the copyright file of a Debian "
                                f"package holding it ({', '.join(sorted(owners)) or 'none'})")
    for failure in failures:
        print("MISSING:", failure)
    print(f"{checked} notices looked for in {len(notices)} licence files")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    if len(sys.argv) > 2:
        qt = sys.argv[2]
    else:
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                              "build-qt-windows.sh")
        qt = subprocess.run([script, "--prefix"], check=True, capture_output=True,
                            text=True).stdout.strip()
    sys.exit(main(sys.argv[1], qt))
