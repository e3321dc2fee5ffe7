// The result of a call as one JSON document, for scripts: an object per file with its entries.
#pragma once

#include <string>
#include <vector>

#include "app/write/error_report.h"

// One file of a call as the front end saw it. Texts are UTF-8 (the file names as given, whatever their
// bytes: what is not UTF-8 reads U+FFFD).
struct JsonRun {
  std::string file;
  // "converted" (the output file is kept), "errors" (the error report is kept), or "failed" (nothing is
  // kept: the file could not be found, read or written).
  std::string outcome;
  std::string result;   // the path of the kept file as the closing text names it; empty for none
  std::string charset;  // the charset a CSV file was read in; empty when it was not read
  std::string sheet;    // the sheet a workbook's declaration was read from; empty for a CSV file
  std::string closingHungarian;
  std::string closingEnglish;
  // Every entry of the report, in file order.
  std::vector<ReportEntry> entries;
};

// The stable name of a catalogue message for scripts ("invalid-number"), whatever fills its "%s"; "other"
// for a text that is not in the catalogue.
const char* messageCode(const std::string& message);

// One file as a JSON object, compact, ending without a line end.
std::string jsonRunText(const JsonRun& run);
