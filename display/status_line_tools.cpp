#include "display/status_line_tools.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/live_entry.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "paint/colour.hpp"
#include "paint/colour_tools.hpp"
#include "ui/dialogue.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kModeRegion = 9;

void store_mode(Context& ctx, ModeKind kind, int code) {
  switch (kind) {
    case ModeKind::kDraw: set_draw_mode(ctx, code); return;
    case ModeKind::kMove: set_move_mode(ctx, code); return;
    case ModeKind::kMask: set_mask_mode(ctx, code); return;
  }
}

// Puts the mode area back if the list is left by an escape.
class ModeAreaRestore {
 public:
  explicit ModeAreaRestore(Context& ctx) : ctx_(ctx) {}
  ~ModeAreaRestore() {
    if (armed_) redraw_mode_area(ctx_);
  }
  ModeAreaRestore(const ModeAreaRestore&) = delete;
  ModeAreaRestore& operator=(const ModeAreaRestore&) = delete;
  void disarm() { armed_ = false; }

 private:
  Context& ctx_;
  bool armed_ = true;
};

// The entry of the list the artist presses; presses anywhere else are
// ignored. Ctrl-A while a loop is recorded makes every wait give up at
// once; the list then gives up too (nothing), leaving the flag for the
// next input that can take it.
std::optional<int> choose_from_list(Context& ctx, const ModeTable& table) {
  PenEvent& pen = pen_event(ctx);
  const int width = ctx.get<Pixels>().screen.width;
  // The press on the status field that started the selector may still be held.
  wait_release(ctx);
  for (;;) {
    wait_press(ctx);
    if (ctx.get<ScriptState>().break_flag) return std::nullopt;
    if (hit_test(ctx) == kModeRegion) {
      if (auto entry = mode_list_choice(pen.item, pen.x, width, static_cast<int>(table.size()))) {
        feedback(ctx);
        return table[static_cast<std::size_t>(*entry)].value;
      }
    }
    wait_release(ctx);
  }
}

constexpr int kLargestComponent = 255;

}  // namespace

void select_mode(Context& ctx, ModeKind kind) {
  const ModeTable& table = ctx.get<StatusLine>().modes(kind);
  if (script_mode(ctx) == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    const auto code = read_int(ctx);
    if (!code || find_mode(table, *code) == nullptr) script_error(ctx);
    store_mode(ctx, kind, *code);
    return;
  }
  ModeAreaRestore restore(ctx);
  show_mode_list(ctx, kind);
  const std::optional<int> chosen = choose_from_list(ctx, table);
  if (!chosen) return;  // the mode area is put back as it was
  const int code = *chosen;
  record_printf(ctx, "\n%d ", code);
  store_mode(ctx, kind, code);
  restore.disarm();
  redraw_mode_area(ctx);
}

void setpif(Context& ctx) { select_mode(ctx, ModeKind::kMask); }
void setdmd(Context& ctx) { select_mode(ctx, ModeKind::kDraw); }
void setmmd(Context& ctx) { select_mode(ctx, ModeKind::kMove); }

void xparin(Context& ctx) {
  LiveEntry entry(ctx, &show_transparency, ctx.get<StatusLine>().links().transparency());
  entry.ask("~transpa", 0, 100);
}

void depthin(Context& ctx) {
  LiveEntry entry(ctx, &show_depth, ctx.get<StatusLine>().links().depth());
  entry.ask("~depth", 0, kLargestComponent);
}

void stsize(Context& ctx) {
  StatusLinks& links = ctx.get<StatusLine>().links();
  const SizeRange range = links.size_range();
  if (range.min == range.max) {
    show_and_wait(ctx, {"~sizea"});
    return;
  }
  LiveEntry entry(ctx, &show_size, links.size());
  entry.ask("~sizeb", range.min, range.max);
}

void set_mask_mode(Context& ctx, int code) { show_mask_mode(ctx, code); }

void set_draw_mode(Context& ctx, int code) {
  ctx.get<StatusLine>().links().store_draw_mode(code);
  show_draw_mode(ctx, code);
}

void set_move_mode(Context& ctx, int code) {
  ctx.get<StatusLine>().links().store_move_mode(code);
  show_move_mode(ctx, code);
}

void set_percent(Context& ctx, bool on) {
  ctx.get<StatusLine>().links().store_percent(on);
  show_colour(ctx, ctx.get<ColourState>().current);
}

const ToolEntry kStatusLineTools[] = {
    {stsize, "stsize"}, {setpif, "setpif"}, {setdmd, "setdmd"}, {setmmd, "setmmd"}, {depthin, "depthin"},
    {xparin, "xparin"}, {tstcol, "tstcol"}, {bkgcol, "bkgcol"}, {usrcol, "usrcol"}, {ignore, "ignore"},
    {olcol, "olcol"},   {shdcol, "shdcol"}, {nullptr, ""},
};

}  // namespace pictra
