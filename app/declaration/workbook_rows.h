// What a workbook's row tells beside its line: hidden rows and columns, cells typed as dates, percents or
// formulas without a value, each an entry of its own where a CSV save would have kept them silent.
#pragma once

#include <cstdint>
#include <string>

#include "app/read/line_reader.h"
#include "app/read/workbook.h"
#include "app/run_context.h"

// What the checks remember over the rows of one sheet.
struct WorkbookChecks {
  std::string sheet;  // UTF-8
  uint32_t hiddenColumnsReported = 0;
  bool noCachedValueReported = false;
};

// Checks the row before its line goes to the handler of the run's state, with the run's line number set
// to the row's. False when the line must not go to it: a hidden row (an entry unless it stands before the
// declaration), or an item line whose quantity cell is a date or a percent.
bool checkWorkbookRow(RunContext& run, const WorkbookRow& row, const ReadLine& line, WorkbookChecks& checks);

// The cell of `column` (as the header of the run's state spells it) on the run's current line:
// "június!F14"; empty when the state has no such column.
std::string workbookCellName(const RunContext& run, const std::string& sheet, const char* column);
