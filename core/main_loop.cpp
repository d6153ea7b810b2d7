/*
 * Runs the program's turns: each one plays a script step or waits for a press, and act_on_press
 * sends the press to a menu, a strip, the prompt box or the picture. Tools run inside the turn,
 * and LoopState carries what must outlive an abort, such as the highlighted menu tool. An
 * EscapeUnwind thrown anywhere below ends the turn and returns to main_loop, which puts the menu
 * right and starts the next turn.
 */
#include "core/main_loop.hpp"

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/timing.hpp"
#include "core/undo.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "ui/dialogue_keys.hpp"
#include "ui/menu_display.hpp"
#include "paint/palette.hpp"

namespace pictra {


ToolRecord* current_tool(Context& ctx) { return ctx.get<LoopState>().current_tool; }

void set_current_tool(Context& ctx, ToolRecord* tool) {
  ctx.get<LoopState>().current_tool = tool;
  show_tool(ctx);
}

namespace {

// Clears the flag in its destructor, so that it is also reset when an exception leaves the wait.
class WaitingForHit {
 public:
  explicit WaitingForHit(LoopState& loop) : loop_(loop) { loop_.waiting_for_hit = true; }
  ~WaitingForHit() { loop_.waiting_for_hit = false; }
  WaitingForHit(const WaitingForHit&) = delete;
  WaitingForHit& operator=(const WaitingForHit&) = delete;

 private:
  LoopState& loop_;
};

// Gives null for a negative index or one past the end, so a press on an empty row finds no tool.
ToolRecord* nth_tool(ToolRecord* list, int index) {
  if (index < 0) return nullptr;
  for (ToolRecord* t = list; t != nullptr; t = t->next, --index) {
    if (index == 0) return t;
  }
  return nullptr;
}

void run_column_tool(Context& ctx, int column, int item) {
  auto& loop = ctx.get<LoopState>();
  ToolRecord* tools = nullptr;
  if (!column_set(ctx, column, tools)) {
    feedback_and_release(ctx);
    return;
  }
  ToolRecord* tool = nth_tool(tools, item);
  if (tool == nullptr) return;
  feedback(ctx);
  set_current_tool(ctx, tool);
  loop.step_tool = tool;
  record_head(ctx, tool->name, tool->size, tool->colour);
  // Tools marked 'b' still run, but their letter and text stay untouched; the others show 'h'
  // while running and 'l' afterwards.
  const bool bound = tool->letter() != 'b';
  if (bound) {
    tool->set_letter('h');
    if (tool->text.size() > 11) tool->text.resize(11);
    redraw_tool_column(ctx, column);
  }
  // Stored before the handler runs: if it is aborted, the lines after the call are skipped and
  // main_loop uses these fields to take the highlight off.
  loop.running_tool = tool;
  loop.running_column = column;
  loop.menu_tool_running = true;
  tool->handler(ctx);
  // The letter is read again instead of relying on bound, since it may have changed while the
  // handler ran.
  if (tool->letter() != 'b') {
    tool->set_letter('l');
    redraw_tool_column(ctx, column);
  }
  loop.menu_tool_running = false;
  wait_release(ctx);
}

void run_strip_tool(Context& ctx, int strip, int item) {
  auto& loop = ctx.get<LoopState>();
  ToolRecord* tool = nth_tool(strip_tools(ctx, strip), item);
  if (tool == nullptr) return;
  set_current_tool(ctx, tool);
  loop.step_tool = tool;
  feedback(ctx);
  record_head(ctx, tool->name, tool->size, tool->colour);
  tool->handler(ctx);
  wait_release(ctx);
}

}  // namespace

void act_on_press(Context& ctx, int region) {
  auto& loop = ctx.get<LoopState>();
  PenEvent& pen = pen_event(ctx);
  const int item = pen.item;
  // A press in the picture is left out here; pad_action reports it to the journal through
  // note_pad.
  if (region != -1) ctx.get<UndoJournal>().before_action(ctx);
  if (region == -1) {
    record_printf(ctx, "\n*pad %d %d %d %d %d ", pen.hovered ? 1 : 0, pen.lifted ? 1 : 0, pen.x, pen.y,
                  pen.pressure);
    pad_action(ctx);
  } else if (region == 0) {
    // The menus a script's presses land on are the ones its recording
    // showed, so the picks of groups and sets are recorded too.
    record_printf(ctx, "\n*group %d ", item);
    group_picker(ctx, item);
    feedback_and_release(ctx);
  } else if (region >= 1 && region <= 3) {
    record_printf(ctx, "\n*set %d %d ", region, item);
    select_set(ctx, region, item);
    feedback_and_release(ctx);
  } else if (region >= 4 && region <= 6) {
    // A tool works on the picture alone; those that need the palette
    // window show it again.
    hide_palette_window(ctx);
    run_column_tool(ctx, region, item);
  } else if (region >= 10 && region <= 13) {
    hide_palette_window(ctx);
    // Regions 10 to 13 become strips 1 to 4.
    run_strip_tool(ctx, region - 9, item);
  }
  // Regions 7, 8, 9, 14, 100 and any other code do nothing here.

  if (region != -1) {
    // The prompt handler gets the row and x of a press in its box, and (-1, -1) for one elsewhere.
    // A press in the picture does not reach it at all.
    if (region == 7) {
      call_prompt_handler(ctx, item, pen.x);
    } else {
      // The help tools leave their page in the prompt box.
      const ToolRecord* t = loop.step_tool;
      const bool help = t != nullptr && (t->name == "dodoc" || t->name == "dodox");
      if (!help) call_prompt_handler(ctx, -1, -1);
    }
  }
  loop.step_tool = nullptr;
}

void event_step(Context& ctx) {
  auto& loop = ctx.get<LoopState>();
  loop.step_tool = nullptr;
  int region;
  {
    WaitingForHit waiting(loop);
    // Ctrl-A's break flag is for the next input that can animate: the main
    // loop waits on through it, or it would take the flag for a stroke.
    region = wait_hit_for_answer(ctx);
  }
  act_on_press(ctx, region);
}

void pad_action(Context& ctx) {
  auto& loop = ctx.get<LoopState>();
  hide_palette_window(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  pixels.target = pixels.screen_image;
  load_drawing_state(ctx);
  const PenEvent& pen = pen_event(ctx);
  ctx.get<UndoJournal>().note_pad(ctx, pen.hovered || pen.lifted);
  const int throttle = ctx.get<Settings>().throttle;
  if (throttle != 0) delay(ctx, throttle);
  if (loop.stroke) {
    // A copy is run, so the routine stays alive even if loop.stroke is replaced during the stroke.
    auto stroke = loop.stroke;
    stroke(ctx);
  }
}

void main_loop(Context& ctx) {
  auto& loop = ctx.get<LoopState>();
  RecoveryPoint point(ctx);  // level 0: an abort resumes right below
  for (;;) {
    try {
      // Reached with menu_tool_running still set only when a menu tool was aborted, as a normal
      // return clears it. A fresh start or script playback skips the repair.
      if (!loop.fresh_start && loop.menu_tool_running && script_mode(ctx) != kPlayback &&
          loop.running_tool != nullptr) {
        if (loop.running_tool->letter() != 'b') loop.running_tool->set_letter('l');
        redraw_tool_column(ctx, loop.running_column);
      }
      loop.menu_tool_running = false;
      loop.fresh_start = false;
      for (;;) {
        mark_recording_turn(ctx);
        // Built inside the loop, so it is destroyed at the end of each turn, also when an abort
        // cuts the turn short.
        UndoTurn turn(ctx);
        if (script_mode(ctx) == kPlayback) {
          playback_step(ctx);
        } else {
          event_step(ctx);
        }
      }
    } catch (const EscapeUnwind& e) {
      // An unwind meant for another recovery point is passed on unchanged.
      if (!point.catches(e)) throw;
    }
  }
}

}  // namespace pictra
