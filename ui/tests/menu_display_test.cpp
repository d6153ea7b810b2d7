#include "ui/menu_display.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/main_loop.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "input/pen.hpp"
#include "tests/fixtures/parts.hpp"
#include "ui/menu_hit.hpp"
#include "ui/menu_table.hpp"
#include "ui/messages.hpp"
#include "ui/prompt_box.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

void watch(Context&) {}
const ToolEntry kDisplayTools[] = {{watch, "pen"}, {watch, "box"}, {nullptr, ""}};

constexpr std::uint8_t kTitle = (10 & 7) * 16;  // black on the line colour
constexpr std::uint8_t kNormal = 7;
constexpr std::uint8_t kBad = 12;

class MenuDisplayTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    testing::MessageList prompts = testing::prompt_texts();
    prompts.push_back({"menua", "Press the column for the group."});
    h.write_sys_file("prompt.err", testing::index_file(prompts, "~PRM\n"));
    h.write_sys_file("prtstrng.err", testing::index_file({{"mentb08", "no tool:"}}));
    build_message_table(*ctx);
    register_tools(*ctx, kDisplayTools);
  }
  void load(const std::string& text) {
    h.write_sys_file("menu.tab", text);
    load_menu(*ctx, "pen");
  }
  // Columns left to right of one screen row, as text.
  std::string cells(int row, int left, int right) {
    std::string s;
    for (int col = left; col <= right; ++col) s += static_cast<char>(screen().get(col, row).ch);
    return s;
  }
  std::uint8_t attr(int col, int row) { return screen().get(col, row).attr; }
  void press_at(int region, int item) { press_raw(testing::raw_for_row(region, item)); }
  void press_raw(testing::RawPoint p) {
    tablet->samples.push_back({1, p.x, p.y});
    tablet->samples.push_back({3, p.x, p.y});
    tablet->samples.push_back({1, p.x, p.y});
  }
  MenuGroup* group(int index) { return nth_entry(ctx->get<MenuModel>().groups, index); }
  MenuDisplay& display() { return ctx->get<MenuDisplay>(); }
  bool box_is_empty() { return box().find_first_not_of(" \n") == std::string::npos; }
};

TEST_F(MenuDisplayTest, TheScreenShowsTheMenuInItsRegions) {
  load(
      "perm 1\ntool Pen pen\nperm 4\ntool Ninechars box\n"
      "group Abcdefghi G1\nset Pens S1\ntool Ninechars box\ntool Missing nosuch\n"
      "group Two G2\nset Shapes S2\nset More S3\ngroup Three\ngroup Four\n");
  ctx->get<PenState>().x = 123;
  ctx->get<PenState>().y = -45;
  draw_screen(*ctx);
  EXPECT_EQ(cells(24, 0, 5), "PICTRA");
  // The group list, from its top row.
  EXPECT_EQ(cells(22, 40, 48), "Abcdefghi");
  EXPECT_EQ(cells(21, 40, 48), "Two      ");
  EXPECT_EQ(cells(19, 40, 48), "Four     ");
  EXPECT_EQ(cells(18, 40, 48), "         ");
  // The first three groups in the group columns, titled on the frame row;
  // a 9-letter title starts at the left column.
  EXPECT_EQ(cells(23, 50, 58), "Abcdefghi");
  EXPECT_EQ(cells(23, 60, 68), "   Two   ");
  EXPECT_EQ(cells(23, 70, 78), "  Three  ");
  for (int col = 50; col <= 78; ++col) {
    if (col % 10 != 9) {
      EXPECT_EQ(attr(col, 23), kTitle) << col;
    }
  }
  EXPECT_EQ(cells(22, 60, 68), "Shapes   ");
  EXPECT_EQ(cells(21, 60, 68), "More     ");
  // Each shows its first set in the tool column below.
  EXPECT_EQ(cells(14, 50, 58), "  Pens   ");
  EXPECT_EQ(cells(14, 60, 68), " Shapes  ");
  EXPECT_EQ(cells(14, 70, 78), "         ");  // Three has no set
  EXPECT_EQ(attr(70, 14), kTitle);
  // A 9-letter label fills its column exactly; unbound tools are in the
  // error colour.
  EXPECT_EQ(cells(13, 49, 59), "\xB3Ninechars\xB3");
  EXPECT_EQ(attr(50, 13), kNormal);
  EXPECT_EQ(cells(12, 50, 58), "Missing  ");
  EXPECT_EQ(attr(50, 12), kBad);
  // The strips; the last is a column narrower and cuts the label.
  EXPECT_EQ(cells(12, 1, 9), "Pen      ");
  EXPECT_EQ(cells(12, 30, 39), "\xB3Ninechar\xB3");
  // The coordinate box.
  EXPECT_EQ(cells(2, 40, 48), "X:    123");
  EXPECT_EQ(cells(1, 40, 48), "Y:    -45");
}

TEST_F(MenuDisplayTest, ColumnsShowWhatFitsAndRowsBelowTheLastEntryGiveNothing) {
  std::string text = "perm 1\ntool Pen pen\ngroup Big\n";
  for (int s = 0; s < 10; ++s) {
    text += "set S" + std::to_string(s) + "\n";
    if (s == 0) {
      for (int t = 0; t < 15; ++t) text += "tool T" + std::to_string(t) + " box\n";
    }
  }
  text += "group Small\nset Only\ntool A box\ntool B box\n";
  load(text);
  draw_screen(*ctx);
  // 10 sets show 8: the 9th would be on the frame row of the tool column.
  EXPECT_EQ(cells(22, 50, 58), "S0       ");
  EXPECT_EQ(cells(15, 50, 58), "S7       ");
  EXPECT_EQ(cells(14, 50, 58), "   S0    ");  // the tool column's title
  // 15 tools show 13.
  EXPECT_EQ(cells(13, 50, 58), "T0       ");
  EXPECT_EQ(cells(1, 50, 58), "T12      ");
  EXPECT_EQ(cells(0, 50, 58), std::string(9, '\xC4'));

  // Rows below the last entry: the press has a row, but no set or tool.
  struct Case {
    int region, item;
  };
  for (const Case& c : {Case{2, 1}, Case{2, 7}}) {
    select_set(*ctx, c.region, c.item);
    EXPECT_EQ(display().sets[1], group(1)->sets) << c.item;
  }
  ToolRecord* tools = nullptr;
  ASSERT_TRUE(column_set(*ctx, 5, tools));
  EXPECT_EQ(nth_entry(tools, 2), nullptr);
  EXPECT_EQ(set_help_name(*ctx, 2, 1), "");
  // Row 7 of the big group is its 8th set, row 8 would be the 9th.
  select_set(*ctx, 1, 7);
  EXPECT_EQ(cells(14, 50, 58), "   S7    ");
  EXPECT_EQ(nth_entry(group(0)->sets, 7), group(0)->shown);
}

TEST_F(MenuDisplayTest, AnEmptyMenuLeavesItsRegionsBlankAndItsPressesDoNothing) {
  load("perm 1\ntool Pen pen\n");
  draw_screen(*ctx);
  for (int row = 4; row <= 22; ++row) EXPECT_EQ(cells(row, 40, 48), "         ") << row;
  for (int row = 1; row <= 22; ++row) {
    if (row != 14) {
      EXPECT_EQ(cells(row, 50, 78), std::string(29, ' ').replace(9, 1, "\xB3").replace(19, 1, "\xB3")) << row;
    }
  }
  EXPECT_EQ(cells(23, 50, 58), "         ");
  group_picker(*ctx, 0);
  EXPECT_TRUE(box_is_empty());  // nothing asked
  EXPECT_TRUE(tablet->samples.empty());
  select_set(*ctx, 1, 0);
  ToolRecord* tools = nullptr;
  EXPECT_FALSE(column_set(*ctx, 4, tools));
  EXPECT_EQ(group_help_name(*ctx, 0), "");
  EXPECT_EQ(set_help_name(*ctx, 1, 0), "");
}

TEST_F(MenuDisplayTest, AGroupNoLongerInTheMenuShowsEmptyColumns) {
  load("perm 1\ntool Pen pen\ngroup A\nset S\ntool T box\ngroup B\nset R\n");
  draw_screen(*ctx);
  MenuGroup* a = group(0);
  ctx->get<MenuModel>().groups = a->next;  // taken out of the menu
  draw_screen(*ctx);
  EXPECT_EQ(display().groups[0], nullptr);
  EXPECT_EQ(cells(23, 50, 58), "         ");
  EXPECT_EQ(cells(13, 50, 58), "         ");
  ToolRecord* tools = nullptr;
  EXPECT_FALSE(column_set(*ctx, 4, tools));
  show_group(*ctx, a, 2);
  EXPECT_EQ(display().groups[1], nullptr);
  show_group(*ctx, group(0), 4);  // no such group column: nothing
  EXPECT_EQ(display().groups[1], nullptr);
}

TEST_F(MenuDisplayTest, TheGroupPickerPutsTheGroupInTheColumnPressed) {
  load("perm 1\ntool Pen pen\ngroup A\nset SA\ngroup B\nset SB\ngroup C\nset SC\ngroup D D1\nset SD1\nset SD2 sd2\n");
  draw_screen(*ctx);
  EXPECT_EQ(group_help_name(*ctx, 3), "D1");
  press_at(7, 0);     // the prompt box: not a column
  press_raw(testing::raw_for_cell(39, 20));  // a frame line
  press_at(6, 4);     // tool column 3: counts as group column 3
  group_picker(*ctx, 3);
  EXPECT_EQ(tablet->samples.size(), 1u);  // all three presses taken; the release is the caller's
  EXPECT_EQ(display().groups[2], group(3));
  EXPECT_EQ(cells(23, 70, 78), "    D    ");
  EXPECT_EQ(cells(14, 70, 78), "   SD1   ");
  EXPECT_TRUE(box_is_empty());

  // The set chosen stays with its group when the screen is drawn again.
  select_set(*ctx, 3, 1);
  EXPECT_EQ(set_help_name(*ctx, 3, 1), "sd2");
  draw_screen(*ctx);
  EXPECT_EQ(cells(23, 70, 78), "    D    ");
  EXPECT_EQ(cells(14, 70, 78), "   SD2   ");
  EXPECT_EQ(cells(23, 50, 58), "    A    ");

  // A break set while recording a loop ends the picker at once.
  ctx->get<ScriptState>().break_flag = true;
  group_picker(*ctx, 1);
  EXPECT_EQ(display().groups[2], group(3));
}

TEST_F(MenuDisplayTest, AHitGivesTheRegionAndTheRowFromItsTop) {
  struct Case {
    int col, row, region, item;
  };
  const Case cases[] = {
      {44, 22, 0, 0},  {44, 4, 0, 18},  {55, 15, 1, 7},  {64, 13, 5, 0},   {64, 1, 5, 12},
      {5, 22, 7, 0},   {5, 19, 7, 3},   {10, 8, 8, 0},   {30, 1, 9, 7},    {5, 12, 10, 0},
      {35, 10, 13, 2}, {44, 2, 14, 0},  {44, 1, 14, 1},  {39, 20, 100, 100}, {49, 10, 100, 100},
      {-3, -3, 100, 100}, {86, 26, 100, 100},
  };
  PenEvent& pen = pen_event(*ctx);
  for (const Case& c : cases) {
    pen.x = testing::point_for_cell(c.col, 90, 512);
    pen.y = testing::point_for_cell(c.row, 30, 400);
    ctx->get<MenuCursor>() = MenuCursor();  // no hysteresis from the case before
    EXPECT_EQ(hit_test(*ctx), c.region) << c.col << "," << c.row;
    EXPECT_EQ(pen.item, c.item) << c.col << "," << c.row;
  }
  // In picture mode every press is on the pad.
  ctx->get<PenState>().picture_mode = true;
  EXPECT_EQ(hit_test(*ctx), -1);
  EXPECT_EQ(pen.item, 100);
}

TEST_F(MenuDisplayTest, WritesToTheScreenTakeTheCursorOffFirst) {
  load("perm 1\ntool Pen pen\ngroup A\nset S\ntool Box box\n");
  draw_screen(*ctx);
  show(*ctx, {"Hello"});
  const platform::TextScreen plain = screen();
  int x = 0;
  int y = 0;
  auto at = [&](int col, int row) {
    x = testing::point_for_cell(col, 90, 512);
    y = testing::point_for_cell(row, 30, 400);
  };
  // The cursor on the prompt box's top row while the box is written again.
  at(3, 22);
  move_menu_cursor(*ctx, x, y);
  EXPECT_NE(screen().get(10, 22).attr, plain.get(10, 22).attr);
  show(*ctx, {"Hello"});
  move_menu_cursor(*ctx, x, y);
  suspend_menu_cursor(*ctx);
  // And on the tool's row while its column is redrawn.
  at(55, 13);
  move_menu_cursor(*ctx, x, y);
  redraw_tool_column(*ctx, 4);
  move_menu_cursor(*ctx, x, y);
  remove_menu_cursor(*ctx);
  suspend_menu_cursor(*ctx);
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) EXPECT_EQ(screen().get(col, row), plain.get(col, row)) << col << "," << row;
  }
}

}  // namespace
}  // namespace pictra
