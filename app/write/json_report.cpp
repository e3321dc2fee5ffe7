// The JSON rendering of a call's runs, through nlohmann/json: the only file that includes it.
#include "app/write/json_report.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "app/declaration/entry_reasons.h"
#include "app/declaration/messages.h"
#include "charset/charset.h"

namespace {

// Keys in the order they are written, which is the order a reader meets them in.
using json = nlohmann::ordered_json;

// A catalogue pattern and the stable code scripts see for it. The pattern is matched by its text
// through filledFrom, so a message whose "%s" was filled in still finds its code.
struct MessageCode {
  const char* text;
  const char* code;
};

// Never renamed once given: scripts match on them.
const MessageCode kMessageCodes[] = {
    {message::kMissingFirstChapter, "missing-first-chapter"},
    {message::kBadFormCode, "bad-form-code"},
    {message::kBadProviderId, "bad-tax-number"},
    {message::kBadYearMonth, "bad-year-or-month"},
    {message::kMissingSecondChapter, "missing-second-chapter"},
    {message::kInvalidNumber, "invalid-number"},
    {message::kSemicolonInCell, "semicolon-in-cell"},
    {message::kLineBreakInItemCell, "line-break-in-item-cell"},
    {message::kMissingIdentification, "missing-identification-line"},
    {message::kIncompleteItemLine, "incomplete-item-line"},
    {message::kInvalidItemCode, "invalid-item-code"},
    {message::kUtf16, "utf-16-file"},
    {message::kInvalidByteSequence, "invalid-byte-sequence"},
    {message::kNulByte, "nul-byte"},
    {message::kSpreadsheetError, "spreadsheet-error-value"},
    {message::kUnclearCodePage, "unclear-code-page"},
    {message::kHiddenRow, "hidden-row"},
    {message::kHiddenColumn, "hidden-column"},
    {message::kDateCell, "date-cell"},
    {message::kPercentCell, "percent-cell"},
    {message::kNoCachedValue, "formula-without-value"},
    {message::kNoDeclarationSheet, "no-declaration-sheet"},
    {message::kSeveralDeclarationSheets, "several-declaration-sheets"},
    {message::kNoSuchSheet, "no-such-sheet"},
};

// Whether `message` is `pattern` with each "%s" filled by some text: its pieces between them in order,
// the first at the start and the last at the end.
bool filledFrom(std::string_view message, std::string_view pattern) {
  // Matching is greedy from the left: the piece before the first "%s" must open the message, each
  // middle piece is taken at its first place after the last match, and the piece after the last
  // "%s" must close it. For pattern "a%sb%sc" and message "aXbYc", "a" opens it and at = 1; "b" is
  // found at 2, so at = 3; "c" ends it and 5 >= 3 + 1, so the answer is true.
  std::size_t hole = pattern.find("%s");
  if (hole == std::string_view::npos) return message == pattern;
  if (!message.starts_with(pattern.substr(0, hole))) return false;
  std::size_t at = hole;
  for (;;) {
    const std::size_t from = hole + 2;
    hole = pattern.find("%s", from);
    const std::string_view piece = pattern.substr(from, hole == std::string_view::npos ? hole : hole - from);
    if (hole == std::string_view::npos) {
      // The size check keeps the closing piece from overlapping text already matched. For "ab"
      // against pattern "ab%sb", the message ends with "b", but it needs at least 2 + 1 bytes, so
      // the answer is false.
      return message.size() >= at + piece.size() && message.ends_with(piece);
    }
    const std::size_t found = message.find(piece, at);
    if (found == std::string_view::npos) return false;
    at = found + piece.size();
  }
}

std::string utf8(const UString& text) {
  return encodedString(text, "UTF-8");
}

// The Hungarian and the English half of a catalogue message.
json halves(const std::string& text) {
  // Without a line feed the whole text is the Hungarian half and the English half is empty.
  const std::size_t end = text.find('\n');
  return {{"hu", text.substr(0, end)}, {"en", end == std::string::npos ? "" : text.substr(end + 1)}};
}

json reasonObject(const EntryReason& reason) {
  // No reason gives JSON null, so the "reason" key is present in every object either way.
  if (reason.reason == Reason::None) return nullptr;
  const auto [hungarian, english] = reasonHalves(reason);
  return {{"code", reasonCode(reason.reason)}, {"hu", hungarian}, {"en", english}};
}

json cellValue(const ReportEntry& entry) {
  // The value is null exactly when the entry names neither a column nor a cell, the same case in
  // which both text renderings show no cell.
  return entry.column.empty() && entry.cell.empty() ? json(nullptr) : json(utf8(entry.value));
}

json entryObject(const ReportEntry& entry) {
  json further = json::array();
  for (const CellProblem& problem : entry.further) {
    // A further problem carries no workbook cell of its own, so its "cell" is always null.
    further.push_back({{"column", problem.column},
                       {"cell", nullptr},
                       {"value", utf8(problem.value)},
                       {"valueCut", problem.valueCut},
                       {"reason", reasonObject(problem.reason)}});
  }
  // These keys and their order are the layout scripts read. The "code" is derived from the message
  // text, so a catalogue message missing from kMessageCodes reads "other".
  return {{"row", entry.lineNumber},
          {"column", entry.column.empty() ? json(nullptr) : json(entry.column)},
          {"cell", entry.cell.empty() ? json(nullptr) : json(entry.cell)},
          {"value", cellValue(entry)},
          {"valueCut", entry.valueCut},
          {"code", messageCode(entry.message)},
          {"message", halves(entry.message)},
          {"reason", reasonObject(entry.reason)},
          {"further", std::move(further)}};
}

// Empty texts (no kept result, no charset, no sheet) are written as null rather than "".
json emptyAsNull(const std::string& text) {
  return text.empty() ? json(nullptr) : json(text);
}

}  // namespace

const char* messageCode(const std::string& message) {
  // The first entry in table order whose pattern the message fits wins.
  for (const MessageCode& known : kMessageCodes) {
    if (filledFrom(message, known.text)) return known.code;
  }
  return "other";
}

std::string jsonRunText(const JsonRun& run) {
  json entries = json::array();
  for (const ReportEntry& entry : run.entries) entries.push_back(entryObject(entry));
  // entryCount is the length of the entries array written beside it.
  const json object = {{"file", run.file},
                       {"outcome", run.outcome},
                       {"result", emptyAsNull(run.result)},
                       {"charset", emptyAsNull(run.charset)},
                       {"sheet", emptyAsNull(run.sheet)},
                       {"closing", {{"hu", run.closingHungarian}, {"en", run.closingEnglish}}},
                       {"entryCount", run.entries.size()},
                       {"entries", std::move(entries)}};
  // A name that is not UTF-8 is shown with U+FFFD rather than refused.
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}
