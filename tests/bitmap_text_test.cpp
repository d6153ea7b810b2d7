// Bitmap text through the whole program, with the fonts the build makes:
// start-up needs default.bmp, and typed text recorded in a script plays
// back to the same picture.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/main_loop.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "outline/bitmap_font.hpp"
#include "outline/bitmap_text_tools.hpp"
#include "paint/colour.hpp"
#include "tests/fixtures/typed_keys.hpp"
#include "tests/harness/harness.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

TEST(BitmapTextStart, AMissingDefaultFontEndsTheStartWithItsPath) {
  testing::Harness h;
  h.remove_sys_file("default.bmp");
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 1);
  const std::string path = h.sys_dir().string() + "/default.bmp";
  EXPECT_NE(r.console.find("The default bitmap font cannot be read: " + path + "\n"), std::string::npos)
      << r.console;
}

BitmapFont default_font() {
  std::ifstream in(fs::path(PICTRA_SYS_DIR) / "default.bmp", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  BitmapFont font;
  EXPECT_EQ(decode_bitmap_font(bytes, font), BitmapFontFault::kNone);
  return font;
}

void quiet_tool(Context&) {}
// "pen" stands for the start-up tool, which the test menu does not open.
const ToolEntry kStartTool[] = {{quiet_tool, "pen"}, {nullptr, ""}};

class BitmapTextScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_sys_file("menu.tab",
                     "perm 4\ntool Pen pen\ngroup G1\nset S1\ntool Record stanim\ntool End endanm\n"
                     "group G2\nset S2\ntool Text txtkey\ntool Again lsttext\n");
    h.before_start = [this](Context& ctx) {
      register_tools(ctx, kStartTool);
      register_tools(ctx, kAnimTools);
      register_tools(ctx, kTextTools);
      keys.install(ctx);
    };
  }
  // A press on a row of a region (at x on a prompt-box line), or with
  // region -1 in the picture at (x, y).
  void press(int region, int item, int x = -1, int y = 200) {
    if (region == -1) {
      pen.press_picture(x, y);
    } else {
      pen.press_menu(region, item, x);
    }
  }
  void hovers(int n) { pen.hovers(n); }
  void type_when(std::string shown, std::string typed) { keys.type_when(std::move(shown), std::move(typed)); }
  testing::RunResult run(std::vector<std::string> args) {
    testing::RunResult r = h.run(std::move(args));
    pen.new_run();
    keys.expect_all_typed();
    return r;
  }

  testing::Harness h;
  testing::PenSession pen{h};
  testing::KeysWhenShown keys;
};

TEST_F(BitmapTextScriptTest, TypedTextPlaysBackToTheSamePicture) {
  // The colour picked half-way is a pixel of the 'H' that only part of a
  // 2 x 2 block covers: a darker shade of the current colour (white).
  const BitmapFont font = default_font();
  int pick_x = -1;
  int pick_y = -1;
  int pick_weight = 0;
  draw_bitmap_char(font, 'H', 100, 300, [&](int x, int y, int weight) {
    if (weight < 100 && pick_x < 0) {
      pick_x = x;
      pick_y = y;
      pick_weight = weight;
    }
  });
  ASSERT_GE(pick_x, 0);
  // The shipped start colour is white: a part-covered pixel is a grey.
  const int picked = scale(255, pick_weight, 100) * 0x010101;

  press(4, 0);            // Record
  press(7, 1, 29);        // the picture name: DEFAULT.ANM (text column 2)
  press(5, 0);            // Text
  press(-1, -1, 100, 300);  // the start point
  type_when("Type the text", "Hex\bllo\x17");
  press(-1, -1, pick_x, pick_y);
  type_when("Type the text", "\rWorld\x1b");
  hovers(3);
  press(5, 1);            // Again, lower down
  press(-1, -1, 100, 150);
  press(4, 1);            // End
  testing::RunResult recorded = run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0);
  const std::string script = h.read_data_file("DEFAULT.ANM");
  EXPECT_NE(script.find(" *c 72 "), std::string::npos) << script;  // 'H'
  EXPECT_NE(script.find("\n*col " + std::to_string(picked) + " "), std::string::npos) << script;

  // Text in both colours is on the picture: 'H' in white, 'W' in the pick.
  bool bright = false;
  bool dark = false;
  for (std::uint32_t p : recorded.frame) {
    bright = bright || p == 0x00FFFFFFu;
    dark = dark || (p != 0 && p <= static_cast<std::uint32_t>(picked));
  }
  EXPECT_TRUE(bright);
  EXPECT_TRUE(dark);

  hovers(6);
  press(100, 100);
  testing::RunResult played = run({"--headless", "DEFAULT.ANM"});
  ASSERT_EQ(played.exit_code, 0);
  EXPECT_TRUE(played.frame == recorded.frame) << "the played picture differs";
  // lsttext drew the text again 150 rows lower, all in the current
  // colour: the first line, typed in that colour, is the same there.
  int inked = 0;
  for (int y = 300; y < 325; ++y) {
    for (int x = 90; x < 200; ++x) {
      ASSERT_EQ(played.pixel(x, y - 150), played.pixel(x, y)) << x << ", " << y;
      if (played.pixel(x, y) != 0) ++inked;
    }
  }
  EXPECT_GT(inked, 20);
}

}  // namespace
}  // namespace pictra
