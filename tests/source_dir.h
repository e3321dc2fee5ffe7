// Where the test programs find the committed files they read (examples, fixtures, the Unicode data).
#pragma once

#include <cstdlib>
#include <filesystem>

namespace test_files {

// ZELVORA_SOURCE_DIR when set, else the sources this build was configured from: a test program runs the
// same through ctest and by hand, from any folder.
inline std::filesystem::path sourceDir() {
  const char* dir = std::getenv("ZELVORA_SOURCE_DIR");
  return dir != nullptr && *dir != '\0' ? std::filesystem::path(dir)
                                        : std::filesystem::path(ZELVORA_DEFAULT_SOURCE_DIR);
}

}  // namespace test_files
