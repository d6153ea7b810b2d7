// Bitmap fonts: the simple fonts of the bitmap text tools, the character
// stamp and the cell labels, drawn 2 x 2 reduced so that every glyph comes
// out anti-aliased.
//
// File layout (little-endian):
//
//   offset  size  field
//        0   116  not read (our fonts hold their name and copyright here)
//      116     4  magic "...."
//      120     2  kept
//      122     2  kept
//      124     1  line height: set on loading to half the height of 'E'
//      125     1  space width: set on loading to a quarter of the width of 'E'
//      126     2  bytes of bitmap data
//      128  1024  character table: 128 entries of 8 bytes, entry c for code c
//     1152  size  bitmap data
//
// Character table entry: width in bits, height in rows, x offset, y offset
// (one byte each), data position (16 bits, from the start of the bitmap
// data), two bytes not read. A glyph row takes (width + 7) / 8 bytes, the
// leftmost bit in the top bit of its first byte; rows run top first.
//
// The loader checks every glyph against the data it holds, so drawing never
// reads past it. Codes of 128 and above have no entry: they draw nothing
// and advance nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pictra {

class Context;
namespace platform {
class Dos;
}

constexpr std::size_t kBitmapFontHeaderBytes = 128;
constexpr std::size_t kBitmapFontCodes = 128;
constexpr std::size_t kBitmapFontEntryBytes = 8;
constexpr std::size_t kBitmapFontDataOffset = kBitmapFontHeaderBytes + kBitmapFontCodes * kBitmapFontEntryBytes;
constexpr std::size_t kBitmapFontMagicOffset = 116;
constexpr std::string_view kBitmapFontMagic = "....";
constexpr std::size_t kBitmapFontLineHeightOffset = 124;
constexpr std::size_t kBitmapFontSpaceWidthOffset = 125;
constexpr std::size_t kBitmapFontDataSizeOffset = 126;
constexpr std::size_t kBitmapFontMaxData = 0xFFFF;
// The character that sets the line height and the space width.
constexpr int kBitmapFontMetricsCode = 'E';
// Pixels added after every glyph's reduced width.
constexpr int kBitmapGlyphGap = 3;

struct BitmapGlyph {
  std::uint8_t width = 0;   // bits
  std::uint8_t height = 0;  // rows
  std::uint8_t x_offset = 0;
  std::uint8_t y_offset = 0;
  std::uint16_t data_position = 0;
  std::array<std::uint8_t, 2> unread{};

  int row_bytes() const { return (width + 7) / 8; }
  // Bytes of bitmap data the glyph's rows take.
  std::int64_t data_bytes() const { return static_cast<std::int64_t>(height) * row_bytes(); }
  bool operator==(const BitmapGlyph&) const = default;
};

struct BitmapFont {
  std::array<std::uint8_t, kBitmapFontHeaderBytes> header{};
  std::array<BitmapGlyph, kBitmapFontCodes> glyphs{};
  std::vector<std::uint8_t> data;

  // The glyph of a code, or null for codes outside 0-127.
  const BitmapGlyph* glyph(int code) const {
    if (code < 0 || code >= static_cast<int>(kBitmapFontCodes)) return nullptr;
    return &glyphs[static_cast<std::size_t>(code)];
  }
  // Bit (row, column) of a glyph; row 0 is the top row. Only for rows and
  // columns inside the glyph of a loaded font.
  bool bit(const BitmapGlyph& g, int row, int column) const {
    const std::size_t at = g.data_position + static_cast<std::size_t>(row) * g.row_bytes() +
                           static_cast<std::size_t>(column >> 3);
    return (data[at] >> (7 - (column & 7))) & 1;
  }
  int line_height() const { return header[kBitmapFontLineHeightOffset]; }
  int space_width() const { return header[kBitmapFontSpaceWidthOffset]; }
  // Puts into the header what the file holds there: the magic, the data
  // size, and the line height and space width derived from the glyph of
  // 'E' (the loader does this for every font it reads).
  void complete_header();
  // How far the pen moves after the character.
  int advance(int code) const {
    const BitmapGlyph* g = glyph(code);
    if (!g) return 0;
    if (code == ' ') return space_width();
    return g->width / 2 + kBitmapGlyphGap;
  }
  bool operator==(const BitmapFont&) const = default;
};

// Why a file is not a bitmap font. The bitmap tool shows "~bittya" for
// every one of them; describe() says which check failed.
enum class BitmapFontFault {
  kNone,
  kCannotOpen,
  kReadFailed,
  kTooShort,       // shorter than the header and the character table
  kBadMagic,
  kDataPastFile,   // the data size reaches past the end of the file
  kGlyphPastData,  // a glyph's rows reach past the bitmap data
};
const char* describe(BitmapFontFault fault);
constexpr const char* kBitmapFontFailure = "~bittya";

// Checks and decodes a whole file. On a fault, `font` is left as it was.
// With `glyph_code` given, the failing glyph's code is stored there.
BitmapFontFault decode_bitmap_font(std::span<const std::uint8_t> bytes, BitmapFont& font,
                                   int* glyph_code = nullptr);
// The file of a font: header as held (with the magic and the data size
// put in), table, data.
std::vector<std::uint8_t> encode_bitmap_font(const BitmapFont& font);

// Reads a font file through the DOS layer into `slot`. On any fault the
// slot keeps the font it held.
BitmapFontFault load_bitmap_font(platform::Dos& dos, std::string_view name,
                                 std::optional<BitmapFont>& slot);

// The two bitmap fonts of a run. Slot 1 holds default.bmp from start-up and
// is the one the text tools, the character stamp and the cell labels use;
// slot 2 is held for a second font.
struct BitmapFontSlots {
  std::array<std::optional<BitmapFont>, 2> slots;

  std::optional<BitmapFont>& slot(int n) { return slots[n == 2 ? 1 : 0]; }
  const BitmapFont* font(int n) const {
    const auto& s = slots[n == 2 ? 1 : 0];
    return s ? &*s : nullptr;
  }
};

// The font start-up loads into slot 1: the system directory followed by
// this name.
constexpr std::string_view kDefaultBitmapFont = "default.bmp";

// Loads a font file into slot 1 or 2 of the run's bitmap fonts through the
// run's DOS layer. On a fault the slot keeps the font it held.
BitmapFontFault load_bitmap_font(Context& ctx, int slot, std::string_view name);

// Reduces a glyph 2 : 1 both ways: each 2 x 2 block of bits becomes one
// pixel of weight (set bits) x 25 out of 100, the top rows first. The last
// block of an odd height has one row, of an odd width one column; padding
// bits past the width are never looked at. Output pixel (j, i), from rows
// 2i, 2i + 1 and columns 2j, 2j + 1, goes to
// (x + j - x offset / 2, y + y offset / 2 - i), picture row 0 being the
// bottom row. Blocks with no bit set are not blended at all.
//
// `blend(x, y, weight)` puts the text colour into one pixel with that
// weight (the transparent blend of the pixel pipeline).
template <class Blend>
void draw_bitmap_glyph(const BitmapFont& font, const BitmapGlyph& g, int x, int y, Blend&& blend) {
  const int w = g.width;
  const int h = g.height;
  const int left = x - g.x_offset / 2;
  const int top = y + g.y_offset / 2;
  for (int row = 0, i = 0; row < h; row += 2, ++i) {
    const bool second_row = row + 1 < h;
    for (int col = 0, j = 0; col < w; col += 2, ++j) {
      const bool second_col = col + 1 < w;
      int n = font.bit(g, row, col);
      if (second_col) n += font.bit(g, row, col + 1);
      if (second_row) {
        n += font.bit(g, row + 1, col);
        if (second_col) n += font.bit(g, row + 1, col + 1);
      }
      if (n != 0) blend(left + j, top - i, n * 25);
    }
  }
}

// Draws a character at the pen (x, y) and returns how far the pen moves:
// the reduced width plus the gap, the space width for a space, nothing for
// codes outside the table.
template <class Blend>
int draw_bitmap_char(const BitmapFont& font, int code, int x, int y, Blend&& blend) {
  const BitmapGlyph* g = font.glyph(code);
  if (!g) return 0;
  draw_bitmap_glyph(font, *g, x, y, blend);
  return font.advance(code);
}

// The character stamp: the glyph is placed so that the pen lies (width / 4,
// height / 4) pixels from its bottom left corner, that is at the middle of
// the reduced glyph. Nothing for codes outside the table.
template <class Blend>
void draw_bitmap_stamp(const BitmapFont& font, int code, int pen_x, int pen_y, Blend&& blend) {
  const BitmapGlyph* g = font.glyph(code);
  if (!g || g->width == 0 || g->height == 0) return;
  const int reduced_height = (g->height + 1) / 2;
  const int corner_x = pen_x - g->width / 4;
  const int corner_y = pen_y - g->height / 4;
  // Undo the offsets so that output column 0 lands on corner_x and the
  // last output row on corner_y.
  draw_bitmap_glyph(font, *g, corner_x + g->x_offset / 2,
                    corner_y + reduced_height - 1 - g->y_offset / 2, blend);
}

// The code that ends a line in a text buffer.
constexpr int kBitmapTextLineBreak = 138;

// How far a new line starts below the one before.
inline int bitmap_line_step(const BitmapFont& font) { return font.line_height() * 3 / 2; }

// Draws a text buffer from the start point: a line break starts the next
// line 3/2 line heights lower at the start x. Returns the pen position
// after the last character.
struct BitmapPen {
  int x;
  int y;
};
template <class Blend>
BitmapPen draw_bitmap_text(const BitmapFont& font, std::span<const int> codes, int x, int y,
                           Blend&& blend) {
  BitmapPen pen{x, y};
  for (int code : codes) {
    if (code == kBitmapTextLineBreak) {
      pen.x = x;
      pen.y -= bitmap_line_step(font);
      continue;
    }
    pen.x += draw_bitmap_char(font, code, pen.x, pen.y, blend);
  }
  return pen;
}

}  // namespace pictra
