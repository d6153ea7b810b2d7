// Textures: a piece of the picture (or a cell) that the texture brushes,
// the TEXTURE interior of outlines and the texture fill paint with.
//
// The current texture is a tile of w x h pixels registered to the picture:
// tile pixel (0, 0) lies at the texture's origin, so picture point (x, y)
// shows tile pixel (wrap_mod(x - origin x, w), wrap_mod(y - origin y, h)).
// A texture taken from a dragged box has its origin at the box's lower-left
// corner, so painting over the box gives back what was there; a cell used
// as the texture has its origin at the picture's corner (0, 0).
//
// Beside the tile the texture keeps a copy doubled in both directions
// (2w x 2h), so that any run of at most w pixels and any disc that fits
// half the tile lies in one piece of it, whatever the offset in the tile:
// the copies then move whole runs with the span primitives.
//
// The tile is also on the cell list; the list and the texture hold one
// reference each, so deleting the cell leaves the texture as it was.
// docs/effects.md ("Textures") has the choices the tools make.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/store.hpp"
#include "shapes/point.hpp"

namespace pictra {

class Context;
struct BoxFigure;
struct ListNode;

// ---- Kernels ----

struct TextureSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const TextureSize&, const TextureSize&) = default;
};

// The shortest repeat the search accepts, and how far apart (the mean of
// the largest component difference per compared pixel pair) the pixels
// one repeat apart may be.
inline constexpr int kMinRepeat = 4;
inline constexpr int kRepeatTolerance = 8;

// The shortest shift p, kMinRepeat <= p <= n / 2 (n the box's extent along
// the axis), after which the pixels of a w x h box (row-major from row 0)
// repeat within the tolerance; colour bits only. 0 when there is none.
int repeat_period(std::span<const std::uint32_t> pixels, int w, int h, bool vertical);
// The repeat in both axes, or nothing when either has none.
std::optional<TextureSize> find_repeat(std::span<const std::uint32_t> pixels, int w, int h);

// The tile (w x h, row-major) doubled in both directions: 2w x 2h.
std::vector<std::uint32_t> double_texture(std::span<const std::uint32_t> tile, int w, int h);

// The largest size of the tiled texture brushes for a tile of w x h: half
// the tile, the width converted to rows by the aspect ratio, and at least
// 1 (a tile one or two pixels across paints single pixels).
int texture_brush_max_size(int w, int h, int aspx, int aspy);
// The radius a dab of `size` uses: size - 1, made smaller while its disc
// would not fit half the tile (so it always lies inside the doubled copy).
int texture_brush_radius(int size, int w, int h, int aspx, int aspy);

// Where in the doubled copy the disc that a dab of radius r (half width
// `half_width` on its centre row) at picture point (x, y) copies from is
// centred: the tile offset of the disc's lower-left corner plus the radii.
Point doubled_disc_centre(int x, int y, Point origin, TextureSize tile, int r, int half_width);

// The picture position of the lower-left corner of the tile that holds
// (x, y), tiles laid from the origin.
Point tile_corner(int x, int y, Point origin, TextureSize tile);

// A random index 0 .. n - 1 from two random bytes, the first the high one:
// (high x 256 + low) x n >> 16, so every column of a picture-wide texture
// can come up.
int random_index(std::uint8_t high, std::uint8_t low, int n);

// A point of a disc given by its half widths (paint/disc.hpp), as an
// offset from the centre: the row from the first byte, the column within
// that row's half width from the second.
Point disc_point(const std::vector<int>& half_widths, std::uint8_t row_byte, std::uint8_t column_byte);

// A picture pixel as the artist painted it: the shown mask's tint
// (`mask_tint`, colour bits) and the guides' colour taken out of pixels
// that carry those bits, then the colour bits alone.
std::uint32_t plain_colour(std::uint32_t pixel, std::uint32_t mask_tint, std::uint32_t guide_colour);

// ---- The current texture ----

struct TextureState {
  explicit TextureState(Context& ctx);

  ImageHandle tile;
  ImageHandle doubled;
  Point origin;

  TextureSize size() const { return tile ? TextureSize{tile->width, tile->height} : TextureSize{}; }
};

bool has_texture(Context& ctx);

// The w x h part of the screen from (x, y), in plain colours, becomes the
// texture with its origin there; the tile goes onto the cell list. False
// (after "~mem") when the memory is not there: the texture is as before.
bool capture_texture(Context& ctx, int x, int y, TextureSize size);
// A cell becomes the texture, origin (0, 0); the texture holds one more
// reference to it. False after "~mem", the texture as before.
bool use_cell_as_texture(Context& ctx, Image* cell);

// The texture's pixel at picture point (x, y) (black with no texture).
std::uint32_t texture_pixel(Context& ctx, int x, int y);
// Copies the texture onto row y of the target from x1 to x2 through the
// copy form of the pipeline, one copy span per tile width.
void texture_span(Context& ctx, int x1, int y, int x2);

// The texture fill's kernel: the inside of every outline of the list
// painted with the texture from `origin` (the texture's own origin is
// back afterwards), through the pipeline as the painting preparation set
// it; anti-aliased edges as the look settings say; no outline stroke and
// no shadow. The look settings are put back afterwards, on an escape too.
void fill_outlines_with_texture(Context& ctx, const ListNode* list, Point origin);

}  // namespace pictra
