// The halo tools through the whole program: a replay records a script that
// draws a halo round a painted disc and cuts a cell along a freehand
// outline of the region dialogue, or traces the disc with `newshap` and
// paints it from the editor; a fresh headless run plays the script back to
// the same frame memory, a cell of the same size and the same outlines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "image/cells.hpp"
#include "outline/groups.hpp"
#include "outline/pgn.hpp"
#include "paint/colour.hpp"
#include "paint/lines_pipeline.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

constexpr std::uint32_t kGround = 0x00203040;
constexpr std::uint32_t kDisc = 0x00C0A080;

// A disc of radius 30 rows about (200, 200) on a plain picture.
void tdisc(Context& ctx) {
  Pixels& px = ctx.get<Pixels>();
  SavedPipeline saved(px.pipeline());
  px.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  for (int y = 0; y < px.screen.height; ++y) {
    for (int x = 0; x < px.screen.width; ++x) {
      const int dx = (x - 200) * 20 / 17;
      const int dy = y - 200;
      px.pipeline().set_write_colour(dx * dx + dy * dy <= 900 ? kDisc : kGround);
      px.put_pixel(x, y);
    }
  }
}

void quiet(Context&) {}

const ToolEntry kTools[] = {{tdisc, "tdisc"}, {quiet, "pen"}, {nullptr, ""}};

class HaloRun : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_sys_file("menu.tab",
                     "perm 4\ntool Pen pen\ngroup G\nset S\ntool Record stanim\ntool EndRec endanm\n"
                     "tool TDisc tdisc\ntool HaloA halo\ntool CutOutln putcel2\ntool NewShape newshap\n");
    h.before_start = [](Context& ctx) {
      register_tools(ctx, kAnimTools);
      register_tools(ctx, kCellsTools);
      register_tools(ctx, kPolyTools);
      register_tools(ctx, kTools);
      ctx.get<ColourState>().current = 0x00FFFFFF;
    };
    h.at_end = [this](Context& ctx) {
      escapes = ctx.get<RecoveryState>().escapes;
      Image* c = ctx.get<Cells>().head();
      cell_width = c != nullptr ? c->width : 0;
      outline_file = write_pgn(ctx.get<OutlineGroups>().groups, PgnFrame{});
    };
  }
  testing::RunResult replay(const std::string& contents, const std::string& script = {}) {
    if (script.empty()) return h.run({"--headless", "--replay", h.write_replay(contents)});
    return h.run({"--headless", "--replay", h.write_replay(contents), script});
  }

  testing::Harness h;
  int escapes = -1;
  int cell_width = -1;
  std::vector<std::uint8_t> outline_file;
};

TEST_F(HaloRun, ARecordedHaloAndOutlineCutPlayBackAlike) {
  const testing::RunResult recorded = replay(
      "press-label Record\n"
      "press-cell 2 21\n"  // DEFAULT.ANM
      "press-label TDisc\n"
      // The disc traced from its middle; the bottom row of the box ends.
      "press-label HaloA\npress-pic 200 200\npress-cell 10 14\n"
      // A freehand square round the disc's middle, then Done.
      "press-label CutOutln\n"
      "pic 190 190\npic 190 190 3\npic 210 190 3\npic 210 210 3\npic 190 210 3\npic 190 210\n"
      "press-cell 10 14\n"
      "press-label EndRec\n");
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  EXPECT_EQ(escapes, 0);
  const std::string script = h.read_data_file("DEFAULT.ANM");
  EXPECT_NE(script.find("*plyhal 4 "), std::string::npos) << script;
  EXPECT_EQ(recorded.pixel(200, 200), kDisc) << "the region is left alone";
  EXPECT_EQ(recorded.pixel(200, 231), 0x00FFFFFFu) << "the halo just above the disc";
  EXPECT_EQ(recorded.pixel(200, 300), kGround);
  EXPECT_EQ(cell_width, 21);

  cell_width = -1;
  const testing::RunResult played = replay("idle 3\npress-cell 40 12\n", "DEFAULT.ANM");
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(cell_width, 21);
  EXPECT_TRUE(played.frame == recorded.frame) << "the played picture differs";
}

// newshap traces the disc (the mode picked on row 4, the disc pressed, row
// 8 ends the dialogue) and the editor's main panel paints it (row 3) and
// ends (row 8). The script holds the traced contour as "*plyhal".
TEST_F(HaloRun, ARecordedNewshapTracePlaysBackAlike) {
  const testing::RunResult recorded = replay(
      "press-label Record\n"
      "press-cell 2 21\n"  // DEFAULT.ANM
      "press-label TDisc\n"
      "press-label NewShape\n"
      "press-cell 12 18\n"  // trace
      "press-pic 200 200\n"
      "press-cell 10 14\n"  // done: the editor
      "press-cell 10 19\n"  // paint
      "press-cell 10 14\n"  // end the edit
      "press-label EndRec\n");
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  EXPECT_EQ(escapes, 0);
  const std::string script = h.read_data_file("DEFAULT.ANM");
  EXPECT_NE(script.find("*plyhal "), std::string::npos) << script;
  EXPECT_EQ(recorded.pixel(200, 200), 0x00FFFFFFu) << "the disc painted in the current colour";
  EXPECT_EQ(recorded.pixel(200, 240), kGround);
  const std::vector<std::uint8_t> recorded_outlines = outline_file;
  EXPECT_GT(recorded_outlines.size(), 40u) << "one group with the disc's outline";

  outline_file.clear();
  const testing::RunResult played = replay("idle 3\npress-cell 40 12\n", "DEFAULT.ANM");
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_EQ(escapes, 0);
  EXPECT_TRUE(played.frame == recorded.frame) << "the played picture differs";
  EXPECT_EQ(outline_file, recorded_outlines);
}

}  // namespace
}  // namespace pictra
