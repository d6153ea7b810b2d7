// SEQFILE.SET is a text anyone may edit: any bytes must leave a state
// whose name is 1 to 4 letters and digits, whose number is one a frame can
// carry, and whose directories are words of at most 80 characters.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "image/sequence.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  SequenceState s;
  apply_sequence_file(std::string_view(reinterpret_cast<const char*>(data), size), s);
  check(!s.name.empty() && s.name.size() <= SequenceState::kMaxName);
  for (char c : s.name) check(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)));
  check(s.number >= 0 && s.number <= 9999);
  for (const std::string& dir : s.directories) {
    check(dir.size() <= 80);
    for (char c : dir) check(static_cast<unsigned char>(c) > 32 && static_cast<unsigned char>(c) != 127);
    if (!dir.empty()) {
      const auto path = frame_path(dir, s.name, s.number);
      if (path) check(path->size() <= SequenceState::kMaxPath);
    }
  }
  return 0;
}
