// The POSIX front end: `zelvora [OPTION]... FILE...` converts each FILE in turn and shows each closing text,
// and after a run with errors the first entries of its report, as UTF-8.
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/declaration/messages.h"
#include "app/platform/platform.h"
#include "app/run.h"
#include "app/write/json_report.h"
#include "app/write/output_names.h"
#include "app/write/result_file.h"
#include "zelvora_version.h"

namespace {

// A catalogue text with the message box's CR LF as a terminal line end.
std::string terminalText(const std::string& utf8) {
  std::string result;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) result += utf8[i];
  }
  result += '\n';
  return result;
}

// A closing text with the file's name as given, byte for byte, as `ls -N` shows it: a name need not be
// UTF-8, nor hold only letters that ISO-8859-2 has.
std::string closingText(const RunOutcome& outcome) {
  if (outcome.pattern.empty()) return terminalText(outcome.closingText);
  return fillPath(terminalText(outcome.pattern), outcome.named.native());
}

// On a terminal, control characters (ESC, BEL, CR, and those of C1) are shown as '?', as `ls` shows them
// in names, so that a name or a cell cannot set the title, clear the screen or hide text; line feeds stay.
// Elsewhere (a file, a pipe) every byte is written as it is.
std::string forStream(std::FILE* stream, const std::string& text) {
  if (::isatty(::fileno(stream)) == 0) return text;
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) {
      shown += '?';
      if (c1) ++i;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

void print(std::FILE* stream, const std::string& text) {
  const std::string shown = forStream(stream, text);
  std::fwrite(shown.data(), 1, shown.size(), stream);
}

// A file's name as coreutils quote it in their messages: as it is where a shell would read it so, else
// in single quotes (an empty name, one with blanks or a shell's special characters).
std::string quotedName(const std::string& name) {
  bool plain = !name.empty();
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalnum(byte) == 0 && std::strchr("%+,-./:=@_^", c) == nullptr) plain = false;
  }
  if (plain) return name;
  std::string quoted = "'";
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A message of the command line itself (UTF-8 lines, each ended by LF), every line headed by the program's
// name, as GNU tools head theirs.
std::string commandLineText(const std::string& lines) {
  std::string headed;
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    headed += "zelvora: ";
    headed += lines.substr(start, end + 1 - start);
    start = end + 1;
  }
  return headed;
}

// What the command line asks for: the first of --help and --version wins over converting.
enum class Request { Convert, Help, Version };

struct CommandLine {
  std::vector<const char*> files;
  bool quiet = false;
  // One JSON document on standard output for the whole call; the closing texts on standard error.
  bool json = false;
  // --sheet NAME: the sheet of a workbook to read.
  std::string sheet;
  Request request = Request::Convert;

  void ask(Request wanted) {
    if (request == Request::Convert) request = wanted;
  }
};

// A wrong command line: what was wrong and where to read more, on standard error, exit status 2.
int usageError(const std::string& utf8Text) {
  print(stderr, commandLineText(utf8Text));
  print(stderr, terminalText(message::kSeeHelp));
  return 2;
}

// The long option that `argument` ("--" and a name) names: its whole name or a prefix of exactly one, as GNU
// tools take them ("--hel"); null for none or several.
const char* longOption(const char* argument) {
  static const char* const kNames[] = {"help", "version", "quiet", "json", "sheet"};
  const std::string_view given(argument + 2);
  const char* named = nullptr;
  for (const char* name : kNames) {
    if (!std::string_view(name).starts_with(given)) continue;
    if (named != nullptr) return nullptr;
    named = name;
  }
  return named;
}

// Reads every argument before any file is touched, so a wrong command line converts nothing. Options may
// stand anywhere before "--" and short ones may be grouped ("-qV").
// Returns 0 to go on, else the exit status.
int parse(int argc, char** argv, CommandLine& line) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (optionsEnded || argument[0] != '-') {
      line.files.push_back(argument);
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(argument, "-") == 0) {
      return usageError(terminalText(message::kStandardInput));
    } else if (argument[1] == '-') {
      // "--help=x": a value for an option that takes none is refused by the option's whole name.
      const char* equals = std::strchr(argument, '=');
      const std::string given = equals == nullptr ? std::string(argument) : std::string(argument, equals);
      const char* name = longOption(given.c_str());
      if (name == nullptr) return usageError(fillPath(terminalText(message::kUnknownOption), given));
      if (equals != nullptr && name[0] != 's') {
        return usageError(fillPath(terminalText(message::kOptionTakesNoArgument), std::string("--") + name));
      }
      if (name[0] == 'h') line.ask(Request::Help);
      if (name[0] == 'v') line.ask(Request::Version);
      if (name[0] == 'q') line.quiet = true;
      if (name[0] == 'j') line.json = true;
      if (name[0] == 's') {
        // "--sheet NAME" or "--sheet=NAME".
        if (equals == nullptr && i + 1 >= argc) {
          return usageError(fillPath(terminalText(message::kMissingSheetName), argument));
        }
        line.sheet = equals != nullptr ? equals + 1 : argv[++i];
      }
    } else {
      for (const char* letter = argument + 1; *letter != '\0'; ++letter) {
        if (*letter == 'h') {
          line.ask(Request::Help);
        } else if (*letter == 'V') {
          line.ask(Request::Version);
        } else if (*letter == 'q') {
          line.quiet = true;
        } else {
          // The letter alone when it is one byte; a letter of several UTF-8 bytes shows in its argument.
          const bool ascii = static_cast<unsigned char>(*letter) < 0x80;
          const std::string shown = ascii ? std::string{'-', *letter} : std::string(argument);
          return usageError(fillPath(terminalText(message::kUnknownOption), shown));
        }
      }
    }
  }
  return 0;
}

// A run that failed on its file, as against one that kept its error report or its result.
bool failedOnItsFile(const RunOutcome& outcome) {
  return outcome.kept == Kept::Nothing;
}

// A failure as coreutils tools say one: every line headed by the program's name, first the file and
// the system's reason where a call of the system failed, then the closing text.
std::string failureText(const char* file, const RunOutcome& outcome) {
  std::string lines;
  if (outcome.systemError != 0) lines = quotedName(file) + ": " + std::strerror(outcome.systemError) + "\n";
  return commandLineText(lines + closingText(outcome));
}

// What a run gave, as the JSON report holds it; its entries are moved out of `outcome`.
JsonRun jsonRun(const char* file, RunOutcome& outcome) {
  JsonRun run;
  run.file = file;
  run.outcome = outcome.kept == Kept::Output   ? "converted"
                : outcome.kept == Kept::Report ? "errors"
                                               : "failed";
  if (outcome.kept != Kept::Nothing) run.result = outcome.named.native();
  run.charset = outcome.charset;
  run.sheet = outcome.sheet;
  const std::string closing = closingText(outcome);
  const std::size_t end = closing.find('\n');
  run.closingHungarian = closing.substr(0, end);
  run.closingEnglish = closing.substr(end + 1, closing.size() - end - 2);
  run.entries = std::move(outcome.entries.first);
  return run;
}

// What the command line asks for, up to the last text written; the exit status.
int run(int argc, char** argv) {
  CommandLine line;
  if (const int status = parse(argc, argv, line); status != 0) return status;
  if (line.request == Request::Help) {
    print(stdout, terminalText(message::kUsage));
    return 0;
  }
  if (line.request == Request::Version) {
    print(stdout, "zelvora " ZELVORA_VERSION_TEXT "\n" ZELVORA_COPYRIGHT_TEXT
                  "\nLicense: " ZELVORA_LICENSE_TEXT "\n");
    return 0;
  }
  if (line.files.empty()) {
    print(stderr, terminalText(message::kUsage));
    return 2;
  }
  // A FILE given twice (or under another spelling of its name) is converted once.
  std::vector<const char*> files;
  {
    const std::vector<std::filesystem::path> given(line.files.begin(), line.files.end());
    for (const std::size_t kept : withoutRepeats(given)) files.push_back(line.files[kept]);
  }
  // FILEs that are results of other FILEs (the earlier results of `zelvora dir/*.csv`) are left out, each
  // with a line that says so; the others are converted.
  {
    const std::vector<std::filesystem::path> given(files.begin(), files.end());
    std::vector<bool> skipped(files.size(), false);
    for (const auto& [input, result] : inputsGivenAsResults(given)) {
      print(stderr,
            commandLineText(fillPaths(terminalText(message::kSkippedAsResult), files[result], files[input])));
      skipped[result] = true;
    }
    std::vector<const char*> converted;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!skipped[i]) converted.push_back(files[i]);
    }
    files = std::move(converted);
  }
  const std::vector<std::filesystem::path> inputs(files.begin(), files.end());
  if (const auto clash = collidingInputs(inputs)) {
    print(stderr, commandLineText(fillPaths(terminalText(message::kSameResultNames), files[clash->first],
                                            files[clash->second])));
    return 2;
  }
  const bool named = files.size() > 1;
  // A signal that comes while results are put in place ends the program only after their closing text.
  holdSignalsUntilShown();
  setLockWaiting({.onNotice = [] { print(stderr, terminalText(message::kWaitingForFolder)); }});
  PlacedResults placed;
  int status = 0;
  // The document is written a file at a time, so that a long call holds one file's entries at most.
  if (line.json) print(stdout, "[");
  for (const char* file : files) {
    // Ctrl+C while the file is read or converted: nothing of it was put in place. Said no more once the
    // run is over: a signal held back while its results were put in place ends the program silently.
    const std::string interrupted = commandLineText(fillPath(terminalText(message::kInterrupted), file));
    setInterruptText(interrupted.c_str());
    RunOutcome outcome =
        runConversion(std::filesystem::path(file), placed, {.sheet = line.sheet, .everyEntry = line.json});
    setInterruptText(nullptr);
    if (outcome.exitStatus != 0) status = 1;
    if (line.json) {
      print(stdout, (file == files.front() ? "\n" : ",\n") + jsonRunText(jsonRun(file, outcome)));
      outcome.entries = {};
    }
    if (failedOnItsFile(outcome)) {
      print(stderr, failureText(file, outcome));
      std::fflush(stderr);
      releaseHeldSignals();
      continue;
    }
    std::FILE* stream = outcome.icon == RunIcon::Information && !line.json ? stdout : stderr;
    // Which file a text is about, as `ls` heads the listing of each of several folders.
    if (named) print(stream, std::string(file) + ":\n");
    print(stream, closingText(outcome));
    if (!line.quiet && !line.json) {
      for (const ReportEntry& entry : outcome.entries.first) print(stderr, terminalText(entry));
      if (outcome.entries.count > outcome.entries.first.size()) {
        print(stderr, terminalMoreText(outcome.entries.count - outcome.entries.first.size()));
      }
    }
    std::fflush(stream);
    std::fflush(stderr);
    releaseHeldSignals();
  }
  if (line.json) print(stdout, "\n]\n");
  return status;
}

// Standard output closed, and both streams checked, as coreutils close them: a text that could not be
// written (a full disk, a closed pipe where SIGPIPE is ignored) makes the exit status at least 1. The
// results on disk stay as the runs left them.
int closeStreams(int status) {
  bool outputFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  outputFailed = std::fclose(stdout) != 0 || outputFailed;
  if (outputFailed) print(stderr, commandLineText(terminalText(message::kStandardOutputNotWritten)));
  const bool errorsFailed = std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
  return (outputFailed || errorsFailed) && status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe on standard output or error is a write error like any other (exit status 1), not the
  // end of the program in the middle of its texts.
  std::signal(SIGPIPE, SIG_IGN);
  return closeStreams(run(argc, argv));
}
