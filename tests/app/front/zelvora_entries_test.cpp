// The entries the built `zelvora` program prints in UTF-8: the cell as read and why it was refused; the
// report file says the same.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "tests/app/front/program_support.h"
#include "tests/app/latin2.h"
#include "tests/app/run_support.h"
#include "tests/source_dir.h"

#if defined(ZELVORA_BINARY) && !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace program;

// The stderr of a run on june.csv after its closing text; `reason` is its two lines, each without its end.
std::string entry(int line, const std::string& cell, const std::string& message,
                  const std::string& reason = "") {
  // Builds one terminal entry: a heading "N. sor / line N" with the cell appended, the message's
  // two lines under it with a leading space, then " Oka:" and "Reason:" lines when a reason is
  // given, and a blank line to close. For example, entry(4, " KGM: \"x\"", kInvalidNumber, "betű:
  // x\na letter: x") ends in " Oka: betű: x\nReason: a letter: x\n\n". The reason is expected to
  // hold exactly one newline, between its Hungarian and English halves.
  return std::to_string(line) + ". sor / line " + std::to_string(line) + cell + "\n " + message + "\n" +
         (reason.empty() ? ""
                         : " Oka: " + reason.substr(0, reason.find('\n')) +
                               "\nReason: " + reason.substr(reason.find('\n') + 1) + "\n") +
         "\n";
}

// Each message and reason constant is a Hungarian line, a newline, then an English line, with no
// newline at the end, because entry() adds the line ends itself.
const std::string kSecondSeparator =
    "második tizedesjel (ezres elválasztó): hagyja el az ezres elválasztót\na second decimal separator "
    "(thousands separators): leave them out";

const std::string kDate =
    "dátum: a cella dátum formátumú; állítsa Szám formátumra, és írja be újra a mennyiséget\na date: the "
    "cell is formatted as a date; format it as a number and type the quantity again";
// The sign appears in both languages, so "Ft", "HUF", "EUR" and "€" each give their own expected
// reason.
std::string currency(const std::string& sign) {
  return "pénznem (" + sign + "): a cella pénznem formátumú; állítsa Szám formátumra\na currency (" + sign +
         "): the cell is formatted as currency; format it as a number";
}

const std::string kInvalidNumber =
    "Érvénytelen szám; kérjük, ne használjon ezres elválasztót.\nInvalid number, please do not use thousands "
    "separators.";
const std::string kBadProvider =
    "M003_G és M003 az adatszolgáltató törzsszáma legyen (8 számjegy)\nM003_G and M003 must be the data "
    "provider's tax number (8 digits)";
// The closing text always comes first on stderr, even with --quiet; unlike the other constants, it
// ends in its own newline because entries follow it directly.
const std::string kJuneErrors =
    "A feldolgozás során hibákat találtunk, lásd: june-error.txt\nErrors found during processing, see: "
    "june-error.txt\n";

// The report file says what the terminal says: each entry's cell, shown behind its number on the
// terminal, stands on a line of its own under the message; in ISO-8859-2 with CR LF.
std::string asReportFile(const std::string& terminalEntries) {
  // Lines are walked one at a time. The input must end in a newline, which every entry() result
  // does; otherwise the last find returns npos and start wraps back to zero.
  std::string text;
  std::string cell;
  // Counts down through the two message lines after a heading; the cell is attached after the
  // English one.
  int messageLinesLeft = 0;
  std::size_t start = 0;
  while (start < terminalEntries.size()) {
    std::size_t end = terminalEntries.find('\n', start);
    std::string line = terminalEntries.substr(start, end - start);
    start = end + 1;
    // A heading is recognised by ". sor / line " together with a leading digit, so message, reason
    // and footer lines pass through unchanged.
    const std::size_t heading = line.find(". sor / line ");
    if (heading != std::string::npos && std::isdigit(static_cast<unsigned char>(line[0]))) {
      const std::size_t at = line.find(' ', heading + 13);
      cell = at == std::string::npos ? "" : line.substr(at);
      if (at != std::string::npos) line.resize(at);
      messageLinesLeft = 2;
    } else if (messageLinesLeft > 0 && --messageLinesLeft == 0 && !cell.empty()) {
      // Only the second message line takes the cell, so it stands under the English text. Extra
      // cells written by hand, such as the identification line's MEV or MHO, are left where they
      // are.
      line += "\r\n" + cell;
    }
    // Every line, the blank separator lines included, ends in CR LF in the report.
    text += line + "\r\n";
  }
  return latin2OrQuestionMark(text);
}

// Each row runs the program twice in a fresh folder. The full run is checked against the stderr
// entries and the report file, and the --quiet run against the closing text alone.
TEST(Program, EntriesOnStandardErrorNameTheCellAndTheReportFileSaysTheSame) {
  std::string manyLines;
  std::string firstTwenty;
  std::string allTwentyThree;
  // Twenty-three item lines whose KIEGME cells hold two dot separators, such as "5.000.000", each
  // refused for a second separator. They start at row 4, after the three opening lines.
  for (int i = 0; i < 23; ++i) {
    manyLines += "1;1;1;AT;CN;1;" + std::to_string(i) + ".000.000\n";
    const std::string one =
        entry(4 + i, " KIEGME: \"" + std::to_string(i) + ".000.000\"", kInvalidNumber, kSecondSeparator);
    // The terminal shows only the first twenty, followed by a count of the rest; the report keeps
    // all twenty-three, which is why this row sets `every`.
    if (i < 20) firstTwenty += one;
    allTwentyThree += one;
  }
  // A seventy-digit KGM is shown cut to its first sixty characters followed by "...", and is
  // refused for having more than eighteen digits.
  const std::string seventy(70, '7');
  const struct {
    const char* name;
    std::string input;
    std::string entries;  // after the closing text, on stderr
    std::string every;    // every entry as the terminal would show it, when not all are shown
  } rows[] = {
      {"cells of the identification and of item lines",
       "0;1\n2010;1234567;1234567;2021;6\n1;1\n1;1;1;AT;CN;1.250,5\n2;1;1;AT;CN;1;;Nagy Ödön\n",
       entry(2, " M003_G: \"1234567\"", kBadProvider) +
           entry(4, " KGM: \"1.250,5\"", kInvalidNumber, kSecondSeparator) +
           entry(5, " SZAOSSZ: \"Nagy Ödön\"", kInvalidNumber, "betű: N\na letter: N"),
       ""},
      {"a whole line has no cell", "1;1\n", entry(1, "", "Hiányzó sor: 0;1\nMissing line: 0;1"), ""},
      {"a long value is cut at 60 characters",
       "0;1\n2012;12345678;12345678;2021;6\n1;1\n1;1;1;AT;CN;" + seventy + "\n",
       entry(4, " KGM: \"" + seventy.substr(0, 60) + "...\"", kInvalidNumber,
             "18-nál több számjegy\nmore than 18 digits"),
       ""},
      {"more than 20 entries: the first 20 and how many more",
       "0;1\n2012;12345678;12345678;2021;6\n1;1\n" + manyLines,
       firstTwenty + "A hibajelentés további tételei: 3\nFurther entries in the error report: 3\n",
       allTwentyThree},
  };
  // Each case has its own ScratchFolder, so one case's june-error.txt cannot stand in for
  // another's.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchFolder folder;
    writeBytes(folder.path() / "june.csv", row.input);
    const Ran ran = runProgram(folder, "june.csv");
    // Refused input gives status 1 and nothing on stdout; the entries go to stderr only.
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, kJuneErrors + row.entries);
    const std::string report = readBytes(folder.path() / "june-error.txt");
    // With more than twenty entries, the report must match every entry and carries no footer line.
    EXPECT_EQ(report, asReportFile(row.every.empty() ? row.entries : row.every));

    // The quiet run uses the same folder and input, so its report must be byte for byte the first
    // run's report: --quiet shortens only the terminal output.
    const Ran quiet = runProgram(folder, "--quiet june.csv");
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, kJuneErrors);
    EXPECT_EQ(readBytes(folder.path() / "june-error.txt"), report);
  }
}

// Under an entry the terminal and the report file say why, where the cell or the line tells it.
// One item line per cause, in one run.
const std::string kIncomplete =
    "Hiányos tételsor: legalább TEKOD, UKOD, RTA/FTA és SZAORSZ kell.\nIncomplete item line: TEKOD, UKOD, "
    "RTA/FTA and SZAORSZ are needed at least.";
// The shared message for a code of the wrong form; the reason line names which cell and which
// form.
const std::string kInvalidCode =
    "Hibás kód a tételsorban: a TEKOD legfeljebb 8 számjegy (a vezető nullák elhagyhatók), az UKOD 2 "
    "számjegy, az RTA/FTA és a SZAORSZ kétbetűs országkód legyen, a PADO országkóddal kezdődjön.\nInvalid "
    "code in the item line: TEKOD must be up to 8 digits (leading zeros may be left out), UKOD 2 digits, "
    "RTA/FTA and SZAORSZ two-letter country codes, and PADO must start with a country code.";
const std::string kGoodsCodeForm =
    "a TEKOD legfeljebb 8 számjegy (szóközök nélkül)\nTEKOD must be up to 8 digits (blanks aside)";

// The opening lines of a declaration; the rows' item lines follow, one entry each where a message is
// given. The terminal and the report file show every entry with its reason.
struct ReasonRow {
  // A raw item line, written into the CSV as is.
  std::string line;
  std::string cell;  // as the entry names it, empty for a whole line
  // Left empty when the line is expected to pass; no entry is then expected, but the line still
  // takes a row number.
  std::string message;
  std::string reason;
};

// The opening must be exactly three lines, since entries are numbered from row 4 in row order.
// Stderr and the report are both derived from the same entries, and the report is built through
// asReportFile.
void expectReasons(const std::string& opening, const std::vector<ReasonRow>& rows) {
  std::string input = opening;
  std::string entries;
  int line = 4;
  for (const auto& row : rows) {
    input += row.line + "\n";
    // Rows without a message still advance `line` below, so later entries keep their true row
    // numbers.
    if (!row.message.empty()) entries += entry(line, row.cell, row.message, row.reason);
    ++line;
  }
  ScratchFolder folder;
  writeBytes(folder.path() / "june.csv", input);
  const Ran ran = runProgram(folder, "june.csv");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, kJuneErrors + entries);
  EXPECT_EQ(readBytes(folder.path() / "june-error.txt"), asReportFile(entries));
}

// Row numbers follow the list, from 4 up. The last two lines share the key 9;1;1;DE;DE, so their
// quantities are added together; only the second entry, with no cell named, is expected.
TEST(Program, EntriesSayWhyTheCellWasRefused) {
  expectReasons(
      "0;1\n2012;12345678;12345678;2021;6\n1;1\n",
      {
          {"1;1;1;AT;CN;1.250,5", " KGM: \"1.250,5\"", kInvalidNumber, kSecondSeparator},
          {"1;1;1;AT;CN;1;0,333333333333333", " KIEGME: \"0,333333333333333\"", kInvalidNumber,
           "7-nél több számjegy a tizedesjel után: kerekítse a cellát\nmore than 7 digits after the "
           "separator: "
           "round "
           "the cell"},
          {"1;1;1;AT;CN;1234567890123456789", " KGM: \"1234567890123456789\"", kInvalidNumber,
           "18-nál több számjegy\nmore than 18 digits"},
          {"1;1;1;AT;CN;9999999999999999", " KGM: \"9999999999999999\"", kInvalidNumber,
           "túl nagy szám\na number too large to hold"},
          {"1;1;1;AT;CN;2026\u221212\u221205", " KGM: \"2026\u221212\u221205\"", kInvalidNumber, kDate},
          {"1;1;1;AT;CN;1-2", " KGM: \"1-2\"", kInvalidNumber,
           "mínuszjel számjegyek között (dátum vagy tartomány)\na minus sign between digits (a date or a "
           "range)"},
          {"1;1;1;AT;CN;1\u00A0312,6", " KGM: \"1\u00A0312,6\"", kInvalidNumber,
           "nem törő szóköz: a táblázatkezelő számcsoportosítása; kapcsolja ki\na no-break space: digit "
           "grouping "
           "of the spreadsheet; turn it off"},
          {"1;1;1;AT;CN;1\u202F312,6", " KGM: \"1\u202F312,6\"", kInvalidNumber,
           "keskeny nem törő szóköz: a táblázatkezelő számcsoportosítása; kapcsolja ki\na narrow no-break "
           "space: "
           "digit grouping of the spreadsheet; turn it off"},
          {"1;1;1;AT;CN;1;;;50,00%", " STAERT: \"50,00%\"", kInvalidNumber,
           "százalékjel (%): a cella százalék formátumú\na percent sign (%): the cell is formatted as a "
           "percentage"},
          {"1;1;1;AT;CN;+5", " KGM: \"+5\"", kInvalidNumber, "pluszjel (+)\na plus sign (+)"},
          {"1;1;1;AT;CN;=H4*1,02", " KGM: \"=H4*1,02\"", kInvalidNumber,
           "egyenlőségjel (=): szövegként mentett képlet\nan equals sign (=): a formula saved as text"},
          {"1;1;1;AT;CN;1,000.5", " KGM: \"1,000.5\"", kInvalidNumber, kSecondSeparator},
          {"1;1;1;AT;CN;kb. 12", " KGM: \"kb. 12\"", kInvalidNumber, "betű: k\na letter: k"},
          {"1;1;1;AT;CN;0,5 kg", " KGM: \"0,5 kg\"", kInvalidNumber, "betű: k\na letter: k"},
          {"1;1;1;AT;CN;1;;1 200 Ft", " SZAOSSZ: \"1 200 Ft\"", kInvalidNumber, currency("Ft")},
          // Each line fits; the second would take the total of their key beyond the largest number held.
          {"9;1;1;DE;DE;9000000000000000", "", "", ""},
          {"9;1;1;DE;DE;9000000000000000", "", kInvalidNumber,
           "az összevont sorok összege túl nagy\nthe total of the merged lines is too large"},
      });
}

// What spreadsheet formats leave in a cell, each with its cause, on the terminal and in the report file.
TEST(Program, EntriesSayWhatASpreadsheetFormatLeftInTheCell) {
  // Dates written with dots, dashes or a month name, currency signs before or after the number,
  // brackets, exponents and fractions each get their own reason. A no-break space before a country
  // code is refused as a code, under FTA.
  expectReasons(
      "0;1\n2012;12345678;12345678;2021;6\n1;1\n",
      {
          {"1;1;1;AT;CN;sok", " KGM: \"sok\"", kInvalidNumber, "betű: s\na letter: s"},
          {"1;1;1;AT;CN;máj.12", " KGM: \"máj.12\"", kInvalidNumber, kDate},
          {"1;1;1;AT;CN;2021.05.12.", " KGM: \"2021.05.12.\"", kInvalidNumber, kDate},
          {"1;1;1;AT;CN;2021. 05. 12.", " KGM: \"2021. 05. 12.\"", kInvalidNumber, kDate},
          {"1;1;1;AT;CN;05.12.", " KGM: \"05.12.\"", kInvalidNumber, kDate},
          {"1;1;1;AT;CN;2026-12-05", " KGM: \"2026-12-05\"", kInvalidNumber, kDate},
          {"1;1;1;AT;CN;1;;\u20AC 1 200,00", " SZAOSSZ: \"\u20AC 1 200,00\"", kInvalidNumber,
           currency("\u20AC")},
          {"1;1;1;AT;CN;1;;1200 HUF", " SZAOSSZ: \"1200 HUF\"", kInvalidNumber, currency("HUF")},
          {"1;1;1;AT;CN;1;;;EUR 12", " STAERT: \"EUR 12\"", kInvalidNumber, currency("EUR")},
          {"1;1;1;AT;CN;(0,500)", " KGM: \"(0,500)\"", kInvalidNumber,
           "zárójeles negatív szám (könyvelési formátum): írja így: -0,500\na negative number in brackets "
           "(accounting format): write it as -0,500"},
          {"1;1;1;AT;CN;1,25E+06", " KGM: \"1,25E+06\"", kInvalidNumber,
           "tudományos (exponenciális) alak: állítsa a cellát Szám formátumra\nscientific notation: format "
           "the "
           "cell as a number"},
          {"1;1;1;AT;CN;1 1/2", " KGM: \"1 1/2\"", kInvalidNumber,
           "tört: írja tizedes törtként (1 1/2 helyett 1,5)\na fraction: write it as a decimal (1,5 for 1 "
           "1/2)"},
          {"1;1;1;\u00A0AT;CN;1", " FTA: \"\u00A0AT\"", kInvalidCode,
           "nem törő szóköz a cellában: törölje\na no-break space in the cell: delete it"},
      });
}

// The identification line's problems in one entry, the first with the message it has always had, each
// further one naming its cell; a record carried over three physical lines by a quoted cell is one sheet
// row; a first line that is no declaration's says what it is.
TEST(Program, EntriesNameTheSheetRowAndEveryProblemOfTheLine) {
  // The established year-and-month message. Its reason names the one cell, here a missing MHO.
  const std::string yearAndMonth =
      "Hibás tárgyév és/vagy tárgyhó érték. Ez a program csak a 2021. évi jelentéseket kezeli.\nBad value "
      "for "
      "year and/or for month. This program works with year 2021 reports only.";
  // These cases number sheet rows in ways expectReasons cannot, so each one spells out its stderr
  // in full.
  const struct {
    const char* name;
    std::string input;
    std::string entries;
  } rows[] = {
      {"three problems of the identification line",
       "0;1\n2010;1234567;1234567;2020;;Kiss Anna;;;;;;;;;x\n1;1\n",
       "2. sor / line 2 M003_G: \"1234567\"\n " + kBadProvider +
           "\n MEV: \"2020\"\n Oka: a tárgyév 2021 (vagy 21) legyen\nReason: the year must be 2021 (or 21)\n"
           " MHO: \"\"\n Oka: nincs kitöltve: MHO\nReason: not filled in: MHO\n VGEA002: \"x\"\n Oka: nem "
           "0-nál nagyobb egész szám, ezért üresen marad\nReason: not a whole number above 0, so it is left "
           "empty\n\n"},
      {"a missing month alone says which", "0;1\n2010;12345678;12345678;2021\n1;1\n",
       entry(2, " MHO: \"\"", yearAndMonth, "nincs kitöltve: MHO\nnot filled in: MHO")},
      {"a record over three physical lines is one row",
       "0;1\n2010;12345678;12345678;2021;6;;;;;;;;;\"első\nmásodik\nharmadik\"\n1;1\n1;1;1;AT;CN;x\n",
       entry(4, " KGM: \"x\"", kInvalidNumber, "betű: x\na letter: x")},
      {"an entry inside such a record names the record's row; the next names its own",
       "0;1\n2010;12345678;12345678;2021;6\n1;1\n1;1;1;AT;\"CN\nDE\nFR\";1\n2;1;1;AT;CN;x\n",
       entry(
           4, "",
           "A tételsor egyik cellájában sortörés áll; ellenőrizze az idézőjeleket.\nA cell of the item line "
           "holds a line break; check the quotes.") +
           entry(5, " KGM: \"x\"", kInvalidNumber, "betű: x\na letter: x")},
      {"another table's header: another sheet was saved", "Partner;Ország;Összeg\n0;1\n",
       entry(1, "", "Hiányzó sor: 0;1\nMissing line: 0;1",
             "az első sor egy másik táblázat fejléce: nem a nyilatkozat munkalapját mentette\nthe first line "
             "is "
             "another table's header: another sheet was saved")},
      {"a space-aligned save", "0     1\n2010  12345678\n",
       entry(
           1, "", "Hiányzó sor: 0;1\nMissing line: 0;1",
           "a sorban nincs elválasztó: szóközökkel igazított mentés (.prn); mentse CSV-ként\nthe line has no "
           "separator: a space-aligned save (.prn); save it as CSV")},
  };
  // The report is checked through asReportFile. For the identification line, only M003_G moves
  // under the message; the MEV, MHO and VGEA002 lines stay in place.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchFolder folder;
    writeBytes(folder.path() / "june.csv", row.input);
    const Ran ran = runProgram(folder, "june.csv");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, kJuneErrors + row.entries);
    EXPECT_EQ(readBytes(folder.path() / "june-error.txt"), asReportFile(row.entries));
  }
}

// Codes on form 2010, where PADO and SZAORSZ are needed too.
TEST(Program, EntriesSayWhichCodeIsMissingOrOfTheWrongForm) {
  // On form 2010, an empty SZAORSZ is refused as incomplete. A line that ends before a cell has no
  // cell named in its entry, as with "1;84713000;11".
  expectReasons(
      "0;1\n2010;12345678;12345678;2021;6\n1;1\n",
      {
          {"T_SORSZ;TEKOD;UKOD;FTA;SZAORSZ;KGM;KIEGME;SZAOSSZ;STAERT", " TEKOD: \"TEKOD\"", kInvalidCode,
           kGoodsCodeForm},
          {"1;851712000;11;AT;CN;1", " TEKOD: \"851712000\"", kInvalidCode, kGoodsCodeForm},
          {"1;85171200;111;AT;CN;1", " UKOD: \"111\"", kInvalidCode,
           "az UKOD 1 vagy 2 számjegy\nUKOD must be 1 or 2 digits"},
          {"1;85171200;11;Ausztria;CN;1", " RTA: \"Ausztria\"", kInvalidCode,
           "az RTA kétbetűs országkód (például DE), nem az ország neve\nRTA must be a two-letter country "
           "code "
           "(DE, say), not the country's name"},
          {"1;85171200;11;AT;Kína;1", " SZAORSZ: \"Kína\"", kInvalidCode,
           "az SZAORSZ kétbetűs országkód (például DE), nem az ország neve\nSZAORSZ must be a two-letter "
           "country code (DE, say), not the country's name"},
          {"Összesen;;;;;1,5;;100;110", " TEKOD: \"\"", kIncomplete,
           "nincs kitöltve: TEKOD, UKOD, RTA, SZAORSZ\nnot filled in: TEKOD, UKOD, RTA, SZAORSZ"},
          {"1;85171200;;AT;;1", " UKOD: \"\"", kIncomplete,
           "nincs kitöltve: UKOD, SZAORSZ\nnot filled in: UKOD, SZAORSZ"},
          {"1;1;1;AT;CN;12*3", " KGM: \"12*3\"", kInvalidNumber,
           "a számban nem állhat ilyen karakter: \"*\" (U+002A)\na character a number may not hold: \"*\" "
           "(U+002A)"},
          {"1;84713000;11", "", kIncomplete, "nincs kitöltve: RTA, SZAORSZ\nnot filled in: RTA, SZAORSZ"},
          {"1;84713000;11;AT", "", kIncomplete, "nincs kitöltve: SZAORSZ\nnot filled in: SZAORSZ"},
          {"1;85171200;11;AT;CN;1;;;;x1", " PADO: \"x1\"", kInvalidCode,
           "a PADO országkóddal kezdődjön (például ATU12345678)\nPADO must start with a country code "
           "(ATU12345678, say)"},
          {"1;84713000;11;AT;;1", " SZAORSZ: \"\"", kIncomplete,
           "nincs kitöltve: SZAORSZ\nnot filled in: SZAORSZ"},
      });
}

// The guides' number rules on files: each quantity alone on a goods line, negated so that its total is
// written with three decimals whatever its size.
TEST(Program, QuantitiesAreReadAsTheGuidesSay) {
  // Each cell is negated and written with three decimals, cut rather than rounded: "12,3456789"
  // gives -12.345, and " 0,9999999 " gives -0.999 with its outer spaces ignored. A lone dot or
  // comma is read as the decimal separator.
  const struct {
    const char* cell;
    const char* written;  // the total of the negated cell
  } rows[] = {
      {"1,250", "-1.250"},  // a single separator is the decimal separator
      {"1.250", "-1.250"},       {"1250,5", "-1250.500"},
      {"1 250", "-1250.000"},                                // plain spaces between digit groups are read
      {"0,5", "-0.500"},         {"12,3456789", "-12.345"},  // seven decimals, cut to the thousandth
      {" 0,9999999 ", "-0.999"},
  };
  std::string input = "0;1\n2012;12345678;12345678;2021;6\n1;1\n";
  std::string items;
  int row = 0;
  for (const auto& each : rows) {
    ++row;
    // Row i uses i as both T_SORSZ and TEKOD, so every line has its own key and nothing is merged.
    input += std::to_string(row) + ";" + std::to_string(row) + ";1;AT;CN;-" + each.cell + "\n";
    char key[32];
    // The output pads T_SORSZ to five digits and TEKOD to eight, and writes UKOD 1 as "01": row 3
    // gives "00003;00000003;01;AT;CN;".
    std::snprintf(key, sizeof key, "%05d;%08d;01;AT;CN;", row, row);
    items += key + std::string(each.written) + ";;;\r\n";
  }
  ScratchFolder folder;
  writeBytes(folder.path() / "june.csv", input);
  const Ran ran = runProgram(folder, "june.csv");
  // On failure, stderr is printed so the refused cell can be seen.
  EXPECT_EQ(ran.status, 0) << ran.err;
  const std::string output = readBytes(folder.path() / "june-output.csv");
  // Only the part from the item header onward is compared, so the lines written before it are not
  // checked here.
  EXPECT_EQ(output.substr(output.find("{T_SORSZ")),
            "{T_SORSZ;TEKOD;UKOD;FTA;SZAORSZ;KGM;KIEGME;SZAOSSZ;STAERT}\r\n" + items);
}

// A real Excel save with digit grouping: the no-break space is refused, and the terminal says what it is.
TEST(Program, TheSpreadsheetsDigitGroupingIsRefusedWithItsReason) {
  ScratchFolder folder;
  // The save is read from the source tree and copied under the expected input name, leaving the
  // stored file untouched.
  std::filesystem::copy_file(test_files::sourceDir() / "tests" / "app" / "saves" / "excel-digit-grouping.csv",
                             folder.path() / "june.csv");
  const Ran ran = runProgram(folder, "june.csv");
  EXPECT_EQ(ran.status, 1);
  // The grouped quantity sits on sheet row 13 of that save. Only stderr is compared here, with its
  // no-break space shown as read.
  EXPECT_EQ(ran.err,
            kJuneErrors + entry(13, " KGM: \"1\u00A0250,4\"", kInvalidNumber,
                                "nem törő szóköz: a táblázatkezelő számcsoportosítása; kapcsolja "
                                "ki\na no-break space: digit grouping of the spreadsheet; turn it off"));
}

}  // namespace
#endif
