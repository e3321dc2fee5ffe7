// Why an entry was made, where its cell or line tells it: one short line in each language that the terminal
// and the report file show under the entry's message.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "text/ustring.h"

// One row each of the table of reasons; a new cause is one more enumerator and one more row.
enum class Reason : uint8_t {
  None,
  SecondSeparator,
  TooManyDecimals,
  TooManyDigits,
  TooLarge,
  MinusBetweenDigits,
  NoBreakSpace,
  NarrowNoBreakSpace,
  PercentSign,
  PlusSign,
  Formula,
  Letter,
  OtherCharacter,
  TotalTooLarge,
  EmptyColumns,
  GoodsCodeForm,
  TransactionCodeForm,
  CountryCodeForm,
  PartnerCodeForm,
  Date,
  Currency,
  AccountingNegative,
  Scientific,
  Fraction,
  NoBreakSpaceInText,
  OtherTableHeader,
  SpaceAlignedSave,
  YearNot2021,
  MonthOutOfRange,
  ProviderIdForm,
  ProviderIdDiffers,
  SpreadsheetErrorValue,
  SemicolonInCell,
  DeclarationCountDropped,
};

struct EntryReason {
  Reason reason = Reason::None;
  // UTF-8: what the row's text names (a character, the columns); empty for a row that names nothing.
  std::string detail;

  bool operator==(const EntryReason&) const = default;
};

// What keeps `value` from being read as a quantity, judged from its text alone: what a spreadsheet's
// format left in it (a date, a currency, an accounting negative, scientific notation, a fraction), a
// character a number may not hold (the first one), a minus sign between digits, a second separator, too
// many decimals or digits. None when the text shows none of them.
EntryReason invalidNumberReason(const UString& value);
// A no-break space in a text cell (a code, the tax number), typed by hand or pasted: NoBreakSpaceInText,
// else None.
EntryReason textCellReason(const UString& value);

// The reason under an entry, in UTF-8: " Oka: ...\nReason: ...\n"; empty for None.
std::string reasonTerminalText(const EntryReason& reason);
// The same in ISO-8859-2, as the report file holds it (still with LF): what the detail holds that the code
// page lacks reads '?'.
std::string reasonFileText(const EntryReason& reason);
// A stable name of the reason for scripts ("second-separator"); empty for None.
const char* reasonCode(Reason reason);
// The reason's two halves, in UTF-8, detail filled in: Hungarian first.
std::pair<std::string, std::string> reasonHalves(const EntryReason& reason);
