// Conversion between bytes in a named charset and UString: UTF-8, UTF-16 and the single-byte tables.
#include <cstring>
#include <limits>
#include <new>

#include "charset/charset.h"

namespace {

// Resolves a charset name to its kind and parameter, falling back to ISO-8859-1, then hands the
// bytes or the text to one decoder or encoder by that kind. Decoders size a UStringBuffer first,
// with a counting pass for UTF-8 and a scan to the zero unit for UTF-16, then fill it. Encoders
// return new[] arrays ended by a zero byte, or by a zero unit for UTF-16. Single-byte charsets
// share the tables found through singleByteTablesOf.
struct ResolvedCharset {
  CharsetKind kind;
  int32_t param;
};

// A null or unknown name leaves lookupCharset without a match, so the ISO-8859-1 row is looked up
// instead and its kind and parameter are used.
ResolvedCharset resolveCharset(const char* name) {
  char canonical[64];
  ResolvedCharset resolved{CharsetNone, -1};
  if (lookupCharset(name, canonical, resolved.kind, resolved.param) == nullptr) {
    lookupCharset("ISO-8859-1", canonical, resolved.kind, resolved.param);
  }
  return resolved;
}

// Marks the whole-input mode of the UTF-16 decoder, which ends only at a zero unit.
constexpr std::size_t untilZeroUnit = std::numeric_limits<std::size_t>::max();

// A UString holds fewer than 2^32 units; a longer result is an allocation that cannot succeed.
uint32_t checkedLength(std::size_t units) {
  // The bound is inclusive, so 2^32 - 1 units are refused as well.
  if (units >= std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  return static_cast<uint32_t>(units);
}

UString decodeSingleByte(const unsigned char* bytes, std::size_t size, int32_t param) {
  if (size == 0) return UString();
  // ISO-8859-1 resolves to parameter 1, so it takes no table and each byte becomes the code point
  // of the same value; a parameter with no tables does the same.
  const SingleByteTables* tables = param > 1 ? singleByteTablesOf(param) : nullptr;
  const ByteToUnicodeTable* table = tables != nullptr ? tables->decode : nullptr;
  UStringBuffer buffer(checkedLength(size));
  char16_t* out = buffer.data();
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char byte = bytes[i];
    // A byte from 0x80 up indexes the table at byte - 0x80: 0xA4 reads codePoints[0x24].
    out[i] = byte < 0x80 || table == nullptr ? char16_t{byte} : char16_t{table->codePoints[byte - 0x80]};
  }
  return buffer.finish();
}

// One pass of the UTF-8 decoder; counts the units, and stores them too when `out` is given.
std::size_t runUtf8Decoder(const unsigned char* bytes, std::size_t size, char16_t* out) {
  std::size_t count = 0;
  int expected = 0;
  uint16_t accumulator = 0;
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char byte = bytes[i];
    bool continuation = byte >= 0x80 && byte <= 0xBF;
    if (expected > 0) {
      if (!continuation) {
        // The interrupted character and the interrupting byte are both dropped.
        expected = 0;
        accumulator = 0;
        continue;
      }
      // Each continuation byte adds six bits: C3 A9 starts at 0x03, then (0x03 << 6) | 0x29 gives
      // 0xE9.
      accumulator = static_cast<uint16_t>((accumulator << 6) | (byte & 0x3F));
      if (--expected == 0) {
        if (out != nullptr) out[count] = accumulator;
        ++count;
        accumulator = 0;
      }
      continue;
    }
    // A lead byte sets how many continuation bytes follow and keeps its own payload bits.
    if (byte < 0x80) {
      if (out != nullptr) out[count] = byte;
      ++count;
    } else if (byte >= 0xC0 && byte <= 0xDF) {
      expected = 1;
      accumulator = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      expected = 2;
      accumulator = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF7) {
      expected = 3;
      accumulator = byte & 0x07;
    } else if (byte >= 0xF8 && byte <= 0xFB) {
      expected = 4;
      accumulator = byte & 0x03;
    } else if (byte == 0xFC || byte == 0xFD) {
      expected = 5;
      accumulator = byte & 0x01;
    }
    // Stray continuation bytes and FE, FF are dropped.
  }
  // A sequence still open when the input ends is dropped without a unit.
  return count;
}

UString decodeUtf8(const unsigned char* bytes, std::size_t size) {
  // A leading UTF-8 byte order mark is skipped, so it never becomes a character.
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    size -= 3;
  }
  // The counting pass sizes the buffer exactly; the second pass reads the same bytes, so it writes
  // the same number of units.
  std::size_t count = runUtf8Decoder(bytes, size, nullptr);
  if (count == 0) return UString();
  UStringBuffer buffer(checkedLength(count));
  runUtf8Decoder(bytes, size, buffer.data());
  return buffer.finish();
}

// `size` bounds the input; untilZeroUnit trusts the input to hold a zero unit.
UString decodeUtf16(const unsigned char* bytes, std::size_t size, bool littleEndian) {
  // 0xFE + 0xFF is 0x1FD, so a byte order mark in either order is skipped; the byte order still
  // comes from `littleEndian`, not from the mark.
  if (size >= 2 && bytes[0] + bytes[1] == 0x1FD) {
    bytes += 2;
    if (size != untilZeroUnit) size -= 2;
  }
  std::size_t units = 0;
  // Both bytes of a unit must lie below `size`: with size 5, at most two units are read and the
  // odd last byte is ignored.
  while ((size == untilZeroUnit || 2 * units + 1 < size) &&
         (bytes[2 * units] != 0 || bytes[2 * units + 1] != 0)) {
    ++units;
  }
  if (units == 0) return UString();
  UStringBuffer buffer(checkedLength(units));
  char16_t* out = buffer.data();
  for (std::size_t i = 0; i < units; ++i) {
    unsigned char first = bytes[2 * i];
    unsigned char second = bytes[2 * i + 1];
    // The bytes 41 00 give 0x0041 little-endian and 0x4100 big-endian.
    out[i] = littleEndian ? static_cast<char16_t>(first | (second << 8))
                          : static_cast<char16_t>((first << 8) | second);
  }
  return buffer.finish();
}

UString decodeResolved(const unsigned char* bytes, std::size_t size, ResolvedCharset charset) {
  switch (charset.kind) {
    case SingleByte:
      return decodeSingleByte(bytes, size, charset.param);
    case Utf8:
      return decodeUtf8(bytes, size);
    case Utf16:
      // Only UTF-16LE resolves to parameter 1; UTF-16 and UTF-16BE decode as big-endian.
      return decodeUtf16(bytes, size, charset.param == 1);
    default:
      return UString();
  }
}

char* emptyArray(std::size_t zeroBytes) {
  // The braces zero every byte, so the array is already a terminated empty text.
  return new char[zeroBytes]{};
}

char* encodeSingleByte(const UString& text, int32_t param) {
  // Without tables, every unit from 0x80 up becomes '?'.
  const SingleByteTables* tables = singleByteTablesOf(param);
  const UnicodeToByteTable table = tables != nullptr ? tables->encode : UnicodeToByteTable{nullptr, 0};
  uint32_t length = text.length();
  const char16_t* units = text.units();
  char* out = new char[length + 1];
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t unit = units[i];
    uint8_t byte = '?';
    if (unit < 0x80) {
      byte = static_cast<uint8_t>(unit);
    } else if (table.bytes != nullptr) {
      // The page map picks the page by the high byte; 0x20AC reads page map entry 0x20, then
      // offset 256 * page + 0xAC; a zero page or a zero byte there leaves '?'.
      std::size_t page = table.bytes[unit >> 8];
      std::size_t at = 256 * page + (unit & 0xFF);
      if (page != 0 && at < table.size && table.bytes[at] != 0) byte = table.bytes[at];
    }
    out[i] = static_cast<char>(byte);
  }
  out[length] = '\0';
  return out;
}

char* encodeUtf8(const UString& text) {
  uint32_t length = text.length();
  const char16_t* units = text.units();
  // One byte for the terminator; each UTF-16 unit is encoded on its own as one to three bytes,
  // 0xE9 giving C3 A9.
  std::size_t size = 1;
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t unit = units[i];
    size += unit <= 0x7F ? 1 : unit <= 0x7FF ? 2 : 3;
  }
  char* out = new char[size];
  std::size_t at = 0;
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t unit = units[i];
    if (unit <= 0x7F) {
      out[at++] = static_cast<char>(unit);
    } else if (unit <= 0x7FF) {
      out[at++] = static_cast<char>(0xC0 | (unit >> 6));
      out[at++] = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out[at++] = static_cast<char>(0xE0 | (unit >> 12));
      out[at++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out[at++] = static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  out[at] = '\0';
  return out;
}

char* encodeUtf16(const UString& text, bool littleEndian) {
  std::size_t length = text.length();
  const char16_t* units = text.units();
  // Two extra bytes hold the terminating zero unit.
  char* out = new char[2 * length + 2];
  for (std::size_t i = 0; i < length; ++i) {
    uint16_t unit = units[i];
    auto low = static_cast<char>(unit & 0xFF);
    auto high = static_cast<char>(unit >> 8);
    out[2 * i] = littleEndian ? low : high;
    out[2 * i + 1] = littleEndian ? high : low;
  }
  out[2 * length] = '\0';
  out[2 * length + 1] = '\0';
  return out;
}

}  // namespace

const SingleByteTables* singleByteTablesOf(int32_t param) {
  for (const SingleByteTables& tables : singleByteTables) {
    if (tables.param == param) return &tables;
  }
  return nullptr;
}

UString decodeBytes(const char* bytes, const char* charset) {
  ResolvedCharset resolved = resolveCharset(charset);
  if (bytes == nullptr) return UString();
  // strlen would stop at the zero high byte of a unit such as 41 00, so UTF-16 is read up to its
  // first zero unit instead.
  std::size_t size = resolved.kind == Utf16 ? untilZeroUnit : std::strlen(bytes);
  return decodeResolved(reinterpret_cast<const unsigned char*>(bytes), size, resolved);
}

UString decodeBytes(const char* bytes, std::size_t size, const char* charset) {
  // Empty input returns before the name is resolved.
  if (bytes == nullptr || size == 0) return UString();
  return decodeResolved(reinterpret_cast<const unsigned char*>(bytes), size, resolveCharset(charset));
}

char* encodeText(const UString& text, const char* charset) {
  ResolvedCharset resolved = resolveCharset(charset);
  // An empty UTF-16 result still ends with a whole zero unit, so that readers stop inside the array.
  if (text.isEmpty()) return emptyArray(resolved.kind == Utf16 ? 2 : 1);
  switch (resolved.kind) {
    case SingleByte:
      return encodeSingleByte(text, resolved.param);
    case Utf8:
      return encodeUtf8(text);
    case Utf16:
      return encodeUtf16(text, resolved.param == 1);
    default:
      return emptyArray(1);
  }
}

std::string encodedString(const UString& text, const char* charset) {
  char* bytes = encodeText(text, charset);
  // The string is copied up to the first zero byte, then the array is released.
  std::string result(bytes);
  delete[] bytes;
  return result;
}
