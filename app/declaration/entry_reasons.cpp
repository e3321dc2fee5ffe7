// The table of reasons and the reading of a refused quantity's text.
#include "app/declaration/entry_reasons.h"

#include <cstdio>
#include <iterator>
#include <limits>

#include "app/declaration/messages.h"
#include "charset/charset.h"
#include "charset/unicode_props.h"

namespace {

// UTF-8, Hungarian first, as the catalogue, each letter one that ISO-8859-2 has; "%s" receives the detail.
struct ReasonRow {
  // The row's reason must equal its index in kReasons, which rowsInOrder checks at compile time,
  // so a lookup can index the table by the enumerator's value directly.
  Reason reason;
  const char* code;  // for scripts; never changes once given
  // The Hungarian half, then the English half, split at the first '\n' by reasonHalves and
  // reasonFileText, so each text keeps exactly one '\n' between its halves.
  const char* text;
};

// Indexed by Reason; the None row is never filled in, since reasonHalves, reasonTerminalText and
// reasonFileText return early for None, and reasonCode gives its empty code.
constexpr ReasonRow kReasons[] = {
    {Reason::None, "", ""},
    {Reason::SecondSeparator, "second-separator",
     "második tizedesjel (ezres elválasztó): hagyja el az ezres elválasztót\n"
     "a second decimal separator (thousands separators): leave them out"},
    {Reason::TooManyDecimals, "too-many-decimals",
     "7-nél több számjegy a tizedesjel után: kerekítse a cellát\n"
     "more than 7 digits after the separator: round the cell"},
    {Reason::TooManyDigits, "too-many-digits", "18-nál több számjegy\nmore than 18 digits"},
    {Reason::TooLarge, "too-large", "túl nagy szám\na number too large to hold"},
    {Reason::MinusBetweenDigits, "minus-between-digits",
     "mínuszjel számjegyek között (dátum vagy tartomány)\n"
     "a minus sign between digits (a date or a range)"},
    {Reason::NoBreakSpace, "no-break-space",
     "nem törő szóköz: a táblázatkezelő számcsoportosítása; kapcsolja ki\n"
     "a no-break space: digit grouping of the spreadsheet; turn it off"},
    {Reason::NarrowNoBreakSpace, "narrow-no-break-space",
     "keskeny nem törő szóköz: a táblázatkezelő számcsoportosítása; kapcsolja ki\n"
     "a narrow no-break space: digit grouping of the spreadsheet; turn it off"},
    {Reason::PercentSign, "percent-sign",
     "százalékjel (%): a cella százalék formátumú\n"
     "a percent sign (%): the cell is formatted as a percentage"},
    {Reason::PlusSign, "plus-sign", "pluszjel (+)\na plus sign (+)"},
    {Reason::Formula, "formula",
     "egyenlőségjel (=): szövegként mentett képlet\n"
     "an equals sign (=): a formula saved as text"},
    {Reason::Letter, "letter", "betű: %s\na letter: %s"},
    {Reason::OtherCharacter, "other-character",
     "a számban nem állhat ilyen karakter: %s\n"
     "a character a number may not hold: %s"},
    {Reason::TotalTooLarge, "total-too-large",
     "az összevont sorok összege túl nagy\nthe total of the merged lines is too large"},
    {Reason::EmptyColumns, "empty-columns", "nincs kitöltve: %s\nnot filled in: %s"},
    {Reason::GoodsCodeForm, "goods-code-form",
     "a TEKOD legfeljebb 8 számjegy (szóközök nélkül)\n"
     "TEKOD must be up to 8 digits (blanks aside)"},
    {Reason::TransactionCodeForm, "transaction-code-form",
     "az UKOD 1 vagy 2 számjegy\nUKOD must be 1 or 2 digits"},
    {Reason::CountryCodeForm, "country-code-form",
     "az %s kétbetűs országkód (például DE), nem az ország neve\n"
     "%s must be a two-letter country code (DE, say), not the country's name"},
    {Reason::PartnerCodeForm, "partner-code-form",
     "a PADO országkóddal kezdődjön (például ATU12345678)\n"
     "PADO must start with a country code (ATU12345678, say)"},
    {Reason::Date, "date",
     "dátum: a cella dátum formátumú; állítsa Szám formátumra, és írja be "
     "újra a mennyiséget\na date: the cell is formatted as a date; format it as a number and type the "
     "quantity again"},
    {Reason::Currency, "currency",
     "pénznem (%s): a cella pénznem formátumú; állítsa Szám formátumra\na currency "
     "(%s): the cell is formatted as currency; format it as a number"},
    {Reason::AccountingNegative, "accounting-negative",
     "zárójeles negatív szám (könyvelési formátum): írja így: %s\na negative "
     "number in brackets (accounting format): write it as %s"},
    {Reason::Scientific, "scientific",
     "tudományos (exponenciális) alak: állítsa a cellát Szám formátumra\nscientific "
     "notation: format the cell as a number"},
    {Reason::Fraction, "fraction",
     "tört: írja tizedes törtként (1 1/2 helyett 1,5)\na fraction: write it as a decimal (1,5 "
     "for 1 1/2)"},
    {Reason::NoBreakSpaceInText, "no-break-space-in-text",
     "nem törő szóköz a cellában: törölje\na no-break space in the cell: delete it"},
    {Reason::OtherTableHeader, "other-table-header",
     "az első sor egy másik táblázat fejléce: nem a nyilatkozat munkalapját mentette\nthe first line is "
     "another table's header: another sheet "
     "was saved"},
    {Reason::SpaceAlignedSave, "space-aligned-save",
     "a sorban nincs elválasztó: szóközökkel igazított mentés (.prn); mentse "
     "CSV-ként\nthe line has no separator: a space-aligned save (.prn); save it as CSV"},
    {Reason::YearNot2021, "year-not-2021", "a tárgyév 2021 (vagy 21) legyen\nthe year must be 2021 (or 21)"},
    {Reason::MonthOutOfRange, "month-out-of-range",
     "a tárgyhó 1 és 12 közötti egész szám legyen\nthe month must be a whole number "
     "from 1 to 12"},
    {Reason::ProviderIdForm, "tax-number-form",
     "a törzsszám 8 számjegy: az adószám első 8 számjegye, szövegként\nthe tax "
     "number is 8 digits: the first 8 digits of the full tax number, as text"},
    {Reason::ProviderIdDiffers, "tax-numbers-differ",
     "az M003 egyezzen az M003_G-vel\nM003 must be the same as M003_G"},
    {Reason::SpreadsheetErrorValue, "spreadsheet-error-value",
     "táblázatkezelő-hibaérték: javítsa a képletet\na spreadsheet error value: correct the "
     "formula"},
    {Reason::SemicolonInCell, "semicolon-in-cell",
     "pontosvessző, amelyet a nyilatkozatfájl nem tud tárolni\na semicolon, which the declaration "
     "file cannot hold"},
    {Reason::DeclarationCountDropped, "not-a-count",
     "nem 0-nál nagyobb egész szám, ezért üresen marad\nnot a whole number above 0, so it is "
     "left empty"},
};

// Each row's reason must equal its position, so a row inserted out of place or an enumerator
// reordered without its row fails the build here.
constexpr bool rowsInOrder() {
  for (std::size_t i = 0; i < std::size(kReasons); ++i) {
    if (static_cast<std::size_t>(kReasons[i].reason) != i) return false;
  }
  return true;
}
static_assert(rowsInOrder(), "one row per Reason, in the order of the enumeration");

// isMinus accepts it so that dates and a minus between digits are recognised with it, but
// invalidNumberReason still refuses a number holding it, after its other checks.
constexpr char16_t kTypographicMinus = u'\u2212';

// ASCII digits only; a digit of another script falls through to characterReason and is reported as
// a letter or other character.
bool isDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool isMinus(char32_t c) {
  return c == U'-' || c == kTypographicMinus;
}
bool isSeparator(char32_t c) {
  return c == U'.' || c == U',';
}

// A code point with no properties entry counts as no letter, so characterReason names it as
// OtherCharacter.
bool isLetter(char32_t c) {
  const CharProperties* properties = findCharProperties(static_cast<int32_t>(c));
  if (properties == nullptr) return false;
  // Lu, Ll, Lt, Lm and Lo.
  const uint8_t category = properties->generalCategory;
  return category <= 2 || category == 17 || category == 18;
}

// Encodes one code point in one to four bytes chosen by its range; for example U+00E1 (á) is below
// 0x800 and gives 0xC3 0xA1.
std::string utf8Of(char32_t c) {
  std::string bytes;
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (c >> 18));
    bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
  return bytes;
}

// A character named so that an invisible or look-alike one can be told: "*" (U+002A); controls, blanks
// and lone surrogates by their code alone.
std::string characterName(char32_t c) {
  char code[16];
  // "%04X" pads to at least four hex digits: 0x2A gives "U+002A", while 0x1F600 gives "U+1F600";
  // 16 bytes hold the longest char32_t code with its terminator.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  // Space and the controls below it, DEL through the no-break space, surrogates and any other
  // white space are shown by their code alone, as quoting them would show nothing visible.
  const bool printable = c > 0x20 && !(c >= 0x7F && c <= 0xA0) && !(c >= 0xD800 && c <= 0xDFFF) &&
                         !isWhiteSpace(static_cast<int32_t>(c));
  if (!printable) return code;
  std::string name = "\"";
  name += utf8Of(c);
  name += "\" (";
  name += code;
  name += ')';
  return name;
}

// The value's characters, surrogate pairs joined.
std::u32string characters(const UString& value) {
  // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 + (0x3D
  // << 10) + 0x200 = 0x1F600. An unpaired surrogate is kept as its own value.
  std::u32string result;
  const char16_t* units = value.units();
  for (uint32_t i = 0; i < value.length(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < value.length() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      result += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      result += unit;
    }
  }
  return result;
}

// The blanks and signs a spreadsheet leaves get their own rows with no detail; a letter carries
// itself as the detail, and any other character its quoted name and code.
EntryReason characterReason(char32_t c) {
  switch (c) {
    case U'\u00A0':
      return {Reason::NoBreakSpace, {}};
    case U'\u202F':
      return {Reason::NarrowNoBreakSpace, {}};
    case U'%':
      return {Reason::PercentSign, {}};
    case U'+':
      return {Reason::PlusSign, {}};
    case U'=':
      return {Reason::Formula, {}};
    default:
      if (isLetter(c)) return {Reason::Letter, utf8Of(c)};
      return {Reason::OtherCharacter, characterName(c)};
  }
}

// The ASCII space and the two no-break spaces a spreadsheet's digit grouping writes; these are the
// blanks trimmed from the text's ends.
bool isBlank(char32_t c) {
  return c == U' ' || c == U'\u00A0' || c == U'\u202F';
}

// Text that is empty or all blanks gives an empty result.
std::u32string trimmed(const std::u32string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The digits from `at` on, at most `most` of them; `at` moves past them. Their count.
std::size_t digitRun(const std::u32string& text, std::size_t& at, std::size_t most = 99) {
  // `most` defaults to 99, in effect no limit for a cell.
  const std::size_t from = at;
  while (at < text.size() && isDigit(text[at]) && at - from < most) ++at;
  // A run longer than `most` gives 0 even though `at` has moved past `most` digits: with most 4,
  // "20215-01-02" yields 0, so it is no ISO date.
  return isDigit(at < text.size() ? text[at] : 0) ? 0 : at - from;
}

// A Hungarian date as a spreadsheet writes it: 2021.05.12., 2021. 05. 12., 05.12. (a year or month, then
// one or two groups of one or two digits, each ended by a '.' and blanks, the last '.' optional when there
// are three groups).
bool isDottedDate(const std::u32string& text) {
  // Traces: "2021.05.12." is three groups each ending in '.', a date; "2021.05.12" is three groups
  // with the last '.' left out, still a date; "1.5" is two groups without a final '.', so a
  // decimal number is not taken for a date.
  std::size_t at = 0;
  std::size_t groups = 0;
  bool lastDot = false;
  while (at < text.size()) {
    // The first group may be a four-digit year; later groups hold a day or month of at most two
    // digits.
    const std::size_t digits = digitRun(text, at, groups == 0 ? 4 : 2);
    if (digits == 0) return false;
    ++groups;
    lastDot = at < text.size() && text[at] == U'.';
    if (!lastDot) break;
    ++at;
    while (at < text.size() && text[at] == U' ') ++at;
  }
  // Rejects text left over after a group, fewer than two or more than three groups, and two groups
  // without a closing '.'.
  return at == text.size() && groups >= 2 && groups <= 3 && (lastDot || groups == 3);
}

// 2026-12-05, with either minus sign.
bool isIsoDate(const std::u32string& text) {
  // Exactly four year digits, then two groups of one or two digits each led by either minus:
  // "2026-12-05" passes, "26-12-05" does not.
  std::size_t at = 0;
  if (digitRun(text, at, 4) != 4) return false;
  for (int part = 0; part < 2; ++part) {
    if (at >= text.size() || !isMinus(text[at])) return false;
    ++at;
    if (digitRun(text, at, 2) == 0) return false;
  }
  return at == text.size();
}

// Lowers ASCII A to Z and only Á and Ú, the capitals that the month names and currency codes
// compared below can hold; any other character is returned unchanged.
char32_t lowerHungarian(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  switch (c) {
    case U'\u00C1':
      return U'\u00E1';
    case U'\u00DA':
      return U'\u00FA';
    default:
      return c;
  }
}

// máj.12, 2021. máj. 12.: a month's short Hungarian name among digits, dots and blanks.
bool isNamedMonthDate(const std::u32string& text) {
  // "febr" and "feb", "szept" and "szep" are both listed because the letters are compared whole,
  // never as prefixes.
  static const std::u32string kMonths[] = {U"jan",      U"febr",     U"feb",      U"m\u00E1rc", U"\u00E1pr",
                                           U"m\u00E1j", U"j\u00FAn", U"j\u00FAl", U"aug",       U"szept",
                                           U"szep",     U"okt",      U"nov",      U"dec"};
  // Every character other than a digit, '.' or space is gathered, so any stray letter or sign
  // makes the letters match no month.
  std::u32string letters;
  bool digit = false;
  bool dot = false;
  for (char32_t c : text) {
    if (isDigit(c)) {
      digit = true;
    } else if (c == U'.') {
      dot = true;
    } else if (c != U' ') {
      letters += lowerHungarian(c);
    }
  }
  // Needs at least one digit and one '.': "máj.12" and "2021. Máj. 12." pass, "máj 12" and a bare
  // "máj." do not.
  if (!digit || !dot) return false;
  for (const std::u32string& month : kMonths) {
    if (letters == month) return true;
  }
  return false;
}

// A currency sign or code that a currency or accounting format writes into the cell, as it stands.
std::u32string currencyIn(const std::u32string& text) {
  for (char32_t c : text) {
    // A euro, dollar or pound sign anywhere in the text wins over any letters.
    if (c == U'\u20AC' || c == U'$' || c == U'\u00A3') return std::u32string(1, c);
  }
  // Runs of ASCII letters: Ft, HUF, EUR, USD.
  for (std::size_t at = 0; at < text.size();) {
    // Skips to the start of the next run of ASCII letters.
    if (!((text[at] >= U'A' && text[at] <= U'Z') || (text[at] >= U'a' && text[at] <= U'z'))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    std::u32string word;
    while (end < text.size() &&
           ((text[end] >= U'A' && text[end] <= U'Z') || (text[end] >= U'a' && text[end] <= U'z'))) {
      word += lowerHungarian(text[end]);
      ++end;
    }
    // Whole runs are compared case-blind but returned as typed: "12 Ft" gives "Ft", while "Ftx"
    // matches nothing.
    if (word == U"ft" || word == U"huf" || word == U"eur" || word == U"usd") return text.substr(at, end - at);
    at = end;
  }
  return {};
}

bool onlyNumberCharacters(const std::u32string& text) {
  bool digit = false;
  for (char32_t c : text) {
    // Only digits, separators, either minus and spaces may appear.
    if (!isDigit(c) && !isSeparator(c) && !isMinus(c) && c != U' ') return false;
    digit = digit || isDigit(c);
  }
  // At least one digit is needed, so "()" with only blanks or "(-)" is not an accounting negative.
  return digit;
}

// (0,500): the negative number an accounting format shows in brackets.
bool isAccountingNegative(const std::u32string& text) {
  // More than two characters, so there is something between the brackets.
  return text.size() > 2 && text.front() == U'(' && text.back() == U')' &&
         onlyNumberCharacters(text.substr(1, text.size() - 2));
}

// 1,25E+06: digits and a separator, then E, a sign and digits.
bool isScientific(const std::u32string& text) {
  // The first 'E' or 'e' splits mantissa from exponent; the mantissa must be non-empty number
  // characters: "1,25E+06" passes, "E5" and "1,25E" do not.
  const std::size_t e = text.find_first_of(U"Ee");
  if (e == std::u32string::npos || e == 0 || !onlyNumberCharacters(text.substr(0, e))) return false;
  std::size_t at = e + 1;
  // The exponent's sign is optional and may be '+' or either minus.
  if (at < text.size() && (text[at] == U'+' || isMinus(text[at]))) ++at;
  return digitRun(text, at) > 0 && at == text.size();
}

// 1 1/2 or 3/4.
bool isFraction(const std::u32string& text) {
  const std::size_t slash = text.find(U'/');
  // Only the first '/' is used: in "1/2/3" the digit run after it stops at the second '/', so the
  // text is no fraction.
  if (slash == std::u32string::npos || slash == 0) return false;
  std::size_t at = slash + 1;
  // The denominator's digits must end the text, and a digit must stand right before '/': "1 /2" is
  // refused.
  if (digitRun(text, at) == 0 || at != text.size() || !isDigit(text[slash - 1])) return false;
  for (std::size_t i = 0; i < slash; ++i) {
    // Before the slash only digits and spaces, so "1 1/2" and "3/4" pass but "1,5/2" does not.
    if (!isDigit(text[i]) && text[i] != U' ') return false;
  }
  return true;
}

std::string utf8Of(const std::u32string& text) {
  std::string bytes;
  for (char32_t c : text) bytes += utf8Of(c);
  return bytes;
}

// What a spreadsheet's format left in a cell: a date, a currency, an accounting negative, scientific
// notation or a fraction; None for none of them.
EntryReason formatReason(const std::u32string& text) {
  // Dates come first, so "2021.05.12." is reported as a date rather than as a second separator.
  if (isDottedDate(text) || isIsoDate(text) || isNamedMonthDate(text)) return {Reason::Date, {}};
  if (isAccountingNegative(text)) {
    std::string negative = "-";  // appended to, not "-" + ...: g++ 12 warns of an overlap that is none
    // The bracketed number with its blanks trimmed and a minus in front: "( 0,500 )" gives
    // "-0,500" as the form to write.
    negative += utf8Of(trimmed(text.substr(1, text.size() - 2)));
    return {Reason::AccountingNegative, negative};
  }
  // The sign or code exactly as the cell holds it, such as "Ft", becomes the detail.
  if (const std::u32string currency = currencyIn(text); !currency.empty()) {
    return {Reason::Currency, utf8Of(currency)};
  }
  if (isScientific(text)) return {Reason::Scientific, {}};
  if (isFraction(text)) return {Reason::Fraction, {}};
  return {};
}

}  // namespace

EntryReason textCellReason(const UString& value) {
  // Any position counts, not only the ends; a figure space (U+2007) is refused here as well as the
  // two no-break spaces.
  for (uint32_t i = 0; i < value.length(); ++i) {
    const char16_t unit = value.units()[i];
    if (unit == u'\u00A0' || unit == u'\u202F' || unit == u'\u2007') return {Reason::NoBreakSpaceInText, {}};
  }
  return {};
}

EntryReason invalidNumberReason(const UString& value) {
  const std::u32string text = characters(value);
  // The format checks see the trimmed text, while the character checks below see the whole text,
  // blanks at the ends included.
  if (EntryReason format = formatReason(trimmed(text)); format.reason != Reason::None) return format;
  for (char32_t c : text) {
    // The first character outside digits, separators, minus signs and spaces decides: "12 kg"
    // gives Letter with detail "k".
    if (!isDigit(c) && !isSeparator(c) && !isMinus(c) && c != U' ') return characterReason(c);
  }
  // Left: digits, separators, blanks and minus signs.
  bool digitBefore = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A minus after some digit with a digit still to come: "5-10" is refused, "-5" and "5-" pass
    // this step.
    if (isMinus(text[i]) && digitBefore) {
      for (std::size_t j = i + 1; j < text.size(); ++j) {
        if (isDigit(text[j])) return {Reason::MinusBetweenDigits, {}};
      }
    }
    digitBefore = digitBefore || isDigit(text[i]);
  }
  int separators = 0;
  int decimals = 0;
  int significant = 0;
  uint64_t digits = 0;  // all digits as one integer, saturated
  for (char32_t c : text) {
    if (isSeparator(c)) ++separators;
    if (!isDigit(c)) continue;
    if (separators > 0) ++decimals;
    // Leading zeros are not significant: "0,000123" counts 3 significant digits and 6 decimals.
    if (significant > 0 || c != U'0') ++significant;
    // Once `digits` exceeds a tenth of the maximum it is pinned at the maximum, so it cannot wrap
    // round to a small value.
    digits = digits > std::numeric_limits<uint64_t>::max() / 10 ? std::numeric_limits<uint64_t>::max()
                                                                : digits * 10 + (c - U'0');
  }
  // Both '.' and ',' count as separators, so "1.234,5" has two and is refused before its decimals
  // are counted.
  if (separators > 1) return {Reason::SecondSeparator, {}};
  if (decimals > 7) return {Reason::TooManyDecimals, {}};
  if (significant > 18) return {Reason::TooManyDigits, {}};
  for (char32_t c : text) {
    // Only after the other checks, so "−5" with U+2212 is reported as OtherCharacter, named "\"−\"
    // (U+2212)".
    if (c == kTypographicMinus) return characterReason(c);
  }
  // Every digit is scaled to thousandths before the decimals are cut, so that product must fit.
  if (digits > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 1000)) {
    return {Reason::TooLarge, {}};
  }
  // None: the text shows no cause this function knows, and the entry is written without a reason.
  return {};
}

std::pair<std::string, std::string> reasonHalves(const EntryReason& reason) {
  if (reason.reason == Reason::None) return {};
  // The table is indexed by the enumerator, which rowsInOrder keeps equal to the row's position.
  const char* pattern = kReasons[static_cast<std::size_t>(reason.reason)].text;
  const std::string lines = fillPath(pattern, reason.detail);
  const std::size_t end = lines.find('\n');
  // For Letter with detail "k" this gives {"betű: k", "a letter: k"}.
  return {lines.substr(0, end), lines.substr(end + 1)};
}

std::string reasonTerminalText(const EntryReason& reason) {
  if (reason.reason == Reason::None) return {};
  const auto [hungarian, english] = reasonHalves(reason);
  // Each half ends its own line, Hungarian under " Oka: " and English under "Reason: ".
  return " Oka: " + hungarian + "\nReason: " + english + "\n";
}

std::string reasonFileText(const EntryReason& reason) {
  if (reason.reason == Reason::None) return {};
  // The report file's code page, a character it lacks (in the detail) as '?'.
  const std::string filled = fillPath(kReasons[static_cast<std::size_t>(reason.reason)].text, reason.detail);
  // The detail is filled in while still UTF-8, then the whole text is converted; the split follows
  // the conversion, which leaves '\n' as the same byte.
  const std::string lines = encodedString(decodeBytes(filled.data(), filled.size(), "UTF-8"), "ISO-8859-2");
  const std::size_t end = lines.find('\n');
  return " Oka: " + lines.substr(0, end) + "\nReason: " + lines.substr(end + 1) + "\n";
}

const char* reasonCode(Reason reason) {
  // No None guard: None gives its row's empty code, as the header promises.
  return kReasons[static_cast<std::size_t>(reason)].code;
}
