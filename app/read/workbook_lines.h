// A workbook's row as the line reader gives a line: its cells as fields, read as quoted cells are.
#pragma once

#include <vector>

#include "app/read/line_reader.h"
#include "app/read/workbook.h"

// Turns rows into lines: each cell one field, in column order, trimmed; a '"' reads as a blank and a line
// break as one blank that the line counts, as in a quoted CSV cell; trailing empty fields dropped. A row
// whose first cell starts with '#' is a comment, one whose text starts with '{' and ends with '}' a header,
// one without a field that holds anything no content: the rules of a CSV line. The line is valid until the
// next call.
class WorkbookLines {
 public:
  void read(const WorkbookRow& row, ReadLine& line);

 private:
  std::vector<char16_t> units_;
  std::vector<FieldSpan> spans_;
};

// The line opens a declaration: its first two fields are the whole numbers 0 and 1.
bool opensDeclaration(const ReadLine& line);

// The column's letters ("A", "O", "AA") for a field from 0.
std::string columnLetters(std::size_t field);
