// --json: one document on standard output for the whole call, checked against a small schema, and the
// closing texts on standard error alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/declaration/entry_reasons.h"
#include "app/declaration/messages.h"
#include "app/write/json_report.h"
#include "tests/app/front/program_support.h"
#include "tests/app/run_support.h"
#include "tests/source_dir.h"

namespace {

using nlohmann::json;

// A schema in few words: an object's keys each with a type, "T|null" for a value that may be null, an
// array's one element schema in a list of one.
const json kEntrySchema = json::parse(R"({
  "row": "integer", "column": "string|null", "cell": "string|null", "value": "string|null",
  "valueCut": "boolean", "code": "string",
  "message": {"hu": "string", "en": "string"},
  "reason": {"code": "string", "hu": "string", "en": "string", "|null": true},
  "further": [{"column": "string", "cell": "string|null", "value": "string", "valueCut": "boolean",
               "reason": {"code": "string", "hu": "string", "en": "string", "|null": true}}]
})");
// The whole of standard output is one array with an element per named file. Each element must hold
// exactly these keys. "closing" is never null, and every element of "entries" is checked against
// kEntrySchema.
const json kDocumentSchema = json::array({json{{"file", "string"},
                                               {"outcome", "string"},
                                               {"result", "string|null"},
                                               {"charset", "string|null"},
                                               {"sheet", "string|null"},
                                               {"closing", {{"hu", "string"}, {"en", "string"}}},
                                               {"entryCount", "integer"},
                                               {"entries", json::array({kEntrySchema})}}});

// Any type name other than these three, a misspelling included, returns false, so a bad schema
// fails the test instead of passing it.
bool isType(const json& value, const std::string& type) {
  if (type == "string") return value.is_string();
  if (type == "integer") return value.is_number_integer();
  if (type == "boolean") return value.is_boolean();
  return false;
}

// Every failure names its place, as "[0].entries[3].reason".
void expectMatches(const json& value, const json& schema, const std::string& at) {
  // Each recursion level adds a trace. Since `at` already holds the whole path from the top, the
  // innermost trace names the exact place that failed.
  SCOPED_TRACE(at);
  if (schema.is_string()) {
    const std::string type = schema.get<std::string>();
    // "|null" is five characters, so "string|null" (11) keeps substr(0, 6), which is "string", for
    // the type check after null has been ruled out.
    const bool nullable = type.ends_with("|null");
    EXPECT_TRUE((nullable && value.is_null()) ||
                isType(value, nullable ? type.substr(0, type.size() - 5) : type))
        << value.dump();
  } else if (schema.is_array()) {
    // An ASSERT here returns only from this call, so sibling values are still checked. An empty
    // array passes with nothing to match.
    ASSERT_TRUE(value.is_array()) << value.dump();
    for (std::size_t i = 0; i < value.size(); ++i)
      expectMatches(value[i], schema[0], at + "[" + std::to_string(i) + "]");
  } else {
    // The "|null" marker key lets a whole object be null, such as "reason" on an entry that has no
    // reason. It is not itself a key the value must have.
    if (schema.contains("|null") && value.is_null()) return;
    ASSERT_TRUE(value.is_object()) << value.dump();
    std::size_t keys = 0;
    for (const auto& [key, type] : schema.items()) {
      if (key == "|null") continue;
      ++keys;
      ASSERT_TRUE(value.contains(key)) << key;
      expectMatches(value[key], type, at + "." + key);
    }
    // Every schema key has already been found in the value, so equal sizes mean no extra keys. For
    // example, the reason schema has four keys, one of them the marker, so keys is 3.
    EXPECT_EQ(value.size(), keys) << "keys beyond the schema: " << value.dump();
  }
}

// Every text an entry may say, with the code scripts match on: a code once given never changes. A text
// is found with anything in its "%s" (a sheet's name may hold a comma, a colon or a "%s" of its own).
TEST(Json, EveryEntryMessageHasItsOwnStableCode) {
  // Each row pairs a catalogue text constant with the code messageCode must give for it.
  const struct {
    const char* text;
    const char* code;
  } rows[] = {
      {message::kMissingFirstChapter, "missing-first-chapter"},
      {message::kBadFormCode, "bad-form-code"},
      {message::kBadProviderId, "bad-tax-number"},
      {message::kBadYearMonth, "bad-year-or-month"},
      {message::kMissingSecondChapter, "missing-second-chapter"},
      {message::kInvalidNumber, "invalid-number"},
      {message::kSemicolonInCell, "semicolon-in-cell"},
      {message::kLineBreakInItemCell, "line-break-in-item-cell"},
      {message::kSpreadsheetError, "spreadsheet-error-value"},
      {message::kMissingIdentification, "missing-identification-line"},
      {message::kIncompleteItemLine, "incomplete-item-line"},
      {message::kInvalidItemCode, "invalid-item-code"},
      {message::kUtf16, "utf-16-file"},
      {message::kUnclearCodePage, "unclear-code-page"},
      {message::kInvalidByteSequence, "invalid-byte-sequence"},
      {message::kNulByte, "nul-byte"},
      {message::kHiddenRow, "hidden-row"},
      {message::kHiddenColumn, "hidden-column"},
      {message::kDateCell, "date-cell"},
      {message::kPercentCell, "percent-cell"},
      {message::kNoCachedValue, "formula-without-value"},
      {message::kNoDeclarationSheet, "no-declaration-sheet"},
      {message::kSeveralDeclarationSheets, "several-declaration-sheets"},
      {message::kNoSuchSheet, "no-such-sheet"},
  };
  std::set<std::string> codes;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // The raw text and three fillings through fillPaths: ASCII, accented with a comma, and empty
    // with one holding "%s", ";" and a line break. All four must give the same code, so nothing a
    // placeholder holds can change the match.
    for (const std::string& filled :
         {fillPaths(row.text, "C", "D"), fillPaths(row.text, "június", "Munka1, Lap 2"),
          fillPaths(row.text, "", "%s: ;\n"), std::string(row.text)}) {
      EXPECT_STREQ(messageCode(filled), row.code) << filled;
    }
    // insert reports false when an earlier row already took this code, which catches two texts
    // sharing one code.
    EXPECT_TRUE(codes.insert(row.code).second) << row.code;
    // Lowercase words joined by hyphens, as the earlier codes.
    EXPECT_TRUE(std::all_of(row.code, row.code + std::strlen(row.code), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    })) << row.code;
  }
  // "other" is the fallback code, so no catalogue text may claim it.
  EXPECT_FALSE(codes.contains("other"));
  EXPECT_STREQ(messageCode("not in the catalogue"), "other");
  // Cutting the first character off a filled text gives "other", so a text is matched from its
  // start and not found anywhere inside a longer string.
  EXPECT_STREQ(messageCode(fillPath(message::kHiddenColumn, "C").substr(1)), "other");

  // A text added to the catalogue's entries fails here until it has its row, and so its code.
  for (const char* text : message::entryTexts()) {
    EXPECT_TRUE(std::any_of(std::begin(rows), std::end(rows), [&](const auto& row) {
      // This compares pointers, so a row must name the catalogue constant itself; an equal string
      // held elsewhere would not count.
      return row.text == text;
    })) << text;
  }
  // Every entry text the header declares is among entryTexts(), which the run and the fuzzer take as the
  // catalogue of the report.
  std::ifstream header(test_files::sourceDir() / "app" / "declaration" / "messages.h");
  // The header is read from the source tree; without it the rest of the test cannot run.
  ASSERT_TRUE(header.good());
  // Captures the constant's name from a declaration such as `extern const char kName[];` at the
  // start of a line.
  const std::regex declared(R"(^extern const char (k\w+)\[\];)");
  std::vector<std::string> names;
  bool inEntries = false;
  for (std::string line; std::getline(header, line);) {
    // Only declarations between the "Error report entries" comment and the line naming
    // entryTexts() are counted. The switch is checked before the match, so the closing line is
    // never counted.
    if (line.starts_with("// Error report entries.")) inEntries = true;
    if (line.find("entryTexts()") != std::string::npos) inEntries = false;
    std::smatch match;
    if (inEntries && std::regex_search(line, match, declared)) names.push_back(match[1]);
  }
  // Counts are compared, not names; the names are printed so a gap can be found by eye.
  EXPECT_EQ(names.size(), message::entryTexts().size()) << testing::PrintToString(names);
  EXPECT_EQ(std::size(rows), message::entryTexts().size());
}

TEST(Json, EveryReasonHasItsOwnStableCode) {
  std::set<std::string> reasons;
  // Covers Reason values 1 through DeclarationCountDropped as integers; value 0 is not checked.
  for (int reason = 1; reason <= static_cast<int>(Reason::DeclarationCountDropped); ++reason) {
    const std::string code = reasonCode(static_cast<Reason>(reason));
    EXPECT_FALSE(code.empty()) << reason;
    EXPECT_TRUE(reasons.insert(code).second) << code;
  }
}

#if defined(ZELVORA_BINARY) && !defined(_WIN32)
using namespace program;

TEST(Json, OneDocumentForTheWholeCallWithEveryEntry) {
  ScratchFolder folder;
  // The opening line, an identification line with seven-digit tax numbers, and the "1;1" chapter
  // line fill rows 1 to 3.
  std::string many = "0;1\n2010;1234567;1234567;2020;;Kiss;;;;;;;;;x\n1;1\n";
  // 25 item lines, rows 4 to 28, with quantities "0.000.000" to "24.000.000". Each has two
  // separators, so june gets 1 + 25 = 26 entries.
  for (int i = 0; i < 25; ++i) many += "1;1;1;AT;CN;" + std::to_string(i) + ".000.000\n";
  writeBytes(folder.path() / "june.csv", many);
  writeBytes(folder.path() / "july.csv", kGood);
  // missing.csv is never written, so one failed file among two others makes the status 1.
  const Ran ran = runProgram(folder, "--json june.csv missing.csv july.csv");
  EXPECT_EQ(ran.status, 1);
  // parse throws on anything after the first value, so standard output must be exactly one
  // document.
  const json document = json::parse(ran.out);
  expectMatches(document, kDocumentSchema, "");
  // One element per named file, in the order given.
  ASSERT_EQ(document.size(), 3u);

  const json& june = document[0];
  EXPECT_EQ(june["file"], "june.csv");
  EXPECT_EQ(june["outcome"], "errors");
  EXPECT_EQ(june["result"], "june-error.txt");
  EXPECT_EQ(june["charset"], "UTF-8");
  EXPECT_EQ(june["entryCount"], 26);
  ASSERT_EQ(june["entries"].size(), 26u);
  const json& identification = june["entries"][0];
  EXPECT_EQ(identification["row"], 2);
  EXPECT_EQ(identification["code"], "bad-tax-number");
  EXPECT_EQ(identification["column"], "M003_G");
  EXPECT_EQ(identification["value"], "1234567");
  EXPECT_EQ(identification["message"]["en"],
            "M003_G and M003 must be the data provider's tax number (8 digits)");
  ASSERT_EQ(identification["further"].size(), 3u);
  EXPECT_EQ(identification["further"][0]["column"], "MEV");
  EXPECT_EQ(identification["further"][1]["reason"]["code"], "empty-columns");
  EXPECT_EQ(identification["further"][2]["column"], "VGEA002");
  const json& last = june["entries"][25];
  // The last item line is row 28: three head rows plus 25 items.
  EXPECT_EQ(last["row"], 28);
  EXPECT_EQ(last["column"], "KGM");
  EXPECT_EQ(last["value"], "24.000.000");
  EXPECT_EQ(last["code"], "invalid-number");
  EXPECT_EQ(last["reason"]["code"], "second-separator");
  EXPECT_EQ(last["reason"]["hu"], "második tizedesjel (ezres elválasztó): hagyja el az ezres elválasztót");

  EXPECT_EQ(document[1]["outcome"], "failed");
  // A file that could not be read has no result file, so "result" is null.
  EXPECT_EQ(document[1]["result"], nullptr);
  EXPECT_EQ(document[1]["closing"]["en"], "File not found");
  EXPECT_EQ(document[2]["outcome"], "converted");
  EXPECT_EQ(document[2]["result"], "july-output.csv");
  EXPECT_EQ(document[2]["entries"].size(), 0u);

  // The closing texts, each headed by its file, on standard error and nowhere else.
  EXPECT_EQ(
      ran.err,
      "june.csv:\nA feldolgozás során hibákat találtunk, lásd: june-error.txt\nErrors found during "
      "processing, see: june-error.txt\nzelvora: missing.csv: No such file or directory\nzelvora: A fájl nem "
      "található\nzelvora: File not found\njuly.csv:\nA "
      "feldolgozás sikeres, az eredmény: july-output.csv\nProcessing successful, result in "
      "july-output.csv\n");
}

TEST(Json, ANameThatIsNotUtf8StillGivesADocument) {
  ScratchFolder folder;
  writeBytes(folder.path() / "j\xFCn.csv", kGood);
  const Ran ran = runProgram(folder, "--json 'j\xFCn.csv'");
  EXPECT_EQ(ran.status, 0);
  const json document = json::parse(ran.out);
  expectMatches(document, kDocumentSchema, "");
  // The name's invalid byte is replaced by U+FFFD, shown as its three UTF-8 bytes, so the document
  // stays valid JSON.
  EXPECT_EQ(document[0]["file"], "j\xEF\xBF\xBDn.csv");
}
#endif

}  // namespace
