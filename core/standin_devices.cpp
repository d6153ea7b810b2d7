// Stand-ins for the board, the colour state, the palette window, the
// status line, the fonts and the other subsystems not built yet (see
// core/standins.hpp). Start-up steps they serve say so in the trace.
#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"

namespace pictra {

namespace {
// The picture the board shows before its set-up is built: 512 x 400.
constexpr int kPictureWidth = 512;
constexpr int kPictureHeight = 400;
}  // namespace

void set_startup_colours(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  s.color = 15;
  s.tcol = 15;
  note_standin(ctx, "colour and test colour 15 in the settings record");
}

void board_start(Context& ctx) { note_standin(ctx, "frame memory as it is, 512 x 400 picture"); }
void board_release(Context&) {}
int picture_width(Context&) { return kPictureWidth; }
int picture_height(Context&) { return kPictureHeight; }
void reset_zoom(Context&) {}
void use_screen_as_target(Context&) {}
void mark_pen_position(Context&, bool) {}

void clear_picture(Context& ctx, std::int32_t colour) {
  platform::Board& board = *ctx.platform.board;
  for (int y = 0; y < kPictureHeight; ++y) {
    std::uint32_t* row = board.row(y);
    for (int x = 0; x < kPictureWidth; ++x) row[x] = static_cast<std::uint32_t>(colour);
  }
}

void read_settings(Context& ctx) { note_standin(ctx, "built-in defaults, DEFAULT.SET not read"); }

bool load_custom_cursor(Context& ctx) {
  note_standin(ctx, "custom cursor not loaded");
  return true;
}

bool load_default_font(Context& ctx, const std::string&) {
  note_standin(ctx, "default.bmp not read");
  return true;
}

bool build_palette_window(Context& ctx) {
  note_standin(ctx, "no palette window");
  return true;
}

void load_default_palette(Context& ctx) { note_standin(ctx, "no palette, no status colours"); }
void hide_palette_window(Context&) {}
void reset_palette_mode(Context&) {}
void palette_press(Context&, int) {}
void colour_run_load(Context&, int, int) {}
void show_script_mode(Context&) {}

void set_current_size(Context& ctx, int) { note_standin(ctx, "no status line to take the size"); }

void update_status_line(Context&) {}
void load_drawing_state(Context&) {}
void hide_mask_overlay(Context&) {}
void reset_mask_display(Context&) {}
void remove_rubber_band(Context&) {}
void remove_overlays(Context&) {}

}  // namespace pictra
