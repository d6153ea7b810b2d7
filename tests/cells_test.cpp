// The cell tools through the whole program: a replay records a script that
// cuts two cells, fades one in along a direction, fades one in inside an
// ellipse, saves the cells, deletes them all and loads them again, and
// places a loaded cell; a fresh headless run plays the script back to the
// same frame memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "image/cells.hpp"
#include "paint/lines_pipeline.hpp"
#include "tests/fixtures/pictures.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

std::uint32_t pattern(int x, int y) {
  return static_cast<std::uint32_t>((x * 3 & 0xFF) << 16 | (y * 5 & 0xFF) << 8 | ((x ^ y) & 0xFF));
}

// Paints the whole screen with the pattern, so that cells and fades show.
void tpaint(Context& ctx) { testing::paint_screen(ctx, pattern); }

// Picks a cell and marks the pass: pixel (300 + pass, 5) in a colour
// that tells the cell's number.
void tpick(Context& ctx) {
  Image* cell = pick_cell(ctx);
  if (cell == nullptr) return;
  Pixels& px = ctx.get<Pixels>();
  SavedPipeline saved(px.pipeline());
  px.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  px.pipeline().set_write_colour(0x00F00000u + static_cast<std::uint32_t>(cell->number));
  px.put_pixel(300 + loop_pass(ctx), 5);
}

void quiet(Context&) {}

const ToolEntry kTools[] = {{tpaint, "tpaint"}, {tpick, "tpick"}, {quiet, "pen"}, {nullptr, ""}};

class CellsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    h.write_sys_file("menu.tab",
                     "perm 4\ntool Pen pen\ngroup G\nset S\ntool Record stanim\ntool EndRec endanm\n"
                     "tool TPaint tpaint\ntool CutCell putcel\ntool FadeCell fadecel\ntool OvalFade elipfde\n"
                     "tool SaveCels savcel\ntool DelCels delall\ntool LoadCels lodcel\n"
                     "tool Loop anmlup\ntool EndLoop anmelp\ntool TPick tpick\n");
    h.before_start = [](Context& ctx) {
      register_tools(ctx, kAnimTools);
      register_tools(ctx, kCellsTools);
      register_tools(ctx, kTools);
    };
    h.at_end = [this](Context& ctx) {
      escapes = ctx.get<RecoveryState>().escapes;
      cells = ctx.get<Cells>().count();
    };
  }
  testing::RunResult replay(const std::string& contents, const std::string& script = {}) {
    if (script.empty()) return h.run({"--headless", "--replay", h.write_replay(contents)});
    return h.run({"--headless", "--replay", h.write_replay(contents), script});
  }

  testing::Harness h;
  int escapes = -1;
  int cells = -1;
};

TEST_F(CellsRun, ARecordedScriptOfTheCellToolsPlaysBackToTheSamePicture) {
  const testing::RunResult recorded = replay(
      "press-label Record\n"
      "press-cell 2 21\n"  // the picture name: DEFAULT.ANM
      "press-label TPaint\n"
      // Cell 0, 50 x 30, and cell 1, 40 x 30.
      "press-label CutCell\npress-pic 10 10\npress-pic 59 39\npress-pic 300 300\n"
      "press-label CutCell\npress-pic 100 100\npress-pic 139 129\npress-pic 300 300\n"
      // The gallery shows cell 1 at (1, 21) and cell 0 at (43, 21): cell 0
      // is placed at (225, 235) and fades from left to right.
      "press-label FadeCell\npress-pic 60 30\npress-pic 250 250\n"
      "press-pic 225 250\npress-pic 274 250\npress-pic 400 50\n"
      // Cell 1 in an ellipse, 70 percent of the way in full.
      "press-label OvalFade\npress-pic 10 30\npress-pic 350 150\nkey 7\nkey 0\nkey enter\n"
      "press-label SaveCels\npress-cell 2 21\n"  // DEFAULT.CEL
      "press-label DelCels\npress-cell 10 18\n"  // yes
      "press-label LoadCels\npress-cell 2 21\n"
      // The loaded head is the old cell 0 (written last, loaded last).
      "press-label OvalFade\npress-pic 10 30\npress-pic 150 320\nkey 5\nkey 0\nkey enter\n"
      "press-label EndRec\n");
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(cells, 2);
  const std::string script = h.read_data_file("DEFAULT.ANM");
  EXPECT_NE(script.find("\nfadecel -1 -1 *cn 0 17 9 "), std::string::npos) << script;
  EXPECT_NE(script.find("\nelipfde -1 -1 *cn 1 9 9 "), std::string::npos) << script;
  EXPECT_NE(script.find("\nlodcel -1 -1 *f DEFAULT.CEL "), std::string::npos) << script;
  EXPECT_NE(script.find("\nelipfde -1 -1 *cn 1 9 9 "), script.rfind("\nelipfde -1 -1 *cn 1 9 9 "))
      << "the loaded cell 1 is the old cell 0";
  // Cell 0 came from (10, 10); placed on (226, 236) - (275, 265), it shows
  // in full at the fade's start and not at all at its far side.
  EXPECT_EQ(recorded.pixel(226, 240), pattern(10, 14));
  EXPECT_EQ(recorded.pixel(275, 240), pattern(275, 240));
  // The loaded cell in full at the centre of its ellipse (150, 320).
  EXPECT_EQ(recorded.pixel(150, 320), pattern(34, 24));
  EXPECT_EQ(recorded.pixel(126, 306), pattern(126, 306)) << "the box's corner is outside the ellipse";

  const testing::RunResult played = replay("idle 3\npress-cell 40 12\n", "DEFAULT.ANM");
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(cells, 2);
  EXPECT_TRUE(played.frame == recorded.frame) << "the played picture differs";
}

TEST_F(CellsRun, CtrlAInARecordedLoopTurnsTheGalleryIntoACellSequence) {
  const testing::RunResult recorded = replay(
      "press-label Record\npress-cell 2 21\n"
      "press-label CutCell\npress-pic 10 10\npress-pic 19 19\npress-pic 300 300\n"
      "press-label CutCell\npress-pic 30 30\npress-pic 39 39\npress-pic 300 300\n"
      "press-label Loop\nkey 3\nkey enter\nidle 3\n"
      // The gallery: cell 1 at (1, 21), cell 0 at (13, 21).
      "press-label TPick\nkey ctrl-a\n"
      "press-cell 5 17\n"  // row 5: every entry held where the first was pressed
      "press-pic 3 24\npress-pic 20 26\n"
      "press-cell 10 18\n"  // the prompt box ends the sequence
      "press-label EndLoop\npress-label EndRec\n");
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  EXPECT_EQ(escapes, 0);
  const std::string script = h.read_data_file("DEFAULT.ANM");
  EXPECT_NE(script.find("\ntpick -1 -1 \n*anmb 2 \n*cn 1 2 3 *cn 0 2 3 \nanmelp"), std::string::npos) << script;
  EXPECT_EQ(recorded.pixel(301, 5), 0x00F00001u) << "the recording pass takes the first cell";

  const testing::RunResult played = replay("idle 3\npress-cell 40 12\n", "DEFAULT.ANM");
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(played.pixel(301, 5), 0x00F00001u) << "pass 1: the first entry";
  EXPECT_EQ(played.pixel(302, 5), 0x00F00000u) << "pass 2: the second";
  EXPECT_EQ(played.pixel(303, 5), 0x00F00001u) << "pass 3: the first again";
}

}  // namespace
}  // namespace pictra
