#include "paint/texture_tools.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/tool.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/cells.hpp"
#include "input/pen.hpp"
#include "outline/halo.hpp"
#include "paint/brush_tools.hpp"
#include "paint/brushes.hpp"
#include "paint/lines_pipeline.hpp"
#include "paint/mask.hpp"
#include "paint/pens.hpp"
#include "paint/pens_tools.hpp"
#include "paint/random.hpp"
#include "paint/textures.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {

namespace {

struct TextureToolState {
  explicit TextureToolState(Context& ctx) { ctx.get<ImageStore>(); }

  // dotile: the tile the stroke laid last.
  bool tile_laid = false;
  Point last_tile;
  // celbrsh: the cell (a reference of its own) and the point of it that
  // follows the pen.
  ImageHandle cell;
  Point handle;
};

TextureToolState& tool_state(Context& ctx) { return ctx.get<TextureToolState>(); }

int tool_size(Context& ctx) { return drawing_tool(ctx).size; }

// The whole of an image laid with its lower-left corner at (x, y) through
// the copy preparation.
void lay_image(Context& ctx, Image& image, int x, int y) {
  Pixels& px = ctx.get<Pixels>();
  SavedPipeline saved(px.pipeline());
  CopyEnds ends(px, image, *px.screen_image);
  copy_preparation(ctx, current_mode_settings(ctx));
  px.copy.mirror = false;
  px.copy.row_order = false;
  px.set_block(0, 0, image.width - 1, image.height - 1);
  px.block_copy(x, y);
}

// ---- Strokes ----

// The disc of the doubled texture that is in step with the picture at the
// pen, through the copy preparation.
void tiled_stroke(Context& ctx, const PenSample& s) {
  TextureState& t = ctx.get<TextureState>();
  if (!t.doubled) return;
  const Pixels& px = ctx.get<Pixels>();
  const TextureSize size = t.size();
  const int r = texture_brush_radius(tool_size(ctx), size.width, size.height, px.aspx, px.aspy);
  const int half = disc_half_widths(r, px.aspx, px.aspy).front();
  const Point c = doubled_disc_centre(s.x, s.y, t.origin, size, r, half);
  lay_disc(ctx, *t.doubled, c.x, c.y, r, s.x, s.y);
}

// Every point of the disc gets a texture pixel at a random column and row,
// through the painting preparation.
void randtex_stroke(Context& ctx, const PenSample& s) {
  TextureState& t = ctx.get<TextureState>();
  if (!t.tile) return;
  Image& tile = *t.tile;
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = px.pipeline();
  disc_visit(s.x, s.y, tool_size(ctx) - 1, px.aspx, px.aspy, [&](int x, int y) {
    const std::uint8_t c1 = random_byte(ctx);
    const std::uint8_t c2 = random_byte(ctx);
    const std::uint8_t r1 = random_byte(ctx);
    const std::uint8_t r2 = random_byte(ctx);
    pipe.set_write_colour(*tile.locate(random_index(c1, c2, tile.width), random_index(r1, r2, tile.height)));
    px.put_pixel(x, y);
  });
}

// For every point of the disc, two random points of the disc exchange
// their colour bits, when the mask mode lets both be written.
void stir_stroke(Context& ctx, const PenSample& s) {
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = px.pipeline();
  const Image& target = *px.target;
  const int r = tool_size(ctx) - 1;
  const std::vector<int> widths = disc_half_widths(r, px.aspx, px.aspy);
  SavedPipeline saved(pipe);
  pipe.set_pipeline(saved.test(), op_code::kStore, {}, saved.custom_test());
  const auto inside = [&target](Point p) { return p.x >= 0 && p.y >= 0 && p.x < target.width && p.y < target.height; };
  constexpr std::uint32_t kColour = PixelLayout::colour_bits;
  disc_visit(s.x, s.y, r, px.aspx, px.aspy, [&](int, int) {
    const std::uint8_t a = random_byte(ctx);
    const std::uint8_t b = random_byte(ctx);
    const std::uint8_t c = random_byte(ctx);
    const std::uint8_t d = random_byte(ctx);
    const Point dp = disc_point(widths, a, b);
    const Point dq = disc_point(widths, c, d);
    const Point p{s.x + dp.x, s.y + dp.y};
    const Point q{s.x + dq.x, s.y + dq.y};
    if (p == q || !inside(p) || !inside(q)) return;
    const std::uint32_t u = px.get_pixel(p.x, p.y);
    const std::uint32_t v = px.get_pixel(q.x, q.y);
    if (!pipe.test(u) || !pipe.test(v)) return;
    pipe.set_write_colour((u & ~kColour) | (v & kColour));
    px.put_pixel(p.x, p.y);
    pipe.set_write_colour((v & ~kColour) | (u & kColour));
    px.put_pixel(q.x, q.y);
  });
}

// The whole tile the pen is in, tiles laid from the texture's origin; a
// stroke lays each tile it enters once.
void dotile_stroke(Context& ctx, const PenSample& s) {
  TextureState& t = ctx.get<TextureState>();
  if (!t.tile) return;
  TextureToolState& st = tool_state(ctx);
  const Point corner = tile_corner(s.x, s.y, t.origin, t.size());
  if (!s.starts_stroke() && st.tile_laid && corner == st.last_tile) return;
  st.tile_laid = true;
  st.last_tile = corner;
  lay_image(ctx, *t.tile, corner.x, corner.y);
}

// The whole cell, its handle on the pen.
void celbrsh_stroke(Context& ctx, const PenSample& s) {
  TextureToolState& st = tool_state(ctx);
  if (!st.cell) return;
  lay_image(ctx, *st.cell, s.x - st.handle.x, s.y - st.handle.y);
}

// ---- Choosing ----

const DrawingToolKind kRandtex{"randtex", &randtex_stroke, 1, 34, PenCursor::kCircle, true};
const DrawingToolKind kStir{"stir", &stir_stroke, 3, 34, PenCursor::kCircle, true};
const DrawingToolKind kDotile{"dotile", &dotile_stroke, 1, 1, PenCursor::kCross, false};
const DrawingToolKind kCelbrsh{"celbrsh", &celbrsh_stroke, 1, 1, PenCursor::kCross, false};

// The tiled brushes' sizes follow the texture.
void choose_tiled(Context& ctx, const char* name) {
  const TextureSize size = ctx.get<TextureState>().size();
  const Pixels& px = ctx.get<Pixels>();
  choose_drawing_tool(ctx, DrawingToolKind{name, &tiled_stroke, 1,
                                           texture_brush_max_size(size.width, size.height, px.aspx, px.aspy),
                                           PenCursor::kCircle, true});
}

// The box the artist drags for a texture, corners in order.
BoxFigure texture_box(Context& ctx) {
  entry::message(ctx, {"~texturm"});
  return ordered_box(enter_box(ctx));
}

// The whole box becomes the texture.
bool capture_box(Context& ctx) {
  const BoxFigure box = texture_box(ctx);
  return capture_texture(ctx, box.x1, box.y1, TextureSize{box.width(), box.height()});
}

// The texture a brush paints with: the current one, or, when there is none
// or the artist takes a new one ("~texturo"), one from a dragged box.
// The answer is a press recorded with the script. `head`, when given, is
// shown above the question.
bool texture_to_use(Context& ctx, std::string_view head = {}) {
  if (has_texture(ctx)) {
    if (head.empty()) {
      show_unless_playback(ctx, {"~texturo", "~okpromp"});
    } else {
      show_unless_playback(ctx, {head, "~texturo", "~okpromp"});
    }
    wait_release(ctx);
    const bool take_new = read_answer(ctx) == kPromptRegion;
    clear_prompt(ctx);
    if (!take_new) return true;
  }
  return capture_box(ctx);
}

// The box's pixels in plain colours, row-major from its lower-left corner.
std::vector<std::uint32_t> plain_box(Context& ctx, const BoxFigure& box) {
  Pixels& px = ctx.get<Pixels>();
  Image* const target = px.target;
  px.target = px.screen_image;
  const MaskState& mask = ctx.get<MaskState>();
  const std::uint32_t tint = mask_tint(ctx);
  const std::uint32_t guides = mask.guide_sets > 0 ? mask.guide_colour : 0;
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height()));
  for (int y = box.y1; y <= box.y2; ++y) {
    for (int x = box.x1; x <= box.x2; ++x) pixels.push_back(plain_colour(px.get_pixel(x, y), tint, guides));
  }
  px.target = target;
  return pixels;
}

}  // namespace

void fndtex_tool(Context& ctx) {
  const BoxFigure box = texture_box(ctx);
  show_unless_playback(ctx, {"~texturb"});
  const std::optional<TextureSize> repeat = find_repeat(plain_box(ctx, box), box.width(), box.height());
  if (!repeat) {
    show_and_wait(ctx, {"~texturc"});
    return;
  }
  clear_prompt(ctx);
  if (!capture_texture(ctx, box.x1, box.y1, *repeat)) return;
  choose_tiled(ctx, "fndtex");
}

void dupbsh_tool(Context& ctx) {
  if (!capture_box(ctx)) return;
  choose_tiled(ctx, "dupbsh");
}

void oldtex_tool(Context& ctx) {
  if (ctx.get<Cells>().empty()) {
    show_and_wait(ctx, {"~textura"});
    return;
  }
  Image* const cell = pick_cell(ctx);
  if (cell == nullptr || !use_cell_as_texture(ctx, cell)) return;
  choose_tiled(ctx, "oldtex");
}

void randtex_tool(Context& ctx) {
  if (!texture_to_use(ctx)) return;
  choose_drawing_tool(ctx, kRandtex);
}

void dotile_tool(Context& ctx) {
  if (!texture_to_use(ctx)) return;
  tool_state(ctx).tile_laid = false;
  choose_drawing_tool(ctx, kDotile);
}

void stir_tool(Context& ctx) { choose_drawing_tool(ctx, kStir); }

void celbrsh_tool(Context& ctx) {
  Image* const cell = pick_cell(ctx);
  if (cell == nullptr) return;
  TextureToolState& st = tool_state(ctx);
  const PenEvent& pen = pen_event(ctx);
  st.handle = Point{std::clamp(pen.x - cell->x, 0, cell->width - 1), std::clamp(pen.y - cell->y, 0, cell->height - 1)};
  st.cell = held_cell(ctx, cell);
  choose_drawing_tool(ctx, kCelbrsh);
}

// The texture fill: the texture (kept or taken anew), the area traced with
// the region dialogue, then the press where the texture's corner lies; the
// area's outlines are filled with the texture from there.
void texfill_tool(Context& ctx) {
  if (!texture_to_use(ctx, "~qtexfil")) return;
  const TracedOutlines area = region_dialogue(ctx, "~texturn");
  if (!area) {
    show_and_wait(ctx, {"~sysmem2"});
    return;
  }
  entry::message(ctx, {"~texturl"});
  while (entry::press(ctx) != entry::kPad) {
  }
  const Point origin = entry::press_point(ctx);
  entry::done(ctx);
  show_unless_playback(ctx, {"~texturi"});
  painting_preparation(ctx, current_mode_settings(ctx));
  fill_outlines_with_texture(ctx, area.first(), origin);
  clear_prompt(ctx);
}

const ToolEntry kTextureTools[] = {
    {fndtex_tool, "fndtex"}, {dupbsh_tool, "dupbsh"}, {randtex_tool, "randtex"}, {oldtex_tool, "oldtex"},
    {dotile_tool, "dotile"}, {stir_tool, "stir"},     {texfill_tool, "texfill"}, {celbrsh_tool, "celbrsh"},
    {nullptr, ""},
};

}  // namespace pictra
