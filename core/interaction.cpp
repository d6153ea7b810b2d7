/*
 * Turns pen samples into presses and releases and sorts the presses by region. wait_hit serves
 * status fields and the palette window itself and then waits on, so its callers see only the other
 * regions or -1.
 */
#include "core/interaction.hpp"

#include "config/settings.hpp"
#include "core/base_tools.hpp"
#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/timing.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "ui/menu_hit.hpp"
#include "paint/palette.hpp"

namespace pictra {

void feedback(Context& ctx) {
  if (script_mode(ctx) == kPlayback) return;
  mark_pen_position(ctx, true);
  if (ctx.get<Settings>().bell != 0) beep(ctx, 1000);
  mark_pen_position(ctx, false);
}

void wait_release(Context& ctx) {
  while (read_pen(ctx) == kPenPressed) {
  }
}

void feedback_and_release(Context& ctx) {
  feedback(ctx);
  wait_release(ctx);
}

const char* status_field_name(int region, int row) {
  static constexpr const char* kNames[16] = {"scolor", "rgbcol", "cmycol", "hsvcol", "path",
                                             "bytef",  "stool",  "stsize", "setpif", "setdmd",
                                             "setmmd", "selbuf", "depthin", "xparin", "animode",
                                             "mskvis"};
  if (row < 0 || row > 7) return nullptr;
  if (region == 8) return kNames[row];
  // Row 3 of the second column is entry 11, "selbuf".
  if (region == 9) return kNames[8 + row];
  return nullptr;
}

namespace {

// A press on a status field runs its tool at once, inside the wait.
void run_status_field(Context& ctx, int region, int row) {
  const char* name = status_field_name(region, row);
  if (name == nullptr) return;
  feedback(ctx);
  // A status field has no size or colour to record, so -1 fills the places where menu tools pass
  // theirs.
  record_head(ctx, name, -1, -1);
  if (const ToolEntry* e = find_in_table(kStatusTools, name)) e->handler(ctx);
  wait_release(ctx);
}

}  // namespace

int wait_hit(Context& ctx) {
  auto& script = ctx.get<ScriptState>();
  PenEvent& pen = pen_event(ctx);
  for (;;) {
    if (script.break_flag) return -1;
    int region = wait_press(ctx);
    // Tested again because the flag may be set during the wait; the press is then dropped
    // unclassified.
    if (script.break_flag) return -1;
    // Code 7 from wait_press is already final; anything else is classified by position.
    if (region != 7) region = hit_test(ctx);
    pen.region = region;
    if (region == 8 || region == 9) {
      run_status_field(ctx, region, pen.item);
      continue;
    }
    if (region == 99) {
      palette_press(ctx, pen.item);
      continue;
    }
    return region;
  }
}

}  // namespace pictra
