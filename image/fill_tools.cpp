// The fill tools of the `_fills` group and the fading copy of `_moves`:
// flood fills from the pen, the whole-picture fill, colour replacement in
// a box, the gradients from the colour run and the dither switch.
//
// The flood-fill tools write "*ftg %d " with the repeat flag after their
// tool line while recording; playback reads it back (a missing word or
// number is a script error). Their presses are tool input ("*phit").
#include "image/fill_tools.hpp"

#include <cstdlib>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/board.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/fill.hpp"
#include "image/store.hpp"
#include "image/tga_io.hpp"
#include "paint/colour.hpp"
#include "paint/colour_tools.hpp"
#include "paint/mask.hpp"
#include "paint/palette.hpp"
#include "paint/pipeline.hpp"
#include "paint/random.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr std::uint32_t kMaskBit = PixelLayout::mask_bit;

void escape_check(Context& ctx) {
  if (esc_pressed(ctx)) escape(ctx);
}

// The "*ftg" tag: written while recording, read in playback (the flag it
// carries returned; the value held otherwise).
int fill_tag(Context& ctx, int repeat) {
  const int mode = script_mode(ctx);
  if (mode == kRecording) {
    record_printf(ctx, "*ftg %d ", repeat);
  } else if (mode == kPlayback) {
    escape_check(ctx);
    if (next_tag(ctx) != "*ftg") script_error(ctx);
    return read_tag_int(ctx) != 0 ? 1 : 0;
  }
  return repeat;
}

FloodFill fill_settings(const ModeSettings& m, FillKind kind) {
  FloodFill f;
  f.kind = kind;
  f.mask_mode = m.mask_mode;
  f.mask_reference = m.mask_reference;
  f.tolerance = std::clamp(m.depth, 0, 255);
  return f;
}

void run_fill(Context& ctx, FloodFill& f, Point at) {
  f.per_seed = [&ctx] { escape_check(ctx); };
  if (flood_fill(ctx.get<Pixels>(), f, at.x, at.y) == FillEnd::kNoMemory) show_and_wait(ctx, {"~mem"});
}

// The fill of finset (kind 1) and ftoset (kind 0) from the pixel at `at`.
void fill_from(Context& ctx, Point at, FillKind kind) {
  const ModeSettings m = current_mode_settings(ctx);
  Pixels& px = ctx.get<Pixels>();
  px.target = px.screen_image;
  FloodFill f = fill_settings(m, kind);
  const std::uint32_t seed = px.get_pixel(at.x, at.y);
  if (seed == m.current_colour) return;
  if (m.mask_mode == mode::kStencil && (seed & kMaskBit) != 0) return;
  if (!fill_mask_passes(f, seed)) return;
  f.seed = seed;
  f.fill_colour = m.current_colour;
  ModeSettings normal = m;
  normal.draw_mode = mode::kNormal;
  painting_preparation(ctx, normal);
  run_fill(ctx, f, at);
}

void mask_fill_from(Context& ctx, Point at) {
  const ModeSettings m = current_mode_settings(ctx);
  Pixels& px = ctx.get<Pixels>();
  px.target = px.screen_image;
  FloodFill f = fill_settings(m, FillKind::kUnmasked);
  const std::uint32_t seed = px.get_pixel(at.x, at.y);
  if ((seed & kMaskBit) != 0 || !fill_mask_passes(f, seed)) return;
  f.seed = seed;
  // The mask bit, with the colour of a shown mask: the mask's own tint.
  const std::uint32_t colour = mask_tint(ctx);
  Pipeline& pipeline = px.pipeline();
  pipeline.set_pipeline(mode::kMaskNone, mode::kComplement);
  pipeline.set_write_colour(colour);
  run_fill(ctx, f, at);
}

// One press in the picture for ftoset and ftomsk; the prompt lines and
// the rest are passed over.
Point pad_press(Context& ctx) {
  for (;;) {
    entry::message(ctx, {"~fillsg"});
    if (entry::press(ctx) == entry::kPad) return entry::press_point(ctx);
  }
}

// The painter of the gradients: the current modes, the ramp's colour as
// the write colour of each pixel.
GradientSink gradient_sink(Context& ctx) {
  painting_preparation(ctx, current_mode_settings(ctx));
  Pixels& px = ctx.get<Pixels>();
  GradientSink sink;
  sink.plot = [&px](int x, int y, std::uint32_t colour) {
    px.pipeline().set_write_colour(colour);
    px.put_pixel(x, y);
  };
  sink.check = [&ctx] { escape_check(ctx); };
  return sink;
}

}  // namespace

void finset(Context& ctx) {
  FillState& fs = ctx.get<FillState>();
  fs.repeat = fill_tag(ctx, fs.repeat);
  for (;;) {
    entry::message(ctx, {fs.repeat != 0 ? "~fillsi" : "~fillsh"});
    const int region = entry::press(ctx);
    if (region == entry::kPrompt) {
      const int line = entry::press_line(ctx);
      if (line == 0 || line == 1) fs.repeat ^= 1;
      if (line > 2) break;
      continue;
    }
    if (region != entry::kPad) continue;
    fill_from(ctx, entry::press_point(ctx), FillKind::kSeedColour);
    feedback(ctx);
    if (fs.repeat == 0) break;
  }
  entry::done(ctx);
}

void ftoset(Context& ctx) {
  FillState& fs = ctx.get<FillState>();
  fill_tag(ctx, fs.repeat);
  const Point at = pad_press(ctx);
  fill_from(ctx, at, FillKind::kToColour);
  feedback(ctx);
  entry::done(ctx);
}

void ftomsk(Context& ctx) {
  FillState& fs = ctx.get<FillState>();
  fill_tag(ctx, fs.repeat);
  const Point at = pad_press(ctx);
  mask_fill_from(ctx, at);
  feedback(ctx);
  entry::done(ctx);
}

void fldscr(Context& ctx) {
  const std::uint32_t colour = pick_colour(ctx, "~fillsa");
  if (!ask(ctx, "~fillsj")) return;
  // The pick showed the palette window; cleared under it, the picture
  // would come back there when it is hidden (a played pick never shows it).
  hide_palette_window(ctx);
  clear_screen(ctx, colour);
}

namespace {

struct ChangeMatch {
  std::uint32_t from = 0;
  std::uint32_t test_colour = 0;
  int mask_mode = mode::kMaskNone;
  int tolerance = 0;
  int depth = 0;
  bool near = false;
};

bool change_matches(const PipelineParams& p, std::uint32_t d) {
  const ChangeMatch& m = *static_cast<const ChangeMatch*>(p.custom_data);
  if ((d & kMaskBit) != 0) {
    if (m.mask_mode == mode::kStencil) return false;
    d &= ~kMaskBit;
  }
  const int distance = colour_distance(d, m.test_colour);
  const bool near_test = d == m.test_colour || distance <= m.tolerance;
  if (m.mask_mode == mode::kProtect && near_test) return false;
  if (m.mask_mode == mode::kWrite && !near_test) return false;
  if (m.near) return colour_distance(d, m.from) <= m.depth;
  return d == (m.from & ~kMaskBit);
}

}  // namespace

void change_colour(Context& ctx) {
  const std::uint32_t from = pick_colour(ctx, "~fillsb");
  const std::uint32_t to = pick_colour(ctx, "~fillsc");
  entry::message(ctx, {"~change"});
  const BoxFigure box = enter_box(ctx);
  entry::message(ctx, {"~chgopt"});
  const bool near = entry::press(ctx) == entry::kPrompt;
  const ModeSettings m = current_mode_settings(ctx);
  ChangeMatch match;
  match.from = from;
  match.test_colour = ctx.get<ColourState>().test;
  match.mask_mode = m.mask_mode;
  match.tolerance = std::clamp(m.depth, 0, 255);
  match.depth = match.tolerance;
  match.near = near;
  show_unless_playback(ctx, {"~maskf"});
  Pixels& px = ctx.get<Pixels>();
  px.target = px.screen_image;
  Pipeline& pipeline = px.pipeline();
  pipeline.set_custom_data(&match);
  pipeline.set_pipeline(test_code::kCustom, op_code::kStore, {}, change_matches);
  pipeline.set_write_colour(to);
  px.fill_rectangle(box.x1, box.y1, box.x2, box.y2);
  // The match lives on this stack frame only.
  pipeline.set_pipeline(m.mask_mode, m.draw_mode);
  pipeline.set_custom_data(nullptr);
  clear_prompt(ctx);
  feedback(ctx);
}

void remove_colour(Context& ctx) {
  const std::uint32_t colour = pick_colour(ctx, "~fillsk");
  const BoxFigure box = enter_box(ctx);
  Pixels& px = ctx.get<Pixels>();
  px.target = px.screen_image;
  Pipeline& pipeline = px.pipeline();
  pipeline.set_pipeline(test_code::kEqual, op_code::kStore);
  pipeline.set_reference_colour(colour);
  pipeline.set_write_colour(px.background_colour);
  px.fill_rectangle(box.x1, box.y1, box.x2, box.y2);
  feedback(ctx);
}

void dgrads(Context& ctx) {
  const BoxFigure box = enter_box(ctx);
  const LineFigure line = enter_line(ctx, "~dgrada");
  const entry::Aspect a = entry::aspect(ctx);
  DirectionalGradient g{box.x1, box.y1, box.x2, box.y2, line.x1, line.y1, line.x2, line.y2, a.x, a.y};
  Ramp ramp = context_ramp(ctx);
  paint_directional(g, ramp, gradient_sink(ctx));
  feedback(ctx);
}

void rgrads(Context& ctx) {
  const CircleFigure c = enter_circle(ctx);
  const entry::Aspect a = entry::aspect(ctx);
  Ramp ramp = context_ramp(ctx);
  paint_concentric(c.cx, c.cy, aspect_x(c.r, a.x, a.y), c.r, ramp, gradient_sink(ctx));
  feedback(ctx);
}

void egrads(Context& ctx) {
  const EllipseFigure e = enter_ellipse_by_axes(ctx);
  const entry::Aspect a = entry::aspect(ctx);
  Ramp ramp = context_ramp(ctx);
  paint_concentric(e.cx, e.cy, aspect_x(e.r, a.x, a.y), std::abs(e.ay - e.cy), ramp, gradient_sink(ctx));
  feedback(ctx);
}

void lrgrad(Context& ctx) {
  const BoxFigure box = enter_box(ctx);
  Point centre;
  for (;;) {
    entry::message(ctx, {"~rgrada"});
    if (entry::press(ctx) == entry::kPad) {
      centre = entry::press_point(ctx);
      break;
    }
  }
  entry::done(ctx);
  const entry::Aspect a = entry::aspect(ctx);
  RadialGradient g{box.x1, box.y1, box.x2, box.y2, centre.x, centre.y, a.x, a.y};
  Ramp ramp = context_ramp(ctx);
  paint_radial(g, ramp, gradient_sink(ctx));
  feedback(ctx);
}

void dithgd(Context& ctx) {
  FillState& fs = ctx.get<FillState>();
  for (;;) {
    entry::message(ctx, {fs.dither ? "~fillse" : "~fillsf"});
    if (entry::press(ctx) != entry::kPrompt) break;
    fs.dither = !fs.dither;
  }
  entry::done(ctx);
}

namespace {

// The frame around the saved area, drawn by exclusive-or; taken off when
// the tool ends or is left by an escape.
class Frame {
 public:
  Frame(Context& ctx, const BoxFigure& box) : ctx_(ctx) {
    std::vector<Point> points;
    add_rectangle(points, box.x1, box.y1, box.x2, box.y2);
    band_.show(ctx_, std::move(points), kBandWhite);
  }
  ~Frame() { band_.erase(ctx_); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  void erase() { band_.erase(ctx_); }

 private:
  Context& ctx_;
  RubberBand band_;
};

}  // namespace

void fadecpy(Context& ctx) {
  const BoxFigure box = enter_box(ctx);
  Pixels& px = ctx.get<Pixels>();
  px.target = px.screen_image;
  ImageHandle saved = ctx.get<ImageStore>().make(box.width(), box.height());
  if (!saved) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  {
    std::vector<std::uint32_t> row(static_cast<std::size_t>(box.width()), px.background_colour);
    for (int y = 0; y < box.height(); ++y) tga::put_span(*saved, 0, y, box.width(), row.data());
    for (int y = 0; y < box.height(); ++y) {
      tga::get_span(px.screen, box.x1, box.y1 + y, box.width(), row.data());
      tga::put_span(*saved, 0, y, box.width(), row.data());
    }
  }
  Frame frame(ctx, box);
  entry::message(ctx, {"~fadir"});
  const LineFigure line = enter_line(ctx, "~fadia");
  const BoxFigure at = enter_box_move(ctx, box.width(), box.height(), "~copy");
  // The frame comes off before the copy lands, so no exclusive-or of it
  // is left in the copied pixels.
  frame.erase();
  const ModeSettings m = current_mode_settings(ctx);
  copy_preparation(ctx, m);
  const entry::Aspect a = entry::aspect(ctx);
  FadeCopy fade;
  fade.x0 = at.x1;
  fade.y0 = at.y1;
  fade.mask_mode = m.mask_mode;
  fade.ax = line.x1;
  fade.ay = line.y1;
  fade.bx = line.x2;
  fade.by = line.y2;
  fade.aspx = a.x;
  fade.aspy = a.y;
  fade.move_mode = m.move_mode;
  fade.transparency = m.transparency;
  fade.background = px.background_colour;
  fade_copy_rows(px, *saved, fade, ctx.get<FillState>().dither, ctx.get<RandomState>().state,
                 [&ctx] { escape_check(ctx); });
  copy_preparation(ctx, m);
  entry::done(ctx);
  feedback(ctx);
}

const ToolEntry kFillsTools[] = {
    {finset, "finset"}, {ftoset, "ftoset"}, {ftomsk, "ftomsk"}, {fldscr, "fldscr"},
    {change_colour, "change"}, {remove_colour, "remove"}, {dgrads, "dgrads"}, {egrads, "egrads"},
    {rgrads, "rgrads"}, {lrgrad, "lrgrad"}, {dithgd, "dithgd"}, {nullptr, ""},
};

}  // namespace pictra
