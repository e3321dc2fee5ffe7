// The chapter and identification handlers.
#include "app/declaration/sections.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/declaration/entry_reasons.h"
#include "app/declaration/messages.h"
#include "app/declaration/spreadsheet_errors.h"
#include "charset/charset.h"
#include "text/exception.h"
#include "text/value_format.h"

namespace {

std::string encoded(const UString& text) {
  return encodedString(text, "ISO-8859-2");
}

bool fieldIs(const UString& field, int32_t expected) {
  try {
    return field.toInt32(10) == expected;
  } catch (const Exception&) {
    return false;
  }
}

bool parsedInt(const UString& field, int32_t& value) {
  try {
    value = field.toInt32(10);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The data provider's identifier: eight digits 0 to 9.
bool isEightDigits(const UString& text) {
  if (text.length() != 8) return false;
  for (uint32_t i = 0; i < 8; ++i) {
    if (static_cast<char16_t>(text.units()[i] - u'0') >= 10) return false;
  }
  return true;
}

// A cell formatted with decimals is saved as 3,00: the text without a trailing ',' or '.' that only zeros
// follow.
UString wholeNumberText(const UString& text) {
  const int32_t separator = std::max(text.lastIndexOf(u','), text.lastIndexOf(u'.'));
  if (separator < 0) return text;
  for (uint32_t i = static_cast<uint32_t>(separator) + 1; i < text.length(); ++i) {
    if (text.charAt(i) != u'0') return text;
  }
  return text.substring(0, static_cast<uint32_t>(separator));
}

const char* const kIdentificationHeader =
    "{MC01;M003_G;M003;MEV;MHO;JHNEV;JBEOSZTAS;JTELEFON;JEMAIL;KNEV;KBEOSZTAS;KTELEFON;KEMAIL;MEGJEGYZES;"
    "VGEA002}\r\n";

enum Position { MC01, M003_G, M003, MEV, MHO, VGEA002 = 14 };
const char* const kColumnNames[kIdentificationFieldCount] = {
    "MC01",   "M003_G", "M003",      "MEV",      "MHO",    "JHNEV",      "JBEOSZTAS", "JTELEFON",
    "JEMAIL", "KNEV",   "KBEOSZTAS", "KTELEFON", "KEMAIL", "MEGJEGYZES", "VGEA002"};

// Why a first chapter line was refused, where the line tells it: the header of another table (another
// sheet was saved), or "0 1" with blanks for a separator (a space-aligned save).
EntryReason chapterLineReason(const LineFields& fields, int32_t chapter) {
  if (fields.count == 1) {
    const UString text = fields.text(0);
    const char16_t first = chapter == 0 ? u'0' : u'1';
    uint32_t at = 0;
    if (text.charAt(0) == first) {
      for (at = 1; at < text.length() && (text.charAt(at) == u' ' || text.charAt(at) == u'\t');) ++at;
      if (at > 1 && text.charAt(at) == u'1') return {Reason::SpaceAlignedSave, {}};
    }
    return {};
  }
  if (chapter != 0 || fields.count < 2) return {};
  // Two cells of words: no declaration line starts so.
  for (std::size_t i = 0; i < 2; ++i) {
    const UString text = fields.text(i);
    bool letter = false;
    for (uint32_t j = 0; j < text.length(); ++j) {
      const char16_t unit = text.charAt(j);
      if (unit >= u'0' && unit <= u'9') return {};
      letter = letter || (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || unit >= 0xC0;
    }
    if (!letter) return {};
  }
  return {Reason::OtherTableHeader, {}};
}

// One problem of the identification line: the message it would have as the line's only problem, its
// cell, and why; a problem that is never first (VGEA002) has no message.
struct IdentificationProblem {
  std::string message;
  int column;
  EntryReason reason;
  // Said only when the problem is not the first: its message says the rest.
  EntryReason furtherReason;
};

EntryReason yearReason(const UString& value, int32_t column) {
  if (value.length() == 0) return {Reason::EmptyColumns, kColumnNames[column]};
  if (EntryReason blank = textCellReason(value); blank.reason != Reason::None) return blank;
  if (EntryReason format = invalidNumberReason(value); format.reason == Reason::Date) return format;
  return {column == MEV ? Reason::YearNot2021 : Reason::MonthOutOfRange, {}};
}

EntryReason providerReason(const UString& value, Reason otherwise) {
  if (EntryReason blank = textCellReason(value); blank.reason != Reason::None) return blank;
  return {otherwise, {}};
}

}  // namespace

const char* identificationColumnName(std::size_t column) {
  return column < kIdentificationFieldCount ? kColumnNames[column] : "";
}

LineOutcome handleChapterLine(RunContext& run, const LineFields& fields) {
  const bool first = run.lineState == 0;
  const int32_t chapter = first ? 0 : 1;
  if (fields.count < 2 || !fieldIs(fields.text(0), chapter) || !fieldIs(fields.text(1), 1)) {
    run.report(first ? message::kMissingFirstChapter : message::kMissingSecondChapter,
               chapterLineReason(fields, chapter));
    return LineOutcome::Stop;
  }
  run.writeOutput(first ? "{fejezet;sorrend}\r\n0;1\r\n\r\n" : "{fejezet;sorrend}\r\n1;1\r\n\r\n");
  run.lineState = first ? 1 : 3;
  return LineOutcome::Continue;
}

LineOutcome handleIdentificationLine(RunContext& run, const LineFields& fields) {
  UString* values = run.identification;
  for (std::size_t i = 0; i < fields.count && i < kIdentificationFieldCount; ++i) values[i] = fields.text(i);

  // Every problem of the line, in the order of the checks: the first gives the entry its message, the
  // others follow in it, each naming its cell, so one round of corrections fixes the line.
  std::vector<IdentificationProblem> problems;
  const bool validForm = values[MC01] == UString(u"2010") || values[MC01] == UString(u"2012");
  if (!validForm) problems.push_back({message::kBadFormCode, MC01, textCellReason(values[MC01]), {}});

  if (!isEightDigits(values[M003_G])) {
    problems.push_back({message::kBadProviderId,
                        M003_G,
                        providerReason(values[M003_G], Reason::None),
                        {Reason::ProviderIdForm, {}}});
  }
  if (values[M003] != values[M003_G]) {
    problems.push_back({message::kBadProviderId,
                        M003,
                        providerReason(values[M003], Reason::None),
                        {Reason::ProviderIdDiffers, {}}});
  }
  // The year is checked before the month, as the year and month message has always been given.
  int32_t year = 0;
  int32_t month = 0;
  const bool validYear = parsedInt(values[MEV], year) && (year == 21 || year == 2021);
  const bool validMonth = parsedInt(values[MHO], month) && month >= 1 && month <= 12;
  if (!validYear) problems.push_back({message::kBadYearMonth, MEV, yearReason(values[MEV], MEV), {}});
  if (!validMonth) problems.push_back({message::kBadYearMonth, MHO, yearReason(values[MHO], MHO), {}});

  const std::size_t errorColumn = firstSpreadsheetError(fields, kIdentificationFieldCount);
  if (errorColumn < kIdentificationFieldCount) {
    problems.push_back({spreadsheetErrorMessage(fields.text(errorColumn)),
                        static_cast<int>(errorColumn),
                        {},
                        {Reason::SpreadsheetErrorValue, {}}});
  }
  if (fields.quoted) {
    for (int i = 0; i < kIdentificationFieldCount; ++i) {
      if (fields.holdsSemicolon(i)) {
        problems.push_back({message::kSemicolonInCell, i, {}, {Reason::SemicolonInCell, {}}});
        break;
      }
    }
  }

  int32_t declarationCount = 0;
  try {
    declarationCount = wholeNumberText(values[VGEA002]).toInt32(10);
  } catch (const Exception&) {
    declarationCount = 0;
  }
  // Never a problem alone: the field is optional, and a value that is no count is left out.
  if (declarationCount <= 0 && values[VGEA002].length() > 0 && !problems.empty()) {
    problems.push_back({{}, VGEA002, {}, {Reason::DeclarationCountDropped, {}}});
  }

  if (!problems.empty()) {
    const IdentificationProblem& first = problems.front();
    ReportEntry entry =
        cellEntry(run.lineNumber, first.message.c_str(), kColumnNames[first.column], values[first.column]);
    entry.reason = first.reason;
    std::vector<int> named{first.column};
    for (std::size_t i = 1; i < problems.size(); ++i) {
      const IdentificationProblem& problem = problems[i];
      // A cell that two checks refuse (a year of "#N/A") is named once.
      if (std::find(named.begin(), named.end(), problem.column) != named.end()) continue;
      named.push_back(problem.column);
      EntryReason reason = problem.reason.reason != Reason::None ? problem.reason : problem.furtherReason;
      entry.further.push_back(cellProblem(kColumnNames[problem.column], values[problem.column], reason));
    }
    run.record(std::move(entry));
  }
  // An unknown form leaves the item layout unknown: nothing more is read.
  if (!validForm) return LineOutcome::Stop;
  run.formCode = values[MC01] == UString(u"2010") ? 2010 : 2012;
  run.items = ItemTable(run.formCode == 2010);

  if (run.ok) {
    values[MEV] = valueOf(static_cast<int32_t>(year % 100), 10, 2, u'0');
    values[MHO] = valueOf(month, 10, 2, u'0');
  }
  values[VGEA002] = declarationCount > 0 ? valueOf(declarationCount, 10, 0, u' ') : UString();

  std::string text = kIdentificationHeader;
  for (int i = 0; i < kIdentificationFieldCount; ++i) {
    if (i > 0) text += ';';
    text += encoded(values[i]);
  }
  text += "\r\n\r\n";
  run.writeOutput(text);
  run.lineState = 2;
  return LineOutcome::Continue;
}
