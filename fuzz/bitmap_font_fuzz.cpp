// The bitmap font reader takes files the artist chooses: any bytes must give
// a fault or a font whose every glyph draws inside the data it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "outline/bitmap_font.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pictra::BitmapFont font;
  if (pictra::decode_bitmap_font(std::span<const std::uint8_t>(data, size), font) !=
      pictra::BitmapFontFault::kNone) {
    return 0;
  }
  for (int code = 0; code < 256; ++code) {
    const pictra::BitmapGlyph* g = font.glyph(code);
    const int left = g ? -(g->x_offset / 2) : 0;
    const int right = g ? left + (g->width + 1) / 2 : 0;
    auto check = [&](int x, int, int weight) {
      if (x < left || x >= right || weight < 25 || weight > 100) std::abort();
    };
    pictra::draw_bitmap_char(font, code, 0, 0, check);
  }
  std::vector<int> text(data, data + (size < 512 ? size : 512));
  pictra::draw_bitmap_text(font, text, 0, 0, [](int, int, int weight) {
    if (weight < 25 || weight > 100) std::abort();
  });
  return 0;
}
