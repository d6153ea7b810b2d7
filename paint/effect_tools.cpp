// The effect brushes of the `_smoth` group (kSmoothTools) and the tools of
// `_atest` (kAtestTools): the anti-aliased disc and brush, and the quick
// ways out with an exit status. Every brush is a drawing tool of the
// stroke model (docs/strokes.md), painting one dab per pen sample through
// the pipeline the pad action prepared, with the mask mode and the
// operation each one names. docs/effects.md has the rules.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/startup.hpp"
#include "core/tool.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "paint/brushes.hpp"
#include "paint/disc.hpp"
#include "paint/effects.hpp"
#include "paint/lines_aa.hpp"
#include "paint/lines_pipeline.hpp"
#include "paint/mask.hpp"
#include "paint/pens.hpp"
#include "paint/pens_tools.hpp"
#include "paint/pipeline.hpp"
#include "paint/random.hpp"
#include "shapes/entry.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kStartDensityPercent = 50;

struct EffectState {
  // strset, smrset, watset: the drag buffer and the point it is laid at;
  // watset's pen position of the dab before.
  std::unique_ptr<MemoryImage> drag;
  Point drag_point;
  Point previous;
  // stpset2: the density as entered (0-100) and as kept (0-255).
  int density_percent = kStartDensityPercent;
  int density = stipple_density(kStartDensityPercent);
  // naird, nairb: the strength, the density disc and what it was built for.
  int strength = kStartStrength;
  std::unique_ptr<MemoryImage> spray;
  int spray_radius = -1;
  int spray_strength = -1;
  int spray_aspx = 0;
  int spray_aspy = 0;
  // aabrsh: the coverage each pixel reached in the present stroke.
  CoverageMemory coverage;
};

EffectState& effect_state(Context& ctx) { return ctx.get<EffectState>(); }

int radius_of(Context& ctx) { return drawing_tool(ctx).size - 1; }

int mask_mode(Context& ctx) { return current_mode_settings(ctx).mask_mode; }

// The picture's disc of radius r round `at` into the drag buffer, which is
// first cleared to `clear`; what lies off the picture keeps that colour.
// Masked pixels come without the mask bit and, while the mask is shown,
// without its tint: the buffer holds the picture's colours, so a smear
// never spreads the mask's display colour as paint.
void pick_up(Context& ctx, Point at, int r, std::uint32_t clear) {
  MemoryImage& buffer = *effect_state(ctx).drag;
  std::fill(buffer.pixels().begin(), buffer.pixels().end(), clear);
  Pixels& px = ctx.get<Pixels>();
  {
    SavedPipeline saved(px.pipeline());
    CopyEnds ends(px, *px.screen_image, buffer.image());
    px.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
    px.copy.mirror = false;
    disc_copy(px, DiscSource{at.x, at.y, r}, kDragCentre, kDragCentre);
  }
  const std::uint32_t tint = mask_tint(ctx);
  for (std::uint32_t& pixel : buffer.pixels()) {
    if ((pixel & PixelLayout::mask_bit) != 0) pixel ^= tint;
  }
}

// The drag buffer's disc laid centred on `at` with the mask mode and a
// step operation (its copy form).
void lay_drag(Context& ctx, int operation, Point at, int r) {
  Pixels& px = ctx.get<Pixels>();
  SavedPipeline saved(px.pipeline());
  CopyEnds ends(px, effect_state(ctx).drag->image(), *px.screen_image);
  px.pipeline().set_pipeline(mask_mode(ctx), operation);
  px.copy.mirror = false;
  disc_copy(px, DiscSource{kDragCentre, kDragCentre, r}, at.x, at.y);
}

// A disc of radius r at the pen through the mask mode and a custom
// operation (the form that suits the guides).
void custom_disc(Context& ctx, const PenSample& s, PixelOp plain, PixelOp guided) {
  Pixels& px = ctx.get<Pixels>();
  SavedPipeline saved(px.pipeline());
  Pipeline& pipe = px.pipeline();
  pipe.set_pipeline(mask_mode(ctx), op_code::kCustom,
                    CustomOperation{pipe.guides_installed() ? guided : plain, nullptr});
  fill_disc(px, s.x, s.y, radius_of(ctx));
}

// ---- Strokes ----

// Drag: the stroke's first dab picks up the disc under the pen; every
// later one moves the drag point a pixel toward the pen and lays the disc
// there, the picture stepping toward the colours picked up.
void strset_stroke(Context& ctx, const PenSample& s) {
  EffectState& st = effect_state(ctx);
  if (!st.drag) return;
  const Point pen{s.x, s.y};
  if (s.starts_stroke()) {
    pick_up(ctx, pen, radius_of(ctx), ctx.get<Pixels>().background_colour);
    st.drag_point = pen;
    return;
  }
  st.drag_point = drag_step(st.drag_point, pen);
  lay_drag(ctx, op_code::kStepToward, st.drag_point, radius_of(ctx));
}

// Smear: every dab picks up the disc at the drag point (the pen, at the
// stroke's start) and lays it a pixel further toward the pen, the picked-up
// colours stepping toward the picture there.
void smrset_stroke(Context& ctx, const PenSample& s) {
  EffectState& st = effect_state(ctx);
  if (!st.drag) return;
  const Point pen{s.x, s.y};
  if (s.starts_stroke()) st.drag_point = pen;
  pick_up(ctx, st.drag_point, radius_of(ctx), 0);
  st.drag_point = drag_step(st.drag_point, pen);
  lay_drag(ctx, op_code::kStepSource, st.drag_point, radius_of(ctx));
}

// Wet brush: from the second dab of a stroke on, the disc at the dab
// before is laid at the pen as the smear lays it; where the pen moved, a
// disc at the pen then steps toward the current colour.
void watset_stroke(Context& ctx, const PenSample& s) {
  EffectState& st = effect_state(ctx);
  if (!st.drag) return;
  const Point pen{s.x, s.y};
  if (!s.starts_stroke()) {
    pick_up(ctx, st.previous, radius_of(ctx), 0);
    lay_drag(ctx, op_code::kStepSource, pen, radius_of(ctx));
    if (!(pen == st.previous)) {
      Pixels& px = ctx.get<Pixels>();
      SavedPipeline saved(px.pipeline());
      px.pipeline().set_pipeline(mask_mode(ctx), op_code::kStepToward);
      fill_disc(px, pen.x, pen.y, radius_of(ctx));
    }
  }
  st.previous = pen;
}

void hntset_stroke(Context& ctx, const PenSample& s) { custom_disc(ctx, s, &hint_operation, &hint_operation_guided); }

void tntset_stroke(Context& ctx, const PenSample& s) { custom_disc(ctx, s, &tint_operation, &tint_operation_guided); }

int four_bytes(Context& ctx) {
  int sum = 0;
  for (int i = 0; i < 4; ++i) sum += random_byte(ctx);
  return sum;
}

// Stipple: size^3 pixels round the pen, each stepped toward the current
// colour; the x offset takes the first four random bytes, the y offset the
// next four.
void stpset_stroke(Context& ctx, const PenSample& s) {
  const int size = drawing_tool(ctx).size;
  Pixels& px = ctx.get<Pixels>();
  SavedPipeline saved(px.pipeline());
  px.pipeline().set_pipeline(mask_mode(ctx), op_code::kStepToward);
  for (int n = stipple_count(size); n > 0; --n) {
    const int dx = stipple_offset(four_bytes(ctx), size);
    const int dy = stipple_offset(four_bytes(ctx), size);
    px.put_pixel(s.x + dx, s.y + dy);
  }
}

// Density stipple: the points of the disc that reach their random byte,
// through the pipeline as the pad action prepared it.
void stpset2_stroke(Context& ctx, const PenSample& s) {
  const int density = effect_state(ctx).density;
  const int r = radius_of(ctx);
  Pixels& px = ctx.get<Pixels>();
  disc_visit(s.x, s.y, r, px.aspx, px.aspy, [&](int x, int y) {
    const int level = stipple_level(density, disc_distance2(x - s.x, y - s.y, px.aspx, px.aspy), r);
    if (stipple_paints(level, random_byte(ctx))) px.put_pixel(x, y);
  });
}

// Effect airbrush: the density disc of the strength, laid with the
// airbrush combination toward the current colour.
void nairb_stroke(Context& ctx, const PenSample& s) {
  EffectState& st = effect_state(ctx);
  if (!st.spray) return;
  Pixels& px = ctx.get<Pixels>();
  const int r = radius_of(ctx);
  if (st.spray_radius != r || st.spray_strength != st.strength || st.spray_aspx != px.aspx ||
      st.spray_aspy != px.aspy) {
    build_density_disc(std::span<std::uint32_t, kAirbrushPixels>(st.spray->pixels().data(), kAirbrushPixels), r,
                       px.aspx, px.aspy, st.strength);
    st.spray_radius = r;
    st.spray_strength = st.strength;
    st.spray_aspx = px.aspx;
    st.spray_aspy = px.aspy;
  }
  const AirbrushGeometry g = airbrush_geometry(r, px.aspx, px.aspy);
  SavedPipeline saved(px.pipeline());
  CopyEnds ends(px, st.spray->image(), *px.screen_image);
  px.pipeline().set_pipeline(mask_mode(ctx), op_code::kCustom);
  install_airbrush(px.pipeline());
  px.copy.mirror = false;
  disc_copy(px, DiscSource{g.centre_x, g.centre_y, g.r}, s.x, s.y);
}

// A filled disc with the anti-aliased pen's rim; the dabs of one stroke
// share a coverage memory, so their overlapping rims blend no further than
// the most any dab covers a pixel.
void aabrsh_stroke(Context& ctx, const PenSample& s) {
  EffectState& st = effect_state(ctx);
  if (s.starts_stroke()) st.coverage.reset();
  draw_aa_point(ctx.get<Pixels>(), s.x, s.y, radius_of(ctx), &st.coverage);
}

// ---- Choosing ----

const DrawingToolKind kTntset{"tntset", &tntset_stroke, 1, 20, PenCursor::kCircle, true};
const DrawingToolKind kSmrset{"smrset", &smrset_stroke, 1, 20, PenCursor::kCircle, false};
const DrawingToolKind kStrset{"strset", &strset_stroke, 1, 20, PenCursor::kCircle, false};
const DrawingToolKind kWatset{"watset", &watset_stroke, 1, 20, PenCursor::kCircle, false};
const DrawingToolKind kStpset{"stpset", &stpset_stroke, kStippleMinSize, kStippleMaxSize, PenCursor::kCross, true};
const DrawingToolKind kStpset2{"stpset2", &stpset2_stroke, 1, 30, PenCursor::kCircle, true};
const DrawingToolKind kHntset{"hntset", &hntset_stroke, 1, 20, PenCursor::kCircle, true};
const DrawingToolKind kNairb{"nairb", &nairb_stroke, 4, 20, PenCursor::kCircle, true};
const DrawingToolKind kAabrsh{"aabrsh", &aabrsh_stroke, 1, 30, PenCursor::kCircle, true};

// The drag buffer for the smear tools; false after "~mem" when there is
// no room for it.
bool have_drag_buffer(Context& ctx) {
  EffectState& st = effect_state(ctx);
  try {
    if (!st.drag) st.drag = std::make_unique<MemoryImage>(kDragBufferSize, kDragBufferSize);
  } catch (const std::bad_alloc&) {
    show_and_wait(ctx, {"~mem"});
    return false;
  }
  return true;
}

void choose_smear(Context& ctx, const DrawingToolKind& kind) {
  if (have_drag_buffer(ctx)) choose_drawing_tool(ctx, kind);
}

void tntset(Context& ctx) { choose_drawing_tool(ctx, kTntset); }
void smrset(Context& ctx) { choose_smear(ctx, kSmrset); }
void strset(Context& ctx) { choose_smear(ctx, kStrset); }
void watset(Context& ctx) { choose_smear(ctx, kWatset); }
void stpset(Context& ctx) { choose_drawing_tool(ctx, kStpset); }
void hntset(Context& ctx) { choose_drawing_tool(ctx, kHntset); }

void stpset2(Context& ctx) {
  EffectState& st = effect_state(ctx);
  st.density_percent = ask_number(ctx, "~smootha", st.density_percent, 0, 100);
  st.density = stipple_density(st.density_percent);
  clear_prompt(ctx);
  choose_drawing_tool(ctx, kStpset2);
}

void naird(Context& ctx) {
  EffectState& st = effect_state(ctx);
  st.strength = ask_number(ctx, "~smoothb", st.strength, kStrengthMin, kStrengthMax);
  clear_prompt(ctx);
}

void nairb(Context& ctx) {
  EffectState& st = effect_state(ctx);
  try {
    if (!st.spray) st.spray = std::make_unique<MemoryImage>(kAirbrushWidth, kAirbrushHeight);
  } catch (const std::bad_alloc&) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  st.spray_radius = -1;
  choose_drawing_tool(ctx, kNairb);
}

// The circle the artist drags, filled with the anti-aliased rim.
void aatest(Context& ctx) {
  const CircleFigure c = enter_circle(ctx);
  painting_preparation(ctx, current_mode_settings(ctx));
  draw_aa_point(ctx.get<Pixels>(), c.cx, c.cy, c.r, nullptr);
}

void aabrsh(Context& ctx) { choose_drawing_tool(ctx, kAabrsh); }

template <int Code>
void quit_with(Context& ctx) {
  shutdown(ctx, Code);
}

}  // namespace

const ToolEntry kSmoothTools[] = {
    {tntset, "tntset"}, {smrset, "smrset"},   {strset, "strset"}, {watset, "watset"}, {stpset, "stpset"},
    {stpset2, "stpset2"}, {hntset, "hntset"}, {nairb, "nairb"},   {naird, "naird"},   {nullptr, ""},
};

const ToolEntry kAtestTools[] = {
    {quit_with<3>, "crystl"}, {quit_with<4>, "app4"}, {quit_with<5>, "app5"}, {quit_with<6>, "app6"},
    {quit_with<7>, "app7"},   {aatest, "aatest"},     {aabrsh, "aabrsh"},     {nullptr, ""},
};

}  // namespace pictra
