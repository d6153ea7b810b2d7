// The palette window: a small picture of swatches, bars, buttons, a mixing
// area and the colour run strip that the program keeps in an image of its
// own and shows on the board over the picture. docs/palette.md has the
// layout and what each of its 26 areas does.
//
// Shown, the window's pixels are on the screen at its place and the image
// holds the picture they cover (the two are exchanged, so hiding it brings
// the picture back bit for bit). Every drawing into the window goes to
// wherever its pixels are at the time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "image/store.hpp"
#include "paint/colour.hpp"

namespace pictra {

class Context;

// 64 000 bytes: small enough for conventional memory when there is no
// expanded memory.
constexpr int kPaletteWidth = 200;
constexpr int kPaletteHeight = 80;
constexpr int kPaletteAreas = 26;
// The region code of a press on the shown window.
constexpr int kPaletteRegion = 99;
// A press this far outside the window still belongs to it (and does
// nothing); one farther out is a press on the picture.
constexpr int kPaletteMargin = 5;

// An area of the window, relative to its bottom-left corner: it holds the
// positions with left < x <= right and bottom < y <= top.
struct PaletteRect {
  int left = 0;
  int bottom = 0;
  int right = 0;
  int top = 0;
  bool contains(int x, int y) const { return left < x && x <= right && bottom < y && y <= top; }
  int width() const { return right - left; }
  int height() const { return top - bottom; }
};

namespace palette_area {
constexpr int kMixing = 0;
constexpr int kOutline = 1;
constexpr int kMixBrush = 2;
constexpr int kSpace = 3;
constexpr int kStoreCell = 4;
constexpr int kSize = 5;
constexpr int kCurrent = 6;
constexpr int kSample = 7;
constexpr int kTest = 8;
constexpr int kBackground = 9;
constexpr int kUp = 10;    // 10-12
constexpr int kDown = 13;  // 13-15
constexpr int kBar = 16;   // 16-18
constexpr int kMove = 19;
constexpr int kFill = 20;
constexpr int kShadow = 21;
constexpr int kSwatch = 22;
constexpr int kMaskBit = 23;
constexpr int kRunStrip = 24;
constexpr int kRunOk = 25;
}  // namespace palette_area

const std::array<PaletteRect, kPaletteAreas>& palette_areas();
// The first area holding the position (relative to the window), or 100.
int palette_area_at(int x, int y);

// The mixing grid: 8 columns by 4 rows of cells over the mixing area.
constexpr int kMixColumns = 8;
constexpr int kMixRows = 4;
PaletteRect mixing_cell(int column, int row);
// The cell (column + 8 row) holding the position, if any.
std::optional<int> mixing_cell_at(int x, int y);
// The built-in colour of a cell: the bottom row greys from black to white,
// the rows above eight hues, dark, full and pale.
std::uint32_t mixing_grid_colour(int column, int row);

// Where the window goes on a screen of this size: the place asked for,
// moved in so that the whole window is on the screen.
struct PalettePlace {
  int x = 0;
  int y = 0;
  bool operator==(const PalettePlace&) const = default;
};
PalettePlace keep_palette_inside(PalettePlace want, int screen_width, int screen_height);

struct PaletteState {
  PaletteState() = default;
  // Built, it gives the escape action its steps: the window hidden and its
  // mode reset.
  explicit PaletteState(Context& ctx);
  ImageHandle image;
  bool shown = false;
  PalettePlace at;  // where it is shown
  // The Mix Brush and what it took the place of.
  bool mix_brush = false;
  std::optional<int> size_before;
  // The run strip's mark of the insertion point is shown while the run is
  // edited.
  bool run_marked = false;
};

// Start-up: the built-in palette image (false when there is no memory for
// it), then DEFAULT.PAL over it when there is one, read without messages,
// and the colour fields shown.
bool build_palette_window(Context& ctx);
void load_default_palette(Context& ctx);

// At the end of the program: the window hidden and its image given back;
// drawing into the window does nothing after.
void release_palette_window(Context& ctx);

bool palette_window_shown(Context& ctx);
// Shows the window at the settings' place (palx, paly), moved inside the
// screen first.
void show_palette_window(Context& ctx);
void hide_palette_window(Context& ctx);
// The escape action's reset: the Mix Brush off and the run strip's mark
// taken away.
void reset_palette_mode(Context& ctx);

// The hit test of a press at a picture position while the window is shown:
// the region (99, or -1 for the picture beyond the margin) and the item
// (the area, or 100 on none).
int palette_hit(Context& ctx, int x, int y, int& item);

// A press on area `swatch` of the shown window (the pen event holds it).
void palette_press(Context& ctx, int swatch);

// The window's pixels, wherever they are; 0 outside it.
std::uint32_t palette_pixel(Context& ctx, int x, int y);
// Fills a rectangle of the window, corners (x1, y1) and (x2, y2) inclusive.
void palette_fill(Context& ctx, int x1, int y1, int x2, int y2, std::uint32_t colour);
void fill_mixing_area(Context& ctx, std::uint32_t colour);
// Puts n pixels into row y of the window from x on (clipped to it).
void palette_put_row(Context& ctx, int x, int y, int n, const std::uint32_t* pixels);
// A press position relative to the shown window.
PalettePlace palette_position(Context& ctx, int x, int y);

// Redraws what shows the program's values: the five colour swatches, the
// bars and figures, the space, the size, the Mix Brush button and the run.
void redraw_palette_values(Context& ctx);
void draw_palette_readout(Context& ctx, std::uint32_t colour, std::array<bool, 3> bars);
void draw_palette_swatch(Context& ctx, ColourSlot slot, std::uint32_t colour);
void draw_palette_size(Context& ctx);
void draw_run_strip(Context& ctx);

// Replaces the palette image (lodpal): the values are drawn on the new one,
// and a shown window shows it at once.
void replace_palette_image(Context& ctx, ImageHandle image);
// The palette image with the window's pixels in it (hidden first).
Image* palette_image(Context& ctx);

// Moves the window to a place (kept inside the screen) and stores it in
// the settings; a shown window is shown there.
void place_palette_window(Context& ctx, PalettePlace place);

}  // namespace pictra
