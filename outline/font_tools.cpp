/*
 * Runs the tools that open font libraries, set the size, slant, spacing and look of outline text,
 * and start or redraw that text. They work together through shared state in the context:
 * OutlineTextState holds the open library, the settings and the last text, and OutlineRenderState
 * holds the look. A library is replaced only after the new one has loaded. OpenTextFont then finds
 * the library for each character code, loading further files of a two-byte library when a code
 * first needs them. The look panel can be recorded in a script and played back without being
 * shown.
 */
#include "outline/font_tools.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"
#include "core/tool.hpp"
#include "display/status_line.hpp"
#include "display/status_line_items.hpp"
#include "input/cursor.hpp"
#include "input/pen.hpp"
#include "outline/bitmap_text_tools.hpp"
#include "outline/render.hpp"
#include "platform/dos.hpp"
#include "platform/platform.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"
#include "ui/file_selector.hpp"
#include "config/settings.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kPromptRegion = 7;
// The values stand 26 columns right of the panel's left edge.
constexpr int kValueColumn = kPromptLeft + 26;
constexpr int kValueWidth = kPromptRight - kValueColumn + 1;
constexpr int kOffsetTyped = 20;

// The numbers serve both as the row a value is written on and as the pen item that fntlook
// switches on, so they must follow the panel's layout.
enum PanelRow { kOutlineRow = 2, kInteriorRow = 3, kShadowRow = 4, kOffsetRow = 5, kAliasingRow = 6, kDoneRow = 8 };

void load_labels(Context& ctx, OutlineRenderState& state) {
  // The labels are fetched once and kept. Their order is the meaning of the mode numbers: outline
  // mode 2, for instance, shows the third name.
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
  // The result is a reference, so the empty name for a value out of range has to be static.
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
  // Blanking comes first because a shorter value would leave the tail of the old one on screen.
  for (int row : {kOutlineRow, kInteriorRow, kShadowRow, kOffsetRow, kAliasingRow}) clear_value(ctx, row);
  write_value(ctx, kOutlineRow, pick(state.outlines, look.outline_mode));
  write_value(ctx, kInteriorRow, pick(state.interiors, look.interior_mode));
  write_value(ctx, kShadowRow, pick(state.on_off, look.shadow != 0 ? 1 : 0));
  write_value(ctx, kOffsetRow, " " + std::to_string(look.shadow_x) + ", " + std::to_string(look.shadow_y));
  write_value(ctx, kAliasingRow, pick(state.on_off, look.aliasing != 0 ? 1 : 0));
}

void play_look(Context& ctx, PolyLook& look) {
  if (next_tag(ctx) != "*PolyLook") script_error(ctx);
  // The six numbers come in the order in which fntlook records them; change both together or older
  // scripts set the wrong fields.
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
  // sscanf needs a terminated string, which a string_view does not promise.
  const std::string text(typed);
  static constexpr const char* kFormats[] = {"%d,%d", "%d, %d", "%d ,%d", "%d , %d", "%d %d"};
  int x = 0;
  int y = 0;
  bool one = false;
  for (const char* format : kFormats) {
    const int n = std::sscanf(text.c_str(), format, &x, &y);
    if (n == 2) return TypedOffset{x, y};
    // One number matched is remembered, but the other formats still get their turn: "3 4" yields
    // one number with a comma format and both with the last.
    if (n == 1) one = true;
  }
  if (!one) return std::nullopt;
  std::sscanf(text.c_str(), "%d", &x);
  // Typing "12" sets x alone; the empty y tells fntlook to keep the offset it has.
  return TypedOffset{x, std::nullopt};
}

void fntlook(Context& ctx) {
  OutlineRenderState& state = ctx.get<OutlineRenderState>();
  PolyLook& look = state.look;
  // Playback takes the look straight from the script and returns before the panel or the pen is
  // used.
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
    // The old value is blanked before the switch so that a typed offset starts in an empty field;
    // show_values fills it in again afterwards.
    clear_value(ctx, n);
    switch (n) {
      case kOutlineRow: look.outline_mode = (look.outline_mode + 1) % 4; break;
      // Steps through the modes available now: with 2 of them the value goes 0, 1, 0. The lower
      // limit of 1 prevents a remainder by zero.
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


// ---- The open library ----

OpenTextFont::OpenTextFont(Context& ctx) : ctx_(ctx), state_(ctx.get<OutlineTextState>()) {}

bool OpenTextFont::two_byte() const { return state_.font.two_byte; }

// Gives null when nothing is open or the file for this code could not be loaded, so callers must
// test the result. A one-byte library serves every code; a two-byte one is chosen by the high
// byte, so code 0x3021 needs file 48.
const FlbLibrary* OpenTextFont::library_for(int code) {
  if (!state_.font.library) return nullptr;
  if (!state_.font.two_byte) return &*state_.font.library;
  const int high = (code >> 8) & 0xFF;
  // A stored high byte of -1 equals no value of `high`, so each file is then looked up in
  // `kji_files`.
  if (high == state_.font.high_byte) return &*state_.font.library;
  auto it = state_.kji_files.find(high);
  if (it == state_.kji_files.end()) {
    std::optional<FlbLibrary> lib;
    load_flb(ctx_.platform.dos, kji_file_name(state_.font.name, code), lib);
    // A failed load is stored too, as an empty optional, so the missing file is not tried again
    // for each character.
    it = state_.kji_files.emplace(high, std::move(lib)).first;
  }
  return it->second ? &*it->second : nullptr;
}

namespace {

// Shows a library's fault with the file's name; true when it loaded.
bool library_loaded(Context& ctx, const FlbRead& r, const std::string& path) {
  if (r.fault == FlbFault::kNone) return true;
  show_and_wait(ctx, {flb_fault_message(r.fault), path});
  return false;
}

void reset_library(OutlineTextState& state) {
  state.font = OpenFontLibrary{};
  // These files are keyed by high byte alone, so any left over would be taken for files of the
  // next library.
  state.kji_files.clear();
}

}  // namespace

void fntlib(Context& ctx) {
  const std::string path = choose_file(ctx, font_directory(ctx), "FLB", "~fontai");
  OutlineTextState& state = ctx.get<OutlineTextState>();
  std::optional<FlbLibrary> lib;
  const FlbRead r = load_flb(ctx.platform.dos, path, lib);
  // A library that cannot be read leaves the open one open.
  if (!library_loaded(ctx, r, path)) return;
  reset_library(state);
  state.font.library = std::move(lib);
  state.font.name = path;
}

void kjilib(Context& ctx) {
  std::string path = choose_file(ctx, font_directory(ctx), "", "~fontai");
  // The selector's name of a file without an extension ends in a dot.
  if (!path.empty() && path.back() == '.') path.pop_back();
  OutlineTextState& state = ctx.get<OutlineTextState>();
  std::optional<FlbLibrary> lib;
  const FlbRead r = load_flb(ctx.platform.dos, path, lib);
  if (!library_loaded(ctx, r, path)) return;
  reset_library(state);
  // The chosen file is one of the library's: its name without the decimal
  // high byte at its end is the base of them all.
  std::size_t digits = path.size();
  while (digits > 0 && path[digits - 1] >= '0' && path[digits - 1] <= '9') --digits;
  // "KANJI48" splits into the base "KANJI" and the number 48; a name without digits at its end is
  // all base.
  const std::string number = path.substr(digits);
  state.font.two_byte = true;
  state.font.name = path.substr(0, digits);
  // More than three digits cannot be a byte, and refusing them here also keeps stoi within range.
  // The next line turns 256 to 999 into -1 as well.
  state.font.high_byte = number.empty() || number.size() > 3 ? -1 : std::stoi(number);
  if (state.font.high_byte > 255) state.font.high_byte = -1;
  state.font.library = std::move(lib);
}

void fntsiz(Context& ctx) {
  const BoxFigure box = enter_box(ctx);
  OutlineTextState& state = ctx.get<OutlineTextState>();
  const entry::Aspect a = entry::aspect(ctx);
  // The lower limit of 1 keeps a flat box from giving a text size of 0.
  state.settings.vertical = std::max(box.height(), 1);
  state.settings.horizontal = std::max(scale(box.width(), a.y, a.x), 1);
  // A newly drawn size replaces any earlier fitting, so both ratios go back to 1.
  state.settings.fit_x_num = state.settings.fit_x_den = 1;
  state.settings.fit_y_num = state.settings.fit_y_den = 1;
}

void fntang(Context& ctx) {
  TextSettings& s = ctx.get<OutlineTextState>().settings;
  // The outer clamp holds the stored slant to -45 to 45 whatever ask_number returns.
  s.slant = std::clamp(ask_number(ctx, "~fontu", s.slant, -45, 45), -45, 45);
  clear_prompt(ctx);
}

void fntspc(Context& ctx) { spacing_panel(ctx, ctx.get<OutlineTextState>().settings.spacing); }

void fntkey(Context& ctx) { outline_text_entry(ctx, false, nullptr, false); }

void kjikey(Context& ctx) {
  // `two_byte` is also false when no library is open, so this one test covers both cases.
  if (!ctx.get<OutlineTextState>().font.two_byte) {
    show_and_wait(ctx, {"~fonta"});
    return;
  }
  outline_text_entry(ctx, true, nullptr, false);
}

void fntfil(Context& ctx) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "TXT", "~fontak");
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    show_and_wait(ctx, {"~fontk", path});
    return;
  }
  // The file belongs to this function and closes on return, so the text entry may use the pointer
  // only during the call.
  outline_text_entry(ctx, false, &file, false);
}

void fntlst(Context& ctx) {
  OutlineTextState& state = ctx.get<OutlineTextState>();
  if (state.text.empty()) {
    show_and_wait(ctx, {"~fontl"});
    return;
  }
  // The text must meet a library of the kind it was entered with, since one-byte and two-byte
  // libraries look up codes differently.
  if (!state.font.library || state.font.two_byte != state.text_two_byte) {
    show_and_wait(ctx, {"~fonta"});
    return;
  }
  OpenTextFont font(ctx);
  state.settings.on_form = state.text_on_form;
  // The text is laid out afresh because size, slant, spacing or the library may have changed since
  // it was entered. The text's own form setting is restored first, as the layout is given these
  // settings.
  lay_out_text(state.text, font, state.settings);
  remove_pen_cursor(ctx);
  draw_text(ctx, state.text, 0, state.text.size(), font, state.settings,
            state.text_on_form ? &state.form : nullptr);
}

// The `_fonts` group, in the order of its menu.
const ToolEntry kFontsTools[] = {{kjilib, "kjilib"}, {kjikey, "kjikey"}, {fntang, "fntang"},
                                 {fntfil, "fntfil"}, {fntkey, "fntkey"}, {fntlib, "fntlib"},
                                 {fntlst, "fntlst"}, {fntlook, "fntlook"}, {fntspc, "fntspc"},
                                 {nullptr, ""}};

}  // namespace pictra
