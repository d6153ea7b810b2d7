#include "image/tga_place.hpp"

#include <algorithm>
#include <cstdint>

#include "core/arith.hpp"

namespace pictra::tga {

namespace {

// Keeps a span of length n starting at x within [low, low + room); when
// the span is longer than the room, the room is kept within the span.
int keep_within(int x, int n, int low, int room) {
  if (n <= room) return std::clamp(x, low, low + room - n);
  return std::clamp(x, low + room - n, low);
}

// v x den / num, halves away from zero, in 64 bits (v x den may not fit a
// scaled product when the file is large).
int scale_back(int v, Ratio r) {
  const std::int64_t p = static_cast<std::int64_t>(v < 0 ? -v : v) * r.den;
  const int q = div32(2 * p + r.num, 2 * static_cast<std::int64_t>(r.num));
  return v < 0 ? -q : q;
}

Placement clipped(int dest_x, int dest_y, int skip_x, int skip_y, int width, int height, int target_width,
                  int target_height) {
  Placement p;
  p.dest_x = dest_x;
  p.dest_y = dest_y;
  p.skip_x = skip_x;
  p.skip_y = skip_y;
  p.columns = std::max(0, std::min(width - skip_x, target_width - dest_x));
  p.rows = std::max(0, std::min(height - skip_y, target_height - dest_y));
  return p;
}

}  // namespace

Fit fit_of(int width, int height, int target_width, int target_height) {
  if (width == target_width && height == target_height) return Fit::kSame;
  if (width <= target_width && height <= target_height) return Fit::kSmaller;
  return Fit::kLarger;
}

Placement corner_placement(int width, int height, int target_width, int target_height) {
  return clipped(0, 0, 0, 0, width, height, target_width, target_height);
}

Box centred_box(int width, int height, int target_width, int target_height) {
  return Box{(target_width - width) / 2, (target_height - height) / 2, width, height};
}

Box box_at(int pen_x, int pen_y, int width, int height, int target_width, int target_height) {
  return Box{keep_within(pen_x - width / 2, width, 0, target_width),
             keep_within(pen_y - height / 2, height, 0, target_height), width, height};
}

Placement box_placement(const Box& box, int width, int height, int target_width, int target_height) {
  return clipped(box.x, box.y, 0, 0, width, height, target_width, target_height);
}

Overview overview(int width, int height, int target_width, int target_height) {
  Overview o;
  // The smaller of tw / w and th / h, compared without dividing.
  if (static_cast<std::int64_t>(target_width) * height <= static_cast<std::int64_t>(target_height) * width) {
    o.scale = Ratio{target_width, width};
  } else {
    o.scale = Ratio{target_height, height};
  }
  const int ow = scale(width, o.scale.num, o.scale.den);
  const int oh = scale(height, o.scale.num, o.scale.den);
  o.outline = Box{(target_width - ow) / 2, (target_height - oh) / 2, ow, oh};
  const int vw = scale(target_width, o.scale.num, o.scale.den);
  const int vh = scale(target_height, o.scale.num, o.scale.den);
  o.view = Box{o.outline.x + (ow - vw) / 2, o.outline.y + (oh - vh) / 2, vw, vh};
  return o;
}

Box view_at(const Overview& o, int pen_x, int pen_y) {
  const Box& out = o.outline;
  return Box{keep_within(pen_x - o.view.width / 2, o.view.width, out.x, out.width),
             keep_within(pen_y - o.view.height / 2, o.view.height, out.y, out.height), o.view.width,
             o.view.height};
}

Placement view_placement(const Overview& o, const Box& view, int width, int height, int target_width,
                         int target_height) {
  int skip_x = scale_back(view.x - o.outline.x, o.scale);
  int skip_y = scale_back(view.y - o.outline.y, o.scale);
  int dest_x = 0;
  int dest_y = 0;
  // A view reaching past the outline's left or lower edge puts the file
  // that far into the target instead.
  // Rounding may carry the view a pixel past the file's far edge.
  if (skip_x < 0) {
    dest_x = std::min(-skip_x, std::max(0, target_width - width));
    skip_x = 0;
  }
  if (skip_y < 0) {
    dest_y = std::min(-skip_y, std::max(0, target_height - height));
    skip_y = 0;
  }
  skip_x = std::clamp(skip_x, 0, std::max(0, width - target_width));
  skip_y = std::clamp(skip_y, 0, std::max(0, height - target_height));
  return clipped(dest_x, dest_y, skip_x, skip_y, width, height, target_width, target_height);
}

}  // namespace pictra::tga
