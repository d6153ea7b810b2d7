// Menus laid out by tests, and the raw tablet positions that land on the
// cells of the text screen in menu mode with the default calibration (raw
// 100 to 2000 spread over the picture's 512 x 400 pixels).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/platform.hpp"
#include "tests/fixtures/message_files.hpp"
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

// Makes every press of the tablet come from afar, so that the menu
// cursor's hysteresis does not hold it on the row of the press before
// (a hand moving there would have walked the cursor onto its row).
inline void presses_from_afar(Context& ctx, SampleTablet& tablet) {
  tablet.on_read = [&ctx, &tablet, before = tablet.on_read] {
    if (before) before();
    if (!tablet.samples.empty() && tablet.samples.front().status == 3) ctx.get<MenuCursor>() = MenuCursor();
  };
}

// The same for a run through the harness: wraps the run's tablet (call it
// from before_start). `before_read`, if given, hears the number of each
// sample (0 the first) before it is read.
class PressesFromAfarTablet final : public platform::TabletDriver {
 public:
  PressesFromAfarTablet(std::unique_ptr<platform::TabletDriver> inner, Context& ctx,
                        std::function<void(int)> before_read)
      : inner_(std::move(inner)), ctx_(ctx), before_read_(std::move(before_read)) {}
  int call(std::int16_t block[7]) override {
    const bool read = block[0] == 0;
    if (read && before_read_) before_read_(reads_);
    const int status = inner_->call(block);
    if (read) ++reads_;
    if (read && status == 3) ctx_.get<MenuCursor>() = MenuCursor();
    return status;
  }

 private:
  std::unique_ptr<platform::TabletDriver> inner_;
  Context& ctx_;
  std::function<void(int)> before_read_;
  int reads_ = 0;
};

inline void presses_from_afar(Context& ctx, std::function<void(int)> before_read = {}) {
  ctx.platform.tablet_override =
      std::make_unique<PressesFromAfarTablet>(std::move(ctx.platform.tablet_override), ctx, std::move(before_read));
}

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
