// Derived names: the extension of the file name is replaced, never a "." in a folder name.
#include "app/write/output_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/run_support.h"

namespace {

TEST(DerivedName, ReplacesOnlyTheFileNamesExtension) {
  const struct {
    std::u16string input;
    bool windows;
    std::u16string output;
    std::u16string error;
  } rows[] = {
      {u"D:\\data\\june.csv", true, u"D:\\data\\june-output.csv", u"D:\\data\\june-error.txt"},
      {u"D:\\data.2021\\june", true, u"D:\\data.2021\\june-output.csv", u"D:\\data.2021\\june-error.txt"},
      {u"D:/data.2021/june", true, u"D:/data.2021/june-output.csv", u"D:/data.2021/june-error.txt"},
      {u"D:\\data.2021/june", true, u"D:\\data.2021/june-output.csv", u"D:\\data.2021/june-error.txt"},
      {u"june.backup.csv", true, u"june.backup-output.csv", u"june.backup-error.txt"},
      {u"june", false, u"june-output.csv", u"june-error.txt"},
      {u"anna/data.2021/june", false, u"anna/data.2021/june-output.csv", u"anna/data.2021/june-error.txt"},
      // On POSIX a backslash is part of the name.
      {u"/tmp/a.b\\june", false, u"/tmp/a-output.csv", u"/tmp/a-error.txt"},
      {u"/tmp/.csv", false, u"/tmp/-output.csv", u"/tmp/-error.txt"},
      {u"", false, u"-output.csv", u"-error.txt"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(derivedName(row.input, kOutputSuffix, row.windows), row.output);
    EXPECT_EQ(derivedName(row.input, kErrorSuffix, row.windows), row.error);
  }
}

TEST(DerivedName, PathsOfAnyLength) {
  const std::string folder(3000, 'f');
  const std::string input = "/" + folder + ".x/" + folder + ".csv";
  EXPECT_EQ(derivedPath(std::filesystem::path(input), kOutputSuffix).string(),
            "/" + folder + ".x/" + folder + "-output.csv");
}

// Two inputs by their places in the list, or none.
using Pair = std::optional<std::pair<std::size_t, std::size_t>>;

// A list of inputs and the pair that a check should find in it.
struct InputsRow {
  const char* what;
  std::vector<std::filesystem::path> inputs;
  Pair expected;
};

TEST(CollidingInputs, InputsThatWouldShareTheirResultNames) {
  ScratchFolder folder;
  const std::filesystem::path here = folder.path();
  std::filesystem::create_directories(here / "a" / "b");
  std::vector<InputsRow> rows = {
      {"one file", {here / "june.csv"}, std::nullopt},
      {"different names", {here / "june.csv", here / "july.csv", here / "a" / "june.csv"}, std::nullopt},
      {"same name, other extension", {here / "june.csv", here / "june.txt"}, Pair({0, 1})},
      {"the same file twice", {here / "june.csv", here / "june.csv"}, Pair({0, 1})},
      {"no extension and an extension", {here / "x.csv", here / "june", here / "june.csv"}, Pair({1, 2})},
      {"a folder spelled two ways",
       {here / "a" / "b" / ".." / "june.csv", here / "a" / "june.txt"},
       Pair({0, 1})},
      {"the first collision by the later input",
       {here / "x.csv", here / "y.csv", here / "y.txt", here / "x.txt"},
       Pair({1, 2})},
  };
  // A file system that ignores case may stand anywhere (NTFS, a FAT stick on Linux): June.csv and
  // june.txt share their results there, so they do everywhere.
  rows.push_back(
      {"names that differ only in case", {here / "June.csv", here / "A" / ".." / "june.txt"}, Pair({0, 1})});
  rows.push_back({"Hungarian letters that differ only in case",
                  {here / u8"\u0150sz.csv", here / u8"\u0151sz.txt"},
                  Pair({0, 1})});
  // The Windows build's library makes no links.
  std::error_code noLinks;
  std::filesystem::create_directory_symlink(here / "a", here / "link", noLinks);
  if (!noLinks) {
    rows.push_back({"a folder reached through a link",
                    {here / "a" / "june.csv", here / "link" / "june.csv"},
                    Pair({0, 1})});
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(collidingInputs(row.inputs), row.expected);
  }
}

TEST(InputsGivenAsResults, EveryInputThatIsTheResultNameOfAnother) {
  ScratchFolder folder;
  const std::filesystem::path here = folder.path();
  std::filesystem::create_directories(here / "a" / "b");
  using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
  // The input whose result is given, then the result given.
  const struct {
    const char* what;
    std::vector<std::filesystem::path> inputs;
    Pairs expected;
  } rows[] = {
      {"a result alone", {here / "june-output.csv"}, {}},
      {"the declaration and its output", {here / "june.csv", here / "june-output.csv"}, {{0, 1}}},
      {"the report before its declaration", {here / "june-error.txt", here / "june.csv"}, {{1, 0}}},
      {"the output of an output", {here / "june-output.csv", here / "june-output-output.csv"}, {{0, 1}}},
      {"an input without extension", {here / "june", here / "x.csv", here / "june-error.txt"}, {{0, 2}}},
      {"the same name in another folder", {here / "june.csv", here / "a" / "june-output.csv"}, {}},
      {"a folder spelled two ways",
       {here / "a" / "b" / ".." / "june.csv", here / "a" / "june-error.txt"},
       {{0, 1}}},
      {"a name that only starts like a result", {here / "june.csv", here / "june-output.csv.bak"}, {}},
      {"a folder after a first run",
       {here / "july-output.csv", here / "july.csv", here / "june-error.txt", here / "june-output.csv",
        here / "june.csv"},
       {{1, 0}, {4, 2}, {4, 3}}},
      {"a result spelled in another case", {here / "june.csv", here / "JUNE-Output.CSV"}, {{0, 1}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(inputsGivenAsResults(row.inputs), row.expected);
  }
}

// A FILE given twice, by the same name or another way to the same file with the same results, is
// converted once; other files stay, a missing name included.
TEST(WithoutRepeats, AFileGivenTwiceIsKeptOnce) {
  ScratchFolder folder;
  const std::filesystem::path here = folder.path();
  std::filesystem::create_directories(here / "a");
  for (const char* name : {"june.csv", "july.csv"}) writeBytes(here / name, "0;1\n");
  const struct {
    const char* what;
    std::vector<std::filesystem::path> inputs;
    std::vector<std::size_t> kept;
  } rows[] = {
      {"the same name twice", {here / "june.csv", here / "july.csv", here / "june.csv"}, {0, 1}},
      {"the same file spelled another way", {here / "a" / ".." / "june.csv", here / "june.csv"}, {0}},
      {"a missing name twice", {here / "none.csv", here / "none.csv"}, {0}},
      {"another file with colliding results", {here / "june.csv", here / "june.txt"}, {0, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(withoutRepeats(row.inputs), row.kept);
  }
}

#ifndef _WIN32
// An input that is one of its own result names, or a link that leads to one on its way: its result would
// take the place of the input's data.
TEST(LeadsToOwnResult, AnInputThatLinksToItsOwnResult) {
  ScratchFolder folder;
  const std::filesystem::path here = folder.path();
  writeBytes(here / "june-output.csv", "0;1\n");
  writeBytes(here / "notes.txt", "0;1\n");
  std::filesystem::create_symlink("june-output.csv", here / "june.csv");
  std::filesystem::create_symlink("aug-error.txt", here / "aug.csv");   // dangling, still its own result
  std::filesystem::create_symlink("june-error.txt", here / "may.csv");  // another input's result
  std::filesystem::create_symlink("june.csv", here / "june.txt");       // through a link to a link
  std::filesystem::create_symlink("notes.txt", here / "july.csv");
  std::filesystem::create_hard_link(here / "june-output.csv", here / "hard.csv");
  const struct {
    const char* name;
    bool own;
  } rows[] = {{"june.csv", true}, {"june.txt", true},  {"aug.csv", true},
              {"may.csv", false}, {"july.csv", false}, {"hard.csv", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(leadsToOwnResult(here / row.name), row.own);
  }
}
#endif

}  // namespace
