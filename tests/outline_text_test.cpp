// Outline text through the whole program with the font libraries the build
// makes: text typed from a replay is recorded, and the script played
// headless gives the same picture; the last text drawn again on a cleared
// picture gives the same pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "image/image.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

void quiet_tool(Context&) {}

// What the picture held when `snap` ran; `snap` then clears it.
std::vector<std::uint32_t> g_snapshot;
void snap_tool(Context& ctx) {
  Image& screen = ctx.get<Pixels>().screen;
  g_snapshot.clear();
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      std::uint32_t* p = screen.locate(x, y);
      g_snapshot.push_back(*p);
      *p = 0;
    }
  }
}
const ToolEntry kTestTools[] = {{quiet_tool, "pen"}, {snap_tool, "snap"}, {nullptr, ""}};

class OutlineTextRun : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_sys_file("menu.tab",
                     "perm 4\ntool Pen pen\ngroup G1\nset S1\ntool Recrd stanim\ntool Endit endanm\n"
                     "tool FLib fntlib\ntool FSize fntsiz\ngroup G2\nset S2\ntool FKey fntkey\n"
                     "tool FLast fntlst\ntool Snap snap\n");
    h.before_start = [](Context& ctx) {
      register_tools(ctx, kTestTools);
      register_tools(ctx, kAnimTools);
      register_tools(ctx, kFontsTools);
      register_tools(ctx, kFormsTools);
    };
  }
  testing::Harness h;
};

TEST_F(OutlineTextRun, TypedTextPlaysBackAndTheLastTextDrawsTheSamePixels) {
  const std::string replay =
      "press-label Recrd\n"
      "press-label DEFAULT\n"
      "press-label FLib\n"
      "press-label SANS\n"
      "press-label FSize\n"
      "press-pic 100 300\npic 140 270\npress-pic 140 270\npress-pic 400 50\n"
      "press-label FKey\n"
      "press-pic 60 320\n"
      "key P\nkey i\nkey c\nkey tab\nkey t\nkey pgup\nkey r\nkey a\nkey x\nkey backspace\n"
      "press-pic 400 60\n"  // the pen ends the typing
      "press-pic 400 60\n"  // and a press in the picture is done
      "idle 5\n"
      "press-label Snap\n"
      "press-label FLast\n"
      "press-label Endit\n";
  const testing::RunResult recorded = h.run({"--headless", "--replay", h.write_replay(replay)});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console << recorded.screen;
  const std::string script = h.read_data_file("DEFAULT.ANM");
  ASSERT_NE(script.find("fntkey"), std::string::npos) << script;
  EXPECT_NE(script.find(" *c 80 "), std::string::npos) << script;  // 'P'
  EXPECT_NE(script.find(" *c 329 "), std::string::npos) << script;  // PgUp

  // The text was on the picture, and fntlst drew it again pixel for pixel.
  std::size_t inked = 0;
  for (std::uint32_t p : g_snapshot) inked += p != 0;
  EXPECT_GT(inked, 300u);
  ASSERT_EQ(g_snapshot.size(), 512u * 400u);
  int differ = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 512; ++x) differ += g_snapshot[static_cast<std::size_t>(y) * 512 + x] != recorded.pixel(x, y);
  }
  EXPECT_EQ(differ, 0) << "fntlst drew other pixels";

  const std::vector<std::uint32_t> first = g_snapshot;
  const testing::RunResult played =
      h.run({"--headless", "--replay", h.write_replay("idle 20\n", "idle.rpl"), "DEFAULT.ANM"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame) << "the played picture differs";
  EXPECT_TRUE(g_snapshot == first) << "the played text differs before fntlst";
}

}  // namespace
}  // namespace pictra
