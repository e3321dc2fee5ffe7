// Unicode properties: every code point against UnicodeData.txt and BidiMirroring.txt, the predicates
// against PropList.txt, and the page layout.
#include "charset/unicode_props.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "charset/data/unicode_tables.h"

#include "ucd_files.h"

namespace {

using ucd_files::sourcePath;
using ucd_files::splitFields;

// Parses a hex field such as "00C5"; std::stol skips leading spaces, stops at the first non-hex
// character and throws on a field with no digits.
int32_t hexValue(const std::string& text) {
  return static_cast<int32_t>(std::stol(text, nullptr, 16));
}

// Used to spot the "<..., First>" and "<..., Last>" lines that mark ranges.
bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What lookupCharProperties should report for one code point. The defaults are what a code point
// without a record must show; generalCategory 15 is also the number the categories map gives Co.
struct Expected {
  bool hasRecord = false;
  int generalCategory = 15;
  int bidiClass = 0;
  int combiningClass = 0;
  int decompositionType = 127;
  int decimalDigit = 15;
  int digit = 15;
  bool hasNumeric = false;
  int64_t numerator = 0;
  // The denominator is compared even without a numeric value, so a code point without one must
  // store 1.
  int denominator = 1;
  // Mappings are set to the code point itself in readExpected; identity means no mapping.
  int32_t upper = 0, lower = 0, title = 0, mirror = 0;
};

// The whole code space as UnicodeData.txt and BidiMirroring.txt describe it. Code points listed only as
// ranges have no record, except planes 15 and 16, which are private use as a whole.
std::vector<Expected> readExpected() {
  // The numbers the tables store for each category; no name gets 14 or 16. A category missing from
  // this map makes at() throw.
  const std::map<std::string, int> categories = {
      {"Lu", 0},  {"Ll", 1},  {"Lt", 2},  {"Mn", 3},  {"Mc", 4},  {"Me", 5},  {"Nd", 6},
      {"Nl", 7},  {"No", 8},  {"Zs", 9},  {"Zl", 10}, {"Zp", 11}, {"Cc", 12}, {"Cf", 13},
      {"Co", 15}, {"Lm", 17}, {"Lo", 18}, {"Pc", 19}, {"Pd", 20}, {"Ps", 21}, {"Pe", 22},
      {"Pi", 23}, {"Pf", 24}, {"Po", 25}, {"Sm", 26}, {"Sc", 27}, {"Sk", 28}, {"So", 29}};
  // The four isolate classes all map to 127, so the same number is expected for each of them.
  const std::map<std::string, int> bidiClasses = {
      {"L", 0},  {"LRE", 1}, {"LRO", 2}, {"R", 3},     {"AL", 4},    {"RLE", 5},   {"RLO", 6},  {"PDF", 7},
      {"EN", 8}, {"ES", 9},  {"ET", 10}, {"AN", 11},   {"CS", 12},   {"NSM", 13},  {"BN", 14},  {"B", 15},
      {"S", 16}, {"WS", 17}, {"ON", 18}, {"LRI", 127}, {"RLI", 127}, {"FSI", 127}, {"PDI", 127}};
  // Keyed by the tag with its angle brackets; a decomposition with no tag leaves decompositionType
  // at its default of 127.
  const std::map<std::string, int> decompositions = {
      {"<font>", 0},   {"<noBreak>", 1},  {"<initial>", 2},   {"<medial>", 3},
      {"<final>", 4},  {"<isolated>", 5}, {"<circle>", 6},    {"<super>", 7},
      {"<sub>", 8},    {"<vertical>", 9}, {"<wide>", 10},     {"<narrow>", 11},
      {"<small>", 12}, {"<square>", 13},  {"<fraction>", 14}, {"<compat>", 15}};

  // One entry per code point, 1114112 in all, indexed by the code point.
  std::vector<Expected> expected(0x110000);
  for (int32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    Expected& e = expected[cp];
    e.upper = e.lower = e.title = e.mirror = cp;
    // Planes 15 and 16 count as having a record from the start, because UnicodeData.txt lists them
    // only as ranges.
    e.hasRecord = cp >= 0xF0000;
  }
  std::ifstream data(sourcePath("charset/data/ucd-9.0.0/UnicodeData.txt"));
  // EXPECT rather than ASSERT: a missing file is reported once, the loop then reads nothing, and
  // the per-code-point test reports the mismatches.
  EXPECT_TRUE(data.good()) << "UnicodeData.txt not found under the sources; set ZELVORA_SOURCE_DIR";
  std::string line;
  while (std::getline(data, line)) {
    std::vector<std::string> f = splitFields(line);
    // A UnicodeData.txt line has exactly 15 fields, the last often empty, which splitFields keeps.
    if (f.size() != 15) {
      ADD_FAILURE() << "unexpected line: " << line;
      continue;
    }
    // Range endpoints are skipped, so the code points in those ranges keep no record, apart from
    // planes 15 and 16 set above.
    if (endsWith(f[1], ", First>") || endsWith(f[1], ", Last>")) continue;
    int32_t cp = hexValue(f[0]);
    // at() throws for a code point past 0x10FFFF rather than writing outside the vector.
    Expected& e = expected.at(cp);
    e.hasRecord = true;
    e.generalCategory = categories.at(f[2]);
    e.bidiClass = bidiClasses.at(f[4]);
    e.combiningClass = std::stoi(f[3]);
    // Only the tag is kept: "<compat> 0020 0308" gives "<compat>".
    if (!f[5].empty() && f[5][0] == '<')
      e.decompositionType = decompositions.at(f[5].substr(0, f[5].find('>') + 1));
    if (!f[6].empty()) e.decimalDigit = std::stoi(f[6]);
    if (!f[7].empty()) e.digit = std::stoi(f[7]);
    // The numeric field "1/4" gives 1 over 4, "-1/2" gives -1 over 2, and "1000" gives 1000 over
    // 1.
    if (!f[8].empty()) {
      e.hasNumeric = true;
      size_t slash = f[8].find('/');
      e.numerator = std::stoll(f[8].substr(0, slash));
      e.denominator = slash == std::string::npos ? 1 : std::stoi(f[8].substr(slash + 1));
    }
    // Fields 12 to 14 are the simple upper, lower and title mappings; an empty field keeps the
    // identity set earlier.
    if (!f[12].empty()) e.upper = hexValue(f[12]);
    if (!f[13].empty()) e.lower = hexValue(f[13]);
    if (!f[14].empty()) e.title = hexValue(f[14]);
  }
  std::ifstream mirroring(sourcePath("charset/data/ucd-9.0.0/BidiMirroring.txt"));
  EXPECT_TRUE(mirroring.good());
  while (std::getline(mirroring, line)) {
    // Text after '#' is dropped before splitting, so "0028; 0029 # ..." yields "0028" and " 0029".
    // Blank lines and lines holding only a comment give no fields and are skipped.
    std::vector<std::string> f = splitFields(line.substr(0, line.find('#')));
    if (f.size() >= 2) expected.at(hexValue(f[0])).mirror = hexValue(f[1]);
  }
  return expected;
}

// The numerator word: bit 0 sign, bits 1-9 mantissa, bits 10-15 power of ten; all ones for none.
bool decodeNumerator(const CharProperties& p, int64_t& value) {
  // The two bytes are little-endian. For 12000 the word is (3 << 10) | (12 << 1) = 3096: power 3,
  // mantissa 12, scaled by 1000. For -1 the word is 3: mantissa 1 with the sign bit set.
  int word = p.numericNumerator[0] | (p.numericNumerator[1] << 8);
  if (word == 0xFFFF) return false;
  int power = word >> 10;
  value = (word >> 1) & 0x1FF;
  if (power > 18) return true;  // cannot match any value of the database; leaves value unscaled
  for (int i = 0; i < power; ++i) value *= 10;
  if (word & 1) value = -value;
  return true;
}

TEST(LookupCharProperties, MatchesTheDataFilesForEveryCodePoint) {
  std::vector<Expected> expected = readExpected();
  int mismatches = 0;
  // Stops after 20 mismatches so that a broken table does not flood the output.
  for (int32_t cp = 0; cp <= 0x10FFFF && mismatches < 20; ++cp) {
    const Expected& e = expected[cp];
    CharProperties p;
    // -7 is no code point's mapping, so each output matches only if the lookup writes it.
    int32_t upper = -7, lower = -7, title = -7, mirror = -7;
    bool found = lookupCharProperties(cp, p, upper, lower, title, mirror);
    int64_t numerator = 0;
    bool hasNumeric = decodeNumerator(p, numerator);
    // digitValues packs the decimal digit in the high nibble and the digit in the low one: U+0035
    // gives 0x55, and a non-digit gives 0xFF. The numerator is compared only when there is one.
    bool same = found == e.hasRecord && p.generalCategory == e.generalCategory &&
                p.bidiClass == e.bidiClass && p.combiningClass == e.combiningClass &&
                p.decompositionType == e.decompositionType &&
                p.digitValues == ((e.decimalDigit << 4) | e.digit) && hasNumeric == e.hasNumeric &&
                (!hasNumeric || numerator == e.numerator) && p.numericDenominator == e.denominator &&
                upper == e.upper && lower == e.lower && title == e.title && mirror == e.mirror;
    if (!found) {
      // No record: the default record and identity mappings, whatever the tables hold.
      same = same && p.upperIndex == 0 && p.lowerIndex == 0 && p.titleIndex == 0 && p.mirrorIndex == 0;
    }
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << std::hex << "U+" << cp << ": found " << found << " category " << int{p.generalCategory}
                    << " bidi " << int{p.bidiClass} << " ccc " << int{p.combiningClass} << " decomposition "
                    << int{p.decompositionType} << " digits " << int{p.digitValues} << " numeric "
                    << hasNumeric << ":" << std::dec << numerator << "/" << int{p.numericDenominator}
                    << std::hex << " maps " << upper << " " << lower << " " << title << " " << mirror;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

struct LookupExample {
  int32_t codePoint;
  bool found;
  int generalCategory;
  int32_t upper, lower, title, mirror;
};

// Outside the code space and at the plane boundaries; identity mappings mean "no mapping".
TEST(LookupCharProperties, AnswersAtTheEdgesOfTheCodeSpace) {
  // Inputs outside the code space, whether negative or past 0x10FFFF, report no record, category
  // 15 and themselves as every mapping. 0xEFFFF and 0x30000 have no record, while 0xF0000 and
  // 0x10FFFF have one through the private-use planes. In the data files read here U+20BE has a
  // record and U+20BF has none. U+00FF uppercases and titlecases to U+0178, and U+0028 mirrors to
  // U+0029.
  const LookupExample examples[] = {
      {-1, false, 15, -1, -1, -1, -1},
      {INT32_MIN, false, 15, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {0x110000, false, 15, 0x110000, 0x110000, 0x110000, 0x110000},
      {INT32_MAX, false, 15, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {0x10FFFF, true, 15, 0x10FFFF, 0x10FFFF, 0x10FFFF, 0x10FFFF},
      {0xF0000, true, 15, 0xF0000, 0xF0000, 0xF0000, 0xF0000},
      {0xEFFFF, false, 15, 0xEFFFF, 0xEFFFF, 0xEFFFF, 0xEFFFF},
      {0xE0001, true, 13, 0xE0001, 0xE0001, 0xE0001, 0xE0001},
      {0x30000, false, 15, 0x30000, 0x30000, 0x30000, 0x30000},
      {0x0041, true, 0, 0x0041, 0x0061, 0x0041, 0x0041},
      {0x00FF, true, 1, 0x0178, 0x00FF, 0x0178, 0x00FF},
      {0x01C5, true, 2, 0x01C4, 0x01C6, 0x01C5, 0x01C5},
      {0x0028, true, 21, 0x0028, 0x0028, 0x0028, 0x0029},
      {0x20BE, true, 27, 0x20BE, 0x20BE, 0x20BE, 0x20BE},
      {0x20BF, false, 15, 0x20BF, 0x20BF, 0x20BF, 0x20BF},
  };
  for (const LookupExample& example : examples) {
    CharProperties p;
    // Left uninitialised: the lookup must write all four even when it returns false.
    int32_t upper, lower, title, mirror;
    EXPECT_EQ(lookupCharProperties(example.codePoint, p, upper, lower, title, mirror), example.found)
        << std::hex << example.codePoint;
    EXPECT_EQ(p.generalCategory, example.generalCategory) << std::hex << example.codePoint;
    EXPECT_EQ(upper, example.upper) << std::hex << example.codePoint;
    EXPECT_EQ(lower, example.lower) << std::hex << example.codePoint;
    EXPECT_EQ(title, example.title) << std::hex << example.codePoint;
    EXPECT_EQ(mirror, example.mirror) << std::hex << example.codePoint;
  }
}

// Records are shared within a page: no page stores one record twice or keeps one nobody uses, and
// every index entry names a stored record or none.
TEST(CharPropertiesPages, StoreEachRecordOncePerPage) {
  // Records are compared as their raw bytes.
  auto bytesOf = [](const CharProperties& p) {
    return std::string(reinterpret_cast<const char*>(&p), sizeof p);
  };
  for (int32_t slot = 0; slot < charPropertiesPageCount; ++slot) {
    const CharPropertiesPage& page = charPropertiesPages[slot];
    // A slot without records must have no index either.
    if (page.records == nullptr) {
      EXPECT_EQ(page.index, nullptr) << "slot " << slot;
      continue;
    }
    if (page.index == nullptr) continue;  // indexed directly: 256 records
    std::set<int> used;
    int highest = -1;
    for (int low = 0; low < 256; ++low) {
      // A low byte holding noCharPropertiesRecord has no record and uses none.
      if (page.index[low] == noCharPropertiesRecord) continue;
      used.insert(page.index[low]);
      highest = std::max(highest, int{page.index[low]});
    }
    // The used numbers must run from 0 to highest with no gap. For indexes {0, 1, 3} the set holds
    // 3 numbers but highest + 1 is 4, so the check fails.
    ASSERT_EQ(static_cast<int>(used.size()), highest + 1) << "slot " << slot << " skips a record";
    std::set<std::string> distinct;
    // The distinct byte images of records 0 to highest must equal their count; otherwise two
    // numbers hold the same record.
    for (int number = 0; number <= highest; ++number) distinct.insert(bytesOf(page.records[number]));
    EXPECT_EQ(static_cast<int>(distinct.size()), highest + 1) << "slot " << slot << " repeats a record";
    for (int number = 0; number <= highest; ++number) {
      const CharProperties& p = page.records[number];
      // Each record's delta indexes must lie inside the matching delta table.
      EXPECT_LT(p.upperIndex, upperDeltaCount);
      EXPECT_LT(p.lowerIndex, lowerDeltaCount);
      EXPECT_LT(p.titleIndex, titleDeltaCount);
      EXPECT_LT(p.mirrorIndex, mirrorDeltaCount);
    }
  }
  // Entry 0 of every delta table must be zero. Together with the index-0 check for code points
  // without a record, this gives those code points identity mappings.
  for (const int32_t* table : {upperDeltas, lowerDeltas, titleDeltas, mirrorDeltas}) EXPECT_EQ(table[0], 0);
}

// The code points PropList.txt gives the property, ranges expanded.
std::set<int32_t> readProperty(const std::string& property) {
  std::set<int32_t> codePoints;
  std::ifstream data(sourcePath("charset/data/ucd-9.0.0/PropList.txt"));
  EXPECT_TRUE(data.good()) << "PropList.txt not found under the sources; set ZELVORA_SOURCE_DIR";
  std::string line;
  while (std::getline(data, line)) {
    std::vector<std::string> f = splitFields(line.substr(0, line.find('#')));
    if (f.size() < 2) continue;
    std::string name = f[1];
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (name != property) continue;
    size_t dots = f[0].find("..");
    int32_t first = hexValue(f[0].substr(0, dots));
    // A single code point has no "..", so first and last are the same.
    int32_t last = dots == std::string::npos ? first : hexValue(f[0].substr(dots + 2));
    for (int32_t cp = first; cp <= last; ++cp) codePoints.insert(cp);
  }
  // An empty result means the file was not read or no line names the property.
  EXPECT_FALSE(codePoints.empty()) << property;
  return codePoints;
}

TEST(UnicodePredicates, MatchPropListForEveryCodePoint) {
  struct Predicate {
    const char* property;
    bool (*test)(int32_t);
  };
  for (const Predicate& predicate :
       {Predicate{"White_Space", isWhiteSpace}, Predicate{"Soft_Dotted", isSoftDotted}}) {
    std::set<int32_t> expected = readProperty(predicate.property);
    // Runs one step past each end of the code space; PropList.txt lists neither -1 nor 0x110000,
    // so both predicates must be false there.
    for (int32_t cp = -1; cp <= 0x110000; ++cp) {
      ASSERT_EQ(predicate.test(cp), expected.count(cp) == 1) << predicate.property << std::hex << " U+" << cp;
    }
  }
}

}  // namespace
