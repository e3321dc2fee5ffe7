// Fuzz target: the workbook reader on hostile archives and parts. The first byte chooses what the rest is:
// a whole zip archive, or the parts of an .xlsx or an .ods (cut at each "\0\0"), packed here into a stored
// zip so that mutations reach the XML readers. Whatever the bytes, every row handed on has its cells inside
// its units, rows rise within a sheet, and each row reads as a line whose fields lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "app/read/workbook.h"
#include "app/read/workbook_lines.h"
#include "fuzz/fuzz_support.h"

namespace {

class MemorySource final : public ArchiveSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t readAt(std::uint64_t offset, char* into, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    std::memcpy(into, bytes_.data() + offset, count);
    return count;
  }

 private:
  std::string bytes_;
};

void put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}
void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// A zip archive of stored (not deflated) parts.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string archive;
  std::string directory;
  for (const auto& [name, data] : parts) {
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto offset = static_cast<uint32_t>(archive.size());
    put32(archive, 0x04034B50);
    put16(archive, 20);
    put16(archive, 0);
    put16(archive, 0);  // stored
    put32(archive, 0);
    put32(archive, crc);
    put32(archive, static_cast<uint32_t>(data.size()));
    put32(archive, static_cast<uint32_t>(data.size()));
    put16(archive, static_cast<uint32_t>(name.size()));
    put16(archive, 0);
    archive += name;
    archive += data;
    put32(directory, 0x02014B50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, crc);
    put32(directory, static_cast<uint32_t>(data.size()));
    put32(directory, static_cast<uint32_t>(data.size()));
    put16(directory, static_cast<uint32_t>(name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory += name;
  }
  const auto directoryOffset = static_cast<uint32_t>(archive.size());
  archive += directory;
  put32(archive, 0x06054B50);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, static_cast<uint32_t>(parts.size()));
  put16(archive, static_cast<uint32_t>(parts.size()));
  put32(archive, static_cast<uint32_t>(directory.size()));
  put32(archive, directoryOffset);
  put16(archive, 0);
  return archive;
}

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
      archive = storedZip({{"_rels/.rels", kRootRelationships},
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
      archive = storedZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                           {"content.xml", parts[0]},
                           {"settings.xml", parts[1]}});
      break;
    }
  }
  MemorySource source(std::move(archive));
  Workbook book;
  if (book.open(source) != WorkbookProblem::None) return 0;
  Checker checker;
  book.readRows(checker);
  return 0;
}
