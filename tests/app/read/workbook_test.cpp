// A workbook's cells as text: numbers in plain decimal, date serials as dates, rows as the lines a CSV
// file's quoted cells give.
#include "app/read/workbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/read/workbook_lines.h"
#if defined(ZELVORA_READS_WORKBOOKS)
#include "tests/app/read/stored_zip.h"
#endif

namespace {

TEST(PlainDecimal, WritesFifteenSignificantDigitsWithoutExponent) {
  const struct {
    double value;
    const char* text;
  } rows[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1250000.5, "1250000.5"},
      {1.25e6, "1250000"},
      {0.1 + 0.2, "0.3"},  // 0.30000000000000004: the 17th digit is no digit a sheet shows
      {2.0 / 3.0, "0.666666666666667"},
      {-2.25, "-2.25"},
      {1e-7, "0.0000001"},
      {123456789012345678.0, "123456789012346000"},
      {8471300, "8471300"},
      {1e21, "1000000000000000000000"},
  };
  for (const auto& row : rows) EXPECT_EQ(plainDecimal(row.value), row.text) << row.value;
}

// The text read back is the value rounded to 15 significant digits, as printf rounds it.
TEST(PlainDecimal, ReadsBackAsTheValueRoundedToFifteenDigits) {
  std::mt19937_64 random(20210630);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-12, 20);
  for (int i = 0; i < 100000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    char rounded[40];
    std::snprintf(rounded, sizeof rounded, "%.14e", value);
    const std::string text = plainDecimal(value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), std::strtod(rounded, nullptr)) << text;
    ASSERT_EQ(text.find_first_of("eE+"), std::string::npos) << text;
  }
}

// A stored number gives the text of its value, on the short way and the long: as printf writes it and
// as the shortest text that reads back.
TEST(PlainDecimal, StoredNumbersGiveTheTextOfTheirValue) {
  std::mt19937_64 random(44377);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-9, 17);
  std::uniform_int_distribution<int> digits(1, 17);
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    char stored[48];
    std::snprintf(stored, sizeof stored, i % 2 == 0 ? "%.*g" : "%.*f", digits(random), value);
    const double read = std::strtod(stored, nullptr);
    ASSERT_TRUE(storedNumberText(stored, text)) << stored;
    ASSERT_EQ(text, plainDecimal(read)) << stored;
  }
  for (const char* stored : {"007", "-0", "-0.000", "1.50", "+3", "1E3", "0.0000001"}) {
    ASSERT_TRUE(storedNumberText(stored, text));
    EXPECT_EQ(text, plainDecimal(std::strtod(stored, nullptr))) << stored;
  }
  for (const char* stored : {"", "-", "1,5", "abc", "1e999", "nan", "inf", "0x10"}) {
    EXPECT_FALSE(storedNumberText(stored, text)) << stored;
  }
}

TEST(SerialDate, CountsDaysAsBothDateSystemsDo) {
  const struct {
    double serial;
    bool system1904;
    const char* text;
  } rows[] = {
      {1, false, "1900-01-01"},
      {59, false, "1900-02-28"},
      {60, false, "1900-02-29"},  // the leap day that never was, kept by every spreadsheet
      {61, false, "1900-03-01"},
      {44377, false, "2021-06-30"},
      {44377.5, false, "2021-06-30 12:00:00"},
      {44377.75 + 30.0 / 86400, false, "2021-06-30 18:00:30"},
      {0, true, "1904-01-01"},
      {42915, true, "2021-06-30"},
  };
  for (const auto& row : rows) EXPECT_EQ(serialDateText(row.serial, row.system1904), row.text) << row.serial;
}

TEST(WorkbookLines, ReadARowAsAQuotedCsvLine) {
  const auto cells = [](std::vector<std::u16string> texts) {
    WorkbookRow row;
    row.number = 14;
    for (const std::u16string& text : texts) {
      const auto begin = static_cast<uint32_t>(row.units.size());
      row.units.insert(row.units.end(), text.begin(), text.end());
      row.cells.push_back({begin, static_cast<uint32_t>(row.units.size()), CellKind::Text});
    }
    return row;
  };
  const struct {
    std::vector<std::u16string> cells;
    bool content;
    std::vector<std::u16string> fields;
    std::size_t breaks;
  } rows[] = {
      {{u" 1 ", u"", u"a\"b", u"", u""}, true, {u"1", u"", u"a b"}, 0},
      {{u"", u"x"}, true, {u"", u"x"}, 0},
      {{u"# note", u"x"}, false, {u"# note", u"x"}, 0},
      {{u"#N/A", u"x"}, true, {u"#N/A", u"x"}, 0},
      {{u"{fejezet", u"sorrend}"}, false, {u"{fejezet", u"sorrend}"}, 0},
      {{u"", u" ", u""}, false, {}, 0},
      {{u"a\r\nb\nc", u"d;e"}, true, {u"a b c", u"d;e"}, 2},
  };
  WorkbookLines lines;
  for (const auto& row : rows) {
    ReadLine line;
    lines.read(cells(row.cells), line);
    EXPECT_EQ(line.number, 14);
    EXPECT_EQ(line.content, row.content);
    ASSERT_EQ(line.fields.count, row.fields.size());
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      EXPECT_EQ(std::u16string(line.fields.begin(i), line.fields.length(i)), row.fields[i]);
    }
    EXPECT_TRUE(line.fields.quoted);
    EXPECT_EQ(line.fields.breakCount, row.breaks);
  }
}

TEST(WorkbookLines, NamesColumnsAsSpreadsheetsDo) {
  EXPECT_EQ(columnLetters(0), "A");
  EXPECT_EQ(columnLetters(14), "O");
  EXPECT_EQ(columnLetters(25), "Z");
  EXPECT_EQ(columnLetters(26), "AA");
  EXPECT_EQ(columnLetters(16383), "XFD");
}

#if defined(ZELVORA_READS_WORKBOOKS)
// Every row of the first sheet as "number: cell|cell|...", each cell's kind after it ("t" text, "n" number).
class RowTexts final : public RowReceiver {
 public:
  std::string rows;
  bool sheet(std::size_t index, const std::string&) override { return index == 0; }
  RowAnswer row(const WorkbookRow& row) override {
    rows += std::to_string(row.number) + ":";
    for (const WorkbookCell& cell : row.cells) {
      for (uint32_t k = cell.begin; k < cell.end; ++k) rows += static_cast<char>(row.units[k]);
      rows += cell.kind == CellKind::Number ? "(n)" : cell.kind == CellKind::Text ? "(t)" : "(?)";
      rows += '|';
    }
    rows += '\n';
    return RowAnswer::Continue;
  }
};

std::string rowsOf(const std::vector<std::pair<std::string, std::string>>& parts) {
  stored_zip::MemorySource source(stored_zip::archive(parts));
  Workbook book;
  EXPECT_EQ(book.open(source), WorkbookProblem::None);
  RowTexts rows;
  EXPECT_EQ(book.readRows(rows), WorkbookProblem::None);
  return rows.rows;
}

constexpr const char* kSheetMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// An .xlsx of one sheet, "june", whose part is `sheet`, and `sharedStrings` where it is not empty.
std::vector<std::pair<std::string, std::string>> oneSheetXlsx(const std::string& sheet,
                                                              const std::string& sharedStrings = "") {
  const std::string package = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string links = "<Relationships xmlns=\"" + package + "\"><Relationship Id=\"rId1\" Type=\"" +
                      relationships + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
  if (!sharedStrings.empty())
    links += "<Relationship Id=\"rId2\" Type=\"" + relationships +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
  links += "</Relationships>";
  std::vector<std::pair<std::string, std::string>> parts = {
      {"_rels/.rels", "<Relationships xmlns=\"" + package + "\"><Relationship Id=\"rId1\" Type=\"" +
                          relationships + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       std::string("<workbook xmlns=\"") + kSheetMain + "\" xmlns:r=\"" + relationships +
           "\"><sheets><sheet name=\"june\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", links},
      {"xl/worksheets/sheet1.xml", sheet}};
  if (!sharedStrings.empty()) parts.emplace_back("xl/sharedStrings.xml", sharedStrings);
  return parts;
}

// An OpenDocument's cells are read by what their names' prefixes are declared to mean, whatever the
// prefixes: other prefixes, a default namespace, and one prefix declared again for one cell.
TEST(Workbook, ReadsOpenDocumentNamesByTheirNamespaces) {
  const std::string office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
  const std::string table = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
  const std::string text = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
  const auto content = [](const std::string& declarations, const std::string& cells) {
    return "<o:document-content " + declarations + "><o:body><o:spreadsheet><t:table t:name=\"june\">" +
           "<t:table-row>" + cells + "</t:table-row></t:table></o:spreadsheet></o:body></o:document-content>";
  };
  const std::string usual = "xmlns:o=\"" + office + "\" xmlns:t=\"" + table + "\" xmlns:x=\"" + text + "\"";
  const std::string cells =
      "<t:table-cell o:value-type=\"float\" o:value=\"1.50\"><x:p>1,5</x:p></t:table-cell>"
      "<t:table-cell t:number-columns-repeated=\"2\" o:value-type=\"string\"><x:p>a<x:s x:c=\"2\"/>b</x:p>"
      "</t:table-cell>";
  const std::string expected = "1:1.5(n)|a  b(t)|a  b(t)|\n";
  EXPECT_EQ(rowsOf({{"content.xml", content(usual, cells)}}), expected);
  // The text namespace as the default one of a paragraph: its attribute c then needs its prefix.
  const std::string defaulted =
      "<t:table-cell o:value-type=\"float\" o:value=\"1.50\"><p xmlns=\"" + text +
      "\">1,5</p></t:table-cell>"
      "<t:table-cell t:number-columns-repeated=\"2\" o:value-type=\"string\"><p xmlns=\"" +
      text + "\">a<s x:c=\"2\"/>b</p></t:table-cell>";
  EXPECT_EQ(rowsOf({{"content.xml", content(usual, defaulted)}}), expected);
  // The office prefix declared again to another namespace for the first cell: its type is none there,
  // and the cell is the text it shows.
  const std::string redeclared =
      "<t:table-cell xmlns:o=\"urn:other\" o:value-type=\"float\" o:value=\"1.50\"><x:p>1,5</x:p>"
      "</t:table-cell><t:table-cell o:value-type=\"float\" o:value=\"2\"><x:p>2,0</x:p></t:table-cell>";
  EXPECT_EQ(rowsOf({{"content.xml", content(usual, redeclared)}}), "1:1,5(t)|2(n)|\n");
  // A covered cell, which LibreOffice may keep the text of, is given empty: its paragraphs, spaces, tabs
  // and line breaks included.
  const std::string covered =
      "<t:table-cell o:value-type=\"string\"><x:p>a</x:p></t:table-cell><t:covered-table-cell "
      "o:value-type=\"string\"><x:p>b<x:s x:c=\"3\"/><x:tab/></x:p><x:p><x:line-break/>c</x:p>"
      "</t:covered-table-cell><t:table-cell o:value-type=\"string\"><x:p>d</x:p></t:table-cell>";
  EXPECT_EQ(rowsOf({{"content.xml", content(usual, covered)}}), "1:a(t)|(t)|d(t)|\n");
  // A table element of another namespace is no sheet.
  const std::string other = "xmlns:o=\"" + office + "\" xmlns:t=\"urn:other\" xmlns:x=\"" + text + "\"";
  EXPECT_EQ(rowsOf({{"content.xml", content(other, cells)}}), "");
}

// A merged range's other cells are given empty, whatever the values an .xlsx keeps in them, also where
// the range stands across the end of a piece of the inflated sheet (64 KiB).
TEST(Workbook, EmptiesTheOtherCellsOfAMergedRangeWhereverItsElementIsCut) {
  const std::string rows =
      "<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>title</v></c><c r=\"B1\" t=\"str\"><v>kept</v></c>"
      "<c r=\"C1\"><v>3</v></c></row><row r=\"2\"><c r=\"A2\"><v>4</v></c><c r=\"B2\"><v>5</v></c>"
      "<c r=\"C2\"><v>6</v></c></row></sheetData>";
  // A comment in the list of ranges puts its first range's element across the end of the second piece,
  // whose bytes hold no other range.
  const std::string head =
      std::string("<worksheet xmlns=\"") + kSheetMain + "\">" + rows + "<mergeCells count=\"2\"><!--";
  const std::string merged =
      "--><mergeCell ref=\"A1:B1\"/><mergeCell ref=\"C1:C2\"/></mergeCells></worksheet>";
  for (std::size_t at = 2 * 65536 - 48; at <= 2 * 65536 + 8; ++at) {
    const std::size_t before = merged.find("<mergeCell ");
    std::string sheet = head + std::string(at - head.size() - before, ' ') + merged;
    ASSERT_EQ(sheet.find("<mergeCell "), at);
    EXPECT_EQ(rowsOf(oneSheetXlsx(sheet)), "1:title(t)|(t)|3(n)|\n2:4(n)|5(n)|\n") << at;
  }
}

// A few bytes that a workbook repeats (a cell's text across columns, a row down the sheet, one shared
// string in every cell, runs of spaces) never grow a row, or the rows handed on, beyond what a CSV file may
// hold: the workbook is refused as one that inflates too far, and quickly, before memory runs out.
TEST(Workbook, RefusesRowsThatRepeatedBytesWouldGrowBeyondACsvFile) {
  const std::string office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
  const std::string table = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
  const std::string text = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
  const auto content = [&](const std::string& rows) {
    return "<o:document-content xmlns:o=\"" + office + "\" xmlns:t=\"" + table + "\" xmlns:x=\"" + text +
           "\"><o:body><o:spreadsheet><t:table t:name=\"june\">" + rows +
           "</t:table></o:spreadsheet></o:body></o:document-content>";
  };
  const std::string megabyte(1 << 20, 'x');
  std::string spaces;
  for (int i = 0; i < 300; ++i) spaces += "<x:s x:c=\"65536\"/>";
  std::string sharedRow;
  for (int column = 0; column < 20; ++column) sharedRow += "<c t=\"s\"><v>0</v></c>";
  const auto sharedBook =
      oneSheetXlsx(std::string("<worksheet xmlns=\"") + kSheetMain + "\"><sheetData><row r=\"1\">" +
                       sharedRow + "</row></sheetData></worksheet>",
                   std::string("<sst xmlns=\"") + kSheetMain + "\"><si><t>" + megabyte + "</t></si></sst>");
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> parts;
  } rows[] = {
      {"a megabyte across 16,000 columns",
       {{"content.xml", content("<t:table-row><t:table-cell t:number-columns-repeated=\"16000\"><x:p>" +
                                megabyte + "</x:p></t:table-cell></t:table-row>")}}},
      {"16,384 cells down 100,000 rows",
       {{"content.xml",
         content("<t:table-row t:number-rows-repeated=\"100000\"><t:table-cell "
                 "t:number-columns-repeated=\"16384\"><x:p>x</x:p></t:table-cell></t:table-row>")}}},
      {"300 runs of 65,536 spaces",
       {{"content.xml",
         content("<t:table-row><t:table-cell><x:p>" + spaces + "</x:p></t:table-cell></t:table-row>")}}},
      {"a shared megabyte in 20 cells", sharedBook},
  };
  class RowCount final : public RowReceiver {
   public:
    uint64_t rows = 0;
    bool sheet(std::size_t, const std::string&) override { return true; }
    RowAnswer row(const WorkbookRow&) override {
      ++rows;
      return RowAnswer::Continue;
    }
  };
  for (const auto& row : rows) {
    stored_zip::MemorySource source(stored_zip::archive(row.parts));
    Workbook book;
    ASSERT_EQ(book.open(source), WorkbookProblem::None) << row.what;
    RowCount counted;
    EXPECT_EQ(book.readRows(counted), WorkbookProblem::PartTooLarge) << row.what;
  }
}

// Many merged ranges over many rows, overlapping as no spreadsheet program writes them, some beginning or
// ending on rows the sheet lacks: a cell is emptied where any range covers it other than by its top-left
// cell, as a walk over every range for every cell finds.
TEST(Workbook, EmptiesEveryCellThatAnyMergedRangeCoversBesidesItsTopLeftOne) {
  std::mt19937 random(1104);
  for (int round = 0; round < 40; ++round) {
    const uint32_t rowCount = 1 + random() % 30;
    const uint32_t columnCount = 1 + random() % 12;
    std::vector<uint32_t> present;
    for (uint32_t r = 1; r <= rowCount; ++r) {
      if (random() % 4 != 0) present.push_back(r);
    }
    struct Range {
      uint32_t firstRow, firstColumn, lastRow, lastColumn;
    };
    std::vector<Range> ranges(random() % 12);
    std::string list;
    for (Range& m : ranges) {
      m.firstRow = 1 + random() % (rowCount + 2);
      m.lastRow = m.firstRow + random() % 6;
      m.firstColumn = 1 + random() % (columnCount + 2);
      m.lastColumn = m.firstColumn + random() % 4;
      list += "<mergeCell ref=\"" + columnLetters(m.firstColumn - 1) + std::to_string(m.firstRow) + ":" +
              columnLetters(m.lastColumn - 1) + std::to_string(m.lastRow) + "\"/>";
    }
    std::string sheet = std::string("<worksheet xmlns=\"") + kSheetMain + "\"><sheetData>";
    std::string expected;
    for (uint32_t r : present) {
      sheet += "<row r=\"" + std::to_string(r) + "\">";
      std::vector<std::string> cells;
      for (uint32_t c = 1; c <= columnCount; ++c) {
        const std::string value = std::to_string(r * 100 + c);
        sheet += "<c r=\"" + columnLetters(c - 1) + std::to_string(r) + "\"><v>" + value + "</v></c>";
        bool covered = false;
        for (const Range& m : ranges) {
          covered = covered || (m.firstRow <= r && r <= m.lastRow && m.firstColumn <= c &&
                                c <= m.lastColumn && !(r == m.firstRow && c == m.firstColumn));
        }
        cells.push_back(covered ? "" : value);
      }
      sheet += "</row>";
      while (!cells.empty() && cells.back().empty()) cells.pop_back();
      expected += std::to_string(r) + ":";
      for (const std::string& cell : cells) expected += cell + (cell.empty() ? "(t)|" : "(n)|");
      expected += "\n";
    }
    sheet += "</sheetData><mergeCells>" + list + "</mergeCells></worksheet>";
    ASSERT_EQ(rowsOf(oneSheetXlsx(sheet)), expected) << sheet;
  }
}
#endif

}  // namespace
