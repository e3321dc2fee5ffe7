// What the end-to-end runs of small declarations expect: the sections, the catalogue entries, a case.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/app/latin2.h"
#include "tests/app/run_support.h"

namespace run_cases {

// Each chapter block is a header line naming the fields in braces, one value line and an empty
// line, all ended by CRLF; chapter 0 opens the file and chapter 1 follows the identification
// section.
inline const std::string kChapter0 = "{fejezet;sorrend}\r\n0;1\r\n\r\n";
inline const std::string kChapter1 = "{fejezet;sorrend}\r\n1;1\r\n\r\n";
// The identification section's header lists 15 columns, so a full value line under it has 14
// semicolons.
inline const std::string kIdentificationHeader =
    "{MC01;M003_G;M003;MEV;MHO;JHNEV;JBEOSZTAS;JTELEFON;JEMAIL;KNEV;KBEOSZTAS;KTELEFON;KEMAIL;MEGJEGYZES;"
    "VGEA002}\r\n";
// The RTA header has a tenth column, PADO, that the FTA header lacks; in run_entries_test a form
// 2010 input names its tenth cell PADO, and a form 2012 input names its fourth cell FTA.
inline const std::string kRtaHeader = "{T_SORSZ;TEKOD;UKOD;RTA;SZAORSZ;KGM;KIEGME;SZAOSSZ;STAERT;PADO}\r\n";
inline const std::string kFtaHeader = "{T_SORSZ;TEKOD;UKOD;FTA;SZAORSZ;KGM;KIEGME;SZAOSSZ;STAERT}\r\n";

// Input openings: the chapter 0 line, the identification values and the chapter 1 line. The 2010
// one fills all 15 columns with year 2021, month 6 and last value 0042; the 2012 one gives only
// the first five columns.
inline const std::string kOpening2010 =
    "0;1\r\n2010;12345678;12345678;2021;6;Kiss Anna;;;;;;;;;0042\r\n1;1\r\n";
inline const std::string kOpening2012 = "0;1\r\n2012;12345678;12345678;2021;3\r\n1;1\r\n";

// Builds the expected opening of a kept file. `identificationValues` comes without a line end; the
// function adds the CRLF and the empty line that close the section.
inline std::string sections(const std::string& identificationValues) {
  return kChapter0 + kIdentificationHeader + identificationValues + "\r\n\r\n" + kChapter1;
}
// What the two openings become: year 2021 is written as 21, month 6 as 06 and 0042 as 42. The five
// values of the 2012 opening are padded with empty fields to all 15 columns.
inline const std::string kSections2010 = sections("2010;12345678;12345678;21;06;Kiss Anna;;;;;;;;;42");
inline const std::string kSections2012 = sections("2012;12345678;12345678;21;03;;;;;;;;;;");

// An entry of the report file: the catalogue's UTF-8 message in ISO-8859-2, as iconv writes it.
inline std::string entry(int line, const std::string& message) {
  std::string text = std::to_string(line) + ". sor / line " + std::to_string(line) + "\r\n ";
  for (char c : latin2OrQuestionMark(message)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text + "\r\n\r\n";
}
// An entry with what it says under its message: `details` in UTF-8, each line ended by LF, as cell()
// and reason() give them; a character that ISO-8859-2 lacks is written as '?'.
inline std::string entry(int line, const std::string& message, const std::string& details) {
  // The last CRLF of the plain entry is dropped, so the details start right after the message's
  // line end. Their final LF becomes CRLF, and the CRLF added here again leaves an empty line
  // after the entry.
  std::string text = entry(line, message);
  text.resize(text.size() - 2);
  for (char c : latin2OrQuestionMark(details)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text + "\r\n";
}
// ` KGM: "1.250,5"` and its line end.
inline std::string cell(const std::string& column, const std::string& value) {
  // The value is quoted as read, with no escaping.
  return " " + column + ": \"" + value + "\"\n";
}
// The two lines of a reason, Hungarian first.
inline std::string reason(const std::string& hungarian, const std::string& english) {
  // Only the Hungarian line starts with a space; the English line starts at the margin.
  return " Oka: " + hungarian + "\nReason: " + english + "\n";
}
inline const std::string kSecondSeparator =
    reason("második tizedesjel (ezres elválasztó): hagyja el az ezres elválasztót",
           "a second decimal separator (thousands separators): leave them out");
// The letter found is named in both languages.
inline std::string letter(const std::string& letter) {
  return reason("betű: " + letter, "a letter: " + letter);
}
inline const std::string kYearNot2021 =
    reason("a tárgyév 2021 (vagy 21) legyen", "the year must be 2021 (or 21)");
inline const std::string kMonthOutOfRange =
    reason("a tárgyhó 1 és 12 közötti egész szám legyen", "the month must be a whole number from 1 to 12");
inline const std::string kScientific =
    reason("tudományos (exponenciális) alak: állítsa a cellát Szám formátumra",
           "scientific notation: format the cell as a number");
// `columns` is written the same in both languages, so the caller joins the names.
inline std::string notFilledIn(const std::string& columns) {
  return reason("nincs kitöltve: " + columns, "not filled in: " + columns);
}
inline const std::string kTaxNumbersDiffer =
    reason("az M003 egyezzen az M003_G-vel", "M003 must be the same as M003_G");
inline const std::string kSemicolonReason = reason("pontosvessző, amelyet a nyilatkozatfájl nem tud tárolni",
                                                   "a semicolon, which the declaration file cannot hold");
inline const std::string kDate =
    reason("dátum: a cella dátum formátumú; állítsa Szám formátumra, és írja be újra a mennyiséget",
           "a date: the cell is formatted as a date; format it as a number and type the quantity again");
inline const std::string kTotalTooLarge =
    reason("az összevont sorok összege túl nagy", "the total of the merged lines is too large");

// Catalogue messages are the Hungarian text, LF, then the English text, with no line end of their
// own; entry() turns the inner LF into CRLF.
inline const std::string kInvalidNumber =
    "Érvénytelen szám; kérjük, ne használjon ezres elválasztót.\nInvalid number, "
    "please do "
    "not use thousands separators.";
inline const std::string kMissing01 = "Hiányzó sor: 0;1\nMissing line: 0;1";
inline const std::string kMissing11 = "Hiányzó sor: 1;1\nMissing line: 1;1";
inline const std::string kBadForm = "MC01 legyen 2010 vagy 2012.\nMC01 must be 2010 or 2012.";
inline const std::string kBadProvider =
    "M003_G és M003 az adatszolgáltató törzsszáma legyen (8 számjegy)\nM003_G and M003 "
    "must be "
    "the data provider's tax number (8 digits)";
inline const std::string kBadYear =
    "Hibás tárgyév és/vagy tárgyhó érték. Ez a program csak a 2021. évi "
    "jelentéseket "
    "kezeli.\nBad value for year and/or for month. This program works with year 2021 reports only.";
inline const std::string kNul =
    "A sorban NUL bájt áll, ezért a fájl hátralévő részét nem dolgoztuk fel.\nThe "
    "line "
    "contains a NUL byte, so the rest of the file was not processed.";

inline const std::string kSemicolonInCell =
    "A cellában pontosvessző áll, amelyet a nyilatkozatfájl nem tud tárolni.\nThe cell holds a "
    "semicolon, which the declaration file cannot hold.";
inline const std::string kLineBreakInItemCell =
    "A tételsor egyik cellájában sortörés áll; ellenőrizze az idézőjeleket.\nA cell of "
    "the item line holds a line break; check the quotes.";

inline const std::string kMissingIdentification =
    "Hiányzó sor: az azonosító sor (MC01;M003_G;M003;MEV;MHO;...)\nMissing line: the "
    "identification "
    "line (MC01;M003_G;M003;MEV;MHO;...)";
inline const std::string kIncompleteItem =
    "Hiányos tételsor: legalább TEKOD, UKOD, RTA/FTA és SZAORSZ kell.\nIncomplete item line: TEKOD, "
    "UKOD, RTA/FTA and SZAORSZ are needed at least.";
inline const std::string kUtf16 =
    "A fájl UTF-16 kódolású (Unicode szöveg); mentse CSV UTF-8 vagy CSV formátumban.\nThe file "
    "is in UTF-16 (Unicode text); save it as CSV UTF-8 or CSV.";
inline const std::string kInvalidSequence =
    "A sorban érvénytelen bájtsorozat áll, ezért a fájl hátralévő részét "
    "nem "
    "dolgoztuk fel.\nThe line contains an invalid byte sequence, so the rest of the file was not processed.";

// The error value found, such as "#N/A", appears in both languages.
inline std::string spreadsheetError(const std::string& value) {
  return "A cellában táblázatkezelő-hibaérték áll (" + value +
         "); javítsa a képletet.\nThe cell holds a spreadsheet error value (" + value +
         "); correct the formula.";
}

// kWorkedRows shows the three items of kWorkedItems as two lines. The first two items differ only
// in code padding, letter case and decimal separator, and they come out as one line whose STAERT
// is 110 + 60 = 170. Line numbers are padded to five digits, codes to eight, UKOD "1" to "01", and
// 0,25 becomes 0.250.
inline const std::string kWorkedItems =
    "1;8471300;11;de;CN;1,5;;100;110;de123456789\r\n"
    "2;08471300;11;DE;CN;2.25;;50,5;60;DE123456789\r\n"
    "3;85171200;1;AT;CN;0,25;2;20;20;ATU12345678\r\n";
inline const std::string kWorkedRows =
    "00001;08471300;11;DE;CN;3;;150;170;DE123456789\r\n"
    "00002;85171200;01;AT;CN;0.250;2;20;20;ATU12345678\r\n";

// A row of an end-to-end table: the input bytes, whether the run keeps the output file, and the
// exact bytes of whichever file is kept.
struct Case {
  const char* name;
  std::string input;
  bool success;          // the output file is kept (else the error report)
  std::string expected;  // the kept file
};

// Each case runs in its own scratch folder, and the trace labels any failure with the case name.
inline void expectRun(const Case& row) {
  SCOPED_TRACE(row.name);
  ScratchFolder folder;
  expectOnlyKept(convertBytes(folder, row.input), row.success, row.expected);
}

}  // namespace run_cases
