#!/usr/bin/env python3
"""release-files-wxs.py RELEASE: writes the WiX fragment that installs every file of
the release folder RELEASE into INSTALLDIR, keeping its subfolders, as the component group Files.
Each file is a component of its own, whose GUID wixl derives from its key path. Every identifier
follows from the file's path alone (a hash of it), so that the same folder gives the same
fragment."""

import hashlib
import os
import sys
from xml.sax.saxutils import quoteattr

release = sys.argv[1]


def ident(prefix, path):
    return prefix + hashlib.md5(path.encode()).hexdigest().upper()


files = sorted(
    os.path.relpath(os.path.join(folder, name), release)
    for folder, _, names in os.walk(release)
    for name in names
)
folders = sorted({os.path.dirname(path) for path in files})
# The release holds its files and one level of folders below it.
assert all(os.path.dirname(folder) == "" for folder in folders), folders

out = ['<?xml version="1.0" encoding="utf-8"?>',
       '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">', "  <Fragment>",
       '    <DirectoryRef Id="INSTALLDIR">']
components = []


def folder_of(folder, indent):
    """The folder, its files and the folders below it (all of it inside the release's top)."""
    out.append("%s<Directory Id=%s Name=%s>" % (
        indent, quoteattr(ident("dir", folder)), quoteattr(os.path.basename(folder) or ".")))
    for path in (p for p in files if os.path.dirname(p) == folder):
        component = ident("cmp", path)
        components.append(component)
        out.append('%s  <Component Win64="$(var.Win64)" Id=%s Guid="*">' % (
            indent, quoteattr(component)))
        out.append('%s    <File Id=%s KeyPath="yes" Source=%s/>' % (
            indent, quoteattr(ident("fil", path)), quoteattr("$(var.SourceDir)/" + path)))
        out.append("%s  </Component>" % indent)
    if folder == "":
        for below in folders:
            if below:
                folder_of(below, indent + "  ")
    out.append("%s</Directory>" % indent)


folder_of("", "      ")
out.append("    </DirectoryRef>")
out.append('    <ComponentGroup Id="Files">')
out += ["      <ComponentRef Id=%s/>" % quoteattr(c) for c in components]
out += ["    </ComponentGroup>", "  </Fragment>", "</Wix>"]
print("\n".join(out))
