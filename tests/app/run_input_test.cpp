// End-to-end runs on the opening lines and the bytes of the input: the provider, the charset and its
// marks, line ends, line numbers, every message of the report.
#include "app/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/declaration/messages.h"
#include "app/write/error_report.h"
#include "tests/app/latin2.h"
#include "tests/app/run_cases.h"
#include "tests/app/run_support.h"

namespace {

using namespace run_cases;

// The data provider's identifier is eight digits, not any eight characters.
TEST(Run, TheProvidersIdentifierIsEightDigits) {
  // Each candidate fills both M003_G and M003, so the two always agree and only the form of the
  // identifier can fail. The last candidate is two adjacent literals because a hex escape runs on
  // over every following hex digit: without the split, 345678 would be swallowed into the escape.
  for (const char* identifier : {"ABCDEFGH", "1234567X", "1234 678",
                                 "\xEF\xBC\x91\xEF\xBC\x92"
                                 "345678"}) {
    const std::string id = identifier;
    expectRun({identifier, "0;1\r\n2010;" + id + ";" + id + ";2021;6\r\n1;1\r\n", false,
               entry(2, kBadProvider, cell("M003_G", id))});
  }
}

// Bytes the decoder would read as ASCII though they are no UTF-8 (overlong forms, a surrogate, values
// beyond U+10FFFF): an entry on their line wherever it stands, and nothing read after it. C0 BB would
// split the cell it stands in as a ';'.
TEST(Run, IllFormedUtf8IsNeverReadAsText) {
  const struct {
    const char* name;
    std::string bytes;
  } forms[] = {
      {"C0 BB, ';'", "\xC0\xBB"},
      {"E0 80 BB, ';'", "\xE0\x80\xBB"},
      {"F4 90 80 BB, ';'", "\xF4\x90\x80\xBB"},
      {"C0 AC, ','", "\xC0\xAC"},
      {"C0 B1, '1'", "\xC0\xB1"},
      {"F4 90 80 80, NUL", "\xF4\x90\x80\x80"},
      {"C0 80, NUL", "\xC0\x80"},
      {"ED A0 80, a surrogate", "\xED\xA0\x80"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    expectRun({"in an item cell",
               kOpening2010 + "1;1;1;DE;CN;1" + form.bytes + "5;;;;DE123\r\n2;1;1;DE;CN;x\r\n", false,
               entry(4, kInvalidSequence)});
    expectRun({"in the identification line",
               "0;1\r\n2010;12345678;12345678;2021;6;Kiss" + form.bytes + "Anna\r\n1;1\r\n", false,
               entry(2, kInvalidSequence)});
    expectRun({"in a comment line", "# note " + form.bytes + "\r\n" + kOpening2012, false,
               entry(1, kInvalidSequence)});
  }
}

// A well-formed character beyond U+FFFF (an emoji) is one character the declaration cannot hold: U+FFFD,
// written '?' in a kept cell, neither a digit of a number nor of a code, nothing in a comment or a column
// that is not read; never an entry of its own, never its low sixteen bits (U+1003B would be a ';', U+1000A
// a line end, U+10031 a '1').
TEST(Run, ACharacterBeyondUFFFFIsOneCharacterTheDeclarationCannotHold) {
  const std::string smile = "\xF0\x9F\x98\x80";
  const std::string semicolonBits = "\xF0\x90\x80\xBB";
  const std::string lineEndBits = "\xF0\x90\x80\x8A";
  const std::string digitBits = "\xF0\x90\x80\xB1";
  const std::string id2010 = "0;1\r\n2010;12345678;12345678;2021;6;";
  const Case cases[] = {
      {"in a comment line", "# note " + smile + "\r\n" + kOpening2012, true, kSections2012 + kFtaHeader},
      {"in a column that is not read",
       kOpening2012 + "1;1;1;DE;CN;1;;;;;note " + smile + semicolonBits + "\r\n2;1;1;DE;CN;2\r\n", true,
       kSections2012 + kFtaHeader + "00001;00000001;01;DE;CN;3;;;\r\n"},
      {"in a kept cell", id2010 + "Kiss " + smile + semicolonBits + " Anna;x" + lineEndBits + "\r\n1;1\r\n",
       true, sections("2010;12345678;12345678;21;06;Kiss ?? Anna;x?;;;;;;;;") + kRtaHeader},
      {"in a quoted cell that goes on over a line end",
       id2010 + "\"Kiss " + semicolonBits + "\r\nAnna " + smile + "\";x\r\n1;1\r\n", true,
       sections("2010;12345678;12345678;21;06;Kiss ? Anna ?;x;;;;;;;;") + kRtaHeader},
      {"after a byte-order mark and before U+FEFF",
       "\xEF\xBB\xBF# " + smile + "\r\n" + id2010 + smile +
           "\xEF\xBB\xBF"
           "Kiss\r\n1;1\r\n",
       true, sections("2010;12345678;12345678;21;06;??Kiss;;;;;;;;;") + kRtaHeader},
      {"in a partner", kOpening2010 + "1;1;1;DE;CN;1;;;;DE" + lineEndBits + "1\r\n", true,
       kSections2010 + kRtaHeader + "00001;00000001;01;DE;CN;1;;;;DE?1\r\n"},
      {"in a quantity", kOpening2012 + "1;1;1;DE;CN;1" + digitBits + "\r\n", false,
       entry(4, kInvalidNumber,
             cell("KGM", "1\uFFFD") + reason("a számban nem állhat ilyen karakter: \"\uFFFD\" (U+FFFD)",
                                             "a character a number may not hold: \"\uFFFD\" (U+FFFD)"))},
      {"in a goods code", kOpening2012 + "1;1" + digitBits + ";1;DE;CN;1\r\n", false,
       entry(4, message::kInvalidItemCode,
             cell("TEKOD", "1\uFFFD") + reason("a TEKOD legfeljebb 8 számjegy (szóközök nélkül)",
                                               "TEKOD must be up to 8 digits (blanks aside)"))},
  };
  for (const Case& row : cases) expectRun(row);
}

// Excel's "CSV (MS-DOS)" save (code page 852, CR LF) and its "CSV (Macintosh)" save (the Mac's Central
// European script, a lone CR) of real sheets, byte for byte: the names as the sheet shows them, and the
// failed lookup `#HIÁNYZIK` seen as the error value it is. Where the letters do not tell the code page
// clearly, one entry says to save the sheet as CSV UTF-8, and nothing is read.
TEST(Run, ExcelDosAndMacSavesReadAsTheSheetShows) {
  // In the expected output, 1520,5 is written 1520 and 75,25 as 75. The goods code 4819100 is
  // padded to 04819100, and the month 3 becomes 03.
  const std::string dosOpening =
      "0;1\r\n2012;87654321;87654321;21;3;Nagy B\x82la;p\x82nz\x81gyi vezet\x8B;;;Sz\x8Bke Zolt\xA0n;"
      "\x81gyvezet\x8B;;;M\xA0rcius\r\n1;1\r\n1;22030001;11;FR;HU;1520,5;1900;4800;4850;rendben\r\n";
  const std::string unclear = std::string(message::kUnclearCodePage);
  const Case cases[] = {
      {"excel-msdos-cp852.csv", dosOpening + "2;4819100;11;IT;HU;75,25;;310;315;#HI\xB5NYZIK\r\n", false,
       entry(5, spreadsheetError("#HIÁNYZIK"), cell("PADO", "#HIÁNYZIK"))},
      {"excel-msdos-cp852.csv without the failed lookup",
       dosOpening + "2;4819100;11;IT;HU;75,25;;310;315\r\n", true,
       sections("2012;87654321;87654321;21;03;Nagy B\xE9la;p\xE9nz\xFCgyi vezet\xF5;;;Sz\xF5ke Zolt\xE1n;"
                "\xFCgyvezet\xF5;;;M\xE1rcius;") +
           kFtaHeader +
           "00001;22030001;11;FR;HU;1520;1900;4800;4850\r\n00002;04819100;11;IT;HU;75;;310;315\r\n"},
      {"excel-mac-central-european.csv",
       "0;1\r2010;98765432;98765432;2021;3;Kov\x87"
       "cs \x85"
       "d\x9An;p\x8Enz\x9Fgyi el\xCE"
       "ad\x97;+36 1 234 5678;kovacs.odon@pelda.hu;Sz\xF5"
       "cs \x83va;\x9Fgyvezet\xCE;;;M\x87rcius\r1;1\r1;08471300;11;DE;CN;1,5;;100;110;DE123456789\r",
       true,
       sections("2010;98765432;98765432;21;03;Kov\xE1"
                "cs \xD6"
                "d\xF6n;p\xE9nz\xFCgyi el\xF5"
                "ad\xF3;+36 1 234 5678;kovacs.odon@pelda.hu;Sz\xFB"
                "cs \xC9va;\xFCgyvezet\xF5;;;M\xE1rcius;") +
           kRtaHeader + "00001;08471300;11;DE;CN;1;;100;110;DE123456789\r\n"},
      {"852 with one letter between letters", "0;1\r\n2012;87654321;87654321;21;3;Zolt\xA0n\r\n1;1\r\n",
       false, entry(1, unclear)},
      {"852 and Windows-1250 in one file",
       "0;1\r\n2012;87654321;87654321;21;3;Nagy B\x82la;p\x82nz\x81gyi;;;Kov\xE1"
       "cs\r\n1;1\r\n",
       false, entry(1, unclear)},
  };
  for (const Case& row : cases) expectRun(row);
}

// A file that starts with the UTF-8 byte-order mark is UTF-8 whatever follows: a byte of another code page
// gets an entry on its line. Without the mark, the same byte makes the file Windows-1250, as before.
TEST(Run, TheUtf8ByteOrderMarkDecides) {
  const std::string lines =
      kOpening2010 + "1;1;1;DE;CN;1;;;;DE1\r\n2;2;1;DE;CN;1;;;;DE1\r\n3;3;1;DE;CN;1;;;;DE";
  // The unmarked Windows-1250 byte and the marked well-formed UTF-8 pair must give these same
  // rows.
  const std::string rows = kSections2010 + kRtaHeader +
                           "00001;00000001;01;DE;CN;1;;;;DE1\r\n00002;00000002;01;DE;CN;1;;;;DE1\r\n"
                           "00003;00000003;01;DE;CN;1;;;;DE\xA9\r\n";
  const Case cases[] = {
      {"a mark and a Windows-1250 byte on line 6", "\xEF\xBB\xBF" + lines + "\x8A\r\n", false,
       entry(6, kInvalidSequence)},
      {"a mark and a sequence cut short on line 6", "\xEF\xBB\xBF" + lines + "\xC5\r\n", false,
       entry(6, kInvalidSequence)},
      {"a mark and well-formed UTF-8", "\xEF\xBB\xBF" + lines + "\xC5\xA0\r\n", true, rows},
      {"no mark and a Windows-1250 byte", lines + "\x8A\r\n", true, rows},
  };
  for (const Case& row : cases) expectRun(row);
}

TEST(Run, LineEndsGiveTheSameResult) {
  const std::string declaration = kOpening2010 + kWorkedItems;
  // Every CR is dropped and every LF is replaced by the chosen end, so the three inputs differ
  // only in their line ends. This relies on the declaration holding CR and LF nowhere but in its
  // line ends.
  for (const char* end : {"\n", "\r", "\r\n"}) {
    std::string input;
    for (char c : declaration) {
      if (c == '\r') continue;
      if (c == '\n') {
        input += end;
      } else {
        input += c;
      }
    }
    expectRun({end, input, true, kSections2010 + kRtaHeader + kWorkedRows});
  }
}

TEST(Run, EveryLineCountsInTheEntryNumbers) {
  const std::string kThousands = cell("KGM", "1.000,5") + kSecondSeparator;
  const Case rows[] = {
      {"CR LF", kOpening2010 + "\r\n# note\r\n{x}\r\n1;1;1;AT;CN;1.000,5\r\n", false,
       entry(7, kInvalidNumber, kThousands)},
      {"LF", "0;1\n2010;12345678;12345678;2021;6\n1;1\n\n# note\n{x}\n1;1;1;AT;CN;1.000,5\n", false,
       entry(7, kInvalidNumber, kThousands)},
      {"CR", "0;1\r2010;12345678;12345678;2021;6\r1;1\r\r# note\r{x}\r1;1;1;AT;CN;1.000,5", false,
       entry(7, kInvalidNumber, kThousands)},
      {"LF CR adds an empty line", "0;1\n\r2010;12345678;12345678;2021;6\n\r1;1\n1;1;1;AT;CN;1.000,5\n",
       false, entry(6, kInvalidNumber, kThousands)},
      {"the twelfth line",
       "# a\r\n\r\n{b}\r\n0;1\r\n#\r\n2012;12345678;12345678;21;7\r\n\r\n1;1\r\n{c}\r\n"
       "1;1;1;AT;CN;1\r\n\r\n2;2;2;AT;CN;1;1.000.000;2\r\n3;3;3;AT;CN;x\r\n",
       false,
       entry(12, kInvalidNumber, cell("KIEGME", "1.000.000") + kSecondSeparator) +
           entry(13, kInvalidNumber, cell("KGM", "x") + letter("x"))},
  };
  for (const Case& row : rows) expectRun(row);
}

TEST(Run, EveryMessageOfTheErrorReport) {
  const Case rows[] = {
      {"first content line is not 0;1; nothing after it is read",
       "# x\r\n2010;12345678;12345678;2021;6\r\n0;1\r\n1;1;1;AT;CN;x\r\n", false, entry(2, kMissing01)},
      {"MC01 neither 2010 nor 2012 stops the reading",
       "0;1\r\n2011;12345678;12345678;2021;6\r\n1;1\r\n1;1;1;AT;CN;x\r\n", false,
       entry(2, kBadForm, cell("MC01", "2011"))},
      {"MC01 empty", "0;1\r\n;12345678;12345678;2021;6\r\n", false, entry(2, kBadForm, cell("MC01", ""))},
      {"a bad identifier and a bad year in one entry; reading goes on",
       "0;1\r\n2010;1234567;1234567;2020;6\r\n1;1\r\n1;1;1;AT;CN;1,2,3\r\n", false,
       entry(2, kBadProvider, cell("M003_G", "1234567") + cell("MEV", "2020") + kYearNot2021) +
           entry(4, kInvalidNumber, cell("KGM", "1,2,3") + kSecondSeparator)},
      {"M003 differs from M003_G", "0;1\r\n2010;12345678;12345679;2021;6\r\n1;1\r\n", false,
       entry(2, kBadProvider, cell("M003", "12345679"))},
      {"bad year", "0;1\r\n2010;12345678;12345678;2020;6\r\n1;1\r\n", false,
       entry(2, kBadYear, cell("MEV", "2020") + kYearNot2021)},
      {"second chapter line missing", "0;1\r\n2010;12345678;12345678;2021;6\r\n1;2\r\n1;1;1;AT;CN;x\r\n",
       false, entry(3, kMissing11)},
      {"several invalid numbers, one entry per line, only the first bad field counts",
       kOpening2012 + "1;1;1;AT;CN;1.000.000;x;y;z\r\n2;1;1;AT;CN;1;1;1;1e3\r\n3;1;1;AT;CN;1;1;1;1\r\n",
       false,
       entry(4, kInvalidNumber, cell("KGM", "1.000.000") + kSecondSeparator) +
           entry(5, kInvalidNumber, cell("STAERT", "1e3") + kScientific)},
      {"a value whose thousandths leave 64 bits", kOpening2012 + "1;1;1;AT;CN;9223372036854776\r\n", false,
       entry(4, kInvalidNumber,
             cell("KGM", "9223372036854776") + reason("túl nagy szám", "a number too large to hold"))},
      {"a total that would leave 64 bits",
       kOpening2012 + "1;1;1;AT;CN;9223372036854775\r\n2;1;1;AT;CN;;;;-1\r\n3;1;1;AT;CN;1\r\n"
                      "4;1;1;AT;CN;-9223372036854775\r\n5;2;1;AT;CN;-9223372036854775\r\n6;2;1;AT;CN;-1\r\n",
       false, entry(6, kInvalidNumber, kTotalTooLarge) + entry(9, kInvalidNumber, kTotalTooLarge)},
      {"a NUL inside the file: its line gets an entry, nothing after it is read",
       kOpening2010 + "1;1;1;AT;CN;1\r\n2;1;1;" + std::string(1, '\0') + "AT;CN;1\r\n3;1;1;AT;CN;x\r\n",
       false, entry(5, kNul)},
      {"the overlong UTF-8 pair C0 80 is no NUL byte", kOpening2010 + "1;1;1;A\xC0\x80T;CN;1\r\n", false,
       entry(4, kInvalidSequence)},
      {"a NUL on an empty line", "0;1\r\n" + std::string(1, '\0') + "\r\n", false, entry(2, kNul)},
  };
  for (const Case& row : rows) expectRun(row);
}

// Each accepted line replaces the 0;1 of kOpening2012, whose first three characters are cut. Extra
// fields, leading zeros, -0, quotes and blanks are accepted; a plus sign or a decimal point is
// not.
TEST(Run, ChapterLines) {
  for (const char* accepted : {"0;1;x", "00;01", "-0;1", "\"0\";\"1\"", "0;1 ; ,"}) {
    expectRun({accepted, std::string(accepted) + kOpening2012.substr(3), true, kSections2012 + kFtaHeader});
  }
  for (const char* rejected : {"0", "0;2", "1;1", "a;1", "0;+1", "0;1.0"}) {
    expectRun({rejected, std::string(rejected) + "\r\n", false, entry(1, kMissing01)});
  }
  for (const char* rejected : {"1;2", "0;1", "1", "11"}) {
    expectRun({rejected, kOpening2012.substr(0, kOpening2012.size() - 5) + rejected + "\r\n", false,
               entry(3, kMissing11)});
  }
}

// A written row expects the year 2021, 21 or 021 to be written 21 and the month to be written with
// two digits. Fields after the fifteenth are dropped. The fifteenth gives 42 from 0042 and stays
// empty for 0, -5, 4.5 or x.
TEST(Run, IdentificationValues) {
  const struct {
    const char* line;
    const char* written;      // the values line, or null for the year and month message
    const char* column = "";  // the cell the year and month message names
    const char* value = "";
  } rows[] = {
      {"2012;12345678;12345678;2021;3", "2012;12345678;12345678;21;03;;;;;;;;;;"},
      {"2010;12345678;12345678;21;7", "2010;12345678;12345678;21;07;;;;;;;;;;"},
      {"2010;12345678;12345678;021;12", "2010;12345678;12345678;21;12;;;;;;;;;;"},
      {"2010;12345678;12345678;2021;1;a;b;c;d;e;f;g;h;i;0042;extra;more",
       "2010;12345678;12345678;21;01;a;b;c;d;e;f;g;h;i;42"},
      {"2010;12345678;12345678;2021;1;;;;;;;;;;0", "2010;12345678;12345678;21;01;;;;;;;;;;"},
      {"2010;12345678;12345678;2021;1;;;;;;;;;;-5", "2010;12345678;12345678;21;01;;;;;;;;;;"},
      {"2010;12345678;12345678;2021;1;;;;;;;;;;4.5", "2010;12345678;12345678;21;01;;;;;;;;;;"},
      {"2010;12345678;12345678;2021;1;;;;;;;;;;x", "2010;12345678;12345678;21;01;;;;;;;;;;"},
      {"2010;12345678;12345678;2022;1", nullptr, "MEV", "2022"},
      {"2010;12345678;12345678;22;1", nullptr, "MEV", "22"},
      {"2010;12345678;12345678;2021;0", nullptr, "MHO", "0"},
      {"2010;12345678;12345678;2021;13", nullptr, "MHO", "13"},
      {"2010;12345678;12345678;2021;3.5", nullptr, "MHO", "3.5"},
      {"2010;12345678;12345678;2021;+3", nullptr, "MHO", "+3"},
      {"2010;12345678;12345678;2021", nullptr, "MHO", ""},
  };
  for (const auto& row : rows) {
    const std::string input = "0;1\r\n" + std::string(row.line) + "\r\n1;1\r\n";
    if (row.written != nullptr) {
      // The first four characters pick the header: kRtaHeader for 2010, kFtaHeader otherwise.
      const std::string header = std::string(row.line).substr(0, 4) == "2010" ? kRtaHeader : kFtaHeader;
      expectRun({row.line, input, true, sections(row.written) + header});
    } else {
      // An empty value gets the not-filled-in reason naming its column. A filled MEV gets the year
      // reason, and a filled MHO gets the month range reason.
      const std::string why = std::string(row.value).empty()     ? notFilledIn(row.column)
                              : std::string(row.column) == "MEV" ? kYearNot2021
                                                                 : kMonthOutOfRange;
      expectRun({row.line, input, false, entry(2, kBadYear, cell(row.column, row.value) + why)});
    }
  }
}

}  // namespace
