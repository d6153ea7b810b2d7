#include "display/pixels.hpp"

#include <algorithm>
#include <cstring>

#include "core/context.hpp"
#include "platform/hardware.hpp"

namespace pictra {

namespace {

// Coordinates are 16-bit; wider arguments are brought into a range where
// the run arithmetic cannot overflow and every position off the images
// stays off them.
constexpr int kFar = 1 << 30;
int keep_far(int v) { return std::clamp(v, -kFar, kFar); }
int keep16(int v) { return std::clamp(v, -32768, 32767); }

}  // namespace

// On the board a pixel sits at 4x + 2048 (y mod 16) in the window of bank
// y / 16; the simulated frame memory is one array of 512-pixel rows.
std::uint32_t* locate_screen(Image& image, int x, int y) {
  return static_cast<std::uint32_t*>(image.store) +
         (static_cast<std::ptrdiff_t>(y) * kScreenWidth + x);
}

// Sizes are kept to what the record's 16-bit fields hold.
MemoryImage::MemoryImage(int width, int height, std::uint32_t fill)
    : pixels_(static_cast<std::size_t>(std::clamp(width, 0, 32767)) *
                  static_cast<std::size_t>(std::clamp(height, 0, 32767)),
              fill) {
  record_.storage = Storage::kConventional;
  record_.access = Access::kLocated;
  record_.width = static_cast<std::int16_t>(std::clamp(width, 0, 32767));
  record_.height = static_cast<std::int16_t>(std::clamp(height, 0, 32767));
  record_.locator = &locate_conventional;
  record_.store = pixels_.data();
}

std::vector<std::uint32_t> MemoryImage::row(int y) const {
  const auto first = pixels_.begin() + static_cast<std::ptrdiff_t>(index(0, y));
  return std::vector<std::uint32_t>(first, first + record_.width);
}

Pixels::Pixels(Context& ctx) : Pixels(*ctx.platform.board, ctx.get<Pipeline>()) {}

Pixels::Pixels(platform::Board& board, Pipeline& pipeline) : pipeline_(pipeline) {
  screen.storage = Storage::kBoard;
  screen.access = Access::kLocated;
  screen.width = kScreenWidth;
  screen.height = kDefaultScreenHeight;
  screen.locator = &locate_screen;
  screen.store = board.memory();
  pipeline_.bind_background(&background_colour);
}

void Pixels::set_screen_height(int height) {
  screen.height = static_cast<std::int16_t>(std::clamp(height, 0, platform::Board::kRows));
}

std::uint32_t Pixels::get_pixel(int x, int y) const {
  Image& image = *target;
  if (!has_pixels(image) || x < 0 || x >= image.width || y < 0 || y >= image.height) {
    return background_colour;
  }
  return *image.locate(x, y);
}

void Pixels::put_pixel(int x, int y) {
  Image& image = *target;
  if (!has_pixels(image) || x < 0 || x >= image.width || y < 0 || y >= image.height) return;
  pipeline_.put(image.locate(x, y));
}

void Pixels::fill_span(int x1, int y, int x2) {
  Image& image = *target;
  if (!has_pixels(image) || y < 0 || y >= image.height) return;
  if (x2 < x1) std::swap(x1, x2);
  if (x1 >= image.width || x2 < 0) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, image.width - 1);
  for (int x = x1; x <= x2; x += kRunPixels) {
    const int n = std::min(kRunPixels, x2 - x + 1);
    pipeline_.fill_run(image.locate(x, y), n);
  }
}

void Pixels::fill_rectangle(int x1, int y1, int x2, int y2) {
  // Rows off the target change nothing, so only the ones on it are visited.
  const int top = std::min(y2, static_cast<int>(target->height) - 1);
  for (int y = std::max(y1, 0); y <= top; ++y) fill_span(x1, y, x2);
}

// Position i of the run (0 .. count - 1) goes to destination column dx + i
// from source column sx + i, or sx + count - 1 - i when mirrored; the run
// is clipped to the positions whose both ends lie inside their images, so a
// mirrored run cut at the front still shows the true mirror.
void Pixels::copy_span(int dx, int dy) {
  Image& src = *source;
  Image& dst = *destination;
  const std::int64_t count = copy.count;
  const std::int64_t sx = copy.source_x;
  const int sy = copy.source_y;
  if (count <= 0 || !has_pixels(src) || !has_pixels(dst)) return;
  if (dy < 0 || dy >= dst.height || sy < 0 || sy >= src.height) return;

  std::int64_t first = std::max<std::int64_t>(0, -static_cast<std::int64_t>(dx));
  std::int64_t end = std::min<std::int64_t>(count, dst.width - static_cast<std::int64_t>(dx));
  if (copy.mirror) {
    first = std::max(first, sx + count - src.width);
    end = std::min(end, sx + count);
  } else {
    first = std::max(first, -sx);
    end = std::min<std::int64_t>(end, src.width - sx);
  }
  if (first >= end) return;
  // From here every position is a column of both images.

  if (!copy.mirror) {
    for (std::int64_t i = first; i < end; i += kRunPixels) {
      const int n = static_cast<int>(std::min<std::int64_t>(kRunPixels, end - i));
      const std::uint32_t* from = src.locate(static_cast<int>(sx + i), sy);
      pipeline_.copy_run(from, dst.locate(static_cast<int>(dx + i), dy), n);
    }
    return;
  }
  std::uint32_t* reversed = scratch_.data();
  for (std::int64_t i = first; i < end; i += kRunPixels) {
    const int n = static_cast<int>(std::min<std::int64_t>(kRunPixels, end - i));
    // Positions i .. i + n - 1 read source columns last .. last - n + 1.
    const std::int64_t last = sx + count - 1 - i;
    const std::uint32_t* from = src.locate(static_cast<int>(last - n + 1), sy);
    for (int k = 0; k < n; ++k) reversed[k] = from[n - 1 - k];
    pipeline_.copy_run(reversed, dst.locate(static_cast<int>(dx + i), dy), n);
  }
}

// The caller keeps both runs inside their images; runs that are not are
// left alone rather than written outside the pixels.
void Pixels::span_exchange(int dx, int dy) {
  Image& src = *source;
  Image& dst = *destination;
  const int count = copy.count;
  const int sx = copy.source_x;
  const int sy = copy.source_y;
  const auto inside = [count](const Image& image, int x, int y) {
    return has_pixels(image) && x >= 0 && y >= 0 && y < image.height && x <= image.width - count;
  };
  if (count <= 0 || !inside(src, sx, sy) || !inside(dst, dx, dy)) return;
  std::uint32_t* held = scratch_.data() + kRunPixels;
  for (int i = 0; i < count; i += kRunPixels) {
    const int n = std::min(kRunPixels, count - i);
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(std::uint32_t);
    std::uint32_t* a = src.locate(sx + i, sy);
    std::memcpy(held, a, bytes);
    std::uint32_t* b = dst.locate(dx + i, dy);
    std::memmove(a, b, bytes);
    std::memcpy(b, held, bytes);
  }
}

void Pixels::set_block(int x1, int y1, int x2, int y2) {
  x1 = keep16(x1);
  y1 = keep16(y1);
  x2 = keep16(x2);
  y2 = keep16(y2);
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  block = Block{x1, y1, x2, y2, x2 - x1 + 1, y2 - y1 + 1};
}

void Pixels::block_copy(int dx, int dy) {
  dx = keep_far(dx);
  dy = keep_far(dy);
  copy.source_x = block.x1;
  copy.source_y = block.y1;
  copy.count = block.width;
  copy.row_count = block.height;
  if (!copy.row_order) {
    for (int row = 0; row < copy.row_count; ++row) {
      copy_span(dx, dy);
      ++dy;
      ++copy.source_y;
    }
  } else {
    // Source rows are read from y1 up while destination rows are written
    // from the far end back, so the block arrives turned over.
    dy += copy.row_count;
    for (int row = 0; row < copy.row_count; ++row) {
      --dy;
      copy_span(dx, dy);
      ++copy.source_y;
    }
  }
  copy.mirror = false;
  copy.row_order = false;
}

void Pixels::exchange_copy(int dx, int dy) {
  const Image& src = *source;
  const Image& dst = *destination;
  dx = keep_far(dx);
  dy = keep_far(dy);
  int sx = block.x1;
  int sy = block.y1;
  int count = block.width;
  int rows = block.height;
  const auto done = [this] {
    copy.mirror = false;
    copy.row_order = false;
  };
  if (!has_pixels(src) || !has_pixels(dst) || sy >= src.height || dy >= dst.height ||
      sx >= src.width || dx >= dst.width) {
    done();
    return;
  }
  if (block.x2 > src.width - 1) count = src.width - sx;
  if (dx + count > dst.width) count = dst.width - dx;
  if (block.y2 > src.height - 1) rows = src.height - sy;
  if (dy + rows > dst.height) rows = dst.height - dy;
  if (sx < 0) {
    count += sx;
    dx -= sx;
    sx = 0;
  }
  if (dx < 0) {
    count += dx;
    sx -= dx;
    dx = 0;
  }
  if (dy < 0) {
    rows += dy;
    sy -= dy;
    dy = 0;
  }
  if (sy < 0) {
    rows += sy;
    dy -= sy;
    sy = 0;
  }
  if (count <= 0 || rows <= 0) {
    done();
    return;
  }
  // Only an exchange that moves pixels leaves the pipeline at the plain copy.
  pipeline_.set_pipeline(test_code::kAlways, op_code::kStore);
  copy.source_x = sx;
  copy.count = count;
  copy.row_count = rows;
  if (!copy.row_order) {
    copy.source_y = sy;
    for (int row = 0; row < rows; ++row) {
      span_exchange(dx, dy);
      ++dy;
      ++copy.source_y;
    }
  } else {
    // The same pairs of rows, taken from the far end back.
    copy.source_y = sy + rows;
    dy += rows;
    for (int row = 0; row < rows; ++row) {
      --dy;
      --copy.source_y;
      span_exchange(dx, dy);
    }
  }
  done();
}

}  // namespace pictra
