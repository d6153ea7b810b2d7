/*
 * Does the geometry and text fitting of the text screen. A pen position goes through pen_cell to a
 * cell, which region_at maps to a region, while steady_row damps small row changes. draw_frames
 * draws the frames from the same region table and relies on merge_corner for the junctions.
 * title_text and fit_text cut text to a column count.
 */
#include "ui/text_screen_layout.hpp"

#include "core/arith.hpp"
#include "platform/text_screen.hpp"

namespace pictra {

// The rectangles exclude their frames, so a cell on a frame line gives kNoRegion.
int region_at(int col, int row) {
  for (int r = 0; r < kScreenRegions; ++r) {
    if (region_rect(r).holds(col, row)) return r;
  }
  return kNoRegion;
}

// The product is widened to 64 bits so that it cannot overflow. In a 512 x 480 picture, (256, 240)
// gives 45 - 3 = 42 and 15 - 3 = 12, a cell of the group list.
TextCell pen_cell(int x, int y, int picture_width, int picture_height) {
  return TextCell{div32(static_cast<std::int64_t>(x) * 90, picture_width) - 3,
                  div32(static_cast<std::int64_t>(y) * 30, picture_height) - 3};
}

// A row three or more away is taken as it is: with the cursor on 10, row 12 gives 11 but row 13
// gives 13.
int steady_row(int row, int cursor_row) {
  const int d = row - cursor_row;
  if (d == 2) return cursor_row + 1;
  if (d == -2) return cursor_row - 1;
  if (d > -2 && d < 2) return cursor_row;
  return row;
}

std::uint8_t merge_corner(std::uint8_t existing, Corner corner) {
  using namespace box;
  // Columns: what the cell holds; rows: the corner being drawn.
  static constexpr std::uint8_t kHeld[9] = {kBottomLeft, kTopLeft, kTopRight, kBottomRight, kVertical,
                                            kTeeRight,   kTeeLeft, kTeeUp,    kTeeDown};
  // The rows follow the order of Corner and the columns that of kHeld, so a change to either must
  // be made here too.
  static constexpr std::uint8_t kMerged[4][9] = {
      {kBottomLeft, kTeeRight, kCross, kTeeUp, kTeeRight, kTeeRight, kCross, kTeeUp, kCross},       // └
      {kTeeRight, kTopLeft, kTeeDown, kCross, kTeeRight, kTeeRight, kCross, kCross, kTeeDown},      // ┌
      {kCross, kTeeDown, kTopRight, kTeeLeft, kTeeLeft, kCross, kTeeLeft, kCross, kTeeDown},        // ┐
      {kTeeUp, kCross, kTeeLeft, kBottomRight, kTeeLeft, kCross, kTeeLeft, kTeeUp, kCross},         // ┘
  };
  static constexpr std::uint8_t kPlain[4] = {kBottomLeft, kTopLeft, kTopRight, kBottomRight};
  const int k = static_cast<int>(corner);
  if (existing == kCross) return kCross;
  for (int i = 0; i < 9; ++i) {
    if (kHeld[i] == existing) return kMerged[k][i];
  }
  return kPlain[k];
}

void draw_frames(platform::TextScreen& screen, std::uint8_t attr) {
  auto corner = [&](int col, int row, Corner kind) {
    screen.put(col, row, merge_corner(screen.get(col, row).ch, kind), attr);
  };
  // The edges stop short of the corner cells, so a corner merges with what other frames left. At
  // (39, 3) region 0 leaves └, the right edge of region 9 overwrites it with │, and region 14
  // turns that into ├. Table order therefore matters.
  for (const ScreenRegion& r : kRegions) {
    for (int col = r.left; col <= r.right; ++col) {
      screen.put(col, r.bottom - 1, box::kHorizontal, attr);
      screen.put(col, r.top + 1, box::kHorizontal, attr);
    }
    for (int row = r.bottom; row <= r.top; ++row) {
      screen.put(r.left - 1, row, box::kVertical, attr);
      screen.put(r.right + 1, row, box::kVertical, attr);
    }
    corner(r.left - 1, r.bottom - 1, Corner::kBottomLeft);
    corner(r.left - 1, r.top + 1, Corner::kTopLeft);
    corner(r.right + 1, r.top + 1, Corner::kTopRight);
    corner(r.right + 1, r.bottom - 1, Corner::kBottomRight);
  }
}

std::string title_text(std::string_view label, int width) {
  if (width <= 0) return {};
  const int length = static_cast<int>(label.size());
  int blanks = (width - length) / 2;
  // A negative count would become a huge size in the cast below.
  if (blanks < 0) blanks = 0;
  std::string title(static_cast<std::size_t>(blanks), ' ');
  title += label;
  // This pads or cuts: "Tool" in 9 columns gets 2 blanks before and 3 after, and a longer label
  // loses its end.
  title.resize(static_cast<std::size_t>(width), ' ');
  return title;
}

std::string fit_text(std::string_view text, int columns) {
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '^' && i + 1 < text.size()) {
      const char e = text[i + 1];
      // Colour escapes take no column and are copied even when the columns are full: "ab^lcd" cut
      // to 2 gives "ab^l".
      if (e == 'b' || e == 'h' || e == 'l' || e == 'm') {
        out += text.substr(i, 2);
        ++i;
        continue;
      }
      // The pair shows one caret, so it costs one column and is never split.
      if (e == '^') {
        if (shown >= columns) break;
        out += "^^";
        ++shown;
        ++i;
        continue;
      }
    }
    if (shown >= columns) break;
    out += c;
    ++shown;
  }
  return out;
}

}  // namespace pictra
