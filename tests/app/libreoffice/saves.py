#!/usr/bin/env python3
"""Saves declaration.fods with LibreOffice as CSV in the ways users do and converts each save with zelvora:
every save must give the declaration of declaration-clean.csv, the same sheet written by hand as a plain
';' UTF-8 file (the remark's line break as a blank), or, where the save's code page cannot be told, the one
entry that says so. Skips where soffice is missing, except under CI=true.

usage: saves.py ZELVORA"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test

# LibreOffice's CSV filter options: field separator and text delimiter as character codes, then the
# charset (76 UTF-8, 33 Windows-1250, 13 ISO-8859-2, 25 IBM852, 42 the Mac's Central European), the first
# line, the cell format, the language, "quote all text cells", "detect special numbers" and "save cell
# content as shown".
SAVES = [
    ("comma-utf8", "44,34,76,1,,0,false,true,true"),
    ("semicolon-windows1250", "59,34,33,1,,0,false,true,true"),
    ("comma-iso88592", "44,34,13,1,,0,false,true,true"),
    ("tab-utf8", "9,34,76,1,,0,false,true,true"),
    ("semicolon-utf8-values-not-as-shown", "59,34,76,1,,0,false,true,false"),
    ("semicolon-ibm852", "59,34,25,1,,0,false,true,true"),
    ("semicolon-mac-central-european-lf", "59,34,42,1,,0,false,true,true"),
    ("semicolon-mac-central-european-cr", "59,34,42,1,,0,false,true,true"),
]
# The same save with its lines ended in a lone CR, as Excel's "CSV (Macintosh)" writes them.
LONE_CR = {"semicolon-mac-central-european-cr"}
# LibreOffice ends the lines of its Mac save in LF, not in the Mac's lone CR: its letters alone do not tell
# the code page from Windows-1250, so the save gets the one entry that says to save as CSV UTF-8.
UNCLEAR = {"semicolon-mac-central-european-lf"}
UNCLEAR_ENTRY = ("1. sor / line 1\r\n A fájl kódlapja nem állapítható meg biztosan (Windows-1250, MS-DOS 852 "
                 "vagy Mac közép-európai); mentse CSV UTF-8 formátumban.\r\nThe file's code page cannot be "
                 "told for certain (Windows-1250, MS-DOS 852 or Mac Central European); save it as CSV "
                 "UTF-8.\r\n\r\n").encode("iso-8859-2")


def convert(zelvora, csv):
    """zelvora's exit status and the bytes of the file it kept."""
    status = subprocess.run([zelvora, "--quiet", str(csv)], capture_output=True).returncode
    kept = csv.with_name(csv.stem + ("-output.csv" if status == 0 else "-error.txt"))
    return status, kept.read_bytes() if kept.exists() else b""


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    zelvora = sys.argv[1]
    soffice = shutil.which("soffice")
    if soffice is None:
        if os.environ.get("CI") == "true":
            print("FAILED: soffice (LibreOffice) is not installed, and CI must check real spreadsheet saves")
            return 1
        print("SKIPPED: soffice (LibreOffice) is not installed; install libreoffice-calc-nogui to check "
              "how the saves of a real spreadsheet convert")
        return SKIPPED
    failures = 0
    with tempfile.TemporaryDirectory(prefix="zelvora-libreoffice-") as tmp:
        tmp = Path(tmp)
        clean = tmp / "clean.csv"
        shutil.copyfile(HERE / "declaration-clean.csv", clean)
        status, expected = convert(zelvora, clean)
        if status != 0:
            print("FAILED: the clean file does not convert:\n" + expected.decode("iso-8859-2"))
            return 1
        # A profile of its own, and a home of its own for whatever soffice writes beside it.
        env = dict(os.environ, HOME=str(tmp))
        profile = (tmp / "profile").as_uri()
        for name, options in SAVES:
            folder = tmp / name
            done = subprocess.run(
                [soffice, "--headless", "--norestore", "-env:UserInstallation=" + profile, "--convert-to",
                 "csv:Text - txt - csv (StarCalc):" + options, "--outdir", str(folder),
                 str(HERE / "declaration.fods")],
                env=env, capture_output=True, timeout=240)
            saved = folder / "declaration.csv"
            if done.returncode != 0 or not saved.exists():
                print(f"FAILED {name}: LibreOffice did not save the sheet\n{done.stderr.decode(errors='replace')}")
                failures += 1
                continue
            if name in LONE_CR:
                saved.write_bytes(saved.read_bytes().replace(b"\r\n", b"\n").replace(b"\n", b"\r"))
            status, kept = convert(zelvora, saved)
            wanted_status, wanted = (1, UNCLEAR_ENTRY) if name in UNCLEAR else (0, expected)
            if status != wanted_status or kept != wanted:
                print(f"FAILED {name} ({options}): exit status {status}; the save\n"
                      + saved.read_bytes().decode("latin-1")
                      + "gave\n" + kept.decode("iso-8859-2") + "instead of\n" + wanted.decode("iso-8859-2"))
                failures += 1
            else:
                print(f"ok {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
