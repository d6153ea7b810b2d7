#include "outline/font_tools.hpp"

#include <cstdio>
#include <string>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"
#include "core/tool.hpp"
#include "display/status_line.hpp"
#include "display/status_line_items.hpp"
#include "input/pen.hpp"
#include "outline/render.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kPromptRegion = 7;
// The values stand 26 columns right of the panel's left edge.
constexpr int kValueColumn = kPromptLeft + 26;
constexpr int kValueWidth = kPromptRight - kValueColumn + 1;
constexpr int kOffsetTyped = 20;

enum PanelRow { kOutlineRow = 2, kInteriorRow = 3, kShadowRow = 4, kOffsetRow = 5, kAliasingRow = 6, kDoneRow = 8 };

void load_labels(Context& ctx, OutlineRenderState& state) {
  if (state.labels_loaded) return;
  StatusLine& status = ctx.get<StatusLine>();
  state.on_off = {status.label("~qfontc", 4, "OFF"), status.label("~qfontd", 4, "ON ")};
  state.interiors = {status.label("~qfontc", 4, "OFF    "), status.label("~qfontk", 4, "COLOR  "),
                     status.label("~qfontl", 4, "TEXTURE"), status.label("~qfontm", 4, "BUFFER ")};
  state.outlines = {status.label("~qfonte", 9, "OFF     "), status.label("~qfontf", 9, "THIN    "),
                    status.label("~qfontg", 9, "THICK   "), status.label("~qfonth", 9, "LINETOOL")};
  state.labels_loaded = true;
}

const std::string& pick(const std::vector<std::string>& names, int value) {
  static const std::string none;
  if (value < 0 || static_cast<std::size_t>(value) >= names.size()) return none;
  return names[static_cast<std::size_t>(value)];
}

void write_value(Context& ctx, int row, const std::string& text) {
  set_text_cursor(ctx, kValueColumn, prompt_screen_row(row));
  std::string field = literal_text(text);
  write_text(ctx, field);
}

void clear_value(Context& ctx, int row) {
  set_text_cursor(ctx, kValueColumn, prompt_screen_row(row));
  write_text(ctx, std::string(kValueWidth, ' '));
}

void show_values(Context& ctx, OutlineRenderState& state) {
  const PolyLook& look = state.look;
  for (int row : {kOutlineRow, kInteriorRow, kShadowRow, kOffsetRow, kAliasingRow}) clear_value(ctx, row);
  write_value(ctx, kOutlineRow, pick(state.outlines, look.outline_mode));
  write_value(ctx, kInteriorRow, pick(state.interiors, look.interior_mode));
  write_value(ctx, kShadowRow, pick(state.on_off, look.shadow != 0 ? 1 : 0));
  write_value(ctx, kOffsetRow, " " + std::to_string(look.shadow_x) + ", " + std::to_string(look.shadow_y));
  write_value(ctx, kAliasingRow, pick(state.on_off, look.aliasing != 0 ? 1 : 0));
}

void play_look(Context& ctx, PolyLook& look) {
  if (next_tag(ctx) != "*PolyLook") script_error(ctx);
  int values[6];
  for (int& v : values) v = read_tag_int(ctx);
  look.outline_mode = values[0];
  look.interior_mode = values[1];
  look.shadow = values[2];
  look.shadow_x = values[3];
  look.shadow_y = values[4];
  look.aliasing = values[5];
}

}  // namespace

std::optional<TypedOffset> parse_shadow_offset(std::string_view typed) {
  const std::string text(typed);
  static constexpr const char* kFormats[] = {"%d,%d", "%d, %d", "%d ,%d", "%d , %d", "%d %d"};
  int x = 0;
  int y = 0;
  bool one = false;
  for (const char* format : kFormats) {
    const int n = std::sscanf(text.c_str(), format, &x, &y);
    if (n == 2) return TypedOffset{x, y};
    if (n == 1) one = true;
  }
  if (!one) return std::nullopt;
  std::sscanf(text.c_str(), "%d", &x);
  return TypedOffset{x, std::nullopt};
}

void fntlook(Context& ctx) {
  OutlineRenderState& state = ctx.get<OutlineRenderState>();
  PolyLook& look = state.look;
  if (script_mode(ctx) == kPlayback) {
    play_look(ctx, look);
    return;
  }
  load_labels(ctx, state);
  show(ctx, {"~fontah"});
  show_values(ctx, state);
  wait_release(ctx);
  for (;;) {
    const int region = wait_hit(ctx);
    const int n = pen_event(ctx).item;
    wait_release(ctx);
    if (region != kPromptRegion || n < 1 || n > 8) continue;
    if (n == kDoneRow) break;
    clear_value(ctx, n);
    switch (n) {
      case kOutlineRow: look.outline_mode = (look.outline_mode + 1) % 4; break;
      case kInteriorRow: look.interior_mode = (look.interior_mode + 1) % std::max(look.interior_modes, 1); break;
      case kShadowRow: look.shadow = look.shadow != 0 ? 0 : 1; break;
      case kOffsetRow: {
        set_text_cursor(ctx, kValueColumn, prompt_screen_row(kOffsetRow));
        const std::optional<TypedOffset> typed = parse_shadow_offset(type_line(ctx, kOffsetTyped));
        if (typed) {
          look.shadow_x = typed->x;
          if (typed->y) look.shadow_y = *typed->y;
        }
        break;
      }
      case kAliasingRow: look.aliasing = look.aliasing != 0 ? 0 : 1; break;
      default: break;
    }
    show_values(ctx, state);
  }
  clear_prompt(ctx);
  check_interior_source(ctx);
  if (script_mode(ctx) == kRecording) {
    record_printf(ctx, "\n%s %d %d %d %d %d %d", "*PolyLook", look.outline_mode, look.interior_mode, look.shadow,
                  look.shadow_x, look.shadow_y, look.aliasing);
  }
}

const ToolEntry kFontsTools[] = {{fntlook, "fntlook"}, {nullptr, ""}};

}  // namespace pictra
