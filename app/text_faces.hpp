// The text screen's fonts, converted at build time (tools/textfont) from
// the Terminus sizes the distribution ships: cells of 8 x 16 up to 16 x 32,
// smallest first.
#pragma once

#include <cstdint>

namespace pictra::app {

struct TextFace {
  int width;   // cell width in pixels, at most 16
  int height;  // cell height, at most 32
  const std::uint16_t* rows;  // 256 glyphs of `height` rows; bit 15 the leftmost pixel
  bool lit(int ch, int row, int col) const {
    return (rows[ch * height + row] & (0x8000u >> col)) != 0;
  }
};

extern const TextFace kTextFaces[];
extern const int kTextFaceCount;

// The 8 x 16 face as bytes (bit 7 the leftmost pixel).
extern const std::uint8_t kTextFont[256][16];

}  // namespace pictra::app
