#!/usr/bin/env python3
"""Times zelvora on a 200,000-row workbook (.xlsx and .ods) in the same run as the floor, `unzip -p` of the
same parts (inflating them, nothing else), and what a user does today, Gnumeric's `ssconvert` to CSV; prints
each time and the ratios. Between them, bench/expat_alone.c (compiled with cc on first use; it needs
libminizip-dev and libexpat1-dev) inflates the same parts with zlib, and then also parses them with expat and
no handlers: the second is the least any reader built on zlib and expat can take, the "bound" whose ratios
to the floor and to ssconvert are printed beside it.

    bench/workbook_vs_unzip.py [-z ZELVORA] [-n ROWS] [-r REPEATS] [-d DIR]

The workbooks are written once into DIR (default ${TMPDIR:-/tmp}/zelvora-bench-workbooks) from the
declaration bench/gen_big.py makes (ROWS item lines, 2,000 keys), as spreadsheet programs write them: text
in shared strings (.xlsx), numbers as typed numbers, parts deflated. Each time is the best of REPEATS runs
(default 3), as CPU time (user plus system, steadier on a shared machine) and wall-clock time. A tool that is
missing is skipped with a line that says so. It exits 1 if zelvora fails; it judges nothing else."""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path
from xml.sax.saxutils import escape

HERE = Path(__file__).resolve().parent


def typed(field):
    """A CSV field as a workbook cell holds it: a number where it reads as one (decimal comma), else text."""
    candidate = field.replace(",", ".", 1)
    try:
        float(candidate)
        return float(candidate) if "." in candidate else int(candidate)
    except ValueError:
        return field


def rows_of(csv):
    with open(csv, encoding="ascii") as lines:
        for line in lines:
            line = line.rstrip("\r\n")
            yield [typed(f) for f in line.split(";")] if line else []


def column(index):
    letters = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        letters = chr(65 + rest) + letters
    return letters


def write_xlsx(csv, path):
    strings, index = [], {}
    sheet = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.'
             'openxmlformats.org/spreadsheetml/2006/main"><sheetData>']
    for r, row in enumerate(rows_of(csv), start=1):
        cells = []
        for c, value in enumerate(row):
            ref = f"{column(c)}{r}"
            if isinstance(value, str):
                if value == "":
                    continue
                if value not in index:
                    index[value] = len(strings)
                    strings.append(value)
                cells.append(f'<c r="{ref}" t="s"><v>{index[value]}</v></c>')
            else:
                cells.append(f'<c r="{ref}"><v>{value!r}</v></c>')
        sheet.append(f'<row r="{r}">' + "".join(cells) + "</row>")
    sheet.append("</sheetData></worksheet>")
    shared = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="http://schemas.openxmlformats'
              f'.org/spreadsheetml/2006/main" count="{len(strings)}" uniqueCount="{len(strings)}">'
              + "".join(f"<si><t>{escape(s)}</t></si>" for s in strings) + "</sst>")
    relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    package = "http://schemas.openxmlformats.org/package/2006/relationships"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/content-types"/>')
        z.writestr("_rels/.rels", f'<?xml version="1.0"?><Relationships xmlns="{package}"><Relationship Id="rId1" '
                   f'Type="{relationships}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/'
                   f'spreadsheetml/2006/main" xmlns:r="{relationships}"><sheets><sheet name="june" sheetId="1" '
                   'r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", f'<?xml version="1.0"?><Relationships xmlns="{package}">'
                   f'<Relationship Id="rId1" Type="{relationships}/worksheet" Target="worksheets/sheet1.xml"/>'
                   f'<Relationship Id="rId2" Type="{relationships}/sharedStrings" Target="sharedStrings.xml"/>'
                   "</Relationships>")
        z.writestr("xl/worksheets/sheet1.xml", "".join(sheet))
        z.writestr("xl/sharedStrings.xml", shared)
    return ["xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"]


def write_ods(csv, path):
    office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    table = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
    text = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"
    body = [f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content xmlns:office="{office}" '
            f'xmlns:table="{table}" xmlns:text="{text}" office:version="1.3"><office:body><office:spreadsheet>'
            '<table:table table:name="june">']
    for row in rows_of(csv):
        cells = []
        for value in row:
            if value == "":
                cells.append("<table:table-cell/>")
            elif isinstance(value, str):
                cells.append(f'<table:table-cell office:value-type="string"><text:p>{escape(value)}</text:p>'
                             "</table:table-cell>")
            else:
                cells.append(f'<table:table-cell office:value-type="float" office:value="{value!r}"><text:p>'
                             f"{value}</text:p></table:table-cell>")
        body.append("<table:table-row>" + "".join(cells) + "</table:table-row>")
    body.append("</table:table></office:spreadsheet></office:body></office:document-content>")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("META-INF/manifest.xml", '<?xml version="1.0"?><manifest:manifest xmlns:manifest="urn:oasis:'
                   'names:tc:opendocument:xmlns:manifest:1.0"/>')
        z.writestr("content.xml", "".join(body))
    return ["content.xml"]


def timed(command, repeats):
    """The best CPU and wall-clock seconds of `repeats` runs, and the last exit status."""
    best_cpu = best_wall = float("inf")
    status = 0
    for _ in range(repeats):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        status = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        best_cpu, best_wall = min(best_cpu, cpu), min(best_wall, wall)
    return best_cpu, best_wall, status


def expat_alone(folder):
    """bench/expat_alone.c compiled into folder (again when the source is newer), or None where it cannot be."""
    program = folder / "expat_alone"
    source = HERE / "expat_alone.c"
    if not program.exists() or source.stat().st_mtime > program.stat().st_mtime:
        command = ["cc", "-O2", "-o", str(program), str(source), "-lminizip", "-lz", "-lexpat"]
        if not shutil.which("cc") or subprocess.run(command, stderr=subprocess.DEVNULL).returncode != 0:
            return None
    return program


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-z", default=str(HERE.parent / "build" / "zelvora"))
    parser.add_argument("-n", type=int, default=200_000)
    parser.add_argument("-r", type=int, default=3)
    parser.add_argument("-d", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "zelvora-bench-workbooks"))
    args = parser.parse_args()
    folder = Path(args.d)
    folder.mkdir(parents=True, exist_ok=True)
    csv = folder / f"declaration-{args.n}.csv"
    if not csv.exists():
        subprocess.run([sys.executable, str(HERE / "gen_big.py"), str(args.n), "2000", str(csv)], check=True)
    failed = False
    bound_program = expat_alone(folder)
    for kind, writer in (("xlsx", write_xlsx), ("ods", write_ods)):
        workbook = folder / f"declaration-{args.n}.{kind}"
        parts = writer(csv, workbook) if not workbook.exists() else (
            ["xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"] if kind == "xlsx" else ["content.xml"])
        size = workbook.stat().st_size / 2**20
        print(f"{workbook.name}: {args.n} item rows, {size:.1f} MiB")
        zelvora_cpu, zelvora_wall, status = timed([args.z, "--quiet", str(workbook)], args.r)
        if status != 0:
            print(f"  zelvora failed with exit status {status}")
            failed = True
        print(f"  zelvora           {zelvora_cpu:7.2f} s CPU  {zelvora_wall:7.2f} s wall")
        if shutil.which("unzip"):
            cpu, wall, _ = timed(["unzip", "-p", str(workbook), *parts], args.r)
            print(f"  unzip -p (floor)  {cpu:7.2f} s CPU  {wall:7.2f} s wall   zelvora / floor: "
                  f"{zelvora_cpu / cpu:.2f}x CPU")
            floor_cpu = cpu
        else:
            print("  unzip: not installed, skipped")
            floor_cpu = None
        bound_cpu = None
        if bound_program:
            cpu, wall, status = timed([str(bound_program), "--no-parse", str(workbook), *parts], args.r)
            print(f"  zlib inflate      {cpu:7.2f} s CPU  {wall:7.2f} s wall")
            bound_cpu, wall, status = timed([str(bound_program), str(workbook), *parts], args.r)
            if status != 0:
                print("  zlib and expat: the parts cannot be read")
                failed = True
            versus_floor = f"   bound / floor: {bound_cpu / floor_cpu:.2f}x CPU" if floor_cpu else ""
            print(f"  + expat (bound)   {bound_cpu:7.2f} s CPU  {wall:7.2f} s wall{versus_floor}")
        else:
            print("  bench/expat_alone.c: cannot be compiled here (cc, libminizip-dev, libexpat1-dev), skipped")
        if shutil.which("ssconvert"):
            out = folder / f"ssconvert-{kind}.csv"
            cpu, wall, _ = timed(["ssconvert", str(workbook), str(out)], 1)
            versus_bound = f", / bound: {cpu / bound_cpu:.1f}x" if bound_cpu else ""
            print(f"  ssconvert to CSV  {cpu:7.2f} s CPU  {wall:7.2f} s wall   ssconvert / zelvora: "
                  f"{cpu / zelvora_cpu:.1f}x CPU{versus_bound} (one run)")
        else:
            print("  ssconvert (gnumeric): not installed, skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
