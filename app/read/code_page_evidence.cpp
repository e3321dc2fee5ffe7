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

struct ByteMeanings {
  ByteMeaning latin;
  ByteMeaning dos;
  ByteMeaning mac;
  // Windows-1250 defines it as punctuation, a symbol or a space: `’`, `–`, a no-break space.
  bool latinPunctuation = false;
};

bool isHungarianLetter(char16_t unit) {
  for (char16_t letter :
       u"\u00E1\u00E9\u00ED\u00F3\u00F6\u0151\u00FA\u00FC\u0171"
       u"\u00C1\u00C9\u00CD\u00D3\u00D6\u0150\u00DA\u00DC\u0170") {
    if (letter != 0 && unit == letter) return true;
  }
  return false;
}

// The general categories Lu, Ll, Zs and Pc to Po.
constexpr uint8_t kUppercaseLetter = 0;
constexpr uint8_t kLowercaseLetter = 1;
constexpr uint8_t kSpaceSeparator = 9;
constexpr uint8_t kFirstPunctuation = 19;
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

const std::array<ByteMeanings, 128>& byteMeanings() {
  static const std::array<ByteMeanings, 128> meanings = [] {
    std::array<ByteMeanings, 128> table{};
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const auto b = static_cast<unsigned char>(byte);
      ByteMeanings& m = table[byte - 0x80];
      const ByteMeaning windows = meaningIn(1250, b);
      const ByteMeaning iso = meaningIn(2, b);
      // The Hungarian letters stand at the same bytes in both.
      m.latin = ByteMeaning{static_cast<uint8_t>(windows.letterCase | iso.letterCase), windows.hungarian};
      m.dos = meaningIn(852, b);
      m.mac = meaningIn(10029, b);
      m.latinPunctuation = windows.letterCase == 0 && decoded(1250, b) != 0xFFFD;
    }
    return table;
  }();
  return meanings;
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

}  // namespace

void CodePageEvidence::look(int before, unsigned char byte, int after) {
  const auto letterish = [](int c) { return c >= 0x80 || isAsciiLetter(c); };
  if (!letterish(before) || !letterish(after)) return;
  // A lower-case letter before and a capital after is where two words meet (`Alfa Kft` with a no-break
  // space), never inside a word.
  if (asciiCase(before) == kLower && asciiCase(after) == kUpper) return;
  const uint8_t wanted = asciiCase(before) == asciiCase(after) ? asciiCase(before) : 0;
  const ByteMeanings& m = byteMeanings()[byte - 0x80];
  const bool latinLetter = fits(m.latin.letterCase, wanted);
  const bool latin = m.latin.hungarian && latinLetter;
  const bool dos = m.dos.hungarian && fits(m.dos.letterCase, wanted);
  const bool mac = m.mac.hungarian && fits(m.mac.letterCase, wanted);
  // Between two words a space or a punctuation mark may stand too; a symbol or a letter of the wrong case
  // would not.
  dosMisfits_ += fits(m.dos.letterCase, wanted) || m.dos.spaceOrPunctuation ? 0 : 1;
  macMisfits_ += fits(m.mac.letterCase, wanted) || m.mac.spaceOrPunctuation ? 0 : 1;
  const auto count = [&](Tally& tally, bool macToo) {
    const bool macHere = macToo && mac;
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
      tally.strangeInLatin += m.latinPunctuation ? 0 : 1;
    }
    if (latin && !dos && !macHere) ++tally.latin;
    if (latin && !dos) ++tally.latinNotDos;
    if (latin && !macHere) ++tally.latinNotMac;
  };
  count(withMac_, true);
  count(withoutMac_, false);
  // A Mac letter that Windows-1250 reads as a letter of the wrong case (`pŽnz` for `pénz`).
  macAgainstLatin_ += mac && !latinLetter && m.latin.letterCase != 0 ? 1 : 0;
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
