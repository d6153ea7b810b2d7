// The look panel through the whole program: a recorded run sets the look
// with `fntlook` and draws a star with a test tool; the script it writes,
// played in a fresh headless run, paints the same picture.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "core/standins.hpp"
#include "outline/render.hpp"
#include "outline/tests/polygons.hpp"
#include "paint/colour.hpp"
#include "tests/fixtures/typed_keys.hpp"
#include "tests/harness/harness.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

struct LookSeen {
  PolyLook look;
};

// Draws a star of seven points with the look settings, in green with a
// blue outline and a red shadow.
void star_tool(Context& ctx) {
  ColourState& colours = ctx.get<ColourState>();
  colours.current = 0x00FF00;
  colours.outline = 0x0000FF;
  colours.shadow = 0xFF0000;
  testing_polygons::Polygon star = testing_polygons::star(250, 200, 110, 7, 3);
  load_drawing_state(ctx);
  render_outline(ctx, star.header(), 3);
  ctx.get<LookSeen>().look = ctx.get<OutlineRenderState>().look;
}

void quiet_tool(Context&) {}

const ToolEntry kLookTestTools[] = {{star_tool, "ostar"}, {quiet_tool, "pen"}, {nullptr, ""}};

class OutlineLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_sys_file("menu.tab",
                     "perm 4\ntool Pen pen\n"
                     "group G1\nset S1\ntool Record stanim\ntool End endanm\n"
                     "group G2\nset S2\ntool Look fntlook\ntool Star ostar\n");
    h.before_start = [this](Context& ctx) {
      register_tools(ctx, kAnimTools);
      register_tools(ctx, kFontsTools);
      register_tools(ctx, kLookTestTools);
      keys.install(ctx);
    };
    h.at_end = [this](Context& ctx) { seen = ctx.get<LookSeen>().look; };
  }
  testing::RunResult run(std::vector<std::string> args) {
    testing::RunResult r = h.run(std::move(args));
    pen.new_run();
    keys.expect_all_typed();
    return r;
  }

  testing::Harness h;
  testing::PenSession pen{h};
  testing::KeysWhenShown keys;
  PolyLook seen;
};

TEST_F(OutlineLookTest, APlayedRecordingPaintsTheRecordedLook) {
  pen.press_menu(4, 0);      // Record
  pen.press_menu(7, 1, 29);  // DEFAULT.ANM
  pen.press_menu(5, 0);      // Look
  pen.press_menu(7, 2);      // outline THIN
  pen.press_menu(7, 4);      // shadow on
  pen.press_menu(7, 5);      // the offset, typed when its value is cleared
  keys.type_when("Shadow offset x, y\n", "5 , -3\r");
  pen.hovers(3);
  pen.press_menu(7, 6);      // smooth edges off
  pen.press_menu(7, 8);      // done
  pen.press_menu(5, 1);      // Star
  pen.press_menu(4, 1);      // End
  testing::RunResult recorded = run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0);
  const PolyLook want{1, 1, 1, 5, -3, 0, 4};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(h.read_data_file("DEFAULT.ANM"),
            "\nfntlook -1 -1 \n*PolyLook 1 1 1 5 -3 0\nostar -1 -1 \nendanm -1 -1 ");
  EXPECT_EQ(recorded.pixel(250 + 80, 200 + 25) & 0xFFFFFF, 0x00FF00u) << "a point of the star";

  // The shadow shows beside the star's edges, the outline on them.
  int red = 0, blue = 0;
  for (std::uint32_t p : recorded.frame) {
    red += (p & 0xFFFFFF) == 0xFF0000;
    blue += (p & 0xFFFFFF) == 0x0000FF;
  }
  EXPECT_GT(red, 100);
  EXPECT_GT(blue, 500);

  pen.hovers(6);
  pen.press_menu(100, 100);  // the end of the script waits for a press
  testing::RunResult played = run({"--headless", "DEFAULT.ANM"});
  ASSERT_EQ(played.exit_code, 0);
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(played.frame == recorded.frame) << "the played picture differs";
}

}  // namespace
}  // namespace pictra
