/*
 * Finds a repeating tile in the picture, keeps it as the current texture and paints with it. The
 * kernels at the top need only pixel spans and numbers; the lower half works on the TextureState
 * in the context. Both ways of setting a texture build the new images first and change tile,
 * doubled copy and origin together afterwards, so running out of memory leaves the old texture in
 * use. Painting wraps each picture position into the tile, then reads one pixel or copies runs out
 * of the doubled image.
 */
#include "paint/textures.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "display/pixels.hpp"
#include "image/cells.hpp"
#include "outline/records.hpp"
#include "outline/render.hpp"
#include "paint/disc.hpp"
#include "paint/lines_pipeline.hpp"
#include "paint/mask.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// The maximum, not the sum: a pixel that is off by 5 in all three components counts 5, not 15.
int largest_component_difference(std::uint32_t a, std::uint32_t b) {
  return std::max({std::abs(red(a) - red(b)), std::abs(green(a) - green(b)), std::abs(blue(a) - blue(b))});
}

}  // namespace

// ---- Kernels ----

int repeat_period(std::span<const std::uint32_t> pixels, int w, int h, bool vertical) {
  // The area is computed in size_t, so a large box can't overflow int; a span too short for it
  // counts as having no repeat.
  if (w <= 0 || h <= 0 || pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return 0;
  const int n = vertical ? h : w;
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]; };
  // Shifts are tried in rising order, so the first that passes is the shortest. Below an extent of
  // 8, n / 2 is less than kMinRepeat and the loop never runs.
  for (int p = kMinRepeat; p <= n / 2; ++p) {
    // Every pixel against the one p further on: the sum of the largest
    // component differences, in 64 bits, against the tolerance per pair
    // (a shift is given up as soon as the sum is past it).
    const int xs = vertical ? w : w - p;
    const int ys = vertical ? h - p : h;
    // The limit grows with the pairs compared, which get fewer as p rises: a 20 x 10 box shifted 4
    // across has 16 x 10 = 160 pairs and a limit of 1280.
    const std::int64_t limit = static_cast<std::int64_t>(xs) * ys * kRepeatTolerance;
    std::int64_t sum = 0;
    for (int y = 0; y < ys && sum <= limit; ++y) {
      for (int x = 0; x < xs; ++x) {
        sum += largest_component_difference(at(x, y), vertical ? at(x, y + p) : at(x + p, y));
      }
    }
    // The sum is tested between rows, so it is tested once more here for the last row. A box of
    // one flat colour passes at the first shift, kMinRepeat.
    if (sum <= limit) return p;
  }
  return 0;
}

std::optional<TextureSize> find_repeat(std::span<const std::uint32_t> pixels, int w, int h) {
  const int across = repeat_period(pixels, w, h, false);
  // A found repeat is at least kMinRepeat, so 0 can only mean none, and the upward search is then
  // spared.
  if (across == 0) return std::nullopt;
  const int up = repeat_period(pixels, w, h, true);
  if (up == 0) return std::nullopt;
  return TextureSize{across, up};
}

std::vector<std::uint32_t> double_texture(std::span<const std::uint32_t> tile, int w, int h) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(4) * static_cast<std::size_t>(std::max(w, 0)) *
                                 static_cast<std::size_t>(std::max(h, 0)));
  // With w or h at 0 or less these loops don't reach the remainders below, and the result is
  // empty.
  for (int y = 0; y < 2 * h; ++y) {
    for (int x = 0; x < 2 * w; ++x) {
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(2 * w) + static_cast<std::size_t>(x)] =
          tile[static_cast<std::size_t>(y % h) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x % w)];
    }
  }
  return out;
}

int texture_brush_max_size(int w, int h, int aspx, int aspy) {
  // Half of a tile one pixel high is 0, which the outer max lifts to 1.
  return std::max(1, std::min(h / 2, aspect_y(w / 2, aspx, aspy)));
}

int texture_brush_radius(int size, int w, int h, int aspx, int aspy) {
  // Sizes of 1 and less give radius 0, which the loop accepts without a test. The first half width
  // is that of the centre row, the one compared with half the tile's width.
  int r = std::max(size - 1, 0);
  while (r > 0 && (r > h / 2 || disc_half_widths(r, aspx, aspy).front() > w / 2)) --r;
  return r;
}

Point doubled_disc_centre(int x, int y, Point origin, TextureSize tile, int r, int half_width) {
  // The corner is wrapped, not the centre, so the disc starts in the first tile and runs on into
  // the second. With width 10, origin 0, half width 5 and x = 12 the corner is 7 and the centre
  // 12; the disc covers columns 7 to 17 of 20.
  return Point{wrap_mod(x - half_width - origin.x, tile.width) + half_width,
               wrap_mod(y - r - origin.y, tile.height) + r};
}

Point tile_corner(int x, int y, Point origin, TextureSize tile) {
  // With origin 3 and width 10, x = 17 lies 4 pixels into its tile, so the corner is 13.
  return Point{x - wrap_mod(x - origin.x, tile.width), y - wrap_mod(y - origin.y, tile.height)};
}

int random_index(std::uint8_t high, std::uint8_t low, int n) {
  if (n <= 0) return 0;
  // At most 65535, so the shifted product stays below n: for n = 640, bytes 128 and 0 give 320,
  // and 255 twice gives 639. 64 bits keep the product from overflowing.
  const std::int64_t v = (static_cast<std::int64_t>(high) << 8) | low;
  return static_cast<int>((v * n) >> 16);
}

Point disc_point(const std::vector<int>& half_widths, std::uint8_t row_byte, std::uint8_t column_byte) {
  if (half_widths.empty()) return Point{};
  const int rows = static_cast<int>(half_widths.size());
  // The half widths run from the centre row outwards and serve both sides. Three of them make 5
  // rows: byte 0 gives -2, byte 255 gives 1275 >> 8 = 4, less 2, so 2.
  const int dy = (row_byte * (2 * rows - 1) >> 8) - (rows - 1);
  const int w = half_widths[static_cast<std::size_t>(std::abs(dy))];
  const int dx = (column_byte * (2 * w + 1) >> 8) - w;
  return Point{dx, dy};
}

std::uint32_t plain_colour(std::uint32_t pixel, std::uint32_t mask_tint, std::uint32_t guide_colour) {
  // XOR undoes itself, so applying a colour again takes it out. A colour of 0 changes nothing,
  // which is how capture_texture switches the guides off.
  if ((pixel & PixelLayout::guide_bit) != 0) pixel ^= guide_colour;
  if ((pixel & PixelLayout::mask_bit) != 0) pixel ^= mask_tint & PixelLayout::colour_bits;
  return pixel & PixelLayout::colour_bits;
}

// ---- The current texture ----

TextureState::TextureState(Context& ctx) {
  // The store outlives the images the texture holds.
  ctx.get<ImageStore>();
}

bool has_texture(Context& ctx) { return static_cast<bool>(ctx.get<TextureState>().tile); }

namespace {

// The doubled copy of a tile: four block copies.
ImageHandle make_doubled(Context& ctx, Image& tile) {
  ImageHandle doubled = ctx.get<ImageStore>().make(2 * tile.width, 2 * tile.height);
  if (!doubled) return doubled;
  Pixels& px = ctx.get<Pixels>();
  SavedPipeline saved(px.pipeline());
  CopyEnds ends(px, tile, *doubled);
  // The copy must be exact whatever drawing mode is set, hence always and store; the saved
  // pipeline comes back on return.
  px.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  px.copy.mirror = false;
  px.copy.row_order = false;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      px.set_block(0, 0, tile.width - 1, tile.height - 1);
      px.block_copy(i * tile.width, j * tile.height);
    }
  }
  return doubled;
}

}  // namespace

bool capture_texture(Context& ctx, int x, int y, TextureSize size) {
  Pixels& px = ctx.get<Pixels>();
  ImageHandle tile = ctx.get<ImageStore>().make(size.width, size.height);
  ImageHandle doubled;
  if (tile) {
    {
      SavedPipeline saved(px.pipeline());
      // What lies off the picture reads as the background colour.
      Image* const target = px.target;
      px.target = tile.get();
      px.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
      px.pipeline().set_write_colour(px.background_colour);
      px.fill_rectangle(0, 0, size.width - 1, size.height - 1);
      px.target = target;
      CopyEnds ends(px, *px.screen_image, *tile);
      px.copy.mirror = false;
      px.copy.row_order = false;
      // Block corners are inclusive, hence the - 1.
      px.set_block(x, y, x + size.width - 1, y + size.height - 1);
      px.block_copy(0, 0);
    }
    const MaskState& mask = ctx.get<MaskState>();
    const std::uint32_t tint = mask_tint(ctx);
    const std::uint32_t guides = mask.guide_sets > 0 ? mask.guide_colour : 0;
    // Cleaned before the doubling, so both images hold plain colours.
    for (int j = 0; j < tile->height; ++j) {
      std::uint32_t* row = tile->locate(0, j);
      for (int i = 0; i < tile->width; ++i) row[i] = plain_colour(row[i], tint, guides);
    }
    doubled = make_doubled(ctx, *tile);
  }
  // One test covers both failures: without a tile the doubled handle was never filled.
  if (!doubled) {
    show_and_wait(ctx, {"~mem"});
    return false;
  }
  TextureState& t = ctx.get<TextureState>();
  // This reference is for the cell list; the one the handle came with passes to the texture. Both
  // calls need the tile, so they come before the move.
  ctx.get<ImageStore>().add_reference(tile.get());
  ctx.get<Cells>().push(tile.get());
  t.tile = std::move(tile);
  t.doubled = std::move(doubled);
  t.origin = Point{x, y};
  return true;
}

bool use_cell_as_texture(Context& ctx, Image* cell) {
  // The cell is dereferenced at once, so it must not be null.
  ImageHandle doubled = make_doubled(ctx, *cell);
  if (!doubled) {
    show_and_wait(ctx, {"~mem"});
    return false;
  }
  ImageStore& store = ctx.get<ImageStore>();
  // Counted before the old tile is replaced, which matters when the cell already is the current
  // texture.
  store.add_reference(cell);
  TextureState& t = ctx.get<TextureState>();
  t.tile = ImageHandle(store, cell);
  t.doubled = std::move(doubled);
  t.origin = Point{0, 0};
  return true;
}

std::uint32_t texture_pixel(Context& ctx, int x, int y) {
  TextureState& t = ctx.get<TextureState>();
  if (!t.tile) return 0;
  return *t.tile->locate(wrap_mod(x - t.origin.x, t.tile->width), wrap_mod(y - t.origin.y, t.tile->height));
}

void texture_span(Context& ctx, int x1, int y, int x2) {
  TextureState& t = ctx.get<TextureState>();
  if (!t.doubled || x2 < x1) return;
  Pixels& px = ctx.get<Pixels>();
  CopyEnds ends(px, *t.doubled, *px.target);
  const int w = t.tile->width;
  px.copy.mirror = false;
  px.copy.source_y = wrap_mod(y - t.origin.y, t.tile->height);
  // Each step is one tile width, so every copy starts at the same source column, below w, and at
  // most w pixels from there stay inside the doubled row. With w = 10 and origin 0, columns 3 to
  // 25 take copies of 10, 10 and 3 pixels, all from source column 3.
  for (int x = x1; x <= x2; x += w) {
    px.copy.source_x = wrap_mod(x - t.origin.x, w);
    px.copy.count = std::min(w, x2 - x + 1);
    px.copy_span(x, y);
  }
}

void fill_outlines_with_texture(Context& ctx, const ListNode* list, Point origin) {
  TextureState& t = ctx.get<TextureState>();
  OutlineRenderState& render = ctx.get<OutlineRenderState>();
  // Filled in before the first change below, so it holds the caller's values; the destructor also
  // runs when an exception leaves render_outline.
  struct Restore {
    TextureState& t;
    Point origin;
    PolyLook& look;
    PolyLook saved;
    ~Restore() {
      t.origin = origin;
      look = saved;
    }
  } restore{t, t.origin, render.look, render.look};
  t.origin = origin;
  render.look.interior_mode = interior_mode::kTexture;
  render.look.outline_mode = outline_mode::kOff;
  render.look.shadow = 0;
  for (const ListNode* e = list; e != nullptr; e = e->next) {
    const LookRecord* record = e->look();
    if (record == nullptr || record->polygon == nullptr) continue;
    render_outline(ctx, *record->polygon, 2);
  }
}

}  // namespace pictra
