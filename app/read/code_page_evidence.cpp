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

uint8_t letterCaseOf(char16_t unit) {
  const CharProperties* properties = findCharProperties(unit);
  if (properties == nullptr) return 0;
  // General categories Lu and Ll.
  return properties->generalCategory == 0 ? kUpper : properties->generalCategory == 1 ? kLower : 0;
}

char16_t decoded(int32_t codePage, unsigned char byte) {
  return singleByteTablesOf(codePage)->decode->codePoints[byte - 0x80];
}

ByteMeaning meaningIn(int32_t codePage, unsigned char byte) {
  const char16_t unit = decoded(codePage, byte);
  return ByteMeaning{letterCaseOf(unit), isHungarianLetter(unit)};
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
  const uint8_t wanted = asciiCase(before) == asciiCase(after) ? asciiCase(before) : 0;
  const ByteMeanings& m = byteMeanings()[byte - 0x80];
  const bool latinLetter = fits(m.latin.letterCase, wanted);
  const bool latin = m.latin.hungarian && latinLetter;
  const bool dos = m.dos.hungarian && fits(m.dos.letterCase, wanted);
  const bool mac = m.mac.hungarian && fits(m.mac.letterCase, wanted);
  dosMisfits_ += fits(m.dos.letterCase, wanted) ? 0 : 1;
  macMisfits_ += fits(m.mac.letterCase, wanted) ? 0 : 1;
  const auto count = [&](Tally& tally, bool macToo) {
    const bool macHere = macToo && mac;
    if (!latinLetter && (dos || macHere)) {
      if (dos && macHere) {
        ++tally.both;
      } else if (dos) {
        ++tally.dos;
        tally.dosBytes.set(byte - 0x80);
      } else {
        ++tally.mac;
        tally.macBytes.set(byte - 0x80);
      }
      tally.strangeInLatin += m.latinPunctuation ? 0 : 1;
    }
    if (latin && !dos && !macHere) ++tally.latin;
  };
  count(withMac_, true);
  count(withoutMac_, false);
}

CodePageVerdict CodePageEvidence::verdict(bool loneCrLineEnds) const {
  return loneCrLineEnds ? verdictOf(withMac_, true) : verdictOf(withoutMac_, false);
}

CodePageVerdict CodePageEvidence::verdictOf(const Tally& tally, bool withMac) const {
  const std::size_t evidence = tally.dos + tally.mac + tally.both;
  // Nothing but what Windows-1250 reads as letters: as such files were always read.
  if (evidence == 0) return CodePageVerdict::Latin2;
  // One code page only, from at least two different letters, and a letter of the right case wherever
  // a byte stands between letters.
  if (tally.latin == 0) {
    if (tally.mac == 0 && tally.dosBytes.count() >= 2 && dosMisfits_ == 0) return CodePageVerdict::Dos852;
    if (withMac && tally.dos == 0 && tally.macBytes.count() >= 2 && macMisfits_ == 0)
      return CodePageVerdict::MacCentralEurope;
  }
  // A Windows-1250 file with its Hungarian letters and a few marks inside words (`McDonald’s`, a
  // no-break space between two words) stays one.
  if (tally.strangeInLatin == 0 && tally.latin >= 4 * evidence) return CodePageVerdict::Latin2;
  return CodePageVerdict::Unclear;
}
