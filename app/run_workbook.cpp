// The run of a workbook: which sheet holds the declaration, then its rows as lines through the handlers
// that read a CSV file's lines.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/declaration/items.h"
#include "app/declaration/messages.h"
#include "app/declaration/workbook_rows.h"
#include "app/input_file.h"
#include "app/read/workbook.h"
#include "app/read/workbook_lines.h"
#include "app/run_steps.h"

namespace {

// Why a workbook cannot be read: its Hungarian half, a line feed, its English half.
const char* problemText(WorkbookProblem problem) {
  switch (problem) {
    case WorkbookProblem::Truncated:
      return message::kWorkbookTruncated;
    case WorkbookProblem::BadChecksum:
      return message::kWorkbookBadChecksum;
    case WorkbookProblem::MissingPart:
      return message::kWorkbookMissingPart;
    case WorkbookProblem::UnsafePartName:
      return message::kWorkbookUnsafePartName;
    case WorkbookProblem::PartTooLarge:
      return message::kWorkbookPartTooLarge;
    case WorkbookProblem::Encrypted:
      return message::kWorkbookEncrypted;
    case WorkbookProblem::BadXml:
      return message::kWorkbookBadXml;
    case WorkbookProblem::Doctype:
      return message::kWorkbookDoctype;
    case WorkbookProblem::NotAWorkbook:
      return message::kNotAWorkbook;
    default:
      return message::kWorkbookDamaged;
  }
}

RunOutcome workbookFailure(WorkbookProblem problem, const std::filesystem::path& input) {
  if (problem == WorkbookProblem::OutOfMemory) return failure(message::kOutOfMemory, input);
  if (problem == WorkbookProblem::NoReader) return failure(message::kNoWorkbookReader, input);
  const std::string_view text = problemText(problem);
  const std::size_t end = text.find('\n');
  return failure(std::string(message::kWorkbookUnreadableHu).append(text.substr(0, end)) + ": %s\n" +
                     message::kWorkbookUnreadableEn + std::string(text.substr(end + 1)) + ": %s",
                 input);
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// Looks at each sheet's first content row, until the sheet to read is known.
class SheetProbe final : public RowReceiver {
 public:
  SheetProbe(std::string wanted, std::string active)
      : wanted_(std::move(wanted)), active_(std::move(active)) {}

  std::vector<std::string> names;
  std::vector<std::string> declarations;
  std::size_t chosen = SIZE_MAX;

  bool sheet(std::size_t index, const std::string& name) override {
    names.push_back(name);
    index_ = index;
    if (index == 0 && active_.empty()) active_ = name;
    if (!wanted_.empty() && name == wanted_) {
      chosen = index;
      return false;
    }
    return wanted_.empty();
  }

  RowAnswer row(const WorkbookRow& row) override {
    lines_.read(row, line_);
    if (!line_.content) return RowAnswer::Continue;
    if (!opensDeclaration(line_)) return RowAnswer::NextSheet;
    declarations.push_back(names.back());
    if (names.back() == active_) {
      chosen = index_;
      return RowAnswer::Stop;
    }
    if (declarations.size() == 1) first_ = index_;
    return RowAnswer::NextSheet;
  }

  bool wantsMergedCells() const override { return false; }

  // After every sheet was looked at: the only declaration when the active sheet is none.
  void settle() {
    if (chosen == SIZE_MAX && wanted_.empty() && declarations.size() == 1) chosen = first_;
  }

 private:
  std::string wanted_;
  std::string active_;
  std::size_t index_ = 0;
  std::size_t first_ = 0;
  WorkbookLines lines_;
  ReadLine line_;
};

// The rows of the chosen sheet through the checks of a workbook and the handlers.
class SheetLines final : public RowReceiver {
 public:
  SheetLines(RunContext& run, std::size_t chosen, const std::string& name) : run_(run), chosen_(chosen) {
    checks_.sheet = name;
  }
  int32_t lastRow = 0;
  // A handler answered stop: no further row was read.
  bool stopped = false;

  bool sheet(std::size_t index, const std::string&) override { return index == chosen_; }

  RowAnswer row(const WorkbookRow& row) override {
    lastRow = row.number;
    run_.lineNumber = row.number;
    lines_.read(row, line_);
    if (!checkWorkbookRow(run_, row, line_, checks_)) return RowAnswer::Continue;
    if (line_.content && handleLine(run_, line_.fields) == LineOutcome::Stop) {
      stopped = true;
      return RowAnswer::Stop;
    }
    return RowAnswer::Continue;
  }

 private:
  RunContext& run_;
  std::size_t chosen_;
  WorkbookChecks checks_;
  WorkbookLines lines_;
  ReadLine line_;
};

// A run that keeps only an error report with one entry that is about no line of a sheet.
RunOutcome sheetEntry(const std::filesystem::path& input, PlacedResults& placed, const RunOptions& options,
                      std::string message) {
  return writeResults(input, placed, {}, options, [&](RunContext& run) -> std::optional<RunOutcome> {
    run.lineNumber = 1;
    run.report(message.c_str());
    return std::nullopt;
  });
}

}  // namespace

RunOutcome convertWorkbook(std::FILE* in, const InputState& opened, const std::filesystem::path& input,
                           PlacedResults& placed, const RunOptions& options) {
  if (opened.size > kMaxInputBytes) return failure(message::kTooLarge, input);
  FileArchive source(in, opened.size);
  Workbook book;
  if (const WorkbookProblem problem = book.open(source); problem != WorkbookProblem::None)
    return workbookFailure(problem, input);
  SheetProbe probe(options.sheet, book.activeSheet());
  if (const WorkbookProblem problem = book.readRows(probe); problem != WorkbookProblem::None)
    return workbookFailure(problem, input);
  probe.settle();
  if (probe.chosen == SIZE_MAX) {
    std::vector<std::string> shown;
    for (const std::string& name : probe.names) shown.push_back(inReportLetters(name));
    if (!options.sheet.empty()) {
      return sheetEntry(input, placed, options,
                        fillPaths(message::kNoSuchSheet, inReportLetters(options.sheet), joined(shown)));
    }
    if (probe.declarations.empty())
      return sheetEntry(input, placed, options, fillPath(message::kNoDeclarationSheet, joined(shown)));
    std::vector<std::string> several;
    for (const std::string& name : probe.declarations) several.push_back(inReportLetters(name));
    return sheetEntry(input, placed, options, fillPath(message::kSeveralDeclarationSheets, joined(several)));
  }
  const std::string sheet = probe.names[probe.chosen];

  return writeResults(input, placed, sheet, options, [&](RunContext& run) -> std::optional<RunOutcome> {
    run.cellOf = [&run, &sheet](const char* column) { return workbookCellName(run, sheet, column); };
    SheetLines lines(run, probe.chosen, sheet);
    if (const WorkbookProblem problem = book.readRows(lines); problem != WorkbookProblem::None)
      return workbookFailure(problem, input);
    // A declaration without its opening sections is never a success.
    const char* missing = lines.stopped ? nullptr : missingAtEnd(run.lineState);
    if (missing != nullptr) {
      settleItems(run);
      run.lineNumber = lines.lastRow + 1;
      run.report(missing);
    }
    // The file must still be the one that was opened.
    if (!stillTheInput(in, input, opened)) return failure(message::kCannotRead, input);
    return std::nullopt;
  });
}
