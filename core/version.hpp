// The program's version, as --version prints it and picture files record
// it (340 is 3.40).
#pragma once

#include <string>

namespace pictra {

constexpr int kVersion = 340;

inline std::string version_text() {
  return std::to_string(kVersion / 100) + "." + std::to_string(kVersion / 10 % 10) + std::to_string(kVersion % 10);
}

}  // namespace pictra
