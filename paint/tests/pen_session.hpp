// A session at the tablet for the pen tools in the whole program: presses
// on the menu's rows and strokes in the picture, and a menu of pens.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/harness.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra::testing {

// Tool colours come from the menu table, whose numbers are 16-bit words.
constexpr std::int32_t kTeal = 0x00004080;
constexpr std::int32_t kGreen = 0x00007F10;
constexpr std::int32_t kAzure = 0x00007FFF;

// The raw tablet value the default calibration (100 .. 2000) maps to a
// picture coordinate on an extent of `span` pixels.
inline int raw(int p, int span) { return 100 + (p * 1900 + span - 1) / span; }

// A session at the tablet: presses on the menu's rows and strokes in the
// picture, the pen crossing the tablet's left edge between the two modes,
// as the tablet would sample them.
class Session {
 public:
  // A press on a row of a region; region -1 is a press in the picture.
  void menu_press(int region, int item) {
    if (region == -1) {
      pen_.press_picture(250, 200);
    } else {
      pen_.press_menu(region, item);
    }
  }
  // One stroke: the pen comes into proximity, presses along the points
  // with their pressures, and leaves.
  void stroke(const std::vector<std::pair<int, int>>& points, const std::vector<int>& pressures) {
    pen_.to_picture();
    h_.pen(1, raw(points.front().first, 511), raw(points.front().second, 399), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
      h_.pen(3, raw(points[i].first, 511), raw(points[i].second, 399), pressures[i % pressures.size()]);
    }
    h_.pen(0, 0, 0, 0);
  }
  // A number entered by dragging the pen from one column to another and
  // pressing there.
  void drag_number(int from_x, int to_x) {
    h_.pen(1, raw(from_x, 511), 1000);
    h_.pen(1, raw(to_x, 511), 1000);
    h_.pen(3, raw(to_x, 511), 1000);
    h_.pen(1, raw(to_x, 511), 1000);
  }
  Harness& harness() { return h_; }
  // The menu: the pens' openers run at load time and on strip 1, the pen
  // on strip 2, the pens with their sizes and colours in tool column 1, and
  // the tool lines given for strips 3 and 4.
  void write_menu(const std::string& strip3 = "", const std::string& strip4 = "") {
    h_.write_sys_file("menu.tab", "E _pens\nE _presr\n"
                                  "perm 1\ntool Pens _pens\ntool Pressure _presr\nperm 2\ntool Pen pen\n"
                                  "perm 3\n" + strip3 + "perm 4\n" + strip4 +
                                  "group G\nset S\n"
                                  "tool SizePen sizpen 16 " + std::to_string(kTeal) + "\n"
                                  "tool AntiPen antipen 4 " + std::to_string(kGreen) + "\n"
                                  "tool Line rline 2 " + std::to_string(kAzure) + "\n"
                                  "tool Nothing crosiz\n");
  }

 private:
  Harness h_;
  testing::PenSession pen_{h_};
};

}  // namespace pictra::testing
