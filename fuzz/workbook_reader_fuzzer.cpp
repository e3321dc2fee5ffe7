// Fuzz target: the workbook reader on hostile archives and parts. The first byte chooses what the rest is:
// a whole zip archive, or the parts of an .xlsx or an .ods (cut at each "\0\0"), packed here into a stored
// zip so that mutations reach the XML readers. Whatever the bytes, every row handed on has its cells inside
// its units, rows rise within a sheet, and each row reads as a line whose fields lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/read/workbook.h"
#include "app/read/workbook_lines.h"
#include "fuzz/fuzz_support.h"
#include "tests/app/read/stored_zip.h"

namespace {

const char* const kRootRelationships =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)"
    R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char* const kWorkbookRelationships =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="x/worksheet" Target="/xl/worksheets/sheet2.xml"/>)"
    R"(<Relationship Id="rId3" Type="x/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId4" Type="x/styles" Target="styles.xml"/></Relationships>)";
const char* const kWorkbook =
    R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="a" r:id="rId1"/><sheet name="b" r:id="rId2"/></sheets></workbook>)";

// The input cut at every "\0\0" into at most `count` parts.
std::vector<std::string> cut(const uint8_t* data, std::size_t size, std::size_t count) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (parts.size() < count && i + 1 < size && data[i] == 0 && data[i + 1] == 0) {
      parts.emplace_back();
      ++i;
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  parts.resize(count);
  return parts;
}

class Checker final : public RowReceiver {
 public:
  bool sheet(std::size_t, const std::string&) override {
    last_ = 0;
    return true;
  }
  RowAnswer row(const WorkbookRow& row) override {
    FUZZ_CHECK(row.number > last_);
    last_ = row.number;
    for (const WorkbookCell& cell : row.cells)
      FUZZ_CHECK(cell.begin <= cell.end && cell.end <= row.units.size());
    lines_.read(row, line_);
    FUZZ_CHECK(line_.fields.count <= row.cells.size());
    for (std::size_t i = 0; i < line_.fields.count; ++i) {
      FUZZ_CHECK(line_.fields.spans[i].begin <= line_.fields.spans[i].end);
      FUZZ_CHECK(line_.fields.spans[i].end <= line_.length);
    }
    if (line_.content) opensDeclaration(line_);
    return ++rows_ < 100000 ? RowAnswer::Continue : RowAnswer::Stop;
  }

 private:
  int32_t last_ = 0;
  std::size_t rows_ = 0;
  WorkbookLines lines_;
  ReadLine line_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string archive;
  switch (data[0] % 3) {
    case 0:
      archive.assign(reinterpret_cast<const char*>(data + 1), size - 1);
      break;
    case 1: {
      const std::vector<std::string> parts = cut(data + 1, size - 1, 4);
      archive = stored_zip::archive({{"_rels/.rels", kRootRelationships},
                                     {"xl/workbook.xml", kWorkbook},
                                     {"xl/_rels/workbook.xml.rels", kWorkbookRelationships},
                                     {"xl/worksheets/sheet1.xml", parts[0]},
                                     {"xl/sharedStrings.xml", parts[1]},
                                     {"xl/styles.xml", parts[2]},
                                     {"xl/worksheets/sheet2.xml", parts[3]}});
      break;
    }
    default: {
      const std::vector<std::string> parts = cut(data + 1, size - 1, 2);
      archive = stored_zip::archive({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                     {"content.xml", parts[0]},
                                     {"settings.xml", parts[1]}});
      break;
    }
  }
  stored_zip::MemorySource source(std::move(archive));
  Workbook book;
  if (book.open(source) != WorkbookProblem::None) return 0;
  Checker checker;
  book.readRows(checker);
  return 0;
}
