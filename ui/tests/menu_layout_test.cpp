/*
 * Pins down the text screen's geometry and its menu cursor by expected values. The first tests
 * draw the frames and look up single cells, using tables that cover frame lines, margins and
 * region edges. Others feed a cursor pen positions, or cut and centre labels. The fixture tests at
 * the end compare a live screen with a snapshot taken before the cursor drew. Rows count upwards
 * from 0 at the bottom, and the cursor keeps state between calls, so the order of steps in its
 * tests matters.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_screen.hpp"
#include "ui/menu_hit.hpp"
#include "ui/tests/menu_fixture.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {
namespace {

using platform::TextScreen;

// Trailing blanks are dropped so that an empty row compares equal to "" whatever the screen's
// width.
std::string trimmed_row(const TextScreen& screen, int row) {
  std::string s = screen.row_utf8(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(TextScreenLayout, TheFramesMeetInMergedJunctions) {
  // Top row first (row 24, the banner line, is left to the banner).
  const char* const kFrames[25] = {
      "",
      "┌──────────────────────────────────────┬─────────┬─────────┬─────────┬─────────┐",
      "│                                      │         │         │         │         │",
      "│                                      │         │         │         │         │",
      "│                                      │         │         │         │         │",
      "│                                      │         │         │         │         │",
      "│                                      │         │         │         │         │",
      "│                                      │         │         │         │         │",
      "│                                      │         │         │         │         │",
      "│                                      │         │         │         │         │",
      "│                                      │         ├─────────┼─────────┼─────────┤",
      "├─────────┬─────────┬─────────┬────────┤         │         │         │         │",
      "│         │         │         │        │         │         │         │         │",
      "│         │         │         │        │         │         │         │         │",
      "│         │         │         │        │         │         │         │         │",
      "├─────────┴─────────┼─────────┴────────┤         │         │         │         │",
      "│                   │                  │         │         │         │         │",
      "│                   │                  │         │         │         │         │",
      "│                   │                  │         │         │         │         │",
      "│                   │                  │         │         │         │         │",
      "│                   │                  │         │         │         │         │",
      "│                   │                  ├─────────┤         │         │         │",
      "│                   │                  │         │         │         │         │",
      "│                   │                  │         │         │         │         │",
      "└───────────────────┴──────────────────┴─────────┴─────────┴─────────┴─────────┘",
  };
  TextScreen screen;
  draw_frames(screen, 10);
  // The picture is written top row first while screen rows count from the bottom, hence 24 - row:
  // row 23, the top frame line, is kFrames[1].
  for (int row = 24; row >= 0; --row) EXPECT_EQ(trimmed_row(screen, row), kFrames[24 - row]) << "row " << row;
  // The frames are in the line colour; the regions keep what they held.
  for (int row = 0; row < 24; ++row) {
    for (int col = 0; col < 80; ++col) {
      const platform::Cell cell = screen.get(col, row);
      // Attribute 7 is what an untouched cell of a new screen holds, so a blank with any other
      // value means that the drawing spilled into a region.
      EXPECT_EQ(cell.attr, cell.ch == ' ' ? 7 : 10) << col << "," << row;
    }
  }
}

TEST(TextScreenLayout, ACornerIsPlainUnlessItMeetsAnotherFrame) {
  struct Case {
    std::uint8_t existing;
    Corner corner;
    std::uint8_t drawn;
  };
  // Where corners merge, the result has the strokes of both: an upward tee under a top left corner
  // gains the downward stroke and becomes a cross. Letters, blanks and a horizontal line are
  // simply replaced, but a vertical line is kept and turns into a tee.
  const Case cases[] = {
      {' ', Corner::kTopLeft, box::kTopLeft},         {'A', Corner::kBottomRight, box::kBottomRight},
      {box::kHorizontal, Corner::kTopRight, box::kTopRight},  // a line is not a frame's corner
      {box::kCross, Corner::kBottomLeft, box::kCross},  {box::kTeeUp, Corner::kTopLeft, box::kCross},
      {box::kTopRight, Corner::kTopLeft, box::kTeeDown}, {box::kVertical, Corner::kBottomRight, box::kTeeLeft},
  };
  // The cast prints the character's code, since a bare uint8_t would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(merge_corner(c.existing, c.corner), c.drawn) << int(c.existing);
}

TEST(TextScreenLayout, ThePenCoversNinetyByThirtyCellsWithAMarginLeftAndBelow) {
  struct Case {
    int x, y;
    TextCell cell;
  };
  // The expected cell is x * 90 / 512 - 3 across and y * 30 / 400 - 3 up. So x 17 gives 2 - 3 = -1
  // and x 18 gives 3 - 3 = 0. Division truncates towards zero, so x -10 gives -1 - 3 = -4, where
  // rounding down would give -5.
  const Case cases[] = {
      {0, 0, {-3, -3}},     {17, 39, {-1, -1}},  {18, 40, {0, 0}},   {511, 399, {86, 26}},
      {471, 346, {79, 22}}, {473, 360, {80, 24}}, {-10, -20, {-4, -4}},
  };
  for (const Case& c : cases) EXPECT_EQ(pen_cell(c.x, c.y, 512, 400), c.cell) << c.x << "," << c.y;
}

TEST(TextScreenLayout, EachCellLiesInOneRegionOrNone) {
  struct Case {
    int col, row, region;
  };
  // Cells on both sides of a border are listed because the columns of regions do not share their
  // dividing rows: row 14 is a frame line at column 50 but still belongs to region 7 at column 38.
  const Case cases[] = {
      {39, 20, kNoRegion}, {49, 10, kNoRegion}, {49, 20, kNoRegion},  // frame lines
      {0, 5, kNoRegion},   {-1, 5, kNoRegion},  {80, 5, kNoRegion},   {5, -1, kNoRegion},
      {5, 24, kNoRegion},  {5, 26, kNoRegion},  {50, 14, kNoRegion},  {40, 3, kNoRegion},
      {10, 11, kNoRegion}, {20, 5, kNoRegion},  {40, 22, 0},          {48, 4, 0},
      {50, 22, 1},         {58, 15, 1},         {68, 20, 2},          {78, 22, 3},
      {50, 13, 4},         {60, 1, 5},          {78, 1, 6},           {1, 22, 7},
      {38, 14, 7},         {1, 1, 8},           {19, 8, 8},           {21, 1, 9},
      {38, 8, 9},          {1, 12, 10},         {9, 10, 10},          {11, 12, 11},
      {29, 10, 12},        {31, 10, 13},        {38, 12, 13},         {40, 2, 14},
      {48, 1, 14},
  };
  for (const Case& c : cases) EXPECT_EQ(region_at(c.col, c.row), c.region) << c.col << "," << c.row;
}

TEST(TextScreenLayout, OneRowOfPenMovementDoesNothingAndTwoMoveTheCursorOne) {
  // One cursor goes through the whole list, so each result depends on the one before. With the
  // cursor at 10, pen row 11 leaves it there and 12 moves it to 11, one row behind the pen.
  // Turning back, the cursor at 13 ignores pen row 12 and goes to 12 only at pen row 11. The jumps
  // to 20 and to 5 land on the pen's row at once.
  const std::vector<std::pair<int, int>> rows = {  // pen row, cursor row
      {10, 10}, {11, 10}, {10, 10}, {11, 10}, {12, 11}, {13, 12}, {14, 13},
      {13, 13}, {12, 13}, {11, 12}, {20, 20}, {21, 20}, {18, 19}, {5, 5}};
  MenuCursor cursor;
  for (auto [pen, want] : rows) {
    const int y = testing::point_for_cell(pen, 30, 400);
    EXPECT_EQ(cursor.cell(300, y, 512, 400).row, want) << "pen row " << pen;
  }
}

TEST(TextScreenLayout, AnExactPointerTakesTheRowUnderIt) {
  MenuCursor cursor;
  for (int pen : {10, 11, 10, 12, 11, 5}) {
    const int y = testing::point_for_cell(pen, 30, 400);
    // The last argument turns the lag off, so the single-row steps between 10 and 11 are followed
    // at once.
    EXPECT_EQ(cursor.cell(300, y, 512, 400, true).row, pen) << "pen row " << pen;
  }
}

TEST(TextScreenLayout, TitlesAreCentredAndALongOneStartsAtTheLeft) {
  struct Case {
    const char* label;
    int width;
    const char* title;
  };
  // An odd spare column goes to the right: "Pens" in 9 leaves 5 blanks, 2 before and 3 after. With
  // one spare, as for "Abcdefgh", the title starts at the left edge, and a longer label is cut to
  // the width.
  const Case cases[] = {
      {"Pens", 9, "  Pens   "},      {"Abcdefghi", 9, "Abcdefghi"}, {"Abcdefgh", 9, "Abcdefgh "},
      {"Abcdefg", 9, " Abcdefg "},  {"", 9, "         "},          {"Abcdefghijk", 9, "Abcdefghi"},
  };
  for (const Case& c : cases) EXPECT_EQ(title_text(c.label, c.width), c.title) << c.label;
}

TEST(TextScreenLayout, TextsAreCutAfterTheirShownCharacters) {
  struct Case {
    const char* text;
    int columns;
    const char* fitted;
  };
  // The codes ^l, ^h and ^b take no column and are kept even when they follow the last column that
  // fits, as in "ab^l" cut to 2. "^^" takes one column, so "a^^" fills 2. In the unknown pair ^x
  // both characters count, and so does a caret at the end.
  const Case cases[] = {
      {"^lPen", 9, "^lPen"},   {"^lAbcdefghijk", 9, "^lAbcdefghi"}, {"^hAbcdefghi", 8, "^hAbcdefgh"},
      {"a^^bc", 2, "a^^"},     {"a^xbc", 3, "a^x"},                 {"ab^l", 2, "ab^l"},
      {"^bError", 0, "^b"},    {"abc^", 4, "abc^"},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_text(c.text, c.columns), c.fitted) << c.text;
}

// The menu cursor on a screen of many attributes: what differs from the
// screen before it came, and by how much.
class MenuCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        // Neighbouring cells get different letters and attributes, so a highlight put back from
        // the wrong cell would show up as a difference.
        screen.put(col, row, static_cast<std::uint8_t>('A' + (col + row) % 26),
                   static_cast<std::uint8_t>((col * 7 + row * 13) & 0xFF));
      }
    }
    // The copy has to be taken before the cursor first draws, as flipped() measures everything
    // against it.
    before = screen;
  }
  void move_to(int col, int row) {
    // The position is the middle of the cell's span, so rounding cannot pick a neighbour. Between
    // moves the tests keep the row or change it by at least 8, which keeps the cursor's one-row
    // lag out of the expected cells.
    cursor.move(screen, testing::point_for_cell(col, 90, 512), testing::point_for_cell(row, 30, 400), 512, 400);
  }
  std::set<std::pair<int, int>> flipped() {
    std::set<std::pair<int, int>> cells;
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        const platform::Cell now = screen.get(col, row);
        const platform::Cell was = before.get(col, row);
        EXPECT_EQ(now.ch, was.ch);
        if (now.attr == was.attr) continue;
        // A highlight is an exclusive or with 0x77, which flips the colour bits and leaves the two
        // 0x88 bits alone. Applying it twice restores the value: 0x1E becomes 0x69, then 0x1E
        // again.
        EXPECT_EQ(now.attr, was.attr ^ 0x77) << col << "," << row;
        cells.insert({col, row});
      }
    }
    return cells;
  }
  // A region's row, less the pen cell (flipped twice, so as it was).
  static std::set<std::pair<int, int>> bar(int region, int row, int pen_col = -100) {
    // The default pen_col lies outside every region's columns, so the bar is then the full row.
    std::set<std::pair<int, int>> cells;
    for (int col = region_rect(region).left; col <= region_rect(region).right; ++col) {
      if (col != pen_col) cells.insert({col, row});
    }
    return cells;
  }

  // The cursor draws on screen, while before changes only when a test writes the same cells to
  // both.
  TextScreen screen;
  TextScreen before;
  MenuCursor cursor;
};

TEST_F(MenuCursorTest, HighlightsFlipAndComeBackExactly) {
  using Cells = std::set<std::pair<int, int>>;
  move_to(5, 22);
  EXPECT_EQ(flipped(), bar(7, 22, 5));
  move_to(5, 22);  // the same position changes nothing
  EXPECT_EQ(flipped(), bar(7, 22, 5));
  // Within a row only the pen cell moves: column 5 returns to the row's highlight and column 12 is
  // flipped a second time.
  move_to(12, 22);
  EXPECT_EQ(flipped(), bar(7, 22, 12));
  move_to(39, 22);  // a frame line: no row, only the cell
  EXPECT_EQ(flipped(), (Cells{{39, 22}}));
  move_to(-2, 5);  // the margin: nothing
  EXPECT_EQ(flipped(), Cells{});
  move_to(64, 13);
  EXPECT_EQ(flipped(), bar(5, 13, 64));
  cursor.remove(screen);  // the cell comes back, the row stays
  EXPECT_EQ(flipped(), bar(5, 13));
  // Unlike the repeated move above, this one has to draw, because remove() took the cell highlight
  // away.
  move_to(64, 13);  // drawn again at the same position
  EXPECT_EQ(flipped(), bar(5, 13, 64));
  move_to(66, 13);
  EXPECT_EQ(flipped(), bar(5, 13, 66));
  cursor.suspend(screen);
  EXPECT_EQ(flipped(), Cells{});
  EXPECT_FALSE(cursor.row_shown());
  move_to(66, 13);  // the next move draws both again
  EXPECT_EQ(flipped(), bar(5, 13, 66));
  move_to(10, 24);  // the banner line: no cell highlight
  EXPECT_EQ(flipped(), Cells{});
  cursor.suspend(screen);
  cursor.suspend(screen);  // twice is harmless
  EXPECT_EQ(flipped(), Cells{});
}

TEST_F(MenuCursorTest, ACellWrittenUnderTheHighlightKeepsWhatWasWritten) {
  move_to(5, 22);
  screen.put(20, 22, 'x', 0x1E);  // written over while the row is highlighted
  screen.put(5, 22, 'y', 0x2F);   // and under the pen
  // Flipping blindly here would turn the newly written 0x1E into 0x69, so the cursor has to leave
  // overwritten cells as they are.
  cursor.suspend(screen);
  EXPECT_EQ(screen.get(20, 22), (platform::Cell{'x', 0x1E}));
  EXPECT_EQ(screen.get(5, 22), (platform::Cell{'y', 0x2F}));
  // With the same writes made in the snapshot, an empty difference shows that the rest of the row
  // was restored too.
  before.put(20, 22, 'x', 0x1E);
  before.put(5, 22, 'y', 0x2F);
  EXPECT_EQ(flipped(), (std::set<std::pair<int, int>>{}));
}

}  // namespace
}  // namespace pictra
