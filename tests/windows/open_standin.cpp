// Test helper: stands in for the program Windows opens a .txt file with. Writes the path it was given to
// open (its second argument) in UTF-8 into the file its first argument names, so that the test sees that
// the report was opened, and which.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: open_standin RECORD FILE\n", stderr);
    return 2;
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, nullptr, 0, nullptr, nullptr);
  std::string opened(size > 0 ? size : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, opened.data(), size, nullptr, nullptr);
  std::FILE* record = _wfopen(argv[1], L"wb");
  if (record == nullptr) return 1;
  std::fwrite(opened.data(), 1, opened.size() - 1, record);
  return std::fclose(record) == 0 ? 0 : 1;
}
