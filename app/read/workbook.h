// A workbook's sheets and their rows: Office Open XML (.xlsx, .xlsm) and OpenDocument (.ods) spreadsheets,
// read from their zip archive as a stream of rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/read/workbook_archive.h"

// What a cell holds as the workbook stores it. A number's text is its value in plain decimal; a date's
// is the date as a text, never its serial number.
enum class CellKind : uint8_t { Text, Number, Boolean, Error, Date, Percent, NoCachedValue };

// A cell's text: units `begin` to `end` of its row. An empty cell holds none.
struct WorkbookCell {
  uint32_t begin = 0;
  uint32_t end = 0;
  CellKind kind = CellKind::Text;
};

// The columns that can be hidden and still count: the first 15, A to O, as bits from A.
inline constexpr int kCheckedColumns = 15;

// One row of a sheet, its cells by column from A; trailing cells that hold nothing are not given.
struct WorkbookRow {
  int32_t number = 0;
  // Hidden, or hidden by a filter.
  bool hidden = false;
  // The sheet's hidden columns among the first kCheckedColumns, as bits from A.
  uint32_t hiddenColumns = 0;
  std::vector<char16_t> units;
  std::vector<WorkbookCell> cells;
};

// What a reader of rows wants next.
enum class RowAnswer { Continue, NextSheet, Stop };

class RowReceiver {
 public:
  virtual ~RowReceiver() = default;
  // A sheet begins: true to be given its rows, false to pass it by.
  virtual bool sheet(std::size_t index, const std::string& name) = 0;
  virtual RowAnswer row(const WorkbookRow& row) = 0;
  // Merged cells other than a range's top-left one are given empty. A workbook may store them after the
  // rows, and so cost a further look at the sheet: a reader of a sheet's first rows only may pass.
  virtual bool wantsMergedCells() const { return true; }
};

class Workbook {
 public:
  Workbook();
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // Reads what every sheet shares: the active sheet, shared strings, number formats, the date system.
  WorkbookProblem open(ArchiveSource& source);
  // The name (UTF-8) of the sheet the workbook opens at, by its own setting; empty for the first sheet.
  const std::string& activeSheet() const { return active_; }
  // Goes through the sheets in their order, handing the rows of those it wants to `receiver`.
  WorkbookProblem readRows(RowReceiver& receiver);

  struct Format;

 private:
  WorkbookArchive archive_;
  std::unique_ptr<Format> format_;
  std::string active_;
};

// The workbook stores a zip archive's first bytes.
bool startsAsZip(const char* bytes, std::size_t size);
// An OLE compound file: an Excel 97-2003 workbook, or a workbook protected by a password.
bool startsAsCompoundFile(const char* bytes, std::size_t size);

// A number as a spreadsheet shows and keeps it: rounded to 15 significant digits, in plain decimal with a
// '.' ("1250000.5", never "1.25E+06"), without trailing zeros.
std::string plainDecimal(double value);
// A number as a workbook stores it ("2.25", "1.2345678901234567E-5"), as plainDecimal writes its value;
// false when it is no number.
bool storedNumberText(std::string_view stored, std::string& text);
// A date serial number as a date ("2021-06-30", with " 12:30:00" for a time of day); the 1900 date
// system, or the 1904 one.
std::string serialDateText(double serial, bool system1904);
