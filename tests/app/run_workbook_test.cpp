// Workbooks saved by LibreOffice convert as the CSV file they were made from; a build without the workbook
// reader says so. Cases made by spreadsheet programs at test time are in workbooks/workbooks.py.
#include <gtest/gtest.h>

#include <string>

#include "app/declaration/messages.h"
#include "run_support.h"
#include "tests/source_dir.h"

namespace {

using test_files::sourceDir;

#if defined(ZELVORA_READS_WORKBOOKS)
// examples/arrivals-2010-utf8.csv opened in LibreOffice 7.4 and saved as a workbook. Its goods codes became
// numbers, losing their leading zeros, and LibreOffice, reading with an English locale, took "0,125" in F17
// for 125 with a thousands separator: the workbook holds 125, and so does the declaration made from it.
TEST(Workbooks, ConvertAsTheCsvFileTheyWereSavedFrom) {
  std::string expected =
      readBytes(sourceDir() / "tests" / "app" / "expected" / "arrivals-2010-utf8-output.csv");
  const std::size_t kgm = expected.find(";AT;DE;0.125;");
  ASSERT_NE(kgm, std::string::npos);
  expected.replace(kgm, 13, ";AT;DE;125;");
  for (const char* name : {"arrivals-2010.xlsx", "arrivals-2010.ods"}) {
    SCOPED_TRACE(name);
    ScratchFolder folder;
    const std::filesystem::path input = folder.path() / name;
    std::filesystem::copy_file(sourceDir() / "tests" / "app" / "workbooks" / name, input);
    const Converted result = convertFile(input);
    expectOnlyKept(result, true, expected);
    EXPECT_EQ(result.outputPath.filename(), "arrivals-2010-output.csv");
    EXPECT_EQ(result.outcome.pattern,
              "A feldolgozás sikeres (munkalap: june), az eredmény: %s\n"
              "Processing successful (sheet: june), result in %s");
  }
}
#else
TEST(Workbooks, ABuildWithoutTheReaderAsksForACsvSave) {
  ScratchFolder folder;
  const std::filesystem::path input = folder.path() / "june.xlsx";
  std::filesystem::copy_file(sourceDir() / "tests" / "app" / "workbooks" / "arrivals-2010.xlsx", input);
  const Converted result = convertFile(input);
  EXPECT_EQ(result.outcome.exitStatus, 1);
  EXPECT_EQ(result.outcome.pattern, message::kNoWorkbookReader);
  EXPECT_FALSE(result.outputExists || result.errorExists);
}
#endif

}  // namespace
