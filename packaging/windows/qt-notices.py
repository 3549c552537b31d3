#!/usr/bin/env python3
"""The notices of the third-party code inside the Qt libraries a release bundles.

    qt-notices.py --files-named JSON...
        prints each attribution file given and the licence files it names, as paths relative to
        the folder it runs in (scripts/build-qt-windows.sh keeps these beside the Qt it builds)

    qt-notices.py SBOM ATTRIBUTIONS OUTPUT FILE...
        writes OUTPUT/<component>.txt for every third-party component that Qt's build put into
        the bundled FILEs (release paths such as platforms/qwindows.dll), and OUTPUT/Qt-third-party.txt,
        which lists, per file, the components in it

Which components a library holds is Qt's own account of the build: the software bill of
materials (SBOM) that Qt writes for the configured and built source says which module or plugin
holds each installed library, which bundled libraries and attributed sources each depends on,
and from which qt_attribution.json entry it took each. The notices are those entries' copyright
lines and licence files, from the source as built.
"""
import json
import os
import re
import sys


def attribution_entries(path):
    with open(path, encoding="utf-8") as f:
        data = json.loads(f.read(), strict=False)  # some hold raw tabs and line breaks
    return data if isinstance(data, list) else [data]


def licence_files(entry, path):
    """The licence texts of an attribution entry in the file PATH, as paths relative to the
    source's top: the files it names, or else those of the licences its SPDX expression names,
    from the source's LICENSES folder."""
    files = entry.get("LicenseFiles") or []
    if entry.get("LicenseFile"):
        files = [entry["LicenseFile"]] + list(files)
    if files:
        return [os.path.normpath(os.path.join(os.path.dirname(path), f)) for f in files]
    names = re.findall(r"[A-Za-z0-9.+-]+", entry.get("LicenseId", ""))
    return [f"LICENSES/{n}.txt" for n in names if n not in ("AND", "OR", "WITH")]


def files_named(paths):
    for path in paths:
        print(os.path.normpath(path))
        for entry in attribution_entries(path):
            for name in licence_files(entry, path):
                print(name)


def read_sbom(path):
    """Packages by SPDX id (name, comment), files by name, and the relationships."""
    packages, files, contains, depends = {}, {}, {}, {}
    current = None
    text = open(path, encoding="utf-8").read()
    # Multi-line values are wrapped in <text>...</text>.
    for match in re.finditer(r"^(\w+): (<text>.*?</text>|[^\n]*)", text, re.M | re.S):
        key, value = match.group(1), match.group(2)
        if value.startswith("<text>"):
            value = value[len("<text>"):-len("</text>")]
        if key == "PackageName":
            current = {"name": value}
        elif key == "FileName":
            current = {"file": value}
        elif key == "SPDXID" and current is not None:
            if "name" in current:
                packages[value] = current
            else:
                files[os.path.basename(current["file"])] = value
            current["id"] = value
        elif key == "PackageComment" and current is not None:
            current["comment"] = value
        elif key == "Relationship":
            a, kind, b = value.split()
            if kind == "CONTAINS":
                contains[b] = a
            elif kind == "DEPENDS_ON":
                depends.setdefault(a, []).append(b)
    return packages, files, contains, depends


def attribution_of(package):
    """The qt_attribution.json (relative to the source) and entry index a package came from."""
    match = re.search(r"Information extracted from:\s*(\S+)\s*Entry index: (\d+)",
                      package.get("comment", ""))
    if not match:
        return None
    path = re.sub(r"^/src_dir/[^/]+/", "", match.group(1))
    return path, int(match.group(2))


def components_in(library_package, packages, depends, libraries):
    """The attributed packages reachable from a library's package, not through other libraries
    (which carry their own) nor through system libraries (which are not bundled)."""
    seen, found, todo = set(), [], [library_package]
    while todo:
        package = todo.pop()
        if package in seen:
            continue
        seen.add(package)
        if attribution_of(packages.get(package, {})):
            found.append(package)
        for dependency in depends.get(package, []):
            if dependency in libraries or "-system-3rdparty-" in dependency:
                continue
            todo.append(dependency)
    return found


def notice(entry, path, attributions):
    lines = [entry.get("Name", entry["Id"])]
    if entry.get("Version"):
        lines[0] += " " + entry["Version"]
    lines.append("=" * len(lines[0]))
    lines.append("")
    if entry.get("Description"):
        lines += [entry["Description"], ""]
    if entry.get("License"):
        lines += ["License: " + entry["License"], ""]
    copyright = entry.get("Copyright")
    if isinstance(copyright, list):
        copyright = "\n".join(copyright)
    if copyright:
        lines += [copyright, ""]
    for name in licence_files(entry, path):
        with open(os.path.join(attributions, name), encoding="utf-8", errors="replace") as f:
            lines += ["-" * 72, f.read().rstrip("\n"), ""]
    return "\n".join(lines) + "\n"


def main(sbom, attributions, output, release_files):
    packages, files, contains, depends = read_sbom(sbom)
    # The shared libraries; the static ones (bundled third-party code) are inside them.
    libraries = {contains[files[name]] for name in files
                 if name.endswith(".dll") and files[name] in contains}
    os.makedirs(output, exist_ok=True)
    index = ["The third-party code inside the Qt libraries of this release, by file, as Qt's",
             "build recorded it; each component's notice is in the file named beside it.", ""]
    written = {}
    for release_file in release_files:
        name = os.path.basename(release_file)
        if name not in files or files[name] not in contains:
            sys.exit(f"{release_file}: not a file of the Qt build ({sbom})")
        index.append(release_file.replace("/", "\\") + ":")
        listed = {}
        for package in components_in(contains[files[name]], packages, depends, libraries):
            path, number = attribution_of(packages[package])
            entry = attribution_entries(os.path.join(attributions, path))[number]
            file_name = re.sub(r"[^A-Za-z0-9.+-]", "-", entry["Id"]) + ".txt"
            if file_name not in written:
                with open(os.path.join(output, file_name), "w", encoding="utf-8",
                          newline="\r\n") as f:
                    f.write(notice(entry, path, attributions))
                written[file_name] = True
            listed[file_name] = entry.get("Name", entry["Id"])
        for file_name, component in sorted(listed.items(), key=lambda item: item[1].lower()):
            index.append(f"    {component}: {file_name}")
        if not listed:
            index.append("    none")
        index.append("")
    with open(os.path.join(output, "Qt-third-party.txt"), "w", encoding="utf-8",
              newline="\r\n") as f:
        f.write("\n".join(index))


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "--files-named":
        files_named(sys.argv[2:])
    elif len(sys.argv) >= 5:
        main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        sys.exit(__doc__)
