// Evidence of the code page of a file that is not UTF-8, from the bytes that stand between letters.
#include "app/read/code_page_evidence.h"

#include <array>

#include "charset/charset.h"
#include "charset/unicode_props.h"

namespace {

// Case bits of a cased letter; 0 for anything else.
constexpr uint8_t kLower = 1;
constexpr uint8_t kUpper = 2;

// What a byte above 0x7F is in one code page (or, for Windows-1250, in it or in ISO-8859-2).
struct ByteMeaning {
  uint8_t letterCase = 0;
  bool hungarian = false;
  // A space or a punctuation mark, which may stand between two words.
  bool spaceOrPunctuation = false;
};

bool isHungarianLetter(char16_t unit) {
  for (char16_t letter :
       u"\u00E1\u00E9\u00ED\u00F3\u00F6\u0151\u00FA\u00FC\u0171"
       u"\u00C1\u00C9\u00CD\u00D3\u00D6\u0150\u00DA\u00DC\u0170") {
    if (letter != 0 && unit == letter) return true;
  }
  return false;
}

// The general categories Lu, Ll, Zs, Pc to Po and of them Pd, Pi and Pf.
constexpr uint8_t kUppercaseLetter = 0;
constexpr uint8_t kLowercaseLetter = 1;
constexpr uint8_t kSpaceSeparator = 9;
constexpr uint8_t kFirstPunctuation = 19;
constexpr uint8_t kDashPunctuation = 20;
constexpr uint8_t kInitialPunctuation = 23;
constexpr uint8_t kFinalPunctuation = 24;
constexpr uint8_t kLastPunctuation = 25;

uint8_t categoryOf(char16_t unit) {
  const CharProperties* properties = findCharProperties(unit);
  return properties == nullptr ? 0xFF : properties->generalCategory;
}

char16_t decoded(int32_t codePage, unsigned char byte) {
  return singleByteTablesOf(codePage)->decode->codePoints[byte - 0x80];
}

ByteMeaning meaningIn(int32_t codePage, unsigned char byte) {
  const char16_t unit = decoded(codePage, byte);
  const uint8_t category = categoryOf(unit);
  const uint8_t letterCase = category == kUppercaseLetter   ? kUpper
                             : category == kLowercaseLetter ? kLower
                                                            : 0;
  return ByteMeaning{
      letterCase, isHungarianLetter(unit),
      category == kSpaceSeparator || (category >= kFirstPunctuation && category <= kLastPunctuation)};
}

bool isAsciiLetter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

uint8_t asciiCase(int c) {
  return c >= 'a' && c <= 'z' ? kLower : c >= 'A' && c <= 'Z' ? kUpper : 0;
}

// A letter of the case its ASCII neighbours share, when they share one.
bool fits(uint8_t letterCase, uint8_t wanted) {
  return wanted == 0 ? letterCase != 0 : (letterCase & wanted) != 0;
}

// What a byte between letters is, by the case its neighbours want (none, lower, upper): bits, worked out
// once, since a file of these code pages has one in every few bytes.
enum LookBit : uint16_t {
  kLatinLetter = 1,     // a letter of the wanted case in Windows-1250 or ISO-8859-2
  kLatinHungarian = 2,  // and a Hungarian one
  kDosHungarian = 4,    // a Hungarian letter of the wanted case in 852
  kMacHungarian = 8,    // in the Mac's script
  kDosMisfit = 16,      // in 852 a symbol or a letter of the wrong case
  kMacMisfit = 32,      // in the Mac's script
  kLatinPunctuation = 64,
  kLatinUndefined = 128,  // a byte Windows-1250 leaves undefined
  kLatinInWord = 256,     // a space, a dash or a quote of Windows-1250, which may stand inside words
};

using LookTable = std::array<std::array<uint16_t, 128>, 3>;

LookTable makeLookTable() {
  LookTable table{};
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    const ByteMeaning windows = meaningIn(1250, b);
    const ByteMeaning iso = meaningIn(2, b);
    // The Hungarian letters stand at the same bytes in both.
    const ByteMeaning latin{static_cast<uint8_t>(windows.letterCase | iso.letterCase), windows.hungarian};
    const ByteMeaning dos = meaningIn(852, b);
    const ByteMeaning mac = meaningIn(10029, b);
    for (uint8_t wanted : {uint8_t{0}, kLower, kUpper}) {
      uint16_t bits = 0;
      const auto set = [&bits](bool on, LookBit bit) { bits |= on ? bit : 0; };
      set(fits(latin.letterCase, wanted), kLatinLetter);
      set(latin.hungarian && fits(latin.letterCase, wanted), kLatinHungarian);
      set(dos.hungarian && fits(dos.letterCase, wanted), kDosHungarian);
      set(mac.hungarian && fits(mac.letterCase, wanted), kMacHungarian);
      // Between two words a space or a punctuation mark may stand too.
      set(!fits(dos.letterCase, wanted) && !dos.spaceOrPunctuation, kDosMisfit);
      set(!fits(mac.letterCase, wanted) && !mac.spaceOrPunctuation, kMacMisfit);
      set(windows.letterCase == 0 && decoded(1250, b) != 0xFFFD, kLatinPunctuation);
      set(decoded(1250, b) == 0xFFFD, kLatinUndefined);
      const uint8_t category = categoryOf(decoded(1250, b));
      set(category == kSpaceSeparator || category == kDashPunctuation || category == kInitialPunctuation ||
              category == kFinalPunctuation,
          kLatinInWord);
      table[wanted][byte - 0x80] = bits;
    }
  }
  return table;
}

const LookTable& lookTable() {
  static const LookTable table = makeLookTable();
  return table;
}

}  // namespace

void CodePageEvidence::look(int before, unsigned char byte, int after) {
  const auto letterish = [](int c) { return c >= 0x80 || isAsciiLetter(c); };
  if (!letterish(before) || !letterish(after)) {
    // At the start or the end of a word only a byte that Windows-1250 leaves undefined tells: no such file
    // holds one, and 852 has `ü` and `É` there (`ügyvezető`, `Éva`).
    const uint16_t bits = lookTable()[0][byte - 0x80];
    if ((letterish(before) || letterish(after)) && (bits & kLatinUndefined) != 0) count(bits, byte);
    return;
  }
  // A lower-case letter before and a capital after is where two words meet (`Alfa Kft` with a no-break
  // space), never inside a word.
  const uint8_t caseBefore = asciiCase(before);
  const uint8_t caseAfter = asciiCase(after);
  if (caseBefore == kLower && caseAfter == kUpper) return;
  const uint16_t bits = lookTable()[caseBefore == caseAfter ? caseBefore : 0][byte - 0x80];
  dosMisfits_ += (bits & kDosMisfit) != 0 ? 1 : 0;
  macMisfits_ += (bits & kMacMisfit) != 0 ? 1 : 0;
  count(bits, byte);
}

void CodePageEvidence::count(uint16_t bits, unsigned char byte) {
  const bool latinLetter = (bits & kLatinLetter) != 0;
  const bool latin = (bits & kLatinHungarian) != 0;
  const bool dos = (bits & kDosHungarian) != 0;
  const bool mac = (bits & kMacHungarian) != 0;
  const auto count = [&](Tally& tally, bool macHere) {
    // With the Mac's line ends, its letters that Windows-1250 reads as other letters (`š` for `ö`) count
    // too.
    if ((!latinLetter && (dos || macHere)) || (macHere && !dos && !latin)) {
      if (dos && macHere) {
        ++tally.both;
      } else if (dos) {
        ++tally.dos;
        tally.dosBytes.set(byte - 0x80);
      } else {
        ++tally.mac;
      }
      tally.strangeInLatin += (bits & kLatinPunctuation) != 0 ? 0 : 1;
    }
    if (latin && !dos && !macHere) ++tally.latin;
    if (latin && !dos) ++tally.latinNotDos;
    if (latin && !macHere) ++tally.latinNotMac;
  };
  count(withMac_, mac);
  count(withoutMac_, false);
  // A Mac letter that Windows-1250 reads as a letter of the wrong case (`pŽnz` for `pénz`) or as a mark no
  // word holds (`Kov‡cs` for `Kovács`).
  macAgainstLatin_ += mac && !latinLetter && (bits & kLatinInWord) == 0 ? 1 : 0;
}

CodePageVerdict CodePageEvidence::verdict(bool loneCrLineEnds) const {
  if (loneCrLineEnds) return verdictOf(withMac_, true);
  const CodePageVerdict verdict = verdictOf(withoutMac_, false);
  // A Mac save whose line ends were changed is no Windows-1250 file either.
  return verdict == CodePageVerdict::Latin2 && macAgainstLatin_ > 0 ? CodePageVerdict::Unclear : verdict;
}

CodePageVerdict CodePageEvidence::verdictOf(const Tally& tally, bool withMac) const {
  const std::size_t evidence = tally.dos + tally.mac + tally.both;
  // Nothing but what Windows-1250 reads as letters: as such files were always read.
  if (evidence == 0) return CodePageVerdict::Latin2;
  // One code page only, from at least two different letters (a no-break space of Windows-1250 between two
  // words is an `á` of 852), and nowhere between letters a symbol or a letter of the wrong case.
  // Every Hungarian letter of Windows-1250 between letters must be one of the code page read too.
  if (tally.latinNotDos == 0 && tally.mac == 0 && tally.dosBytes.count() >= 2 && dosMisfits_ == 0)
    return CodePageVerdict::Dos852;
  // The lone CR line ends are the Mac's second piece of evidence.
  if (withMac && tally.latinNotMac == 0 && tally.dos == 0 && tally.mac > 0 && macMisfits_ == 0)
    return CodePageVerdict::MacCentralEurope;
  // A Windows-1250 file with its Hungarian letters and a few marks inside words (`McDonald’s`, a
  // no-break space between two words) stays one.
  if (tally.strangeInLatin == 0 && tally.latin >= 2 * evidence) return CodePageVerdict::Latin2;
  return CodePageVerdict::Unclear;
}
