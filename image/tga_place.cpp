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

// Maps an offset within the room the view has to move in onto the room
// the file has, rounded, so that both ends of the one are both ends of the
// other (the scaled sizes are rounded, so scaling by the ratio alone could
// miss the file's edge by a pixel). No room to move in gives the middle.
int map_room(int offset, int view_room, int file_room) {
  if (view_room <= 0) return file_room / 2;
  const std::int64_t q = 2 * static_cast<std::int64_t>(offset) * file_room + view_room;
  return std::clamp(div32(q, 2 * static_cast<std::int64_t>(view_room)), 0, file_room);
}

// One direction of a view's placement: the source skip where the file is
// the larger, else the destination offset.
void place_axis(int view_pos, int view_size, int outline_pos, int outline_size, int file_size, int target_size,
                int& dest, int& skip) {
  dest = 0;
  skip = 0;
  if (file_size >= target_size) {
    skip = map_room(view_pos - outline_pos, outline_size - view_size, file_size - target_size);
  } else {
    dest = map_room(outline_pos - view_pos, view_size - outline_size, target_size - file_size);
  }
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
  int dest_x, dest_y, skip_x, skip_y;
  place_axis(view.x, view.width, o.outline.x, o.outline.width, width, target_width, dest_x, skip_x);
  place_axis(view.y, view.height, o.outline.y, o.outline.height, height, target_height, dest_y, skip_y);
  return clipped(dest_x, dest_y, skip_x, skip_y, width, height, target_width, target_height);
}

}  // namespace pictra::tga
