#include <SDL.h>
#include <gtest/gtest.h>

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
  std::vector<std::uint32_t> px;
  Window::render_text(screen, px);
  const std::uint32_t fg = 0xAAAAAA;
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * Layout::kTextW + x]; };

  bool horizontal = false;
  for (int y = 0; y < 16 && !horizontal; ++y) {
    bool full = true;
    for (int x = 0; x < 16; ++x) full &= at(x, y) == fg;
    horizontal |= full;
  }
  EXPECT_TRUE(horizontal);

  bool vertical = false;
  for (int x = 80; x < 88 && !vertical; ++x) {
    bool full = true;
    for (int y = 0; y < 32; ++y) full &= at(x, y) == fg;
    vertical |= full;
  }
  EXPECT_TRUE(vertical);
  EXPECT_EQ(at(639, 399), 0x000000u);  // a blank cell is all background
}

TEST(TextPane, EveryCharacterButTheBlanksHasAGlyph) {
  platform::TextScreen screen;
  screen.hide_cursor();
  std::vector<std::uint32_t> px;
  for (int ch = 1; ch < 255; ++ch) {
    if (ch == 32) continue;
    screen.put(0, 24, static_cast<std::uint8_t>(ch), 0x0F);
    Window::render_text(screen, px);
    int lit = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) lit += px[static_cast<std::size_t>(y) * Layout::kTextW + x] == 0xFFFFFF;
    EXPECT_GT(lit, 0) << "character " << ch;
  }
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
  };
  for (const auto& c : cases) EXPECT_EQ(bios_key(c.sym, c.mod), c.word) << c.sym << " " << c.mod;
}

}  // namespace
}  // namespace pictra::app
