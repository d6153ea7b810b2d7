/*
 * Finds how far pixels lie from a traced edge by stamping rather than searching. A disc of
 * distances is filled once, the field is cleared to kFarAway, and the disc is laid over each edge
 * point with the smaller value winning. The two weight functions then turn a field value into a
 * percentage.
 */
#include "image/edge_distance.hpp"

#include <algorithm>

#include "core/arith.hpp"
#include "image/image.hpp"
#include "outline/trig.hpp"

namespace pictra {

DiscSize distance_disc_size(int reach, int aspx, int aspy) {
  reach = std::max(reach, 0);
  // Both sizes are odd, so width / 2 and height / 2 hit the exact centre. A reach of 0 or less
  // gives a single pixel.
  return {2 * aspect_x(reach, aspx, aspy) + 1, 2 * reach + 1};
}

void fill_distance_disc(Image& disc, int reach, int aspx, int aspy) {
  const int cx = disc.width / 2;
  const int cy = disc.height / 2;
  const std::int64_t limit = static_cast<std::int64_t>(reach) * kDistanceUnit;
  for (int j = 0; j < disc.height; ++j) {
    std::uint32_t* row = disc.locate(0, j);
    for (int i = 0; i < disc.width; ++i) {
      const std::int64_t dx = scale_wide(static_cast<std::int64_t>(i - cx) * kDistanceUnit, aspy, aspx);
      const std::int64_t dy = static_cast<std::int64_t>(j - cy) * kDistanceUnit;
      const int d = isqrt(dx * dx + dy * dy);
      // With square pixels, 3 columns and 4 rows from the centre give 48 and 64, so d = 80, or 5
      // rows. A reach of 5 keeps it; a reach of 4 (limit 64) stores kFarAway.
      row[i] = d <= limit ? static_cast<std::uint32_t>(d) : kFarAway;
    }
  }
}

void clear_distance_field(Image& field) {
  for (int j = 0; j < field.height; ++j) std::fill_n(field.locate(0, j), field.width, kFarAway);
}

void stamp_edge_distance(Image& field, int origin_x, int origin_y, Image& disc,
                         const std::vector<ChainPoint>& points) {
  const int rx = disc.width / 2;
  const int ry = disc.height / 2;
  // The disc read once: a located pointer into one pool image does not
  // survive a locate of another.
  std::vector<std::uint32_t> d(static_cast<std::size_t>(disc.width) * disc.height);
  for (int j = 0; j < disc.height; ++j) {
    const std::uint32_t* row = disc.locate(0, j);
    std::copy_n(row, disc.width, d.begin() + static_cast<std::ptrdiff_t>(j) * disc.width);
  }
  for (const ChainPoint& p : points) {
    const int fx = p.x - origin_x - rx;  // the disc's corner in the field
    const int fy = p.y - origin_y - ry;
    // A disc corner at fx = -3 starts at disc column 3.
    const int i0 = std::max(0, -fx);
    const int i1 = std::min<int>(disc.width, field.width - fx);
    if (i0 >= i1) continue;
    for (int j = std::max(0, -fy); j < std::min<int>(disc.height, field.height - fy); ++j) {
      const std::uint32_t* dr = d.data() + static_cast<std::ptrdiff_t>(j) * disc.width + i0;
      std::uint32_t* f = field.locate(fx + i0, fy + j);
      // kFarAway is the largest 32-bit value, so it loses to any real distance without a test.
      for (int i = 0; i < i1 - i0; ++i) f[i] = std::min(f[i], dr[i]);
    }
  }
}

int halo_weight(std::uint32_t distance, int solid, int soft) {
  if (distance == kFarAway) return 0;
  const std::int64_t d = distance;
  const std::int64_t band = static_cast<std::int64_t>(solid) * kDistanceUnit;
  if (d <= band) return 100;
  const std::int64_t fringe = static_cast<std::int64_t>(soft) * kDistanceUnit;
  if (d >= band + fringe) return 0;
  // For solid 2 and soft 4, a distance of 64 gives (32 + 64 - 64) * 100 / 64 = 50. A soft of 0 has
  // returned above, so this never divides by 0.
  return static_cast<int>(scale_wide(band + fringe - d, 100, fringe));
}

int feather_weight(std::uint32_t distance, int width) {
  if (width <= 0 || distance == kFarAway) return 100;
  const std::int64_t depth = static_cast<std::int64_t>(width) * kDistanceUnit;
  if (distance >= depth) return 100;
  // For a width of 3, distance 0 gives 16 * 100 / 64 = 25 and distance 32 gives 75.
  return static_cast<int>(scale_wide(static_cast<std::int64_t>(distance) + kDistanceUnit, 100, depth + kDistanceUnit));
}

}  // namespace pictra
