// runConversion: one run from the chosen input to the kept file and the closing text; front ends show it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/write/error_report.h"
#include "app/write/result_file.h"

enum class RunIcon { Information, Error };

// Which file a run left: the converted declaration, the error report, or none (the input could not be read,
// or a result could not be put in place).
enum class Kept { Nothing, Output, Report };

struct RunOutcome {
  // UTF-8, Hungarian first, then English; the file named in it holds only the letters of the report file
  // (ISO-8859-2), the others read '?', so front ends show `pattern` with `named` instead.
  std::string closingText;
  RunIcon icon = RunIcon::Error;
  int exitStatus = 1;
  // What the error report holds when the run kept it: its first entries and their count.
  ReportEntries entries{};
  // The catalogue text that closingText fills in, each "%s" with the file `named` (none for "File not
  // found"); empty when closingText names no file.
  std::string pattern{};
  std::filesystem::path named{};
  // The system's reason (an errno value) where a call of the system failed on the input; 0 otherwise.
  int systemError = 0;
  Kept kept = Kept::Nothing;
  // The charset a CSV file was read in ("UTF-8", "ISO-8859-2", "UTF-16"...); empty when it was not read.
  std::string charset{};
  // The sheet a workbook's declaration was read from (UTF-8); empty for a CSV file.
  std::string sheet{};
};

// What a command line may choose for a run.
struct RunOptions {
  // The sheet of a workbook to read (UTF-8); empty for the one the workbook opens at or the only
  // declaration in it.
  std::string sheet{};
  // Keep every entry in the outcome, not only the first ReportEntries::kKept (for a report read whole).
  bool everyEntry = false;
};

// Converts `input` into "<name>-output.csv" beside it, or writes "<name>-error.txt" when problems were
// found; exactly one of them is left after a run that got past reading the input, none otherwise. A file
// that starts as a zip archive is read as a workbook (.xlsx, .xlsm, .ods), whatever its name.
// Each call owns its files, context and item table, so runs are independent.
RunOutcome runConversion(const std::filesystem::path& input);
// The same as one of several runs of a call: no run replaces or removes a result that an earlier one put
// in place (by `placed`), but fails with the text that names both inputs.
RunOutcome runConversion(const std::filesystem::path& input, PlacedResults& placed,
                         const RunOptions& options = {});

// For tests: runs between the two reads of an input with a size, standing in for another program that
// changes the file then. Empty by default.
void setBetweenInputReadsHook(std::function<void()> hook);
