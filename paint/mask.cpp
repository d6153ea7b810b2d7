/*
 * Keeps the mask as one bit in each screen pixel and, while the mask is shown, a tint
 * exclusive-ored into the colour of the masked pixels. Nearly every routine works the same way: it
 * sets the target, test, operation and colours of the shared pipeline, then fills a shape through
 * it. mask_tint is the value that joins bit and tint, so it must match the shown state whenever
 * mask pixels change. Cutting or copying lifts the masked pixels into a paste image in MaskState,
 * which the paste tool then stamps with the artist's modes. Guide lines use the same exclusive-or
 * method with a bit of their own.
 */
#include "paint/mask.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/tool.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/cells.hpp"
#include "input/cursor.hpp"
#include "input/pen.hpp"
#include "outline/records.hpp"
#include "outline/scanline_fill.hpp"
#include "paint/colour_tools.hpp"
#include "paint/disc.hpp"
#include "paint/lines.hpp"
#include "paint/lines_pipeline.hpp"
#include "paint/pens.hpp"
#include "paint/pipeline.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr std::uint32_t kMask = PixelLayout::mask_bit;
constexpr std::uint32_t kGuide = PixelLayout::guide_bit;
constexpr std::uint32_t kColourBits = PixelLayout::colour_bits;
constexpr int kPasteSize = 110;

StatusLinks& links(Context& ctx) { return ctx.get<StatusLine>().links(); }

// The target for as long as it lives (put back on an escape too).
class TargetOn {
 public:
  TargetOn(Pixels& px, Image& image) : px_(px), old_(px.target) { px.target = &image; }
  ~TargetOn() { px_.target = old_; }
  TargetOn(const TargetOn&) = delete;
  TargetOn& operator=(const TargetOn&) = delete;

 private:
  Pixels& px_;
  Image* old_;
};

// The copy ends for as long as they live.
class CopyEnds {
 public:
  CopyEnds(Pixels& px, Image& from, Image& to) : px_(px), source_(px.source), destination_(px.destination) {
    px.source = &from;
    px.destination = &to;
  }
  ~CopyEnds() {
    px_.source = source_;
    px_.destination = destination_;
  }
  CopyEnds(const CopyEnds&) = delete;
  CopyEnds& operator=(const CopyEnds&) = delete;

 private:
  Pixels& px_;
  Image* source_;
  Image* destination_;
};

void fill_whole_target(Pixels& px) { px.fill_rectangle(0, 0, px.target->width - 1, px.target->height - 1); }

// Every masked pixel of the screen exclusive-ored with `colour`: the show,
// the hide and the change of the shown tint.
void xor_masked_pixels(Context& ctx, std::uint32_t colour) {
  // The target and the pipeline are left as set here, so whoever draws next must make its own
  // setup. The colour must not hold the mask bit, or the pixels would lose their mask along with
  // the tint change.
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = px.pipeline();
  px.target = px.screen_image;
  pipe.set_reference_colour(kMask);
  pipe.set_write_colour(colour);
  pipe.set_pipeline(test_code::kAllBits, op_code::kXor);
  fill_whole_target(px);
}

// The paste image's own step: a masked pixel has its tint taken out (its
// mask bit with it), any other becomes the background colour.
struct KeepMasked {
  std::uint32_t tint;
  std::uint32_t background;
};

// With mask bit M and tint M | 0x0000FF, a picture colour 0x204060 stands on the screen as M |
// 0x20409F; the exclusive-or gives 0x204060 back.
std::uint32_t keep_masked(const PipelineParams& p, std::uint32_t o) {
  const auto* k = static_cast<const KeepMasked*>(p.custom_data);
  return (o & kMask) != 0 ? o ^ k->tint : k->background;
}

// ---- The drawing tools ----

void mask_brush_stroke(Context& ctx, const PenSample& s) {
  // The setup is made afresh for each sample, so a changed mask mode, depth or reference counts
  // from the next dab. Its tests refuse masked pixels, so overlapping discs do not flip a pixel
  // back.
  set_mask_setup(ctx);
  fill_disc(ctx.get<Pixels>(), s.x, s.y, std::max(drawing_tool(ctx).size - 1, 0));
}

void mask_eraser_stroke(Context& ctx, const PenSample& s) {
  clear_mask_setup(ctx);
  fill_disc(ctx.get<Pixels>(), s.x, s.y, std::max(drawing_tool(ctx).size - 1, 0));
}

// Where the paste image goes for a pen at (x, y): centred on it, as the
// box move centres its box.
BoxFigure paste_box_at(const Image& paste, int x, int y) {
  // An even side has its odd pixel beyond the pen: a width of 100 covers x - 49 to x + 50, a width
  // of 5 covers x - 2 to x + 2. xor_paste_outline uses the same rounding, so the outline shows
  // where the paste will land.
  return ordered_box(BoxFigure{x - (paste.width - 1) / 2, y - (paste.height - 1) / 2,
                               x - (paste.width - 1) / 2 + paste.width - 1,
                               y - (paste.height - 1) / 2 + paste.height - 1, 0, 0});
}

void paste_stroke(Context& ctx, const PenSample& s) {
  MaskState& m = ctx.get<MaskState>();
  if (!m.paste) return;
  const BoxFigure at = paste_box_at(*m.paste, s.x, s.y);
  place_paste(ctx, at.x1, at.y1);
  m.paste_box = at;
}

const DrawingToolKind kMaskBrush{"mskbrs", &mask_brush_stroke, 1, 22, PenCursor::kCircle, true};
const DrawingToolKind kMaskEraser{"mskera", &mask_eraser_stroke, 1, 22, PenCursor::kCircle, true};
// The size plays no part in pasting: paste_stroke never reads it, and the paste image has its own
// width and height. Equal limits hold it at one value.
const DrawingToolKind kPaste{"mskpst", &paste_stroke, kPasteSize, kPasteSize, PenCursor::kCross, false};

// The pad action's glue, as the pens have it: the present press as a
// sample for the drawing tool's stroke routine.
void pad_stroke(Context& ctx) {
  DrawingTool& tool = drawing_tool(ctx);
  if (tool.stroke == nullptr) return;
  // The size is read from the status line at each press and held within the range of the tool,
  // whatever was entered there.
  tool.size = std::clamp(links(ctx).size(), tool.min_size, tool.max_size);
  const PenEvent& e = pen_event(ctx);
  tool.stroke(ctx, PenSample{e.x, e.y, e.pressure, e.lifted, e.hovered});
}

// Makes the kind the drawing tool at the tool record's size (else the
// current size), and the status line shows its size and range.
void choose(Context& ctx, const DrawingToolKind& kind) {
  DrawingTool& tool = drawing_tool(ctx);
  tool.size = links(ctx).size();
  const ToolRecord* record = current_tool(ctx);
  // A negative size in the record means that the tool has none of its own.
  if (record != nullptr && record->size >= 0) tool.size = record->size;
  select_drawing_tool(ctx, kind);
  ctx.get<LoopState>().stroke = &pad_stroke;
  // The range is read back from the drawing tool, so this must follow select_drawing_tool, or the
  // limits of the tool before would be shown.
  links(ctx).store_size_range(SizeRange{tool.min_size, tool.max_size});
  show_size(ctx, tool.size);
}

// The paste cursor: the outline of the paste box centred on the pen, by
// exclusive-or in middle grey, no pixel flipped twice.
struct PasteCursor {
  int width = 1;
  int height = 1;
};

void xor_paste_outline(Context& ctx, int x, int y, const PasteCursor& look) {
  Pixels& px = ctx.get<Pixels>();
  TargetOn on(px, *px.screen_image);
  SavedPipeline saved(px.pipeline());
  px.pipeline().set_pipeline(test_code::kAlways, op_code::kXor);
  px.pipeline().set_write_colour(kCursorXor);
  const int x1 = x - (look.width - 1) / 2;
  const int y1 = y - (look.height - 1) / 2;
  const int x2 = x1 + look.width - 1;
  const int y2 = y1 + look.height - 1;
  // The two spans take the corners and the loop only the rows between, since a pixel flipped twice
  // would vanish. A box of 5 x 3 flips 5 + 5 + 2 = 12 pixels; the tests on y2 and x2 keep a box
  // one pixel high or wide from flipping its only row or column twice.
  px.fill_span(x1, y1, x2);
  if (y2 != y1) px.fill_span(x1, y2, x2);
  for (int row = y1 + 1; row < y2; ++row) {
    px.put_pixel(x1, row);
    if (x2 != x1) px.put_pixel(x2, row);
  }
}

void install_paste_cursor(Context& ctx) {
  const Image& paste = *ctx.get<MaskState>().paste;
  // Both routines share this record. The first sets it to the size of the present paste image,
  // while the second uses it as it was left, so an outline is taken away at the size it was drawn
  // even if the paste image has changed since.
  auto drawn = std::make_shared<PasteCursor>(PasteCursor{paste.width, paste.height});
  remove_pen_cursor(ctx);
  ctx.get<PictureCursor>().top = CursorPair{
      [drawn](Context& c, int x, int y) {
        const MaskState& m = c.get<MaskState>();
        if (m.paste) *drawn = PasteCursor{m.paste->width, m.paste->height};
        xor_paste_outline(c, x, y, *drawn);
      },
      [drawn](Context& c, int x, int y) { xor_paste_outline(c, x, y, *drawn); }};
}

void cut_or_copy(Context& ctx, bool cut) {
  const BoxFigure box = enter_box(ctx);
  // On failure nothing has been cut and the earlier paste image is still in place, so the tool can
  // simply stop.
  if (!take_masked(ctx, box, cut)) return;
  MaskState& m = ctx.get<MaskState>();
  const BoxFigure at = enter_box_move(ctx, m.paste->width, m.paste->height, "~pastb");
  place_paste(ctx, at.x1, at.y1);
  m.paste_box = at;
  clear_prompt(ctx);
  feedback(ctx);
}

}  // namespace

MaskState::MaskState(Context& ctx) {
  // The store outlives the paste image it gave.
  ctx.get<ImageStore>();
}

bool mask_shown(Context& ctx) { return links(ctx).mask_shown(); }

std::uint32_t mask_tint(Context& ctx) {
  // One exclusive-or with this value sets the mask bit and adds the tint; a second one undoes
  // both. It takes shown_colour, the tint now in the pixels, and not display_colour, which may
  // already hold the choice for the next show.
  return mask_shown(ctx) ? kMask | ctx.get<MaskState>().shown_colour : kMask;
}

void set_mask_setup(Context& ctx) {
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = px.pipeline();
  StatusLinks& l = links(ctx);
  px.target = px.screen_image;
  pipe.set_write_colour(mask_tint(ctx));
  pipe.set_tolerance(std::clamp(l.depth(), 0, 255));
  const int mode = l.mask_mode();
  // In write mode the unmasked pixels near the reference colour are masked, in protect mode those
  // far from it; the depth is the tolerance for both. Any other mode masks every pixel that lacks
  // the mask bit.
  if (mode == mode::kWrite || mode == mode::kProtect) {
    pipe.set_reference_colour(l.mask_reference());
    pipe.set_pipeline(mode == mode::kWrite ? test_code::kUnmaskedNear : test_code::kUnmaskedFar, op_code::kXor);
  } else {
    pipe.set_reference_colour(kMask);
    pipe.set_pipeline(test_code::kNoBits, op_code::kXor);
  }
}

void clear_mask_setup(Context& ctx) {
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = px.pipeline();
  px.target = px.screen_image;
  pipe.set_write_colour(mask_tint(ctx));
  pipe.set_reference_colour(kMask);
  // Only masked pixels pass, and the exclusive-or takes out bit and tint together, so clearing
  // gives back the picture colour and a second pass changes nothing.
  pipe.set_pipeline(test_code::kAllBits, op_code::kXor);
}

void clear_whole_mask(Context& ctx) {
  // The pixels are cleared before the shown state is dropped, because mask_tint depends on it. In
  // the other order only the mask bit would go and the tint would stay in the picture.
  clear_mask_setup(ctx);
  fill_whole_target(ctx.get<Pixels>());
  show_mask_overlay(ctx, false);
}

void invert_whole_mask(Context& ctx) {
  Pixels& px = ctx.get<Pixels>();
  px.target = px.screen_image;
  px.pipeline().set_write_colour(mask_tint(ctx));
  // With no test, masked pixels lose bit and tint and all others gain them, so a shown mask stays
  // correctly tinted.
  px.pipeline().set_pipeline(test_code::kAlways, op_code::kXor);
  fill_whole_target(px);
}

void show_mask(Context& ctx) {
  // Without this return a second call would exclusive-or the tint away while the mask still counts
  // as shown.
  if (mask_shown(ctx)) return;
  MaskState& m = ctx.get<MaskState>();
  m.shown_colour = m.display_colour;
  xor_masked_pixels(ctx, m.shown_colour);
  show_mask_overlay(ctx, true);
  show_mask_mode(ctx, mode::kStencil);
}

void hide_mask(Context& ctx) {
  if (!mask_shown(ctx)) return;
  xor_masked_pixels(ctx, ctx.get<MaskState>().shown_colour);
  show_mask_overlay(ctx, false);
}

void change_mask_colour(Context& ctx, std::uint32_t colour) {
  colour &= kColourBits;
  if (colour == 0) return;
  MaskState& m = ctx.get<MaskState>();
  if (mask_shown(ctx)) {
    // Old and new tint go in as one step: from 0x0000FF to 0x00FF00 the pixels are flipped with
    // 0x00FFFF, which removes the first and adds the second.
    xor_masked_pixels(ctx, m.shown_colour ^ colour);
    m.shown_colour = colour;
  }
  m.display_colour = colour;
}

bool take_masked(Context& ctx, const BoxFigure& box, bool cut) {
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = px.pipeline();
  // The corners may come in any order; from here on b has them sorted, so its width and height fit
  // the new image.
  const BoxFigure b = ordered_box(box);
  ImageHandle image = ctx.get<ImageStore>().make(b.width(), b.height());
  if (!image) {
    show_and_wait(ctx, {"~mem"});
    return false;
  }
  {
    CopyEnds ends(px, *px.screen_image, *image);
    pipe.set_pipeline(test_code::kAlways, op_code::kStore);
    px.set_block(b.x1, b.y1, b.x2, b.y2);
    px.block_copy(0, 0);
  }
  {
    // In one pass, so that a background colour with the mask bit is not
    // taken for a masked pixel.
    const KeepMasked keep{mask_tint(ctx), px.background_colour};
    TargetOn on(px, *image);
    pipe.set_custom_data(&keep);
    pipe.set_pipeline(test_code::kAlways, op_code::kCustom, CustomOperation{&keep_masked, nullptr});
    fill_whole_target(px);
    // keep is a local, so the pointer to it must be gone from the pipeline before the block ends.
    pipe.set_custom_data(nullptr);
  }
  // The cut comes after the copy, which needs the masked pixels still on the screen.
  if (cut) {
    px.target = px.screen_image;
    pipe.set_reference_colour(kMask);
    pipe.set_write_colour(px.background_colour);
    pipe.set_pipeline(test_code::kAllBits, op_code::kStore);
    px.fill_rectangle(b.x1, b.y1, b.x2, b.y2);
  }
  // The cell list holds one reference and the paste image another.
  ImageStore& store = ctx.get<ImageStore>();
  // The pointer is read before take() empties the handle. The added reference is the one that
  // m.paste holds, so the paste image does not depend on how long the cell list keeps its own.
  Image* const taken = image.get();
  store.add_reference(taken);
  ctx.get<Cells>().push(image.take());
  MaskState& m = ctx.get<MaskState>();
  m.paste = ImageHandle(store, taken);
  m.paste_box = b;
  return true;
}

void place_paste(Context& ctx, int x, int y) {
  MaskState& m = ctx.get<MaskState>();
  if (!m.paste) return;
  Pixels& px = ctx.get<Pixels>();
  // The pipeline is prepared from the current mode settings, and the copy ends are set after that,
  // so the paste image is the source whatever the preparation chose.
  copy_preparation(ctx, current_mode_settings(ctx));
  CopyEnds ends(px, *m.paste, *px.screen_image);
  px.set_block(0, 0, m.paste->width - 1, m.paste->height - 1);
  px.block_copy(x, y);
}

void hide_mask_overlay(Context& ctx) { hide_mask(ctx); }

// Only the shown state is dropped and no pixel changes; hide_mask is the routine that also takes
// the tint out.
void reset_mask_display(Context& ctx) { show_mask_overlay(ctx, false); }

// ---- Guide lines ----

namespace {

void xor_guides(Context& ctx, std::span<const GuideLine> lines, int test) {
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = px.pipeline();
  TargetOn on(px, *px.screen_image);
  SavedPipeline saved(pipe);
  // SavedPipeline does not keep the reference colour, so it is saved and put back by hand.
  const std::uint32_t reference = pipe.params().reference_colour;
  pipe.set_guide_colour(ctx.get<MaskState>().guide_colour);
  pipe.set_write_colour(ctx.get<MaskState>().guide_colour);
  pipe.set_reference_colour(kGuide);
  // The test on the guide bit makes each pixel flip once where lines cross: the first line changes
  // the bit and the next one skips the pixel. This needs a guide colour that holds the guide bit,
  // and the same colour for drawing and removing.
  pipe.set_pipeline(test, op_code::kXor);
  for (const GuideLine& l : lines) {
    for_each_line_point(l.x1, l.y1, l.x2, l.y2, [&px](int x, int y) { px.put_pixel(x, y); });
  }
  pipe.set_reference_colour(reference);
}

}  // namespace

void draw_guides(Context& ctx, std::span<const GuideLine> lines) {
  xor_guides(ctx, lines, test_code::kNoBits);
  ctx.get<Pixels>().pipeline().show_guides(true);
  ++ctx.get<MaskState>().guide_sets;
}

void remove_guides(Context& ctx, std::span<const GuideLine> lines) {
  xor_guides(ctx, lines, test_code::kAllBits);
  MaskState& m = ctx.get<MaskState>();
  // Sets may be up together, so the pipeline stops showing guides only when the last is removed;
  // the count never falls below 0.
  m.guide_sets = std::max(m.guide_sets - 1, 0);
  if (m.guide_sets == 0) ctx.get<Pixels>().pipeline().show_guides(false);
}

// ---- The tools ----

void mskbrs(Context& ctx) { choose(ctx, kMaskBrush); }
void mskera(Context& ctx) { choose(ctx, kMaskEraser); }

void mskclr(Context& ctx) {
  show_unless_playback(ctx, {"~maskc"});
  clear_whole_mask(ctx);
  show_unless_playback(ctx);
  feedback(ctx);
}

void mskrev(Context& ctx) {
  show_unless_playback(ctx, {"~maskd"});
  invert_whole_mask(ctx);
  show_unless_playback(ctx);
  feedback(ctx);
}

void mskvis(Context& ctx) {
  if (mask_shown(ctx)) {
    show_unless_playback(ctx, {"~maskb"});
    hide_mask(ctx);
    show_unless_playback(ctx);
  } else {
    show_unless_playback(ctx, {"~maska"});
    show_mask(ctx);
    show_unless_playback(ctx, {"~maskg"});
  }
  feedback(ctx);
}

void mskcir(Context& ctx) {
  const CircleFigure c = enter_circle(ctx);
  // The setup follows the entry, so the mask mode and depth that stand when the circle is finished
  // are the ones used.
  set_mask_setup(ctx);
  fill_disc(ctx.get<Pixels>(), c.cx, c.cy, c.r);
  feedback(ctx);
}

void mskply(Context& ctx) {
  enter_polygon(ctx);
  const std::vector<Point>& corners = ctx.get<ShapeState>().polygon.points;
  // One or two corners enclose no area, so the mask stays as it was.
  if (corners.size() >= 3) fill_mask_polygon(ctx, corners);
  feedback(ctx);
}

void fill_mask_polygon(Context& ctx, std::span<const Point> corners) {
  if (corners.empty()) return;
  // One contour of the corners in picture pixels, closed by the filler.
  std::vector<OutlinePoint> points(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // Corners are stored in 16 bits, so they must lie within -32768 to 32767. The vector has its
    // full size from the start because the next pointers lead into it; growing it would leave them
    // dangling.
    points[i].x = static_cast<std::int16_t>(corners[i].x);
    points[i].y = static_cast<std::int16_t>(corners[i].y);
    points[i].next = i + 1 < corners.size() ? &points[i + 1] : nullptr;
  }
  Contour contour;
  contour.first = &points.front();
  contour.last = &points.back();
  PolygonHeader polygon;
  polygon.first = &contour;
  polygon.last = &contour;
  set_mask_setup(ctx);
  scanline_fill(polygon, plain_fill_functions(ctx));
}

void mskcut(Context& ctx) { cut_or_copy(ctx, true); }
void mskcopy(Context& ctx) { cut_or_copy(ctx, false); }

void mskpst(Context& ctx) {
  if (!ctx.get<MaskState>().paste) {
    show_and_wait(ctx, {"~pasta"});
    return;
  }
  show_unless_playback(ctx, {"~pastb"});
  choose(ctx, kPaste);
  // This follows choose, so that the outline replaces the cursor that goes with the tool kind.
  install_paste_cursor(ctx);
}

void mskcol(Context& ctx) {
  for (;;) {
    // Only the colour bits: a pick gives the mask and guide bits too.
    const std::uint32_t colour = pick_colour(ctx, "~maske") & kColourBits;
    // Zero is refused because a tint of 0 would change no pixel and the shown mask could not be
    // seen.
    if (colour != 0) {
      if (mask_shown(ctx)) show_unless_playback(ctx, {"~maskf"});
      change_mask_colour(ctx, colour);
      show_unless_playback(ctx);
      return;
    }
    // A played script holds the refused pick and then the next one.
    if (script_mode(ctx) != kPlayback) show_and_wait(ctx, {"~maskh"});
  }
}

void open_masks(Context& ctx) {
  // A shown mask keeps the colour it was shown with until it is hidden.
  ctx.get<MaskState>().display_colour = kMaskDisplayRed;
  register_tools(ctx, kMasksTools);
}

// The entry with the null routine marks the end of the table, so new tools go above it.
const ToolEntry kMasksTools[] = {
    {mskbrs, "mskbrs"}, {mskera, "mskera"},   {mskclr, "mskclr"}, {mskrev, "mskrev"},
    {mskcut, "mskcut"}, {mskcopy, "mskcopy"}, {mskpst, "mskpst"}, {mskply, "mskply"},
    {mskcir, "mskcir"}, {mskcol, "mskcol"},   {nullptr, ""},
};

}  // namespace pictra
