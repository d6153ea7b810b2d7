// Tween files are outside input: any bytes give a tween or a refusal with
// its message, and a tween read is written back to as many bytes that
// read back as the same tween (unused bytes may differ).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "outline/tween.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const pictra::TwnRead r = pictra::read_twn(bytes);
  if (!r.ok) {
    check(!r.message.empty());
    return 0;
  }
  const std::vector<std::uint8_t> again = pictra::write_twn(r.tween);
  check(again.size() == size);
  const pictra::TwnRead back = pictra::read_twn(again);
  check(back.ok && back.tween == r.tween);
  return 0;
}
