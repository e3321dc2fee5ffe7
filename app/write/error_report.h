// Report entries: the problems of a run as data, and their two renderings (the report file, the terminal).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/declaration/entry_reasons.h"
#include "text/ustring.h"

// The longest cell value an entry holds; a longer one is cut and shown with "...".
inline constexpr uint32_t kShownValueUnits = 60;

// A further problem of an entry's line, named by its field: the identification line has all its
// problems in one entry.
struct CellProblem {
  std::string column;
  UString value;  // at most kShownValueUnits units; `valueCut` when the cell was longer
  bool valueCut = false;
  EntryReason reason{};
};

// One problem found in the input. An entry about one cell names its column as the header spells it and
// holds the cell as read; an entry about a whole line, or about no single cell, leaves `column` empty.
struct ReportEntry {
  // The sheet row: a record that a quoted cell carries over several physical lines is one row.
  int32_t lineNumber = 0;
  std::string message;  // UTF-8, from the catalogue
  std::string column;
  UString value;  // at most kShownValueUnits units; `valueCut` when the cell was longer
  bool valueCut = false;
  // Why, where the cell or line tells it; shown under the message.
  EntryReason reason{};
  std::vector<CellProblem> further{};
  // A workbook's cell as "<sheet>!<column><row>" (UTF-8), shown on a terminal in place of the column.
  std::string cell{};
};

// The entries of a run as the terminal shows them: the first few and how many there were in all, so that a
// file with millions of bad lines costs no more memory than one with twenty (unless every one is asked for).
struct ReportEntries {
  static constexpr std::size_t kKept = 20;
  std::vector<ReportEntry> first;
  uint64_t count = 0;
  // How many are kept; every one for a report that a script reads whole (--json).
  std::size_t kept = kKept;

  void add(ReportEntry entry) {
    if (first.size() < kept) first.push_back(std::move(entry));
    ++count;
  }
};

// An entry about the cell `value` of `column`, its value cut to kShownValueUnits.
ReportEntry cellEntry(int32_t lineNumber, const char* message, const char* column, const UString& value);
// A further problem with the cell `value` of `column`, its value cut to kShownValueUnits.
CellProblem cellProblem(const char* column, const UString& value, EntryReason reason);

// The entry as the error report holds it: "<n>. sor / line <n>", a blank and the message; then what the
// terminal shows besides (the cell as ` KGM: "1.250,5"`, the reason, each further problem with its cell and
// reason); an empty line. Every line ended by CR LF, in ISO-8859-2, a character it lacks as '?'.
std::string reportFileText(const ReportEntry& entry);
// Writes reportFileText of an entry without a cell. The caller clears the run's ok flag.
void writeErrorEntry(std::FILE* errorFile, int32_t lineNumber, const char* message);

// The entry for a terminal, in UTF-8 with LF line ends: the report's layout, and behind the line number
// the column (a workbook's cell: ` június!F14`) and the value as read (` KGM: "1.250,5"`), and under the
// message the reason when the entry has one, then each further problem. Control characters of a value are
// shown as U+FFFD, so a cell can never drive the terminal (and as '?' in the file).
std::string terminalText(const ReportEntry& entry);
// The terminal's line for the entries not shown, `more` of them; UTF-8.
std::string terminalMoreText(uint64_t more);
