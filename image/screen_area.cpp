/*
 * Copies rectangles between the screen image and plain vectors of words, clipped to the screen in
 * both directions. Reader and writer lay the words out alike, w to a row, so a vector goes back
 * with the same x, y, w and h it was read with. The guard uses the pair on the whole screen,
 * reading when made and writing in its destructor if still armed.
 */
#include "image/screen_area.hpp"

#include <algorithm>

#include "core/context.hpp"
#include "display/pixels.hpp"
#include "image/tga_io.hpp"
#include "paint/palette.hpp"

namespace pictra {

std::vector<std::uint32_t> read_area(Pixels& pixels, int x, int y, int w, int h) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), pixels.background_colour);
  Image& screen = pixels.screen;
  // With x = -3 and w = 10, columns 0 to 6 are copied and x1 - x = 3 skips the first three words
  // of each row.
  const int x1 = std::max(x, 0);
  const int x2 = std::min(x + w, static_cast<int>(screen.width));
  if (x1 >= x2) return out;
  for (int j = 0; j < h; ++j) {
    const int sy = y + j;
    if (sy < 0 || sy >= screen.height) continue;
    tga::get_span(screen, x1, sy, x2 - x1, out.data() + static_cast<std::ptrdiff_t>(j) * w + (x1 - x));
  }
  return out;
}

void put_area(Pixels& pixels, const std::vector<std::uint32_t>& words, int x, int y, int w, int h) {
  Image& screen = pixels.screen;
  const int x1 = std::max(x, 0);
  const int x2 = std::min(x + w, static_cast<int>(screen.width));
  if (x1 >= x2) return;
  for (int j = 0; j < h; ++j) {
    const int sy = y + j;
    if (sy < 0 || sy >= screen.height) continue;
    tga::put_span(screen, x1, sy, x2 - x1, words.data() + static_cast<std::ptrdiff_t>(j) * w + (x1 - x));
  }
}

ScreenGuard::ScreenGuard(Context& ctx) : ctx_(ctx) {
  // Has to come before the shot, or putting the shot back would bring the window back as part of
  // the picture.
  hide_palette_window(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  shot_ = read_area(pixels, 0, 0, pixels.screen.width, pixels.screen.height);
}

ScreenGuard::~ScreenGuard() {
  if (!armed_) return;
  Pixels& pixels = ctx_.get<Pixels>();
  put_area(pixels, shot_, 0, 0, pixels.screen.width, pixels.screen.height);
}

}  // namespace pictra
