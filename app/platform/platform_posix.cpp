// Platform file calls on POSIX: paths are bytes, shown as UTF-8; temporary files guarded against signals.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/platform.h"
#include "charset/case_mapping.h"
#include "charset/charset.h"

namespace {

constexpr int kGuardedSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr const char* kHiddenPrefix = ".zelvora-";

// The temporary files a signal must remove: a few per run, plain C strings the handler can read.
std::atomic<char*> guardedNames[8];

std::atomic<const char*> interruptText{nullptr};

extern "C" void removeGuardedFilesAndEnd(int signal) {
  const int savedErrno = errno;
  for (auto& slot : guardedNames) {
    if (const char* name = slot.load()) ::unlink(name);
  }
  if (const char* text = interruptText.load()) {
    for (std::size_t left = std::strlen(text); left > 0;) {
      const ssize_t written = ::write(STDERR_FILENO, text, left);
      if (written <= 0) break;
      text += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  // End the way the signal would have ended the process without us.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  errno = savedErrno;
  raise(signal);
}

void installHandlersOnce() {
  static const bool installed = [] {
    for (int signal : kGuardedSignals) {
      struct sigaction previous {};
      sigaction(signal, nullptr, &previous);
      // A signal the caller ignores (nohup) or handles itself stays as it is.
      if (previous.sa_handler != SIG_DFL || (previous.sa_flags & SA_SIGINFO) != 0) continue;
      struct sigaction handler {};
      handler.sa_handler = removeGuardedFilesAndEnd;
      sigemptyset(&handler.sa_mask);
      for (int other : kGuardedSignals) sigaddset(&handler.sa_mask, other);
      sigaction(signal, &handler, nullptr);
    }
    // A write past the file size limit is then an ordinary write failure, reported as one, instead of a
    // run ended without a word and with its hidden file left. A handler of the caller's own stays.
    struct sigaction sizeLimit {};
    sigaction(SIGXFSZ, nullptr, &sizeLimit);
    if (sizeLimit.sa_handler == SIG_DFL && (sizeLimit.sa_flags & SA_SIGINFO) == 0) ::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)installed;
}

// The hidden files of this process, each with a descriptor that holds its lock (flock), so that the run
// that cleans the folder leaves them alone however their streams are opened and closed.
std::vector<std::pair<std::string, int>>& heldTemporaries() {
  static std::vector<std::pair<std::string, int>> held;
  return held;
}

// Takes the lock of a new hidden file; false when another run holds it already (it found the name
// between its creation and now: the run that cleans the folder, say). On a file system without locks
// the file goes unheld, and no run can clean it away either.
bool holdTemporary(int fd, const std::filesystem::path& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) return false;
  heldTemporaries().emplace_back(path.native(), held);
  return true;
}

void releaseTemporary(const std::filesystem::path& path) {
  auto& held = heldTemporaries();
  for (auto it = held.begin(); it != held.end(); ++it) {
    if (it->first == path.native()) {
      ::close(it->second);
      held.erase(it);
      return;
    }
  }
}

bool isTemporaryName(const char* name) {
  const std::size_t prefix = std::strlen(kHiddenPrefix);
  if (std::strncmp(name, kHiddenPrefix, prefix) != 0 || std::strlen(name) != prefix + 16 + 4) return false;
  for (std::size_t i = prefix; i < prefix + 16; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return std::strcmp(name + prefix + 16, ".tmp") == 0;
}

void guard(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  char* name = new char[bytes.size() + 1];
  std::memcpy(name, bytes.c_str(), bytes.size() + 1);
  for (auto& slot : guardedNames) {
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, name)) return;
  }
  delete[] name;  // more temporary files than slots: this one goes unguarded
}

void unguard(const std::filesystem::path& path) {
  releaseTemporary(path);
  for (auto& slot : guardedNames) {
    char* name = slot.load();
    if (name != nullptr && path.native() == name) {
      slot.store(nullptr);
      delete[] name;
      return;
    }
  }
}

// The signals held back beyond a hold `untilShown`, released by releaseHeldSignals().
bool holdUntilShown = false;
sigset_t heldForText;
bool signalsHeldForText = false;

const char* folderName(const std::filesystem::path& folder) {
  return folder.empty() ? "." : folder.c_str();
}

}  // namespace

std::FILE* openFile(const std::filesystem::path& path, FileMode mode) {
  return std::fopen(path.c_str(), mode == FileMode::ReadBytes ? "rb" : "wb");
}

bool removeFile(const std::filesystem::path& path) {
  return ::unlink(path.c_str()) == 0;
}

UString pathText(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  return decodeBytes(bytes.data(), bytes.size(), "UTF-8");
}

std::filesystem::path comparablePath(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  const UString text = decodeBytes(bytes.data(), bytes.size(), "UTF-8");
  // Names that are not UTF-8 (or that it cannot hold as units) have their ASCII letters folded alone.
  if (encodedString(text, "UTF-8") == bytes) return encodedString(toUpper(text, "en"), "UTF-8");
  std::string upper = bytes;
  for (char& byte : upper) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return upper;
}

NameKind nameKind(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? NameKind::Absent : NameKind::Other;
  if (S_ISREG(status.st_mode)) return NameKind::RegularFile;
  if (S_ISLNK(status.st_mode)) return NameKind::Link;
  return NameKind::Other;
}

bool fileIdentity(const std::filesystem::path& path, FileIdentity& identity) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return true;
}

FileFault replaceFault(const std::filesystem::path&) {
  return FileFault::None;
}

namespace {

void takeState(const struct stat& status, InputState& state) {
  state.sized = S_ISREG(status.st_mode);
  state.size = state.sized ? static_cast<std::uintmax_t>(status.st_size) : 0;
  state.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  state.changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
  state.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

bool inputState(std::FILE* file, InputState& state) {
  struct stat status {};
  if (::fstat(::fileno(file), &status) != 0) return false;
  takeState(status, state);
  return true;
}

bool pathState(const std::filesystem::path& path, InputState& state) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  takeState(status, state);
  return true;
}

InputWatch watchInput(std::FILE* file) {
#if defined(F_SETLEASE) && defined(F_SETSIG)
  const int fd = ::fileno(file);
  // The lease's break is told by a signal: one that is ignored unless a program asks for it, not SIGIO,
  // which would end the run. The lease itself is asked after.
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return InputWatch::Unavailable;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return InputWatch::Held;
  return errno == EAGAIN ? InputWatch::Busy : InputWatch::Unavailable;
#else
  (void)file;
  return InputWatch::Unavailable;
#endif
}

bool inputWatchHolds(std::FILE* file) {
#if defined(F_GETLEASE)
  // A break that is under way already shows the lease it is broken to.
  return ::fcntl(::fileno(file), F_GETLEASE) == F_RDLCK;
#else
  (void)file;
  return true;
#endif
}

void endInputWatch(std::FILE* file) {
#if defined(F_SETLEASE)
  ::fcntl(::fileno(file), F_SETLEASE, F_UNLCK);
#else
  (void)file;
#endif
}

std::FILE* createTemporaryFile(const std::filesystem::path& path) {
  installHandlersOnce();
  // Held back until the new name is guarded, so no signal can leave it behind.
  SignalHold hold;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // Held before anything is written; a run that cleaned the folder between the creation and the lock
  // took the name away, and the caller tries another.
  struct stat own {};
  struct stat named {};
  if (!holdTemporary(fd, path) || ::fstat(fd, &own) != 0 || ::lstat(path.c_str(), &named) != 0 ||
      own.st_ino != named.st_ino || own.st_dev != named.st_dev) {
    releaseTemporary(path);
    ::close(fd);
    errno = EEXIST;  // as for a name taken: another name is tried
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    releaseTemporary(path);
    ::close(fd);
    ::unlink(path.c_str());
    return nullptr;
  }
  guard(path);
  return file;
}

std::FILE* createUnnamedFile([[maybe_unused]] const std::filesystem::path& folder) {
#if defined(O_TMPFILE)
  installHandlersOnce();
  const int fd = ::open(folderName(folder), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // Named later through /proc (linking by the descriptor alone needs a privilege): without /proc the
  // file could never be named, so a named file is used instead.
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  struct stat status {};
  std::FILE* file = ::stat(link.c_str(), &status) == 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file == nullptr) ::close(fd);
  return file;
#else
  return nullptr;
#endif
}

bool nameUnnamedFile(std::FILE* file, const std::filesystem::path& path, bool temporary) {
  SignalHold hold;
  const std::string link = "/proc/self/fd/" + std::to_string(::fileno(file));
  // A hidden name is held from before it exists, so no run that cleans the folder can take it.
  if (temporary && !holdTemporary(::fileno(file), path)) return false;
  if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (temporary) releaseTemporary(path);
    return false;
  }
  if (temporary) guard(path);
  return true;
}

void takeModeOf(std::FILE* file, const std::filesystem::path& earlier) {
  struct stat status {};
  if (::lstat(earlier.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  const int fd = ::fileno(file);
  struct stat own {};
  if (::fstat(fd, &own) != 0) return;
  // The group first: changing it may clear bits that the mode then sets again. A group the user is not a
  // member of cannot be set, and the file keeps its own.
  if (own.st_gid != status.st_gid) (void)::fchown(fd, static_cast<uid_t>(-1), status.st_gid);
  ::fchmod(fd, status.st_mode & 0777);
}

bool removeTemporaryFile(const std::filesystem::path& path) {
  SignalHold hold;
  const bool removed = ::unlink(path.c_str()) == 0 || errno == ENOENT;
  unguard(path);
  return removed;
}

bool syncFile(std::FILE* file) {
  return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

void startWriting(std::FILE* file) {
#if defined(__linux__)
  if (std::fflush(file) != 0) return;
  ::sync_file_range(::fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
#endif
}

bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  SignalHold hold;
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  unguard(from);
  return true;
}

bool exchangeFiles([[maybe_unused]] const std::filesystem::path& first,
                   [[maybe_unused]] const std::filesystem::path& second) {
#if defined(RENAME_EXCHANGE)
  return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
#else
  return false;
#endif
}

bool linkFile(const std::filesystem::path& existing, const std::filesystem::path& link) {
  // A link at `existing` gets the second name itself, never what it points to.
  return ::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, link.c_str(), 0) == 0;
}

bool copyFile(const std::filesystem::path& existing, const std::filesystem::path& copy) {
  struct stat status {};
  if (::lstat(existing.c_str(), &status) != 0) return false;
  if (S_ISLNK(status.st_mode)) {
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t size = ::readlink(existing.c_str(), target.data(), target.size());
    if (size < 0 || static_cast<std::size_t>(size) >= target.size()) return false;
    target.resize(static_cast<std::size_t>(size));
    return ::symlink(target.c_str(), copy.c_str()) == 0;
  }
  const int from = ::open(existing.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return false;
  const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool copied = to >= 0;
  std::vector<char> block(1 << 16);
  while (copied) {
    const ssize_t got = ::read(from, block.data(), block.size());
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    for (ssize_t done = 0; copied && done < got;) {
      const ssize_t put = ::write(to, block.data() + done, static_cast<std::size_t>(got - done));
      copied = put > 0;
      done += put;
    }
  }
  // The bits where the file system keeps them (FAT keeps none of its own).
  if (copied) (void)::fchmod(to, status.st_mode & 07777);
  copied = copied && ::fsync(to) == 0;
  if (to >= 0) ::close(to);
  ::close(from);
  if (!copied && to >= 0) ::unlink(copy.c_str());
  return copied;
}

void removeStaleTemporaryFiles(const std::filesystem::path& folder) {
  DIR* listing = ::opendir(folderName(folder));
  if (listing == nullptr) return;
  const int folderFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (!isTemporaryName(entry->d_name)) continue;
    int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
      fd = ::openat(folderFd, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A run under way holds the lock of its hidden files; one killed outright holds nothing.
    struct stat own {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &own) == 0 && S_ISREG(own.st_mode) &&
        ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && own.st_ino == named.st_ino &&
        own.st_dev == named.st_dev) {
      ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(listing);
}

void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folderName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The renames have happened whatever this answers; it only decides whether a power cut can still undo
  // them, and some file systems cannot sync a folder at all.
  ::fsync(fd);
  ::close(fd);
}

SignalHold::SignalHold(bool untilShown) : untilShown_(untilShown) {
  sigset_t set;
  sigset_t before;
  sigemptyset(&set);
  for (int signal : kGuardedSignals) sigaddset(&set, signal);
  sigprocmask(SIG_BLOCK, &set, &before);
  for (int i = 0; i < 3; ++i) heldBefore_[i] = sigismember(&before, kGuardedSignals[i]) == 1;
}

SignalHold::~SignalHold() {
  sigset_t set;
  sigemptyset(&set);
  for (int i = 0; i < 3; ++i) {
    if (!heldBefore_[i]) sigaddset(&set, kGuardedSignals[i]);
  }
  if (untilShown_ && holdUntilShown) {
    heldForText = set;
    signalsHeldForText = true;
    return;
  }
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void holdSignalsUntilShown() {
  holdUntilShown = true;
}

void setInterruptText(const char* text) {
  installHandlersOnce();
  interruptText.store(text);
}

void releaseHeldSignals() {
  if (!signalsHeldForText) return;
  signalsHeldForText = false;
  sigprocmask(SIG_UNBLOCK, &heldForText, nullptr);
}

FolderLock::FolderLock(const std::filesystem::path& folder) {
  const int fd = ::open(folderName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    handle_ = fd;
    return;
  }
  // A folder that may be written but not read: a lock file in it instead.
  lockFile_ = true;
  name_ = std::filesystem::path(folderName(folder)) / ".zelvora.lock";
}

FolderLock::Attempt FolderLock::tryLock() {
  if (!lockFile_) {
    if (handle_ == kNone) return Attempt::Unavailable;
    if (::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) return Attempt::Held;
    return errno == EWOULDBLOCK || errno == EINTR ? Attempt::Busy : Attempt::Unavailable;
  }
  // Never through a link; the lock file of another user may only be read, which is enough for its lock.
  int fd = ::open(name_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EACCES) fd = ::open(name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return errno == ELOOP || errno == EISDIR || errno == ENXIO ? Attempt::NameTaken : Attempt::Unavailable;
  struct stat own {};
  if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode)) {
    ::close(fd);
    return Attempt::NameTaken;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK || errno == EINTR;
    ::close(fd);
    return busy ? Attempt::Busy : Attempt::Unavailable;
  }
  // The holder before removed the file as it let go: this lock is on a file nobody else will open.
  struct stat named {};
  if (::lstat(name_.c_str(), &named) != 0 || named.st_ino != own.st_ino || named.st_dev != own.st_dev) {
    ::close(fd);
    return Attempt::Busy;
  }
  handle_ = fd;
  return Attempt::Held;
}

FolderLock::~FolderLock() {
  if (handle_ == kNone) return;
  // Removed while still held, so that no waiter takes the lock of a file without a name.
  if (lockFile_) ::unlink(name_.c_str());
  ::close(static_cast<int>(handle_));  // closing releases the lock
}

void* allocateLargeBlock(std::size_t size) {
  // Mapped afresh, so it comes zero-filled, with one block more than asked so that a huge page's alignment
  // can be cut out of it; the rest is given back.
  if (size > SIZE_MAX - 2 * kLargeBlock) return nullptr;
  const std::size_t whole = wholeLargeBlocks(size);
  void* mapped =
      ::mmap(nullptr, whole + kLargeBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
  const std::uintptr_t end = start + whole + kLargeBlock;
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (end > aligned + whole) ::munmap(reinterpret_cast<void*>(aligned + whole), end - (aligned + whole));
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Only advice: where huge pages are off, the block is used as it is. A huge page needs the whole of its
  // range advised.
  ::madvise(block, whole, MADV_HUGEPAGE);
#endif
  return block;
}

void backPages(void* bytes, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  // From Linux 5.14 on; older systems refuse the advice.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + size) / page * page;
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)bytes;
  (void)size;
#endif
}

void freeLargeBlock(void* block, std::size_t size) {
  ::munmap(block, wholeLargeBlocks(size));
}
