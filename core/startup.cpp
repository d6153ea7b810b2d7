#include "core/startup.hpp"

#include <algorithm>
#include <cctype>

#include "config/custom_cursor.hpp"
#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "core/base_tools.hpp"
#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "paint/mask.hpp"
#include "core/timing.hpp"
#include "display/board.hpp"
#include "display/pixels.hpp"
#include "image/buffers.hpp"
#include "image/store.hpp"
#include "input/cursor.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "outline/bitmap_font.hpp"
#include "ui/menu_display.hpp"
#include "ui/menu_hit.hpp"
#include "ui/menu_table.hpp"
#include "ui/messages.hpp"
#include "ui/prompt_box.hpp"
#include "paint/palette.hpp"

namespace pictra {

namespace {

constexpr std::size_t kMaxSystemDir = 38;  // with its closing backslash it fits 39

StartupState& state(Context& ctx) { return ctx.get<StartupState>(); }

void begin_step(Context& ctx, int number, const char* name) {
  state(ctx).trace.push_back(StartupStep{number, name, {}});
}

void print(Context& ctx, std::string_view text) { ctx.platform.console->write(text); }

bool iends_with(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(s[s.size() - tail.size() + i])) !=
        std::toupper(static_cast<unsigned char>(tail[i])))
      return false;
  }
  return true;
}

// A critical disk error during any file operation: say so, wait for a
// press and abort the running tool. The failed operation is not retried.
void disk_error(Context& ctx) {
  auto& s = state(ctx);
  if (s.in_disk_error) return;
  s.in_disk_error = true;
  struct Reset {
    StartupState& s;
    ~Reset() { s.in_disk_error = false; }
  } reset{s};
  show(ctx, {"^bDISK ERROR ON LOGGED DRIVE"});
  wait_press(ctx);
  escape(ctx);
}

}  // namespace

void install_disk_error_handler(Context& ctx) {
  ctx.platform.dos.set_critical_error_hook([&ctx] { disk_error(ctx); });
}

std::string system_file(Context& ctx, std::string_view name) {
  return state(ctx).system_dir + std::string(name);
}

void note_standin(Context& ctx, std::string what) {
  auto& trace = state(ctx).trace;
  if (!trace.empty() && state(ctx).starting) trace.back().standin = std::move(what);
}

std::string normalise_system_dir(std::string dir) {
  if (dir.size() == 1 && std::isalpha(static_cast<unsigned char>(dir[0]))) return dir + ":";
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') {
    // A host path written with slashes keeps to them.
    const bool host = dir.find('/') != std::string::npos && dir.find('\\') == std::string::npos;
    dir += host ? '/' : '\\';
  }
  return dir;
}

bool is_script_argument(std::string_view arg) { return arg.size() >= 5 && iends_with(arg, ".ANM"); }

bool forbidden_startup_tool(std::string_view name) {
  static constexpr std::string_view kForbidden[] = {
      "sym",    "cstdsk",  "olddsk", "colmix",  "calpen", "pknife", "pcustom", "oldpcst",
      "chalk",  "oldchlk", "stpset2", "dupbsh", "randtex", "oldtex", "dotile",  "fndtex"};
  return std::find(std::begin(kForbidden), std::end(kForbidden), name) != std::end(kForbidden);
}

void startup_failure(Context& ctx, const char* code, std::optional<std::string> detail) {
  if (auto text = message_text(ctx, code, detail.has_value())) print(ctx, *text);
  if (detail) print(ctx, " " + *detail + "\n");
  shutdown(ctx, 1);
}

void run_startup(Context& ctx) {
  auto& s = state(ctx);
  Settings& settings = ctx.get<Settings>();
  platform::TextScreen& screen = ctx.platform.screen;

  begin_step(ctx, 1, "start-up colours");
  set_startup_colours(ctx);

  begin_step(ctx, 2, "text screen in 80 x 25 colour text mode");
  screen.clear(7);
  screen.hide_cursor();

  // Every division whose divisor may be 0 goes through the division rule
  // of core/arith.hpp, so there is no handler to install.
  begin_step(ctx, 3, "division rule");

  begin_step(ctx, 4, "system directory");
  s.system_dir = normalise_system_dir(s.system_dir);

  begin_step(ctx, 5, "message table");
  if (!build_message_table(ctx)) shutdown(ctx, 1);

  begin_step(ctx, 6, "banner");
  print(ctx, std::string("\n\t\t\t\t    ") + "PICTRA/32" + std::string(25, ' ') +
                 "\n\t\t\t\t On the Targa 32\n");

  // A headless run has nobody to show the banner to.
  begin_step(ctx, 7, "banner pause");
  if (!ctx.options.headless) delay(ctx, 300);

  begin_step(ctx, 8, "board");
  if (board_startup(ctx) == -1) {
    if (auto text = message_text(ctx, "~framb12", false)) print(ctx, *text);
  }
  set_board_colour_defaults(ctx);

  begin_step(ctx, 9, "settings");
  read_settings(ctx);

  begin_step(ctx, 10, "tablet");
  tablet_start(ctx);

  begin_step(ctx, 11, "image memory pool");
  ImageStore& store = ctx.get<ImageStore>();
  if (!store.set_up()) startup_failure(ctx, "~init02");
  // While the pool is compacted the prompt box says so, then shows again
  // what it showed.
  store.on_compaction = [&ctx](bool begins) {
    if (begins) {
      save_prompt(ctx);
      show(ctx, {"~memor"});
    } else {
      restore_prompt(ctx);
    }
  };

  begin_step(ctx, 12, "break keys and disk-error handler");
  ctx.platform.break_keys->ignore();
  install_disk_error_handler(ctx);

  begin_step(ctx, 13, "custom cursor");
  if (settings.curs != 0 && !load_custom_cursor(ctx)) {
    if (auto text = message_text(ctx, "~init03", false)) print(ctx, *text);
  }

  begin_step(ctx, 14, "start-up size");
  s.remembered_size = settings.size;

  begin_step(ctx, 15, "start-up tool check");
  if (forbidden_startup_tool(settings.ctool)) {
    print(ctx, "\n" + settings.ctool + " ");
    if (auto text = message_text(ctx, "~brush01", false)) print(ctx, *text);
    settings.ctool = "brush";
  }

  begin_step(ctx, 16, "menu table");
  ToolRecord* tool = load_menu(ctx, settings.ctool);
  if (tool == nullptr) startup_failure(ctx, "~init04", settings.ctool);
  // The status line shows it when the text screen is drawn.
  ctx.get<LoopState>().current_tool = tool;

  begin_step(ctx, 17, "default bitmap font");
  const std::string font = system_file(ctx, kDefaultBitmapFont);
  if (load_bitmap_font(ctx, 1, font) != BitmapFontFault::kNone) startup_failure(ctx, "~init05", font);

  begin_step(ctx, 18, "palette window");
  if (!build_palette_window(ctx)) startup_failure(ctx, "~init06");

  begin_step(ctx, 19, "default palette and status colours");
  load_default_palette(ctx);

  begin_step(ctx, 20, "scratch image");
  ctx.get<ImageStore>().reserve_scratch_image();

  begin_step(ctx, 21, "start-up tool run");
  if (ToolRecord* current = current_tool(ctx)) current->handler(ctx);

  begin_step(ctx, 22, "text screen drawn");
  draw_screen(ctx);

  begin_step(ctx, 23, "start-up size made current");
  if (s.remembered_size != -1) set_current_size(ctx, s.remembered_size);

  begin_step(ctx, 24, "status-field tools");
  register_tools(ctx, kStatusTools);

  begin_step(ctx, 25, "start-up finished");
  s.starting = false;

  begin_step(ctx, 26, "prompt-box handler told (-1, -1)");
  call_prompt_handler(ctx, -1, -1);

  begin_step(ctx, 27, "image buffers");
  Buffers& buffers = ctx.get<Buffers>();
  for (int i = 0; i < settings.buffers; ++i) {
    const Image& screen = ctx.get<Pixels>().screen;
    if (buffers.make(screen.width, screen.height) == nullptr) break;
  }

  begin_step(ctx, 28, "main loop fresh start");
  ctx.get<LoopState>().fresh_start = true;

  begin_step(ctx, 29, "message table released");
  release_message_table(ctx);
}

void scan_command_line(Context& ctx) {
  const Settings& settings = ctx.get<Settings>();
  for (const std::string& arg : ctx.options.args) {
    if (!is_script_argument(arg)) continue;
    // A name with a drive or from the root (a backslash, or a slash on the
    // host) is taken as written; any other is in the data directory.
    const bool as_written =
        arg[0] == '\\' || arg[0] == '/' || (arg.size() >= 2 && arg[1] == ':');
    const std::string name = as_written ? arg : settings.files + arg;
    platform::File file = ctx.platform.dos.open(name, platform::OpenMode::kRead);
    if (file) {
      start_playback(ctx, std::move(file), name);
      show(ctx, {"~animh"});
    } else if (ctx.options.headless) {
      // A headless run exists to play its script: without it the picture
      // it writes would be wrong, so the run fails.
      ctx.platform.console->write_error("pictra: the script " + name + " cannot be opened\n");
      shutdown(ctx, 1);
    } else {
      show(ctx, {"~animf"});
    }
  }
}

void program_entry(Context& ctx) {
  auto& s = state(ctx);
  // The start-up beeps greet someone at the machine; a headless run has
  // nobody there.
  if (!ctx.options.headless) beep(ctx, 1000);
  if (ctx.options.sys_dir_given) {
    s.system_dir = ctx.options.sys_dir;
  } else if (auto dir = ctx.platform.env.get("OKUSYS")) {
    // The directory and its closing backslash must fit 39 characters; a
    // longer one would name the wrong place.
    if (dir->size() > kMaxSystemDir) {
      print(ctx, "OKUSYS names a system directory longer than 38 characters: " + *dir + "\n");
      shutdown(ctx, 1);
    }
    s.system_dir = *dir;
  }
  run_startup(ctx);
  if (!ctx.options.headless) beep(ctx, 1000);
  start_time_limit(ctx);
  scan_command_line(ctx);
  main_loop(ctx);
}

void shutdown(Context& ctx, int code) {
  auto& s = state(ctx);
  if (s.shutting_down) throw ProgramExit{code};
  s.shutting_down = true;
  // Nothing may abort the way out.
  ctx.get<RecoveryState>().escaping = true;
  if (!s.starting) {
    tablet_close(ctx);
    board_unzoom(ctx);
    remove_menu_cursor(ctx);
    remove_pen_cursor(ctx);
    hide_palette_window(ctx);
    hide_mask_overlay(ctx);
    remove_overlays(ctx);
    AbortHooks hooks = ctx.get<RecoveryState>().hooks;
    ctx.get<RecoveryState>().hooks = AbortHooks{};
    if (hooks.restore_tool) hooks.restore_tool(ctx);
    if (hooks.restore_general) hooks.restore_general(ctx);
    if (hooks.restore_device) hooks.restore_device(ctx);
  }
  throw ProgramExit{code};
}

void finish_shutdown(Context& ctx) {
  platform::TextScreen& screen = ctx.platform.screen;
  screen.set_cursor(0, 0);
  print(ctx, "\n");
  for (int col = 0; col < platform::TextScreen::kCols; ++col) screen.put(col, 0, ' ', 7);
  if (ctx.has<ImageStore>()) {
    // The images still held go with the context; the status line is not
    // to show the memory they give back on a screen the program has left.
    ctx.get<ImageStore>().on_free_changed = nullptr;
    // The palette image goes before the expanded memory it may lie in:
    // what runs after the program (a test looking at the status line)
    // then draws into no window.
    if (ctx.has<PaletteState>()) release_palette_window(ctx);
    ctx.get<ImageStore>().shut_down();
  }
  screen.set_cursor_shape(6, 7);
  if (ctx.has<BoardState>()) board_release(ctx);
  ctx.platform.dos.set_critical_error_hook(nullptr);
  ctx.platform.break_keys->restore();
}

}  // namespace pictra
