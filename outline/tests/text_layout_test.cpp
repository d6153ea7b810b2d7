/*
 * Lays out short texts in a small font built in memory and checks where each character and its
 * outline points land. The fixture reads the font and sets a size of 40 px; a layout test then
 * builds characters from codes, and lay_out_text fills in their x, y and kerning. place_glyph
 * takes such a laid-out character and returns its contours, so layout has to come first. Pen
 * positions and contour points are in eighths of a pixel, with y growing upwards.
 */
#include "outline/text_layout.hpp"

#include <gtest/gtest.h>

#include "outline/tests/flb_fixture.hpp"

namespace pictra {
namespace {

using test::FlbBuilder;
using test::start;

// A font of 1000 units per em: 'A' 500 wide, 'V' 600, 'M' and 'N' 1000,
// the space 300; 'A' before 'V' kerns by -100.
struct LayoutFixture : ::testing::Test {
  LayoutFixture() {
    FlbBuilder b(2, 1000, 4);
    b.glyph('A', 500, {{start(0), 0}, {500, 0}, {250, 700}});
    b.glyph('V', 600, {{start(0), 700}, {600, 700}, {300, 0}});
    b.advance('M', 1000);
    b.advance('N', 1000);
    b.advance(' ', 300);
    b.kerning('A', {{'V', -100}});
    read_flb(b.bytes(), lib);
    // At 40 px per 1000 units one unit is 0.32 eighths, which gives 'A' 160, 'V' 192 and 'N' 320.
    // The expected numbers below rest on this size.
    settings.vertical = 40;
    settings.horizontal = 40;
  }
  std::vector<TextChar> text(std::initializer_list<int> codes) {
    std::vector<TextChar> t;
    for (int c : codes) t.push_back(TextChar{.code = c});
    return t;
  }
  std::optional<FlbLibrary> lib;
  TextSettings settings;
};

TEST_F(LayoutFixture, AdvancesLetterSpacingAndCodesWithoutEntry) {
  SingleFont font(*lib);
  settings.spacing.letter = 10;  // 10 % of N (40 px) = 4 px = 32 eighths
  auto t = text({'A', 200, 'A', 128, 'A'});
  lay_out_text(t, font, settings);
  // 'A' is 500/1000 x 40 px = 20 px = 160 eighths, plus 32.
  EXPECT_EQ(t[0].x, 0);
  EXPECT_EQ(t[1].x, 192);
  EXPECT_EQ(t[2].x, 192);  // code 200 advanced 0
  // Code 128 adds neither width nor letter spacing either, so only the two earlier 'A's count: 2 x
  // 192.
  EXPECT_EQ(t[4].x, 384);
  // The first baseline lies one vertical size below the origin: 40 px x 8, downwards.
  EXPECT_EQ(t[0].y, -320);
}

TEST_F(LayoutFixture, KerningIsThePreviousCharactersListAtThisCodeAndMovesThePen) {
  SingleFont font(*lib);
  auto t = text({'A', 'V', 'A', 'V', 'A'});
  lay_out_text(t, font, settings);
  // -100 units at 40 px per 1000 = -4 px = -32 eighths.
  EXPECT_EQ(t[1].kerning, -32);
  EXPECT_EQ(t[2].kerning, 0);  // 'V' has no list
  // The kerning stays in the pen: 'A' 160, less 32, plus 'V' 192 puts the third character at 320.
  EXPECT_EQ(t[2].x, 160 - 32 + 192);
  EXPECT_EQ(t[3].kerning, -32);
}

TEST_F(LayoutFixture, LineBreaksUseLineThenParagraphSpacing) {
  SingleFont font(*lib);
  settings.spacing.line = 100;
  settings.spacing.paragraph = 150;
  // Spacings are percentages of the 40 px size, so a line is 320 eighths and a paragraph 480. The
  // two breaks in a row move down 480 in all, not 320 + 480: the last 'A' stands at -640 - 480 =
  // -1120.
  auto t = text({'A', kTextLineBreak, 'A', kTextLineBreak, kTextLineBreak, 'A'});
  lay_out_text(t, font, settings);
  EXPECT_EQ(t[2].y, -320 - 320);
  EXPECT_EQ(t[2].x, 0);
  // The empty line: the next line stands the paragraph spacing lower.
  EXPECT_EQ(t[5].y, t[2].y - 480);
}

TEST_F(LayoutFixture, Justification) {
  SingleFont font(*lib);
  struct Case {
    Justify justify;
    int shift;  // of the short second line
  };
  for (const Case c : {Case{Justify::kLeft, 0}, Case{Justify::kCentre, 80}, Case{Justify::kRight, 160}}) {
    settings.justify = c.justify;
    auto one = text({'A', 'A'});
    lay_out_text(one, font, settings);
    EXPECT_EQ(one[0].x, 0) << "one line is never shifted";
    auto two = text({'A', 'A', kTextLineBreak, 'A'});
    lay_out_text(two, font, settings);
    EXPECT_EQ(two[0].x, 0);
    EXPECT_EQ(two[3].x, c.shift);
  }
}

// The spacing settings replace the font's own space, which would be 96 eighths. The first two
// spaces form a pair sharing 160 evenly, and the third is a single one of 80.
TEST_F(LayoutFixture, SpacesAndPairsOfSpaces) {
  SingleFont font(*lib);
  settings.spacing.space = 25;         // 10 px
  settings.spacing.double_space = 50;  // a pair spans 20 px
  auto t = text({' ', ' ', ' ', 'A'});
  lay_out_text(t, font, settings);
  EXPECT_EQ(t[1].x, 80);
  EXPECT_EQ(t[2].x, 160);
  EXPECT_EQ(t[3].x, 240);
}

TEST_F(LayoutFixture, LongLinesDoNotWrapAndFarGlyphsAreNotDrawn) {
  SingleFont font(*lib);
  std::vector<TextChar> t(300, TextChar{.code = 'A'});
  lay_out_text(t, font, settings);
  EXPECT_EQ(t[299].x, 299 * 160);  // past 4095 px
  EXPECT_TRUE(place_glyph(nullptr, t[10], font, settings, nullptr));
  settings.origin_x = 32000;
  // The last character is 47840 / 8 = 5980 px along, so with this origin it would stand at 37980
  // and no glyph comes back.
  EXPECT_FALSE(place_glyph(nullptr, t[299], font, settings, nullptr));
}

TEST_F(LayoutFixture, GlyphPointsScaleToEighths) {
  SingleFont font(*lib);
  auto t = text({'A'});
  settings.origin_x = 100;
  settings.origin_y = 200;
  lay_out_text(t, font, settings);
  const auto g = place_glyph(nullptr, t[0], font, settings, nullptr);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->xlate_x, 100);
  // The translation is in whole pixels and takes in the baseline, -320 / 8 = -40; the contour
  // points are relative to it.
  EXPECT_EQ(g->xlate_y, 200 - 40);
  ASSERT_EQ(g->contours.size(), 1u);
  EXPECT_EQ(g->contours[0], (std::vector<std::pair<int, int>>{{0, 0}, {160, 0}, {80, 224}}));
  // Half the horizontal size halves x (type 2 as type 1).
  settings.horizontal = 20;
  // The text is not laid out again: place_glyph takes the size from the settings at the time of
  // the call. 500 units at 20 px are 10 px, or 80 eighths.
  EXPECT_EQ(place_glyph(nullptr, t[0], font, settings, nullptr)->contours[0][1], (std::pair<int, int>{80, 0}));
}

TEST(TextSpacing, ValuesAreClampedToTheirRanges) {
  // Only the first value may go below zero, down to -100; a value already in range, such as 7,
  // passes unchanged.
  const TextSpacing s = clamp_spacing({-500, -1, 900, 501, 7});
  EXPECT_EQ(s, (TextSpacing{-100, 0, 500, 500, 7}));
}

}  // namespace
}  // namespace pictra

namespace pictra {
namespace {

TEST_F(LayoutFixture, ItalicLeansForwardAndTurnsKeepTheOrigin) {
  SingleFont font(*lib);
  auto t = text({'A'});
  lay_out_text(t, font, settings);
  t[0].italic = true;
  settings.slant = 30;
  const auto g = place_glyph(nullptr, t[0], font, settings, nullptr);
  ASSERT_TRUE(g);
  // The apex (250, 700): 80 + 224 x sin 30 = 192 eighths, 224 x cos 30 = 194.
  EXPECT_EQ(g->contours[0][2], (std::pair<int, int>{192, 194}));
  t[0].italic = false;
  // A quarter turn is counter-clockwise about the glyph's origin: the baseline point (160, 0) goes
  // to (0, 160) while the translation stays.
  t[0].angle = 90;
  const auto turned = place_glyph(nullptr, t[0], font, settings, nullptr);
  EXPECT_EQ(turned->contours[0][1], (std::pair<int, int>{0, 160}));
  EXPECT_EQ(turned->xlate_x, g->xlate_x);
}

}  // namespace
}  // namespace pictra
