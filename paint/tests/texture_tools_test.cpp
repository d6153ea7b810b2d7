// The texture brushes in the whole program: chosen from the menu, painting
// dabs, recorded and played back.
#include "paint/texture_tools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "paint/colour.hpp"
#include "paint/pens.hpp"
#include "paint/textures.hpp"
#include "platform/dos.hpp"
#include "tests/harness/harness.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

using testing::Harness;
using testing::RunResult;

// Left of x = 256 a pattern that repeats every 6 pixels across and 5 up;
// right of it one that does not repeat.
std::uint32_t pattern(int x, int y) {
  if (x < 256) return make_colour(x % 6 * 40, y % 5 * 50, 7);
  return make_colour(x % 256, y % 256, (x * 3 + y * 7) % 251 + 1);
}

void paint_pattern(Context& ctx) {
  Pixels& px = ctx.get<Pixels>();
  px.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 512; ++x) {
      px.pipeline().set_write_colour(pattern(x, y));
      px.put_pixel(x, y);
    }
  }
}

const ToolEntry kPatternTools[] = {{paint_pattern, "ptrn"}, {nullptr, ""}};

const char* const kMenu =
    "E _pens\nE _textur\nperm 1\ntool Textures _textur\ntool Pattern ptrn\nperm 2\ntool Pen pen\n"
    "group G\nset S\n"
    "tool Find fndtex 6\n"
    "tool Dup dupbsh 6\n"
    "tool Random randtex 6\n"
    "tool Old oldtex 6\n"
    "tool Tile dotile\n"
    "tool Stir stir 6\n"
    "tool Cell celbrsh\n"
    "tool Fill texfill\n";

enum Row { kFind, kDup, kRandom, kOld, kTile, kStir, kCell, kFill };

struct Session {
  Harness h;
  testing::PenSession pen{h};

  Session() {
    pen.press_menu(10, 0);  // _textur
    pen.press_menu(10, 1);  // the pattern
  }
  void tool(Row row) { pen.press_menu(4, row); }
  void box(int x1, int y1, int x2, int y2) {
    pen.press_picture(x1, y1);
    pen.press_picture(x2, y2);
    pen.press_picture(470, 20);  // away from the centre: taken
  }
  void dab(int x, int y) {
    pen.to_picture();
    h.pen(1, testing::raw_for_point(x, 511), testing::raw_for_point(y, 399), 0);
    h.pen(3, testing::raw_for_point(x, 511), testing::raw_for_point(y, 399), 31);
    h.pen(0, 0, 0, 0);
  }
  RunResult run(bool record) {
    h.write_sys_file("menu.tab", kMenu);
    h.before_start = [record](Context& ctx) {
      register_tools(ctx, kPensTools);
      register_tools(ctx, kPatternTools);
      register_tools(ctx, kTextureTools);
      if (record) start_recording(ctx, ctx.platform.dos.open("tex.anm", platform::OpenMode::kCreateRW));
    };
    return h.run({"--headless"});
  }
  // The recorded session played in a fresh run gives the same frame.
  // A message that waits is acknowledged with a live press in playback too.
  void play_back(const RunResult& recorded, int acknowledgements = 0) {
    for (int i = 0; i < 400; ++i) h.pen(0, 0, 0, 0);
    for (int i = 0; i < acknowledgements; ++i) {
      h.pen(1, 1000, 1000, 0);
      h.pen(3, 1000, 1000, 31);
      for (int j = 0; j < 50; ++j) h.pen(0, 0, 0, 0);
    }
    h.before_start = [](Context& ctx) {
      register_tools(ctx, kPensTools);
      register_tools(ctx, kPatternTools);
      register_tools(ctx, kTextureTools);
    };
    const RunResult played = h.run({"--headless", "tex.anm"});
    ASSERT_EQ(played.exit_code, 0) << played.console;
    EXPECT_TRUE(played.frame == recorded.frame);
  }
};

std::uint32_t colour_at(const RunResult& r, int x, int y) { return r.pixel(x, y) & 0x00FFFFFF; }

TEST(TextureTools, TheBrushesPaintTheBoxTextureInStepAndPlayBack) {
  Session s;
  s.tool(kDup);
  s.box(300, 100, 330, 130);  // 31 x 31 from (300, 100)
  s.dab(400, 250);            // size 6: radius 5
  s.tool(kTile);
  s.pen.press_picture(470, 60);  // "~texturo": keep the texture
  s.dab(420, 320);
  s.tool(kCell);
  s.pen.press_picture(10, 31);  // the tile, the newest cell, at (1, 21) in the gallery
  s.dab(470, 200);
  s.tool(kRandom);
  s.pen.press_picture(470, 60);  // keep the texture
  s.dab(350, 375);
  const RunResult r = s.run(true);
  ASSERT_EQ(r.exit_code, 0) << r.console;
  const auto tile = [](int i, int j) { return pattern(300 + wrap_mod(i, 31), 100 + wrap_mod(j, 31)); };

  // dupbsh: the disc shows the texture as if tiled from the box.
  for (int d = -4; d <= 4; ++d) {
    EXPECT_EQ(colour_at(r, 400 + d, 250), tile(100 + d, 150)) << d;
    EXPECT_EQ(colour_at(r, 400, 250 + d), tile(100, 150 + d)) << d;
  }
  EXPECT_EQ(colour_at(r, 400, 256), pattern(400, 256)) << "outside the disc";

  // dotile: the whole tile that holds the pen, laid from the box's corner.
  for (const auto& [i, j] : {std::pair{0, 0}, {30, 30}, {17, 13}, {0, 30}}) {
    EXPECT_EQ(colour_at(r, 393 + i, 317 + j), tile(i, j)) << i << "," << j;
  }
  EXPECT_EQ(colour_at(r, 392, 317), pattern(392, 317));
  EXPECT_EQ(colour_at(r, 424, 348), pattern(424, 348));

  // celbrsh: the cell with the point pressed in the gallery (9, 10) on
  // the pen.
  for (const auto& [i, j] : {std::pair{0, 0}, {30, 30}, {9, 10}, {25, 3}}) {
    EXPECT_EQ(colour_at(r, 461 + i, 190 + j), tile(i, j)) << i << "," << j;
  }
  EXPECT_EQ(colour_at(r, 460, 190), pattern(460, 190));

  // randtex: only the texture's colours, most of the disc changed.
  std::set<std::uint32_t> colours;
  for (int j = 0; j < 31; ++j) {
    for (int i = 0; i < 31; ++i) colours.insert(tile(i, j));
  }
  int changed = 0;
  for (int d = -4; d <= 4; ++d) {
    EXPECT_TRUE(colours.count(colour_at(r, 350 + d, 375))) << d;
    changed += colour_at(r, 350 + d, 375) != pattern(350 + d, 375);
  }
  EXPECT_GE(changed, 6);

  s.play_back(r);
}

TEST(TextureTools, FindTextureTakesTheRepeatAndRefusesABoxWithout) {
  Session s;
  s.tool(kFind);
  s.box(20, 100, 80, 160);
  s.dab(400, 300);
  s.tool(kFind);
  s.box(300, 100, 360, 160);  // no repeat: "~texturc", then a press
  s.pen.press_picture(470, 60);
  s.dab(440, 300);
  TextureSize size;
  std::string tool;
  s.h.at_end = [&](Context& ctx) {
    size = ctx.get<TextureState>().size();
    tool = drawing_tool(ctx).name;
  };
  const RunResult r = s.run(true);
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(size, (TextureSize{6, 5})) << "the texture of the first box stays";
  EXPECT_EQ(tool, "fndtex");
  // Registered at the box, the 6 x 5 texture carries the left pattern on
  // to the right half; both dabs paint it.
  // The size is held at half the tile: radius 1.
  for (int d = -1; d <= 1; ++d) {
    EXPECT_EQ(colour_at(r, 400 + d, 300), make_colour((400 + d) % 6 * 40, 300 % 5 * 50, 7)) << d;
    EXPECT_EQ(colour_at(r, 440, 300 + d), make_colour(440 % 6 * 40, (300 + d) % 5 * 50, 7)) << d;
  }
  EXPECT_EQ(colour_at(r, 402, 300), pattern(402, 300));
  s.play_back(r, 1);
}

TEST(TextureTools, TinyTexturesStillGiveASizeAndCellTexturesNeedACell) {
  Session s;
  s.tool(kOld);  // no cell yet: "~textura", nothing chosen
  s.pen.press_picture(470, 60);
  s.tool(kDup);
  s.box(300, 200, 300, 200);  // one pixel
  s.dab(100, 300);
  int most = 0;
  std::string tool;
  s.h.at_end = [&](Context& ctx) {
    most = drawing_tool(ctx).max_size;
    tool = drawing_tool(ctx).name;
  };
  const RunResult r = s.run(false);
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(tool, "dupbsh");
  EXPECT_EQ(most, 1);
  // Size 1: the one pixel of the texture at the pen, nothing beside it.
  EXPECT_EQ(colour_at(r, 100, 300), pattern(300, 200));
  EXPECT_EQ(colour_at(r, 101, 300), pattern(101, 300));
  EXPECT_EQ(colour_at(r, 100, 301), pattern(100, 301));
}

TEST(TextureTools, TextureFillFillsTheDrawnAreaFromThePressedCorner) {
  Session s;
  s.tool(kFill);
  s.box(300, 100, 330, 130);  // no texture yet: the box at once
  // The area, drawn freehand (the dialogue's mode while recording).
  s.pen.to_picture();
  s.pen.hovers(3, 100, 200);
  for (const auto& [x, y] : {std::pair{100, 200}, {200, 200}, {200, 300}, {100, 300}}) s.pen.sample(3, x, y);
  s.pen.hovers(3, 100, 300);
  s.pen.press_menu(7, 8);  // done
  s.pen.press_picture(150, 250);  // where the texture's corner lies
  const RunResult r = s.run(true);
  ASSERT_EQ(r.exit_code, 0) << r.console;
  const auto filled = [](int x, int y) { return pattern(300 + wrap_mod(x - 150, 31), 100 + wrap_mod(y - 250, 31)); };
  for (const auto& [x, y] : {std::pair{150, 250}, {160, 262}, {110, 210}, {190, 290}, {181, 281}}) {
    EXPECT_EQ(colour_at(r, x, y), filled(x, y)) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{95, 250}, {150, 305}, {205, 250}, {150, 195}}) {
    EXPECT_EQ(colour_at(r, x, y), pattern(x, y)) << x << "," << y;
  }
  s.play_back(r);
}

TEST(TextureTools, StirOnlyExchangesColoursNearThePen) {
  Session s;
  s.tool(kStir);
  s.dab(400, 200);
  s.dab(402, 201);
  const RunResult r = s.run(false);
  ASSERT_EQ(r.exit_code, 0) << r.console;
  std::vector<std::uint32_t> before;
  std::vector<std::uint32_t> after;
  int changed = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 512; ++x) {
      const std::uint32_t now = colour_at(r, x, y);
      if (now == pattern(x, y)) continue;
      ++changed;
      EXPECT_TRUE(std::abs(x - 401) <= 6 && std::abs(y - 200) <= 6) << x << "," << y;
      before.push_back(pattern(x, y));
      after.push_back(now);
    }
  }
  EXPECT_GT(changed, 20);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after) << "the same colours, shuffled";
}

}  // namespace
}  // namespace pictra
