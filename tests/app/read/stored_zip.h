// Workbooks made in memory for the reader's tests: parts packed into a zip archive of stored entries, read
// through an ArchiveSource over the bytes.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/read/workbook_archive.h"

namespace stored_zip {

// Serves an archive's bytes from a string held in memory, so an ArchiveSource reader can run over
// an archive built by archive().
class MemorySource final : public ArchiveSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  // Copies at most size bytes from offset and returns how many it copied: zero at or past the end,
  // fewer near it, e.g. offset 8 of a ten-byte string with size 4 gives 2.
  std::size_t readAt(std::uint64_t offset, char* into, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    std::memcpy(into, bytes_.data() + offset, count);
    return count;
  }

 private:
  std::string bytes_;
};

// Appends the low sixteen bits least significant byte first, as zip fields are laid out: 0x1234
// gives the bytes 0x34, 0x12.
inline void put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}
inline void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// A zip archive of the parts, each stored (not deflated), with its CRC.
inline std::string archive(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string zip;
  std::string directory;
  for (const auto& [name, data] : parts) {
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // The entry's local header begins here, and the central directory record written below points
    // back to it.
    const auto offset = static_cast<uint32_t>(zip.size());
    const auto size = static_cast<uint32_t>(data.size());
    put32(zip, 0x04034B50);
    for (uint32_t v : {20u, 0u, 0u, 0u, 0u}) put16(zip, v);  // version, flags, stored, time, date
    // Stored data is not compressed, so the compressed and uncompressed sizes are the same value.
    for (uint32_t v : {crc, size, size}) put32(zip, v);
    put16(zip, static_cast<uint32_t>(name.size()));
    put16(zip, 0);
    zip += name;
    zip += data;
    // Each part's central directory record is gathered separately and appended after all the data.
    put32(directory, 0x02014B50);
    for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) put16(directory, v);
    for (uint32_t v : {crc, size, size}) put32(directory, v);
    put16(directory, static_cast<uint32_t>(name.size()));
    // Extra field, comment, disk number and internal attributes are all zero, followed by zero
    // external attributes.
    for (uint32_t v : {0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, 0);
    put32(directory, offset);
    directory += name;
  }
  // The end record needs the directory's start, which is where the data stops.
  const auto directoryOffset = static_cast<uint32_t>(zip.size());
  zip += directory;
  put32(zip, 0x06054B50);
  put16(zip, 0);
  put16(zip, 0);
  // Entry counts on this disk and in total are equal in a single-disk archive.
  put16(zip, static_cast<uint32_t>(parts.size()));
  put16(zip, static_cast<uint32_t>(parts.size()));
  put32(zip, static_cast<uint32_t>(directory.size()));
  put32(zip, directoryOffset);
  put16(zip, 0);
  return zip;
}

}  // namespace stored_zip
