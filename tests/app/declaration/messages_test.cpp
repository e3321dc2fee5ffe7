// The message catalogue against its wording, each letter one the report file's ISO-8859-2 holds (by iconv),
// and fillPath.
#include "app/declaration/messages.h"

#include <gtest/gtest.h>

#include "tests/app/latin2.h"

namespace {

// Each catalogue constant must equal its wording written out here in UTF-8, byte for byte, so a
// change to any message has to be made in both places. Where iconv is built in, each wording must
// also convert to ISO-8859-2 without throwing. That keeps every letter of the catalogue within
// what the report file can store.
TEST(Messages, EveryTextIsItsWordingInLettersTheReportFileHolds) {
  // Each row pairs a catalogue constant with its expected text. Only the constants listed here are
  // checked, so a new message needs a new row.
  const struct {
    // The catalogue constant as the program uses it, with its %s placeholders still unfilled.
    const char* stored;
    // Most wordings are Hungarian, then a newline, then English, and kFileNotFound splits them
    // with \r\n. kDeclarationFiles and kAllFiles join the two languages with " / " on one line.
    // kWorkbookUnreadableHu and kWorkbookUnreadableEn are each in one language and end in a space.
    const char* utf8;
  } rows[] = {
      {message::kFileNotFound, "A fájl nem található\r\nFile not found"},
      {message::kMissingFirstChapter, "Hiányzó sor: 0;1\nMissing line: 0;1"},
      {message::kBadFormCode, "MC01 legyen 2010 vagy 2012.\nMC01 must be 2010 or 2012."},
      {message::kBadProviderId,
       "M003_G és M003 az adatszolgáltató törzsszáma legyen (8 számjegy)\nM003_G and M003 must be the data "
       "provider's tax number (8 digits)"},
      {message::kBadYearMonth,
       "Hibás tárgyév és/vagy tárgyhó érték. Ez a program csak a 2021. évi jelentéseket kezeli.\nBad value "
       "for "
       "year and/or for month. This program works with year 2021 reports only."},
      {message::kMissingSecondChapter, "Hiányzó sor: 1;1\nMissing line: 1;1"},
      {message::kInvalidNumber,
       "Érvénytelen szám; kérjük, ne használjon ezres elválasztót.\nInvalid number, please do not use "
       "thousands separators."},
      {message::kSuccess, "A feldolgozás sikeres, az eredmény: %s\nProcessing successful, result in %s"},
      {message::kErrorsFound,
       "A feldolgozás során hibákat találtunk, lásd: %s\nErrors found during processing, see: %s"},
      {message::kNulByte,
       "A sorban NUL bájt áll, ezért a fájl hátralévő részét nem dolgoztuk fel.\nThe line contains a NUL "
       "byte, so the rest of the file was not processed."},
      {message::kSemicolonInCell,
       "A cellában pontosvessző áll, amelyet a nyilatkozatfájl nem tud tárolni.\nThe cell holds a semicolon, "
       "which the declaration file cannot hold."},
      {message::kLineBreakInItemCell,
       "A tételsor egyik cellájában sortörés áll; ellenőrizze az idézőjeleket.\nA cell of the item line "
       "holds a line break; check the quotes."},
      {message::kSpreadsheetError,
       "A cellában táblázatkezelő-hibaérték áll (%s); javítsa a képletet.\nThe cell holds a spreadsheet "
       "error "
       "value (%s); correct the formula."},
      {message::kMissingIdentification,
       "Hiányzó sor: az azonosító sor (MC01;M003_G;M003;MEV;MHO;...)\nMissing line: the identification line "
       "(MC01;M003_G;M003;MEV;MHO;...)"},
      {message::kIncompleteItemLine,
       "Hiányos tételsor: legalább TEKOD, UKOD, RTA/FTA és SZAORSZ kell.\nIncomplete item line: TEKOD, UKOD, "
       "RTA/FTA and SZAORSZ are needed at least."},
      {message::kInvalidItemCode,
       "Hibás kód a tételsorban: a TEKOD legfeljebb 8 számjegy (a vezető nullák elhagyhatók), az UKOD 2 "
       "számjegy, az RTA/FTA és a SZAORSZ kétbetűs országkód legyen, a PADO országkóddal kezdődjön.\nInvalid "
       "code in the item line: TEKOD must be up to 8 digits (leading zeros may be left out), UKOD 2 digits, "
       "RTA/FTA and SZAORSZ two-letter country codes, and PADO must start with a country code."},
      {message::kUtf16,
       "A fájl UTF-16 kódolású (Unicode szöveg); mentse CSV UTF-8 vagy CSV formátumban.\nThe file is in "
       "UTF-16 "
       "(Unicode text); save it as CSV UTF-8 or CSV."},
      {message::kUnclearCodePage,
       "A fájl kódlapja nem állapítható meg biztosan (Windows-1250, MS-DOS 852 vagy Mac közép-európai); "
       "mentse CSV UTF-8 formátumban.\nThe file's code page cannot be told for certain (Windows-1250, MS-DOS "
       "852 or Mac Central European); save it as CSV UTF-8."},
      {message::kInvalidByteSequence,
       "A sorban érvénytelen bájtsorozat áll, ezért a fájl hátralévő részét nem dolgoztuk fel.\nThe line "
       "contains an invalid byte sequence, so the rest of the file was not processed."},
      {message::kCannotRead, "A fájl nem olvasható: %s\nThe file cannot be read: %s"},
      {message::kInputOpenForWriting,
       "A(z) %s fájlt egy másik program írásra nyitva tartja. Zárja be, és próbálja újra.\nAnother program "
       "holds the file %s open for writing. Close it and try again."},
      {message::kTooLarge, "A fájl túl nagy: %s\nThe file is too large: %s"},
      {message::kOutOfMemory,
       "Nincs elég memória a fájl feldolgozásához: %s\nNot enough memory to process the file: %s"},
      {message::kCannotCreate, "A fájl nem hozható létre: %s\nThe file cannot be created: %s"},
      {message::kCannotWrite, "A fájl írása nem sikerült: %s\nThe file could not be written: %s"},
      {message::kCannotReplace, "A fájl nem írható felül: %s\nThe file cannot be replaced: %s"},
      {message::kInUse,
       "A(z) %s nem írható felül: lehet, hogy egy másik program (például a táblázatkezelő) nyitva tartja. "
       "Zárja be, és próbálja újra.\nThe file %s cannot be replaced: another program (a spreadsheet, say) "
       "may hold it open. Close it and try again."},
      {message::kWaitingForFolder,
       "Várakozás egy másik átalakításra ugyanebben a mappában...\nWaiting for another conversion in the "
       "same folder..."},
      {message::kSameResultNames,
       "Két fájl eredménye ugyanazt a nevet kapná, nevezze át az egyiket: %s és %s\nTwo files would give "
       "results of the same name, rename one of them: %s and %s"},
      {message::kSkippedAsResult, "%s: kihagyva, a(z) %s eredménye\n%s: skipped, the result of %s"},
      {message::kInputIsOwnResult,
       "A(z) %s a saját eredményfájlja vagy arra mutató hivatkozás, ezért nem alakítható át.\nThe file %s is "
       "its own result file or a link to it, so it cannot be converted."},
      {message::kResultGone,
       "Az eredmény nincs a helyén, egy másik program közben elvette vagy felülírta: %s\nThe result is no "
       "longer in place, another program took it away or replaced it meanwhile: %s"},
      {message::kLockNameTaken,
       "A(z) %s nem használható zárolófájlként: mappa vagy hivatkozás áll a helyén. Törölje vagy nevezze át, "
       "és próbálja újra.\nThe lock file %s cannot be used: a folder or a link stands at its name. Delete or "
       "rename it and try again."},
      {message::kOptionTakesNoArgument,
       "A(z) %s kapcsolónak nincs értéke\nOption %s does not take an argument"},
      {message::kInterrupted, "%s: megszakítva, semmi sem változott\n%s: interrupted, nothing was changed"},
      {message::kStandardOutputNotWritten,
       "A szabványos kimenet nem írható\nStandard output could not be written"},
      {message::kPathTooLong,
       "A kiválasztott fájl elérési útja túl hosszú.\nThe path of the chosen file is too long."},
      {message::kUsage,
       "Használat: zelvora [KAPCSOLÓ]... FÁJL...\n"
       "Minden FÁJL egy nyilatkozat munkafüzetben (.xlsx, .ods) vagy CSV-ben; mellé kerül a -output.csv vagy "
       "a -error.txt fájl.\n"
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
       "Exit status: 0 when every FILE converted, 1 when any did not, 2 for a wrong command line."},
      {message::kMissingSheetName,
       "A(z) %s kapcsoló után a munkalap neve kell\nThe option %s needs the name of a sheet"},
      {message::kHiddenRow,
       "A sor rejtett (vagy szűrő rejti el); jelenítse meg, vagy törölje, ha nem tartozik a nyilatkozathoz.\n"
       "The row is hidden (or hidden by a filter); unhide it, or delete it if it does not belong to the "
       "declaration."},
      {message::kHiddenColumn,
       "A(z) %s oszlop rejtett; jelenítse meg, vagy törölje, ha nem tartozik a nyilatkozathoz.\nColumn %s "
       "is hidden; unhide it, or delete it if it does not belong to the declaration."},
      {message::kDateCell,
       "A cella dátumként vagy időként van formázva; írja be számként.\nThe cell is formatted as a date or "
       "time; enter it as a number."},
      {message::kPercentCell,
       "A cella százalékként van formázva; írja be számként, százalék nélkül.\nThe cell is formatted as a "
       "percent; enter it as a number without a percent."},
      {message::kNoCachedValue,
       "A cellában képlet áll, amelynek értékét a fájl nem tárolja; nyissa meg és mentse a munkafüzetet egy "
       "táblázatkezelőben.\nThe cell holds a formula whose value the file does not store; open the workbook "
       "in a spreadsheet program and save it."},
      {message::kNoDeclarationSheet,
       "Egyik munkalap első tartalmi sora sem 0;1, így nincs nyilatkozat a munkafüzetben; megnézett "
       "munkalapok: %s\nNo sheet's first content row is 0;1, so the workbook holds no declaration; sheets "
       "looked at: %s"},
      {message::kSeveralDeclarationSheets,
       "Több munkalap is nyilatkozattal (0;1) kezdődik, és az aktív munkalap nem ilyen; tegye aktívvá az "
       "egyiket (vagy adja meg: --sheet NÉV): %s\nSeveral sheets begin with a declaration (0;1) and the "
       "active sheet is none of them; make one of them active (or give --sheet NAME): %s"},
      {message::kNoSuchSheet,
       "A munkafüzetben nincs %s nevű munkalap; munkalapjai: %s\nThe workbook has no sheet named %s; its "
       "sheets: %s"},
      {message::kSuccessSheet,
       "A feldolgozás sikeres (munkalap: %s), az eredmény: %s\nProcessing successful (sheet: %s), result in "
       "%s"},
      {message::kErrorsFoundSheet,
       "A feldolgozás során hibákat találtunk (munkalap: %s), lásd: %s\nErrors found during processing "
       "(sheet: %s), see: %s"},
      {message::kCompoundFile,
       "A fájl Excel 97-2003 munkafüzet (.xls) vagy jelszóval védett munkafüzet; mentse .xlsx vagy CSV UTF-8 "
       "formátumban, jelszó nélkül: %s\nThe file is an Excel 97-2003 workbook (.xls) or a password-protected "
       "workbook; save it as .xlsx or CSV UTF-8, without a password: %s"},
      {message::kNoWorkbookReader,
       "A program ezen változata nem olvas munkafüzetet; mentse CSV UTF-8 formátumban: %s\nThis build of the "
       "program cannot read workbooks; save it as CSV UTF-8: %s"},
      {message::kUnknownOption, "Ismeretlen kapcsoló: %s\nUnknown option: %s"},
      {message::kEntryCount,
       "A hibajelentés tételeinek száma: %s. Az első:\nEntries in the error report: %s. The first:"},
      {message::kOpenReport, "Megnyitja most a hibajelentést?\nOpen the error report now?"},
      {message::kDeclarationFiles,
       "Munkafüzetek, CSV- és szövegfájlok / Workbooks, CSV and text files (*.xlsx; *.xlsm; *.ods; *.csv; "
       "*.txt)"},
      {message::kAllFiles, "Minden fájl / All files (*.*)"},
      {message::kStandardInput,
       "A szabványos bemenet (-) nem alakítható át, mert az eredmény a bemenet mellé kerül.\n"
       "Standard input (-) cannot be converted: the result is written beside the input."},
      {message::kSeeHelp, "Súgó: zelvora --help\nHelp: zelvora --help"},
      {message::kMoreEntries, "A hibajelentés további tételei: %s\nFurther entries in the error report: %s"},
      {message::kWorkbookUnreadableHu, "A munkafüzet nem olvasható, mert "},
      {message::kWorkbookUnreadableEn, "The workbook cannot be read because "},
      {message::kWorkbookTruncated,
       "csonka: a fájl vége hiányzik\nit is cut short: the end of the file is missing"},
      {message::kWorkbookBadChecksum,
       "egy részének ellenőrzőösszege (CRC) hibás\nthe checksum (CRC) of a part is wrong"},
      {message::kWorkbookMissingPart, "hiányzik egy része\na part of it is missing"},
      {message::kWorkbookUnsafePartName,
       "egy részének neve abszolút útvonal vagy ../ elemet tartalmaz\nthe name of a part is an absolute path "
       "or "
       "holds ../"},
      {message::kWorkbookPartTooLarge,
       "egy része kibontva gyanúsan nagy (zip-bomba)\na part inflates to a suspicious size (a zip bomb)"},
      {message::kWorkbookEncrypted, "titkosított\nit is encrypted"},
      {message::kWorkbookBadXml, "egy része nem jól formált XML\na part of it is not well-formed XML"},
      {message::kWorkbookDoctype,
       "egy része DOCTYPE-deklarációt tartalmaz\na part of it holds a DOCTYPE declaration"},
      {message::kNotAWorkbook,
       "ez a zip-fájl nem .xlsx vagy .ods munkafüzet\nthis zip file is not an .xlsx or .ods workbook"},
      {message::kWorkbookDamaged, "a zip-archívuma sérült\nits zip archive is damaged"},
  };
  // EXPECT_EQ does not stop the loop, so every row is checked even after a mismatch.
  for (const auto& row : rows) {
    // Putting std::string on the left makes EXPECT_EQ compare the contents; two raw const char*
    // values would be compared as pointers.
    EXPECT_EQ(std::string(row.stored), row.utf8);
#ifdef ZELVORA_HAVE_ICONV
    // The report file and the closing texts hold no '?' of the catalogue's own.
    EXPECT_NO_THROW(latin2(row.utf8)) << row.utf8;
#endif
  }
}

// fillPath puts the path into each %s in one pass. Text inside the path is never scanned for
// placeholders, and a '%' not followed by 's' stays as written.
TEST(Messages, FillPathPutsThePathInEveryPlaceholderAndNeverReadsItAsAPattern) {
  // Two placeholders and one path: both become x, giving "a x b x".
  EXPECT_EQ(fillPath("a %s b %s", "x"), "a x b x");
  // The path itself holds %s. It is inserted literally and not filled again with itself, so the
  // result is "100%s".
  EXPECT_EQ(fillPath("%s", "100%s"), "100%s");
  // The '%' before a space is literal text. An empty path only removes the placeholder, leaving
  // the space before it.
  EXPECT_EQ(fillPath("50% off: %s", ""), "50% off: ");
  // A 5000-byte path checks that the result is not cut to some fixed length.
  const std::string longPath(5000, 'p');
  // kSuccess holds two %s of two bytes each, so the expected size is its length minus 4 plus 2 ×
  // 5000 = 10000 path bytes.
  EXPECT_EQ(fillPath(message::kSuccess, longPath).size(), std::string(message::kSuccess).size() - 4 + 10000);
}

// fillPaths fills the placeholders alternately, first path then second, and starts over at every
// odd one. A two-language message naming two files therefore gets them in the same order in both
// halves.
TEST(Messages, FillPathsPutsTheTwoPathsInTurn) {
  // Four placeholders: the first and third take a.csv, the second and fourth take a.txt.
  EXPECT_EQ(fillPaths("%s and %s; %s und %s", "a.csv", "a.txt"), "a.csv and a.txt; a.csv und a.txt");
  // The first path is the text %s and fills the only placeholder literally. The second path has no
  // place left and does not appear.
  EXPECT_EQ(fillPaths("%s", "%s", "x"), "%s");
}

// What fills a message keeps only the letters the report file holds, so the terminal, the JSON and the
// file read alike.
TEST(Messages, InReportLettersKeepsWhatIso88592HoldsAndShowsTheRestAsQuestionMarks) {
  // Each row holds the UTF-8 text given to inReportLetters and the text it must return.
  const struct {
    // Letters that ISO-8859-2 has pass unchanged, including ő, ű, Ő and Ű, which Latin-1 lacks.
    const char* given;
    // Kept letters stay as UTF-8 and every other character becomes '?'. The empty row checks that
    // empty input gives empty output.
    const char* shown;
  } rows[] = {
      {"árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ", "árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ"},
      {"Munka1, június", "Munka1, június"},
      {"€ 5", "? 5"},
      {"Лист1", "????1"},
      {"日本", "??"},
      {"a\xF0\x9F\x98\x80z", "a?z"},  // one character beyond U+FFFF, one '?'
      {"", ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(inReportLetters(std::string_view(row.given)), row.shown) << row.given;
}

}  // namespace
