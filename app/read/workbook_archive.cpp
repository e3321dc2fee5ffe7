// The workbook's zip archive through minizip's unzip over the run's source; the one file that includes it.
#include "app/read/workbook_archive.h"

#if defined(ZELVORA_WORKBOOKS)

#include <unzip.h>

#include <algorithm>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// minizip's view of the source: a position over random access.
struct SourceStream {
  // The archive is read through `source`, which this pointer keeps, so the source must outlive
  // every read.
  ArchiveSource* source;
  std::uint64_t position = 0;
  // Set by a short read and reported to minizip through streamError.
  bool failed = false;
};

// The opaque pointer is the ArchiveSource given to open; each stream minizip opens gets its own
// position from 0, and a failed allocation returns null.
voidpf ZCALLBACK openStream(voidpf opaque, const void*, int) {
  return new (std::nothrow) SourceStream{static_cast<ArchiveSource*>(opaque)};
}

uLong ZCALLBACK readStream(voidpf, voidpf stream, void* into, uLong size) {
  auto* s = static_cast<SourceStream*>(stream);
  const std::size_t got = s->source->readAt(s->position, static_cast<char*>(into), size);
  s->position += got;
  if (got < size) s->failed = true;
  return static_cast<uLong>(got);
}

// The archive is only read: nothing is ever written.
uLong ZCALLBACK writeStream(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf stream) {
  return static_cast<SourceStream*>(stream)->position;
}

// The position may reach the end but never pass it. With a 100-byte source, SEEK_END with offset 0
// gives 100, and offset 1 gives -1. The check is written as a subtraction so that base plus offset
// cannot overflow.
long ZCALLBACK seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<SourceStream*>(stream);
  const std::uint64_t size = s->source->size();
  std::uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s->position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
  if (offset > size || base > size - offset) return -1;
  s->position = base + offset;
  return 0;
}

int ZCALLBACK closeStream(voidpf, voidpf stream) {
  delete static_cast<SourceStream*>(stream);
  return 0;
}

int ZCALLBACK streamError(voidpf, voidpf stream) {
  return static_cast<SourceStream*>(stream)->failed ? 1 : 0;
}

// A name no workbook program writes and an unpacker would put outside its folder.
bool unsafeName(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  std::size_t start = 0;
  // `<=` lets a name that ends in a separator give a last, empty component. "a/../b" and "x/.."
  // both hold "..", so both are refused; "a..b" is not refused.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// `names` holds every part's name from the directory, filled once by open. The destructor closes
// the archive handle.
struct WorkbookArchive::Zip {
  unzFile file = nullptr;
  std::unordered_set<std::string> names;
  // The most bytes of each part inflated so far.
  std::unordered_map<std::string, std::uint64_t> inflated;
  ~Zip() {
    if (file != nullptr) unzClose(file);
  }
};

WorkbookArchive::WorkbookArchive() = default;
WorkbookArchive::~WorkbookArchive() = default;

WorkbookProblem WorkbookArchive::open(ArchiveSource& source) {
  // A second open replaces the earlier Zip, and with it that archive's handle and names.
  zip_ = std::make_unique<Zip>();
  zlib_filefunc64_def functions{openStream, readStream,  writeStream, tellStream,
                                seekStream, closeStream, streamError, &source};
  // minizip passes the name to openStream only; any non-null name will do.
  zip_->file = unzOpen2_64("workbook", &functions);
  // A zip header at the start and no directory at the end: the file was cut short.
  if (zip_->file == nullptr) return WorkbookProblem::Truncated;
  int status = unzGoToFirstFile(zip_->file);
  while (status == UNZ_OK) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip_->file, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return WorkbookProblem::BadArchive;
    // A name that filled the 1024-byte buffer may have been cut short, so it is refused rather
    // than stored shortened.
    if (info.size_filename >= sizeof name || unsafeName(name)) return WorkbookProblem::UnsafePartName;
    zip_->names.insert(name);
    status = unzGoToNextFile(zip_->file);
  }
  // Any status other than the end of the list means the directory ended early.
  return status == UNZ_END_OF_LIST_OF_FILE ? WorkbookProblem::None : WorkbookProblem::Truncated;
}

bool WorkbookArchive::has(const std::string& part) const {
  return zip_ != nullptr && zip_->names.count(part) != 0;
}

// One vector serves every piece and is resized to whatever size the read asks for, 64 KiB by
// default.
WorkbookProblem WorkbookArchive::read(const std::string& part, const PartPieces& receive) {
  std::vector<char> piece;
  return read(
      part,
      [&piece](std::size_t& size) {
        piece.resize(size);
        return piece.data();
      },
      receive);
}

WorkbookProblem WorkbookArchive::read(const std::string& part, const PieceRoom& room,
                                      const PartPieces& receive) {
  if (!has(part)) return WorkbookProblem::MissingPart;
  unzFile file = zip_->file;
  // The last argument, 1, makes the match case-sensitive, as the names in `names` are.
  if (unzLocateFile(file, part.c_str(), 1) != UNZ_OK) return WorkbookProblem::MissingPart;
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return WorkbookProblem::BadArchive;
  // Bit 0 of the general purpose flag marks an encrypted entry.
  if ((info.flag & 1) != 0) return WorkbookProblem::Encrypted;
  // Checked before a byte is inflated, and again on the bytes as they come: minizip stops a part at the size
  // its header gives.
  const std::uint64_t allowed = info.compressed_size * kMaxPartRatio + kPartAllowance;
  // `before` refers to the map's entry, so raising it here is kept for the next read of this part.
  // Only bytes past the most read before are added to inflated_: a part read to 200 KiB and then
  // read to 500 KiB adds 300 KiB in all.
  std::uint64_t& before = zip_->inflated[part];
  if (info.uncompressed_size > allowed ||
      info.uncompressed_size - std::min<std::uint64_t>(before, info.uncompressed_size) >
          kMaxWorkbookBytes - inflated_)
    return WorkbookProblem::PartTooLarge;
  if (unzOpenCurrentFile(file) != UNZ_OK) return WorkbookProblem::BadArchive;
  constexpr std::size_t kPiece = 1 << 16;
  // unzReadCurrentFile counts in an int.
  constexpr std::size_t kLargestRoom = 0x7FFFFFFF;
  std::uint64_t total = 0;
  WorkbookProblem problem = WorkbookProblem::None;
  bool stopped = false;
  for (;;) {
    std::size_t size = kPiece;
    char* const into = room(size);
    // The room function may have raised `size`; a size that unzReadCurrentFile cannot take counts
    // as no room.
    if (into == nullptr || size > kLargestRoom) {
      problem = WorkbookProblem::OutOfMemory;
      break;
    }
    const int got = unzReadCurrentFile(file, into, static_cast<unsigned>(size));
    if (got < 0) {
      // Z_DATA_ERROR means the compressed bytes are corrupt; any other negative result is taken as
      // the data ending early.
      problem = got == Z_DATA_ERROR ? WorkbookProblem::BadArchive : WorkbookProblem::Truncated;
      break;
    }
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > before) {
      inflated_ += total - before;
      before = total;
    }
    if (total > info.uncompressed_size || total > allowed || inflated_ > kMaxWorkbookBytes) {
      problem = WorkbookProblem::PartTooLarge;
      break;
    }
    if (!receive(into, static_cast<std::size_t>(got))) {
      stopped = true;
      break;
    }
  }
  const int closed = unzCloseCurrentFile(file);
  // A receiver that stopped early returns None. Its CRC is not checked, since the part was not
  // read to its end.
  if (problem != WorkbookProblem::None || stopped) return problem;
  // Checked before the CRC: fewer bytes than the header gives means the part ended early.
  if (total != info.uncompressed_size) return WorkbookProblem::Truncated;
  if (closed == UNZ_CRCERROR) return WorkbookProblem::BadChecksum;
  return closed == UNZ_OK ? WorkbookProblem::None : WorkbookProblem::BadArchive;
}

#else

// A build without the libraries: every workbook gets the message that asks for a CSV save.
struct WorkbookArchive::Zip {};
WorkbookArchive::WorkbookArchive() = default;
WorkbookArchive::~WorkbookArchive() = default;
WorkbookProblem WorkbookArchive::open(ArchiveSource&) {
  return WorkbookProblem::NoReader;
}
bool WorkbookArchive::has(const std::string&) const {
  return false;
}
WorkbookProblem WorkbookArchive::read(const std::string&, const PartPieces&) {
  return WorkbookProblem::NoReader;
}
WorkbookProblem WorkbookArchive::read(const std::string&, const PieceRoom&, const PartPieces&) {
  return WorkbookProblem::NoReader;
}

#endif
