// The bitmap text tools of the `_textm` group (`bitmap`, `txtkey`,
// `lsttext`, `txtfil`) and the character stamp `char` of the pens.
//
// Bitmap text is drawn with bitmap font 1, 2 x 2 reduced: every output
// pixel is a transparent blend of the text colour weighted by the bits it
// covers, through the mask mode of the drawing state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outline/bitmap_font.hpp"

namespace pictra {

class Context;

// What the text tools keep between runs: the last text (codes 0-127 and
// line breaks; codes of 128 and above are never kept, so a byte 138 of a
// file cannot pass for a line break) for `lsttext`.
struct BitmapTextState {
  std::vector<int> last_text;
};

// The rows a line of text at baseline y may touch: three line heights
// (one below the baseline, two above), widened to reach every glyph of the
// font, so that restoring them takes away every trace of the line.
struct BitmapLineRows {
  int bottom = 0;
  int top = 0;  // inclusive
};
BitmapLineRows bitmap_line_rows(const BitmapFont& font, int y);

// Loads the drawing state and makes its draw operation the transparent
// blend of `colour`, keeping the mask mode.
void begin_bitmap_text(Context& ctx, std::uint32_t colour);

// Stamps the glyph whose code is the current size at (x, y) with bitmap
// font 1 and the current colour, the pen at the glyph's middle (the
// pipeline as the pad action loaded it; its draw operation becomes the
// transparent blend). Nothing for sizes outside 0-127.
void stamp_char(Context& ctx, int x, int y);

// The folder of the font files: the fonts setting, or the system directory
// (Pictra's own fonts) when the setting is empty.
std::string font_directory(Context& ctx);

void bitmap_tool(Context& ctx);
void txtkey_tool(Context& ctx);
void lsttext_tool(Context& ctx);
void txtfil_tool(Context& ctx);

}  // namespace pictra
