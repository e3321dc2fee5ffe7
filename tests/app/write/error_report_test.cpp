// Report entries: the file rendering as the report has always been, the terminal rendering with its cell.
#include "app/write/error_report.h"

#include <gtest/gtest.h>

#include <string>

#include "app/declaration/messages.h"
#include "charset/charset.h"
#include "tests/app/latin2.h"

namespace {

// Test values are written as UTF-8 literals and decoded here into the UString that an entry holds.
UString fromUtf8(const std::string& text) {
  return decodeBytes(text.data(), text.size(), "UTF-8");
}

// This is the invalid-number message as the terminal prints it: UTF-8, with LF between its two
// languages.
const std::string kInvalidNumberUtf8 =
    "Érvénytelen szám; kérjük, ne használjon ezres elválasztót.\nInvalid number, please do not use thousands "
    "separators.";

#ifdef ZELVORA_HAVE_ICONV
// The file holds what the terminal shows: the cell on a line of its own under the message, the reason and
// each further problem, in ISO-8859-2 with CR LF; a character the code page lacks, and a control
// character, as '?'.
TEST(ReportEntry, TheFileSaysWhatTheTerminalSaysInIso88592WithCrLf) {
  // The value holds a euro sign and an ESC; the expected file shows each as '?', the first because
  // ISO-8859-2 lacks it and the second because it is a control character.
  ReportEntry withCell = cellEntry(5, message::kInvalidNumber, "KGM", fromUtf8("\u20AC 1.250,5\x1B"));
  withCell.reason = {Reason::Currency, "\u20AC"};
  ReportEntry identification = cellEntry(2, message::kBadProviderId, "M003_G", fromUtf8("1234567"));
  identification.further.push_back(cellProblem("MHO", UString(), {Reason::EmptyColumns, "MHO"}));
  // The value has 61 characters, so the file shows the first 60 followed by "...".
  identification.further.push_back(
      cellProblem("MEGJEGYZES", fromUtf8(std::string(61, 'x')), {Reason::SemicolonInCell, {}}));
  const struct {
    const char* name;
    ReportEntry entry;
    std::string file;
  } rows[] = {
      {"no cell: the four lines the report has always had",
       ReportEntry{1, message::kMissingFirstChapter, {}, {}, false},
       latin2("1. sor / line 1\r\n Hiányzó sor: 0;1\r\nMissing line: 0;1\r\n\r\n")},
      {"a cell and its reason", withCell,
       latin2("5. sor / line 5\r\n Érvénytelen szám; kérjük, ne használjon ezres elválasztót.\r\nInvalid "
              "number, please do not use thousands separators.\r\n KGM: \"? 1.250,5?\"\r\n Oka: pénznem "
              "(?): a cella pénznem formátumú; állítsa Szám formátumra\r\nReason: a currency (?): the cell "
              "is formatted as currency; format it as a number\r\n\r\n")},
      {"further problems of the line", identification,
       latin2("2. sor / line 2\r\n M003_G és M003 az adatszolgáltató törzsszáma legyen (8 számjegy)\r\n"
              "M003_G and M003 must be the data provider's tax number (8 digits)\r\n M003_G: \"1234567\"\r\n"
              " MHO: \"\"\r\n Oka: nincs kitöltve: MHO\r\nReason: not filled in: MHO\r\n MEGJEGYZES: \"" +
              std::string(60, 'x') +
              "...\"\r\n Oka: pontosvessző, amelyet a nyilatkozatfájl nem tud tárolni\r\nReason: a "
              "semicolon, which the declaration file cannot hold\r\n\r\n")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(reportFileText(row.entry), row.file);
    // The terminal's text, its cell moved under the message, encoded: the same words.
    std::string terminal = terminalText(row.entry);
    const std::size_t heading = terminal.find('\n');
    const std::size_t cell = terminal.find(' ', terminal.find(". sor / line ") + 13);
    if (cell < heading) {
      const std::string cellText = terminal.substr(cell, heading - cell);
      terminal.erase(cell, heading - cell);
      // This is the end of the message's second line, so the cell goes on its own line after both
      // languages.
      const std::size_t afterMessage = terminal.find('\n', terminal.find('\n', cell + 1) + 1);
      terminal.insert(afterMessage + 1, cellText + "\n");
    }
    std::string crlf;
    // Each LF gets a CR before it, as in the file.
    for (char c : terminal) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    // Encoded to ISO-8859-2 with '?' for what it lacks, the rearranged terminal text must equal
    // the file text byte for byte.
    EXPECT_EQ(reportFileText(row.entry), latin2OrQuestionMark(crlf));
  }

  // writeErrorEntry must write to a stream exactly what reportFileText gives for the same entry
  // without a cell; its four lines fit easily in the 4096 bytes read back.
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  writeErrorEntry(file, 1, message::kMissingFirstChapter);
  std::rewind(file);
  std::string written(4096, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), file));
  std::fclose(file);
  EXPECT_EQ(written, rows[0].file);
}
#endif

TEST(ReportEntry, TheTerminalShowsTheColumnAndTheValueAsRead) {
  // 58 digits and two two-byte letters make 60 characters in 62 bytes, so the cut at 60 counts
  // characters, not bytes.
  const std::string sixty = std::string(58, '9') + "őű";
  const struct {
    const char* name;
    ReportEntry entry;
    std::string shown;
  } rows[] = {
      {"a cell", cellEntry(5, message::kInvalidNumber, "KGM", fromUtf8("1.250,5")),
       "5. sor / line 5 KGM: \"1.250,5\"\n " + kInvalidNumberUtf8 + "\n\n"},
      {"no cell", ReportEntry{1, message::kMissingFirstChapter, {}, {}, false},
       "1. sor / line 1\n Hiányzó sor: 0;1\nMissing line: 0;1\n\n"},
      {"an empty cell", cellEntry(2, message::kBadYearMonth, "MHO", UString()),
       "2. sor / line 2 MHO: \"\"\n Hibás tárgyév és/vagy tárgyhó érték. Ez a program csak a 2021. évi "
       "jelentéseket kezeli.\nBad value for year and/or for month. This program works with year 2021 reports "
       "only.\n\n"},
      {"60 characters are shown whole", cellEntry(7, message::kInvalidNumber, "STAERT", fromUtf8(sixty)),
       "7. sor / line 7 STAERT: \"" + sixty + "\"\n " + kInvalidNumberUtf8 + "\n\n"},
      {"61 are cut to 60 and \"...\"", cellEntry(7, message::kInvalidNumber, "STAERT", fromUtf8(sixty + "x")),
       "7. sor / line 7 STAERT: \"" + sixty + "...\"\n " + kInvalidNumberUtf8 + "\n\n"},
      {"a workbook's cell is named in place of its column",
       [] {
         // Setting cell replaces the column name in the heading with the sheet and cell.
         ReportEntry entry = cellEntry(14, message::kInvalidNumber, "KGM", fromUtf8("1.250,5"));
         entry.cell = "június!F14";
         return entry;
       }(),
       "14. sor / line 14 június!F14: \"1.250,5\"\n " + kInvalidNumberUtf8 + "\n\n"},
      {"control characters cannot reach the terminal",
       cellEntry(9, message::kInvalidNumber, "KGM",
                 fromUtf8("1\x1B[2J\t\x7F\xC2\x9B"
                          "5")),
       "9. sor / line 9 KGM: \"1\xEF\xBF\xBD[2J\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "5\"\n " +
           kInvalidNumberUtf8 + "\n\n"},
  };
  // In the last row, ESC, tab, DEL and the two-byte U+009B each become U+FFFD, while the printable
  // "[2J" after the ESC stays.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(terminalText(row.entry), row.shown);
  }
}

TEST(ReportEntry, TheTerminalCountsTheEntriesNotShown) {
  EXPECT_EQ(terminalMoreText(3),
            "A hibajelentés további tételei: 3\nFurther entries in the error report: 3\n");
  // 4000000000 lies above the int32 range and is still printed whole.
  EXPECT_EQ(terminalMoreText(4000000000u),
            "A hibajelentés további tételei: 4000000000\nFurther entries in the error report: 4000000000\n");
}

TEST(ReportEntry, EntriesKeepTheFirstTwentyAndCountEvery) {
  ReportEntries entries;
  for (int32_t line = 1; line <= 25; ++line) entries.add(ReportEntry{line, "m", {}, {}, false});
  EXPECT_EQ(entries.count, 25u);
  ASSERT_EQ(entries.first.size(), 20u);
  EXPECT_EQ(entries.first.front().lineNumber, 1);
  EXPECT_EQ(entries.first.back().lineNumber, 20);
}

}  // namespace
