#include "display/status_line_tools.hpp"

#include <gtest/gtest.h>

#include <string>

#include "config/settings.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/status_line.hpp"
#include "paint/colour.hpp"
#include "tests/fixtures/parts.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

// Tablet x positions on text columns 24 (the left half of the list) and 35
// (the right half).
const int kLeft = testing::raw_for_cell(24, 0).x;
const int kRight = testing::raw_for_cell(35, 0).x;

class SelectorTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    testing::MessageList texts = testing::prompt_texts();
    texts.insert(texts.end(), {{"qstatw", "Mask mode:"},
                               {"qstatx", "Draw mode:"},
                               {"qstaty", "Move mode:"},
                               {"qstats", "Choose"},
                               {"qstatu", " move mode"}});
    h.write_sys_file("prompt.err", testing::index_file(texts, "~PRM\n"));
    register_tools(*ctx, kStatusLineTools);
  }
  // A press on a row of a region (100: a frame line), at tablet_x when
  // that lies within the region's columns. The hand comes from a few rows
  // away, so that the menu cursor's hysteresis settles on the row.
  void press(int region, int item, int tablet_x) {
    const TextCell cell = region == 100 ? TextCell{39, 3} : testing::cell_of(region, item);
    testing::RawPoint p = testing::raw_for_cell(cell.col, cell.row);
    const int col = pen_cell((tablet_x - 100) * 511 / 1900, 0, 512, 400).col;
    if (region != 100 && region_rect(region).left <= col && col <= region_rect(region).right) p.x = tablet_x;
    const int away = testing::raw_for_cell(cell.col, cell.row + 6).y;
    tablet->samples.push_back({1, p.x, away});
    tablet->samples.push_back({1, p.x, away});
    tablet->samples.push_back({1, p.x, p.y});
    tablet->samples.push_back({3, p.x, p.y});
    tablet->samples.push_back({1, p.x, p.y});
  }
  std::string mode_row(int row) {
    std::string s;
    for (int c = 21; c <= 38; ++c) s += static_cast<char>(screen().get(c, row).ch);
    return s;
  }
  // Runs a tool once under a recovery point; an escape ends it there.
  void run(ToolFn tool) {
    try {
      RecoveryPoint point(*ctx);
      tool(*ctx);
    } catch (const EscapeUnwind&) {
      ++escapes;
    }
  }
  int escapes = 0;
  void play(const std::string& script) {
    h.write_data_file("t.anm", script);
    start_playback(*ctx, h.platform().dos.open("t.anm", platform::OpenMode::kRead), "t.anm");
    int guard = 0;
    with_recovery_point(*ctx, [&] {
      while (script_mode(*ctx) == kPlayback && ++guard < 1000) playback_step(*ctx);
    });
  }
  Settings& settings() { return ctx->get<Settings>(); }
};

TEST_F(SelectorTest, PressesOnEmptyPlacesAreIgnoredUntilAnEntryIsPressed) {
  tablet->samples.push_back({3});  // the press on the status field, still held
  tablet->samples.push_back({1});
  press(9, 0, kLeft);   // the title line
  press(8, 2, kLeft);   // the other status area
  press(100, 100, kLeft);  // elsewhere on the screen
  press(9, 4, kRight);  // line 4 holds COLRIZE alone: its right half is empty
  press(9, 5, kLeft);   // below the last line of the list
  press(9, 3, kLeft);   // SATURAT
  start_recording(*ctx, h.platform().dos.open("r.anm", platform::OpenMode::kCreateRW));
  run(setdmd);
  close_script(*ctx);
  EXPECT_EQ(settings().draw, 20);
  EXPECT_EQ(h.read_data_file("r.anm"), "\n20 ");
  EXPECT_EQ(mode_row(7), "Draw mode:SATURAT ") << "the mode area is shown again";
  EXPECT_EQ(mode_row(8), "Mask mode:NONE    ");
  EXPECT_EQ(tablet->samples.size(), 1u);  // every press was read; the last release is left
}

TEST_F(SelectorTest, TheLeftEntryOfALine) {
  tablet->samples.push_back({1});
  press(9, 2, kLeft);  // line 1 holds NONE and STENCIL, line 2 WRITE and PROTECT
  run(setpif);
  EXPECT_EQ(settings().test, 12);
  EXPECT_EQ(mode_row(8), "Mask mode:WRITE   ");
}

TEST_F(SelectorTest, TheListShowsWhileTheSelectorWaits) {
  tablet->samples.push_back({1});
  std::string shown;
  tablet->on_read = [&] {
    if (tablet->samples.size() == 2) shown = mode_row(8) + "|" + mode_row(7) + "|" + mode_row(3);
  };
  press(9, 1, kLeft);
  run(setmmd);
  EXPECT_EQ(shown, "Choose move mode  |BLOCK    COMPLMT  |COLRIZE  DENSITY  ");
  EXPECT_EQ(settings().move, 2);
}

TEST_F(SelectorTest, AnEscapeFromTheListPutsTheModeAreaBack) {
  settings().draw = 16;
  tablet->samples.push_back({1});
  tablet->samples.push_back({1});
  tablet->on_read = [&] {
    if (tablet->samples.size() == 1) h.platform().keyboard.push(platform::Keyboard::kEsc);
  };
  for (int i = 0; i < 10; ++i) tablet->samples.push_back({1});
  run(setdmd);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(settings().draw, 16);
  EXPECT_EQ(mode_row(7), "Draw mode:TINT    ");
}

TEST_F(SelectorTest, PlaybackReadsTheModeAndRefusesOneNotInTheList) {
  play("\nsetmmd -1 -1 8 \nsetpif -1 -1 10 ");
  EXPECT_EQ(settings().move, 8);
  EXPECT_EQ(settings().test, 10);
  EXPECT_EQ(ctx->get<StatusLine>().links().mask_reference(), 0x80000000u);
  EXPECT_EQ(mode_row(6), "Move mode:SHADOW  ");

  // A script error waits for a press on its message.
  tablet->press();
  play("\nsetdmd -1 -1 6 \nsetmmd -1 -1 2 ");
  EXPECT_EQ(settings().draw, 2) << "6 is a move mode, not a draw mode";
  EXPECT_EQ(settings().move, 8) << "playback ended at the error";
  EXPECT_EQ(script_mode(*ctx), kInteractive);

  tablet->press();
  play("\nsetdmd -1 -1 x");
  EXPECT_EQ(settings().draw, 2);
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 2);
}

}  // namespace
}  // namespace pictra
