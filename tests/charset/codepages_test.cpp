// Every charset against the system's iconv: each byte and each BMP unit of the single-byte tables, and
// the whole BMP through UTF-8 and UTF-16.
#include "charset/charset.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// One iconv conversion; nullopt when iconv rejects the input.
class IconvConverter {
 public:
  // Opens a converter from one iconv encoding name to another; iconv_open returns (iconv_t)-1 on
  // failure, which valid() checks before anything converts.
  IconvConverter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~IconvConverter() {
    if (valid()) iconv_close(handle_);
  }
  // Copying is deleted because each object owns its handle and closes it once in the destructor.
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> convert(const std::string& input) {
    // Resets the conversion state first, so each call starts fresh whatever earlier calls on the
    // same handle left behind.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    // Four output bytes per input byte plus 16 covers the conversions these tests make: a 2-byte
    // UTF-16LE unit gets a 24-byte buffer. A buffer that still fills makes iconv fail, and the
    // result is nullopt.
    std::string output(4 * input.size() + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    // Any failure, whether an unconvertible or incomplete sequence or a full buffer, becomes
    // nullopt rather than a partial result.
    if (iconv(handle_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    // Flush what a composing converter still holds back.
    if (iconv(handle_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    // outLeft counts the unused tail, so this trims the output to the bytes iconv wrote.
    output.resize(output.size() - outLeft);
    return output;
  }

 private:
  iconv_t handle_;
};

// Writes each UTF-16 code unit low byte first, the layout iconv's UTF-16LE expects.
std::string utf16le(const std::u16string& units) {
  std::string bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Inverse of utf16le; a trailing odd byte is dropped.
std::u16string fromUtf16le(const std::string& bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return units;
}

// Builds a UString by copying the code units straight into a buffer sized for exactly that many
// units.
UString textOf(const std::u16string& units) {
  UStringBuffer buffer(static_cast<uint32_t>(units.size()));
  std::memcpy(buffer.data(), units.data(), units.size() * sizeof(char16_t));
  return buffer.finish();
}

bool isSurrogate(uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// Walks the registry up to the entry whose canonical name is null, asks lookupCharset for each
// name's kind and keeps the single-byte charsets; the canonical buffer and param are filled but
// not used here.
std::vector<const char*> singleByteCharsets() {
  std::vector<const char*> names;
  for (const CharsetEntry* entry = charsetRegistry; entry->canonicalName != nullptr; ++entry) {
    char canonical[64];
    CharsetKind kind;
    int32_t param;
    lookupCharset(entry->canonicalName, canonical, kind, param);
    if (kind == SingleByte) names.push_back(entry->canonicalName);
  }
  return names;
}

// The name iconv knows a charset by: glibc spells the Mac's Central European script its own way.
const char* iconvName(const char* charset) {
  return std::strcmp(charset, "x-mac-centraleurroman") == 0 ? "MAC-CENTRALEUROPE" : charset;
}

// Where glibc's iconv departs from the published code page on purpose.
struct KnownDeparture {
  const char* charset;
  uint16_t unit;
  const char* why;
};
const KnownDeparture knownDepartures[] = {
    // glibc encodes the canonical equivalents of U+0300/U+0301 as those; the code page lists only those.
    {"windows-1258", 0x0340, "U+0340 is encoded as U+0300"},
    {"windows-1258", 0x0341, "U+0341 is encoded as U+0301"},
};

const KnownDeparture* knownDeparture(const char* charset, uint32_t unit) {
  for (const KnownDeparture& departure : knownDepartures) {
    if (std::strcmp(departure.charset, charset) == 0 && departure.unit == unit) return &departure;
  }
  return nullptr;
}

// glibc writes a precomposed letter these code pages lack as base letter plus combining mark.
bool decomposesOnEncoding(const char* charset) {
  return std::strcmp(charset, "windows-1255") == 0 || std::strcmp(charset, "windows-1258") == 0;
}

// In the loop below, every single-byte charset in the registry is decoded one byte at a time with
// iconv's decoding used as the reference; bytes 0x00 to 0x7F are not covered by this loop.
TEST(CodePagesAgainstIconv, EveryHighByteDecodesAsIconvDecodesIt) {
  for (const char* charset : singleByteCharsets()) {
    IconvConverter toUnicode("UTF-16LE", iconvName(charset));
    ASSERT_TRUE(toUnicode.valid()) << charset;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const std::string input(1, static_cast<char>(byte));
      UString ours = decodeBytes(input.data(), 1, charset);
      // Every byte from 0x80 to 0xFF must decode to exactly one unit, whether the code page
      // defines it or not.
      ASSERT_EQ(ours.length(), 1u);
      std::optional<std::string> theirs = toUnicode.convert(input);
      // A byte the code page leaves undefined: iconv rejects it, we give U+FFFD.
      char16_t expected = theirs ? 0 : 0xFFFD;
      if (theirs) {
        std::u16string units = fromUtf16le(*theirs);
        // iconv must also give exactly one unit, so each defined byte maps to a single BMP unit.
        ASSERT_EQ(units.size(), 1u) << charset << " byte " << byte;
        expected = units[0];
      }
      EXPECT_EQ(ours.charAt(0), expected) << charset << " byte " << std::hex << byte;
    }
  }
}

TEST(CodePagesAgainstIconv, EveryBmpUnitEncodesAsIconvEncodesIt) {
  for (const char* charset : singleByteCharsets()) {
    IconvConverter fromUnicode(iconvName(charset), "UTF-16LE");
    ASSERT_TRUE(fromUnicode.valid()) << charset;
    std::u16string all;
    // All 65535 units from U+0001 go through encodeText in one call, surrogates included, so byte
    // unit-1 of the result belongs to unit.
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) all.push_back(static_cast<char16_t>(unit));
    std::unique_ptr<char[]> ours(encodeText(textOf(all), charset));
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
      auto byte = static_cast<unsigned char>(ours[unit - 1]);
      std::optional<std::string> theirs;
      // Surrogates are not sent to iconv; theirs stays empty and the last branch then requires
      // '?'.
      if (!isSurrogate(unit))
        theirs = fromUnicode.convert(utf16le(std::u16string(1, static_cast<char16_t>(unit))));
      if (theirs && theirs->size() == 1) {
        auto expected = static_cast<unsigned char>((*theirs)[0]);
        // A listed departure is skipped only when we wrote '?', so a table that did map the unit
        // is still compared with iconv.
        if (expected != byte && knownDeparture(charset, unit) != nullptr && byte == '?') continue;
        EXPECT_EQ(byte, expected) << charset << " U+" << std::hex << unit;
      } else if (theirs && decomposesOnEncoding(charset)) {
        EXPECT_EQ(byte, '?') << charset << " U+" << std::hex << unit << " (iconv decomposes it)";
      } else {
        // Any other multi-byte answer fails here. The streamed message is built only when the
        // expectation fails, that is when theirs holds a value, so *theirs is read only then.
        EXPECT_FALSE(theirs.has_value())
            << charset << " U+" << std::hex << unit << ": iconv gives " << ::testing::PrintToString(*theirs);
        EXPECT_EQ(byte, '?') << charset << " U+" << std::hex << unit;
      }
    }
    // One byte per unit puts the terminator at index 0xFFFF.
    EXPECT_EQ(ours[0xFFFF], '\0');
  }
}

TEST(CodePagesAgainstIconv, KnownDeparturesStillHold) {
  // Each named exception must still be one: iconv gives a byte, the table gives none.
  for (const KnownDeparture& departure : knownDepartures) {
    // The charset name goes to iconv as is; iconvName would leave the listed names unchanged
    // anyway.
    IconvConverter fromUnicode(departure.charset, "UTF-16LE");
    ASSERT_TRUE(fromUnicode.valid());
    std::optional<std::string> theirs = fromUnicode.convert(utf16le(std::u16string(1, departure.unit)));
    // If iconv stops giving a single byte, this fails and shows that the entry no longer describes
    // a departure.
    EXPECT_TRUE(theirs && theirs->size() == 1) << departure.why;
    std::unique_ptr<char[]> ours(encodeText(textOf(std::u16string(1, departure.unit)), departure.charset));
    EXPECT_EQ(ours[0], '?') << departure.why;
  }
}

// U+0001 to U+FFFF minus the 2048 surrogates gives 63487 units, each a whole scalar value, so
// every form can round-trip them.
std::u16string everyScalarUnit() {
  std::u16string units;
  for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    if (!isSurrogate(unit)) units.push_back(static_cast<char16_t>(unit));
  }
  return units;
}

TEST(UnicodeCharsetsAgainstIconv, WholeBmpEncodesAndDecodesAsIconv) {
  const std::u16string units = everyScalarUnit();
  const UString text = textOf(units);
  struct Form {
    const char* ours;
    const char* iconvName;
  };
  // Our UTF-16 is compared with iconv's UTF-16BE, so it must write big-endian bytes with no
  // byte-order mark. Decoding that same unmarked input as UTF-16 must then read it as big-endian.
  for (Form form : {Form{"UTF-8", "UTF-8"}, Form{"UTF-16", "UTF-16BE"}, Form{"UTF-16BE", "UTF-16BE"},
                    Form{"UTF-16LE", "UTF-16LE"}}) {
    IconvConverter fromUnicode(form.iconvName, "UTF-16LE");
    ASSERT_TRUE(fromUnicode.valid());
    // All units go through one call; UTF-8 needs at most 3 bytes for a BMP unit that takes 2 input
    // bytes, well within the 4-to-1 buffer.
    std::optional<std::string> theirs = fromUnicode.convert(utf16le(units));
    ASSERT_TRUE(theirs.has_value());
    std::unique_ptr<char[]> ours(encodeText(text, form.ours));
    EXPECT_EQ(std::string(ours.get(), theirs->size()), *theirs) << form.ours;
    // The result of encodeText must end with a zero byte right after the encoded bytes.
    EXPECT_EQ(ours[theirs->size()], '\0') << form.ours;
    UString decoded = decodeBytes(theirs->data(), theirs->size(), form.ours);
    // Decoding iconv's bytes must give back the original text, so each form round-trips.
    EXPECT_TRUE(decoded == text) << form.ours;
  }
}

}  // namespace
#endif
