// The transform tools through the whole program: a replay records a script
// of a mirror, a turn and its undo, a proportional rescale, a block
// enlargement, a move and an outline remap kept as a cell; a fresh
// headless run plays the script back to the same frame memory and cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "image/cells.hpp"
#include "paint/lines_pipeline.hpp"
#include "tests/fixtures/pictures.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

// Smooth ramps with a little noise over the whole picture.
std::uint32_t painted(int x, int y) {
  const int noise = ((x * 7919 + y * 104729) >> 3) & 0x0F;
  return make_colour((x / 2 + noise) & 0xFF, (y / 2) & 0xFF, (x + y + noise) & 0xFF);
}
void tpaint(Context& ctx) { testing::paint_screen(ctx, painted); }

void quiet(Context&) {}

const ToolEntry kTools[] = {{tpaint, "tpaint"}, {quiet, "pen"}, {nullptr, ""}};

class TransformScript : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_sys_file("menu.tab",
                     "perm 4\ntool Pen pen\ngroup G\nset S\ntool Record stanim\ntool EndRec endanm\n"
                     "tool TPaint tpaint\ntool Mirror reflect\ntool TurnBox blkrot\ntool UnTurn undor\n"
                     "tool Prop sscale\ntool Blocks iscale\ntool MoveBox move\ntool Bend remap\n");
    h.before_start = [](Context& ctx) {
      register_tools(ctx, kAnimTools);
      register_tools(ctx, kMovesTools);
      register_tools(ctx, kRotsTools);
      register_tools(ctx, kScalesTools);
      register_tools(ctx, kPolyTools);
      register_tools(ctx, kTools);
    };
    h.at_end = [this](Context& ctx) {
      escapes = ctx.get<RecoveryState>().escapes;
      const Image* c = ctx.get<Cells>().head();
      cells = ctx.get<Cells>().count();
      cell_width = c != nullptr ? c->width : 0;
      cell_height = c != nullptr ? c->height : 0;
    };
  }
  testing::RunResult replay(const std::string& contents, const std::string& script = {}) {
    if (script.empty()) return h.run({"--headless", "--replay", h.write_replay(contents)});
    return h.run({"--headless", "--replay", h.write_replay(contents), script});
  }
  // A box entry: two corners and a press away from the centre that takes it.
  static std::string box(int x1, int y1, int x2, int y2) {
    return "press-pic " + std::to_string(x1) + " " + std::to_string(y1) + "\npress-pic " + std::to_string(x2) + " " +
           std::to_string(y2) + "\npress-pic 500 390\n";
  }

  testing::Harness h;
  int escapes = -1;
  int cells = -1;
  int cell_width = -1;
  int cell_height = -1;
};

TEST_F(TransformScript, ARecordedRunOfTheTransformsPlaysBackAlike) {
  const testing::RunResult recorded = replay(
      "press-label Record\n"
      "press-cell 2 21\n"  // DEFAULT.ANM
      "press-label TPaint\n"
      // Mirrored left to right by a drag to the right.
      "press-label Mirror\n" + box(20, 20, 79, 59) +
      "pic 100 200\npic 100 200 3\npic 160 200 3\npic 160 200\n"
      // A quarter turn about (129, 49), undone, and a turn kept.
      "press-label TurnBox\n" + box(100, 20, 159, 79) + "press-pic 200 49\npress-pic 129 120\n"
      "press-label UnTurn\n"
      "press-label TurnBox\n" + box(100, 120, 159, 179) + "press-pic 200 149\npress-pic 170 200\n"
      // Rescaled to the source's proportions.
      "press-label Prop\n" + box(200, 20, 239, 49) + box(250, 20, 330, 100) +
      // Every pixel as a 3 x 2 block.
      "press-label Blocks\n" + box(20, 100, 39, 119) + box(20, 130, 79, 169) +
      // Lifted, placed, and left there.
      "press-label MoveBox\n" + box(350, 20, 399, 59) + "press-pic 420 100\npress-pic 500 300\n"
      // A freehand square bent into a freehand triangle, kept as a cell.
      "press-label Bend\n"
      "pic 100 250\npic 100 250 3\npic 140 250 3\npic 140 290 3\npic 100 290 3\npic 100 290\npress-cell 10 14\n"
      "pic 250 250\npic 250 250 3\npic 330 250 3\npic 290 330 3\npic 290 330\npress-cell 10 14\n"
      "press-cell 10 19\npress-cell 10 15\n"
      "press-label EndRec\n");
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  EXPECT_EQ(escapes, 0);
  const std::string script = h.read_data_file("DEFAULT.ANM");
  for (const char* head : {"\nreflect ", "\nblkrot ", "\nundor ", "\nsscale ", "\niscale ", "\nmove ", "\nremap "}) {
    EXPECT_NE(script.find(head), std::string::npos) << head << " in\n" << script;
  }
  EXPECT_NE(script.find(" *rf 1 "), std::string::npos);
  EXPECT_NE(script.find("*plyhal 4 "), std::string::npos);
  EXPECT_NE(script.find("*plyhal 3 "), std::string::npos);
  // What each tool left: the mirror, the undone and the kept turn, the
  // moved box's cleared place, the enlarged blocks and the bent square.
  EXPECT_EQ(recorded.pixel(25, 40), painted(74, 40));
  EXPECT_EQ(recorded.pixel(110, 30), painted(110, 30));
  EXPECT_NE(recorded.pixel(110, 130), painted(110, 130));
  EXPECT_EQ(recorded.pixel(360, 30), 0u);
  EXPECT_EQ(recorded.pixel(21, 131), painted(20, 100));
  EXPECT_NE(recorded.pixel(290, 280), painted(290, 280));
  EXPECT_EQ(cells, 1);
  EXPECT_EQ(cell_width, 81);
  EXPECT_EQ(cell_height, 81);

  const int recorded_width = cell_width;
  cells = cell_width = cell_height = -1;
  const testing::RunResult played = replay("idle 3\npress-cell 40 12\n", "DEFAULT.ANM");
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(cells, 1);
  EXPECT_EQ(cell_width, recorded_width);
  EXPECT_TRUE(played.frame == recorded.frame) << "the played picture differs";
}

}  // namespace
}  // namespace pictra
