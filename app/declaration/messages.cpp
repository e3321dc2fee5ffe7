// The tool's message catalogue, in UTF-8: every text shown to the user, Hungarian first. Each writer
// encodes a text as it writes it (ISO-8859-2 for the report file, UTF-16 for the Windows message boxes).
#include "app/declaration/messages.h"

#include "charset/charset.h"

namespace message {

// Error report entries.
const char kMissingFirstChapter[] =
    "Hiányzó sor: 0;1\n"
    "Missing line: 0;1";
// The Hungarian half, a single '\n', then the English half; neither half ends in a newline.
const char kBadFormCode[] =
    "MC01 legyen 2010 vagy 2012.\n"
    "MC01 must be 2010 or 2012.";
const char kBadProviderId[] =
    "M003_G és M003 az adatszolgáltató törzsszáma legyen (8 számjegy)\n"
    "M003_G and M003 must be the data provider's tax number (8 digits)";
const char kBadYearMonth[] =
    "Hibás tárgyév és/vagy tárgyhó érték. Ez a program csak a 2021. évi jelentéseket kezeli.\n"
    "Bad value for year and/or for month. This program works with year 2021 reports only.";
const char kMissingSecondChapter[] =
    "Hiányzó sor: 1;1\n"
    "Missing line: 1;1";
const char kInvalidNumber[] =
    "Érvénytelen szám; kérjük, ne használjon ezres elválasztót.\n"
    "Invalid number, please do not use thousands separators.";
const char kSemicolonInCell[] =
    "A cellában pontosvessző áll, amelyet a nyilatkozatfájl nem tud tárolni.\n"
    "The cell holds a semicolon, which the declaration file cannot hold.";
const char kLineBreakInItemCell[] =
    "A tételsor egyik cellájában sortörés áll; ellenőrizze az idézőjeleket.\n"
    "A cell of the item line holds a line break; check the quotes.";
// Among the entries from kMissingFirstChapter to kNulByte, this is the only one with a
// placeholder: one '%s' in each half, so fillPath puts the same error value into both.
const char kSpreadsheetError[] =
    "A cellában táblázatkezelő-hibaérték áll (%s); javítsa a képletet.\n"
    "The cell holds a spreadsheet error value (%s); correct the formula.";
const char kMissingIdentification[] =
    "Hiányzó sor: az azonosító sor (MC01;M003_G;M003;MEV;MHO;...)\n"
    "Missing line: the identification line (MC01;M003_G;M003;MEV;MHO;...)";
const char kIncompleteItemLine[] =
    "Hiányos tételsor: legalább TEKOD, UKOD, RTA/FTA és SZAORSZ kell.\n"
    "Incomplete item line: TEKOD, UKOD, RTA/FTA and SZAORSZ are needed at least.";
// Adjacent string literals join with nothing between them, so the space at the end of a piece (as
// after "2") is what keeps two words apart; keep it when rewrapping the text.
const char kInvalidItemCode[] =
    "Hibás kód a tételsorban: a TEKOD legfeljebb 8 számjegy (a vezető nullák elhagyhatók), az UKOD 2 "
    "számjegy, az RTA/FTA és a SZAORSZ kétbetűs országkód legyen, a PADO országkóddal kezdődjön.\n"
    "Invalid code in the item line: TEKOD must be up to 8 digits (leading zeros may be left out), UKOD 2 "
    "digits, RTA/FTA and SZAORSZ two-letter country codes, and PADO must start with a country code.";
const char kUtf16[] =
    "A fájl UTF-16 kódolású (Unicode szöveg); mentse CSV UTF-8 vagy CSV formátumban.\n"
    "The file is in UTF-16 (Unicode text); save it as CSV UTF-8 or CSV.";
const char kUnclearCodePage[] =
    "A fájl kódlapja nem állapítható meg biztosan (Windows-1250, MS-DOS 852 vagy Mac közép-európai); "
    "mentse CSV UTF-8 formátumban.\n"
    "The file's code page cannot be told for certain (Windows-1250, MS-DOS 852 or Mac Central European); "
    "save it as CSV UTF-8.";
const char kInvalidByteSequence[] =
    "A sorban érvénytelen bájtsorozat áll, ezért a fájl hátralévő részét nem dolgoztuk fel.\n"
    "The line contains an invalid byte sequence, so the rest of the file was not processed.";
const char kNulByte[] =
    "A sorban NUL bájt áll, ezért a fájl hátralévő részét nem dolgoztuk fel.\n"
    "The line contains a NUL byte, so the rest of the file was not processed.";

// Entries of a workbook.
const char kHiddenRow[] =
    "A sor rejtett (vagy szűrő rejti el); jelenítse meg, vagy törölje, ha nem tartozik a nyilatkozathoz.\n"
    "The row is hidden (or hidden by a filter); unhide it, or delete it if it does not belong to the "
    "declaration.";
// One '%s' in each half, so fillPath puts the same column letter into both.
const char kHiddenColumn[] =
    "A(z) %s oszlop rejtett; jelenítse meg, vagy törölje, ha nem tartozik a nyilatkozathoz.\n"
    "Column %s is hidden; unhide it, or delete it if it does not belong to the declaration.";
const char kDateCell[] =
    "A cella dátumként vagy időként van formázva; írja be számként.\n"
    "The cell is formatted as a date or time; enter it as a number.";
const char kPercentCell[] =
    "A cella százalékként van formázva; írja be számként, százalék nélkül.\n"
    "The cell is formatted as a percent; enter it as a number without a percent.";
const char kNoCachedValue[] =
    "A cellában képlet áll, amelynek értékét a fájl nem tárolja; nyissa meg és mentse a munkafüzetet egy "
    "táblázatkezelőben.\n"
    "The cell holds a formula whose value the file does not store; open the workbook in a spreadsheet "
    "program and save it.";
// One '%s' per half, each receiving the same list of sheet names.
const char kNoDeclarationSheet[] =
    "Egyik munkalap első tartalmi sora sem 0;1, így nincs nyilatkozat a munkafüzetben; megnézett "
    "munkalapok: %s\n"
    "No sheet's first content row is 0;1, so the workbook holds no declaration; sheets looked at: %s";
const char kSeveralDeclarationSheets[] =
    "Több munkalap is nyilatkozattal (0;1) kezdődik, és az aktív munkalap nem ilyen; tegye aktívvá az "
    "egyiket (vagy adja meg: --sheet NÉV): %s\n"
    "Several sheets begin with a declaration (0;1) and the active sheet is none of them; make one of "
    "them active (or give --sheet NAME): %s";
// Two '%s' per half: fillPaths(pattern, name, sheets) gives the name, then the sheets, in the
// Hungarian half and again in the English one, because each half uses up an even number of
// placeholders.
const char kNoSuchSheet[] =
    "A munkafüzetben nincs %s nevű munkalap; munkalapjai: %s\n"
    "The workbook has no sheet named %s; its sheets: %s";

// The 24 entry texts above, in the same order as the header lists them; a new entry text must be
// added both above and in this list, or it is not among those returned.
std::span<const char* const> entryTexts() {
  // A function-local static is built once, on the first call, and lives to the end of the program,
  // so the span returned keeps pointing at valid storage; the pointers are const, so the list
  // cannot be changed through the span.
  static const char* const kTexts[] = {kMissingFirstChapter,
                                       kBadFormCode,
                                       kBadProviderId,
                                       kBadYearMonth,
                                       kMissingSecondChapter,
                                       kInvalidNumber,
                                       kSemicolonInCell,
                                       kLineBreakInItemCell,
                                       kSpreadsheetError,
                                       kMissingIdentification,
                                       kIncompleteItemLine,
                                       kInvalidItemCode,
                                       kUtf16,
                                       kUnclearCodePage,
                                       kInvalidByteSequence,
                                       kNulByte,
                                       kHiddenRow,
                                       kHiddenColumn,
                                       kDateCell,
                                       kPercentCell,
                                       kNoCachedValue,
                                       kNoDeclarationSheet,
                                       kSeveralDeclarationSheets,
                                       kNoSuchSheet};
  // The array's length becomes the span's extent without a size written anywhere, so adding a name
  // to the initializer is enough.
  return kTexts;
}

// Closing texts, and the other texts of the front ends.
const char kFileNotFound[] =
    "A fájl nem található\r\n"
    "File not found";
// One '%s' per half; fillPath gives both halves the same path, e.g. "... az eredmény:
// d-output.csv\nProcessing successful, result in d-output.csv".
const char kSuccess[] =
    "A feldolgozás sikeres, az eredmény: %s\n"
    "Processing successful, result in %s";
const char kErrorsFound[] =
    "A feldolgozás során hibákat találtunk, lásd: %s\n"
    "Errors found during processing, see: %s";
// Here '%s' receives a count written as text, e.g. "3", not a path; fillPath inserts whatever text
// it is given.
const char kEntryCount[] =
    "A hibajelentés tételeinek száma: %s. Az első:\n"
    "Entries in the error report: %s. The first:";
const char kOpenReport[] =
    "Megnyitja most a hibajelentést?\n"
    "Open the error report now?";
// A single line, the two languages joined by " / ", with the file patterns in parentheses; it
// holds no '%s'.
const char kDeclarationFiles[] =
    "Munkafüzetek, CSV- és szövegfájlok / Workbooks, CSV and text files (*.xlsx; *.xlsm; *.ods; *.csv; "
    "*.txt)";
const char kAllFiles[] = "Minden fájl / All files (*.*)";
const char kCannotRead[] =
    "A fájl nem olvasható: %s\n"
    "The file cannot be read: %s";
const char kInputOpenForWriting[] =
    "A(z) %s fájlt egy másik program írásra nyitva tartja. Zárja be, és próbálja újra.\n"
    "Another program holds the file %s open for writing. Close it and try again.";
const char kTooLarge[] =
    "A fájl túl nagy: %s\n"
    "The file is too large: %s";
const char kOutOfMemory[] =
    "Nincs elég memória a fájl feldolgozásához: %s\n"
    "Not enough memory to process the file: %s";
const char kCannotCreate[] =
    "A fájl nem hozható létre: %s\n"
    "The file cannot be created: %s";
const char kCannotWrite[] =
    "A fájl írása nem sikerült: %s\n"
    "The file could not be written: %s";
// Sheet first, file second in each half; with fillPaths(pattern, sheet, file) the third and fourth
// '%s' again take the sheet and then the file, since the placeholders alternate first, second,
// first, second.
const char kSuccessSheet[] =
    "A feldolgozás sikeres (munkalap: %s), az eredmény: %s\n"
    "Processing successful (sheet: %s), result in %s";
const char kErrorsFoundSheet[] =
    "A feldolgozás során hibákat találtunk (munkalap: %s), lásd: %s\n"
    "Errors found during processing (sheet: %s), see: %s";
const char kCompoundFile[] =
    "A fájl Excel 97-2003 munkafüzet (.xls) vagy jelszóval védett munkafüzet; mentse .xlsx vagy CSV "
    "UTF-8 formátumban, jelszó nélkül: %s\n"
    "The file is an Excel 97-2003 workbook (.xls) or a password-protected workbook; save it as .xlsx or "
    "CSV UTF-8, without a password: %s";
// These two are openings on their own, without '\n' or '%s', and each ends in a space so that the
// matching half of a reason below can follow directly.
const char kWorkbookUnreadableHu[] = "A munkafüzet nem olvasható, mert ";
const char kWorkbookUnreadableEn[] = "The workbook cannot be read because ";
// Each reason starts in lower case in both halves and holds no '%s', because it continues one of
// the openings above.
const char kWorkbookTruncated[] =
    "csonka: a fájl vége hiányzik\n"
    "it is cut short: the end of the file is missing";
const char kWorkbookBadChecksum[] =
    "egy részének ellenőrzőösszege (CRC) hibás\n"
    "the checksum (CRC) of a part is wrong";
const char kWorkbookMissingPart[] =
    "hiányzik egy része\n"
    "a part of it is missing";
const char kWorkbookUnsafePartName[] =
    "egy részének neve abszolút útvonal vagy ../ elemet tartalmaz\n"
    "the name of a part is an absolute path or holds ../";
const char kWorkbookPartTooLarge[] =
    "egy része kibontva gyanúsan nagy (zip-bomba)\n"
    "a part inflates to a suspicious size (a zip bomb)";
const char kWorkbookEncrypted[] =
    "titkosított\n"
    "it is encrypted";
const char kWorkbookBadXml[] =
    "egy része nem jól formált XML\n"
    "a part of it is not well-formed XML";
const char kWorkbookDoctype[] =
    "egy része DOCTYPE-deklarációt tartalmaz\n"
    "a part of it holds a DOCTYPE declaration";
const char kNotAWorkbook[] =
    "ez a zip-fájl nem .xlsx vagy .ods munkafüzet\n"
    "this zip file is not an .xlsx or .ods workbook";
const char kWorkbookDamaged[] =
    "a zip-archívuma sérült\n"
    "its zip archive is damaged";
const char kNoWorkbookReader[] =
    "A program ezen változata nem olvas munkafüzetet; mentse CSV UTF-8 formátumban: %s\n"
    "This build of the program cannot read workbooks; save it as CSV UTF-8: %s";
const char kCannotReplace[] =
    "A fájl nem írható felül: %s\n"
    "The file cannot be replaced: %s";
const char kInUse[] =
    "A(z) %s nem írható felül: lehet, hogy egy másik program (például a táblázatkezelő) nyitva tartja. "
    "Zárja be, és próbálja újra.\n"
    "The file %s cannot be replaced: another program (a spreadsheet, say) may hold it open. Close it and "
    "try again.";
// No '%s': the text needs no filling.
const char kWaitingForFolder[] =
    "Várakozás egy másik átalakításra ugyanebben a mappában...\n"
    "Waiting for another conversion in the same folder...";
const char kSameResultNames[] =
    "Két fájl eredménye ugyanazt a nevet kapná, nevezze át az egyiket: %s és %s\n"
    "Two files would give results of the same name, rename one of them: %s and %s";
const char kSkippedAsResult[] =
    "%s: kihagyva, a(z) %s eredménye\n"
    "%s: skipped, the result of %s";
const char kInputIsOwnResult[] =
    "A(z) %s a saját eredményfájlja vagy arra mutató hivatkozás, ezért nem alakítható át.\n"
    "The file %s is its own result file or a link to it, so it cannot be converted.";
const char kResultGone[] =
    "Az eredmény nincs a helyén, egy másik program közben elvette vagy felülírta: %s\n"
    "The result is no longer in place, another program took it away or replaced it meanwhile: %s";
const char kLockNameTaken[] =
    "A(z) %s nem használható zárolófájlként: mappa vagy hivatkozás áll a helyén. Törölje vagy nevezze "
    "át, és próbálja újra.\n"
    "The lock file %s cannot be used: a folder or a link stands at its name. Delete or rename it and try "
    "again.";
const char kStandardOutputNotWritten[] =
    "A szabványos kimenet nem írható\n"
    "Standard output could not be written";
const char kPathTooLong[] =
    "A kiválasztott fájl elérési útja túl hosszú.\n"
    "The path of the chosen file is too long.";
// The Hungarian block comes first, then the English one, aligned with spaces for a fixed-width
// terminal; it holds no '%s', so it needs no filling.
const char kUsage[] =
    "Használat: zelvora [KAPCSOLÓ]... FÁJL...\n"
    "Minden FÁJL egy nyilatkozat munkafüzetben (.xlsx, .ods) vagy CSV-ben; mellé kerül a -output.csv "
    "vagy a -error.txt fájl.\n"
    "  -q, --quiet       hibák után csak a záró szöveget írja ki, a hibajelentés tételeit nem\n"
    "      --json        az eredmény egy JSON-dokumentumként a szabványos kimenetre, a záró szövegek a\n"
    "                    szabványos hibakimenetre\n"
    "      --sheet NÉV   munkafüzetből ezt a munkalapot olvassa\n"
    "  -h, --help        ez a súgó\n"
    "  -V, --version     a program neve és változata\n"
    "      --            a további argumentumok fájlnevek, akkor is, ha kötőjellel kezdődnek\n"
    "Kilépési érték: 0, ha minden FÁJL átalakult; 1, ha valamelyik nem; 2 hibás parancssor esetén.\n"
    "Usage: zelvora [OPTION]... FILE...\n"
    "Each FILE is a declaration in a workbook (.xlsx, .ods) or exported as CSV; its -output.csv or "
    "-error.txt file is written beside it.\n"
    "  -q, --quiet       after errors, show only the closing text, not the entries of the error report\n"
    "      --json        the result as one JSON document on standard output, the closing texts on\n"
    "                    standard error\n"
    "      --sheet NAME  read this sheet of a workbook\n"
    "  -h, --help        show this help\n"
    "  -V, --version     show the program's name and version\n"
    "      --            take every further argument as a file name, even one that starts with '-'\n"
    "Exit status: 0 when every FILE converted, 1 when any did not, 2 for a wrong command line.";
// One '%s' per half, both filled with the same argument as typed.
const char kUnknownOption[] =
    "Ismeretlen kapcsoló: %s\n"
    "Unknown option: %s";
const char kOptionTakesNoArgument[] =
    "A(z) %s kapcsolónak nincs értéke\n"
    "Option %s does not take an argument";
const char kInterrupted[] =
    "%s: megszakítva, semmi sem változott\n"
    "%s: interrupted, nothing was changed";
const char kMissingSheetName[] =
    "A(z) %s kapcsoló után a munkalap neve kell\n"
    "The option %s needs the name of a sheet";
const char kStandardInput[] =
    "A szabványos bemenet (-) nem alakítható át, mert az eredmény a bemenet mellé kerül.\n"
    "Standard input (-) cannot be converted: the result is written beside the input.";
const char kSeeHelp[] =
    "Súgó: zelvora --help\n"
    "Help: zelvora --help";
// The number of entries not shown goes in as text, as it does in kEntryCount.
const char kMoreEntries[] =
    "A hibajelentés további tételei: %s\n"
    "Further entries in the error report: %s";

}  // namespace message

// Passing the same view as both arguments makes the alternation in fillPaths irrelevant: every
// '%s' gets `path`.
std::string fillPath(std::string_view pattern, std::string_view path) {
  return fillPaths(pattern, path, path);
}

std::string fillPaths(std::string_view pattern, std::string_view first, std::string_view second) {
  std::string text;
  // Room for the pattern plus two copies of each path covers patterns with two or four
  // placeholders; a pattern with more only costs a reallocation.
  text.reserve(pattern.size() + 2 * (first.size() + second.size()));
  // False while the next '%s' is to take `first`. It flips after each replacement and never
  // resets, so the count runs on across both halves: an odd count in the Hungarian half would swap
  // the order in the English half.
  bool secondNext = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The bound check keeps a '%' at the very end from reading past the pattern. Such a '%', or
    // one followed by any byte but 's', is copied as it stands: "50%" stays "50%", and "%%s"
    // becomes "%" followed by the path.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      text += secondNext ? second : first;
      // After a replacement the next '%s' takes the other argument, e.g. "%s and %s" with "a.csv"
      // and "b.csv" gives "a.csv and b.csv", and a third '%s' would take "a.csv" again.
      secondNext = !secondNext;
      // Skips the 's' that belongs to the placeholder just replaced.
      ++i;
    } else {
      // Bytes are copied one at a time. '%' and 's' are ASCII, and UTF-8 never uses ASCII bytes
      // inside a multi-byte character, so Hungarian letters pass through whole and are never split
      // by a match.
      text += pattern[i];
    }
  }
  return text;
}

// Decodes the UTF-8 bytes into a UString and applies the round trip of the overload below.
std::string inReportLetters(std::string_view utf8) {
  return inReportLetters(decodeBytes(utf8.data(), utf8.size(), "UTF-8"));
}

// A round trip through ISO-8859-2: 'ő' is in that character set and comes back unchanged, while
// '€' is not and comes back as '?', the way the report file would show it.
std::string inReportLetters(const UString& text) {
  // Encoding into the report's code page is the step where characters that ISO-8859-2 lacks are
  // replaced.
  const std::string latin2 = encodedString(text, "ISO-8859-2");
  // Decoding those bytes again and encoding the result as UTF-8 gives text that a terminal or JSON
  // can take, and it holds only characters the report file can also hold.
  return encodedString(decodeBytes(latin2.data(), latin2.size(), "ISO-8859-2"), "UTF-8");
}
