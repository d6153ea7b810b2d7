/*
 * Ties the colour run held in the context to the palette strip, the pen, scripts and files. During
 * an edit, presses change the context's run directly and the strip is redrawn; at the end the
 * outcome is compared with a copy from the start and recorded. In playback the edit is read from
 * the script's tags instead. Lookups go through ensure_colour_run, which fills an empty run first.
 * A file is loaded the same way whether a tool or a played edit asks for it.
 */
#include "paint/colour_run_tools.hpp"

#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "input/pen.hpp"
#include "paint/colour.hpp"
#include "paint/palette.hpp"
#include "platform/dos.hpp"
#include "ui/dialogue_keys.hpp"
#include "ui/file_selector.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// The strip's mark shows while the run is edited, however the edit ends.
class RunMark {
 public:
  explicit RunMark(Context& ctx) : ctx_(ctx) {
    ctx_.get<PaletteState>().run_marked = true;
    draw_run_strip(ctx_);
  }
  // Runs at the end of the block in palgrd, so the strip is unmarked before the edit is recorded.
  ~RunMark() {
    ctx_.get<PaletteState>().run_marked = false;
    draw_run_strip(ctx_);
  }
  RunMark(const RunMark&) = delete;
  RunMark& operator=(const RunMark&) = delete;

 private:
  Context& ctx_;
};

// get_pixel reads from the current target, so the screen image takes its place for the read and
// the old target is put back.
std::uint32_t screen_pixel(Context& ctx, int x, int y) {
  Pixels& pixels = ctx.get<Pixels>();
  Image* const target = pixels.target;
  pixels.target = pixels.screen_image;
  const std::uint32_t colour = pixels.get_pixel(x, y);
  pixels.target = target;
  return colour;
}

// Unlike the run's own equality, this passes over the insertion point and the unused slots: moving
// the point alone is no change.
bool same_colours(const ColourRun& a, const ColourRun& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count; ++i) {
    if (a.slots[static_cast<std::size_t>(i)] != b.slots[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

void played_edit(Context& ctx) {
  ColourRun& run = ctx.get<ColourRun>();
  for (;;) {
    if (esc_pressed(ctx)) escape(ctx);
    const std::string tag = next_tag(ctx);
    if (tag == "*phit") {
      for (int i = 0; i < 7; ++i) read_tag_int(ctx);
      continue;
    }
    if (tag == "*lcrun") {
      const int a = read_tag_int(ctx);
      const int b = read_tag_int(ctx);
      colour_run_load(ctx, a, b);
      return;
    }
    if (tag == "*cs") {
      // The editor may leave fewer than two colours, and records what it
      // leaves; more than the slots hold is an error.
      const int n = read_tag_int(ctx);
      if (n < 0 || n > kRunSlots) script_error(ctx);
      // Filled apart from the context's run, which is replaced only once all n colours have been
      // read.
      ColourRun played;
      played.count = n;
      for (int i = 0; i < n; ++i) played.slots[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(read_tag_colour(ctx));
      played.insertion = std::min(n + 1, kRunSlots);
      run = played;
      return;
    }
    if (tag == "*lstcrun") {
      // An unchanged edit keeps the run as it is; an empty one becomes the current colour twice,
      // so a lookup at any place gives that colour.
      if (run.count == 0) {
        const std::uint32_t current = ctx.get<ColourState>().current;
        run = ColourRun{};
        run.count = 2;
        run.slots[0] = current;
        run.slots[1] = current;
        run.insertion = 3;
      }
      return;
    }
    script_error(ctx);
  }
}

// Only the outcome counts: a colour put in and taken out again is recorded as *lstcrun.
void record_edit(Context& ctx, const ColourRun& before, const ColourRun& run) {
  if (script_mode(ctx) != kRecording) return;
  if (same_colours(before, run)) {
    record(ctx, "\n*lstcrun");
    return;
  }
  record_printf(ctx, "\n*cs %d ", run.count);
  for (int i = 0; i < run.count; ++i) record_colour(ctx, static_cast<std::int32_t>(run.slots[static_cast<std::size_t>(i)]));
}

void load_run_file(Context& ctx) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "CRF", "~ncolb");
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    show_and_wait(ctx, {"~open", path});
    return;
  }
  std::vector<std::uint8_t> bytes(kCrfBytes);
  // Cut to the length the read reports, so decode_crf sees a short file as short.
  bytes.resize(file.read(bytes.data(), bytes.size()));
  const CrfResult result = decode_crf(bytes);
  if (result.fault != CrfFault::kNone) {
    show_and_wait(ctx, {"~crunrd", path});
    return;
  }
  ctx.get<ColourRun>() = result.run;
  draw_run_strip(ctx);
  show_palette_window(ctx);
  feedback(ctx);
}

}  // namespace

ColourRun& ensure_colour_run(Context& ctx) {
  ColourRun& run = ctx.get<ColourRun>();
  if (run.count == 0) {
    const ColourState& colours = ctx.get<ColourState>();
    // Kept in the context, so later changes of the current or background colour do not alter the
    // run while it holds colours.
    run = default_colour_run(colours.current, colours.background);
    draw_run_strip(ctx);
  }
  return run;
}

std::uint32_t colour_run_at(Context& ctx, int a, int b) { return run_colour_at(ensure_colour_run(ctx).colours(), a, b); }

std::uint32_t colour_run_at_pressure(Context& ctx, int pressure) {
  return run_colour_at_pressure(ensure_colour_run(ctx).colours(), pressure);
}

void palgrd(Context& ctx) {
  if (script_mode(ctx) == kPlayback) {
    played_edit(ctx);
    draw_run_strip(ctx);
    return;
  }
  ColourRun& run = ctx.get<ColourRun>();
  const ColourRun before = run;
  show(ctx, {"~colrunb"});
  show_palette_window(ctx);
  {
    RunMark mark(ctx);
    const PaletteRect& strip = palette_areas()[palette_area::kRunStrip];
    PenEvent& pen = pen_event(ctx);
    wait_release(ctx);
    for (;;) {
      int region = wait_press(ctx);
      // Ctrl-A makes every wait give up at once; so does the edit, keeping
      // what it has made.
      if (ctx.get<ScriptState>().break_flag) break;
      if (region != 7) region = hit_test(ctx);
      if (region == 7) break;
      if (region == kPaletteRegion && pen.item == palette_area::kRunOk) break;
      // Must come before the general palette case, which would insert the strip's own pixel
      // instead of editing the cell.
      if (region == kPaletteRegion && pen.item == palette_area::kRunStrip) {
        const PalettePlace at = palette_position(ctx, pen.x, pen.y);
        // The offset starts one column inside the strip's left edge: with strip.left = 10, x = 11
        // is offset 0, cell 1.
        press_run_cell(run, run_strip_cell(at.x - strip.left - 1, strip.width()));
        draw_run_strip(ctx);
      } else if (region == kPadArea || region == kPaletteRegion) {
        insert_run_colour(run, screen_pixel(ctx, pen.x, pen.y));
        draw_run_strip(ctx);
      }
      wait_release(ctx);
    }
  }
  record_edit(ctx, before, run);
  clear_prompt(ctx);
  wait_release(ctx);
}

void lcrun(Context& ctx) { load_run_file(ctx); }

void svcrun(Context& ctx) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "CRF", "~ncold");
  platform::SaveFile out(ctx.platform.dos, path);
  if (!out) {
    show_and_wait(ctx, {"~open", path});
    return;
  }
  const auto bytes = encode_crf(ctx.get<ColourRun>());
  // The commit is tried only after a successful write, and feedback follows only when both
  // succeed.
  if (!out.file().write(bytes.data(), bytes.size()) || !out.commit()) {
    show_and_wait(ctx, {"~write", path});
    return;
  }
  feedback(ctx);
}

// played_edit has already read the two numbers from the script; they are not used here.
void colour_run_load(Context& ctx, int, int) { load_run_file(ctx); }

}  // namespace pictra
