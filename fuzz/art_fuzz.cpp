// The ART reader takes preset files from anywhere: any bytes give presets
// whose every value is in its range, or a reason; a preset read paints a
// stroke without leaving its tables, and the presets read write back to
// bytes that read as the same presets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "paint/gouache.hpp"
#include "paint/random.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  const ArtResult read = decode_art(std::span<const std::uint8_t>(data, size));
  if (!read.header_read && !read.presets.empty()) std::abort();
  for (const GouachePreset& p : read.presets) {
    if (preset_fault(p) != nullptr) std::abort();
    GouacheTables tables;
    tables.colours = p.colours;
    tables.response = response_table(spread_level(p.settings.spread), p.settings.direction_b);
    tables.response_direction = p.settings.direction_b;
    std::uint16_t state = 42;
    const Random random = [&state] { return next_random_byte(state); };
    tables.holes = dryness_holes(dryness_level(p.settings.wetness), random);
    add_shape_holes(tables.holes, p.brush);
    const GouachePlot plot = [](int, int, std::uint32_t) {};
    const GouacheContext g{tables, p.settings, random, plot, 17, 20};
    const GouacheDab dab{p.size, p.tip, 31};
    GouacheStroke st;
    start_gouache_stroke(st, g, dab, 100, 100);
    for (int i = 1; i < 6; ++i) {
      if (p.settings.tool_flag == 0) {
        gouache_brush_call(st, g, dab, 100 + 7 * i, 100 - 3 * i);
      } else {
        gouache_pen_call(st, g, dab, 100 + 7 * i, 100 - 3 * i);
      }
    }
  }
  if (read.presets.empty()) return 0;
  const std::vector<std::uint8_t> bytes = encode_art(read.presets);
  const ArtResult again = decode_art(bytes);
  if (again.fault != ArtFault::kNone || again.presets != read.presets) std::abort();
  return 0;
}
