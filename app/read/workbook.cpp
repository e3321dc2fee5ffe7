// Workbooks: the parts of an Office Open XML or OpenDocument spreadsheet, and each sheet's rows as cells
// of text with their kinds.
#include "app/read/workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string_view>

#include "app/read/workbook_xml.h"

namespace {

// The namespaces whose attributes an OpenDocument cell is read by.
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kConfigNs = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";
constexpr std::string_view kCalcExtNs =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// The most columns a sheet has (XFD in a spreadsheet program), and the most rows.
constexpr uint32_t kMaxColumns = 16384;
constexpr int32_t kMaxRows = 1 << 24;

// A name is the literal: its length first, then its bytes, inlined (names are compared by the million).
template <std::size_t N>
bool is(std::string_view name, const char (&literal)[N]) {
  return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

bool isTrue(const char* value) {
  return value != nullptr && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0);
}

// A decimal count; `fallback` for none or a malformed one.
uint64_t countOf(const char* value, uint64_t fallback) {
  if (value == nullptr) return fallback;
  uint64_t count = 0;
  const char* end = value + std::strlen(value);
  const auto result = std::from_chars(value, end, count);
  return result.ec == std::errc() && result.ptr == end ? count : fallback;
}

bool parseDouble(std::string_view text, double& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// UTF-8 (well-formed: expat checks it) as sixteen-bit units; a character beyond U+FFFF, which a unit cannot
// hold, is one U+FFFD and never its low sixteen bits.
// Written into room made for one unit a byte, which no character needs more of.
void appendUtf8(std::vector<char16_t>& units, const char* bytes, std::size_t size) {
  const std::size_t at = units.size();
  units.resize(at + size);
  char16_t* out = units.data() + at;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size;) {
    const unsigned lead = b[i];
    if (lead < 0x80) {
      *out++ = static_cast<char16_t>(lead);
      ++i;
    } else if (lead < 0xE0 && i + 1 < size) {
      *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (b[i + 1] & 0x3F));
      i += 2;
    } else if (lead < 0xF0 && i + 2 < size) {
      *out++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F));
      i += 3;
    } else {
      *out++ = u'\uFFFD';
      i += lead >= 0xF0 ? 4 : 1;
    }
  }
  units.resize(static_cast<std::size_t>(out - units.data()));
}

void appendAscii(std::vector<char16_t>& units, std::string_view text) {
  const std::size_t at = units.size();
  units.resize(at + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) units[at + i] = static_cast<unsigned char>(text[i]);
}

// "F14" -> 5 (from A as 0); false for a reference without letters or beyond the last column.
bool columnOf(const char* reference, uint32_t& column) {
  uint32_t value = 0;
  const char* p = reference;
  for (; *p >= 'A' && *p <= 'Z'; ++p) {
    value = value * 26 + static_cast<uint32_t>(*p - 'A' + 1);
    if (value > kMaxColumns) return false;
  }
  if (p == reference) return false;
  column = value - 1;
  return true;
}

// A part named from `base` (the folder of the part that names it, with its '/'): an absolute target from
// the archive's root; "." and ".." resolved, never above the root.
bool resolvePart(const std::string& base, std::string_view target, std::string& part) {
  std::string joined =
      !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : base + std::string(target);
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string segment = joined.substr(start, end - start);
    if (segment == "..") {
      if (segments.empty()) return false;
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  part.clear();
  for (const std::string& segment : segments) {
    if (!part.empty()) part += '/';
    part += segment;
  }
  return !part.empty();
}

std::string folderOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Whether an Office Open XML number format shows a date or time, or a percent: what stands outside quoted
// text, escapes and bracketed colours or currencies.
CellKind formatKind(std::string_view code) {
  bool percent = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      // [h], [mm], [ss]: elapsed time.
      const std::string_view inside = code.substr(i + 1, close - i - 1);
      if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos)
        return CellKind::Date;
      i = close;
    } else if (std::strchr("yYmMdDhHsS", c) != nullptr) {
      return CellKind::Date;
    } else if (c == '%') {
      percent = true;
    }
  }
  return percent ? CellKind::Percent : CellKind::Number;
}

CellKind builtInFormatKind(uint64_t id) {
  if (id == 9 || id == 10) return CellKind::Percent;
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
    return CellKind::Date;
  return CellKind::Number;
}

// Days since 0000-03-01 to a civil date (Howard Hinnant's algorithm).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// A merged range of an Office Open XML sheet, rows and columns from 1.
struct MergedRange {
  uint32_t firstRow, firstColumn, lastRow, lastColumn;
};

// "E4" -> column 5, row 4.
bool cellOf(std::string_view reference, uint32_t& row, uint32_t& column) {
  std::size_t i = 0;
  uint64_t c = 0;
  for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z' && c <= kMaxColumns; ++i)
    c = c * 26 + static_cast<uint64_t>(reference[i] - 'A' + 1);
  uint64_t r = 0;
  const std::size_t digits = i;
  for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9' && r <= 0x7FFFFFFF; ++i)
    r = r * 10 + static_cast<uint64_t>(reference[i] - '0');
  if (digits == 0 || i == digits || i != reference.size() || c > kMaxColumns || r > 0x7FFFFFFF) return false;
  row = static_cast<uint32_t>(r);
  column = static_cast<uint32_t>(c);
  return true;
}

// The cells that merged ranges cover other than their top-left ones, asked row by row, rows rising. For
// each column, the last row a range covers it to, kept in a tree of column spans: a range is entered and
// a cell is asked in steps of the tree's height, so a sheet of many ranges and many rows costs no more
// than its ranges and its cells (a walk over every range for every row had cost their product).
class CoveredCells {
 public:
  explicit CoveredCells(std::vector<MergedRange> ranges) : ranges_(std::move(ranges)) {
    std::sort(ranges_.begin(), ranges_.end(),
              [](const MergedRange& a, const MergedRange& b) { return a.firstRow < b.firstRow; });
    if (!ranges_.empty()) until_.assign(2 * kLeaves, 0);
  }

  // Enters the ranges that have begun by `row`; false when no cell of the row can be covered.
  bool moveTo(uint32_t row) {
    row_ = row;
    for (; entered_ < ranges_.size() && ranges_[entered_].firstRow <= row; ++entered_) {
      const MergedRange& m = ranges_[entered_];
      if (m.firstColumn < m.lastColumn) raise(m.firstColumn + 1, m.lastColumn, m.lastRow);
    }
    // A range's first column is covered from the row below its top-left cell.
    for (; belowTop_ < ranges_.size() && ranges_[belowTop_].firstRow < row; ++belowTop_) {
      const MergedRange& m = ranges_[belowTop_];
      if (m.firstRow < m.lastRow) raise(m.firstColumn, m.firstColumn, m.lastRow);
    }
    return highest_ >= row;
  }

  // Whether the cell of the row moved to, in that column (from 1), is covered.
  bool covered(uint32_t column) const {
    if (until_.empty() || column == 0 || column > kLeaves) return false;
    for (std::size_t at = kLeaves + column - 1; at != 0; at /= 2) {
      if (until_[at] >= row_) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kLeaves = kMaxColumns;

  // Columns first to last (from 1) are covered down to `row` at least.
  void raise(uint32_t first, uint32_t last, uint32_t row) {
    highest_ = std::max(highest_, row);
    std::size_t low = kLeaves + first - 1;
    std::size_t high = kLeaves + std::min<std::size_t>(last, kLeaves);
    for (; low < high; low /= 2, high /= 2) {
      if (low & 1) {
        until_[low] = std::max(until_[low], row);
        ++low;
      }
      if (high & 1) {
        --high;
        until_[high] = std::max(until_[high], row);
      }
    }
  }

  std::vector<MergedRange> ranges_;
  std::size_t entered_ = 0;
  std::size_t belowTop_ = 0;
  std::vector<uint32_t> until_;
  uint32_t highest_ = 0;
  uint32_t row_ = 0;
};

// The merged ranges of a sheet. They stand after its rows, so they are looked for in the part's bytes
// before its rows are read: "<mergeCell" cannot stand in a cell's text, where '<' is written "&lt;".
class MergedRanges {
 public:
  std::vector<MergedRange> ranges;

  bool add(const char* bytes, std::size_t size) {
    // Nearly every piece holds no range: then only its last bytes are kept, as below, without copying it.
    const std::string_view piece(bytes, size);
    if (carry_.find("mergeCell") == std::string::npos && piece.find("mergeCell") == std::string_view::npos) {
      std::string joint = carry_;
      joint.append(bytes, std::min<std::size_t>(size, 8));
      if (joint.find("mergeCell") == std::string::npos) {
        if (size >= 16) {
          carry_.assign(bytes + size - 16, 16);
        } else {
          carry_.append(bytes, size);
          if (carry_.size() > 16) carry_.erase(0, carry_.size() - 16);
        }
        return true;
      }
    }
    carry_.append(bytes, size);
    std::size_t at = 0;
    // Where the bytes kept for the next piece start: a name cut by the end of the piece is looked at again.
    std::size_t kept = carry_.size() > 16 ? carry_.size() - 16 : 0;
    for (;;) {
      const std::size_t found = carry_.find("mergeCell", at);
      if (found == std::string::npos) break;
      const std::size_t close = carry_.find('>', found);
      if (close == std::string::npos) {
        // An element still open; one longer than any range's is no range.
        kept = carry_.size() - found > 4096 ? carry_.size() : found;
        at = kept;
        break;
      }
      take(std::string_view(carry_).substr(found, close - found));
      at = close + 1;
    }
    carry_.erase(0, std::max(at, kept));
    return true;
  }

 private:
  void take(std::string_view element) {
    if (element.size() < 10 ||
        (element[9] != ' ' && element[9] != '\t' && element[9] != '\n' && element[9] != '\r'))
      return;
    const std::size_t ref = element.find("ref=");
    if (ref == std::string_view::npos || ref + 5 >= element.size()) return;
    const char quote = element[ref + 4];
    const std::size_t end = element.find(quote, ref + 5);
    if (end == std::string_view::npos) return;
    const std::string_view range = element.substr(ref + 5, end - ref - 5);
    const std::size_t colon = range.find(':');
    if (colon == std::string_view::npos) return;
    MergedRange merged{};
    if (cellOf(range.substr(0, colon), merged.firstRow, merged.firstColumn) &&
        cellOf(range.substr(colon + 1), merged.lastRow, merged.lastColumn) &&
        merged.firstRow <= merged.lastRow && merged.firstColumn <= merged.lastColumn)
      ranges.push_back(merged);
  }
  std::string carry_;
};

// Relationships of a part: id to target, and the target of each type.
struct Relationships final : XmlReceiver {
  std::map<std::string, std::string> targets;
  std::map<std::string, std::string> byTypeEnd;
  void start(const XmlName& name, const XmlAttribute* attributes, std::size_t count) override {
    if (name.local != "Relationship") return;
    const char* id = attributeValue(attributes, count, 0, "Id");
    const char* target = attributeValue(attributes, count, 0, "Target");
    const char* type = attributeValue(attributes, count, 0, "Type");
    if (target == nullptr) return;
    if (id != nullptr) targets[id] = target;
    if (type != nullptr) {
      const std::string_view t(type);
      byTypeEnd[std::string(t.substr(t.rfind('/') + 1))] = target;
    }
  }
  void end(const XmlName&) override {}
  void text(const char*, std::size_t) override {}
};

}  // namespace

bool startsAsZip(const char* bytes, std::size_t size) {
  return size >= 4 && std::memcmp(bytes, "PK\x03\x04", 4) == 0;
}

bool startsAsCompoundFile(const char* bytes, std::size_t size) {
  return size >= 8 && std::memcmp(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

std::string plainDecimal(double value) {
  if (!std::isfinite(value)) return "#NUM!";
  if (value == 0) return "0";
  char scientific[32];
  std::snprintf(scientific, sizeof scientific, "%.14e", value);
  // "-d.dddddddddddddde+XX": the 15 digits and the power of ten of the first.
  const char* p = scientific;
  std::string text;
  if (*p == '-') {
    text += '-';
    ++p;
  }
  std::string digits;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());
  if (exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
  } else if (exponent + 1 >= count) {
    text += digits;
    text.append(static_cast<std::size_t>(exponent + 1 - count), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(exponent + 1));
    text += '.';
    text += digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  return text;
}

bool storedNumberText(std::string_view stored, std::string& text) {
  // Nearly every stored number is a short decimal ("125", "2.25"): one of up to 15 significant digits is
  // its own value rounded to 15 digits, so it needs only its zeros trimmed, and no printf.
  std::string_view s = stored;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  const std::size_t point = s.find('.');
  const std::string_view whole = s.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  const auto allDigits = [](std::string_view d) {
    return d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!whole.empty() && allDigits(whole) && allDigits(fraction) &&
      (point == std::string_view::npos || !fraction.empty())) {
    const std::size_t lead = std::min(whole.find_first_not_of('0'), whole.size());
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    const std::string_view integer = whole.substr(lead);
    std::size_t significant = integer.size() + fraction.size();
    if (integer.empty())
      significant = fraction.size() - std::min(fraction.find_first_not_of('0'), fraction.size());
    if (significant <= 15) {
      text.clear();
      if (significant == 0) {
        text = "0";
        return true;
      }
      if (negative) text += '-';
      if (integer.empty()) {
        text += '0';
      } else {
        text += integer;
      }
      if (!fraction.empty()) {
        text += '.';
        text += fraction;
      }
      return true;
    }
  }
  double value = 0;
  if (!parseDouble(stored, value)) return false;
  text = plainDecimal(value);
  return true;
}

std::string serialDateText(double serial, bool system1904) {
  // Rounded to the second, as a spreadsheet shows it.
  const double seconds = std::round(serial * 86400.0);
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return plainDecimal(serial);
  const auto total = static_cast<int64_t>(seconds);
  const int64_t days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  const int64_t secondOfDay = total - days * 86400;
  // Day 1 of the 1900 system is 1900-01-01 and day 60 the 29 February 1900 that never was, which every
  // spreadsheet keeps; day 0 of the 1904 system is 1904-01-01. Serial 25569 and 1904's 24107 are
  // 1970-01-01, day 0 of civilFromDays.
  int64_t year = 1900;
  unsigned month = 2;
  unsigned day = 29;
  if (system1904) {
    civilFromDays(days - 24107, year, month, day);
  } else if (days != 60) {
    civilFromDays(days - 25569 + (days < 60 ? 1 : 0), year, month, day);
  }
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(year), month, day);
  std::string result = text;
  if (secondOfDay != 0) {
    std::snprintf(text, sizeof text, " %02d:%02d:%02d", static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
    result += text;
  }
  return result;
}

struct Workbook::Format {
  bool openDocument = false;
  // Office Open XML: the sheets' names and parts, the shared strings, the kind of each cell format.
  std::vector<std::string> sheetNames;
  std::vector<std::string> sheetParts;
  std::vector<char16_t> sharedUnits;
  std::vector<uint32_t> sharedStarts{0};
  std::vector<CellKind> styleKinds;
  bool system1904 = false;
};

namespace {

// Builds a row cell by cell: empty cells before a cell are filled in, trailing ones are not given.
class RowBuilder {
 public:
  WorkbookRow row;

  void startRow(int32_t number, bool hidden) {
    row.number = number;
    row.hidden = hidden;
    row.units.clear();
    row.cells.clear();
    nextColumn_ = 0;
    pendingEmpty_ = 0;
  }
  uint32_t nextColumn() const { return nextColumn_; }
  // Empty cells, given only if a cell with something follows.
  void skip(uint64_t count) {
    pendingEmpty_ += count;
    nextColumn_ = pendingEmpty_ + row.cells.size() > kMaxColumns
                      ? kMaxColumns + 1
                      : static_cast<uint32_t>(row.cells.size() + pendingEmpty_);
  }
  // Starts a cell at the next column; its units follow through `units()`.
  uint32_t beginCell() {
    row.cells.resize(row.cells.size() + pendingEmpty_, WorkbookCell{cellsEnd(), cellsEnd(), CellKind::Text});
    pendingEmpty_ = 0;
    return static_cast<uint32_t>(row.units.size());
  }
  // A cell whose units already stand from `begin` to the row's end, as beginCell there would have placed it.
  void placeCell(uint32_t begin, CellKind kind) {
    row.cells.resize(row.cells.size() + pendingEmpty_, WorkbookCell{begin, begin, CellKind::Text});
    pendingEmpty_ = 0;
    endCell(begin, kind);
  }
  void endCell(uint32_t begin, CellKind kind) {
    const auto end = static_cast<uint32_t>(row.units.size());
    row.cells.push_back(WorkbookCell{begin, end, kind});
    nextColumn_ = static_cast<uint32_t>(row.cells.size());
  }
  // Whether `more` units still fit in the row, and whether it holds more than fit.
  bool fits(uint64_t more) const {
    return more <= kMaxRowUnits - std::min<uint64_t>(row.units.size(), kMaxRowUnits);
  }
  bool full() const { return row.units.size() > kMaxRowUnits; }
  // Counts the row as handed on once more: false once the rows handed on hold more than a CSV file may.
  bool handOn() {
    handedOn_ += row.units.size() + row.cells.size();
    return handedOn_ <= kMaxWorkbookBytes;
  }
  // The row's trailing cells without text or kind dropped.
  void trim() {
    while (!row.cells.empty() && row.cells.back().begin == row.cells.back().end &&
           row.cells.back().kind == CellKind::Text)
      row.cells.pop_back();
  }

 private:
  // Far more than any declaration's row holds, far less than a few bytes repeated could ask for: a cell's
  // text repeated across 16,384 columns, one shared string in every cell, runs of text:s spaces.
  static constexpr uint64_t kMaxRowUnits = uint64_t{1} << 24;

  uint32_t cellsEnd() const { return static_cast<uint32_t>(row.units.size()); }
  uint32_t nextColumn_ = 0;
  uint64_t pendingEmpty_ = 0;
  uint64_t handedOn_ = 0;
};

// The shared strings of an Office Open XML workbook: rich-text runs joined, phonetic readings left out.
struct SharedStrings final : XmlReceiver {
  Workbook::Format& format;
  int phonetic = 0;
  bool inText = false;
  explicit SharedStrings(Workbook::Format& f) : format(f) {}
  void start(const XmlName& name, const XmlAttribute*, std::size_t) override {
    const std::string_view local = name.local;
    if (is(local, "rPh")) ++phonetic;
    if (is(local, "t") && phonetic == 0) inText = true;
  }
  void end(const XmlName& name) override {
    const std::string_view local = name.local;
    if (is(local, "rPh")) --phonetic;
    if (is(local, "t")) inText = false;
    if (is(local, "si")) format.sharedStarts.push_back(static_cast<uint32_t>(format.sharedUnits.size()));
  }
  void text(const char* bytes, std::size_t size) override {
    if (inText) appendUtf8(format.sharedUnits, bytes, size);
  }
};

// The cell formats of an Office Open XML workbook, each as the kind its number format shows.
struct Styles final : XmlReceiver {
  Workbook::Format& format;
  std::map<uint64_t, CellKind> custom;
  bool inCellFormats = false;
  explicit Styles(Workbook::Format& f) : format(f) {}
  void start(const XmlName& name, const XmlAttribute* attributes, std::size_t count) override {
    const std::string_view local = name.local;
    if (is(local, "numFmt")) {
      const char* code = attributeValue(attributes, count, 0, "formatCode");
      custom[countOf(attributeValue(attributes, count, 0, "numFmtId"), 0)] =
          code != nullptr ? formatKind(code) : CellKind::Number;
    } else if (is(local, "cellXfs")) {
      inCellFormats = true;
    } else if (is(local, "xf") && inCellFormats) {
      const uint64_t id = countOf(attributeValue(attributes, count, 0, "numFmtId"), 0);
      const auto found = custom.find(id);
      format.styleKinds.push_back(found != custom.end() ? found->second : builtInFormatKind(id));
    }
  }
  void end(const XmlName& name) override {
    if (is(name.local, "cellXfs")) inCellFormats = false;
  }
  void text(const char*, std::size_t) override {}
};

// The workbook part: the sheets in order, the active one, the date system.
struct WorkbookPart final : XmlReceiver {
  std::vector<std::string> names;
  std::vector<std::string> ids;
  uint64_t activeTab = 0;
  bool system1904 = false;
  void start(const XmlName& name, const XmlAttribute* attributes, std::size_t count) override {
    const std::string_view local = name.local;
    if (is(local, "sheet")) {
      const char* sheetName = attributeValue(attributes, count, 0, "name");
      // The relationship's id, in whichever namespace.
      const char* id = nullptr;
      for (std::size_t i = 0; i < count; ++i) {
        if (is(attributes[i].name.local, "id") && attributes[i].name.ns != 0) id = attributes[i].value;
      }
      names.emplace_back(sheetName != nullptr ? sheetName : "");
      ids.emplace_back(id != nullptr ? id : "");
    } else if (is(local, "workbookView")) {
      activeTab = countOf(attributeValue(attributes, count, 0, "activeTab"), 0);
    } else if (is(local, "workbookPr")) {
      system1904 = isTrue(attributeValue(attributes, count, 0, "date1904"));
    }
  }
  void end(const XmlName&) override {}
  void text(const char*, std::size_t) override {}
};

// The rows of one Office Open XML sheet.
class SheetRows final : public XmlReceiver {
 public:
  SheetRows(const Workbook::Format& format, RowReceiver& receiver, std::vector<MergedRange> merged)
      : format_(format), receiver_(receiver), covered_(std::move(merged)) {}
  WorkbookProblem problem = WorkbookProblem::None;
  bool stopAll = false;

  void start(const XmlName& name, const XmlAttribute* attributes, std::size_t count) override {
    const std::string_view local = name.local;
    if (is(local, "c") && inRow_) {
      startCell(attributes, count);
    } else if (is(local, "v") && inCell_) {
      inValue_ = true;
      hasValue_ = true;
    } else if (is(local, "f") && inCell_) {
      hasFormula_ = true;
    } else if (is(local, "is") && inCell_) {
      inInline_ = true;
    } else if (is(local, "rPh")) {
      ++phonetic_;
    } else if (is(local, "t") && inInline_ && phonetic_ == 0) {
      inInlineText_ = true;
      hasValue_ = true;
    } else if (is(local, "row")) {
      const int32_t number = static_cast<int32_t>(countOf(attributeValue(attributes, count, 0, "r"), 0));
      lastRow_ = number > lastRow_ && number <= 0x7FFFFFFE ? number : lastRow_ + 1;
      builder_.startRow(lastRow_, isTrue(attributeValue(attributes, count, 0, "hidden")));
      inRow_ = true;
    } else if (is(local, "col")) {
      if (!isTrue(attributeValue(attributes, count, 0, "hidden"))) return;
      const uint64_t min = countOf(attributeValue(attributes, count, 0, "min"), 1);
      const uint64_t max = countOf(attributeValue(attributes, count, 0, "max"), min);
      for (uint64_t c = min; c <= max && c <= kCheckedColumns; ++c) hiddenColumns_ |= 1u << (c - 1);
    }
  }

  void end(const XmlName& name) override {
    const std::string_view local = name.local;
    if (is(local, "v")) {
      inValue_ = false;
    } else if (is(local, "t")) {
      inInlineText_ = false;
    } else if (is(local, "rPh")) {
      --phonetic_;
    } else if (is(local, "is")) {
      inInline_ = false;
    } else if (is(local, "c") && inCell_) {
      endCell();
    } else if (is(local, "row") && inRow_) {
      inRow_ = false;
      emptyCoveredCells();
      builder_.trim();
      builder_.row.hiddenColumns = hiddenColumns_;
      if (!builder_.handOn()) return fail(WorkbookProblem::PartTooLarge);
      const RowAnswer answer = receiver_.row(builder_.row);
      if (answer != RowAnswer::Continue) stop = true;
      if (answer == RowAnswer::Stop) stopAll = true;
    } else if (is(local, "sheetData")) {
      stop = true;  // merged ranges, filters and the page setup follow: none changes a row
    }
  }

  void text(const char* bytes, std::size_t size) override {
    if (inValue_) value_.append(bytes, size);
    if (inInlineText_) {
      appendUtf8(builder_.row.units, bytes, size);
      if (builder_.full()) fail(WorkbookProblem::PartTooLarge);
    }
  }

 private:
  void fail(WorkbookProblem why) {
    problem = why;
    stop = true;
    stopAll = true;
  }

  // The cell's type attribute; a type no program writes reads as a number, as "n" does.
  enum class Type : uint8_t { Number, Shared, String, InlineString, Boolean, Error, Date };
  static Type typeOf(const char* t) {
    if (t == nullptr) return Type::Number;
    const std::string_view type(t);
    if (type == "s") return Type::Shared;
    if (type == "str") return Type::String;
    if (type == "inlineStr") return Type::InlineString;
    if (type == "b") return Type::Boolean;
    if (type == "e") return Type::Error;
    if (type == "d") return Type::Date;
    return Type::Number;
  }

  void startCell(const XmlAttribute* attributes, std::size_t count) {
    const char* reference = nullptr;
    const char* type = nullptr;
    const char* style = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
      const XmlAttribute& a = attributes[i];
      if (a.name.ns != 0 || a.name.local.size() != 1) continue;
      // The first of each, as a search by name finds it.
      const char c = a.name.local[0];
      if (c == 'r' && reference == nullptr) reference = a.value;
      if (c == 't' && type == nullptr) type = a.value;
      if (c == 's' && style == nullptr) style = a.value;
    }
    uint32_t column = builder_.nextColumn();
    if (reference != nullptr) {
      if (!columnOf(reference, column)) return fail(WorkbookProblem::BadXml);
    }
    if (column < builder_.nextColumn() || column >= kMaxColumns) return fail(WorkbookProblem::BadXml);
    builder_.skip(column - builder_.nextColumn());
    type_ = typeOf(type);
    style_ = countOf(style, 0);
    inCell_ = true;
    hasValue_ = false;
    hasFormula_ = false;
    value_.clear();
    cellBegin_ = builder_.beginCell();
  }

  void endCell() {
    inCell_ = false;
    std::vector<char16_t>& units = builder_.row.units;
    CellKind kind = CellKind::Text;
    // An empty <v/> holds no number: an empty cell, or a formula without its value.
    const bool noValue =
        !hasValue_ || (value_.empty() && type_ != Type::String && type_ != Type::InlineString);
    if (hasFormula_ && noValue) {
      kind = CellKind::NoCachedValue;
    } else if (noValue && type_ != Type::InlineString) {
      // Nothing stored.
    } else if (type_ == Type::Shared) {
      const uint64_t index = countOf(value_.c_str(), UINT64_MAX);
      if (index >= format_.sharedStarts.size() - 1) return fail(WorkbookProblem::BadXml);
      if (!builder_.fits(format_.sharedStarts[index + 1] - format_.sharedStarts[index]))
        return fail(WorkbookProblem::PartTooLarge);
      units.insert(units.end(), format_.sharedUnits.begin() + format_.sharedStarts[index],
                   format_.sharedUnits.begin() + format_.sharedStarts[index + 1]);
    } else if (type_ == Type::String || type_ == Type::Date) {
      appendUtf8(units, value_.data(), value_.size());
      if (type_ == Type::Date) kind = CellKind::Date;
    } else if (type_ == Type::InlineString) {
      // Its text is already in place.
    } else if (type_ == Type::Boolean) {
      appendAscii(units, value_ == "1" || value_ == "true" ? "TRUE" : "FALSE");
      kind = CellKind::Boolean;
    } else if (type_ == Type::Error) {
      appendUtf8(units, value_.data(), value_.size());
      kind = CellKind::Error;
    } else {
      kind = style_ < format_.styleKinds.size() ? format_.styleKinds[style_] : CellKind::Number;
      double number = 0;
      if (kind == CellKind::Date) {
        if (!parseDouble(value_, number)) return fail(WorkbookProblem::BadXml);
        appendAscii(units, serialDateText(number, format_.system1904));
      } else {
        if (!storedNumberText(value_, numberText_)) return fail(WorkbookProblem::BadXml);
        appendAscii(units, numberText_);
      }
    }
    if (builder_.full()) return fail(WorkbookProblem::PartTooLarge);
    builder_.endCell(cellBegin_, kind);
  }

  // A merged range gives its value in its top-left cell alone; a program may keep the others' values.
  void emptyCoveredCells() {
    if (!covered_.moveTo(static_cast<uint32_t>(lastRow_))) return;
    std::vector<WorkbookCell>& cells = builder_.row.cells;
    for (std::size_t column = 1; column <= cells.size(); ++column) {
      WorkbookCell& cell = cells[column - 1];
      if (covered_.covered(static_cast<uint32_t>(column)))
        cell = WorkbookCell{cell.begin, cell.begin, CellKind::Text};
    }
  }

  const Workbook::Format& format_;
  RowReceiver& receiver_;
  CoveredCells covered_;
  RowBuilder builder_;
  uint32_t hiddenColumns_ = 0;
  int32_t lastRow_ = 0;
  bool inRow_ = false;
  bool inCell_ = false;
  bool inValue_ = false;
  bool inInline_ = false;
  bool inInlineText_ = false;
  int phonetic_ = 0;
  bool hasValue_ = false;
  bool hasFormula_ = false;
  Type type_ = Type::Number;
  uint64_t style_ = 0;
  std::string value_;
  std::string numberText_;
  uint32_t cellBegin_ = 0;
};

// The active sheet's name from an OpenDocument's settings.
struct OpenDocumentSettings final : XmlReceiver {
  OpenDocumentSettings() : XmlReceiver({kConfigNs}) {}
  std::string active;
  bool inActive = false;
  void start(const XmlName& name, const XmlAttribute* attributes, std::size_t count) override {
    const char* item = attributeValue(attributes, count, 1, "name");
    inActive = is(name.local, "config-item") && item != nullptr && std::strcmp(item, "ActiveTable") == 0;
    if (inActive) active.clear();
    // Only the first: views may repeat it.
    if (inActive && done) inActive = false;
  }
  void end(const XmlName&) override {
    if (inActive) done = true;
    inActive = false;
  }
  void text(const char* bytes, std::size_t size) override {
    if (inActive) active.append(bytes, size);
  }
  bool done = false;
};

// The rows of the tables of an OpenDocument spreadsheet, all in its content part.
class TableRows final : public XmlReceiver {
 public:
  explicit TableRows(RowReceiver& receiver)
      : XmlReceiver({kOfficeNs, kTableNs, kTextNs, kCalcExtNs}), receiver_(receiver) {}
  WorkbookProblem problem = WorkbookProblem::None;

  void start(const XmlName& name, const XmlAttribute* attributes, std::size_t count) override {
    const std::string_view local = name.local;
    if (is(local, "table") && name.ns == kTable) {
      const char* tableName = attributeValue(attributes, count, kTable, "name");
      wanted_ = receiver_.sheet(tableIndex_++, tableName != nullptr ? tableName : "");
      hiddenColumns_ = 0;
      column_ = 0;
      rowNumber_ = 0;
      return;
    }
    if (!wanted_) return;
    if (annotation_ > 0) {
      if (is(local, "annotation")) ++annotation_;
      return;
    }
    if (is(local, "table-column")) {
      const uint64_t repeat =
          countOf(attributeValue(attributes, count, kTable, "number-columns-repeated"), 1);
      const char* visibility = attributeValue(attributes, count, kTable, "visibility");
      const bool hidden = visibility != nullptr && std::strcmp(visibility, "visible") != 0;
      for (uint64_t i = 0; i < repeat && column_ < kCheckedColumns; ++i, ++column_) {
        if (hidden) hiddenColumns_ |= 1u << column_;
      }
      if (column_ >= kCheckedColumns) column_ = kCheckedColumns;
    } else if (is(local, "table-row")) {
      repeat_ = countOf(attributeValue(attributes, count, kTable, "number-rows-repeated"), 1);
      const char* visibility = attributeValue(attributes, count, kTable, "visibility");
      builder_.startRow(0, visibility != nullptr && std::strcmp(visibility, "visible") != 0);
      inRow_ = true;
    } else if ((is(local, "table-cell") || is(local, "covered-table-cell")) && inRow_) {
      startCell(is(local, "covered-table-cell"), attributes, count);
    } else if (is(local, "annotation")) {
      annotation_ = 1;
    } else if (inCell_ && is(local, "p")) {
      if (paragraphs_++ > 0 && !covered_) builder_.row.units.push_back(u'\n');
      inText_ = true;
    } else if (covered_) {
      // A covered cell's text is a merged range's, shown in its first cell alone.
    } else if (inText_ && is(local, "s")) {
      const uint64_t spaces = countOf(attributeValue(attributes, count, kText, "c"), 1);
      if (spaces > kMaxSpaces) return fail(WorkbookProblem::BadXml);
      if (!builder_.fits(spaces)) return fail(WorkbookProblem::PartTooLarge);
      builder_.row.units.insert(builder_.row.units.end(), spaces, u' ');
    } else if (inText_ && is(local, "tab")) {
      builder_.row.units.push_back(u'\t');
    } else if (inText_ && is(local, "line-break")) {
      builder_.row.units.push_back(u'\n');
    }
    if (builder_.full()) fail(WorkbookProblem::PartTooLarge);
  }

  void end(const XmlName& name) override {
    if (!wanted_) return;
    const std::string_view local = name.local;
    if (annotation_ > 0) {
      if (is(local, "annotation")) --annotation_;
      return;
    }
    if (is(local, "p")) {
      inText_ = false;
    } else if ((is(local, "table-cell") || is(local, "covered-table-cell")) && inCell_) {
      endCell();
    } else if (is(local, "table-row") && inRow_) {
      inRow_ = false;
      endRow();
    } else if (is(local, "table") && name.ns == kTable) {
      wanted_ = false;
    }
  }

  void text(const char* bytes, std::size_t size) override {
    if (wanted_ && inText_ && annotation_ == 0 && !covered_) {
      appendUtf8(builder_.row.units, bytes, size);
      if (builder_.full()) fail(WorkbookProblem::PartTooLarge);
    }
  }

 private:
  // More blanks than a cell can show, from one text:s.
  static constexpr uint64_t kMaxSpaces = 1 << 16;

  void fail(WorkbookProblem why) {
    problem = why;
    stop = true;
  }

  void startCell(bool covered, const XmlAttribute* attributes, std::size_t count) {
    // The attributes a cell is read by, each the first of its name, in one pass.
    const char* repeat = nullptr;
    const char* formula = nullptr;
    const char* type = nullptr;
    const char* value = nullptr;
    const char* date = nullptr;
    const char* extType = nullptr;
    const auto first = [](const char*& into, const char* value) {
      if (into == nullptr) into = value;
    };
    for (std::size_t i = 0; i < count; ++i) {
      const XmlName& n = attributes[i].name;
      const char* v = attributes[i].value;
      if (n.ns == kTable) {
        if (is(n.local, "number-columns-repeated")) first(repeat, v);
        if (is(n.local, "formula")) first(formula, v);
      } else if (n.ns == kOffice) {
        if (is(n.local, "value-type")) first(type, v);
        if (is(n.local, "value")) first(value, v);
        if (is(n.local, "date-value")) first(date, v);
      } else if (n.ns == kCalcExt && is(n.local, "value-type")) {
        first(extType, v);
      }
    }
    cellRepeat_ = countOf(repeat, 1);
    if (cellRepeat_ == 0) cellRepeat_ = 1;
    covered_ = covered;
    paragraphs_ = 0;
    inCell_ = true;
    kind_ = CellKind::Text;
    numberText_.clear();
    if (covered) {
      // The merged cell's value is in its top-left cell alone.
    } else if (extType != nullptr && std::strcmp(extType, "error") == 0) {
      kind_ = CellKind::Error;
    } else if (type == nullptr) {
      if (formula != nullptr) kind_ = CellKind::NoCachedValue;
    } else if (std::strcmp(type, "float") == 0 || std::strcmp(type, "currency") == 0 ||
               std::strcmp(type, "percentage") == 0) {
      if (value == nullptr || !storedNumberText(value, numberText_)) return fail(WorkbookProblem::BadXml);
      kind_ = std::strcmp(type, "percentage") == 0 ? CellKind::Percent : CellKind::Number;
    } else if (std::strcmp(type, "date") == 0 || std::strcmp(type, "time") == 0) {
      kind_ = CellKind::Date;
      if (date != nullptr) {
        numberText_ = date;
        for (char& c : numberText_) c = c == 'T' ? ' ' : c;
      }
    } else if (std::strcmp(type, "boolean") == 0) {
      kind_ = CellKind::Boolean;
    }
    cellBegin_ = static_cast<uint32_t>(builder_.row.units.size());
  }

  void endCell() {
    inCell_ = false;
    std::vector<char16_t>& units = builder_.row.units;
    if (!numberText_.empty()) {
      // The value, not the text shown for it.
      units.resize(cellBegin_);
      appendAscii(units, numberText_);
    }
    if (builder_.nextColumn() + cellRepeat_ > kMaxColumns &&
        (units.size() > cellBegin_ || kind_ != CellKind::Text)) {
      return fail(WorkbookProblem::BadXml);
    }
    if (units.size() == cellBegin_ && kind_ == CellKind::Text) {
      builder_.skip(cellRepeat_);
      return;
    }
    if (cellRepeat_ == 1) {
      builder_.placeCell(cellBegin_, kind_);
      return;
    }
    // A repeated cell with something in it is that many cells.
    if (!builder_.fits((units.size() - cellBegin_) * (cellRepeat_ - 1)))
      return fail(WorkbookProblem::PartTooLarge);
    repeated_.assign(units.begin() + cellBegin_, units.end());
    units.resize(cellBegin_);
    for (uint64_t i = 0; i < cellRepeat_; ++i) {
      const uint32_t begin = builder_.beginCell();
      units.insert(units.end(), repeated_.begin(), repeated_.end());
      builder_.endCell(begin, kind_);
    }
  }

  void endRow() {
    builder_.trim();
    builder_.row.hiddenColumns = hiddenColumns_;
    const bool empty = builder_.row.cells.empty();
    // Repeated empty rows (a sheet's million trailing ones) are counted, not given one by one.
    const uint64_t times = empty ? 1 : repeat_;
    for (uint64_t i = 0; i < times; ++i) {
      // No spreadsheet program has more rows (LibreOffice's largest sheets): a row repeated beyond them is
      // no sheet's, and would cost the time of billions of rows from a few bytes.
      if (rowNumber_ >= kMaxRows) return fail(WorkbookProblem::BadXml);
      builder_.row.number = ++rowNumber_;
      if (empty) break;
      if (!builder_.handOn()) return fail(WorkbookProblem::PartTooLarge);
      const RowAnswer answer = receiver_.row(builder_.row);
      if (answer == RowAnswer::Stop) {
        stop = true;
        return;
      }
      if (answer == RowAnswer::NextSheet) {
        wanted_ = false;
        return;
      }
    }
    if (empty) {
      const uint64_t more = repeat_ - 1;
      rowNumber_ = more > static_cast<uint64_t>(0x7FFFFFFE - rowNumber_)
                       ? 0x7FFFFFFE
                       : rowNumber_ + static_cast<int32_t>(more);
    }
  }

  // The numbers of the namespaces given to XmlReceiver.
  static constexpr int kOffice = 1, kTable = 2, kText = 3, kCalcExt = 4;

  RowReceiver& receiver_;
  RowBuilder builder_;
  std::size_t tableIndex_ = 0;
  bool wanted_ = false;
  uint32_t hiddenColumns_ = 0;
  uint32_t column_ = 0;
  int32_t rowNumber_ = 0;
  uint64_t repeat_ = 1;
  uint64_t cellRepeat_ = 1;
  bool inRow_ = false;
  bool inCell_ = false;
  bool inText_ = false;
  bool covered_ = false;
  int annotation_ = 0;
  int paragraphs_ = 0;
  CellKind kind_ = CellKind::Text;
  std::string numberText_;
  std::vector<char16_t> repeated_;
  uint32_t cellBegin_ = 0;
};

}  // namespace

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

WorkbookProblem Workbook::open(ArchiveSource& source) {
  try {
    if (const WorkbookProblem problem = archive_.open(source); problem != WorkbookProblem::None)
      return problem;
    format_ = std::make_unique<Format>();
    if (archive_.has("content.xml") && !archive_.has("_rels/.rels")) {
      format_->openDocument = true;
      if (archive_.has("settings.xml")) {
        OpenDocumentSettings settings;
        if (const WorkbookProblem p = readXmlPart(archive_, "settings.xml", settings);
            p != WorkbookProblem::None)
          return p;
        active_ = settings.active;
      }
      return WorkbookProblem::None;
    }
    if (!archive_.has("_rels/.rels")) return WorkbookProblem::NotAWorkbook;
    Relationships root;
    if (const WorkbookProblem p = readXmlPart(archive_, "_rels/.rels", root); p != WorkbookProblem::None)
      return p;
    const auto main = root.byTypeEnd.find("officeDocument");
    std::string workbookPart;
    if (main == root.byTypeEnd.end() || !resolvePart("", main->second, workbookPart))
      return WorkbookProblem::NotAWorkbook;
    if (!archive_.has(workbookPart)) return WorkbookProblem::MissingPart;
    WorkbookPart book;
    if (const WorkbookProblem p = readXmlPart(archive_, workbookPart, book); p != WorkbookProblem::None)
      return p;
    // A document of another kind (a text document) has no sheets.
    if (book.names.empty()) return WorkbookProblem::NotAWorkbook;
    format_->system1904 = book.system1904;
    const std::string folder = folderOf(workbookPart);
    Relationships links;
    const std::string linksPart = folder + "_rels/" + workbookPart.substr(folder.size()) + ".rels";
    if (const WorkbookProblem p = readXmlPart(archive_, linksPart, links); p != WorkbookProblem::None)
      return p;
    for (std::size_t i = 0; i < book.names.size(); ++i) {
      const auto target = links.targets.find(book.ids[i]);
      std::string part;
      if (target == links.targets.end() || !resolvePart(folder, target->second, part))
        return WorkbookProblem::MissingPart;
      format_->sheetNames.push_back(book.names[i]);
      format_->sheetParts.push_back(part);
    }
    active_ = book.activeTab < book.names.size() ? book.names[book.activeTab] : book.names[0];
    std::string part;
    const auto shared = links.byTypeEnd.find("sharedStrings");
    if (shared != links.byTypeEnd.end() && resolvePart(folder, shared->second, part)) {
      SharedStrings strings(*format_);
      if (const WorkbookProblem p = readXmlPart(archive_, part, strings); p != WorkbookProblem::None)
        return p;
    }
    const auto styles = links.byTypeEnd.find("styles");
    if (styles != links.byTypeEnd.end() && resolvePart(folder, styles->second, part)) {
      Styles formats(*format_);
      if (const WorkbookProblem p = readXmlPart(archive_, part, formats); p != WorkbookProblem::None)
        return p;
    }
    return WorkbookProblem::None;
  } catch (const std::bad_alloc&) {
    return WorkbookProblem::OutOfMemory;
  }
}

WorkbookProblem Workbook::readRows(RowReceiver& receiver) {
  try {
    if (format_->openDocument) {
      TableRows rows(receiver);
      const WorkbookProblem read = readXmlPart(archive_, "content.xml", rows);
      return rows.problem != WorkbookProblem::None ? rows.problem : read;
    }
    for (std::size_t i = 0; i < format_->sheetParts.size(); ++i) {
      if (!receiver.sheet(i, format_->sheetNames[i])) continue;
      MergedRanges merged;
      const WorkbookProblem scanned =
          !receiver.wantsMergedCells()
              ? WorkbookProblem::None
              : archive_.read(format_->sheetParts[i], [&merged](const char* bytes, std::size_t size) {
                  return merged.add(bytes, size);
                });
      if (scanned != WorkbookProblem::None) return scanned;
      SheetRows rows(*format_, receiver, std::move(merged.ranges));
      const WorkbookProblem read = readXmlPart(archive_, format_->sheetParts[i], rows);
      if (rows.problem != WorkbookProblem::None) return rows.problem;
      if (read != WorkbookProblem::None) return read;
      if (rows.stopAll) break;
    }
    return WorkbookProblem::None;
  } catch (const std::bad_alloc&) {
    return WorkbookProblem::OutOfMemory;
  }
}
