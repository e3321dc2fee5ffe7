// The built `zelvora` program and its streams: names with control characters on a terminal, a closed
// pipe on standard output or error, and Ctrl+C while it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/front/program_support.h"
#include "tests/app/run_support.h"

#if defined(ZELVORA_BINARY) && !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace program;
namespace fs = std::filesystem;

// Starts the program in `folder` with `arguments`, the default action for every signal it may meet, its
// standard error into the file `err`; `prepare` runs in the child before the program starts (to set up
// standard output).
template <class Prepare>
pid_t start(const ScratchFolder& folder, const std::vector<std::string>& arguments, const fs::path& err,
            Prepare prepare) {
  const pid_t child = fork();
  if (child != 0) return child;
  for (const int signal : {SIGPIPE, SIGINT}) ::signal(signal, SIG_DFL);
  if (chdir(folder.path().c_str()) != 0) _exit(126);
  if (!err.empty()) {
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
  }
  prepare();
  std::vector<char*> argv{const_cast<char*>(ZELVORA_BINARY)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(ZELVORA_BINARY, argv.data());
  _exit(127);
}

int exitStatus(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A name that holds ESC, BEL and CR would set the terminal's title and hide text: on a terminal every
// control character is shown as '?', as `ls` shows it; in a file or a pipe the name stays byte for byte.
TEST(ProgramStreams, ControlCharactersInNamesAreShownAsQuestionMarksOnATerminal) {
  ScratchFolder folder;
  const std::string base = "june\x1B]0;owned\x07\r";
  writeBytes(folder.path() / (base + ".csv"), kGood);
  writeBytes(folder.path() / "bad\x1B[2J.csv", "x\n");

  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string side = ptsname(terminal);
  const pid_t child = start(folder, {base + ".csv", "bad\x1B[2J.csv"}, "", [&] {
    setsid();
    const int fd = open(side.c_str(), O_RDWR);
    dup2(fd, 1);
    dup2(fd, 2);
  });
  std::string shown;
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
  close(terminal);
  EXPECT_EQ(exitStatus(child), 1);
  EXPECT_EQ(shown.find_first_of("\x1B\x07"), std::string::npos) << shown;
  EXPECT_NE(shown.find("june?]0;owned?\?-output.csv"), std::string::npos) << shown;
  EXPECT_NE(shown.find("bad?[2J-error.txt"), std::string::npos) << shown;

  const Ran piped = runProgram(folder, "'" + base + ".csv'");
  EXPECT_EQ(piped.out, "A feldolgozás sikeres, az eredmény: " + base +
                           "-output.csv\nProcessing successful, result in " + base + "-output.csv\n");
}

// Standard output or error a pipe nobody reads any more (`zelvora june.csv | head -0`): a write error like
// any other, exit status 1, the results on disk as the run left them; never the end by SIGPIPE.
TEST(ProgramStreams, AClosedPipeIsAWriteErrorNotTheEndOfTheProgram) {
  for (const bool onError : {false, true}) {
    SCOPED_TRACE(onError ? "standard error" : "standard output");
    ScratchFolder folder;
    writeBytes(folder.path() / "june.csv", onError ? "x\n" : kGood);
    const fs::path err = folder.path() / "err";
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t child = start(folder, {"june.csv"}, onError ? "" : err.string(), [&] {
      dup2(ends[1], onError ? 2 : 1);
      if (onError) {
        const int fd = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
      }
    });
    close(ends[1]);
    EXPECT_EQ(exitStatus(child), 1);
    if (!onError) {
      EXPECT_EQ(readBytes(err),
                "zelvora: A szabványos kimenet nem írható\nzelvora: Standard output could not be "
                "written\n");
    }
    EXPECT_TRUE(fs::exists(folder.path() / (onError ? "june-error.txt" : "june-output.csv")));
  }
}

// Ctrl+C while the program reads its input (here a FIFO that a writer keeps open): it says that nothing was
// changed, ends by the signal, and the earlier results stand as they were.
TEST(ProgramStreams, AnInterruptedRunSaysThatNothingWasChanged) {
  ScratchFolder folder;
  const fs::path fifo = folder.path() / "june.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  writeBytes(folder.path() / "june-output.csv", "earlier output");
  const fs::path err = folder.path() / "err";
  const pid_t child = start(folder, {"june.csv"}, err, [] {});
  const int writer = open(fifo.c_str(), O_WRONLY);  // waits for the program to open it
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "0;1\n", 4), 4);
  usleep(200 * 1000);
  kill(child, SIGINT);
  EXPECT_EQ(exitStatus(child), 128 + SIGINT);
  close(writer);
  EXPECT_EQ(readBytes(err),
            "zelvora: june.csv: megszakítva, semmi sem változott\nzelvora: june.csv: interrupted, nothing "
            "was changed\n");
  EXPECT_EQ(readBytes(folder.path() / "june-output.csv"), "earlier output");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"err", "june-output.csv", "june.csv"}));
}

}  // namespace
#endif
