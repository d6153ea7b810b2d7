#include "outline/bitmap_text_tools.hpp"
#include "paint/pens_tools.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/arith.hpp"
#include "core/main_loop.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/store.hpp"
#include "outline/bitmap_font.hpp"
#include "paint/colour.hpp"
#include "ui/tests/dialogue_fixture.hpp"

namespace pictra {
namespace {

// A glyph as rows of '#' and '.', top row first.
void add_glyph(BitmapFont& f, int code, const std::vector<std::string>& rows, int y_offset) {
  BitmapGlyph& g = f.glyphs[static_cast<std::size_t>(code)];
  g.height = static_cast<std::uint8_t>(rows.size());
  g.width = static_cast<std::uint8_t>(rows[0].size());
  g.y_offset = static_cast<std::uint8_t>(y_offset);
  g.data_position = static_cast<std::uint16_t>(f.data.size());
  for (const std::string& row : rows) {
    for (int byte = 0; byte < g.row_bytes(); ++byte) {
      std::uint8_t v = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const std::size_t c = static_cast<std::size_t>(byte * 8 + bit);
        if (c < row.size() && row[c] == '#') v = static_cast<std::uint8_t>(v | (0x80 >> bit));
      }
      f.data.push_back(v);
    }
  }
}

// 'E' sets a line height of 2 and a space width of 1; 'A' is a 4 x 4 block
// whose 2 x 2 cells hold 4, 3, 2 and 1 bits; 'B' a tall bar; 'g' reaches
// far below the baseline.
BitmapFont test_font() {
  BitmapFont f;
  add_glyph(f, 'E', {"####", "#...", "###.", "####"}, 2);
  add_glyph(f, 'A', {"####", "###.", "###.", "...."}, 2);
  add_glyph(f, 'B', {"##", "##", "##", "##", "##", "##", "##", "##", "##", "##"}, 8);
  add_glyph(f, 'g', {"##", "##", "##", "##", "##", "##", "##", "##"}, 0);
  add_glyph(f, 'Z', {"##", "##"}, 0);
  f.complete_header();
  return f;
}

TEST(BitmapLineRows, CoverThreeLineHeightsAndEveryGlyphOfTheFont) {
  BitmapFont small;
  add_glyph(small, 'E', {"####", "####", "####", "####", "####", "####"}, 4);  // line height 3
  small.complete_header();
  const BitmapLineRows plain = bitmap_line_rows(small, 100);
  EXPECT_EQ(plain.bottom, 97);
  EXPECT_EQ(plain.top, 105);  // 9 rows in all

  // 'B' reaches 4 rows above the pen, 'g' 3 rows below it; the line height
  // of 2 alone would give rows -2 .. +3.
  const BitmapLineRows wide = bitmap_line_rows(test_font(), 50);
  EXPECT_EQ(wide.top, 54);
  EXPECT_EQ(wide.bottom, 47);
}

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGround = 0x204060;

class BitmapTextToolsTest : public testing::DialogueTest {
 protected:
  void SetUp() override {
    DialogueTest::SetUp();
    ASSERT_TRUE(ctx->get<ImageStore>().set_up());
    ctx->get<BitmapFontSlots>().slot(1) = test_font();
    ctx->get<ColourState>().current = kWhite;
    fill(kGround);
  }
  Image& screen() { return ctx->get<Pixels>().screen; }
  std::uint32_t at(int x, int y) { return *screen().locate(x, y); }
  void fill(std::uint32_t colour) {
    for (int y = 0; y < screen().height; ++y) {
      for (int x = 0; x < screen().width; ++x) *screen().locate(x, y) = colour;
    }
  }
  std::vector<std::uint32_t> picture() {
    std::vector<std::uint32_t> all;
    for (int y = 0; y < screen().height; ++y) {
      for (int x = 0; x < screen().width; ++x) all.push_back(at(x, y));
    }
    return all;
  }
  // The start press at (x, y), then the keys and Esc, typed once the
  // tool asks for them.
  void txtkey(const std::string& keys, int x = 100, int y = 100) {
    hit(-1, -1);
    press(x, y);
    type(keys + "\x1b", "Type the text");
    txtkey_tool(*ctx);
  }
  std::vector<int>& last_text() { return ctx->get<BitmapTextState>().last_text; }

  // What the transparent blend of white at this weight makes of the ground.
  static std::uint32_t blended(int weight) {
    auto part = [&](int shift) {
      const int g = static_cast<int>((kGround >> shift) & 0xFF);
      return static_cast<std::uint32_t>(g + scale(255 - g, weight, 100)) << shift;
    };
    return part(16) | part(8) | part(0);
  }
};

TEST_F(BitmapTextToolsTest, TypedTextIsTheBoxFilteredGlyphBlendedInTheTextColour) {
  txtkey("A");
  // 'A' at pen (100, 100), y offset 2: its top output row is row 101.
  EXPECT_EQ(at(100, 101), blended(100));  // "##" over "##"
  EXPECT_EQ(at(101, 101), blended(75));   // "##" over "#."
  EXPECT_EQ(at(100, 100), blended(50));   // "##" over ".."
  EXPECT_EQ(at(101, 100), blended(25));   // "#." over ".."
  EXPECT_EQ(at(102, 101), kGround);       // no column past the glyph
  EXPECT_EQ(at(100, 102), kGround);
  EXPECT_EQ(last_text(), std::vector<int>{'A'});
}

TEST_F(BitmapTextToolsTest, RubbingOutGivesBackThePictureBeforeTheCharacter) {
  struct Case {
    const char* name;
    std::string typed;
    std::string reference;  // typed in a fresh picture
    std::vector<int> text;
  };
  const Case cases[] = {
      // 'B' overlaps nothing of 'A' but its rows; 'Z' right after 'A'.
      {"last of a line", "AB\b", "A", {'A'}},
      {"with Delete", "AZ\x7f", "A", {'A'}},
      {"in the middle of a line", "AZB\bZ", "AZZ", {'A', 'Z', 'Z'}},
      {"nothing at a line's start", "A\rB\b\b", "A\r", {'A', kBitmapTextLineBreak}},
  };
  for (const Case& c : cases) {
    fill(kGround);
    txtkey(c.reference);
    const std::vector<std::uint32_t> want = picture();
    fill(kGround);
    txtkey(c.typed);
    EXPECT_TRUE(picture() == want) << c.name;
    EXPECT_EQ(last_text(), c.text) << c.name;
  }
}

TEST_F(BitmapTextToolsTest, CtrlWPicksTheColourOfTheCharactersThatFollow) {
  constexpr std::uint32_t kRed = 0xFF0000;
  *screen().locate(300, 300) = kRed;
  hit(-1, -1);
  press(100, 100);  // the start point
  type("A\x17", "Type the text");
  hit(-1, -1);
  press(300, 300);  // the colour
  type("Z\x1b", "Type the text");
  txtkey_tool(*ctx);
  EXPECT_EQ(at(100, 101), blended(100));  // 'A' in white
  EXPECT_EQ(at(105, 100), kRed);          // 'Z' after 4 / 2 + 3 pixels
}

TEST_F(BitmapTextToolsTest, EnterStartsTheNextLineBelowAtTheStartX) {
  txtkey("Z\rZ");
  // Line step 3 / 2 x 2 = 3: the second 'Z' (one output row, at the pen's
  // row) lands 3 rows lower at the same x.
  EXPECT_EQ(at(100, 100), blended(100));
  EXPECT_EQ(at(100, 97), blended(100));
  EXPECT_EQ(last_text(), (std::vector<int>{'Z', kBitmapTextLineBreak, 'Z'}));
}

TEST_F(BitmapTextToolsTest, APressOutsideThePictureEndsTheToolsWithoutDrawing) {
  const std::vector<std::uint32_t> before = picture();
  hit(7, 0);
  press();
  txtkey_tool(*ctx);
  hit(4, 0);
  press();
  last_text() = {'A'};
  lsttext_tool(*ctx);
  EXPECT_TRUE(picture() == before);
}

TEST_F(BitmapTextToolsTest, TxtfilSkipsBytesOf128AndAboveAndEndsAtCtrlZ) {
  struct Case {
    const char* name;
    std::string file;
    std::string typed;  // the same picture typed
    std::vector<int> text;
  };
  const Case cases[] = {
      {"high bytes, 138 among them", std::string("A\x8a\xff\x80Z"), "AZ", {'A', 'Z'}},
      {"a high byte is no line break", std::string("Z\x8aZ"), "ZZ", {'Z', 'Z'}},
      {"CR LF is one line break", "Z\r\nZ", "Z\rZ", {'Z', kBitmapTextLineBreak, 'Z'}},
      {"Ctrl-Z ends the text", std::string("Z\x1a" "A"), "Z", {'Z'}},
  };
  for (const Case& c : cases) {
    fill(kGround);
    txtkey(c.typed);
    const std::vector<std::uint32_t> want = picture();

    fill(kGround);
    h.write_data_file("T.TXT", c.file);
    hit(7, 2);  // T, the only entry
    press();
    hit(-1, -1);
    press(100, 100);
    txtfil_tool(*ctx);
    EXPECT_TRUE(picture() == want) << c.name;
    EXPECT_EQ(last_text(), c.text) << c.name;
  }
}

TEST_F(BitmapTextToolsTest, LsttextDrawsTheLastTextAtTheNewPoint) {
  press();
  lsttext_tool(*ctx);
  EXPECT_TRUE(shows(at_presses.back(), "There is no last text to draw.")) << at_presses.back();

  txtkey("AZ\rA", 50, 200);
  fill(kGround);
  txtkey("AZ\rA", 150, 100);
  const std::vector<std::uint32_t> want = picture();
  fill(kGround);
  hit(-1, -1);
  press(150, 100);
  lsttext_tool(*ctx);
  EXPECT_TRUE(picture() == want);
}

TEST_F(BitmapTextToolsTest, BitmapLoadsAFontAndKeepsTheOldOneWhenTheFileIsBad) {
  BitmapFont other = test_font();
  add_glyph(other, 'Q', {"#"}, 0);
  other.complete_header();
  const std::vector<std::uint8_t> good = encode_bitmap_font(other);
  std::vector<std::uint8_t> bad = good;
  bad[kBitmapFontDataSizeOffset] = 0xFF;  // data past the end of the file
  bad[kBitmapFontDataSizeOffset + 1] = 0xFF;
  // Without a fonts directory the fonts are the system directory's; these
  // two sort before any other.
  h.write_sys_file("AAAGOOD.BMP", std::string(good.begin(), good.end()));
  h.write_sys_file("AAABAD.BMP", std::string(bad.begin(), bad.end()));

  hit(7, 2);  // AAABAD, the first entry
  press();
  press();  // the acknowledgement
  bitmap_tool(*ctx);
  EXPECT_TRUE(shows(at_presses.back(), "The bitmap font cannot be read.")) << at_presses.back();
  EXPECT_TRUE(*ctx->get<BitmapFontSlots>().font(1) == test_font());

  hit(7, 3);  // AAAGOOD
  press();
  bitmap_tool(*ctx);
  EXPECT_TRUE(*ctx->get<BitmapFontSlots>().font(1) == other);
}

TEST_F(BitmapTextToolsTest, CharStampsTheGlyphOfTheSizeCentredOnThePen) {
  ctx->get<StatusLine>().links().store_size(3);
  char_tool(*ctx);
  const SizeRange range = ctx->get<StatusLine>().links().size_range();
  EXPECT_EQ(range.min, 64);
  EXPECT_EQ(range.max, 126);
  EXPECT_EQ(ctx->get<StatusLine>().links().size(), 64);  // brought into the range
  ASSERT_TRUE(ctx->get<LoopState>().stroke);

  ctx->get<StatusLine>().links().store_size('A');
  PenEvent& pen = pen_event(*ctx);
  pen.x = 200;
  pen.y = 200;
  pad_action(*ctx);
  // The 4 x 4 'A' has its corner (width / 4, height / 4) = (1, 1) below
  // and left of the pen: output rows 200 and 199 from x 199.
  EXPECT_EQ(at(199, 200), blended(100));
  EXPECT_EQ(at(200, 199), blended(25));
  EXPECT_EQ(at(198, 200), kGround);
  EXPECT_EQ(at(199, 201), kGround);

  // Codes outside the table stamp nothing.
  const std::vector<std::uint32_t> before = picture();
  for (int code : {138, 200, -1}) {
    ctx->get<StatusLine>().links().store_size(code);
    stamp_char(*ctx, 300, 300);
  }
  EXPECT_TRUE(picture() == before);
}

}  // namespace
}  // namespace pictra
