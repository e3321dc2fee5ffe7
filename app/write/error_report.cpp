// Report entries rendered for the error report and for a terminal.
#include "app/write/error_report.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "app/declaration/messages.h"
#include "charset/charset.h"

namespace {

// The report file's code page, a character it lacks as '?'.
std::string latin2(std::string_view utf8) {
  return encodedString(decodeBytes(utf8.data(), utf8.size(), "UTF-8"), "ISO-8859-2");
}

// C0 and C1 controls and DEL become U+FFFD: escape sequences in a cell stay inert on the terminal.
UString shownValue(const UString& value) {
  UStringBuffer shown(value.length());
  for (uint32_t i = 0; i < value.length(); ++i) {
    const char16_t unit = value.units()[i];
    const bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
    shown.data()[i] = control ? u'\uFFFD' : unit;
  }
  return shown.finish();
}

// ` KGM: "1.250,5"`, in UTF-8 for the terminal or in ISO-8859-2 for the report file.
std::string cellText(const std::string& column, const UString& value, bool valueCut, const char* charset) {
  std::string text = " ";
  text += column;
  text += ": \"";
  text += encodedString(shownValue(value), charset);
  if (valueCut) text += "...";
  text += '"';
  return text;
}

// What an entry says under its message, with LF line ends: the reason, then each further problem with its
// cell and reason. The entry's own cell is the caller's. The terminal's and the file's differ only in
// their charset.
std::string furtherText(const ReportEntry& entry, bool file) {
  const char* charset = file ? "ISO-8859-2" : "UTF-8";
  std::string text = file ? reasonFileText(entry.reason) : reasonTerminalText(entry.reason);
  for (const CellProblem& problem : entry.further) {
    text += cellText(problem.column, problem.value, problem.valueCut, charset);
    text += '\n';
    text += file ? reasonFileText(problem.reason) : reasonTerminalText(problem.reason);
  }
  return text;
}

void appendWithCrLf(std::string& text, std::string_view lines) {
  for (char c : lines) {
    if (c == '\n') text += '\r';
    text += c;
  }
}

}  // namespace

ReportEntry cellEntry(int32_t lineNumber, const char* message, const char* column, const UString& value) {
  ReportEntry entry{lineNumber, message, column, value, false};
  if (value.length() > kShownValueUnits) {
    entry.value = value.substring(0, kShownValueUnits);
    entry.valueCut = true;
  }
  return entry;
}

CellProblem cellProblem(const char* column, const UString& value, EntryReason reason) {
  CellProblem problem{column, value, false, std::move(reason)};
  if (value.length() > kShownValueUnits) {
    problem.value = value.substring(0, kShownValueUnits);
    problem.valueCut = true;
  }
  return problem;
}

std::string reportFileText(const ReportEntry& entry) {
  std::string text = std::to_string(entry.lineNumber);
  text += ". sor / line ";
  text += std::to_string(entry.lineNumber);
  text += "\r\n ";
  appendWithCrLf(text, latin2(entry.message));
  text += "\r\n";
  if (!entry.column.empty() || !entry.cell.empty()) {
    const std::string label = entry.cell.empty() ? entry.column : latin2(entry.cell);
    appendWithCrLf(text, cellText(label, entry.value, entry.valueCut, "ISO-8859-2"));
    text += "\r\n";
  }
  appendWithCrLf(text, furtherText(entry, true));
  text += "\r\n";
  return text;
}

void writeErrorEntry(std::FILE* errorFile, int32_t lineNumber, const char* message) {
  const std::string text = reportFileText(ReportEntry{lineNumber, message, {}, {}, false});
  std::fwrite(text.data(), 1, text.size(), errorFile);
}

std::string terminalText(const ReportEntry& entry) {
  std::string text = std::to_string(entry.lineNumber);
  text += ". sor / line ";
  text += std::to_string(entry.lineNumber);
  // A workbook's entry names its cell (`június!F14`) in place of the column.
  if (!entry.column.empty() || !entry.cell.empty()) {
    text += cellText(entry.cell.empty() ? entry.column : entry.cell, entry.value, entry.valueCut, "UTF-8");
  }
  text += "\n ";
  text += entry.message;
  text += '\n';
  text += furtherText(entry, false);
  text += '\n';
  return text;
}

std::string terminalMoreText(uint64_t more) {
  return fillPath(message::kMoreEntries, std::to_string(more)) + "\n";
}
