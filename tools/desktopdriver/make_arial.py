#!/usr/bin/env python3
r"""make_arial.py FOLDER REG_FILE: writes arial.ttf, arialbd.ttf, ariali.ttf and arialbi.ttf into
FOLDER: Liberation Sans (metric-compatible with Arial) under Arial's family, full and PostScript
names; and REG_FILE, which registers them as Windows registers its fonts. Put into a Wine
prefix's Windows\Fonts, every text path (GDI and DirectWrite) finds Arial, as on Windows. For
tests only: these files are never shipped."""
import os
import subprocess
import sys

from fontTools.ttLib import TTFont

STYLES = {"Regular": ("arial.ttf", "Arial", "ArialMT"),
          "Bold": ("arialbd.ttf", "Arial Bold", "Arial-BoldMT"),
          "Italic": ("ariali.ttf", "Arial Italic", "Arial-ItalicMT"),
          "Bold Italic": ("arialbi.ttf", "Arial Bold Italic", "Arial-BoldItalicMT")}


def main(folder, reg_file):
    os.makedirs(folder, exist_ok=True)
    registry = ["Windows Registry Editor Version 5.00", "",
                r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]"]
    for style, (file_name, full, postscript) in STYLES.items():
        source = subprocess.run(["fc-match", "-f", "%{file}", f"Liberation Sans:style={style}"],
                                check=True, capture_output=True, text=True).stdout
        font = TTFont(source)
        names = font["name"]
        if names.getDebugName(1) != "Liberation Sans" or names.getDebugName(2) != style:
            sys.exit(f"no Liberation Sans {style} (fc-match gave {source})")
        for record in list(names.names):
            if record.nameID in (16, 17, 21, 22):  # typographic family and style
                names.removeNames(nameID=record.nameID)
        for record in list(names.names):
            value = {1: "Arial", 3: f"{postscript} (made from Liberation Sans for tests)",
                     4: full, 6: postscript}.get(record.nameID)
            if value is not None:
                names.setName(value, record.nameID, record.platformID, record.platEncID,
                              record.langID)
        font.save(os.path.join(folder, file_name))
        registry.append(f'"{full} (TrueType)"="{file_name}"')
    with open(reg_file, "w", encoding="utf-8") as f:
        f.write("\n".join(registry) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
