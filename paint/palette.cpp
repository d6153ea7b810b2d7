/*
 * Draws the palette window, moves it between its own image and the screen, and carries out presses
 * on its areas. Showing exchanges the window's pixels with the picture's: while it is shown, the
 * image holds the covered picture and the screen holds the window. Drawing goes through surface(),
 * which picks the right one of the two, so the same code serves a shown and a hidden window.
 * palette_hit turns a pen place into an area number, and palette_press runs the action of such a
 * number. The window must be hidden before its image is replaced or freed, or the covered picture
 * is lost.
 */
#include "paint/palette.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/startup.hpp"
#include "core/timing.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/tga.hpp"
#include "image/tga_io.hpp"
#include "input/cursor.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "paint/colour_bar.hpp"
#include "paint/colour_run.hpp"
#include "paint/colour_run_tools.hpp"
#include "paint/colour_tools.hpp"
#include "paint/disc.hpp"
#include "paint/palette_tools.hpp"
#include "paint/pipeline.hpp"
#include "platform/dos.hpp"
#include "ui/dialogue.hpp"
#include "ui/dialogue_keys.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

using namespace palette_area;

// The areas; docs/palette.md draws them.
constexpr std::array<PaletteRect, kPaletteAreas> kAreas = {{
    {1, 14, 97, 62},      // 0 mixing area
    {118, 64, 157, 78},   // 1 outline colour
    {124, 23, 149, 32},   // 2 Mix Brush
    {99, 23, 124, 32},    // 3 colour space
    {99, 13, 117, 22},    // 4 store a colour in a mixing cell
    {171, 13, 198, 22},   // 5 size
    {1, 64, 40, 78},      // 6 current colour
    {149, 23, 174, 32},   // 7 sample
    {40, 64, 79, 78},     // 8 test colour
    {79, 64, 118, 78},    // 9 background colour
    {188, 53, 198, 62},   // 10 component 1 up
    {188, 43, 198, 52},   // 11 component 2 up
    {188, 33, 198, 42},   // 12 component 3 up
    {127, 53, 137, 62},   // 13 component 1 down
    {127, 43, 137, 52},   // 14 component 2 down
    {127, 33, 137, 42},   // 15 component 3 down
    {137, 53, 188, 62},   // 16 bar 1
    {137, 43, 188, 52},   // 17 bar 2
    {137, 33, 188, 42},   // 18 bar 3
    {153, 13, 171, 22},   // 19 move the window
    {117, 13, 135, 22},   // 20 fill the mixing area
    {157, 64, 198, 78},   // 21 shadow colour
    {135, 13, 153, 22},   // 22 swatch
    {174, 23, 198, 32},   // 23 mask bit
    {1, 1, 161, 12},      // 24 colour run strip
    {163, 1, 198, 12},    // 25 the run's OK button
}};

// The figure of each bar, to its left.
constexpr PaletteRect kFigureBoxes[3] = {{99, 53, 127, 62}, {99, 43, 127, 52}, {99, 33, 127, 42}};

constexpr std::uint32_t kWindowColour = 0x00303030;
constexpr std::uint32_t kButtonColour = 0x00585858;
constexpr std::uint32_t kButtonOnColour = 0x00A0A040;
constexpr std::uint32_t kTextColour = 0x00FFFFFF;
constexpr std::uint32_t kEmptyRunCell = 0x00181818;
// Bit 31, the mask bit, lies outside kColourBits, so masking with kColourBits drops it from a
// colour before it is drawn.
constexpr std::uint32_t kMaskFlag = 0x80000000;
constexpr std::uint32_t kColourBits = 0x00FFFFFF;
// The bars' colours in RGB.
constexpr std::uint32_t kRgbBars[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};

PaletteState& state(Context& ctx) {
  // The palette image comes from the store, which must outlive it.
  ctx.get<ImageStore>();
  return ctx.get<PaletteState>();
}

// What the Mix Brush took the place of while it is on.
struct MixBrushSaved {
  // The loop's current_tool points at this record while the Mix Brush is on, so it must stay in
  // place until mix_brush_off.
  ToolRecord record;
  ToolRecord* tool = nullptr;
  std::function<void(Context&)> stroke;
  SizeRange range;
  int size = 1;
  CursorPair cursor;
};

// ---- The window's pixels, wherever they are ----

struct Surface {
  Image* image = nullptr;
  // Added to a window coordinate to get the image's: the window's place on the screen while shown,
  // 0 in its own image.
  int dx = 0;
  int dy = 0;
};

// Asked again for each drawing call instead of being kept, because showing or hiding the window
// changes the answer. The image pointer is null when the window is hidden and no image has been
// built.
Surface surface(Context& ctx) {
  PaletteState& st = state(ctx);
  if (st.shown) return Surface{&ctx.get<Pixels>().screen, st.at.x, st.at.y};
  return Surface{st.image.get(), 0, 0};
}

// Tests the window's bounds and then the image's, since a screen smaller than the window holds
// only part of it.
bool inside(const Surface& s, int x, int y) {
  if (s.image == nullptr || !has_pixels(*s.image)) return false;
  if (x < 0 || y < 0 || x >= kPaletteWidth || y >= kPaletteHeight) return false;
  const int ix = x + s.dx;
  const int iy = y + s.dy;
  return ix >= 0 && iy >= 0 && ix < s.image->width && iy < s.image->height;
}

// A pixel outside the window or the image is dropped without a sign, so callers need not clip.
void put_window_pixel(Context& ctx, int x, int y, std::uint32_t colour) {
  const Surface s = surface(ctx);
  if (!inside(s, x, y)) return;
  tga::put_span(*s.image, x + s.dx, y + s.dy, 1, &colour);
}

// Both corners are included. The box is clipped in window coordinates to the window and to the
// image: with the window at x = 0 on a screen 150 wide, x2 is at most 149. A box with nothing left
// draws nothing.
void fill(Context& ctx, int x1, int y1, int x2, int y2, std::uint32_t colour) {
  const Surface s = surface(ctx);
  if (s.image == nullptr || !has_pixels(*s.image)) return;
  x1 = std::max({x1, 0, -s.dx});
  y1 = std::max({y1, 0, -s.dy});
  x2 = std::min({x2, kPaletteWidth - 1, s.image->width - 1 - s.dx});
  y2 = std::min({y2, kPaletteHeight - 1, s.image->height - 1 - s.dy});
  if (x1 > x2 || y1 > y2) return;
  const std::vector<std::uint32_t> row(static_cast<std::size_t>(x2 - x1 + 1), colour);
  for (int y = y1; y <= y2; ++y) tga::put_span(*s.image, x1 + s.dx, y + s.dy, x2 - x1 + 1, row.data());
}

// An area owns the columns after its left edge up to and including its right one, and its rows
// likewise, so neighbours can share an edge number: column 40 belongs to the area from 1 to 40,
// not to the one from 40 to 79.
void fill_area(Context& ctx, const PaletteRect& r, std::uint32_t colour) {
  fill(ctx, r.left + 1, r.bottom + 1, r.right, r.top, colour);
}

// ---- Text ----

// The window's own letters, 3 x 5 pixels, each row three bits (the top bit
// the left column), the top row first: small enough for its buttons.
struct Glyph {
  char c;
  std::array<std::uint8_t, 5> rows;
};
constexpr Glyph kGlyphs[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}}, {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 6}},
    {'+', {0, 2, 7, 2, 0}}, {'-', {0, 0, 7, 0, 0}}, {'%', {5, 1, 2, 4, 5}},
};
constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;
// Three columns of letter and one blank column.
constexpr int kGlyphAdvance = 4;

const Glyph* glyph_of(char c) {
  // The table has capitals only, so small letters are drawn as capitals.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return &g;
  }
  // draw_text draws nothing for it but still moves on by one letter's width.
  return nullptr;  // a blank
}

// The text centred in the area, in its colour, cut at the area's edges.
// Colour escapes ("^l" and the like) are not drawn.
void draw_text(Context& ctx, const PaletteRect& r, std::string_view text, std::uint32_t colour) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The caret and the character after it are both skipped. A caret at the very end has no
    // partner and is kept, but as it has no glyph it only takes up a blank.
    if (text[i] == '^' && i + 1 < text.size()) {
      ++i;
      continue;
    }
    shown += text[i];
  }
  if (shown.empty()) return;
  // The gap after the last letter does not count: three letters take 3 * 4 - 1 = 11 columns.
  const int width = static_cast<int>(shown.size()) * kGlyphAdvance - 1;
  // For text wider than the area the difference is negative, so x starts left of the area and the
  // contains test below cuts both ends.
  int x = r.left + 1 + (r.width() - width) / 2;
  // y grows upwards, so this is the row of the letters' top line and the rows below it are top -
  // row. With bottom 23 and a height of 9 it is 23 + 2 + 5 = 30, and the letters fill rows 26 to
  // 30.
  const int top = r.bottom + (r.height() - kGlyphHeight) / 2 + kGlyphHeight;
  for (char c : shown) {
    if (const Glyph* g = glyph_of(c)) {
      for (int row = 0; row < kGlyphHeight; ++row) {
        for (int col = 0; col < kGlyphWidth; ++col) {
          // The left column is the highest of the three bits: a row value of 6 (binary 110) sets
          // columns 0 and 1 and leaves column 2 clear.
          const bool on = (g->rows[static_cast<std::size_t>(row)] >> (kGlyphWidth - 1 - col)) & 1;
          if (on && r.contains(x + col, top - row)) put_window_pixel(ctx, x + col, top - row, colour);
        }
      }
    }
    x += kGlyphAdvance;
  }
}

// A button or swatch leaves its right column to the frame, so that
// neighbours stand apart.
void fill_face(Context& ctx, const PaletteRect& r, std::uint32_t colour) {
  fill(ctx, r.left + 1, r.bottom + 1, r.right - 1, r.top, colour);
}

void draw_button(Context& ctx, int area, std::string_view text, bool on = false) {
  fill_face(ctx, kAreas[static_cast<std::size_t>(area)], on ? kButtonOnColour : kButtonColour);
  draw_text(ctx, kAreas[static_cast<std::size_t>(area)], text, on ? 0x00000000 : kTextColour);
}

// ---- The built-in drawing ----


void draw_mixing_grid(Context& ctx) {
  for (int row = 0; row < kMixRows; ++row) {
    for (int column = 0; column < kMixColumns; ++column) {
      fill_area(ctx, mixing_cell(column, row), mixing_grid_colour(column, row));
    }
  }
}

void draw_built_in(Context& ctx) {
  // This wipes the whole window, swatches and bars included, so redraw_palette_values has to
  // follow, as it does in draw_window.
  fill(ctx, 0, 0, kPaletteWidth - 1, kPaletteHeight - 1, kWindowColour);
  draw_mixing_grid(ctx);
  for (int c = 0; c < 3; ++c) {
    draw_button(ctx, kUp + c, "+");
    draw_button(ctx, kDown + c, "-");
  }
  draw_button(ctx, kSample, "Smp");
  draw_button(ctx, kStoreCell, "Cel");
  draw_button(ctx, kFill, "Clr");
  draw_button(ctx, kSwatch, "Swt");
  draw_button(ctx, kMove, "Mov");
}

// Draws the image's built-in pixels with the window hidden or not.
void draw_window(Context& ctx) {
  draw_built_in(ctx);
  redraw_palette_values(ctx);
}

const char* space_letters(ColourSpace space) {
  switch (space) {
    case ColourSpace::kHsv: return "HSV";
    case ColourSpace::kCmy: return "CMY";
    // RGB leaves the switch for the return below, which also gives a value outside the three
    // spaces an answer.
    case ColourSpace::kRgb: break;
  }
  return "RGB";
}

void draw_swatch(Context& ctx, int area, std::uint32_t colour, const std::string& label) {
  const PaletteRect& r = kAreas[static_cast<std::size_t>(area)];
  // Only the colour bits are painted, or a swatch on the screen would put the mask bit into its
  // pixels.
  fill_face(ctx, r, colour & kColourBits);
  draw_text(ctx, r, label, swatch_label_colour(colour));
}

std::string swatch_label(Context& ctx, const char* code) { return ctx.get<StatusLine>().label(code, 3); }

// ---- Exchange with the screen ----

void exchange(Context& ctx, PaletteState& st, PalettePlace at) {
  Pixels& px = ctx.get<Pixels>();
  Image* const source = px.source;
  Image* const destination = px.destination;
  px.source = st.image.get();
  px.destination = &px.screen;
  px.copy.mirror = false;
  px.copy.row_order = false;
  px.set_block(0, 0, kPaletteWidth - 1, kPaletteHeight - 1);
  px.exchange_copy(at.x, at.y);
  px.source = source;
  px.destination = destination;
}

// ---- The areas' actions ----

std::uint32_t screen_pixel_at_pen(Context& ctx) {
  const PenPosition p = pen_position(ctx);
  Pixels& px = ctx.get<Pixels>();
  Image* const target = px.target;
  // get_pixel reads from the target, which may be another image at this moment, so the screen
  // takes its place for the one read.
  px.target = px.screen_image;
  const std::uint32_t colour = px.get_pixel(p.x, p.y);
  px.target = target;
  return colour;
}

void record_current_colour(Context& ctx) {
  if (script_mode(ctx) != kRecording) return;
  record(ctx, "\nusrcol -1 -1 *col ");
  record_colour(ctx, static_cast<std::int32_t>(ctx.get<ColourState>().current));
}

// While the pen stays down the colour under it is the current colour.
void sample(Context& ctx) {
  // The body runs before the pen is read again, so even a short tap samples one colour.
  do {
    set_current_colour(ctx, screen_pixel_at_pen(ctx));
  } while (read_pen(ctx) == kPenPressed);
  record_current_colour(ctx);
}

void mix_brush_dabs(Context& ctx) {
  const PaletteRect& area = kAreas[kMixing];
  // The radius is one less than the size, so size 1 gives radius 0.
  const int r = std::max(ctx.get<StatusLine>().links().size() - 1, 0);
  const Pixels& px = ctx.get<Pixels>();
  const std::vector<int> widths = disc_half_widths(r, px.aspx, px.aspy);
  const int half_width = widths.empty() ? 0 : widths[0];
  // Radius, colour and step are read once for each press; only the pen's place is followed while
  // it stays down.
  const std::uint32_t colour = ctx.get<ColourState>().current;
  const int step = std::clamp(ctx.get<Settings>().step, 1, 32);
  do {
    const PenPosition pen = pen_position(ctx);
    const PalettePlace at = palette_position(ctx, pen.x, pen.y);
    // A dab that would cross the edge is left out whole rather than clipped, so the neighbouring
    // areas are not painted over. With the area's columns 2 to 97 and a half width of 5, the
    // centre must lie between 7 and 92.
    const bool wholly_inside = at.x - half_width > area.left && at.x + half_width <= area.right &&
                               at.y - r > area.bottom && at.y + r <= area.top;
    if (wholly_inside) {
      for_each_disc_row(widths, [&](int dy, int w) {
        for (int x = at.x - w; x <= at.x + w; ++x) {
          // Each pass starts from the pixel as the last pass left it, so holding the pen still
          // brings the mix nearer to the current colour step by step.
          const std::uint32_t old = palette_pixel(ctx, x, at.y + dy);
          put_window_pixel(ctx, x, at.y + dy, step_toward(old, colour, step) & kColourBits);
        }
      });
    }
  } while (read_pen(ctx) == kPenPressed);
}

void mix_brush_stroke(Context&) {}

// Must be called only while the brush is off, as palette_press sees to: a second call would save
// the Mix Brush's own record, stroke and size range as the ones to go back to.
void mix_brush_on(Context& ctx) {
  PaletteState& st = state(ctx);
  MixBrushSaved& saved = ctx.get<MixBrushSaved>();
  LoopState& loop = ctx.get<LoopState>();
  StatusLinks& links = ctx.get<StatusLine>().links();
  saved.tool = loop.current_tool;
  saved.stroke = loop.stroke;
  saved.range = links.size_range();
  saved.size = links.size();
  // The standard cursor, a cross drawn by exclusive-or, stands for the
  // brush while it paints only the mixing area.
  PictureCursor& cursor = ctx.get<PictureCursor>();
  // The cursor comes off while its old shape is still in place, since the exclusive-or that
  // removes it needs the shape that drew it.
  remove_pen_cursor(ctx);
  saved.cursor = std::exchange(cursor.top, CursorPair{});
  std::string label = ctx.get<StatusLine>().label("~qdpals", 12, "Mix Brush");
  // A leading escape is taken off so that the text below carries exactly one and the name none.
  if (label.rfind("^l", 0) == 0) label.erase(0, 2);
  saved.record.text = "^l" + label;
  saved.record.name = label;
  loop.current_tool = &saved.record;
  // Presses on the picture paint nothing while the Mix Brush is the tool.
  loop.stroke = &mix_brush_stroke;
  links.store_size_range(SizeRange{1, 30});
  st.mix_brush = true;
  // The range is stored first and the size then brought into it: a size of 45 becomes 30 here,
  // while saved.size keeps the 45 for mix_brush_off.
  show_size(ctx, std::clamp(saved.size, 1, 30));
  show_tool(ctx);
  draw_button(ctx, kMixBrush, "Mix", true);
  draw_palette_size(ctx);
}

void mix_brush_off(Context& ctx) {
  PaletteState& st = state(ctx);
  // Makes the call harmless when the brush is off, so reset_palette_mode can call this without
  // asking.
  if (!st.mix_brush) return;
  MixBrushSaved& saved = ctx.get<MixBrushSaved>();
  LoopState& loop = ctx.get<LoopState>();
  if (loop.current_tool == &saved.record) loop.current_tool = saved.tool;
  loop.stroke = saved.stroke;
  // As in mix_brush_on, the cursor is removed before its shape changes.
  remove_pen_cursor(ctx);
  ctx.get<PictureCursor>().top = saved.cursor;
  StatusLinks& links = ctx.get<StatusLine>().links();
  // The old range goes back before the old size, which may lie outside the brush's 1 to 30.
  links.store_size_range(saved.range);
  st.mix_brush = false;
  show_size(ctx, saved.size);
  show_tool(ctx);
  draw_button(ctx, kMixBrush, "Mix", false);
  draw_palette_size(ctx);
}

// Area 4: the artist presses a mixing cell, then moves the pen over the
// picture until the next press; the cell shows the colour under the pen.
void store_cell(Context& ctx) {
  show(ctx, {"~paletb"});
  // The press that chose this area may still be down; without the wait it could be taken for the
  // choice of a cell.
  wait_release(ctx);
  // A press anywhere but on a cell (or Ctrl-A's break flag) ends it.
  std::optional<int> cell;
  wait_press(ctx);
  if (!ctx.get<ScriptState>().break_flag && ctx.get<PenState>().picture_mode) {
    const PenPosition pen = pen_position(ctx);
    int item = 100;
    // palette_hit also accepts the margin round the window, so the cell is looked up separately; a
    // press on the margin or on another area leaves it empty and ends the tool.
    if (palette_hit(ctx, pen.x, pen.y, item) == kPaletteRegion) {
      const PalettePlace at = palette_position(ctx, pen.x, pen.y);
      cell = mixing_cell_at(at.x, at.y);
    }
  }
  if (!cell) {
    clear_prompt(ctx);
    return;
  }
  // Undoes the numbering of mixing_cell_at, column + kMixColumns * row.
  const PaletteRect r = mixing_cell(*cell % kMixColumns, *cell / kMixColumns);
  show(ctx, {"~paleta"});
  // The pen must come up first, or the press that chose the cell would end the loop below at once.
  wait_release(ctx);
  for (;;) {
    const int status = read_pen(ctx);
    if (auto key = take_key(ctx); key && key_char(*key) == kKeyEsc) escape(ctx);
    if (status == kPenPressed) break;
    // With the pen away there is no place to read, so the cell keeps the last colour it showed.
    if (status == kPenAway) continue;
    const PenPosition pen = pen_position(ctx);
    const PalettePlace at = palette_position(ctx, pen.x, pen.y);
    // Over the window itself nothing is sampled, so the cell takes its colour from the picture and
    // not from the palette.
    if (at.x >= 0 && at.x < kPaletteWidth && at.y >= 0 && at.y < kPaletteHeight) continue;
    fill_area(ctx, r, screen_pixel_at_pen(ctx));
  }
  clear_prompt(ctx);
}

// Area 5: the size steps every 0.1 s while the pen stays down, up on the
// right half, down on the left, wrapping round the tool's range.
void step_size(Context& ctx) {
  const PaletteRect& r = kAreas[kSize];
  StatusLinks& links = ctx.get<StatusLine>().links();
  const SizeRange range = links.size_range();
  // The half is decided once, at the press; sliding to the other half while the pen is down does
  // not turn the direction round.
  const PalettePlace at = palette_position(ctx, pen_position(ctx).x, pen_position(ctx).y);
  // For the area from 171 to 198 the middle is 171 + 27 / 2 = 184: column 185 and beyond step up,
  // 184 and below step down.
  const int step = at.x > r.left + r.width() / 2 ? 1 : -1;
  do {
    int size = links.size() + step;
    // In a range of 1 to 30, a step up from 30 gives 31 and wraps to 1, and a step down from 1
    // gives 0 and wraps to 30.
    if (size > range.max) size = range.min;
    if (size < range.min) size = range.max;
    show_size(ctx, size);
    draw_palette_size(ctx);
    delay(ctx, 10);
  } while (read_pen(ctx) == kPenPressed);
  // Recorded once after the loop, so a script gets the final size and not each step on the way.
  record_printf(ctx, "\nstsize -1 -1 *nr %d ", links.size());
}

// Areas 16-18: the pen's place along the bar gives the figure, then number
// entry fine-tunes it, shown as it changes.
void bar_edit(Context& ctx, int component) {
  const PaletteRect& r = kAreas[static_cast<std::size_t>(kBar + component)];
  const PenPosition pen = pen_position(ctx);
  const PalettePlace at = palette_position(ctx, pen.x, pen.y);
  ColourState& colours = ctx.get<ColourState>();
  const ColourSpace space = colours.space();
  // The left edge is not part of the bar, so its first column counts as 0: on the bar from 137 to
  // 188, x = 138 gives 0 and x = 188 gives 50.
  const int figure = bar_figure(space, component, at.x - r.left - 1, r.width());
  // When the figure is not accepted, neither the number entry nor the recording takes place.
  if (!set_current_figure(ctx, component, figure)) return;
  record(ctx, "\nignore 0 -1 ");
  {
    AbortHooks& hooks = abort_hooks(ctx);
    // For the length of the number entry the hook passes each value on to the current colour, so
    // the window follows the entry. The hook that was there before is kept and put back
    // afterwards.
    auto saved = std::exchange(hooks.cursor_move, {});
    hooks.cursor_move = [component](Context& c, int value) { set_current_figure(c, component, value); };
    const int value = ask_number(ctx, "~paletn", figure, 0, figure_max(space, component));
    abort_hooks(ctx).cursor_move = std::move(saved);
    // The value that was finally returned is set whatever the hook showed last.
    set_current_figure(ctx, component, value);
  }
  record_current_colour(ctx);
}

// While the mask is shown the bit can be taken off the current colour but not put on: a masked
// pixel written without the tint would come out of the next hide in the wrong colour. Otherwise
// the bit is flipped, 0x00FF0000 becoming 0x80FF0000 and back.
void toggle_mask_bit(Context& ctx) {
  const std::uint32_t colour = ctx.get<ColourState>().current;
  if ((colour & kMaskFlag) == 0 && ctx.get<StatusLine>().links().mask_shown()) {
    show_and_wait(ctx, {"~maski"});
    return;
  }
  set_current_colour(ctx, colour ^ kMaskFlag);
  record_current_colour(ctx);
}

void pick_into(Context& ctx, const char* name, const char* prompt, ColourSlot slot) {
  // The command name goes into the script first, so that anything the colour pick records comes
  // after it.
  record_head(ctx, name, -1, -1);
  set_colour(ctx, slot, pick_colour(ctx, prompt));
}

void run_tool(Context& ctx, const char* name, void (*tool)(Context&)) {
  record_head(ctx, name, -1, -1);
  tool(ctx);
}

}  // namespace

// Ties the window to the escape sequence as soon as the state is made: one step hides the window,
// the other leaves the Mix Brush and takes the mark off the run strip.
PaletteState::PaletteState(Context& ctx) {
  set_escape_step(ctx, EscapeStep::kPaletteWindow, hide_palette_window);
  set_escape_step(ctx, EscapeStep::kPaletteMode, reset_palette_mode);
}

const std::array<PaletteRect, kPaletteAreas>& palette_areas() { return kAreas; }

// Gives the first area that contains the place, or 100 for a place between the areas, which
// palette_press ignores.
int palette_area_at(int x, int y) {
  for (int i = 0; i < kPaletteAreas; ++i) {
    if (kAreas[static_cast<std::size_t>(i)].contains(x, y)) return i;
  }
  return 100;
}

// Row 0 is the bottom row. Neighbouring cells share an edge number, as the areas do. The cell size
// is a whole number of pixels, so any remainder of the division stays outside the cells, at the
// right and the top.
PaletteRect mixing_cell(int column, int row) {
  const PaletteRect& m = kAreas[kMixing];
  const int w = m.width() / kMixColumns;
  const int h = m.height() / kMixRows;
  return PaletteRect{m.left + column * w, m.bottom + row * h, m.left + (column + 1) * w, m.bottom + (row + 1) * h};
}

std::optional<int> mixing_cell_at(int x, int y) {
  for (int row = 0; row < kMixRows; ++row) {
    for (int column = 0; column < kMixColumns; ++column) {
      if (mixing_cell(column, row).contains(x, y)) return column + kMixColumns * row;
    }
  }
  return std::nullopt;
}

std::uint32_t mixing_grid_colour(int column, int row) {
  // Row 0 is a grey ramp: one level from 0 to 255 is copied into all three components by the
  // multiplication, so 128 gives 0x00808080. It starts at black and ends at white.
  if (row == 0) return static_cast<std::uint32_t>(scale(255, column, kMixColumns - 1)) * 0x00010101u;
  // The rows above share one hue per column, 45 degrees apart, so column 3 has hue 135: dark in
  // row 1, full in row 2 and pale from row 3 on.
  const int hue = column * 45;
  if (row == 1) return hsv_to_colour(hue, 255, 128);
  if (row == 2) return hsv_to_colour(hue, 255, 255);
  return hsv_to_colour(hue, 110, 255);
}

PalettePlace keep_palette_inside(PalettePlace want, int screen_width, int screen_height) {
  PalettePlace p;
  // The lower limit is applied last: on a screen smaller than the window the first step gives a
  // negative place, which becomes 0, so the lower-left part stays visible and the rest is cut.
  p.x = std::max(std::min(want.x, screen_width - kPaletteWidth), 0);
  p.y = std::max(std::min(want.y, screen_height - kPaletteHeight), 0);
  return p;
}

// Must be called with the window hidden, since a shown window's old image holds the covered part
// of the picture. Returns false and leaves no image when the store cannot supply one.
bool build_palette_window(Context& ctx) {
  PaletteState& st = state(ctx);
  st.image = ctx.get<ImageStore>().make(kPaletteWidth, kPaletteHeight);
  if (!st.image) return false;
  // Set before drawing, because surface() would otherwise send the drawing to the screen.
  st.shown = false;
  draw_window(ctx);
  return true;
}

void load_default_palette(Context& ctx) {
  const std::string name = system_file(ctx, "DEFAULT.PAL");
  // If the file cannot be read, the window keeps the drawing it has.
  if (ImageHandle image = read_palette_file(ctx, name)) replace_palette_image(ctx, std::move(image));
  // The colour fields of the status line and the window.
  show_colour(ctx, ctx.get<ColourState>().current);
  redraw_palette_values(ctx);
}

void release_palette_window(Context& ctx) {
  // Brings the covered picture back to the screen before the image that holds it is let go.
  hide_palette_window(ctx);
  state(ctx).image.reset();
}

bool palette_window_shown(Context& ctx) { return state(ctx).shown; }

void show_palette_window(Context& ctx) {
  PaletteState& st = state(ctx);
  // Showing a shown window would swap the picture back while the state still said shown.
  if (!st.image || st.shown) return;
  // The cursor is drawn over the picture by exclusive-or; it comes off
  // first so that the exchange takes the picture alone.
  remove_pen_cursor(ctx);
  Settings& s = ctx.get<Settings>();
  const Image& screen = ctx.get<Pixels>().screen;
  const PalettePlace at = keep_palette_inside(PalettePlace{s.palx, s.paly}, screen.width, screen.height);
  // The corrected place is stored, so the settings agree with where the window really is.
  s.palx = at.x;
  s.paly = at.y;
  exchange(ctx, st, at);
  // The place and the flag go together with the exchange: from here on surface() draws on the
  // screen at this place.
  st.at = at;
  st.shown = true;
}

void hide_palette_window(Context& ctx) {
  PaletteState& st = state(ctx);
  if (!st.image || !st.shown) return;
  remove_pen_cursor(ctx);
  // Uses the place of the last show and not the settings, which may have changed since; another
  // place would leave the window's pixels in the picture.
  exchange(ctx, st, st.at);
  st.shown = false;
}

void reset_palette_mode(Context& ctx) {
  PaletteState& st = state(ctx);
  mix_brush_off(ctx);
  if (st.run_marked) {
    // Cleared before the redraw, which would otherwise draw the mark again.
    st.run_marked = false;
    draw_run_strip(ctx);
  }
}

// A band of kPaletteMargin round the window still counts as the window, with item 100, so a press
// just beside it does not reach the picture area. The test works from the place of the last show
// and does not ask whether the window is shown now.
int palette_hit(Context& ctx, int x, int y, int& item) {
  const PalettePlace at = palette_position(ctx, x, y);
  if (at.x < -kPaletteMargin || at.y < -kPaletteMargin || at.x >= kPaletteWidth + kPaletteMargin ||
      at.y >= kPaletteHeight + kPaletteMargin) {
    item = 100;
    return kPadArea;
  }
  item = palette_area_at(at.x, at.y);
  return kPaletteRegion;
}

PalettePlace palette_position(Context& ctx, int x, int y) {
  const PaletteState& st = state(ctx);
  return PalettePlace{x - st.at.x, y - st.at.y};
}

// Runs the action of one area, by its number in the area table. Nothing happens while the window
// is hidden.
void palette_press(Context& ctx, int swatch) {
  if (!state(ctx).shown) return;
  ColourState& colours = ctx.get<ColourState>();
  // At least 1, so that a press on an up or down button does not stand still on a step of 0.
  const int step = std::clamp(ctx.get<Settings>().step, 1, 255);
  switch (swatch) {
    case kMixing:
      if (state(ctx).mix_brush) {
        mix_brush_dabs(ctx);
      } else {
        sample(ctx);
      }
      break;
    case kSample: sample(ctx); break;
    case kOutline: pick_into(ctx, "olcol", "~paletm", ColourSlot::kOutline); break;
    case kCurrent: pick_into(ctx, "usrcol", "~paletd", ColourSlot::kCurrent); break;
    case kTest: pick_into(ctx, "tstcol", "~palete", ColourSlot::kTest); break;
    case kBackground: pick_into(ctx, "bkgcol", "~paletc", ColourSlot::kBackground); break;
    case kShadow: pick_into(ctx, "shdcol", "~paletl", ColourSlot::kShadow); break;
    case kMixBrush:
      if (state(ctx).mix_brush) {
        mix_brush_off(ctx);
      } else {
        mix_brush_on(ctx);
      }
      break;
    case kSpace: set_colour_space(ctx, static_cast<int>(next_colour_space(colours.space()))); break;
    case kStoreCell: store_cell(ctx); break;
    case kSize: step_size(ctx); break;
    case kUp:
    case kUp + 1:
    case kUp + 2:
      step_current_component(ctx, swatch - kUp, step);
      record_current_colour(ctx);
      break;
    case kDown:
    case kDown + 1:
    case kDown + 2:
      step_current_component(ctx, swatch - kDown, -step);
      record_current_colour(ctx);
      break;
    case kBar:
    case kBar + 1:
    case kBar + 2: bar_edit(ctx, swatch - kBar); break;
    case kMove: run_tool(ctx, "movpal", movpal); break;
    // The name is qualified because the parameter swatch hides the function of the same name here.
    case kSwatch: run_tool(ctx, "swatch", &pictra::swatch); break;
    case kFill: run_tool(ctx, "palclr", palclr); break;
    case kMaskBit: toggle_mask_bit(ctx); break;
    case kRunStrip:
    case kRunOk: run_tool(ctx, "palgrd", palgrd); break;
    default: break;  // 100: between the areas
  }
  // Waits for the pen to come up, so that one press does not start a second action.
  wait_release(ctx);
}

// Returns 0 outside the window or the image, which a caller cannot tell from a black pixel.
std::uint32_t palette_pixel(Context& ctx, int x, int y) {
  const Surface s = surface(ctx);
  if (!inside(s, x, y)) return 0;
  std::uint32_t colour = 0;
  tga::get_span(*s.image, x + s.dx, y + s.dy, 1, &colour);
  return colour;
}

void palette_fill(Context& ctx, int x1, int y1, int x2, int y2, std::uint32_t colour) {
  fill(ctx, x1, y1, x2, y2, colour);
}

void fill_mixing_area(Context& ctx, std::uint32_t colour) { fill_area(ctx, kAreas[kMixing], colour); }

// Each pixel is clipped on its own, so a row may start or end beyond the window.
void palette_put_row(Context& ctx, int x, int y, int n, const std::uint32_t* pixels) {
  for (int i = 0; i < n; ++i) put_window_pixel(ctx, x + i, y, pixels[i]);
}

void redraw_palette_values(Context& ctx) {
  if (!state(ctx).image) return;
  const ColourState& colours = ctx.get<ColourState>();
  draw_palette_readout(ctx, colours.current, {true, true, true});
  // The current colour is missing from this list because the readout above has already drawn its
  // swatch.
  for (ColourSlot slot : {ColourSlot::kTest, ColourSlot::kBackground, ColourSlot::kOutline, ColourSlot::kShadow}) {
    draw_palette_swatch(ctx, slot, ctx.get<ColourState>().slot(slot));
  }
  draw_button(ctx, kMixBrush, "Mix", state(ctx).mix_brush);
  draw_palette_size(ctx);
  draw_run_strip(ctx);
  const PaletteRect& ok = kAreas[kRunOk];
  fill_area(ctx, ok, kButtonColour);
  draw_text(ctx, ok, ctx.get<StatusLine>().label("~qok", 2, "OK"), kTextColour);
}

// The flags choose which bars and figures are redrawn; the current colour's swatch, the colour
// space button and the mask button are drawn in any case.
void draw_palette_readout(Context& ctx, std::uint32_t colour, std::array<bool, 3> bars) {
  if (!state(ctx).image) return;
  ColourState& colours = ctx.get<ColourState>();
  StatusLine& status = ctx.get<StatusLine>();
  draw_swatch(ctx, kCurrent, colour, (colour & kMaskFlag) ? swatch_label(ctx, "~qstatas") : std::string());
  const ColourSpace space = colours.space();
  const Figures figures = colour_figures(colour, space, colours.hue_lock);
  const char* letters = space_letters(space);
  for (int c = 0; c < 3; ++c) {
    if (!bars[static_cast<std::size_t>(c)]) continue;
    const PaletteRect& r = kAreas[static_cast<std::size_t>(kBar + c)];
    const BarLook look = bar_look(space, c, figures[static_cast<std::size_t>(c)], r.width(), kRgbBars[c]);
    Image* image = surface(ctx).image;
    if (image != nullptr) {
      const Surface s = surface(ctx);
      // draw_bar works in the image's coordinates, so the window's offset is added here.
      draw_bar(*image, r.left + 1 + s.dx, r.bottom + 1 + s.dy, r.width(), r.height(), look);
    }
    // The figure as the readout shows it (a percentage when set so).
    const int shown = status.readout.shown ? status.readout.figures[static_cast<std::size_t>(c)]
                                           : figures[static_cast<std::size_t>(c)];
    const PaletteRect& box = kFigureBoxes[c];
    fill_area(ctx, box, kWindowColour);
    draw_text(ctx, box, std::string(1, letters[c]) + " " + std::to_string(shown), kTextColour);
  }
  draw_button(ctx, kSpace, letters);
  draw_button(ctx, kMaskBit, "Msk", (colour & kMaskFlag) != 0);
}

void draw_palette_swatch(Context& ctx, ColourSlot slot, std::uint32_t colour) {
  if (!state(ctx).image) return;
  const ColourSlotInfo& info = colour_slot_info(slot);
  // The current colour's swatch belongs to the readout, which also keeps the mask button in step
  // with it; the bars are left alone.
  if (slot == ColourSlot::kCurrent) {
    draw_palette_readout(ctx, colour, {false, false, false});
    return;
  }
  draw_swatch(ctx, info.swatch, colour, swatch_label(ctx, info.label_code));
}

void draw_palette_size(Context& ctx) {
  if (!state(ctx).image) return;
  // The signs stand over the halves that step_size reads: size 5 shows as -5+, with down on the
  // left and up on the right.
  draw_button(ctx, kSize, "-" + std::to_string(ctx.get<StatusLine>().links().size()) + "+");
}

void draw_run_strip(Context& ctx) {
  PaletteState& st = state(ctx);
  if (!st.image) return;
  const PaletteRect& strip = kAreas[kRunStrip];
  const ColourRun& run = ctx.get<ColourRun>();
  // Whole pixels per slot, never 0; columns left over at the right keep the window's colour.
  const int w = std::max(strip.width() / kRunSlots, 1);
  fill_area(ctx, strip, kWindowColour);
  for (int i = 0; i < kRunSlots; ++i) {
    const int x1 = strip.left + 1 + i * w;
    const std::uint32_t colour = i < run.count ? run.slots[static_cast<std::size_t>(i)] & kColourBits : kEmptyRunCell;
    fill(ctx, x1, strip.bottom + 1, x1 + w - 1, strip.top, colour);
    // The insertion place counts from 1: a value of 1 marks the first slot, and 0 marks none.
    if (st.run_marked && i + 1 == run.insertion) {
      // The mark: a bar in the colour that shows on the cell.
      fill(ctx, x1, strip.top - 2, x1 + w - 1, strip.top, swatch_label_colour(colour));
      fill(ctx, x1, strip.bottom + 1, x1 + w - 1, strip.bottom + 3, swatch_label_colour(colour));
    }
  }
}

void replace_palette_image(Context& ctx, ImageHandle image) {
  PaletteState& st = state(ctx);
  const bool shown = st.shown;
  // The hide gives the screen its picture back before the old image is dropped, and makes the
  // redraw below go into the new image. A window that was shown is then shown again.
  hide_palette_window(ctx);
  st.image = std::move(image);
  redraw_palette_values(ctx);
  if (shown) show_palette_window(ctx);
}

Image* palette_image(Context& ctx) {
  // After the hide the image holds the window's own pixels and not the covered picture. The window
  // stays hidden, so a caller that wants it back must show it. The pointer is null when there is
  // no image, and the state keeps the ownership.
  hide_palette_window(ctx);
  return state(ctx).image.get();
}

void place_palette_window(Context& ctx, PalettePlace place) {
  // Read before the hide clears it. A hidden window only gets its new place stored, and the next
  // show uses it.
  const bool shown = palette_window_shown(ctx);
  hide_palette_window(ctx);
  const Image& screen = ctx.get<Pixels>().screen;
  const PalettePlace at = keep_palette_inside(place, screen.width, screen.height);
  Settings& s = ctx.get<Settings>();
  s.palx = at.x;
  s.paly = at.y;
  if (shown) show_palette_window(ctx);
}

}  // namespace pictra
