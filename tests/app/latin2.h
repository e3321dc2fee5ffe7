// Test helper: UTF-8 text converted to ISO-8859-2 bytes by the system's iconv, an oracle nobody here wrote.
#pragma once

#include <string>

#if __has_include(<iconv.h>)
#include <iconv.h>

#include <stdexcept>

inline std::string latin2(const std::string& utf8) {
  iconv_t cd = iconv_open("ISO-8859-2", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no ISO-8859-2");
  std::string out(utf8.size() + 1, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("not ISO-8859-2 text: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

// The same where a character that ISO-8859-2 lacks becomes '?', as the report file writes it.
inline std::string latin2OrQuestionMark(const std::string& utf8) {
  iconv_t cd = iconv_open("ISO-8859-2", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no ISO-8859-2");
  std::string out(utf8.size() + 1, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  while (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
    // One whole UTF-8 character that the code page lacks.
    do {
      ++in;
      --inLeft;
    } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    *outPtr++ = '?';
    --outLeft;
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}
#define ZELVORA_HAVE_ICONV 1
#else
#include "charset/charset.h"

// Without iconv (the Windows build) the tool's own converter stands in; the Linux build checks that
// converter against iconv, byte for byte over the whole code page.
inline std::string latin2OrQuestionMark(const std::string& utf8) {
  return encodedString(decodeBytes(utf8.data(), utf8.size(), "UTF-8"), "ISO-8859-2");
}
#endif
