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

}  // namespace
