/*
 * Tests the bitmap font reader, writer and drawing code against glyphs sketched as text and
 * against font files on disk. Sketches are packed into a font, drawn at half size through a
 * recording callback, and the recorded pixels are compared with a box filter computed separately
 * from the same sketch. Encoded fonts are damaged byte by byte or cut short to see which fault the
 * decoder reports and that the font passed in stays as it was. The loading tests repeat this
 * through files and font slots, and the last tests hold the fonts in the system directory to the
 * same rules.
 */
#include "outline/bitmap_font.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "platform/dos.hpp"
#include "platform/platform.hpp"

namespace pictra {
namespace {

// ---------------------------------------------------------------- fixtures

// A glyph drawn as rows of '#' (set) and '.' (clear), top row first.
struct Sketch {
  // The first row sets the glyph's width, so the rows should be equally long. A longer row would
  // be cut off at that width, and the missing columns of a shorter one would be packed as padding.
  std::vector<std::string> rows;
  // Both offsets end up in single bytes, so they must lie in 0 to 255.
  int x_offset = 0;
  int y_offset = 0;
};

// Packs a sketch into the font as the glyph of `code`. With `pad_ones`
// every padding bit past the width is set, which no drawing may notice.
void add_glyph(BitmapFont& f, int code, const Sketch& s, bool pad_ones = false) {
  // Rows are appended to the shared data, so the glyph starts where the data ended before the
  // call. Adding a code a second time points its entry at the new rows and leaves the old bytes in
  // place. The caller completes the header after the last glyph.
  BitmapGlyph& g = f.glyphs[static_cast<std::size_t>(code)];
  g.height = static_cast<std::uint8_t>(s.rows.size());
  g.width = static_cast<std::uint8_t>(s.rows.empty() ? 0 : s.rows[0].size());
  g.x_offset = static_cast<std::uint8_t>(s.x_offset);
  g.y_offset = static_cast<std::uint8_t>(s.y_offset);
  g.data_position = static_cast<std::uint16_t>(f.data.size());
  // The width has to be stored before this loop, because the bytes per row come from the glyph
  // itself.
  for (const std::string& row : s.rows) {
    for (int byte = 0; byte < g.row_bytes(); ++byte) {
      std::uint8_t v = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const std::size_t c = static_cast<std::size_t>(byte * 8 + bit);
        // Columns past the sketch take the padding value. A row of nine '#' packs as FF 80 with
        // clear padding and as FF FF with `pad_ones`.
        const bool set = c < row.size() ? row[c] == '#' : pad_ones;
        // The leftmost column goes into the highest bit of each byte.
        if (set) v = static_cast<std::uint8_t>(v | (0x80 >> bit));
      }
      f.data.push_back(v);
    }
  }
}

BitmapFont font_of(int code, const Sketch& s, bool pad_ones = false) {
  BitmapFont f;
  add_glyph(f, code, s, pad_ones);
  f.complete_header();
  return f;
}

// The pixels a drawing blended, by position; a pixel blended twice fails.
using Canvas = std::map<std::pair<int, int>, int>;

struct Recorder {
  // A pointer, so that copies of the recorder still fill the same canvas.
  Canvas* canvas;
  void operator()(int x, int y, int weight) const {
    // `emplace` does not overwrite, so after a double blend the canvas still holds the first
    // weight.
    const bool fresh = canvas->emplace(std::make_pair(x, y), weight).second;
    EXPECT_TRUE(fresh) << "pixel (" << x << ", " << y << ") blended twice";
  }
};

// The 2 x 2 box filter, straight from the sketch: output pixel (j, i) counts
// the set bits of rows 2i, 2i + 1 and columns 2j, 2j + 1 that exist, and
// lands at (left + j, top - i).
Canvas box_filter(const std::vector<std::string>& rows, int left, int top) {
  Canvas want;
  const int h = static_cast<int>(rows.size());
  const int w = h == 0 ? 0 : static_cast<int>(rows[0].size());
  // Testing the first row of each pair rounds the output height up: 3 rows give i = 0 and 1, the
  // second with a single row. Columns work the same way.
  for (int i = 0; 2 * i < h; ++i) {
    for (int j = 0; 2 * j < w; ++j) {
      int n = 0;
      for (int r = 2 * i; r < 2 * i + 2 && r < h; ++r) {
        for (int c = 2 * j; c < 2 * j + 2 && c < w; ++c) n += rows[r][c] == '#';
      }
      // Each set bit weighs 25, so a full block gives 100 and a full block of one column gives 50.
      // Blocks without bits get no entry, which means a drawing that blends weight 0 there fails
      // the comparison.
      if (n != 0) want[{left + j, top - i}] = n * 25;
    }
  }
  return want;
}

// Expected weights as rows of digits (set bits per block), top row first;
// '.' for a pixel left alone.
Canvas weights(const std::vector<std::string>& rows, int left, int top) {
  Canvas want;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      // '3' becomes weight 75. A '0' would demand a pixel blended with weight 0, so untouched
      // pixels must be written as '.'.
      if (rows[i][j] != '.') want[{left + static_cast<int>(j), top - static_cast<int>(i)}] = (rows[i][j] - '0') * 25;
    }
  }
  return want;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& p) {
  // A file that cannot be opened yields an empty vector rather than an error.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// ------------------------------------------------------------------ drawing

TEST(BitmapText, EachTwoByTwoBlockBecomesOnePixelWeightedBySetBits) {
  struct Case {
    const char* name;
    Sketch glyph;
    bool pad_ones;
    std::vector<std::string> want;  // top left output pixel at (x - x offset / 2, y + y offset / 2)
  };
  const Case cases[] = {
      {"even block, every count from 0 to 4",
       {{"##..#.##",
         "#.....##",
         "......#.",
         "...#..##"}},
       false,
       {"3.14",
        ".1.3"}},
      {"odd height: the last pair has one row",
       {{"####",
         "####",
         "#..#"}},
       false,
       {"44",
        "11"}},
      {"odd width: the last block has one column, padding bits ignored",
       {{"###",
         "#.#",
         "###"}},
       true,
       {"32",
        "21"}},
      {"wider than a byte: padding of the second byte ignored",
       {{"#########",
         "#########"}},
       true,
       {"44442"}},
      {"offsets move the glyph left and up by half",
       {{"##",
         "##"}, 5, 7},
       false,
       {"4"}},
      {"one bit",
       {{"#"}},
       true,
       {"1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BitmapFont f = font_of('A', c.glyph, c.pad_ones);
    Canvas got;
    const int x = 40, y = 60;
    const int advance = draw_bitmap_char(f, 'A', x, y, Recorder{&got});
    // The halves are taken in whole numbers: offsets 5 and 7 move the start from (40, 60) to (38,
    // 63).
    const int left = x - c.glyph.x_offset / 2, top = y + c.glyph.y_offset / 2;
    EXPECT_EQ(got, weights(c.want, left, top));
    // The advance rounds the half width down while the drawing rounds it up. The glyph 9 columns
    // wide covers 5 pixels and advances 9 / 2 + 3 = 7.
    EXPECT_EQ(advance, static_cast<int>(c.glyph.rows[0].size()) / 2 + 3);
  }
}

TEST(BitmapText, RandomGlyphsEqualTheExactBoxFilter) {
  // The fixed seed gives the same glyphs on every run, so a failing round can be repeated.
  std::mt19937 rng(15);
  for (int round = 0; round < 300; ++round) {
    // Widths of 1 to 40 cover rows of one to five bytes, with odd and even sizes in both
    // directions.
    const int w = static_cast<int>(rng() % 40) + 1;
    const int h = static_cast<int>(rng() % 40) + 1;
    Sketch s;
    for (int r = 0; r < h; ++r) {
      std::string row;
      for (int c = 0; c < w; ++c) row += (rng() & 1) ? '#' : '.';
      s.rows.push_back(row);
    }
    s.x_offset = static_cast<int>(rng() % 256);
    s.y_offset = static_cast<int>(rng() % 256);
    // About half the fonts get set padding bits, which the expected picture knows nothing of.
    const BitmapFont f = font_of('g', s, (rng() & 1) != 0);
    Canvas got;
    draw_bitmap_char(f, 'g', 300, 200, Recorder{&got});
    ASSERT_EQ(got, box_filter(s.rows, 300 - s.x_offset / 2, 200 + s.y_offset / 2))
        << w << " x " << h << " offsets " << s.x_offset << ", " << s.y_offset;
  }
}

TEST(BitmapText, CodesOutsideTheTableDrawNothingAndAdvanceNothing) {
  BitmapFont f = font_of('E', {{"####", "#...", "###.", "#...", "####"}});
  // Every code in the table gets a visible glyph, so a lookup that wrapped into the table, such as
  // 200 & 127 = 72, would draw something and be noticed.
  for (int code = 0; code < 128; ++code) {
    if (code != 'E') add_glyph(f, code, {{"##", "##"}});
  }
  f.complete_header();
  // 128 is the first code past the table. The negative codes are those a signed char would give
  // for bytes 255 and 128.
  const int codes[] = {128, 138, 200, 255, 256, 1000, 65535, -1, -128};
  for (int code : codes) {
    Canvas got;
    EXPECT_EQ(draw_bitmap_char(f, code, 10, 10, Recorder{&got}), 0) << code;
    EXPECT_TRUE(got.empty()) << code;
    EXPECT_EQ(f.advance(code), 0) << code;
  }
  // In a text, such codes leave the characters around them where they were.
  Canvas plain, mixed;
  const std::vector<int> a = {'E', 'x', 'E'};
  // With 200, 255, 128 and 300 taken out, this is the text above, so the pixels and the final x
  // must agree.
  const std::vector<int> b = {'E', 200, 'x', 255, 128, 'E', 300};
  const BitmapPen end_a = draw_bitmap_text(f, a, 5, 50, Recorder{&plain});
  const BitmapPen end_b = draw_bitmap_text(f, b, 5, 50, Recorder{&mixed});
  EXPECT_EQ(plain, mixed);
  EXPECT_EQ(end_a.x, end_b.x);
}

TEST(BitmapText, AdvancesSpaceAndLinesFollowTheLetterE) {
  BitmapFont f;
  Sketch e;
  // 21 rows by 18 columns leave a remainder in both 21 / 2 and 18 / 4, so the expected metrics
  // also fix the direction of rounding.
  for (int r = 0; r < 21; ++r) e.rows.push_back(std::string(18, '#'));
  add_glyph(f, 'E', e);
  add_glyph(f, ' ', {{"#"}});  // drawn, but a space advances by the space width
  f.complete_header();
  EXPECT_EQ(f.line_height(), 10);  // 21 / 2
  EXPECT_EQ(f.space_width(), 4);   // 18 / 4
  struct Case {
    int code;
    int advance;
  };
  // Codes in the table without a glyph have width 0 and still advance 0 / 2 + 3 = 3. The space has
  // a glyph 1 wide, which would give 3 as well, so the 4 shows that the space width is used.
  const Case cases[] = {{'E', 18 / 2 + 3}, {' ', 4}, {7, 3}, {'z', 3}, {127, 3}};
  for (const Case& c : cases) EXPECT_EQ(f.advance(c.code), c.advance) << c.code;

  // A line break goes back to the start x, 3/2 line heights lower.
  Canvas got;
  // Three breaks in all, two of them in a row, so an empty line must also move the pen down.
  const std::vector<int> text = {'E', ' ', kBitmapTextLineBreak, 'E', kBitmapTextLineBreak,
                                 kBitmapTextLineBreak, 'E'};
  const BitmapPen end = draw_bitmap_text(f, text, 20, 100, Recorder{&got});
  // The last 'E' starts again at x 20 and advances 12. Each break lowers the pen by 10 * 3 / 2 =
  // 15, which puts the end at y 55.
  EXPECT_EQ(end.x, 20 + 12);
  EXPECT_EQ(end.y, 100 - 3 * 15);
  EXPECT_EQ(got.count({20, 100 + f.glyphs['E'].y_offset / 2}), 1u);
  EXPECT_EQ(got.count({20, 85}), 1u);  // top left of the second line's E
  EXPECT_EQ(got.count({32, 100}), 1u);  // the space's own bit, after the E
}

TEST(BitmapText, StampPutsThePenAtAQuarterOfTheGlyphFromItsLowerLeftCorner) {
  struct Case {
    const char* name;
    int width, height, x_offset, y_offset;
  };
  const Case cases[] = {
      {"even sizes", 12, 16, 0, 0},
      {"odd sizes", 9, 13, 0, 0},
      {"offsets play no part", 10, 14, 7, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sketch s;
    for (int r = 0; r < c.height; ++r) s.rows.push_back(std::string(static_cast<std::size_t>(c.width), '#'));
    s.x_offset = c.x_offset;
    s.y_offset = c.y_offset;
    const BitmapFont f = font_of('@', s);
    Canvas got;
    draw_bitmap_stamp(f, '@', 200, 150, Recorder{&got});
    // The quarter is rounded down and the offsets are left out. For the 9 x 13 glyph the corner is
    // (200 - 2, 150 - 3) = (198, 147).
    const int corner_x = 200 - c.width / 4, corner_y = 150 - c.height / 4;
    // The box filter counts down from its top row, so the corner is raised by the reduced height
    // less one. 13 rows reduce to 7, which gives 147 + 7 - 1 = 153.
    const int top = corner_y + (c.height + 1) / 2 - 1;
    EXPECT_EQ(got, box_filter(s.rows, corner_x, top));
  }
  // A code outside the table stamps nothing either.
  Canvas none;
  draw_bitmap_stamp(font_of('@', {{"#"}}), 200, 0, 0, Recorder{&none});
  EXPECT_TRUE(none.empty());
}

// ------------------------------------------------------------------ reading

BitmapFont sample_font() {
  BitmapFont f;
  const char note[] = "sample";
  // The copy includes the terminating zero, 7 bytes in all, and leaves the rest of the header
  // alone.
  std::copy(std::begin(note), std::end(note), f.header.begin());
  f.header[120] = 0x12;
  f.header[123] = 0x34;
  // The order of these calls fixes the data layout that later tests count on: 'E' takes 5 bytes at
  // 0, 'j' 6 bytes at 5, and 127 two bytes at 11, 13 bytes in all.
  add_glyph(f, 'E', {{"####", "#...", "###.", "#...", "####"}, 0, 3});
  add_glyph(f, 'j', {{"..#", "...", "..#", "..#", "#.#", ".#."}, 2, 4});
  add_glyph(f, 127, {{"#########"}});
  // An entry without a glyph gets nonzero unread bytes, so the round trip has something to carry
  // there.
  f.glyphs[5].unread = {0xAB, 0xCD};
  f.complete_header();
  return f;
}

TEST(BitmapFontFile, RoundTripKeepsEverythingAndDerivesTheMetrics) {
  const BitmapFont f = sample_font();
  std::vector<std::uint8_t> bytes = encode_bitmap_font(f);
  // 1152 is the 128-byte header plus 128 glyph entries of 8 bytes. The glyph data follows
  // directly.
  ASSERT_EQ(bytes.size(), 1152u + f.data.size());
  EXPECT_EQ(std::string(bytes.begin() + 116, bytes.begin() + 120), "....");
  // Two-byte values are stored low byte first.
  EXPECT_EQ(bytes[126] | (bytes[127] << 8), static_cast<int>(f.data.size()));
  EXPECT_EQ(bytes[128 + 8 * 'j' + 0], 3);  // width
  EXPECT_EQ(bytes[128 + 8 * 'j' + 1], 6);  // height
  EXPECT_EQ(bytes[128 + 8 * 'j' + 2], 2);
  EXPECT_EQ(bytes[128 + 8 * 'j' + 3], 4);
  EXPECT_EQ(bytes[128 + 8 * 'j' + 4], 5);  // after the 5 rows of 'E'

  // Whatever the file says at 124 and 125, loading sets them from 'E'.
  bytes[124] = 99;
  bytes[125] = 77;
  BitmapFont back;
  ASSERT_EQ(decode_bitmap_font(bytes, back), BitmapFontFault::kNone);
  // The fonts match despite the 99 and 77 written above, because decoding replaces those bytes
  // with metrics derived from 'E': 5 / 2 = 2 and 4 / 4 = 1.
  EXPECT_EQ(back, f);
  EXPECT_EQ(back.line_height(), 2);
  EXPECT_EQ(back.space_width(), 1);
  EXPECT_EQ(back.header[120], 0x12);
  EXPECT_EQ(back.header[123], 0x34);
}

TEST(BitmapFontFile, MalformedFilesAreRefusedWithTheCheckThatFailed) {
  const std::vector<std::uint8_t> good = encode_bitmap_font(sample_font());
  // Each change works on a fresh copy of the good file, so the damage of one case never reaches
  // the next.
  auto with = [&](auto change) {
    std::vector<std::uint8_t> b = good;
    change(b);
    return b;
  };
  auto set_word = [](std::vector<std::uint8_t>& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  // The entry of 'j': width at +0, height at +1 and data position at +4.
  const std::size_t j = 128 + 8 * 'j';
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    BitmapFontFault fault;
    int glyph;
  };
  // The glyph cases are measured against 13 data bytes. 200 rows of 'j' from position 5 end at
  // 205; a width of 255 needs 32 bytes a row, 6 * 32 = 192 in all. Glyph 127 moved to 12 ends at
  // 14, one too many. With the data cut to 4 bytes, 'E', 'j' and 127 all run past it, and the
  // lowest code is the one reported.
  const Case cases[] = {
      {"empty", {}, BitmapFontFault::kTooShort, -1},
      {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 128), BitmapFontFault::kTooShort, -1},
      {"wrong magic", with([](auto& b) { b[118] = 'x'; }), BitmapFontFault::kBadMagic, -1},
      {"data size past the file", with([&](auto& b) { set_word(b, 126, static_cast<int>(good.size() - 1152 + 1)); }),
       BitmapFontFault::kDataPastFile, -1},
      {"largest data size", with([&](auto& b) { set_word(b, 126, 0xFFFF); }), BitmapFontFault::kDataPastFile, -1},
      {"rows past the data", with([&](auto& b) { b[j + 1] = 200; }), BitmapFontFault::kGlyphPastData, 'j'},
      {"width past the data", with([&](auto& b) { b[j] = 255; }), BitmapFontFault::kGlyphPastData, 'j'},
      {"position past the data", with([&](auto& b) { set_word(b, j + 4, 0xFFFF); }), BitmapFontFault::kGlyphPastData, 'j'},
      {"last glyph one byte past", with([&](auto& b) { set_word(b, 128 + 8 * 127 + 4, static_cast<int>(good.size() - 1152 - 1)); }),
       BitmapFontFault::kGlyphPastData, 127},
      {"data cut short under its glyphs", with([&](auto& b) { set_word(b, 126, 4); b.resize(1152 + 4); }),
       BitmapFontFault::kGlyphPastData, 'E'},
  };
  const BitmapFont before = sample_font();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target starts with a font in it, so a decoder that stored part of a bad file before
    // refusing it would show up in the comparison below.
    BitmapFont f = before;
    // Faults that concern no single glyph are expected to leave -1 here.
    int glyph = -1;
    EXPECT_EQ(decode_bitmap_font(c.bytes, f, &glyph), c.fault);
    EXPECT_EQ(glyph, c.glyph);
    EXPECT_EQ(f, before);
    EXPECT_STRNE(describe(c.fault), describe(BitmapFontFault::kNone));
  }
}

TEST(BitmapFontFile, GlyphsWithoutRowsAndTrailingBytesAreAccepted) {
  std::vector<std::uint8_t> b = encode_bitmap_font(sample_font());
  // Glyph 7 gets width without rows and glyph 8 rows without width. Both need 0 data bytes, so
  // even the position 0xFFFF is harmless.
  const std::size_t e7 = 128 + 8 * 7;
  b[e7] = 200;        // wide, but no rows
  b[e7 + 4] = 0xFF;   // and pointing anywhere
  b[e7 + 5] = 0xFF;
  const std::size_t e8 = 128 + 8 * 8;
  b[e8 + 1] = 50;     // rows, but no width
  b.insert(b.end(), 100, 0xEE);
  BitmapFont f;
  ASSERT_EQ(decode_bitmap_font(b, f), BitmapFontFault::kNone);
  // The size comes from the header, so the 100 bytes added at the end do not become glyph data.
  EXPECT_EQ(f.data.size(), sample_font().data.size());
  Canvas got;
  draw_bitmap_char(f, 7, 0, 0, Recorder{&got});
  draw_bitmap_char(f, 8, 0, 0, Recorder{&got});
  EXPECT_TRUE(got.empty());
  // The advance depends on the width alone, even when there are no rows to draw.
  EXPECT_EQ(f.advance(7), 200 / 2 + 3);
}

// Draws every code of a font the reader accepted: under the sanitizers any
// read past the data fails the test, and every pixel must lie in the
// glyph's reduced box with a weight of 1 to 4 bits.
void draw_everything(const BitmapFont& f) {
  // The loop runs past the 128 entries on purpose: codes without a glyph have to be drawn without
  // effect too.
  for (int code = 0; code < 256; ++code) {
    const BitmapGlyph* g = f.glyph(code);
    // An empty box, with right below left and bottom above top. For a code without a glyph, every
    // blended pixel falls outside it.
    int left = 0, top = 0, right = -1, bottom = 1;
    if (g) {
      // The minus applies before the division, which rounds towards zero, so an offset of 5 gives
      // -2, the same as -(5 / 2).
      left = -g->x_offset / 2;
      top = g->y_offset / 2;
      right = left + (g->width + 1) / 2 - 1;
      bottom = top - (g->height + 1) / 2 + 1;
    }
    int blended = 0;
    draw_bitmap_char(f, code, 0, 0, [&](int x, int y, int w) {
      ++blended;
      EXPECT_TRUE(x >= left && x <= right && y <= top && y >= bottom) << code;
      EXPECT_TRUE(w == 25 || w == 50 || w == 75 || w == 100) << w;
    });
    if (!g) {
      EXPECT_EQ(blended, 0) << code;
    }
    // The stamp counts the same counter down, so 0 means that both calls blended equally many
    // pixels. Positions are not compared, since the stamp places the glyph differently.
    draw_bitmap_stamp(f, code, 0, 0, [&](int, int, int) { --blended; });
    EXPECT_EQ(blended, 0) << code;  // the stamp blends the same pixels
  }
}

TEST(BitmapFontFile, EveryTruncationAndRandomBytesGiveAFaultNeverACrash) {
  const std::vector<std::uint8_t> good = encode_bitmap_font(sample_font());
  const BitmapFont before = sample_font();
  // Below 1152 bytes the tables are incomplete, and from there on the header promises more data
  // than is left, so every length short of the full one must fail.
  for (std::size_t n = 0; n < good.size(); ++n) {
    BitmapFont f = before;
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(decode_bitmap_font(cut, f), BitmapFontFault::kNone) << "cut at " << n;
    EXPECT_EQ(f, before) << "cut at " << n;
  }

  std::mt19937 rng(1152);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> b;
    // Even rounds use random bytes, odd rounds a good file with one to eight bytes overwritten.
    if (round % 2 == 0) {
      // Lengths of 0 to 2399 fall on both sides of the 1152 bytes a file needs at least.
      b.resize(rng() % 2400);
      for (auto& v : b) v = static_cast<std::uint8_t>(rng());
      if (b.size() >= 120 && (rng() & 1)) std::copy_n("....", 4, b.begin() + 116);
      // Small data sizes and glyphs, to get past the checks now and then.
      if (b.size() >= 1152 && (rng() & 1)) {
        // The header is made to claim exactly the bytes that follow the tables, at most 1247.
        b[126] = static_cast<std::uint8_t>(b.size() - 1152);
        b[127] = static_cast<std::uint8_t>((b.size() - 1152) >> 8);
        for (std::size_t e = 128; e < 1152; e += 8) {
          // Width and height are held to 15, so a glyph needs at most 2 * 15 = 30 bytes. With the
          // high byte of the position cleared it starts at 255 or lower and ends by 285, which
          // many of these files have room for.
          b[e] &= 0x0F;
          b[e + 1] &= 0x0F;
          b[e + 5] = 0;
        }
      }
    } else {
      b = good;
      for (int k = 0, flips = static_cast<int>(rng() % 8) + 1; k < flips; ++k) {
        b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
      }
    }
    BitmapFont f;
    if (decode_bitmap_font(b, f) == BitmapFontFault::kNone) {
      ++accepted;
      draw_everything(f);
    }
  }
  EXPECT_GT(accepted, 0);  // the drawing of accepted fonts was exercised
}

// ------------------------------------------------------------------ loading

class BitmapFontLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the directory name, so tests of this fixture do not write into
    // each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("bitmap_font_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto p = dir_ / name;
    // The stream is closed when the function returns, so the file is complete before a caller
    // opens the returned path.
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  std::filesystem::path dir_;
  platform::Dos dos_;
};

TEST_F(BitmapFontLoad, AFailedLoadKeepsTheFontAlreadyLoaded) {
  const std::vector<std::uint8_t> good = encode_bitmap_font(sample_font());
  std::optional<BitmapFont> slot;
  ASSERT_EQ(load_bitmap_font(dos_, write("good.bmp", good), slot), BitmapFontFault::kNone);
  ASSERT_TRUE(slot);
  EXPECT_EQ(*slot, sample_font());

  std::vector<std::uint8_t> bad_glyph = good;
  // 255 rows of 'E' need 255 bytes where the sample has 13.
  bad_glyph[128 + 8 * 'E' + 1] = 255;
  std::filesystem::create_directories(dir_ / "adir");
  struct Case {
    const char* name;
    std::string path;
    BitmapFontFault fault;
  };
  // The files are written while this table is built, before the first load. The one cut by a byte
  // still claims 13 data bytes but holds 12.
  const Case cases[] = {
      {"missing", (dir_ / "none.bmp").string(), BitmapFontFault::kCannotOpen},
      {"a directory", (dir_ / "adir").string(), BitmapFontFault::kCannotOpen},
      {"short", write("short.bmp", std::vector<std::uint8_t>(good.begin(), good.begin() + 700)), BitmapFontFault::kTooShort},
      {"data cut off", write("cut.bmp", std::vector<std::uint8_t>(good.begin(), good.end() - 1)), BitmapFontFault::kDataPastFile},
      {"glyph past data", write("glyph.bmp", bad_glyph), BitmapFontFault::kGlyphPastData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same slot serves all cases without being refilled, so the good font has to survive every
    // failure in turn.
    EXPECT_EQ(load_bitmap_font(dos_, c.path, slot), c.fault);
    ASSERT_TRUE(slot);
    EXPECT_EQ(*slot, sample_font());
  }
}

TEST_F(BitmapFontLoad, TwoSlotsHoldTheirOwnFonts) {
  BitmapFontSlots fonts;
  // A slot that has not been loaded gives a null pointer, and loading slot 2 must leave slot 1
  // that way.
  EXPECT_EQ(fonts.font(1), nullptr);
  EXPECT_EQ(fonts.font(2), nullptr);
  ASSERT_EQ(load_bitmap_font(dos_, write("a.bmp", encode_bitmap_font(sample_font())), fonts.slot(2)),
            BitmapFontFault::kNone);
  EXPECT_EQ(fonts.font(1), nullptr);
  ASSERT_NE(fonts.font(2), nullptr);
  EXPECT_EQ(*fonts.font(2), sample_font());
}

TEST_F(BitmapFontLoad, TheRunHoldsTheDefaultFontInSlotOne) {
  platform::Platform p;
  Context ctx(p, {});
  const std::string path = (std::filesystem::path(PICTRA_SYS_DIR) / kDefaultBitmapFont).string();
  ASSERT_EQ(load_bitmap_font(ctx, 1, path), BitmapFontFault::kNone);
  const BitmapFont* f = ctx.get<BitmapFontSlots>().font(1);
  ASSERT_NE(f, nullptr);
  // Copied, because `f` points into the slot. Comparing through the pointer after the next load
  // would compare the slot with itself.
  const BitmapFont loaded = *f;
  EXPECT_EQ(ctx.get<BitmapFontSlots>().font(2), nullptr);

  // 2000 zero bytes are long enough for the tables, so the load gets as far as the magic before it
  // fails.
  EXPECT_EQ(load_bitmap_font(ctx, 1, write("bad.bmp", std::vector<std::uint8_t>(2000, 0))),
            BitmapFontFault::kBadMagic);
  ASSERT_NE(ctx.get<BitmapFontSlots>().font(1), nullptr);
  EXPECT_EQ(*ctx.get<BitmapFontSlots>().font(1), loaded);
}

// ------------------------------------------------------ the fonts we ship

TEST(ShippedBitmapFonts, LoadAndKeepTheirLettersOnOneBaseline) {
  const char* files[] = {"default.bmp", "sans16.bmp", "sans24.bmp"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const auto path = std::filesystem::path(PICTRA_SYS_DIR) / file;
    platform::Dos dos;
    std::optional<BitmapFont> slot;
    ASSERT_EQ(load_bitmap_font(dos, path.string(), slot), BitmapFontFault::kNone);
    const BitmapFont& f = *slot;

    // The file is exactly what the encoder writes for it.
    EXPECT_EQ(encode_bitmap_font(f), read_file(path));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.header.data()), 12), "Pictra Sans ");
    EXPECT_GT(f.line_height(), 0);
    EXPECT_GT(f.space_width(), 0);
    // The printable codes after the space must have a width. The space, 127 and the control codes
    // sampled below must have no data.
    for (int code = 33; code <= 126; ++code) EXPECT_GT(f.glyphs[code].width, 0) << code;
    for (int code : {0, 10, 31, 32, 127}) EXPECT_EQ(f.glyphs[code].data_bytes(), 0) << code;

    // Reduced, letters that sit on the baseline end on the pen's row, the
    // line height is the height of 'E', and descenders go below.
    auto rows_of = [&](int code) {
      Canvas c;
      draw_bitmap_char(f, code, 100, 100, Recorder{&c});
      // If nothing is drawn, low stays at 1 << 30, so the baseline and descender checks both fail
      // instead of passing by accident.
      int low = 1 << 30, high = -(1 << 30);
      for (const auto& [xy, w] : c) {
        low = std::min(low, xy.second);
        high = std::max(high, xy.second);
      }
      return std::make_pair(low, high);
    };
    // y grows upwards, so the lowest y is the bottom row of the letter.
    for (int code : {'E', 'H', 'x', 'z', 'm', '1'}) EXPECT_EQ(rows_of(code).first, 100) << char(code);
    for (int code : {'p', 'g', 'y', 'q'}) EXPECT_LT(rows_of(code).first, 100) << char(code);
    const auto e = rows_of('E');
    // The drawing rounds half the height up and the line height rounds it down. An 'E' of 21 rows
    // with bits in its top and bottom rows would cover 11 rows against a line height of 10, so it
    // needs an even height here.
    EXPECT_EQ(e.second - e.first + 1, f.line_height());
  }
}

TEST(ShippedBitmapFonts, DrawEveryGlyphAsTheBoxFilterOfItsBits) {
  const auto bytes = read_file(std::filesystem::path(PICTRA_SYS_DIR) / "default.bmp");
  BitmapFont f;
  // This must pass before the bytes are indexed directly below: it stops the test on an empty or
  // damaged file and confirms that each glyph's rows lie inside the data.
  ASSERT_EQ(decode_bitmap_font(bytes, f), BitmapFontFault::kNone);
  for (int code = 0; code < 128; ++code) {
    // The glyph's bits as a sketch, read from the file's bytes.
    const std::size_t e = 128 + 8 * static_cast<std::size_t>(code);
    const int w = bytes[e], h = bytes[e + 1];
    // Positions count from the start of the glyph data, not from the start of the file.
    const std::size_t pos = 1152 + (bytes[e + 4] | (bytes[e + 5] << 8));
    std::vector<std::string> rows;
    for (int r = 0; r < h; ++r) {
      std::string row;
      for (int c = 0; c < w; ++c) {
        // Rows start on whole bytes. At width 9, column 8 of row 1 is in byte 1 * 2 + 1 = 3 of the
        // glyph, at the highest bit.
        row += (bytes[pos + static_cast<std::size_t>(r * ((w + 7) / 8) + c / 8)] >> (7 - c % 8)) & 1 ? '#' : '.';
      }
      rows.push_back(row);
    }
    Canvas got;
    draw_bitmap_char(f, code, 50, 50, Recorder{&got});
    // Size, offsets and bits on the expected side come from the raw file, so an entry decoded
    // wrongly cannot cancel itself out.
    EXPECT_EQ(got, box_filter(rows, 50 - bytes[e + 2] / 2, 50 + bytes[e + 3] / 2)) << code;
  }
}

}  // namespace
}  // namespace pictra
