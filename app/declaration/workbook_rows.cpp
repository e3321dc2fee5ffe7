// The checks only a workbook allows: what is hidden, and what a cell's type says about its text.
#include "app/declaration/workbook_rows.h"

#include <cstring>

#include "app/declaration/goods_line_checks.h"
#include "app/declaration/items.h"
#include "app/declaration/messages.h"
#include "app/declaration/sections.h"
#include "app/read/workbook_lines.h"
#include "charset/charset.h"

using namespace goods_line;

namespace {

enum IdentificationColumn { MEV = 3, MHO = 4, VGEA002 = 14 };

std::string cellName(const RunContext& run, const std::string& sheet, std::size_t field) {
  return sheet + "!" + columnLetters(field) + std::to_string(run.lineNumber);
}

// Entries keep the order of their lines: item lines still waiting go first.
void reportCell(RunContext& run, const WorkbookChecks& checks, const char* message, std::size_t field,
                const UString& value) {
  settleItems(run);
  ReportEntry entry = cellEntry(run.lineNumber, message, "", value);
  // No header names a column of a chapter line: the cell alone names it.
  entry.column = run.lineState == 1 ? identificationColumnName(field) : columnName(run, field);
  entry.cell = cellName(run, checks.sheet, field);
  run.record(std::move(entry));
}

// The cells whose text must be a number the run reads: a date's or a percent's is not.
bool numberCell(const RunContext& run, std::size_t field) {
  if (run.lineState == 1) return field == MEV || field == MHO || field == VGEA002;
  return run.lineState == 3 && field >= KGM && field <= STAERT;
}

}  // namespace

bool checkWorkbookRow(RunContext& run, const WorkbookRow& row, const ReadLine& line, WorkbookChecks& checks) {
  if (!line.content) return true;
  if (row.hidden) {
    // Rows before the declaration are not read; from its first row on, none is guessed at.
    if (run.lineState == 0 && !opensDeclaration(line)) return false;
    settleItems(run);
    run.report(message::kHiddenRow);
    return false;
  }
  const uint32_t hidden = row.hiddenColumns & ~checks.hiddenColumnsReported;
  for (std::size_t field = 0; field < kCheckedColumns && field < line.fields.count; ++field) {
    if ((hidden >> field & 1) == 0) continue;
    checks.hiddenColumnsReported |= 1u << field;
    const std::string letters = columnLetters(field);
    settleItems(run);
    ReportEntry entry = cellEntry(run.lineNumber, fillPath(message::kHiddenColumn, letters).c_str(), "",
                                  line.fields.text(field));
    entry.cell = cellName(run, checks.sheet, field);
    run.record(std::move(entry));
  }
  bool handOn = true;
  for (std::size_t field = 0; field < line.fields.count && field < row.cells.size(); ++field) {
    const CellKind kind = row.cells[field].kind;
    if (kind == CellKind::NoCachedValue && !checks.noCachedValueReported) {
      checks.noCachedValueReported = true;
      reportCell(run, checks, message::kNoCachedValue, field, UString());
      handOn = run.lineState != 3;
    }
    if ((kind == CellKind::Date || kind == CellKind::Percent) && numberCell(run, field)) {
      reportCell(run, checks, kind == CellKind::Date ? message::kDateCell : message::kPercentCell, field,
                 line.fields.text(field));
      // An item line is dropped as one with an invalid number is; the identification line is still
      // written, with the year check left out as after any entry.
      return run.lineState != 3;
    }
  }
  return handOn;
}

std::string workbookCellName(const RunContext& run, const std::string& sheet, const char* column) {
  for (std::size_t field = 0; field < kIdentificationFieldCount; ++field) {
    const char* name = run.lineState == 1 ? identificationColumnName(field) : columnName(run, field);
    if (*name != '\0' && std::strcmp(name, column) == 0) return cellName(run, sheet, field);
  }
  return {};
}
