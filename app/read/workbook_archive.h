// The parts of a workbook's zip archive, read in pieces through zlib and the unzip half of minizip, with
// their sizes held to what their compressed size allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Why a workbook could not be read; None when it could. The run turns each into its message.
enum class WorkbookProblem : uint8_t {
  None,
  NoReader,        // this build has no workbook reader
  BadArchive,      // no zip directory where one must be
  Truncated,       // the archive or a part ends before its end
  BadChecksum,     // a part's CRC does not match its bytes
  MissingPart,     // a part that the workbook names is not in the archive
  UnsafePartName,  // a part named by an absolute path or with "..": no workbook program writes one
  PartTooLarge,    // inflates beyond its allowance: a zip bomb
  Encrypted,       // a part is encrypted
  BadXml,          // a part is not well-formed XML
  Doctype,         // a part declares a DOCTYPE, which could expand entities
  NotAWorkbook,    // a zip archive, but neither an Office Open XML nor an OpenDocument spreadsheet
  OutOfMemory,
};

// Random access to the archive's bytes; the run reads them from its file.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual std::uint64_t size() const = 0;
  // Reads up to `size` bytes from `offset`; fewer only where the source ended or could not be read.
  virtual std::size_t readAt(std::uint64_t offset, char* into, std::size_t size) = 0;
};

// All the bytes the parts of one workbook may inflate to, as a CSV file may hold.
inline constexpr std::uint64_t kMaxWorkbookBytes = 0x7FFFFFFE;
// A part may inflate to 100 times its compressed size and 1 MiB: far beyond any spreadsheet's XML (about 10
// to 30 times), far below a zip bomb's.
inline constexpr std::uint64_t kMaxPartRatio = 100;
inline constexpr std::uint64_t kPartAllowance = std::uint64_t{1} << 20;

// A part's bytes in pieces as they are inflated; the receiver answers false to read no further.
using PartPieces = std::function<bool(const char* bytes, std::size_t size)>;
// Where the next piece is to be inflated: room for `size` bytes, or null for none. It may ask for a larger
// piece by raising `size`.
using PieceRoom = std::function<char*(std::size_t& size)>;

class WorkbookArchive {
 public:
  WorkbookArchive();
  ~WorkbookArchive();
  WorkbookArchive(const WorkbookArchive&) = delete;
  WorkbookArchive& operator=(const WorkbookArchive&) = delete;

  // Reads the zip directory and checks every part's name.
  WorkbookProblem open(ArchiveSource& source);
  bool has(const std::string& part) const;
  // Inflates the part in pieces to `receive`; its CRC is checked when it is read to its end.
  WorkbookProblem read(const std::string& part, const PartPieces& receive);
  // The same, each piece inflated where `room` says (the XML parser's own buffer, which so saves a copy);
  // no room is OutOfMemory.
  WorkbookProblem read(const std::string& part, const PieceRoom& room, const PartPieces& receive);

 private:
  struct Zip;
  std::unique_ptr<Zip> zip_;
  // The bytes inflated, a part read again counted once (the sheets are looked at before they are read).
  std::uint64_t inflated_ = 0;
};
