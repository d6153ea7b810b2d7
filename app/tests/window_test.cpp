#include <SDL.h>
#include <gtest/gtest.h>

#include "app/panes.hpp"
#include "app/window.hpp"

namespace pictra::app {
namespace {

TEST(TextPane, BoxCharactersJoinAcrossCells) {
  platform::TextScreen screen;
  screen.hide_cursor();
  // A horizontal line over two cells of the top row, a vertical one over
  // the two top rows of column 10.
  screen.put(0, 24, 196, 0x07);
  screen.put(1, 24, 196, 0x07);
  screen.put(10, 24, 179, 0x07);
  screen.put(10, 23, 179, 0x07);
  const std::uint32_t fg = 0xAAAAAA;
  for (int f = 0; f < kTextFaceCount; ++f) {
    const TextFace& face = kTextFaces[f];
    const int cw = face.width, ch = face.height;
    std::vector<std::uint32_t> px;
    render_text(screen, face, px);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(80 * cw) * 25 * ch);
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * 80 * cw + x]; };

    bool horizontal = false;
    for (int y = 0; y < ch && !horizontal; ++y) {
      bool full = true;
      for (int x = 0; x < 2 * cw; ++x) full &= at(x, y) == fg;
      horizontal |= full;
    }
    EXPECT_TRUE(horizontal) << cw << " x " << ch;

    bool vertical = false;
    for (int x = 10 * cw; x < 11 * cw && !vertical; ++x) {
      bool full = true;
      for (int y = 0; y < 2 * ch; ++y) full &= at(x, y) == fg;
      vertical |= full;
    }
    EXPECT_TRUE(vertical) << cw << " x " << ch;
    EXPECT_EQ(at(80 * cw - 1, 25 * ch - 1), 0x000000u);  // a blank cell is all background
  }
}

TEST(TextPane, EveryCharacterButTheBlanksHasAGlyph) {
  platform::TextScreen screen;
  screen.hide_cursor();
  for (int f = 0; f < kTextFaceCount; ++f) {
    const TextFace& face = kTextFaces[f];
    for (int ch = 1; ch < 255; ++ch) {
      if (ch == 32) continue;
      int lit = 0;
      for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x) lit += face.lit(ch, y, x);
      EXPECT_GT(lit, 0) << "character " << ch << " at " << face.width << " x " << face.height;
    }
  }
  // The screen shows them in the cell's colours.
  std::vector<std::uint32_t> px;
  screen.put(0, 24, 'A', 0x0F);
  render_text(screen, kTextFaces[0], px);
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) lit += px[static_cast<std::size_t>(y) * 640 + x] == 0xFFFFFF;
  EXPECT_GT(lit, 0);
}

TEST(Layout, TheFacesRunFrom8x16To16x32AndTheLargestThatFitsIsTaken) {
  ASSERT_EQ(kTextFaceCount, 7);
  EXPECT_EQ(kTextFaces[0].width, 8);
  EXPECT_EQ(kTextFaces[0].height, 16);
  EXPECT_EQ(kTextFaces[kTextFaceCount - 1].width, 16);
  EXPECT_EQ(kTextFaces[kTextFaceCount - 1].height, 32);
  struct Case {
    int w, h;  // the room
    int cell_w, cell_h;
  };
  const Case cases[] = {
      {1323, 422, 8, 16},    // the smallest layout, just
      {1577, 474, 8, 16},    // one pixel short of the next one
      {1578, 474, 10, 18},
      {800, 300, 8, 16},     // nothing fits: the smallest all the same
      {1920, 1080, 11, 22},  // a full-HD screen
      {3840, 2160, 16, 32},
      {3840, 560, 10, 20},   // the height decides
  };
  for (const Case& c : cases) {
    const Layout l = Layout::fitting(c.w, c.h, 400);
    EXPECT_EQ(l.cell_w, c.cell_w) << c.w << " x " << c.h;
    EXPECT_EQ(l.cell_h, c.cell_h) << c.w << " x " << c.h;
    if (l.face > 0) {
      EXPECT_LE(l.width(), c.w);
      EXPECT_LE(l.height(), c.h);
    }
    // 400 rows are as high as the text pane; the frame fits above and below.
    EXPECT_EQ(l.picture_h, l.text_h());
    EXPECT_GE(l.picture_top(), 1);
    EXPECT_GE(l.picture_left() - 1, l.text_w());
  }
  // At 1920 x 1080 the window opens wider than 1700 pixels.
  EXPECT_GT(Window::opening_layout(1920, 1080).width(), 1700);
}

TEST(Layout, WindowPointsBecomeLayoutPixelsOnHiDpiScreens) {
  struct Case {
    int v, window, drawable, origin, want;
  };
  const Case cases[] = {
      {100, 1000, 1000, 0, 100},   // one pixel a point
      {100, 1000, 2000, 0, 200},   // two pixels a point
      {101, 1000, 2000, 0, 202},
      {101, 1000, 1500, 0, 151},   // one and a half: the pixel under the point's corner
      {100, 1000, 2000, 37, 163},  // the layout centred 37 pixels in
      {-1, 1000, 2000, 0, -2},     // left of the window
      {-1, 1000, 1500, 0, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout_coordinate(c.v, c.window, c.drawable, c.origin), c.want)
        << c.v << " of " << c.window << " over " << c.drawable;
  }
  // A HiDPI window of the smallest layout's points holds a larger layout.
  const Layout small = Layout::of_face(0, 400);
  EXPECT_EQ(Layout::fitting(small.width() * 2, small.height() * 2, 400).cell_h, 32);
}

TEST(PicturePane, NearestNeighbourShowsThePixelUnderEachCentre) {
  // 4 x 2 pixels over 6 x 3: columns 0 1 1 2 3 3 and rows 0 1 1 lie under
  // the centres.
  const std::vector<std::uint32_t> src = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<std::uint32_t> dst;
  scale_nearest(src, 4, 2, dst, 6, 3);
  EXPECT_EQ(dst, (std::vector<std::uint32_t>{1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8, 5, 6, 6, 7, 8, 8}));
  scale_nearest(src, 4, 2, dst, 4, 2);
  EXPECT_EQ(dst, src);
}

TEST(Keys, SdlKeysBecomeBiosKeyWords) {
  struct Case {
    int sym, mod;
    std::uint16_t word;
  };
  const Case cases[] = {
      {'a', 0, 0x1E61},           {'a', KMOD_LSHIFT, 0x1E41}, {'x', KMOD_LCTRL, 0x2D18},
      {'c', KMOD_LCTRL, 0x2E03},  {'t', KMOD_LALT, 0x1400},   {'.', KMOD_LSHIFT, 0x343E},
      {SDLK_F4, 0, 0x3E00},       {SDLK_ESCAPE, 0, 0x011B},   {SDLK_RETURN, 0, 0x1C0D},
      {SDLK_UP, 0, 0x4800},       {SDLK_PAGEDOWN, 0, 0x5100}, {SDLK_LSHIFT, 0, 0},
      // Undo, and redo by either chord: Ctrl-Shift-Z arrives as Ctrl-Y.
      {'z', KMOD_LCTRL, 0x2C1A},  {'y', KMOD_RCTRL, 0x1519},  {'z', KMOD_LCTRL | KMOD_RSHIFT, 0x1519},
  };
  for (const auto& c : cases) EXPECT_EQ(bios_key(c.sym, c.mod), c.word) << c.sym << " " << c.mod;
}

}  // namespace
}  // namespace pictra::app
