// Rows of a workbook as the lines the handlers read.
#include "app/read/workbook_lines.h"

#include "app/read/line_scans.h"
#include "text/exception.h"

using namespace line_scans;

void WorkbookLines::read(const WorkbookRow& row, ReadLine& line) {
  spans_.clear();
  // Room for every unit of the cells and a ';' between them, made once: the line is never longer.
  std::size_t room = row.cells.size();
  for (const WorkbookCell& cell : row.cells) room += cell.end - cell.begin;
  units_.resize(room);
  char16_t* const first = units_.data();
  char16_t* out = first;
  std::size_t breaks = 0;
  std::size_t breaksKept = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    if (i > 0) *out++ = u';';
    const WorkbookCell cell = row.cells[i];
    const auto start = static_cast<uint32_t>(out - first);
    for (uint32_t k = cell.begin; k < cell.end; ++k) {
      char16_t unit = row.units[k];
      if (unit == u'\r' || unit == u'\n') {
        // CR LF is one break.
        if (unit == u'\r' && k + 1 < cell.end && row.units[k + 1] == u'\n') ++k;
        ++breaks;
        unit = u' ';
      } else if (unit == u'"') {
        unit = u' ';
      }
      *out++ = unit;
    }
    const FieldSpan span = trimmedSpan(first, start, static_cast<uint32_t>(out - first));
    spans_.push_back(span);
    if (span.begin != span.end) {
      // `kept` is one past the last field that holds anything. `breaksKept` counts breaks only up
      // to that field, so breaks in dropped trailing fields are not counted.
      kept = spans_.size();
      breaksKept = breaks;
    }
  }
  spans_.resize(kept);
  const uint32_t length = kept == 0 ? 0 : spans_.back().end;
  // The first field's leading blanks are the line's: trimmed off with it.
  const uint32_t begin = kept == 0 ? 0 : spans_.front().begin;
  for (FieldSpan& span : spans_) {
    span.begin -= begin;
    span.end -= begin;
  }
  line.number = row.number;
  // A row is always exactly one line, never continued over several.
  line.lastNumber = row.number;
  line.damage = ReadLine::Damage::None;
  line.units = units_.data() + begin;
  line.length = length - begin;
  line.content = isContent(line.units, line.length, spans_.data(), spans_.size());
  LineFields& fields = line.fields;
  fields.units = line.units;
  fields.spans = spans_.data();
  fields.count = spans_.size();
  fields.quoted = true;
  fields.breakCount = breaksKept;
  fields.bytes = nullptr;
  fields.errorMarks = true;
}

bool opensDeclaration(const ReadLine& line) {
  if (!line.content || line.fields.count < 2) return false;
  // A field that toInt32 refuses by throwing means the line is not a declaration.
  try {
    return line.fields.text(0).toInt32(10) == 0 && line.fields.text(1).toInt32(10) == 1;
  } catch (const Exception&) {
    return false;
  }
}

std::string columnLetters(std::size_t field) {
  std::string letters;
  // Letters run without a zero, like A to Z and then AA. Field 25 gives n = 26, which is "Z".
  // Field 26 gives n = 27: 26 % 26 gives 'A', then n = 1 gives another 'A', so "AA".
  for (std::size_t n = field + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}
