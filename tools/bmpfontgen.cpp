// Builds a bitmap font of the system directory from an outline font.
//
//   bmpfontgen FONT.ttf HEIGHT NAME OUT.bmp
//
// The program draws bitmap glyphs 2 x 2 reduced, so each glyph is rendered
// in monochrome at twice HEIGHT pixels and stored at that resolution. NAME
// (the font's own name, which must differ from the outline font's reserved
// names) goes into the free text at the start of the file, with the
// copyright notice of the outline font.
//
// Glyphs are stored tight to their ink. The pen advances by half a glyph's
// width plus a fixed gap, so side bearings would only widen the spacing;
// a glyph that reaches left of the pen keeps that reach as its x offset.
// Every glyph's top row is placed so that its row pairs fall on one grid
// counted from the baseline: reduced, the lowest row of 'E' lies on the
// pen's row in every font, and no glyph drifts up or down by half a pixel.
//
// Codes 33-126 get glyphs; the space and every other code stay empty (the
// space advances by the space width). Any glyph that does not fit the
// format (8-bit sizes and offsets, 16-bit data) fails the build.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "outline/bitmap_font.hpp"
#include "tools/output_file.hpp"

namespace {

// The free text at the start of every file: the font's name and the
// notice of the font it was made from.
constexpr const char* kNotice = "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. See fontlic.txt.";

struct Bits {
  int width = 0, height = 0;
  int left = 0, top = 0;  // of the top left bit, from the pen on the baseline, y up
  std::vector<std::vector<bool>> rows;  // top first

  bool at(int r, int c) const { return rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bmpfontgen: %s\n", what.c_str());
  std::exit(1);
}

Bits render(FT_Face face, int code) {
  if (FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) == 0) {
    fail("the font has no glyph for code " + std::to_string(code));
  }
  if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    fail("cannot render code " + std::to_string(code));
  }
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO) fail("not a monochrome rendering");
  Bits b;
  b.width = static_cast<int>(bm.width);
  b.height = static_cast<int>(bm.rows);
  b.left = face->glyph->bitmap_left;
  b.top = face->glyph->bitmap_top;
  const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
  const unsigned char* first = bm.pitch < 0 ? bm.buffer + (b.height - 1) * pitch : bm.buffer;
  for (int r = 0; r < b.height; ++r) {
    std::vector<bool> row(static_cast<std::size_t>(b.width));
    const unsigned char* src = bm.pitch < 0 ? first - r * pitch : first + r * pitch;
    for (int c = 0; c < b.width; ++c) row[static_cast<std::size_t>(c)] = (src[c >> 3] >> (7 - (c & 7))) & 1;
    b.rows.push_back(std::move(row));
  }
  return b;
}

// Cuts away empty rows and columns at the edges.
void trim(Bits& b) {
  auto row_empty = [&](int r) {
    for (int c = 0; c < b.width; ++c) if (b.at(r, c)) return false;
    return true;
  };
  auto col_empty = [&](int c) {
    for (int r = 0; r < b.height; ++r) if (b.at(r, c)) return false;
    return true;
  };
  int top = 0, bottom = b.height, left = 0, right = b.width;
  while (top < bottom && row_empty(top)) ++top;
  while (bottom > top && row_empty(bottom - 1)) --bottom;
  if (top == bottom) {
    b = Bits{};
    return;
  }
  while (left < right && col_empty(left)) ++left;
  while (right > left && col_empty(right - 1)) --right;
  std::vector<std::vector<bool>> rows;
  for (int r = top; r < bottom; ++r) {
    const auto& src = b.rows[static_cast<std::size_t>(r)];
    rows.emplace_back(src.begin() + left, src.begin() + right);
  }
  b.rows = std::move(rows);
  b.left += left;
  b.top -= top;
  b.width = right - left;
  b.height = bottom - top;
}

// Adds empty rows above the glyph until its top is even and at least 2:
// then rows (top - 1, top - 2), (top - 3, top - 4), ... pair up, the same
// pairs for every glyph, and the y offset top - 2 is never negative.
void align_top(Bits& b) {
  int extra = 0;
  if (b.top < 2) extra = 2 - b.top;
  else if (b.top % 2 != 0) extra = 1;
  for (int i = 0; i < extra; ++i) b.rows.insert(b.rows.begin(), std::vector<bool>(static_cast<std::size_t>(b.width)));
  b.top += extra;
  b.height += extra;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bmpfontgen FONT.ttf HEIGHT NAME OUT.bmp\n");
    return 2;
  }
  const std::string font_file = argv[1];
  const int height = std::atoi(argv[2]);
  const std::string name = argv[3];
  const std::string out_file = argv[4];
  if (height < 4 || height > 100) fail("height must be 4-100 pixels");
  const std::string text = name + ". " + kNotice;
  if (text.size() >= pictra::kBitmapFontMagicOffset) fail("name too long");

  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) fail("cannot start FreeType");
  if (FT_New_Face(lib, font_file.c_str(), 0, &face) != 0) fail("cannot read " + font_file);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(2 * height)) != 0) fail("cannot set the size");

  pictra::BitmapFont font;
  std::copy(text.begin(), text.end(), font.header.begin());
  for (int code = 33; code <= 126; ++code) {
    Bits b = render(face, code);
    trim(b);
    if (b.width == 0) continue;
    align_top(b);
    const int x_offset = b.left < 0 ? -b.left : 0;
    const int y_offset = b.top - 2;
    if (b.width > 255 || b.height > 255 || x_offset > 255 || y_offset > 255) {
      fail("glyph " + std::to_string(code) + " too large for a bitmap font");
    }
    pictra::BitmapGlyph& g = font.glyphs[static_cast<std::size_t>(code)];
    g.width = static_cast<std::uint8_t>(b.width);
    g.height = static_cast<std::uint8_t>(b.height);
    g.x_offset = static_cast<std::uint8_t>(x_offset);
    g.y_offset = static_cast<std::uint8_t>(y_offset);
    if (font.data.size() + static_cast<std::size_t>(g.data_bytes()) > pictra::kBitmapFontMaxData) {
      fail("more bitmap data than a bitmap font holds");
    }
    g.data_position = static_cast<std::uint16_t>(font.data.size());
    for (int r = 0; r < b.height; ++r) {
      for (int byte = 0; byte < g.row_bytes(); ++byte) {
        std::uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int c = byte * 8 + bit;
          if (c < b.width && b.at(r, c)) v = static_cast<std::uint8_t>(v | (0x80 >> bit));
        }
        font.data.push_back(v);
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  font.complete_header();
  if (font.line_height() == 0) fail("the font has no 'E'");

  const std::vector<std::uint8_t> bytes = pictra::encode_bitmap_font(font);
  if (!pictra::tools::write_output_file(out_file, bytes)) fail("cannot write " + out_file);
  return 0;
}
