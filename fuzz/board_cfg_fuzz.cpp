// BOARD.CFG comes from the system directory as any bytes: the reader takes
// only a marked file whose every value the video tools could have set, and
// what it takes writes back to the same sixteen bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "display/video_tools.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  const BoardConfigRead read = decode_board_config(std::span<const std::uint8_t>(data, size));
  if (read.fault != BoardConfigFault::kNone) return 0;
  const BoardConfig& c = read.config;
  if (c.lines_per_field < 100 || c.lines_per_field > 241 || c.x_offset < -10 || c.x_offset > 10 ||
      c.y_offset < -18 || c.y_offset > 18) {
    std::abort();
  }
  const auto bytes = encode_board_config(c);
  if (!std::equal(bytes.begin(), bytes.end(), data)) std::abort();
  return 0;
}
