#!/usr/bin/env python3
"""Workbooks made here by real spreadsheet programs, converted with zelvora: each case is a small sheet
written as a flat OpenDocument file (.fods), saved by LibreOffice as .xlsx and .ods and by Gnumeric's
ssconvert as .xlsx, and every save must give the kept file of its row byte for byte. Damaged workbooks are
made from a save by rewriting its zip archive. Skips where soffice or ssconvert is missing, except under
CI=true.

usage: workbooks.py ZELVORA"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path
from xml.sax.saxutils import escape

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test


# Cells of the .fods source. A str is a text cell, an int or float a number cell.
class Num:
    def __init__(self, value, style=None):
        self.value, self.style = value, style

    def xml(self):
        style = f' table:style-name="{self.style}"' if self.style else ""
        return (f'<table:table-cell{style} office:value-type="float" office:value="{self.value!r}">'
                f"<text:p>{self.value}</text:p></table:table-cell>")


class Date:
    def __init__(self, iso):
        self.iso = iso

    def xml(self):
        return (f'<table:table-cell table:style-name="date" office:value-type="date" '
                f'office:date-value="{self.iso}"><text:p>{self.iso}</text:p></table:table-cell>')


class Percent:
    def __init__(self, value):
        self.value = value

    def xml(self):
        return (f'<table:table-cell table:style-name="percent" office:value-type="percentage" '
                f'office:value="{self.value}"><text:p>{self.value * 100:g}%</text:p></table:table-cell>')


class Formula:
    """A formula; LibreOffice calculates it when it opens the source."""

    def __init__(self, formula):
        self.formula = formula

    def xml(self):
        return f'<table:table-cell table:formula="of:{escape(self.formula)}"/>'


class Raw:
    def __init__(self, xml):
        self.xml_text = xml

    def xml(self):
        return self.xml_text


def cell_xml(cell):
    if cell is None or cell == "":
        return "<table:table-cell/>"
    if isinstance(cell, str):
        paragraphs = "".join(f"<text:p>{escape(p)}</text:p>" for p in cell.split("\n"))
        return f'<table:table-cell office:value-type="string">{paragraphs}</table:table-cell>'
    if isinstance(cell, (int, float)):
        return Num(cell).xml()
    return cell.xml()


class Row:
    def __init__(self, *cells, visibility=None):
        self.cells, self.visibility = cells, visibility

    def xml(self):
        visibility = f' table:visibility="{self.visibility}"' if self.visibility else ""
        return f"<table:table-row{visibility}>" + "".join(cell_xml(c) for c in self.cells) + "</table:table-row>"


def row_xml(row):
    return row.xml() if isinstance(row, Row) else Row(*row).xml()


def fods(sheets, hidden_columns=()):
    """A flat OpenDocument spreadsheet of (name, rows) sheets; `hidden_columns` (from 0) of the first."""
    tables = []
    for index, (name, rows) in enumerate(sheets):
        columns = "".join(
            '<table:table-column table:visibility="collapse"/>' if index == 0 and c in hidden_columns
            else "<table:table-column/>" for c in range(16))
        tables.append(f'<table:table table:name="{escape(name)}">{columns}'
                      + "".join(row_xml(r) for r in rows) + "</table:table>")
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:date-style style:name="D1"><number:year number:style="long"/><number:text>.</number:text>
   <number:month number:style="long"/><number:text>.</number:text><number:day number:style="long"/></number:date-style>
  <number:percentage-style style:name="P1"><number:number number:decimal-places="0" number:min-integer-digits="1"/>
   <number:text>%</number:text></number:percentage-style>
  <number:number-style style:name="N1"><number:number number:decimal-places="2" number:min-decimal-places="2"
   number:min-integer-digits="1" number:grouping="true"/></number:number-style>
  <number:number-style style:name="N2"><number:scientific-number number:decimal-places="2"
   number:min-integer-digits="1" number:min-exponent-digits="2"/></number:number-style>
  <style:style style:name="date" style:family="table-cell" style:data-style-name="D1"/>
  <style:style style:name="percent" style:family="table-cell" style:data-style-name="P1"/>
  <style:style style:name="grouped" style:family="table-cell" style:data-style-name="N1"/>
  <style:style style:name="scientific" style:family="table-cell" style:data-style-name="N2"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet>{"".join(tables)}</office:spreadsheet></office:body>
</office:document>
"""


# The declaration every case starts from (form 2010), and what it converts to.
IDENTIFICATION = [2010, 12345678, 12345678, 2021, 6, "Kovács Ödön", "", "", "", "", "", "", "", "", 1]
ITEMS = [
    [1, 8471300, 11, "DE", "CN", 1.5, "", 100, 110, "DE123456789"],
    [2, 85171200, 1, "AT", "CN", 0.25, 2, 20, 20, "ATU12345678"],
]


def declaration(identification=None, items=None, before=(), after=()):
    return ([*before, [0, 1], identification or IDENTIFICATION, [1, 1], *(items or ITEMS), *after])


def output(name="Kovács Ödön", remark="", items=None):
    rows = items or ["00001;08471300;11;DE;CN;1;;100;110;DE123456789",
                     "00002;85171200;01;AT;CN;0.250;2;20;20;ATU12345678"]
    lines = ["{fejezet;sorrend}", "0;1", "",
             "{MC01;M003_G;M003;MEV;MHO;JHNEV;JBEOSZTAS;JTELEFON;JEMAIL;KNEV;KBEOSZTAS;KTELEFON;KEMAIL;"
             "MEGJEGYZES;VGEA002}",
             f"2010;12345678;12345678;21;06;{name};;;;;;;;{remark};1", "",
             "{fejezet;sorrend}", "1;1", "",
             "{T_SORSZ;TEKOD;UKOD;RTA;SZAORSZ;KGM;KIEGME;SZAOSSZ;STAERT;PADO}", *rows]
    return ("output", "".join(line + "\r\n" for line in lines).encode("iso-8859-2"))


def report(*entries):
    """Entries as (row, message) or (row, message, cell, value): the cell and its value as the report shows
    them under the message."""
    text = ""
    for line, message, *cell in entries:
        text += f"{line}. sor / line {line}\r\n {message}\r\n"
        if cell:
            text += f' június!{cell[0]}: "{cell[1]}"\r\n'
        text += "\r\n"
    return ("error", text.encode("iso-8859-2"))


def closing(text):
    """A closing message with no result left beside the workbook; "%s" is the workbook's path."""
    return ("closing", text)


HIDDEN_ROW = ("A sor rejtett (vagy szűrő rejti el); jelenítse meg, vagy törölje, ha nem tartozik a "
              "nyilatkozathoz.\r\nThe row is hidden (or hidden by a filter); unhide it, or delete it if it "
              "does not belong to the declaration.")
UNREADABLE = "A munkafüzet nem olvasható, mert {}: %s\nThe workbook cannot be read because {}: %s"

# name, the sheets of the source, its hidden columns, the saves to convert, what each must give.
SAVES = ("lo.xlsx", "lo.ods", "gnumeric.xlsx")
ITEM3 = [3, 94036090, 11, "SK", "SK", 2, "", 3, 4, "SK2020123456"]
CASES = [
    ("typed numbers with decimals and grouping formats",
     [("június", declaration(items=[
         [1, 8471300, 11, "DE", "CN", Num(1250000.5, "grouped"), Num(1250000, "scientific"), 100, 110,
          "DE123456789"],
         [2, 85171200, 1, "AT", "CN", Num(0.25, "grouped"), 2, Num(20, "scientific"), 20, "ATU12345678"]]))],
     (), SAVES, output(items=["00001;08471300;11;DE;CN;1250000;1250000;100;110;DE123456789",
                              "00002;85171200;01;AT;CN;0.250;2;20;20;ATU12345678"])),
    ("a date in a quantity column",
     [("június", declaration(items=[ITEMS[0], [2, 85171200, 1, "AT", "CN", Date("2021-06-30"), 2, 20, 20,
                                               "ATU12345678"]]))],
     (), SAVES,
     report((5, "A cella dátumként vagy időként van formázva; írja be számként.\r\nThe cell is formatted as a "
                "date or time; enter it as a number.", "F5", "2021-06-30"))),
    ("a percent in a quantity column",
     [("június", declaration(items=[ITEMS[0], [2, 85171200, 1, "AT", "CN", Percent(0.25), 2, 20, 20,
                                               "ATU12345678"]]))],
     (), SAVES,
     report((5, "A cella százalékként van formázva; írja be számként, százalék nélkül.\r\nThe cell is "
                "formatted as a percent; enter it as a number without a percent.", "F5", "0.25"))),
    ("an error cell",
     [("június", declaration(items=[ITEMS[0], [2, 85171200, 1, "AT", "CN", Formula("=1/0"), 2, 20, 20,
                                               "ATU12345678"]]))],
     (), SAVES,
     report((5, "A cellában táblázatkezelő-hibaérték áll (#DIV/0!); javítsa a képletet.\r\nThe cell holds a "
                "spreadsheet error value (#DIV/0!); correct the formula.", "F5", "#DIV/0!"))),
    ("a formula gives its value",
     [("június", declaration(items=[[1, 8471300, 11, "DE", "CN", Formula("=1+0.5"), "", Formula("=60+40"), 110,
                                     "DE123456789"], ITEMS[1]]))],
     (), SAVES, output()),
    ("rich text is joined",
     [("június", declaration(identification=[*IDENTIFICATION[:5], Raw(
         '<table:table-cell office:value-type="string"><text:p>Kovács <text:span>Ö</text:span>dön'
         '</text:p></table:table-cell>'), *IDENTIFICATION[6:]]))],
     (), SAVES, output()),
    ("repeated blanks are kept and a comment is left out",
     [("június", declaration(identification=[*IDENTIFICATION[:5], Raw(
         '<table:table-cell office:value-type="string"><office:annotation><text:p>ellenőrizni</text:p>'
         '</office:annotation><text:p>Kovács<text:s text:c="2"/>Ödön</text:p></table:table-cell>'),
         *IDENTIFICATION[6:]]))],
     (), SAVES, output(name="Kovács  Ödön")),
    ("a character beyond U+FFFF is one the declaration cannot hold",
     [("június", declaration(identification=[*IDENTIFICATION[:5], "Kovács \U0001F600", *IDENTIFICATION[6:]]))],
     (), SAVES, output(name="Kovács ?")),
    ("a merged title and a merged name give their top-left cell",
     [("június", declaration(
         before=[[Raw('<table:table-cell table:number-columns-spanned="3" office:value-type="string">'
                      '<text:p># Beérkezés 2021. június</text:p></table:table-cell>'
                      '<table:covered-table-cell office:value-type="string"><text:p>x</text:p>'
                      '</table:covered-table-cell>')]],
         identification=[*IDENTIFICATION[:5], Raw(
             '<table:table-cell table:number-columns-spanned="2" office:value-type="string"><text:p>Kovács Ödön'
             '</text:p></table:table-cell><table:covered-table-cell office:value-type="string"><text:p>'
             'elrejtve</text:p></table:covered-table-cell>'), *IDENTIFICATION[7:]]))],
     (), SAVES, output()),
    ("a line break in the remark reads as a blank",
     [("június", declaration(identification=[*IDENTIFICATION[:13], "első\nmásodik", 1]))],
     (), SAVES, output(remark="első második")),
    ("a semicolon and a line break in item cells",
     [("június", declaration(items=[[1, 8471300, 11, "D;E", "CN", 1.5, "", 100, 110, "DE123456789"],
                                    [2, 85171200, 1, "AT", "C\nN", 0.25, 2, 20, 20, "ATU12345678"]]))],
     (), SAVES,
     report((4, "A cellában pontosvessző áll, amelyet a nyilatkozatfájl nem tud tárolni.\r\nThe cell holds "
                "a semicolon, which the declaration file cannot hold.", "D4", "D;E"),
            (5, "A tételsor egyik cellájában sortörés áll; ellenőrizze az idézőjeleket.\r\nA cell of the item "
                "line holds a line break; check the quotes."))),
    ("a row of only its number and goods code is reported; a signature and prepared rows are not",
     [("június", declaration(items=[*ITEMS, [3, 94036090], [4], ["Készítette", "Kovács Ödön"]]))],
     (), SAVES,
     report((6, "Hiányos tételsor: legalább TEKOD, UKOD, RTA/FTA és SZAORSZ kell.\r\nIncomplete item line: "
                "TEKOD, UKOD, RTA/FTA and SZAORSZ are needed at least.\r\n Oka: nincs kitöltve: UKOD, RTA, "
                "SZAORSZ\r\nReason: not filled in: UKOD, RTA, SZAORSZ"))),
    ("a hidden row",
     [("június", declaration(items=[*ITEMS, Row(*ITEM3, visibility="collapse")]))],
     (), SAVES, report((6, HIDDEN_ROW))),
    ("rows hidden by a filter",
     [("június", declaration(items=[Row(*ITEMS[0], visibility="filter"), *ITEMS[1:],
                                    Row(*ITEM3, visibility="filter")]))],
     (), SAVES, report((4, HIDDEN_ROW), (6, HIDDEN_ROW))),
    ("a hidden column",
     [("június", declaration())], (10,), SAVES,
     report((2, "A(z) K oszlop rejtett; jelenítse meg, vagy törölje, ha nem tartozik a nyilatkozathoz.\r\n"
                "Column K is hidden; unhide it, or delete it if it does not belong to the declaration.", "K2", ""))),
    ("the declaration on sheet 2",
     [("Partnerek", [["Partner", "Ország"], ["Alfa Kft.", "DE"]]), ("június", declaration())],
     (), SAVES, output()),
    ("two declaration sheets",
     [("Partnerek", [["Partner", "Ország"]]), ("május", declaration()), ("június", declaration())],
     (), SAVES,
     report((1, "Több munkalap is nyilatkozattal (0;1) kezdődik, és az aktív munkalap nem ilyen; tegye aktívvá "
                "az egyiket (vagy adja meg: --sheet NÉV): május, június\r\nSeveral sheets begin with a "
                "declaration (0;1) and the active sheet is none of them; make one of them active (or give "
                "--sheet NAME): május, június"))),
]

# Damaged and refused workbooks, made from the LibreOffice .xlsx of the first sheet above: name, how the
# archive is rewritten, the closing message.
def rewritten(source, target, change, method=zipfile.ZIP_DEFLATED):
    """The archive with each part as `change` gives it (None leaves the part out); a part whose name
    `change` gives as a pair is written under the new name."""
    with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, "w", method) as new:
        for item in old.infolist():
            data = change(item.filename, old.read(item.filename))
            if data is None:
                continue
            name, data = data if isinstance(data, tuple) else (item.filename, data)
            new.writestr(zipfile.ZipInfo(name), data, method)


def without_sheet(name, data):
    return None if name == "xl/worksheets/sheet1.xml" else data


def with_climbing_name(name, data):
    return ("xl/../../styles.xml", data) if name == "xl/styles.xml" else data


def cut_sheet_xml(name, data):
    return data[: len(data) // 2] if name == "xl/worksheets/sheet1.xml" else data


def with_doctype(name, data):
    if name != "xl/worksheets/sheet1.xml":
        return data
    return data.replace(b"?>", b'?><!DOCTYPE worksheet [<!ENTITY e "x">]>', 1)


def as_bomb(name, data):
    # 200 MB of blanks in the sheet before its root element, about 200 KB deflated: a ratio of 1000.
    if name != "xl/worksheets/sheet1.xml":
        return data
    return data.replace(b"?>", b"?>" + b" " * 200_000_000, 1)


def without_cached_value(name, data):
    if name != "xl/worksheets/sheet1.xml":
        return data
    return data.replace(b"<v>1.5</v>", b"", 1)


def case(name):
    """The file name (without extension) and the expectation of the case of this name."""
    index = next(i for i, row in enumerate(CASES) if row[0] == name)
    return f"case{index:02}", CASES[index][4]


def run(zelvora, path, *options):
    done = subprocess.run([zelvora, *options, str(path)], capture_output=True)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def kept(path, expected):
    """What a run left beside `path`, as the kind of `expected` names it."""
    output = path.with_name(path.stem + "-output.csv")
    error = path.with_name(path.stem + "-error.txt")
    if expected[0] == "closing":
        return ("closing", None) if not output.exists() and not error.exists() else ("files left", None)
    if output.exists() and error.exists():
        return ("both files", b"")
    if output.exists():
        return ("output", output.read_bytes())
    return ("error", error.read_bytes()) if error.exists() else ("nothing", b"")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    zelvora = sys.argv[1]
    soffice, ssconvert = shutil.which("soffice"), shutil.which("ssconvert")
    if soffice is None or ssconvert is None:
        if os.environ.get("CI") == "true":
            print("FAILED: soffice (LibreOffice) or ssconvert (Gnumeric) is missing, and CI must check workbooks "
                  "saved by real spreadsheet programs")
            return 1
        print("SKIPPED: install libreoffice-calc-nogui and gnumeric to convert workbooks saved by them")
        return SKIPPED
    failures = 0

    def check(label, path, expected, *options):
        nonlocal failures
        status, out, err = run(zelvora, path, *options)
        got = kept(path, expected)
        if expected[0] == "closing":
            # A file that cannot be converted is named as the command line names failures.
            want = "\n".join("zelvora: " + line for line in expected[1].replace("%s", str(path)).split("\n"))
            ok = got[0] == "closing" and status == 1 and err == want + "\n"
            detail = err
        else:
            ok = got == expected and status == (0 if expected[0] == "output" else 1)
            detail = got[1].decode("iso-8859-2") if got[1] else got[0]
            if ok and expected[0] == "error":
                # Every entry has a code of its own for scripts, in the JSON of the same run.
                _, document, _ = run(zelvora, path, "--json", *options)
                others = [entry["message"]["en"] for run_ in json.loads(document) for entry in run_["entries"]
                          if entry["code"] == "other"]
                if others:
                    ok, detail = False, "entries whose JSON code is other: " + "; ".join(others)
        if ok:
            print(f"ok {label}")
        else:
            failures += 1
            print(f"FAILED {label}: exit status {status}, gave\n{detail}\ninstead of\n"
                  + (expected[1] if expected[0] == "closing" else expected[1].decode("iso-8859-2")))
        return out, err

    with tempfile.TemporaryDirectory(prefix="zelvora-workbooks-") as tmp:
        tmp = Path(tmp)
        sources = []
        for index, (name, sheets, hidden, _, _) in enumerate(CASES):
            source = tmp / f"case{index:02}.fods"
            source.write_text(fods(sheets, hidden), encoding="utf-8")
            sources.append(source)
        env = dict(os.environ, HOME=str(tmp))
        profile = (tmp / "profile").as_uri()
        for target in ("xlsx", "ods", "xls", "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false"):
            folder = tmp / target.split(":")[0]
            subprocess.run([soffice, "--headless", "--norestore", "-env:UserInstallation=" + profile,
                            "--convert-to", target, "--outdir", str(folder), *map(str, sources)],
                           env=env, capture_output=True, timeout=600)
        for index, (name, _, _, saves, expected) in enumerate(CASES):
            for save in saves:
                folder = tmp / save.replace(".", "-")
                folder.mkdir(exist_ok=True)
                path = folder / f"case{index:02}.{save.split('.')[1]}"
                if save == "gnumeric.xlsx":
                    subprocess.run([ssconvert, str(tmp / "ods" / f"case{index:02}.ods"), str(path)],
                                   capture_output=True, timeout=120)
                else:
                    made = tmp / save.split(".")[1] / path.name
                    if made.exists():
                        shutil.copyfile(made, path)
                if not path.exists():
                    print(f"FAILED {name} ({save}): the spreadsheet program did not save it")
                    failures += 1
                    continue
                check(f"{name} ({save})", path, expected)

        # The cell an entry is about, on the terminal.
        stem, expected = case("a date in a quantity column")
        _, err = check("the terminal names the cell (lo.xlsx)", tmp / "lo-xlsx" / f"{stem}.xlsx", expected)
        if 'június!F5: "2021-06-30"' not in err:
            failures += 1
            print("FAILED: the terminal does not name the cell június!F5:\n" + err)

        # The closing text names the sheet read.
        stem, expected = case("the declaration on sheet 2")
        out, _ = check("the closing text names the sheet (lo.ods)", tmp / "lo-ods" / f"{stem}.ods", expected)
        if "(munkalap: június)" not in out or "(sheet: június)" not in out:
            failures += 1
            print("FAILED: the closing text does not name the sheet június:\n" + out)

        # The same declaration as a CSV save and as a workbook gives the same bytes.
        stem, expected = case("typed numbers with decimals and grouping formats")
        for name, path in (("csv", tmp / "csv" / f"{stem}.csv"), ("xlsx", tmp / "lo-xlsx" / f"{stem}.xlsx"),
                           ("ods", tmp / "lo-ods" / f"{stem}.ods")):
            check(f"the same declaration as {name}", path, expected)

        # --sheet chooses one of two declarations.
        stem, _ = case("two declaration sheets")
        check("--sheet május", tmp / "lo-xlsx" / f"{stem}.xlsx", output(), "--sheet", "május")
        check("--sheet naming no sheet", tmp / "lo-ods" / f"{stem}.ods",
              report((1, "A munkafüzetben nincs x nevű munkalap; munkalapjai: Partnerek, május, június\r\nThe "
                         "workbook has no sheet named x; its sheets: Partnerek, május, június")),
              "--sheet", "x")

        # Refused and damaged workbooks: a message, and no result beside them.
        base = tmp / "lo-xlsx" / f"{case('a formula gives its value')[0]}.xlsx"
        damaged = tmp / "damaged"
        damaged.mkdir()
        xls = tmp / "xls" / f"{case('typed numbers with decimals and grouping formats')[0]}.xls"
        check("an Excel 97-2003 .xls", xls, closing(
            "A fájl Excel 97-2003 munkafüzet (.xls) vagy jelszóval védett munkafüzet; mentse .xlsx vagy CSV "
            "UTF-8 formátumban, jelszó nélkül: %s\nThe file is an Excel 97-2003 workbook (.xls) or a "
            "password-protected workbook; save it as .xlsx or CSV UTF-8, without a password: %s"))
        for label, change, expected in (
                ("a DOCTYPE", with_doctype, closing(UNREADABLE.format(
                    "egy része DOCTYPE-deklarációt tartalmaz", "a part of it holds a DOCTYPE declaration"))),
                ("a zip bomb", as_bomb, closing(UNREADABLE.format(
                    "egy része kibontva gyanúsan nagy (zip-bomba)",
                    "a part inflates to a suspicious size (a zip bomb)"))),
                ("a formula without a cached value", without_cached_value, report(
                    (4, "A cellában képlet áll, amelynek értékét a fájl nem tárolja; nyissa meg és mentse a "
                        "munkafüzetet egy táblázatkezelőben.\r\nThe cell holds a formula whose value the file "
                        "does not store; open the workbook in a spreadsheet program and save it.", "F4", "")))):
            path = damaged / (label.replace(" ", "-") + ".xlsx")
            rewritten(base, path, change)
            check(label, path, expected)
        for label, change, why in (
                ("a missing part", without_sheet, ("hiányzik egy része", "a part of it is missing")),
                ("a part named with ../", with_climbing_name,
                 ("egy részének neve abszolút útvonal vagy ../ elemet tartalmaz",
                  "the name of a part is an absolute path or holds ../")),
                ("XML that is not well formed", cut_sheet_xml,
                 ("egy része nem jól formált XML", "a part of it is not well-formed XML"))):
            path = damaged / (label.replace(" ", "-").replace("/", "") + ".xlsx")
            rewritten(base, path, change)
            check(label, path, closing(UNREADABLE.format(*why)))
        # A part stored as it is, one byte of it changed after its checksum was taken.
        stored = damaged / "stored.xlsx"
        rewritten(base, stored, lambda name, data: data, zipfile.ZIP_STORED)
        archive = bytearray(stored.read_bytes())
        at = archive.index(b"<sheetData>")
        archive[at + 1] = ord("S")
        bad_crc = damaged / "bad-crc.xlsx"
        bad_crc.write_bytes(bytes(archive))
        check("a bad CRC", bad_crc, closing(UNREADABLE.format(
            "egy részének ellenőrzőösszege (CRC) hibás", "the checksum (CRC) of a part is wrong")))
        cut = damaged / "cut.xlsx"
        cut.write_bytes(base.read_bytes()[: base.stat().st_size // 2])
        check("a cut archive", cut, closing(UNREADABLE.format(
            "csonka: a fájl vége hiányzik", "it is cut short: the end of the file is missing")))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
