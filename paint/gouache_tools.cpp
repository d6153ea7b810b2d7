/*
 * Connects the gouache kernels to the rest of the program: the brush and pen tools, their settings
 * box, the list of presets and the loading and saving of ART files. Choosing a tool builds the
 * tables in the shared GouacheState and installs the settings box as the prompt handler; from then
 * on each pen sample runs through run_stroke, which hands those tables to the kernel. A press in
 * the box changes one setting and rebuilds the tables from all of them. A preset is a copy of the
 * settings, colours and brush image, listed under a display image painted with the same kernel.
 * Loading a file makes each of its presets current in turn and adds it the same way.
 */
#include "paint/gouache_tools.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "display/status_line_tools.hpp"
#include "image/cells.hpp"
#include "image/store.hpp"
#include "input/keyboard.hpp"
#include "input/pen.hpp"
#include "outline/trig.hpp"
#include "paint/brushes.hpp"
#include "paint/colour.hpp"
#include "paint/colour_run.hpp"
#include "paint/colour_run_tools.hpp"
#include "paint/colour_tools.hpp"
#include "paint/gouache.hpp"
#include "paint/lines.hpp"
#include "paint/lines_pipeline.hpp"
#include "paint/palette.hpp"
#include "paint/pens.hpp"
#include "paint/pens_tools.hpp"
#include "paint/random.hpp"
#include "platform/dos.hpp"
#include "shapes/entry_support.hpp"
#include "shapes/rubber_band.hpp"
#include "shapes/entry.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/format.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// Equal to the height of the brush image, which lets add_preset copy a brush shape into the
// display image row for row.
constexpr int kDisplayHeight = 64;
constexpr int kDisplayWidth = 200;
constexpr int kValueColumn = 16;  // where the settings box writes its values
// 64 MiB, the most that read_all collects before it gives up on a file.
constexpr std::size_t kLargestArt = 64u << 20;

// The rows of the settings box ("~pressj").
enum SettingsRow {
  // The values are the row numbers themselves: settings_press receives them and write_value places
  // text by them, so the order has to match the lines of the box.
  kRowDirectionA = 0,
  kRowDirectionB,
  kRowSpread,
  kRowReach,
  kRowWetness,
  kRowLoad,
  kRowSource,
  kRowShape,
  kRowPresets,
};

// The tables are derived from the settings, the colours and the brush image, so code that changes
// one of these also rebuilds what follows from it. The stroke start refreshes the colours and the
// holes once more.
struct GouacheState {
  explicit GouacheState(Context& ctx) : presets(ctx.get<ImageStore>()) {}
  GouacheSettings settings;
  // Set when a tool is chosen or a file is loaded. Until then run_stroke ignores the pen.
  bool tables_made = false;
  GouacheTables tables;
  // What the colour table was last built from (sources 1 and 2).
  bool table_built = false;
  // These two and built_run are the key that lets an unforced build_colour_table return early. The
  // key does not include the source, so code that switches the source forces a build, as
  // settings_press does, or sets the table and the key itself, as apply_preset does.
  std::uint32_t built_from = 0;
  std::uint32_t built_to = 0;
  ColourRun built_run;
  std::vector<std::uint32_t> brush;  // the brush image with a brush shape
  GouacheStroke stroke;
  // The preset list: the display images (newest first, numbered from 0 as
  // they were added) and what each holds.
  Cells presets;
  // The display pointer is only a key into the presets list, which holds the image. An entry has
  // to go whenever its image leaves that list, or the pointer would dangle.
  struct Entry {
    Image* display;
    GouachePreset preset;
  };
  std::vector<Entry> preset_data;
};

GouacheState& gouache_state(Context& ctx) { return ctx.get<GouacheState>(); }

void gouache_stroke(Context& ctx, const PenSample& s);
void gouapen_stroke(Context& ctx, const PenSample& s);

const DrawingToolKind kGouache{"gouache", &gouache_stroke, kGouacheMinSize, kGouacheMaxSize, PenCursor::kCircle,
                               true};
const DrawingToolKind kGouapen{"gouapen", &gouapen_stroke, kGouapenMinSize, kGouapenMaxSize, PenCursor::kCircle,
                               true};

// The tool is recognised by its stroke function, so this holds for the brush and the pen and for
// no tool with another function.
bool gouache_current(Context& ctx) {
  const StrokeFn stroke = drawing_tool(ctx).stroke;
  return stroke == &gouache_stroke || stroke == &gouapen_stroke;
}

// The returned function keeps a reference to the context and must not outlive it.
Random run_random(Context& ctx) {
  return [&ctx] { return random_byte(ctx); };
}

// ---- Tables ----

void build_colour_table(Context& ctx, bool force) {
  GouacheState& st = gouache_state(ctx);
  const ColourState& colours = ctx.get<ColourState>();
  // The image source matches neither branch: its table was sampled from the screen or came with a
  // preset, and it stays as it is even when a build is forced.
  if (st.settings.source == kSourcePenShadow) {
    if (!force && st.table_built && st.built_from == colours.current && st.built_to == colours.shadow) return;
    st.tables.colours = blend_table(colours.current, colours.shadow);
    st.built_from = colours.current;
    st.built_to = colours.shadow;
    st.table_built = true;
  } else if (st.settings.source == kSourceRun) {
    const ColourRun& run = ensure_colour_run(ctx);
    if (!force && st.table_built && st.built_run == run) return;
    st.tables.colours = run_table(run.colours());
    st.built_run = run;
    st.table_built = true;
  }
}

void build_holes(Context& ctx) {
  GouacheState& st = gouache_state(ctx);
  // The holes are drawn at random anew on each call. Wetness 100 is level 0 and gives none,
  // wetness 50 is level 10 and takes one random byte for each byte of the bitmap, about half the
  // bits, and wetness 0 is level 20 with every bit set.
  st.tables.holes = dryness_holes(dryness_level(st.settings.wetness), run_random(ctx));
  // The shape comes second because it only adds holes; dryness_holes replaces the whole bitmap and
  // would wipe it out.
  if (st.settings.shape != kShapeDisk) add_shape_holes(st.tables.holes, st.brush);
}

void build_tables(Context& ctx) {
  GouacheState& st = gouache_state(ctx);
  st.tables.response = response_table(spread_level(st.settings.spread), st.settings.direction_b);
  // Kept beside the table so that start_gouache_stroke can tell whether direction B has changed
  // since the table was built.
  st.tables.response_direction = st.settings.direction_b;
  build_holes(ctx);
  build_colour_table(ctx, true);
}

// ---- The settings box ----

std::string option(Context& ctx, const char* code) {
  // Cut or padded to exactly 12 characters, so that a shorter word covers a longer one when
  // show_directions rewrites its rows without drawing the box again.
  std::string text = prompt_label(ctx, code).substr(0, 12);
  return text + std::string(12 - text.size(), ' ');
}

void write_value(Context& ctx, int row, const std::string& text) {
  set_text_cursor(ctx, kPromptLeft + kValueColumn - 1, prompt_screen_row(row));
  write_text(ctx, text);
}

void show_directions(Context& ctx) {
  const GouacheSettings& s = gouache_state(ctx).settings;
  write_value(ctx, kRowDirectionA, option(ctx, s.direction_a > 0 ? "~qpressa" : "~qpressb"));
  write_value(ctx, kRowDirectionB, option(ctx, s.direction_b > 0 ? "~qpressa" : "~qpressb"));
}

void show_settings(Context& ctx) {
  if (script_mode(ctx) == kPlayback) return;
  const GouacheSettings& s = gouache_state(ctx).settings;
  // The whole box comes before the values, since these are written over it and the numbers are not
  // padded.
  show(ctx, {"~pressj"});
  show_directions(ctx);
  write_value(ctx, kRowSpread, std::to_string(s.spread));
  write_value(ctx, kRowReach, std::to_string(s.reach));
  write_value(ctx, kRowWetness, std::to_string(s.wetness));
  write_value(ctx, kRowLoad, std::to_string(s.load));
  static const char* const kSources[] = {"~qpressc", "~qpressd", "~qpresse"};
  static const char* const kShapes[] = {"~qpressf", "~qpressg", "~qpressh"};
  // The clamps keep the index inside the arrays. Sources count from 1, hence the subtraction;
  // shapes count from 0.
  write_value(ctx, kRowSource, option(ctx, kSources[std::clamp(s.source, 1, 3) - 1]));
  write_value(ctx, kRowShape, option(ctx, kShapes[std::clamp(s.shape, 0, 2)]));
}

// ---- The strokes ----

GouacheDab dab_of(Context& ctx, const PenSample& s) {
  const PenToolState& pen = pen_tool_state(ctx);
  return GouacheDab{drawing_tool(ctx).size, pen.tip_size, limit_pressure(pen, s.pressure)};
}

// The keyboard's B since the last call: both directions turn round.
void take_reversal(Context& ctx) {
  KeyboardState& keys = ctx.get<KeyboardState>();
  if (!keys.reverse_request) return;
  // Cleared at once, so that one press of the key turns the directions round a single time and not
  // at each following sample.
  keys.reverse_request = false;
  GouacheState& st = gouache_state(ctx);
  st.settings.direction_a = -st.settings.direction_a;
  st.settings.direction_b = -st.settings.direction_b;
  // The stroke in progress works from its own a_prime, which a change of the settings alone would
  // not reach.
  st.stroke.a_prime = st.settings.direction_a;
  if (script_mode(ctx) != kPlayback && prompt_handler_installed(ctx)) show_directions(ctx);
}

// Handles one pen sample for either tool; call is the kernel that follows the stroke after its
// start. The first sample of a stroke only prepares the state and returns, the later ones go to
// the kernel.
template <class Call>
void run_stroke(Context& ctx, const PenSample& s, Call call) {
  GouacheState& st = gouache_state(ctx);
  if (!st.tables_made) return;
  Pixels& px = ctx.get<Pixels>();
  const Random random = run_random(ctx);
  const GouachePlot plot = [&px](int x, int y, std::uint32_t colour) {
    px.pipeline().set_write_colour(colour);
    px.put_pixel(x, y);
  };
  // This holds references to the local random and plot functions, so it is made again for each
  // sample and must not be stored in the state.
  const GouacheContext g{st.tables, st.settings, random, plot, px.aspx, px.aspy};
  const GouacheDab dab = dab_of(ctx, s);
  if (s.starts_stroke()) {
    // Unforced: the table is rebuilt only if the colours or the run have changed since the last
    // stroke, so a table that came with a preset lasts until then.
    build_colour_table(ctx, false);
    start_gouache_stroke(st.stroke, g, dab, s.x, s.y);
    // A stroke that runs out of paint adds holes to the shared bitmap, so each stroke needs a new
    // one. The budget and the holes draw on the same random source, and their order decides which
    // bytes each gets; paint_sample keeps the same order.
    build_holes(ctx);
    take_reversal(ctx);
    return;
  }
  take_reversal(ctx);
  call(st.stroke, g, dab, s.x, s.y);
}

void gouache_stroke(Context& ctx, const PenSample& s) { run_stroke(ctx, s, &gouache_brush_call); }
void gouapen_stroke(Context& ctx, const PenSample& s) { run_stroke(ctx, s, &gouache_pen_call); }

// ---- Pictures ----

std::uint32_t screen_pixel(Context& ctx, int x, int y) {
  Pixels& px = ctx.get<Pixels>();
  // get_pixel reads from the current target, so the screen image takes its place for the one read
  // and the old target is put back.
  Image* const target = px.target;
  px.target = px.screen_image;
  const std::uint32_t c = px.get_pixel(x, y);
  px.target = target;
  return c;
}

// The exchange copy between an image and the screen area at (x, y).
void exchange_with_screen(Pixels& px, Image& image, int x, int y) {
  // The copy swaps the two areas, so a second call with the same arguments puts both back.
  // ShownDisplay relies on this.
  CopyEnds ends(px, image, px.screen);
  px.set_block(0, 0, image.width - 1, image.height - 1);
  px.exchange_copy(x, y);
}

// The image source: the start press, the rubber band to the pen (held
// within 255 pixels along each axis, with a circle of the size at its
// middle), the end press; the table is sampled along the line.
Point held_end(Point a, Point p) {
  // Keeps the line to at most 256 points, the most line_table takes. The axes are held separately,
  // so a long line can change its slope: from (0, 0), the pen at (510, 100) gives (255, 100).
  return Point{std::clamp(p.x, a.x - 255, a.x + 255), std::clamp(p.y, a.y - 255, a.y + 255)};
}

std::vector<Point> source_band(Context& ctx, Point a, Point b) {
  std::vector<Point> points;
  add_line(points, a.x, a.y, b.x, b.y);
  const int r = drawing_tool(ctx).size;
  const int mx = (a.x + b.x) / 2;
  const int my = (a.y + b.y) / 2;
  const Pixels& px = ctx.get<Pixels>();
  const std::vector<int> widths = disc_half_widths(r, px.aspx, px.aspy);
  for_each_disc_row(widths, [&](int dy, int w) {
    const std::size_t k = static_cast<std::size_t>(std::abs(dy));
    // Only the points beyond the half width of the next row outward are kept, which leaves out the
    // inside of the disc: with w 4 and 2 in the next row, dx is 3 and 4 on both sides. The
    // outermost row has no row beyond it, and -1 lets it be drawn across its full width.
    const int inner = k + 1 < widths.size() ? widths[k + 1] : -1;
    for (int dx = std::max(inner + 1, 0); dx <= w; ++dx) {
      points.push_back(Point{mx + dx, my + dy});
      if (dx != 0) points.push_back(Point{mx - dx, my + dy});
    }
  });
  // The line and the circle can share points. unique drops only equal neighbours, so the sort has
  // to come first.
  std::sort(points.begin(), points.end(), [](Point p, Point q) { return p.x != q.x ? p.x < q.x : p.y < q.y; });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

void take_image_source(Context& ctx, Point a) {
  ShapeState& shapes = ctx.get<ShapeState>();
  Point b = a;
  {
    entry::Actions actions(ctx, [&shapes](Context& c) { shapes.band.erase(c); });
    actions.motion([&](Context& c) {
      shapes.band.show(c, source_band(c, a, held_end(a, entry::pen_point(c))), kBandWhite);
    });
    // Presses outside the pad are passed over; the band follows the pen until a press on the pad
    // ends it.
    while (entry::press(ctx) != entry::kPad) {
    }
    // Held in the same way as the band, so the line that is sampled is the line that was shown.
    // The band is erased before the loop below reads the screen.
    b = held_end(a, entry::press_point(ctx));
    shapes.band.erase(ctx);
  }
  const int dx = b.x - a.x;
  const int dy = b.y - a.y;
  // The longer axis sets the number of steps, and the loop moves one pixel along it each time
  // while scale gives the other coordinate. From (10, 10) to (14, 12), h is 4 and step 2 reads
  // (12, 11); the line gives h + 1 points.
  const int h = std::max(std::abs(dx), std::abs(dy));
  std::vector<std::uint32_t> points;
  for (int k = 0; k <= h; ++k) {
    const bool along_x = std::abs(dx) >= std::abs(dy);
    const int x = along_x ? a.x + (dx < 0 ? -k : k) : a.x + scale(dx, k, h);
    const int y = along_x ? a.y + scale(dy, k, h) : a.y + (dy < 0 ? -k : k);
    points.push_back(screen_pixel(ctx, x, y));
  }
  GouacheState& st = gouache_state(ctx);
  st.tables.colours = line_table(points);
  st.settings.source = kSourceImage;
}

void choose_source(Context& ctx) {
  GouacheState& st = gouache_state(ctx);
  entry::message(ctx, {"~pressh"});
  const int region = entry::press(ctx);
  if (region == entry::kPrompt) {
    const int line = entry::press_line(ctx);
    // Only the setting changes here. The table for these two sources comes from the forced build
    // in settings_press once this returns.
    if (line == 6) st.settings.source = kSourcePenShadow;
    if (line == 7) st.settings.source = kSourceRun;
  } else if (region == entry::kPad) {
    take_image_source(ctx, entry::press_point(ctx));
  }
  entry::done(ctx);
}

// The brush shape from the picture around the pen, or from a cell centred
// in the brush image.
void choose_shape(Context& ctx) {
  GouacheState& st = gouache_state(ctx);
  const Pixels& px = ctx.get<Pixels>();
  entry::message(ctx, {"~pressi"});
  const int region = entry::press(ctx);
  if (region == entry::kPrompt) {
    const int line = entry::press_line(ctx);
    if (line == 6) {
      st.settings.shape = kShapeDisk;
      st.brush.clear();
    } else if (line == 7) {
      // The message is closed before the cell list opens, which is why this branch returns without
      // reaching the done at the end. If no cell is picked, the shape and the brush stay as they
      // were.
      entry::done(ctx);
      Image* const cell = pick_cell(ctx);
      if (cell == nullptr) return;
      // Centres the cell: one 20 wide starts at column 17. For a cell wider than 54 the offset is
      // negative and both sides are cut off: at width 64 it is -5, and brush column 0 reads cell
      // column 5.
      const int left = (kBrushImageWidth - cell->width) / 2;
      const int bottom = (kBrushImageHeight - cell->height) / 2;
      st.brush = capture_shape(
          [&](int x, int y) {
            const int cx = x - left;
            const int cy = y - bottom;
            // Around the cell the picture counts as background, which capture_shape leaves black
            // and add_shape_holes turns into holes.
            if (cx < 0 || cy < 0 || cx >= cell->width || cy >= cell->height) return px.background_colour;
            return *cell->locate(cx, cy);
          },
          kBristles, px.background_colour, px.aspx, px.aspy);
      st.settings.shape = kShapeCell;
      return;
    }
  } else if (region == entry::kPad) {
    const Point at = entry::press_point(ctx);
    st.brush = capture_shape(
        [&](int x, int y) {
          // Brush position (27, 32), the centre of the captured disc, falls on the pixel that was
          // pressed.
          return screen_pixel(ctx, at.x - kBrushImageWidth / 2 + x, at.y - kBrushImageHeight / 2 + y);
        },
        drawing_tool(ctx).size, px.background_colour, px.aspx, px.aspy);
    st.settings.shape = kShapeImage;
  }
  entry::done(ctx);
}

// ---- Presets ----

GouachePreset current_preset(Context& ctx) {
  GouacheState& st = gouache_state(ctx);
  const ColourState& colours = ctx.get<ColourState>();
  const PenToolState& pen = pen_tool_state(ctx);
  StatusLinks& links = ctx.get<StatusLine>().links();
  GouachePreset p;
  p.settings = st.settings;
  p.current = colours.current & 0x00FFFFFF;
  p.shadow = colours.shadow & 0x00FFFFFF;
  p.background = colours.background & 0x00FFFFFF;
  p.tip = pen.tip_size;
  p.pressure_low = pen.pressure_low;
  p.pressure_high = pen.pressure_high;
  p.draw_mode = links.draw_mode();
  p.transparency = links.transparency();
  const bool pen_tool = st.settings.tool_flag == 1;
  // The range follows the tool flag of the settings, because the current drawing tool may be
  // another one with sizes of its own: 20 becomes 16 for the pen.
  p.size = std::clamp(drawing_tool(ctx).size, pen_tool ? kGouapenMinSize : kGouacheMinSize,
                      pen_tool ? kGouapenMaxSize : kGouacheMaxSize);
  p.colours = st.tables.colours;
  if (st.settings.source == kSourceRun) {
    const auto keys = ensure_colour_run(ctx).colours();
    p.run.assign(keys.begin(), keys.end());
  }
  if (st.settings.shape != kShapeDisk) p.brush = st.brush;
  return p;
}

// The sample stroke of the brush across a display image of width w, laid
// on the screen at (left, bottom).
void paint_sample(Context& ctx, int w, int left, int bottom) {
  GouacheState& st = gouache_state(ctx);
  Pixels& px = ctx.get<Pixels>();
  const PenToolState& pen = pen_tool_state(ctx);
  const int s = std::min(drawing_tool(ctx).size, 15);
  // Leaves room at the left for the brush and, with a shape, for its picture. At size 15 in a 200
  // wide image, b is 17, t is 166 and step is 3; with a shape the image is 254 wide, b is 71 and t
  // is again 166.
  const int b = s + (st.settings.shape != kShapeDisk ? kBrushImageWidth : 0) + 2;
  const int t = w - s - b - 2;
  const int step = std::max(1, s / 4);
  const Random random = run_random(ctx);
  const GouachePlot plot = [&px](int x, int y, std::uint32_t colour) {
    px.pipeline().set_write_colour(colour);
    px.put_pixel(x, y);
  };
  const GouacheContext g{st.tables, st.settings, random, plot, px.aspx, px.aspy};
  // A stroke of its own leaves the user's stroke state alone. The hole bitmap is shared and gets
  // rebuilt here, which does no harm as the next stroke builds it again.
  GouacheStroke stroke;
  bool first = true;
  for (int x = b; x < w - s - 2; x += step) {
    // The angle runs from 0 towards 135 degrees, so the path rises and then falls a little. It
    // starts at row 17, and a sine of 32000 adds 10 rows.
    const int y = kDisplayHeight / 4 + 1 + scale(kDisplayHeight / 6, isin_degrees(scale(135, x - b, t)), 32000);
    // The pressure climbs from the low to the high limit over the first half and stays there, so
    // the sample shows the whole range. With t 166 the high limit is reached at x - b = 83.
    const int p = std::min(pen.limit_high, pen.limit_low + scale(pen.limit_high - pen.limit_low, 2 * (x - b), t));
    const GouacheDab dab{s, pen.tip_size, p};
    if (first) {
      start_gouache_stroke(stroke, g, dab, left + x, bottom + y);
      build_holes(ctx);
      // Has to follow the start, which sets the budget. Half the sample's length is the most it
      // may keep, so that a brush with a limited load can be seen running dry within the short
      // stroke.
      if (st.settings.load != kFullLoad) stroke.budget = std::min(stroke.budget, t / 2);
      first = false;
      continue;
    }
    gouache_brush_call(stroke, g, dab, left + x, bottom + y);
  }
}

// The display image lies on the screen's top left corner while the sample
// is painted; it goes back however the painting ends.
class ShownDisplay {
 public:
  ShownDisplay(Pixels& px, Image& image, int x, int y) : px_(px), image_(image), x_(x), y_(y) {
    exchange_with_screen(px_, image_, x_, y_);
  }
  // The second exchange gives the screen its picture back and carries the painted sample into the
  // image.
  ~ShownDisplay() { exchange_with_screen(px_, image_, x_, y_); }
  // A copy would make its own exchange when destroyed and swap the two areas once too often.
  ShownDisplay(const ShownDisplay&) = delete;
  ShownDisplay& operator=(const ShownDisplay&) = delete;

 private:
  Pixels& px_;
  Image& image_;
  int x_, y_;
};

// Adds the current settings to the preset list, with the display image of
// a sample stroke. False when the memory is not there.
bool add_preset(Context& ctx) {
  GouacheState& st = gouache_state(ctx);
  Pixels& px = ctx.get<Pixels>();
  const bool shaped = st.settings.shape != kShapeDisk && !st.brush.empty();
  const int w = kDisplayWidth + (shaped ? kBrushImageWidth : 0);
  ImageHandle display = ctx.get<ImageStore>().make(w, kDisplayHeight);
  if (!display) {
    show_and_wait(ctx, {"~mem"});
    return false;
  }
  GouachePreset preset = current_preset(ctx);
  const std::uint32_t background = ctx.get<ColourState>().background & 0x00FFFFFF;
  for (int y = 0; y < kDisplayHeight; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = background;
      if (shaped && x < kBrushImageWidth && st.brush[static_cast<std::size_t>(y * kBrushImageWidth + x)] != 0) {
        // Derived from the background by an exclusive or, so the colour of the shape changes along
        // with it.
        c = background ^ kMiddleGrey;
      }
      *display->locate(x, y) = c;
    }
  }
  {
    const int top = px.screen.height - kDisplayHeight;
    // Declared before the saved pipeline and so destroyed after it: the pipeline settings are back
    // before the areas are exchanged again.
    ShownDisplay shown(px, *display, 0, top);
    SavedPipeline saved(px.pipeline());
    Image* const target = px.target;
    px.target = px.screen_image;
    painting_preparation(ctx, current_mode_settings(ctx));
    paint_sample(ctx, w, 0, top);
    px.target = target;
  }
  // The image passes from the handle to the preset list; preset_data keeps the same pointer as its
  // key.
  Image* const image = display.take();
  st.presets.push(image);
  st.preset_data.push_back({image, std::move(preset)});
  return true;
}

// Gives nullptr for an image without an entry. The result points into preset_data and is valid
// only until that vector changes.
const GouachePreset* preset_of(GouacheState& st, const Image* display) {
  for (const GouacheState::Entry& e : st.preset_data) {
    if (e.display == display) return &e.preset;
  }
  return nullptr;
}

void install_settings(Context& ctx);

// Makes the preset's values the current ones.
void apply_preset(Context& ctx, const GouachePreset& p) {
  GouacheState& st = gouache_state(ctx);
  set_current_colour(ctx, p.current);
  set_shadow_colour(ctx, p.shadow);
  set_background_colour(ctx, p.background);
  // A preset without a run leaves the current colour run as it is.
  if (!p.run.empty()) {
    ColourRun run;
    run.count = static_cast<int>(p.run.size());
    std::copy(p.run.begin(), p.run.end(), run.slots.begin());
    // One past the last colour, so 5 colours give 6; a full run is held at the last slot.
    run.insertion = std::min(run.count + 1, kRunSlots);
    ctx.get<ColourRun>() = run;
    draw_run_strip(ctx);
  }
  PenToolState& pen = pen_tool_state(ctx);
  pen.tip_size = p.tip;
  set_pressure_range(pen, p.pressure_low, p.pressure_high);
  set_draw_mode(ctx, p.draw_mode);
  show_transparency(ctx, p.transparency);
  // Read before the settings are replaced, as the comparison below needs the old tool.
  const int flag_before = st.settings.tool_flag;
  st.settings = p.settings;
  st.brush = p.brush;
  // A shape without its image falls back to the disc, because build_holes would otherwise hand
  // add_shape_holes an empty brush.
  if (st.settings.shape != kShapeDisk && st.brush.empty()) st.settings.shape = kShapeDisk;
  st.tables.colours = p.colours;
  // The table is taken from the preset and not built, so the key is set to the preset's colours
  // and the run. Otherwise the next stroke start would take it for outdated and build over it.
  st.built_from = p.current;
  st.built_to = p.shadow;
  st.built_run = ctx.get<ColourRun>();
  st.table_built = true;
  st.tables.response = response_table(spread_level(st.settings.spread), st.settings.direction_b);
  st.tables.response_direction = st.settings.direction_b;
  build_holes(ctx);
  // A preset of the other tool makes that tool the drawing tool.
  if (gouache_current(ctx) && flag_before != p.settings.tool_flag) {
    drawing_tool(ctx).size = p.size;
    show_size(ctx, p.size);
    choose_drawing_tool(ctx, p.settings.tool_flag == 1 ? kGouapen : kGouache);
    install_settings(ctx);
  }
  // Set again after a possible switch, so that the preset's size stands whatever choosing the tool
  // did to it.
  drawing_tool(ctx).size = p.size;
  show_size(ctx, p.size);
}

void take_preset(Context& ctx) {
  GouacheState& st = gouache_state(ctx);
  Image* const display = pick_cell(ctx, st.presets, "~pressy");
  if (display == nullptr) return;
  if (const GouachePreset* p = preset_of(st, display)) {
    // A copy, so that nothing apply_preset does depends on the entry staying in place in the list.
    const GouachePreset copy = *p;
    apply_preset(ctx, copy);
  }
}

void drop_preset(GouacheState& st, Image* display) {
  // The entry goes first, so that preset_data does not point to an image that has been removed.
  std::erase_if(st.preset_data, [display](const GouacheState::Entry& e) { return e.display == display; });
  st.presets.remove(display);
}

void drop_all_presets(GouacheState& st) {
  st.preset_data.clear();
  st.presets.delete_all();
}

// ---- The settings dialogue ----

void settings_press(Context& ctx, int row, int x) {
  // A negative row changes no setting. It only takes the handler away once the drawing tool is
  // neither the brush nor the pen.
  if (row < 0) {
    if (!gouache_current(ctx)) set_prompt_handler(ctx, {});
    return;
  }
  // Recorded before the row acts, so whatever the action records itself comes after this line.
  record_printf(ctx, "\n*penexe %d %d", row, x);
  GouacheState& st = gouache_state(ctx);
  GouacheSettings& s = st.settings;
  switch (row) {
    case kRowDirectionA:
      s.direction_a = -s.direction_a;
      break;
    case kRowDirectionB:
      s.direction_b = -s.direction_b;
      break;
    case kRowSpread:
      s.spread = ask_number(ctx, "~pressk", s.spread, 0, 100);
      break;
    case kRowReach:
      s.reach = ask_number(ctx, "~pressl", s.reach, 0, 100);
      break;
    case kRowWetness:
      s.wetness = ask_number(ctx, "~pressm", s.wetness, 0, 100);
      break;
    case kRowLoad:
      s.load = ask_number(ctx, "~pressn", s.load, 0, kFullLoad);
      break;
    case kRowSource:
      choose_source(ctx);
      break;
    case kRowShape:
      choose_shape(ctx);
      break;
    case kRowPresets:
      // The row holds two choices side by side, told apart by x in ninetieths of the screen width.
      // On a screen 900 wide, x 200 gives 17 and adds a preset, while x 230 gives 20 and takes
      // one.
      if (scale(x, 90, ctx.get<Pixels>().screen.width) - 3 < 20) {
        add_preset(ctx);
      } else {
        take_preset(ctx);
      }
      break;
    default:
      break;
  }
  // With another drawing tool the tables can wait: choose_gouache builds all of them when one of
  // the two tools is chosen again.
  if (!gouache_current(ctx)) return;
  st.tables.response = response_table(spread_level(s.spread), s.direction_b);
  st.tables.response_direction = s.direction_b;
  build_holes(ctx);
  build_colour_table(ctx, true);
  show_settings(ctx);
}

void install_settings(Context& ctx) {
  set_prompt_handler(ctx, &settings_press);
  show_settings(ctx);
}

void choose_gouache(Context& ctx, const DrawingToolKind& kind, int flag) {
  GouacheState* st = nullptr;
  try {
    // The state may have to be allocated here, and running out of memory then ends in a message
    // with the drawing tool unchanged.
    st = &gouache_state(ctx);
  } catch (const std::bad_alloc&) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  // Outside interactive use the directions return to their defaults, so a script does not depend
  // on what was set before it.
  if (script_mode(ctx) != kInteractive) {
    st->settings.direction_a = 1;
    st->settings.direction_b = -1;
  }
  st->settings.tool_flag = flag;
  st->tables_made = true;
  // Built before the tool is chosen, so that the first stroke finds its tables ready.
  build_tables(ctx);
  choose_drawing_tool(ctx, kind);
  install_settings(ctx);
}

// ---- ART files ----

std::vector<std::uint8_t> read_all(platform::File& file, bool& too_big) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> chunk(1 << 16);
  too_big = false;
  for (;;) {
    const std::size_t n = file.read(chunk.data(), chunk.size());
    if (n == 0) break;
    // Tested before the chunk is added, so the buffer stays within the limit. A file of exactly
    // that size still passes; a larger one leaves a partial buffer, which the caller discards.
    if (bytes.size() + n > kLargestArt) {
      too_big = true;
      break;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return bytes;
}

void show_fault(Context& ctx, const ArtResult& r) {
  switch (r.fault) {
    case ArtFault::kNone:
      break;
    case ArtFault::kNotArt:
      show_and_wait(ctx, {"~pressv"});
      break;
    case ArtFault::kVersion:
      show_and_wait(ctx, {"~gchver", "~pressw"});
      break;
    case ArtFault::kHeader:
      show_and_wait(ctx, {"~pressw"});
      break;
    case ArtFault::kRead:
      show_and_wait(ctx, {"~read"});
      break;
    case ArtFault::kTag:
      show_and_wait(ctx, {prompt_format(ctx, "~gchtag", "Do not recognize entry tag no: %d ", {r.tag})});
      break;
    case ArtFault::kValue:
      show_and_wait(ctx, {"~gchval", r.detail});
      break;
  }
}

}  // namespace

void gouache_tool(Context& ctx) { choose_gouache(ctx, kGouache, 0); }
void gouapen_tool(Context& ctx) { choose_gouache(ctx, kGouapen, 1); }

void delgch_tool(Context& ctx) {
  GouacheState& st = gouache_state(ctx);
  if (st.presets.empty()) {
    show_and_wait(ctx, {"~pressy"});
    return;
  }
  show(ctx, {"~pressq"});
  const int region = read_answer(ctx);
  const int row = pen_event(ctx).item;
  clear_prompt(ctx);
  if (region != 7) return;
  if (row == 2) {
    // A pick that is given up returns null and leaves the list alone.
    if (Image* const display = pick_cell(ctx, st.presets, "~pressy")) drop_preset(st, display);
  } else if (row == 5) {
    drop_all_presets(st);
  }
}

void savegch_tool(Context& ctx) {
  GouacheState& st = gouache_state(ctx);
  if (st.presets.empty()) {
    show_and_wait(ctx, {"~pressr"});
    return;
  }
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "ART", "~presss");
  // The file holds the oldest preset first, so that a load, which puts
  // each preset it reads at the head, gives the list back in its order.
  std::vector<GouachePreset> presets;
  for (Image* d = st.presets.head(); d != nullptr; d = d->next) {
    if (const GouachePreset* p = preset_of(st, d)) presets.insert(presets.begin(), *p);
  }
  const std::vector<std::uint8_t> bytes = encode_art(presets);
  platform::SaveFile out(ctx.platform.dos, path);
  if (!out) {
    show_and_wait(ctx, {"~open", path});
    return;
  }
  // The commit is reached only when the write has succeeded.
  if (!out.file().write(bytes.data(), bytes.size()) || !out.commit()) {
    show_and_wait(ctx, {"~write", path});
    return;
  }
  show(ctx, {"~presst"});
}

void loadgch_tool(Context& ctx) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "ART", "~pressu");
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    show_and_wait(ctx, {"~open", path});
    return;
  }
  bool too_big = false;
  const std::vector<std::uint8_t> bytes = read_all(file, too_big);
  if (too_big) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  const ArtResult result = decode_art(bytes);
  // An unusable header leaves the present list untouched. Once the header is sound the old list
  // goes, even if a preset further on turns out to be unreadable.
  if (!result.header_read) {
    show_fault(ctx, result);
    return;
  }
  GouacheState& st = gouache_state(ctx);
  drop_all_presets(st);
  // A file can be loaded before either tool was chosen; apply_preset fills the tables that this
  // promises.
  st.tables_made = true;
  // Each preset becomes the current settings in turn and is added with
  // its sample, so the last one read stays current.
  for (const GouachePreset& p : result.presets) {
    // add_preset records whatever is current, so each preset has to be applied first.
    apply_preset(ctx, p);
    // add_preset has already told the user; the presets added so far stay in the list.
    if (!add_preset(ctx)) return;
  }
  // Reported only now, so that the presets read before the fault are already in the list.
  if (result.fault != ArtFault::kNone) {
    show_fault(ctx, result);
    return;
  }
  show(ctx, {"~pressx"});
}

}  // namespace pictra
