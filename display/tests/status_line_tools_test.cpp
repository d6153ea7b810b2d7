#include "display/status_line_tools.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/status_line.hpp"
#include "paint/colour.hpp"
#include "paint/pipeline.hpp"
#include "tests/fixtures/parts.hpp"
#include "ui/tests/dialogue_fixture.hpp"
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

TEST_F(SelectorTest, CtrlAWhileALoopIsRecordedGivesUpTheListAndChoosesNothing) {
  settings().draw = 16;
  start_recording(*ctx, h.platform().dos.open("r.anm", platform::OpenMode::kCreateRW));
  recording_loop_open(*ctx, 3);
  tablet->samples.push_back({1});
  tablet->on_read = [&] {
    if (tablet->samples.size() == 3) h.platform().keyboard.push(0x1E01);  // Ctrl-A
  };
  for (int i = 0; i < 4; ++i) tablet->samples.push_back({1});
  press(9, 1, kLeft);  // a press that must not become a choice
  run(setdmd);
  EXPECT_EQ(escapes, 0);
  EXPECT_TRUE(ctx->get<ScriptState>().break_flag) << "left for the next input";
  ctx->get<ScriptState>().break_flag = false;
  close_script(*ctx);
  EXPECT_EQ(settings().draw, 16);
  EXPECT_EQ(h.read_data_file("r.anm"), "");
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

// The number setters, driven as the artist drives number entry: the
// tablet's raw coordinates are picture coordinates, typed keys arrive in
// batches.
class NumberSetterTest : public testing::DialogueTest {
 protected:
  void SetUp() override {
    DialogueTest::SetUp();
    register_tools(*ctx, kStatusLineTools);
    // The status rows as they were at each press, beside the prompt box.
    tablet->on_read = [this] {
      if (!tablet->samples.empty() && tablet->samples.front().status == 3) {
        at_presses.push_back(box());
        rows_at_presses.push_back(tool_row(1) + "|" + mode_row(3) + "|" + mode_row(4));
      }
    };
  }
  std::string row_of(int first, int last, int row) {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(screen().get(c, row).ch);
    return s;
  }
  std::string tool_row(int row) { return row_of(1, 19, row); }
  std::string mode_row(int row) { return row_of(21, 38, row); }
  void size_range(int min, int max) { ctx->get<StatusLine>().links().store_size_range(SizeRange{min, max}); }
  Settings& settings() { return ctx->get<Settings>(); }
  StatusLinks& links() { return ctx->get<StatusLine>().links(); }
  std::vector<std::string> rows_at_presses;
};

// What each setter stores and where its item is.
struct Setter {
  const char* name;
  ToolFn tool;
  int row;  // of the item; the tool area for the size, else the mode area
  bool tool_area;
};
const Setter kXparin{"xparin", xparin, 3, false};
const Setter kDepthin{"depthin", depthin, 4, false};
const Setter kStsize{"stsize", stsize, 1, true};

TEST_F(NumberSetterTest, ATypedValueIsClampedStoredShownAndRecorded) {
  struct Case {
    const char* what;
    Setter setter;
    const char* typed;
    bool told;  // out of range: the message waits for a press
    int value;
    const char* shown;
  };
  const Case cases[] = {
      {"transparency", kXparin, "40\r", false, 40, "Transparency  40  "},
      {"transparency above 100", kXparin, "250\r", true, 100, "Transparency 100  "},
      {"depth up to the largest component", kDepthin, "255\r", false, 255, "Depth 255         "},
      {"depth below 0", kDepthin, "-4\r", true, 0, "Depth   0         "},
      {"size within the tool's range", kStsize, "20\r", false, 20, "Size: 20           "},
      {"size above the tool's range", kStsize, "40\r", true, 34, "Size: 34           "},
      {"size below the tool's range", kStsize, "0\r", true, 2, "Size:  2           "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_range(2, 34);
    retype(c.typed);
    if (c.told) batches.back().then_press = true;
    hover(0);
    record_into("n.anm");
    EXPECT_FALSE(escaped([&] { c.setter.tool(*ctx); }));
    EXPECT_EQ(end_recording("n.anm"), "\n*nr " + std::to_string(c.value) + " ");
    EXPECT_EQ(c.setter.tool_area ? tool_row(c.setter.row) : mode_row(c.setter.row), c.shown);
    const int stored = c.setter.tool == xparin ? settings().xpar
                       : c.setter.tool == depthin ? settings().depth
                                                  : links().size();
    EXPECT_EQ(stored, c.value);
    tablet->samples.clear();
  }
  EXPECT_EQ(ctx->get<Pipeline>().params().tolerance, 0) << "the depth is the mask tests' tolerance too";
}

TEST_F(NumberSetterTest, TheItemFollowsTheDraggedValue) {
  settings().xpar = 10;
  hover(0);  // read while the entry waits for the pen to be released
  hover(0);
  hover(256);  // half the picture width from the start: 10 + 50
  press(256);
  EXPECT_FALSE(escaped([&] { xparin(*ctx); }));
  ASSERT_EQ(rows_at_presses.size(), 1u);
  EXPECT_EQ(rows_at_presses[0].substr(20, 18), "Transparency  60  ") << "shown before the press ends the entry";
  EXPECT_EQ(settings().xpar, 60);

  // The size in the character range, dragged from A.
  size_range(64, 126);
  links().store_size(65);
  rows_at_presses.clear();
  hover(0);
  hover(0);
  hover(16);  // 62 codes across 512 columns: 2 codes on
  press(16);
  EXPECT_FALSE(escaped([&] { stsize(*ctx); }));
  ASSERT_EQ(rows_at_presses.size(), 1u);
  EXPECT_EQ(rows_at_presses[0].substr(0, 19), "Size: C            ");
  EXPECT_EQ(links().size(), 67);
}

TEST_F(NumberSetterTest, AnEscapePutsTheStartingValueBack) {
  settings().depth = 30;
  links().store_depth(30);
  hover(0);
  hover(0);
  hover(256);  // the depth follows to about half the range
  for (int i = 0; i < 20; ++i) hover(256);
  type("\x1b", "Value: 158");
  EXPECT_TRUE(escaped([&] { depthin(*ctx); }));
  EXPECT_EQ(next_batch, 1u) << "the drag reached 158 before the escape";
  EXPECT_EQ(settings().depth, 30);
  EXPECT_EQ(ctx->get<Pipeline>().params().tolerance, 30);
  EXPECT_EQ(mode_row(4), "Depth  30         ");
  EXPECT_FALSE(abort_hooks(*ctx).cursor_move) << "the entry's preview is gone with it";
}

TEST_F(NumberSetterTest, AToolOfOneSizeIsToldAndNothingIsAsked) {
  size_range(5, 5);
  links().store_size(5);
  press();  // the message waits for it
  record_into("n.anm");
  EXPECT_FALSE(escaped([&] { stsize(*ctx); }));
  EXPECT_EQ(end_recording("n.anm"), "\n*ack ");  // the message's acknowledgement, no number
  ASSERT_EQ(at_presses.size(), 1u);
  EXPECT_TRUE(shows(at_presses[0], "This tool has one size only.")) << at_presses[0];
  EXPECT_FALSE(shows(at_presses[0], "Size of the current tool")) << at_presses[0];
  EXPECT_EQ(links().size(), 5);
}

TEST_F(NumberSetterTest, TheStatusFieldsRecordTheirToolsAndPlaybackSetsTheValues) {
  size_range(1, 8);
  // Transparency (mode area line 5), then size (tool area line 7), typed.
  record_into("s.anm");
  hit(9, 5);
  press();
  hover(0);  // the entry looks at the pen before the keys
  type("45\r", "Transparency, in percent");
  hit(8, 7);
  press();
  hover(0);
  type("3\r", "Size of the current tool");
  hit(1, 0);
  press();
  EXPECT_EQ(wait_hit(*ctx), 1);
  const std::string script = end_recording("s.anm");
  EXPECT_EQ(script, "\nxparin -1 -1 \n*nr 45 \nstsize -1 -1 \n*nr 3 ");
  EXPECT_EQ(settings().xpar, 45);
  EXPECT_EQ(links().size(), 3);

  settings().xpar = 0;
  links().store_size(1);
  play("p.anm", script + "\ndepthin -1 -1 \n*nr 300 ");
  int guard = 0;
  with_recovery_point(*ctx, [&] {
    while (script_mode(*ctx) == kPlayback && ++guard < 100) playback_step(*ctx);
  });
  EXPECT_EQ(settings().xpar, 45);
  EXPECT_EQ(links().size(), 3);
  EXPECT_EQ(settings().depth, 255) << "clamped to the range";
  EXPECT_EQ(mode_row(3), "Transparency  45  ");
  EXPECT_EQ(mode_row(4), "Depth 255         ");
  EXPECT_EQ(tool_row(1), "Size:  3           ");
}

}  // namespace
}  // namespace pictra
