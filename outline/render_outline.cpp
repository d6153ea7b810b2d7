// The renderers of one outline and of an outline list: they read the look
// settings and the current colours, set the pipeline for each pass and call
// the kernels of render.cpp.
#include <algorithm>
#include <optional>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/buffers.hpp"
#include "image/store.hpp"
#include "outline/render.hpp"
#include "paint/colour.hpp"
#include "paint/pens.hpp"
#include "paint/pipeline.hpp"
#include "paint/textures.hpp"
#include "platform/platform.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

void print_diagnostic(Context& ctx, const char* text) { ctx.platform.console->write(text); }

// Puts the pipeline's codes, colour and weights back after a pass.
class PipelineKeeper {
 public:
  // Reads the requested codes and the weights before a pass changes them, so it must be
  // constructed ahead of the first set_pipeline of that pass. It holds a reference, so the
  // pipeline must outlive the keeper.
  explicit PipelineKeeper(Pipeline& p)
      : p_(p),
        test_(p.requested_test()),
        op_(p.requested_operation()),
        colour_(p.params().write_colour),
        numerator_(p.params().numerator),
        denominator_(p.params().denominator) {}
  ~PipelineKeeper() {
    p_.set_pipeline(test_, op_);
    p_.set_write_colour(colour_);
    p_.set_transparency_denominator(denominator_);
    p_.set_transparency_numerator(numerator_);
  }
  // Not copyable: a second keeper holding the same values would put them back again at its own
  // end, possibly in the middle of a later pass.
  PipelineKeeper(const PipelineKeeper&) = delete;
  PipelineKeeper& operator=(const PipelineKeeper&) = delete;

 private:
  Pipeline& p_;
  int test_, op_;
  std::uint32_t colour_;
  int numerator_, denominator_;
};

// What differs between the shadow and the main pass; everything else, such as the interior mode
// and the aliasing, is read from the shared look while drawing. The defaults give a stored,
// stroked pass at no offset.
struct Pass {
  int operation = op_code::kStore;
  std::uint32_t interior_colour = 0;
  std::uint32_t outline_colour = 0;
  bool stroke = true;
  bool flat = false;  // the shadow: no texture or buffer reads
  int dx = 0;
  int dy = 0;
};

// The stroke of every contour (open ones stay open) with the pass's colour.
void draw_stroke(Context& ctx, const PolygonHeader& header, const Pass& pass) {
  const PolyLook& look = ctx.get<OutlineRenderState>().look;
  if (look.outline_mode == outline_mode::kOff || !pass.stroke) return;
  Pixels& pixels = ctx.get<Pixels>();
  Pipeline& pipeline = pixels.pipeline();
  const int test = pipeline.requested_test();
  // The line tool is left out of smoothing because its pen stamp does the drawing, not the
  // weighted pixels below.
  const bool smooth = look.aliasing != 0 && look.outline_mode != outline_mode::kLineTool;
  PenToolState& pen = pen_tool_state(ctx);
  const StrokeFn stamp = look.outline_mode == outline_mode::kLineTool ? pen.stamp : nullptr;
  // In line tool mode without a stamp there is nothing to draw with, so the stroke is left out
  // rather than drawn as a plain line.
  if (look.outline_mode == outline_mode::kLineTool && stamp == nullptr) return;
  if (smooth) {
    pipeline.set_pipeline(test, op_code::kTransparent);
    // Edge coverage is counted in parts of 128, so the weights can go in as numerators unchanged.
    pipeline.set_transparency_denominator(128);
  } else {
    pipeline.set_pipeline(test, op_code::kStore);
  }
  pipeline.set_write_colour(pass.outline_colour);
  const auto weighted = [&](int x, int y, int weight) {
    // A neighbour with no share is left alone; coverage 0 or 128 in the three-pixel stroke gives
    // one such neighbour.
    if (weight <= 0) return;
    pipeline.set_transparency_numerator(weight);
    pixels.put_pixel(x, y);
  };
  bool joined = false;
  const auto plot = [&](const WalkStep& s) {
    if (stamp != nullptr) {
      pipeline.set_pipeline(test, op_code::kStore);
      pipeline.set_write_colour(pass.outline_colour);
      // The fourth value is true for the first sample of a contour only; joined is cleared before
      // each contour so that strokes of separate contours don't run together.
      stamp(ctx, PenSample{s.x, s.y, 31, !joined, false});
      joined = true;
      return;
    }
    if (!smooth) {
      pixels.put_pixel(s.x, s.y);
      return;
    }
    // The neighbour across the minor axis on the left of travel, and on
    // its right.
    const int lx = s.x_major ? 0 : -s.sy;
    // With y growing upward, travel to the right (x major, sx = 1) has its left neighbour at (0,
    // +1), and travel upward (sy = 1) has it at (-1, 0). The right neighbour is the same offset
    // negated.
    const int ly = s.x_major ? s.sx : 0;
    if (look.outline_mode == outline_mode::kThin) {
      const ThinWeights w = thin_weights(s.coverage);
      weighted(s.x, s.y, w.pixel);
      // More than half the pixel right of the line: the line runs left of
      // the centre, and the neighbour there takes the rest.
      if (!s.double_step) {
        // Coverage 96 sends the rest to the left neighbour and 32 to the right one; exactly 64
        // counts as right. A double step writes its own pixel only.
        if (s.coverage > 64) {
          weighted(s.x + lx, s.y + ly, w.neighbour);
        } else {
          weighted(s.x - lx, s.y - ly, w.neighbour);
        }
      }
    } else {
      // Three pixels across share 256 parts, two full pixels' worth: coverage 96 gives 96 on the
      // left, 128 in the middle and 32 on the right.
      weighted(s.x + lx, s.y + ly, s.coverage);
      weighted(s.x, s.y, 128);
      weighted(s.x - lx, s.y - ly, 128 - s.coverage);
    }
  };
  for (const Contour* c = header.first; c != nullptr; c = c->next) {
    std::vector<SubPoint> pts;
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      pts.push_back(place_point(header, p->x, p->y, pass.dx, pass.dy));
    }
    // Made anew for each contour, so the incoming direction of one contour's last edge never
    // reaches the next contour.
    WalkOptions options;
    options.anti_alias = smooth;
    options.diagnostic = [&ctx](const char* text) { print_diagnostic(ctx, text); };
    const auto moves = [&](std::size_t k) {
      // An edge counts only if its ends fall in different pixels. Callers must keep k + 1 below
      // the number of points.
      return pixel_of(pts[k].x) != pixel_of(pts[k + 1].x) || pixel_of(pts[k].y) != pixel_of(pts[k + 1].y);
    };
    // A closed contour's first pixel is the corner with its last edge.
    const bool closed = pts.size() > 2 && pts.front() == pts.back();
    if (closed) {
      // Searches backward for the last edge that leaves its pixel and makes it the incoming edge
      // of the first one. For points A, B, C, A the search starts at k = 2, the edge from C to A,
      // and goes on to B to C if that one stays within a pixel.
      for (std::size_t k = pts.size() - 1; k-- > 0;) {
        if (!moves(k)) continue;
        options.has_incoming = true;
        options.incoming = {pts[k + 1].x - pts[k].x, pts[k + 1].y - pts[k].y};
        break;
      }
    }
    joined = false;
    bool walked = false;
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
      // Skipped edges leave options.incoming untouched, so the next walked edge joins to the last
      // one that really moved.
      if (!moves(k)) continue;
      // The last edge's end pixel is its own unless the contour closes on
      // its first pixel or more edges follow.
      bool more = false;
      // Looks ahead for an edge that will be walked; trailing edges within one pixel don't count,
      // or the final pixel of an open contour would be lost.
      for (std::size_t j = k + 1; j + 1 < pts.size() && !more; ++j) more = moves(j);
      // The shared corner pixel is left to the following edge. Written by both, it would be
      // blended twice in a smooth stroke and come out too strong.
      options.skip_last = more || closed;
      walk_edge(pts[k], pts[k + 1], options, plot);
      options.has_incoming = true;
      options.incoming = {pts[k + 1].x - pts[k].x, pts[k + 1].y - pts[k].y};
      walked = true;
    }
    // Reached when no edge left its pixel, including a contour of a single point; an empty contour
    // draws nothing.
    if (!walked && !pts.empty()) {
      // A contour within one pixel is that pixel.
      WalkStep s;
      s.x = pixel_of(pts[0].x);
      s.y = pixel_of(pts[0].y);
      s.coverage = 64;
      plot(s);
    }
  }
}

void capture(Context& ctx, const PolygonHeader& header, int pass, std::uint32_t colour, int dx, int dy) {
  CapturedPolygon out;
  out.pass = pass;
  out.colour = colour;
  for (const Contour* c = header.first; c != nullptr; c = c->next) {
    std::vector<std::pair<int, int>> points;
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      const SubPoint s = place_point(header, p->x, p->y, dx, dy);
      points.emplace_back(pixel_of(s.x), pixel_of(s.y));
    }
    out.contours.push_back(std::move(points));
  }
  ctx.get<OutlineRenderState>().capture(out);
}

// The interior and the stroke of one pass.
void draw_pass(Context& ctx, const PolygonHeader& header, const Pass& pass) {
  // The interior goes first and the stroke last, so the stroke lies over the interior's edge. The
  // modes come from the shared look, which the caller must have set before the call.
  const PolyLook& look = ctx.get<OutlineRenderState>().look;
  Pixels& pixels = ctx.get<Pixels>();
  Pipeline& pipeline = pixels.pipeline();
  const int test = pipeline.requested_test();
  if (look.interior_mode != interior_mode::kOff) {
    CoverageMask mask;
    Image& target = *pixels.target;
    // If the mask can't be built, only the interior is left out; the stroke is still drawn.
    if (mask.build(ctx.get<ImageStore>(), header, target.width, target.height, look.aliasing != 0, pass.dx, pass.dy,
                   [&ctx](const char* text) { print_diagnostic(ctx, text); })) {
      pipeline.set_pipeline(test, pass.operation);
      pipeline.set_transparency_denominator(100);
      // xpar is taken out of 100: a setting of 30 gives the weight 70/100. The stroke sets its own
      // weights later, so these serve the interior alone.
      pipeline.set_transparency_numerator(100 - ctx.get<Settings>().xpar);
      CompositeFunctions f;
      Image* buffer = ctx.get<Buffers>().current();
      // A buffer without pixels, or a missing texture, falls through to the plain colour below, as
      // does a flat pass whatever the interior mode.
      const bool from_buffer = !pass.flat && look.interior_mode == interior_mode::kBuffer && buffer != nullptr &&
                               has_pixels(*buffer);
      const bool from_texture =
          !pass.flat && look.interior_mode == interior_mode::kTexture && has_texture(ctx);
      const std::uint32_t colour = pass.interior_colour;
      if (from_texture) {
        f.span = [&ctx](int x1, int y, int x2) { texture_span(ctx, x1, y, x2); };
        f.source = [&ctx](int x, int y) { return texture_pixel(ctx, x, y); };
      } else if (from_buffer) {
        f.span = [&pixels, buffer](int x1, int y, int x2) {
          // copy_span reads from pixels.source, so the buffer takes that place for the one copy
          // and the former source comes back afterwards.
          Image* saved = pixels.source;
          pixels.source = buffer;
          pixels.destination = pixels.target;
          // Source and target positions are the same, so the buffer shows through the outline in
          // place. x2 is inclusive: x1 = 3 and x2 = 5 copy 3 pixels.
          pixels.copy.source_x = x1;
          pixels.copy.source_y = y;
          pixels.copy.count = x2 - x1 + 1;
          pixels.copy.mirror = false;
          pixels.copy_span(x1, y);
          pixels.source = saved;
        };
        f.source = [buffer](int x, int y) {
          // The buffer may be smaller than the target; positions outside it read as 0.
          if (x < 0 || y < 0 || x >= buffer->width || y >= buffer->height) return 0u;
          return *buffer->locate(x, y);
        };
      } else {
        f.span = [&pixels, &pipeline, colour](int x1, int y, int x2) {
          pipeline.set_write_colour(colour);
          pixels.fill_span(x1, y, x2);
        };
        f.source = [colour](int, int) { return colour; };
      }
      composite_mask(mask, pixels, f);
    }
  }
  draw_stroke(ctx, header, pass);
}

// Takes an offset in the outline's own units through its scale: 10 with scalen 3 and scaled 2
// becomes 15.
int pixels_of_offset(const PolygonHeader& header, int offset) {
  return scale(offset, header.scalen, header.scaled);
}

}  // namespace

// The reverse of load_look for the flags: the state now in force, packed as a record holds it. The
// shadow offsets go in as they stand, without undoing any scale.
LookDefaults current_look_defaults(Context& ctx) {
  const PolyLook& look = ctx.get<OutlineRenderState>().look;
  const ColourState& colours = ctx.get<ColourState>();
  LookDefaults d;
  switch (look.interior_mode) {
    case interior_mode::kOff: d.flags = 0; break;
    case interior_mode::kTexture: d.flags = look_flag::kInterior | look_flag::kTexture; break;
    case interior_mode::kBuffer: d.flags = look_flag::kInterior | look_flag::kBuffer; break;
    default: d.flags = look_flag::kInterior; break;
  }
  if (look.shadow != 0) d.flags |= look_flag::kShadow;
  d.outline_mode = static_cast<std::uint8_t>(look.outline_mode);
  d.aliasing = static_cast<std::uint8_t>(look.aliasing);
  d.shadow_x = static_cast<std::int16_t>(look.shadow_x);
  d.shadow_y = static_cast<std::int16_t>(look.shadow_y);
  d.outline_colour = colours.outline;
  d.shadow_colour = colours.shadow;
  d.polygon_colour = colours.current;
  return d;
}

// The change to plain colour is written to the shared look and stays after the call, unless a
// caller such as render_outline_list puts the look back.
void check_interior_source(Context& ctx) {
  PolyLook& look = ctx.get<OutlineRenderState>().look;
  if (look.interior_mode == interior_mode::kBuffer && ctx.get<Buffers>().current() == nullptr) {
    show_and_wait(ctx, {"~polys"});
    look.interior_mode = interior_mode::kColour;
  } else if (look.interior_mode == interior_mode::kTexture && !has_texture(ctx)) {
    show_and_wait(ctx, {"~polyt"});
    look.interior_mode = interior_mode::kColour;
  }
}

// Bit 1 of passes asks for the shadow and bit 2 for the outline itself; 3 draws both, the shadow
// first so that the outline covers it. With a capture function set, each pass is handed over
// instead of drawn.
void render_outline(Context& ctx, const PolygonHeader& header, int passes) {
  OutlineRenderState& state = ctx.get<OutlineRenderState>();
  const PolyLook& look = state.look;
  const ColourState& colours = ctx.get<ColourState>();
  // Must come before the passes, since it may change the interior mode they read; look is a
  // reference and sees the change.
  if (look.interior_mode != interior_mode::kOff) check_interior_source(ctx);
  if (look.interior_mode == interior_mode::kOff && look.outline_mode == outline_mode::kOff) return;
  Pipeline& pipeline = ctx.get<Pixels>().pipeline();
  const Settings& settings = ctx.get<Settings>();
  if ((passes & 1) != 0 && look.shadow != 0) {
    Pass shadow;
    shadow.operation = settings.move == mode::kOver ? op_code::kStore : settings.move;
    // draw_stroke sets its own operation, not the pass's, so a stroke here would lay a solid line
    // around a see-through shadow.
    shadow.stroke = settings.move != mode::kTransparent;
    shadow.flat = true;
    shadow.interior_colour = colours.shadow;
    shadow.outline_colour = colours.shadow;
    shadow.dx = look.shadow_x;
    shadow.dy = look.shadow_y;
    if (state.capture) {
      capture(ctx, header, 1, colours.shadow, shadow.dx, shadow.dy);
    } else {
      // Scoped to the pass, so the main pass starts from the caller's pipeline and not from the
      // shadow's.
      PipelineKeeper keep(pipeline);
      draw_pass(ctx, header, shadow);
    }
  }
  if ((passes & 2) != 0) {
    Pass main;
    main.operation = settings.draw;
    main.interior_colour = colours.current;
    main.outline_colour = colours.outline;
    if (state.capture) {
      capture(ctx, header, 2, colours.current, 0, 0);
    } else {
      PipelineKeeper keep(pipeline);
      draw_pass(ctx, header, main);
    }
  }
}

void fill_in_own_colour(Context& ctx, const PolygonHeader& header) {
  OutlineRenderState& state = ctx.get<OutlineRenderState>();
  if (state.capture) {
    capture(ctx, header, 2, header.pcolor, 0, 0);
    return;
  }
  const PolyLook saved = state.look;
  // Puts the whole look back on leaving, also by an exception. draw_pass takes its modes from the
  // shared state, so they have to be changed there for the time of the fill.
  struct Restore {
    PolyLook& look;
    PolyLook saved;
    ~Restore() { look = saved; }
  } restore{state.look, saved};
  state.look.interior_mode = interior_mode::kColour;
  state.look.outline_mode = outline_mode::kOff;
  Pass pass;
  pass.operation = ctx.get<Settings>().draw;
  pass.interior_colour = header.pcolor;
  pass.stroke = false;
  PipelineKeeper keep(ctx.get<Pixels>().pipeline());
  draw_pass(ctx, header, pass);
}

namespace {

// What the list renderer changes, put back when it ends or is unwound.
class ListRenderGuard {
 public:
  // Copies the look and the colours before the first record is loaded; it must be made before any
  // load_look.
  explicit ListRenderGuard(Context& ctx)
      : state_(ctx.get<OutlineRenderState>()), colours_(ctx.get<ColourState>()), look_(state_.look),
        current_(colours_.current), test_(colours_.test), outline_(colours_.outline), shadow_(colours_.shadow) {}
  ~ListRenderGuard() {
    state_.look = look_;
    colours_.current = current_;
    colours_.test = test_;
    colours_.outline = outline_;
    colours_.shadow = shadow_;
  }
  ListRenderGuard(const ListRenderGuard&) = delete;
  ListRenderGuard& operator=(const ListRenderGuard&) = delete;

 private:
  // The two references must stay declared ahead of the saved values: members are initialised in
  // this order, and the values are read through them.
  OutlineRenderState& state_;
  ColourState& colours_;
  PolyLook look_;
  std::uint32_t current_, test_, outline_, shadow_;
};

void load_look(Context& ctx, const LookRecord& record) {
  PolyLook& look = ctx.get<OutlineRenderState>().look;
  look.outline_mode = record.outline_mode;
  // Without the interior flag the buffer and texture flags have no effect; with both of them set,
  // the buffer wins.
  if ((record.flags & look_flag::kInterior) == 0) {
    look.interior_mode = interior_mode::kOff;
  } else if ((record.flags & look_flag::kBuffer) != 0) {
    look.interior_mode = interior_mode::kBuffer;
  } else if ((record.flags & look_flag::kTexture) != 0) {
    look.interior_mode = interior_mode::kTexture;
  } else {
    look.interior_mode = interior_mode::kColour;
  }
  look.aliasing = record.aliasing;
  look.shadow = (record.flags & look_flag::kShadow) != 0 ? 1 : 0;
  const PolygonHeader* header = record.polygon;
  // A record with a polygon keeps its offsets in that polygon's units, so the shadow grows and
  // shrinks with the outline; without one they are taken as pixels.
  look.shadow_x = header != nullptr ? pixels_of_offset(*header, record.shadow_x) : record.shadow_x;
  look.shadow_y = header != nullptr ? pixels_of_offset(*header, record.shadow_y) : record.shadow_y;
  ctx.get<ColourState>().shadow = record.shadow_colour;
}

}  // namespace

// Goes through the list twice: all shadows first, then all outlines, so that no shadow falls on an
// outline drawn earlier. Later entries cover earlier ones within each round. Entries without a
// look or a polygon are passed over.
void render_outline_list(Context& ctx, const ListNode* list) {
  ListRenderGuard guard(ctx);
  for (const ListNode* e = list; e != nullptr; e = e->next) {
    const LookRecord* record = e->look();
    if (record == nullptr || record->polygon == nullptr) continue;
    load_look(ctx, *record);
    if (ctx.get<OutlineRenderState>().look.shadow != 0) render_outline(ctx, *record->polygon, 1);
  }
  for (const ListNode* e = list; e != nullptr; e = e->next) {
    const LookRecord* record = e->look();
    if (record == nullptr || record->polygon == nullptr) continue;
    // Loaded again because the shared look still holds whatever the last entry of the first round
    // left there.
    load_look(ctx, *record);
    PolyLook& look = ctx.get<OutlineRenderState>().look;
    if (look.outline_mode == outline_mode::kOff && look.interior_mode == interior_mode::kOff) continue;
    ColourState& colours = ctx.get<ColourState>();
    colours.outline = record->outline_colour;
    // render_outline takes the interior colour from the current colour, so the polygon's own
    // colour is put there; the guard brings the user's back at the end.
    colours.current = record->polygon->pcolor;
    look.shadow = 0;
    render_outline(ctx, *record->polygon, 2);
  }
}

}  // namespace pictra
