// Telling the single-byte code pages of Hungarian saves apart: Windows-1250 (or ISO-8859-2), the DOS code
// page 852 of Excel's "CSV (MS-DOS)" and the Mac's Central European script of its "CSV (Macintosh)".
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

// What the bytes of a file that is not UTF-8 say about its code page.
enum class CodePageVerdict {
  // Windows-1250 or ISO-8859-2, as a file with no evidence of another is read.
  Latin2,
  Dos852,
  MacCentralEurope,
  // Evidence of more than one, or too little of one to read the file by it.
  Unclear,
};

// The evidence is the bytes above 0x7F that stand between two letters (ASCII letters or bytes above 0x7F),
// where a word has its letters: in the code page of the file they are letters, of the case the ASCII
// letters beside them have (`Béla`, `KOVÁCS`), and in a Hungarian file mostly the accented letters of
// Hungarian. A byte is evidence for a code page when it is a Hungarian letter there and neither a letter
// of Windows-1250 or ISO-8859-2 nor a Hungarian letter of the other; for Windows-1250 when it is a
// Hungarian letter there and in neither of the others. The Mac's script is considered only for a file
// whose lines all end in a lone CR, as the Mac's saves do (its letters are the apostrophe and the dashes
// of Windows-1250, `don’t`); there a Hungarian letter of the Mac's that Windows-1250 reads as another
// letter (`š` for `ö`) is evidence too, and one such letter is enough. Without those line ends, a Mac
// letter that Windows-1250 reads as a letter of the wrong case or a mark no word holds (`Kov‡cs`) makes a
// file unclear that would have been read as Windows-1250. At the start or the end of a word, a byte that
// Windows-1250 leaves undefined (`ü` and `É` of 852) is evidence as well.
class CodePageEvidence {
 public:
  // One byte above 0x7F and its neighbours (-1 where the file starts or ends).
  void look(int before, unsigned char byte, int after);
  CodePageVerdict verdict(bool loneCrLineEnds) const;

 private:
  struct Tally {
    // Positions that are evidence for 852, for the Mac, for both, and for Windows-1250.
    std::size_t dos = 0;
    std::size_t mac = 0;
    std::size_t both = 0;
    std::size_t latin = 0;
    // Hungarian letters of Windows-1250 that are none in 852, none in the Mac's script.
    std::size_t latinNotDos = 0;
    std::size_t latinNotMac = 0;
    // Evidence for 852 or the Mac from bytes that Windows-1250 defines as other than punctuation or space.
    std::size_t strangeInLatin = 0;
    std::bitset<128> dosBytes;
  };
  CodePageVerdict verdictOf(const Tally& tally, bool withMac) const;
  // Counts what a byte is (bits of its look) into both tallies.
  void count(uint16_t bits, unsigned char byte);

  Tally withMac_;
  Tally withoutMac_;
  // Positions where 852 or the Mac gives a letter of the wrong case or a symbol.
  std::size_t dosMisfits_ = 0;
  std::size_t macMisfits_ = 0;
  // Positions where the Mac's script gives a Hungarian letter and Windows-1250 a letter of the wrong case or
  // a mark that no word holds.
  std::size_t macAgainstLatin_ = 0;
};
