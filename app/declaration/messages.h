// The tool's message catalogue: every text shown to the user, in UTF-8, Hungarian first. The texts live in
// messages.cpp, so that a changed wording recompiles that one file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "text/ustring.h"

namespace message {

// Error report entries.
extern const char kMissingFirstChapter[];
extern const char kBadFormCode[];
extern const char kBadProviderId[];
extern const char kBadYearMonth[];
extern const char kMissingSecondChapter[];
extern const char kInvalidNumber[];
// A quoted cell holds a ';' in a field that is written to the declaration file, whose separator it is.
extern const char kSemicolonInCell[];
// A quoted cell of an item line goes on over a line end: no item cell holds one, so most likely a quote
// was opened by mistake and took the lines after it.
extern const char kLineBreakInItemCell[];
// A cell holds what a spreadsheet writes for a failed formula; "%s" receives the value.
extern const char kSpreadsheetError[];
// The input ended before the item section began.
extern const char kMissingIdentification[];
extern const char kIncompleteItemLine[];
// A key cell of an item line whose form the declaration file cannot take.
extern const char kInvalidItemCode[];
extern const char kUtf16[];
// A file that is not UTF-8 whose letters fit more than one of the code pages Hungarian saves use (Excel's
// "CSV", "CSV (MS-DOS)" and "CSV (Macintosh)"), or one too little: read in the wrong one, its letters would
// turn into other letters.
extern const char kUnclearCodePage[];
// Bytes that are not well-formed UTF-8 in a file read as UTF-8: an overlong form, an encoded surrogate,
// a value beyond U+10FFFF, or a stray byte of another code page in a file with the UTF-8 mark.
extern const char kInvalidByteSequence[];
// A NUL byte inside the file: what follows it cannot be trusted to be the declaration.
extern const char kNulByte[];

// Workbooks. A row hidden (or hidden by a filter) among the declaration's rows: the tool never guesses
// whether it counts.
extern const char kHiddenRow[];
// A hidden column among the first 15 shifts every column after it; every "%s" receives its letter.
extern const char kHiddenColumn[];
// A quantity, VGEA002, MEV or MHO cell formatted as a date or time: its serial number is never read.
extern const char kDateCell[];
extern const char kPercentCell[];
// A formula whose value the file does not hold (written by a program that does not calculate).
extern const char kNoCachedValue[];
// No sheet, or several, can be the declaration's; every "%s" receives the sheets looked at.
extern const char kNoDeclarationSheet[];
extern const char kSeveralDeclarationSheets[];
// --sheet names no sheet of the workbook; the "%s" receive the name given, then the sheets, in each half.
extern const char kNoSuchSheet[];

// Every text above, in that order: what an entry of the error report may say.
std::span<const char* const> entryTexts();

// Closing texts; every "%s" receives the path of the file named.
extern const char kFileNotFound[];
extern const char kSuccess[];
extern const char kErrorsFound[];
// In the Windows message box after errors, under kErrorsFound: how many entries the report holds ("%s"),
// then its first entry, then the question whether to open the report.
extern const char kEntryCount[];
extern const char kOpenReport[];
// The open-file dialog's filters: the files a declaration is saved as (workbooks, CSV and text), and every
// file.
extern const char kDeclarationFiles[];
extern const char kAllFiles[];
extern const char kCannotRead[];
// Another program holds the input open for writing (a shared mapping included) as the run would read it.
extern const char kInputOpenForWriting[];
extern const char kTooLarge[];
extern const char kOutOfMemory[];
extern const char kCannotCreate[];
extern const char kCannotWrite[];
// The closing texts of a workbook name the sheet read: the first "%s" of each half receives the sheet,
// the second the file.
extern const char kSuccessSheet[];
extern const char kErrorsFoundSheet[];
// An OLE compound file: an Excel 97-2003 workbook or a workbook protected by a password.
extern const char kCompoundFile[];
// A workbook that cannot be read: the Hungarian and the English reason go between the halves' openings and
// the file.
extern const char kWorkbookUnreadableHu[];
extern const char kWorkbookUnreadableEn[];
// Why a workbook cannot be read, its Hungarian half and its English half.
extern const char kWorkbookTruncated[];
extern const char kWorkbookBadChecksum[];
extern const char kWorkbookMissingPart[];
extern const char kWorkbookUnsafePartName[];
extern const char kWorkbookPartTooLarge[];
extern const char kWorkbookEncrypted[];
extern const char kWorkbookBadXml[];
extern const char kWorkbookDoctype[];
extern const char kNotAWorkbook[];
extern const char kWorkbookDamaged[];
// A build without the workbook reader.
extern const char kNoWorkbookReader[];
// An earlier result that stands in the way and cannot be replaced or removed (another user's, say).
extern const char kCannotReplace[];
// The same on Windows when another program holds the earlier result open, the most common case of all.
extern const char kInUse[];
// On standard error while a run waits for another that puts its results into the same folder.
extern const char kWaitingForFolder[];
// Two inputs of one command line whose results would have the same names; "%s" receives the first input,
// then the second, in each half.
extern const char kSameResultNames[];
// One FILE of a command line is the result name of another: it is left out, the others are converted.
// "%s" receives the FILE left out, then the FILE whose result it is, in each half.
extern const char kSkippedAsResult[];
// The input is one of its own result names, or a link to one: its result would take away its data.
extern const char kInputIsOwnResult[];
// The result was put in place, but another program (a run in a folder that cannot be locked) took it
// away or put another file there before the run could say so.
extern const char kResultGone[];
// The name of the folder's lock holds something that cannot be the lock (a folder, a link).
extern const char kLockNameTaken[];
// A closing text or an entry could not be written to standard output (a full disk, a closed pipe).
extern const char kStandardOutputNotWritten[];
extern const char kPathTooLong[];
// The POSIX front end's help: on standard output for --help, on standard error without a FILE.
extern const char kUsage[];
// An argument that starts with "-" but is no option; every "%s" receives it.
extern const char kUnknownOption[];
// A long option given with a value ("--help=x"); every "%s" receives the option's whole name.
extern const char kOptionTakesNoArgument[];
// A run stopped by Ctrl+C, kill or a closed terminal before it put anything in place; every "%s"
// receives the FILE.
extern const char kInterrupted[];
// --sheet without the sheet's name; every "%s" receives the option as given.
extern const char kMissingSheetName[];
// "-" names no file, and the result could not be written beside standard input.
extern const char kStandardInput[];
// Closes a wrong command line.
extern const char kSeeHelp[];
// After the entries shown on a terminal; every "%s" receives how many are not shown.
extern const char kMoreEntries[];

}  // namespace message

// The pattern with every "%s" replaced by `path`; a path is never read as a pattern.
std::string fillPath(std::string_view pattern, std::string_view path);
// The same with two paths: the "%s" take `first` and `second` in turn.
std::string fillPaths(std::string_view pattern, std::string_view first, std::string_view second);
// UTF-8 text with every character that ISO-8859-2 lacks as '?', as the report file shows it: what a
// message is filled with (a sheet's name, a path) reads the same on a terminal, in JSON and in the file.
std::string inReportLetters(std::string_view utf8);
std::string inReportLetters(const UString& text);
