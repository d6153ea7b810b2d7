// Menus laid out by tests, and the raw tablet positions that land on the
// cells of the text screen in menu mode with the default calibration (raw
// 100 to 2000 spread over the picture's 512 x 400 pixels).
#pragma once

#include <string>

#include "tests/fixtures/message_files.hpp"
#include "tests/harness/harness.hpp"
#include "ui/menu_hit.hpp"

#include "core/context.hpp"
#include "core/tool.hpp"
#include "ui/menu_display.hpp"
#include "ui/menu_model.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra::testing {

struct RawPoint {
  int x;
  int y;
};

// The smallest raw value the calibration maps to picture point p or past it.
inline int raw_for_point(int p, int extent, int low = 100, int high = 2000) {
  const int span = high - low;
  return low + (p * span + extent - 1) / extent;
}

// The picture point in the middle of the span that maps to cell index i
// of `cells` across `size` pixels (three cells of margin).
inline int point_for_cell(int i, int cells, int size) {
  const int first = ((i + 3) * size + cells - 1) / cells;
  const int last = ((i + 4) * size + cells - 1) / cells - 1;
  return (first + last) / 2;
}

inline RawPoint raw_for_cell(int col, int row, int width = 512, int height = 400) {
  return RawPoint{raw_for_point(point_for_cell(col, 90, width), width - 1),
                  raw_for_point(point_for_cell(row, 30, height), height - 1)};
}

// A cell in the middle of row `item` (0 the top row) of a region.
inline TextCell cell_of(int region, int item) {
  const ScreenRegion& r = region_rect(region);
  return TextCell{(r.left + r.right) / 2, r.top - item};
}

inline RawPoint raw_for_row(int region, int item) {
  const TextCell c = cell_of(region, item);
  return raw_for_cell(c.col, c.row);
}

// The pen of a run through the harness as an artist's hand moves it, in
// picture coordinates under the default calibration. A press on a menu row
// comes after a hover a few rows away and hovers over the row, so that the
// menu cursor's hysteresis settles on it; a press in the picture first
// crosses the tablet's left edge into picture mode, and the next press on
// the menus crosses back. Each run starts in menu mode.
class PenSession {
 public:
  explicit PenSession(Harness& h) : h_(h) {}

  // Row `item` of a region (100: a frame line), at x when that lies within
  // the region's columns, else in its middle; hovers after it for the
  // waits for a release.
  void press_menu(int region, int item, int x = -1) {
    to_menu();
    const TextCell cell = region == 100 ? TextCell{39, 20} : cell_of(region, item);
    const int col = pen_cell(x, 0, 512, 400).col;
    if (region == 100 || x < 0 || col < region_rect(region).left || col > region_rect(region).right) {
      x = point_for_cell(cell.col, 90, 512);
    }
    const int y = point_for_cell(cell.row, 30, 400);
    // Twice away: a tool's wait for the release may take one.
    const int away = cell.row >= 12 ? cell.row - 6 : cell.row + 6;
    hovers(2, x, point_for_cell(away, 30, 400));
    hovers(2, x, y);
    sample(3, x, y);
    hovers(2, x, y);
  }
  // A press in the picture, with hovers before and after it.
  void press_picture(int x, int y, int pressure = 31) {
    to_picture();
    hovers(3, x, y);
    sample(3, x, y, pressure);
    hovers(2, x, y);
  }
  void hovers(int n, int x, int y) {
    for (int i = 0; i < n; ++i) sample(1, x, y);
  }
  void hovers(int n) { hovers(n, x_, y_); }
  void sample(int status, int x, int y, int pressure = 31) {
    h_.pen(status, raw_for_point(x, 511), raw_for_point(y, 399), pressure);
    x_ = x;
    y_ = y;
  }
  void to_menu() {
    if (picture_) cross();
  }
  void to_picture() {
    if (!picture_) cross();
  }
  void new_run() { picture_ = false; }
  bool picture_mode() const { return picture_; }

 private:
  // One hover past the left edge (picture x -21, beyond a 32nd of the
  // width) switches the mode; a hover where the pen is comes first, for a
  // tool's wait for the release.
  void cross() {
    sample(1, x_, y_);
    h_.pen(1, 20, raw_for_point(y_, 399));
    picture_ = !picture_;
  }
  Harness& h_;
  bool picture_ = false;
  int x_ = 250;
  int y_ = 200;
};

// Appends a tool bound by name to tool column 4-6 (which then shows a set
// of a group of its own) or to permanent strip 10-13.
inline ToolRecord* add_menu_tool(Context& ctx, int region, const std::string& label, const std::string& name,
                                 int size = -1, int colour = -1) {
  MenuModel& model = ctx.get<MenuModel>();
  ToolRecord** list = nullptr;
  if (region >= 10 && region <= 13) {
    list = &model.strips[static_cast<std::size_t>(region - 10)];
  } else if (region >= 4 && region <= 6) {
    MenuDisplay& display = ctx.get<MenuDisplay>();
    const std::size_t c = static_cast<std::size_t>(region - 4);
    if (display.sets[c] == nullptr) {
      MenuGroup* g = model.new_group();
      MenuSet* s = model.new_set();
      g->label = "Group" + std::to_string(c + 1);
      s->label = "Set" + std::to_string(c + 1);
      g->sets = s;
      g->shown = s;
      *list_end(&model.groups) = g;
      display.groups[c] = g;
      display.sets[c] = s;
    }
    list = &display.sets[c]->tools;
  } else {
    return nullptr;
  }
  ToolRecord* t = model.new_tool();
  *t = make_tool_record(ctx, label, name, size, colour);
  *list_end(list) = t;
  return t;
}

}  // namespace pictra::testing
