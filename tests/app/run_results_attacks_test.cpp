// Attacks on the results in place: hidden files of killed runs, a folder without name swaps or links, an
// input that links to its own result, a lock name that cannot be a lock, results taken away meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/declaration/messages.h"
#include "app/platform/platform.h"
#include "app/run.h"
#include "app/write/output_names.h"
#include "app/write/result_file.h"
#include "run_support.h"
#include "tests/app/run_results_support.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace run_results;

// A FAT file system mounted through FUSE (fusefat) in a scratch folder: names that ignore case, each
// spelling its own inode, no hard links and no name swaps. Not mounted where FUSE, the tools or the rights
// are missing; `mounted()` says so.
class FatFolder {
 public:
  FatFolder() {
    const fs::path image = scratch_.path() / "fat.img";
    mountPoint_ = scratch_.path() / "fat";
    fs::create_directory(mountPoint_);
    const std::string command = "mkfs.fat -C '" + image.string() +
                                "' 4096 >/dev/null 2>&1 && fusefat -o rw+ '" + image.string() + "' '" +
                                mountPoint_.string() + "' >/dev/null 2>&1";
    mounted_ = std::system(command.c_str()) == 0;
  }
  ~FatFolder() {
    if (mounted_) std::system(("umount '" + mountPoint_.string() + "'").c_str());
  }
  bool mounted() const { return mounted_; }
  const fs::path& path() const { return mountPoint_; }

 private:
  ScratchFolder scratch_;
  fs::path mountPoint_;
  bool mounted_ = false;
};

// Runs `runConversion` in a child process as the user nobody, its exit status the run's; -1 when it could
// not become that user.
int runAsNobody(const fs::path& input) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    _exit(runConversion(input).exitStatus);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) != 99 ? WEXITSTATUS(status) : -1;
}

// Killed between naming the new result under a hidden name and renaming it (and, both names standing,
// just after the earlier result was swapped out under one): the hidden file is left. The next run that
// holds the folder's lock removes it, and only it: a hidden file that a run under way holds, and names that
// merely look alike, stay.
TEST(RunResultsAttacks, HiddenFilesOfKilledRunsAreRemovedByTheNextRun) {
  for (const PlacingStep step : {PlacingStep::Hidden, PlacingStep::KeptPlaced}) {
    SCOPED_TRACE(static_cast<int>(step));
    ScratchFolder folder;
    const fs::path input = folder.path() / "june.csv";
    writeBytes(input, kGood);
    writeBytes(folder.path() / "june-output.csv", "earlier output");
    writeBytes(folder.path() / "june-error.txt", "earlier report");
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      setPlacingStepHook([&](PlacingStep reached) {
        if (reached == step) kill(getpid(), SIGKILL);
      });
      runConversion(input);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "not killed at the step";
    std::size_t hidden = 0;
    for (const std::string& name : names(folder.path())) hidden += isTemporaryName(name) ? 1 : 0;
    EXPECT_EQ(hidden, 1u) << "the attack left no hidden file";

    const fs::path live = folder.path() / ".zelvora-00000000000000aa.tmp";
    std::FILE* held = createTemporaryFile(live);
    ASSERT_NE(held, nullptr);
    writeBytes(folder.path() / ".zelvora-notes.tmp", "mine");
    const RunOutcome outcome = runConversion(input);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.closingText;
    EXPECT_EQ(names(folder.path()),
              (std::vector<std::string>{".zelvora-00000000000000aa.tmp", ".zelvora-notes.tmp",
                                        "june-output.csv", "june.csv"}));
    EXPECT_EQ(readBytes(folder.path() / "june-output.csv"), keptFor(kGood));
    std::fclose(held);
    removeTemporaryFile(live);
  }
}

// Where names cannot be swapped (FAT) and the other name cannot be removed after the new result took its
// place (here a folder put there meanwhile), the earlier result is put back: it was kept under a hidden
// name (a copy on FAT, the swapped-out file elsewhere). Nothing else is left.
TEST(RunResultsAttacks, WithoutNameSwapsAnEarlierResultIsPutBackWhenTheOtherNameStays) {
  FatFolder fat;
  if (!fat.mounted()) std::printf("no FAT file system could be mounted here (fusefat, mkfs.fat, root)\n");
  ScratchFolder plain;
  for (const fs::path& folder : {plain.path(), fat.path()}) {
    if (folder == fat.path() && !fat.mounted()) continue;
    SCOPED_TRACE(folder.string());
    const fs::path input = folder / "june.csv";
    writeBytes(input, kGood);
    writeBytes(folder / "june-output.csv", "earlier output");
    writeBytes(folder / "june-error.txt", "earlier report");
    setPlacingStepHook([&](PlacingStep reached) {
      if (reached != PlacingStep::KeptPlaced) return;
      fs::remove(folder / "june-error.txt");
      fs::create_directory(folder / "june-error.txt");
      writeBytes(folder / "june-error.txt" / "kept.txt", "in the way");
    });
    const RunOutcome outcome = runConversion(input);
    setPlacingStepHook(nullptr);
    EXPECT_EQ(outcome.closingText, named(message::kCannotReplace, folder / "june-error.txt"));
    EXPECT_EQ(readBytes(folder / "june-output.csv"), "earlier output");
    std::vector<std::string> left = names(folder);
    EXPECT_EQ(left, (std::vector<std::string>{"june-error.txt", "june-output.csv", "june.csv"}));
    fs::remove_all(folder / "june-error.txt");
    fs::remove(folder / "june-output.csv");
    fs::remove(input);
  }
}

// On a FAT file system each spelling of a name has its own inode: June.csv and june.txt in one call
// were converted both, and the second run removed the result that the first had reported. Names that
// differ only in case are one everywhere, so the call is refused before either is converted.
TEST(RunResultsAttacks, NamesThatDifferOnlyInCaseCollideOnEveryFileSystem) {
  FatFolder fat;
  if (!fat.mounted()) std::printf("no FAT file system could be mounted here (fusefat, mkfs.fat, root)\n");
  ScratchFolder plain;
  for (const fs::path& folder : {plain.path(), fat.path()}) {
    if (folder == fat.path() && !fat.mounted()) continue;
    SCOPED_TRACE(folder.string());
    writeBytes(folder / "June.csv", kGood);
    writeBytes(folder / "june.txt", kBad);
    const std::vector<fs::path> inputs = {folder / "June.csv", folder / "june.txt"};
    EXPECT_EQ(collidingInputs(inputs), (std::optional<std::pair<std::size_t, std::size_t>>({0, 1})));
    // As a Windows drop of both would be, had it not been refused: the later run leaves the earlier
    // result alone.
    PlacedResults placed;
    EXPECT_EQ(runConversion(inputs[0], placed).exitStatus, 0);
    runConversion(inputs[1], placed);
    EXPECT_EQ(readBytes(folder / "June-output.csv"), keptFor(kGood));
    fs::remove(folder / "June-output.csv");
    fs::remove(folder / "june-error.txt");
    fs::remove(folder / "June.csv");
    fs::remove(folder / "june.txt");
  }
}

// june.csv a link to june-output.csv (or through another link): the run would read the earlier result and
// then replace or remove it, the input's own data. Refused before anything changes.
TEST(RunResultsAttacks, AnInputThatLinksToItsOwnResultIsRefused) {
  for (const bool twoLinks : {false, true}) {
    SCOPED_TRACE(twoLinks);
    ScratchFolder folder;
    writeBytes(folder.path() / "june-output.csv", kBad);
    fs::create_symlink(twoLinks ? "step.csv" : "june-output.csv", folder.path() / "june.csv");
    if (twoLinks) fs::create_symlink("june-output.csv", folder.path() / "step.csv");
    const std::vector<std::string> before = names(folder.path());
    const RunOutcome outcome = runConversion(folder.path() / "june.csv");
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.closingText, named(message::kInputIsOwnResult, folder.path() / "june.csv"));
    EXPECT_EQ(names(folder.path()), before);
    EXPECT_EQ(readBytes(folder.path() / "june-output.csv"), kBad);
  }
}

// The run says its result is in place only when it still stands at its name: another program (a run in
// a folder it could not lock) may have taken it away or put another file there.
TEST(RunResultsAttacks, AResultTakenAwayBeforeTheRunSaysSoIsNotReported) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced);
    ScratchFolder folder;
    const fs::path input = folder.path() / "june.csv";
    writeBytes(input, kGood);
    setPlacingStepHook([&](PlacingStep reached) {
      if (reached != PlacingStep::Done) return;
      fs::remove(folder.path() / "june-output.csv");
      if (replaced) writeBytes(folder.path() / "june-output.csv", "another program's");
    });
    const RunOutcome outcome = runConversion(input);
    setPlacingStepHook(nullptr);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.closingText, named(message::kResultGone, folder.path() / "june-output.csv"));
  }
}

// Two runs at once in a folder they may write to but not list (0733), on inputs with the same result names:
// each round exactly one whole result is left and nothing else, as where the folder can be locked.
TEST(RunResultsAttacks, RunsAtOnceInAFolderThatCannotBeListedTakeTurns) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play a user who may not list the folder";
  const std::string goodOutput = keptFor(kGood);
  const std::string badReport = keptFor(kBad);
  ScratchFolder folder;
  writeBytes(folder.path() / "june.csv", kGood);
  writeBytes(folder.path() / "june.txt", kBad);
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec |
                                     fs::perms::others_write | fs::perms::others_exec);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    int statuses[2] = {};
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      children[i] = fork();
      ASSERT_NE(children[i], -1);
      if (children[i] == 0) _exit(runAsNobody(folder.path() / (i == 0 ? "june.csv" : "june.txt")));
    }
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(waitpid(children[i], &statuses[i], 0), children[i]);
      ASSERT_TRUE(WIFEXITED(statuses[i]));
    }
    ASSERT_NE(WEXITSTATUS(statuses[0]), 255) << "could not become another user";
    const std::vector<std::string> left = names(folder.path());
    ASSERT_EQ(left.size(), 3u) << "files left: " << left.size();
    if (left[0] == "june-error.txt") {
      EXPECT_EQ(readBytes(folder.path() / left[0]), badReport);
    } else {
      ASSERT_EQ(left[0], "june-output.csv");
      EXPECT_EQ(readBytes(folder.path() / left[0]), goodOutput);
    }
  }
}

// A folder or a link at the lock file's name (where the folder cannot be read and a lock file is used):
// the run fails at once, naming it, and never opens what a link points to.
TEST(RunResultsAttacks, ALockNameThatCannotBeALockFailsAtOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play a user who may not list the folder";
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link to a file elsewhere" : "a folder");
    ScratchFolder folder;
    const fs::path lock = folder.path() / ".zelvora.lock";
    writeBytes(folder.path() / "june.csv", kGood);
    writeBytes(folder.path() / "elsewhere.txt", "someone's file");
    if (link) {
      fs::create_symlink("elsewhere.txt", lock);
    } else {
      fs::create_directory(lock);
    }
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runAsNobody(folder.path() / "june.csv"), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "waited for the lock";
    EXPECT_EQ(readBytes(folder.path() / "elsewhere.txt"), "someone's file");
    EXPECT_FALSE(fs::exists(folder.path() / "june-output.csv"));
    const RunOutcome outcome = runConversion(folder.path() / "june.csv");  // as root the folder is locked
    EXPECT_EQ(outcome.exitStatus, 0);
  }
}

}  // namespace
#endif
