/*
 * Clips the bar's rectangle to the image once, then writes the pixels straight into row memory,
 * choosing each colour by its distance from the bar's own left edge.
 */
#include "paint/colour_bar.hpp"

#include <algorithm>

namespace pictra {

void draw_bar(Image& image, int left, int bottom, int length, int height, const BarLook& look) {
  if (image.access != Access::kLocated || image.locator == nullptr) return;
  const int x1 = std::max(left, 0);
  const int x2 = std::min(left + length, static_cast<int>(image.width));  // exclusive
  const int y1 = std::max(bottom, 0);
  const int y2 = std::min(bottom + height, static_cast<int>(image.height));
  if (x1 >= x2 || y1 >= y2) return;
  for (int y = y1; y < y2; ++y) {
    // One locate reaches from x1 to the end of the row.
    std::uint32_t* row = image.locate(x1, y);
    for (int x = x1; x < x2; ++x) {
      // Counted from the unclipped left edge, so a cut-off bar keeps its fill and marker in place:
      // with left = -3, image column 0 is at 3.
      const int along = x - left;
      std::uint32_t colour = along < look.fill_length ? look.fill_colour : 0x00000000;
      if (along == look.marker) colour = 0x00FFFFFF;
      row[x - x1] = colour;
    }
  }
}

}  // namespace pictra
