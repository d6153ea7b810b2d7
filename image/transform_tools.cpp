#include "image/transform_tools.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/cells.hpp"
#include "image/fill_tools.hpp"
#include "image/screen_area.hpp"
#include "image/store.hpp"
#include "image/tga_io.hpp"
#include "image/transform.hpp"
#include "outline/trig.hpp"
#include "paint/palette.hpp"
#include "paint/pipeline.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

using Words = std::vector<std::uint32_t>;

// What the transforms keep between tools: the area of the last blkrot
// (with the place it came from) for undor.
struct TransformState {
  Words rotation_keep;
  BoxFigure keep_box;
  bool kept = false;
  // The last orbit: its centre and angle, and the disc where it went (its
  // bordered image as written there) for orbrep.
  bool orbited = false;
  Point orbit_centre;
  int orbit_angle = 0;
  CircleFigure orbit_disc;
  Words orbit_image;
};

Words read_box(Pixels& pixels, const BoxFigure& b) { return read_area(pixels, b.x1, b.y1, b.width(), b.height()); }

// How an area goes onto the screen: plainly, or through the copy
// preparation (the mask mode, the move mode, transparency and depth).
enum class Write { kPlain, kCopy };

// Writes the w x h words at (x, y) through a temporary image, a row at a
// time; with `stoppable` Esc stops it between rows (the rows written
// stay). False after "~mem" when the image cannot be made.
bool write_area(Context& ctx, const Words& words, int x, int y, int w, int h, Write how, bool stoppable = false) {
  ImageHandle image = ctx.get<ImageStore>().make(w, h);
  if (!image) {
    show_and_wait(ctx, {"~mem"});
    return false;
  }
  for (int j = 0; j < h; ++j) tga::put_span(*image, 0, j, w, words.data() + static_cast<std::ptrdiff_t>(j) * w);
  Pixels& pixels = ctx.get<Pixels>();
  if (how == Write::kCopy) {
    copy_preparation(ctx, current_mode_settings(ctx));
  } else {
    pixels.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  }
  Image* const source = pixels.source;
  Image* const destination = pixels.destination;
  pixels.source = image.get();
  pixels.destination = &pixels.screen;
  for (int j = 0; j < h; ++j) {
    if (stoppable && esc_pressed(ctx)) {
      pixels.source = source;
      pixels.destination = destination;
      escape(ctx);
    }
    pixels.set_block(0, j, w - 1, j);
    pixels.block_copy(x, y + j);
  }
  pixels.source = source;
  pixels.destination = destination;
  return true;
}
bool write_box(Context& ctx, const Words& words, const BoxFigure& b, Write how, bool stoppable = false) {
  return write_area(ctx, words, b.x1, b.y1, b.width(), b.height(), how, stoppable);
}

BoxFigure with_centre(BoxFigure b) { return ordered_box(b); }

// The box becomes the last box of the shape entries.
void keep_as_last(Context& ctx, const BoxFigure& b) {
  ShapeState& s = ctx.get<ShapeState>();
  s.box = with_centre(b);
  s.last_box = s.box;
}

bool inside(const BoxFigure& b, Point p) { return p.x >= b.x1 && p.x <= b.x2 && p.y >= b.y1 && p.y <= b.y2; }

// Fills the rectangle, clipped to the screen, with the background colour
// plainly.
void clear_rectangle(Pixels& pixels, int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, pixels.screen.width - 1);
  y2 = std::min(y2, pixels.screen.height - 1);
  if (x1 > x2 || y1 > y2) return;
  Image* const target = pixels.target;
  pixels.target = &pixels.screen;
  pixels.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  pixels.pipeline().set_write_colour(pixels.background_colour);
  pixels.fill_rectangle(x1, y1, x2, y2);
  pixels.target = target;
}

// ---- Lift and place ----

void lift_and_place(Context& ctx, bool move) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  const BoxFigure first = enter_box(ctx);
  const int w = first.width();
  const int h = first.height();
  const Words lifted = read_box(pixels, first);
  const std::string_view message = move ? "~movea" : "~copy";
  BoxFigure at = enter_box_move(ctx, w, h, message);
  Words saved = read_box(pixels, at);
  if (!write_box(ctx, lifted, at, Write::kCopy)) return;
  for (;;) {
    entry::message(ctx, {"~moved"});
    const int region = entry::press(ctx);
    const Point p = entry::press_point(ctx);
    if (region == entry::kPrompt && entry::press_line(ctx) == 4) {
      // Undo and stop: the area is not placed.
      write_box(ctx, saved, at, Write::kPlain);
      entry::done(ctx);
      guard.disarm();
      return;
    }
    if (region != entry::kPad || !inside(at, p)) break;
    write_box(ctx, saved, at, Write::kPlain);
    at = enter_box_move(ctx, w, h, message);
    saved = read_box(pixels, at);
    write_box(ctx, lifted, at, Write::kCopy);
  }
  entry::done(ctx);
  if (move) {
    // The cleared first box must not cover the placed area.
    write_box(ctx, saved, at, Write::kPlain);
    clear_rectangle(pixels, first.x1, first.y1, first.x2, first.y2);
    write_box(ctx, lifted, at, Write::kCopy);
  }
  guard.disarm();
  keep_as_last(ctx, at);
  feedback(ctx);
}

Words mirrored(const Words& area, int w, int h, MirrorFlags flags) {
  Words out(area.size());
  for (int y = 0; y < h; ++y) {
    const int sy = flags.order ? h - 1 - y : y;
    for (int x = 0; x < w; ++x) {
      const int sx = flags.rows ? w - 1 - x : x;
      out[static_cast<std::size_t>(y) * w + x] = area[static_cast<std::size_t>(sy) * w + sx];
    }
  }
  return out;
}

// ---- The rotation dial ----

// The direction from the centre to p, in whole degrees, horizontal
// distances converted to rows.
int bearing(Context& ctx, int cx, int cy, Point p) {
  const entry::Aspect a = entry::aspect(ctx);
  return iatan_degrees(ctx, aspect_y(p.x - cx, a.x, a.y), p.y - cy);
}

// The angle from the first press to the second about the centre,
// counter-clockwise positive; nothing when the prompt box is pressed. A
// press on the centre itself gives no direction and is passed over.
std::optional<Turn> rotation_dial(Context& ctx, std::string_view caption, int cx, int cy) {
  ShapeState& s = ctx.get<ShapeState>();
  std::optional<int> first;
  int angle = 0;
  const auto angle_to = [&](Point p) {
    int d = bearing(ctx, cx, cy, p) - *first;
    while (d > 180) d -= 360;
    while (d <= -180) d += 360;
    return d;
  };
  entry::Actions actions(ctx, [&s](Context& c) { s.band.erase(c); });
  actions.motion([&](Context& c) {
    if (!first) return;
    const Point p = entry::pen_point(c);
    if (p.x == cx && p.y == cy) return;
    angle = angle_to(p);
    entry::readout(c, "~angle", "Angle: %4d ", {angle});
  });
  for (;;) {
    entry::message(ctx, {caption});
    const int region = entry::press(ctx);
    if (region == entry::kPrompt) {
      entry::done(ctx);
      return std::nullopt;
    }
    if (region != entry::kPad) continue;
    const Point p = entry::press_point(ctx);
    if (p.x == cx && p.y == cy) continue;
    if (!first) {
      first = bearing(ctx, cx, cy, p);
      continue;
    }
    angle = angle_to(p);
    break;
  }
  entry::done(ctx);
  return turn_of_degrees(angle);
}

// The area w x h from (x, y) with a one-pixel border of the background.
Words bordered_area(Pixels& pixels, int x, int y, int w, int h) {
  Words out = read_area(pixels, x - 1, y - 1, w + 2, h + 2);
  const int bw = w + 2;
  for (int i = 0; i < bw; ++i) {
    out[static_cast<std::size_t>(i)] = pixels.background_colour;
    out[static_cast<std::size_t>(h + 1) * bw + i] = pixels.background_colour;
  }
  for (int j = 0; j < h + 2; ++j) {
    out[static_cast<std::size_t>(j) * bw] = pixels.background_colour;
    out[static_cast<std::size_t>(j) * bw + w + 1] = pixels.background_colour;
  }
  return out;
}

// Turns the area of box b (only the pixels `keep` says, when given) about
// (cx, cy), writing through the mask mode with the normal draw mode. Esc
// is tested once per column.
template <class Keep>
void turn_area(Context& ctx, const BoxFigure& b, int cx, int cy, const Turn& turn, Keep keep) {
  Pixels& pixels = ctx.get<Pixels>();
  const Words area = bordered_area(pixels, b.x1, b.y1, b.width(), b.height());
  const TurnSource source{area, b.width(), b.height(), cx - b.x1, cy - b.y1, pixels.background_colour};
  ModeSettings settings = current_mode_settings(ctx);
  settings.draw_mode = mode::kNormal;
  painting_preparation(ctx, settings);
  const entry::Aspect a = entry::aspect(ctx);
  for (int x = 0; x < b.width(); ++x) {
    if (esc_pressed(ctx)) escape(ctx);
    for (int y = 0; y < b.height(); ++y) {
      if (!keep(x, y)) continue;
      pixels.pipeline().set_write_colour(turned_pixel(source, turn, x, y, a.x, a.y));
      pixels.put_pixel(b.x1 + x, b.y1 + y);
    }
  }
}

// ---- The box rescale ----

// The second corner of a box from `anchor` held to the proportions
// sw : sh (the extents) with the pen at p.
Point held_corner(Point anchor, Point p, int sw, int sh) {
  const int ax = std::abs(p.x - anchor.x);
  const int ay = std::abs(p.y - anchor.y);
  const int sx = p.x < anchor.x ? -1 : 1;
  const int sy = p.y < anchor.y ? -1 : 1;
  if (sw == 0 && sh == 0) return p;            // a 1 x 1 source: free
  if (sw == 0) return {anchor.x, p.y};        // a column holds the x only
  if (sh == 0) return {p.x, anchor.y};        // a row holds the y only
  if (ax < scale(ay, sw, sh)) return {anchor.x + sx * scale(ay, sw, sh), p.y};
  return {p.x, anchor.y + sy * scale(ax, sh, sw)};
}

// A destination box over the whole screen becomes the largest box of the
// source's proportions, centred.
BoxFigure fitted_to_screen(const Pixels& pixels, const BoxFigure& source) {
  const int ew = pixels.screen.width - 1;
  const int eh = pixels.screen.height - 1;
  const int sw = source.x2 - source.x1;
  const int sh = source.y2 - source.y1;
  int w = ew;
  int h = eh;
  if (sw > 0 && sh > 0) {
    if (div32(10LL * ew, sw) <= div32(10LL * eh, sh)) {
      h = scale(ew, sh, sw);
    } else {
      w = scale(eh, sw, sh);
    }
  } else if (sw == 0 && sh > 0) {
    w = 0;
  } else if (sh == 0 && sw > 0) {
    h = 0;
  }
  const int x1 = (ew - w) / 2;
  const int y1 = (eh - h) / 2;
  return ordered_box({x1, y1, x1 + w, y1 + h, 0, 0});
}

// Rescales the source box into the destination box and writes it through
// the copy preparation; the destination becomes the last box.
void rescale_into(Context& ctx, ScreenGuard& guard, const BoxFigure& from, const BoxFigure& to) {
  Pixels& pixels = ctx.get<Pixels>();
  const Words source = read_box(pixels, from);
  const Words result = rescale(source, from.width(), from.height(), to.width(), to.height());
  guard.disarm();
  if (!write_box(ctx, result, to, Write::kCopy, true)) return;
  keep_as_last(ctx, to);
  feedback(ctx);
}

// A typed percentage of at most three digits; anything else, an empty
// entry and 0 are asked again.
int typed_percentage(Context& ctx) {
  for (;;) {
    show_unless_playback(ctx, {"~scaled"});
    set_text_cursor(ctx, kPromptLeft, prompt_screen_row(ctx.get<PromptBox>().used));
    const std::string line = read_line(ctx, 3);
    const bool digits = !line.empty() && std::all_of(line.begin(), line.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    if (!digits) continue;
    const int p = std::stoi(line);
    if (p >= 1) {
      show_unless_playback(ctx);
      return p;
    }
  }
}


// ---- Orbits ----

// The box of a disc: its centre, the radius in rows and aspect(r) columns.
BoxFigure disc_box(Context& ctx, const CircleFigure& c) {
  const entry::Aspect a = entry::aspect(ctx);
  const int rx = aspect_x(c.r, a.x, a.y);
  return ordered_box({c.cx - rx, c.cy - c.r, c.cx + rx, c.cy + c.r, 0, 0});
}

// The test of a disc's pixels, aspect-corrected.
bool in_disc(Context& ctx, const CircleFigure& c, int x, int y) {
  const entry::Aspect a = entry::aspect(ctx);
  const std::int64_t dx = static_cast<std::int64_t>(x - c.cx) * a.y;
  const std::int64_t dy = static_cast<std::int64_t>(y - c.cy) * a.x;
  const std::int64_t r = static_cast<std::int64_t>(c.r) * a.x;
  return dx * dx + dy * dy <= r * r;
}

// A press in the picture that is not on `centre` (no direction from there).
Point press_away_from(Context& ctx, std::string_view code, Point centre) {
  for (;;) {
    entry::message(ctx, {code});
    if (entry::press(ctx) != entry::kPad) continue;
    const Point p = entry::press_point(ctx);
    if (p.x != centre.x || p.y != centre.y) return p;
  }
}

// The disc image (bordered, of the disc's box) written with its centre at
// `to`, turned by `degrees`, inside the disc only; the image as it is then
// on the screen goes into the orbit memory.
void place_disc(Context& ctx, const Words& image, const CircleFigure& disc, Point orbit, int degrees, Point to) {
  Pixels& pixels = ctx.get<Pixels>();
  const BoxFigure from = disc_box(ctx, disc);
  const TurnSource source{image, from.width(), from.height(), disc.cx - from.x1, disc.cy - from.y1,
                          pixels.background_colour};
  const Turn turn = turn_of_degrees(degrees);
  const CircleFigure there{to.x, to.y, disc.r};
  const BoxFigure box = disc_box(ctx, there);
  ModeSettings settings = current_mode_settings(ctx);
  settings.draw_mode = mode::kNormal;
  painting_preparation(ctx, settings);
  const entry::Aspect a = entry::aspect(ctx);
  for (int x = box.x1; x <= box.x2; ++x) {
    if (esc_pressed(ctx)) escape(ctx);
    for (int y = box.y1; y <= box.y2; ++y) {
      if (!in_disc(ctx, there, x, y)) continue;
      // The same place of the disc in its old box.
      const int ax = x - to.x + source.cx;
      const int ay = y - to.y + source.cy;
      const std::uint32_t v =
          turn.none() ? image[static_cast<std::size_t>(ay + 1) * (from.width() + 2) + ax + 1]
                      : turned_pixel(source, turn, ax, ay, a.x, a.y);
      pixels.pipeline().set_write_colour(v);
      pixels.put_pixel(x, y);
    }
  }
  TransformState& state = ctx.get<TransformState>();
  state.orbited = true;
  state.orbit_centre = orbit;
  state.orbit_angle = degrees;
  state.orbit_disc = there;
  state.orbit_image = bordered_area(pixels, box.x1, box.y1, box.width(), box.height());
}

// Where a point goes turned about `o` by `degrees` (horizontal distances
// converted to rows for the turn).
Point orbited(Context& ctx, Point o, Point p, int degrees) {
  const entry::Aspect a = entry::aspect(ctx);
  const Turn t = turn_of_degrees(degrees);
  const int dx = aspect_y(p.x - o.x, a.x, a.y);
  const int dy = p.y - o.y;
  const int nx = scale(dx, t.cosine, 1000) - scale(dy, t.sine, 1000);
  const int ny = scale(dx, t.sine, 1000) + scale(dy, t.cosine, 1000);
  return {o.x + aspect_x(nx, a.x, a.y), o.y + ny};
}

// ---- Shear ----

// The box's edge nearest the press: 0 bottom, 1 top (rows shift), 2 left,
// 3 right (columns shift); -1 when none is within 5 pixels.
int sheared_edge(const BoxFigure& b, Point p) {
  const bool across = p.x >= b.x1 - 5 && p.x <= b.x2 + 5;
  const bool along = p.y >= b.y1 - 5 && p.y <= b.y2 + 5;
  if (across && std::abs(p.y - b.y1) <= 5) return 0;
  if (across && std::abs(p.y - b.y2) <= 5) return 1;
  if (along && std::abs(p.x - b.x1) <= 5) return 2;
  if (along && std::abs(p.x - b.x2) <= 5) return 3;
  return -1;
}

// ---- Warps ----

// Which side of the line a-b the point c lies: > 0 to the left.
long long side(Point a, Point b, Point c) {
  return static_cast<long long>(b.x - a.x) * (c.y - a.y) - static_cast<long long>(b.y - a.y) * (c.x - a.x);
}
bool segments_cross(Point a, Point b, Point c, Point d) {
  const long long d1 = side(a, b, c);
  const long long d2 = side(a, b, d);
  const long long d3 = side(c, d, a);
  const long long d4 = side(c, d, b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The four corners of the warp: the cell's lower left, lower right, upper
// right and upper left go there. Corners whose sides cross are asked again.
std::array<Point, 4> warp_corners(Context& ctx) {
  static constexpr std::string_view kCodes[] = {"~warpa", "~warpb", "~warpc", "~warpd"};
  for (;;) {
    std::array<Point, 4> p{};
    for (int i = 0; i < 4; ++i) {
      for (;;) {
        entry::message(ctx, {"~warp", kCodes[i]});
        if (entry::press(ctx) == entry::kPad) break;
      }
      p[static_cast<std::size_t>(i)] = entry::press_point(ctx);
    }
    if (!segments_cross(p[0], p[1], p[2], p[3]) && !segments_cross(p[1], p[2], p[3], p[0])) return p;
    show_and_wait(ctx, {"~warpg"});
  }
}

Point between(Point a, Point b, int k, int n) {
  if (n <= 0) return a;
  return {a.x + scale(b.x - a.x, k, n), a.y + scale(b.y - a.y, k, n)};
}

// The cell drawn into the quadrilateral, a line at a time from its lower
// edge to its upper one, each line resampled along its length; with
// `perspective` the cell's rows are spaced as a receding plane whose near
// edge is the longer of the two.
void warp_cell(Context& ctx, Image& cell, const std::array<Point, 4>& p, bool perspective) {
  Pixels& pixels = ctx.get<Pixels>();
  const int w = cell.width;
  const int h = cell.height;
  Words words(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) tga::get_span(cell, 0, y, w, words.data() + static_cast<std::ptrdiff_t>(y) * w);
  const auto span = [](Point a, Point b) { return std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)); };
  const int lines = std::max({h, span(p[0], p[3]) + 1, span(p[1], p[2]) + 1});
  // The rows of the drawn lines: the columns resampled to `lines`, or the
  // rows picked by the perspective.
  Words rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(lines));
  const long long near = std::max(1, span(p[0], p[1]));
  const long long far = std::max(1, span(p[3], p[2]));
  Words column(static_cast<std::size_t>(h));
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) column[static_cast<std::size_t>(y)] = words[static_cast<std::size_t>(y) * w + x];
    const Words stretched = remap_line(column, lines);
    for (int t = 0; t < lines; ++t) {
      std::uint32_t v = stretched[static_cast<std::size_t>(t)];
      if (perspective && lines > 1) {
        // Screen fraction t / (lines - 1) to the cell's fraction.
        const long long tn = t;
        const long long tf = lines - 1 - t;
        const long long num = tn * far;
        const long long den = tn * far + tf * near;
        const int y = den > 0 ? static_cast<int>(scale_wide(num, h - 1, den)) : 0;
        v = column[static_cast<std::size_t>(std::clamp(y, 0, h - 1))];
      }
      rows[static_cast<std::size_t>(t) * w + x] = v;
    }
  }
  ModeSettings settings = current_mode_settings(ctx);
  settings.draw_mode = mode::kNormal;
  painting_preparation(ctx, settings);
  for (int t = 0; t < lines; ++t) {
    if (esc_pressed(ctx)) escape(ctx);
    const Point a = between(p[0], p[3], t, lines - 1);
    const Point b = between(p[1], p[2], t, lines - 1);
    const int n = span(a, b) + 1;
    const Words line = remap_line(std::span<const std::uint32_t>(rows).subspan(static_cast<std::size_t>(t) * w, static_cast<std::size_t>(w)), n);
    for (int k = 0; k < n; ++k) {
      const Point q = between(a, b, k, n - 1);
      pixels.pipeline().set_write_colour(line[static_cast<std::size_t>(k)]);
      pixels.put_pixel(q.x, q.y);
    }
  }
}

void warp_tool(Context& ctx, bool perspective) {
  wait_release(ctx);
  Image* cell = pick_cell(ctx);
  if (cell == nullptr) return;
  ScreenGuard guard(ctx);
  const std::array<Point, 4> corners = warp_corners(ctx);
  show_unless_playback(ctx, {"~warpe"});
  guard.disarm();
  warp_cell(ctx, *cell, corners, perspective);
  show_unless_playback(ctx);
  feedback(ctx);
}

}  // namespace

// ---- _moves ----

void move_box(Context& ctx) { lift_and_place(ctx, true); }
void copy_box(Context& ctx) { lift_and_place(ctx, false); }

void stpcopy(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  const BoxFigure first = enter_box(ctx);
  BoxFigure at = first;
  ShapeState& s = ctx.get<ShapeState>();
  const auto frame = [&s](Context& c, const BoxFigure& b) {
    std::vector<Point> points;
    add_rectangle(points, b.x1, b.y1, b.x2, b.y2);
    s.band.show(c, std::move(points), kBandWhite);
  };
  entry::Actions actions(ctx, [&s](Context& c) { s.band.erase(c); });
  frame(ctx, at);
  bool copy_back = false;
  for (;;) {
    entry::message(ctx, {"~stpcpa"});
    if (entry::press(ctx) != entry::kPad) continue;
    const Point p = entry::press_point(ctx);
    if (entry::near(p.x, p.y, at.cx, at.cy, 6)) {
      copy_back = true;
      break;
    }
    const bool across = p.y >= at.y1 - 5 && p.y <= at.y2 + 5;
    const bool along = p.x >= at.x1 - 5 && p.x <= at.x2 + 5;
    int dx = 0;
    int dy = 0;
    if (across && std::abs(p.x - at.x1) <= 5) dx = -1;
    else if (across && std::abs(p.x - at.x2) <= 5) dx = 1;
    else if (along && std::abs(p.y - at.y1) <= 5) dy = -1;
    else if (along && std::abs(p.y - at.y2) <= 5) dy = 1;
    else break;
    at = BoxFigure{at.x1 + dx, at.y1 + dy, at.x2 + dx, at.y2 + dy, at.cx + dx, at.cy + dy};
    frame(ctx, at);
  }
  s.band.erase(ctx);
  entry::done(ctx);
  guard.disarm();
  if (copy_back) {
    // Through a copy: the nudged box overlaps the first one.
    const Words area = read_box(pixels, at);
    write_box(ctx, area, first, Write::kCopy);
  }
  keep_as_last(ctx, first);
  feedback(ctx);
}

void trim(Context& ctx) {
  wait_release(ctx);
  const BoxFigure b = enter_box(ctx);
  if (!ask(ctx, "~movef")) return;
  Pixels& pixels = ctx.get<Pixels>();
  hide_palette_window(ctx);
  const int right = pixels.screen.width - 1;
  const int top = pixels.screen.height - 1;
  clear_rectangle(pixels, 0, 0, b.x1 - 1, top);
  clear_rectangle(pixels, b.x1, b.y2 + 1, b.x2, top);
  clear_rectangle(pixels, b.x2 + 1, 0, right, top);
  clear_rectangle(pixels, b.x1, 0, b.x2, b.y1 - 1);
  feedback(ctx);
}

void dup(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  show_unless_playback(ctx, {"~dupb"});
  const BoxFigure b = enter_box(ctx);
  const Words area = read_box(pixels, b);
  const BoxFigure grid = enter_box(ctx);
  const int w = b.width();
  const int h = b.height();
  const int columns = std::max(1, grid.width() / w);
  const int rows = std::max(1, grid.height() / h);
  guard.disarm();
  for (int j = 0; j < rows; ++j) {
    if (esc_pressed(ctx)) escape(ctx);
    for (int i = 0; i < columns; ++i) {
      if (!write_area(ctx, area, grid.x1 + i * w, grid.y1 + j * h, w, h, Write::kCopy)) return;
    }
  }
  keep_as_last(ctx, b);
  feedback(ctx);
}

void reflect(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  const BoxFigure b = enter_box(ctx);
  const int code = pick_direction(ctx, "~refla");
  show_unless_playback(ctx, {"~reflb"});
  const Words area = read_box(pixels, b);
  guard.disarm();
  write_box(ctx, mirrored(area, b.width(), b.height(), mirror_flags(code)), b, Write::kPlain);
  show_unless_playback(ctx);
  keep_as_last(ctx, b);
  feedback(ctx);
}

// ---- _rots ----

void blkrot(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  const BoxFigure b = enter_box(ctx);
  const std::optional<Turn> turn = rotation_dial(ctx, "~rotbox", b.cx, b.cy);
  if (!turn) return;
  guard.disarm();
  TransformState& state = ctx.get<TransformState>();
  state.rotation_keep = read_box(pixels, b);
  state.keep_box = b;
  state.kept = true;
  if (!turn->none()) turn_area(ctx, b, b.cx, b.cy, *turn, [](int, int) { return true; });
  keep_as_last(ctx, b);
  feedback(ctx);
}

void spin(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  const CircleFigure c = enter_circle(ctx);
  const std::optional<Turn> turn = rotation_dial(ctx, "~spinang", c.cx, c.cy);
  if (!turn) return;
  guard.disarm();
  if (turn->none()) return;
  const entry::Aspect a = entry::aspect(ctx);
  const int rx = aspect_x(c.r, a.x, a.y);
  const BoxFigure b = ordered_box({c.cx - rx, c.cy - c.r, c.cx + rx, c.cy + c.r, 0, 0});
  // Every pixel of the disc, aspect-corrected: the source is a copy, so
  // the order of the visits does not matter.
  const std::int64_t limit = static_cast<std::int64_t>(c.r) * a.x * c.r * a.x;
  turn_area(ctx, b, c.cx, c.cy, *turn, [&](int x, int y) {
    const std::int64_t dx = static_cast<std::int64_t>(b.x1 + x - c.cx) * a.y;
    const std::int64_t dy = static_cast<std::int64_t>(b.y1 + y - c.cy) * a.x;
    return dx * dx + dy * dy <= limit;
  });
  feedback(ctx);
}

void orbit(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  const CircleFigure disc = enter_circle(ctx);
  const Point centre{disc.cx, disc.cy};
  const Point o = press_away_from(ctx, "~orbita", centre);
  const Point target = press_away_from(ctx, "~orbitb", o);
  entry::done(ctx);
  int degrees = bearing(ctx, o.x, o.y, target) - bearing(ctx, o.x, o.y, centre);
  while (degrees > 180) degrees -= 360;
  while (degrees <= -180) degrees += 360;
  const BoxFigure box = disc_box(ctx, disc);
  const Words image = bordered_area(pixels, box.x1, box.y1, box.width(), box.height());
  guard.disarm();
  place_disc(ctx, image, disc, o, degrees, orbited(ctx, o, centre, degrees));
  feedback(ctx);
}

void orbrep(Context& ctx) {
  TransformState& state = ctx.get<TransformState>();
  if (!state.orbited) {
    show_and_wait(ctx, {"~orbitc"});
    return;
  }
  hide_palette_window(ctx);
  const Words image = state.orbit_image;
  const CircleFigure disc = state.orbit_disc;
  const Point to = orbited(ctx, state.orbit_centre, {disc.cx, disc.cy}, state.orbit_angle);
  place_disc(ctx, image, disc, state.orbit_centre, state.orbit_angle, to);
  feedback(ctx);
}

void shear(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  const BoxFigure b = enter_box(ctx);
  int edge = -1;
  Point grip;
  while (edge < 0) {
    entry::message(ctx, {"~sheara"});
    if (entry::press(ctx) != entry::kPad) continue;
    grip = entry::press_point(ctx);
    edge = sheared_edge(b, grip);
  }
  Point fixed;
  for (;;) {
    entry::message(ctx, {"~shearb"});
    if (entry::press(ctx) == entry::kPad) {
      fixed = entry::press_point(ctx);
      break;
    }
  }
  entry::done(ctx);
  const bool rows = edge < 2;
  // The moving edge's offset; the opposite edge stays.
  const int offset = rows ? fixed.x - grip.x : fixed.y - grip.y;
  const Words area = read_box(pixels, b);
  guard.disarm();
  const int w = b.width();
  const int h = b.height();
  const int lines = rows ? h : w;
  const int length = rows ? w : h;
  const bool far = edge == 1 || edge == 3;
  clear_rectangle(pixels, b.x1, b.y1, b.x2, b.y2);
  for (int i = 0; i < lines; ++i) {
    if (esc_pressed(ctx)) escape(ctx);
    const int k = far ? i : lines - 1 - i;
    const int shift = lines > 1 ? scale(offset, k, lines - 1) : offset;
    Words line(static_cast<std::size_t>(length));
    for (int j = 0; j < length; ++j) {
      line[static_cast<std::size_t>(j)] =
          rows ? area[static_cast<std::size_t>(i) * w + j] : area[static_cast<std::size_t>(j) * w + i];
    }
    if (rows) {
      write_area(ctx, line, b.x1 + shift, b.y1 + i, length, 1, Write::kCopy);
    } else {
      write_area(ctx, line, b.x1 + i, b.y1 + shift, 1, length, Write::kCopy);
    }
  }
  keep_as_last(ctx, b);
  feedback(ctx);
}

void undor(Context& ctx) {
  TransformState& state = ctx.get<TransformState>();
  if (!state.kept) {
    show_and_wait(ctx, {"~undor"});
    return;
  }
  hide_palette_window(ctx);
  write_box(ctx, state.rotation_keep, state.keep_box, Write::kPlain);
  feedback(ctx);
}

void relmem(Context& ctx) {
  TransformState& state = ctx.get<TransformState>();
  state.rotation_keep = Words();
  state.kept = false;
}

// ---- _scales ----

void distort(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  const BoxFigure from = enter_box(ctx);
  const BoxFigure to = enter_box(ctx);
  rescale_into(ctx, guard, from, to);
}

void sscale(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  const BoxFigure from = enter_box(ctx);
  const BoxFigure free = enter_box(ctx);
  BoxFigure to;
  if (free.x1 <= 0 && free.y1 <= 0 && free.x2 >= pixels.screen.width - 1 && free.y2 >= pixels.screen.height - 1) {
    to = fitted_to_screen(pixels, from);
  } else {
    const Point far = held_corner({free.x1, free.y1}, {free.x2, free.y2}, from.x2 - from.x1, from.y2 - from.y1);
    to = ordered_box({free.x1, free.y1, far.x, far.y, 0, 0});
  }
  rescale_into(ctx, guard, from, to);
}

void pctscal(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  const BoxFigure from = enter_box(ctx);
  const int p = typed_percentage(ctx);
  const int w = std::max(1, scale(from.width(), p, 100));
  const int h = std::max(1, scale(from.height(), p, 100));
  const BoxFigure to = enter_box_move(ctx, w, h);
  rescale_into(ctx, guard, from, to);
}

void iscale(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  const BoxFigure from = enter_box(ctx);
  const BoxFigure to = enter_box(ctx);
  const int kx = std::max(1, to.width() / from.width());
  const int ky = std::max(1, to.height() / from.height());
  guard.disarm();
  if (kx == 1 && ky == 1) return;
  const Words source = read_box(pixels, from);
  const Words big = enlarge(source, from.width(), from.height(), kx, ky);
  const BoxFigure placed = ordered_box({to.x1, to.y1, to.x1 + from.width() * kx - 1, to.y1 + from.height() * ky - 1, 0, 0});
  if (!write_box(ctx, big, placed, Write::kCopy, true)) return;
  keep_as_last(ctx, placed);
  feedback(ctx);
}

void pixlate(Context& ctx) {
  wait_release(ctx);
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  const BoxFigure area = enter_box(ctx);
  const BoxFigure cell = enter_box(ctx);
  guard.disarm();
  Words words = read_box(pixels, area);
  mosaic(words, area.width(), area.height(), cell.width(), cell.height());
  // Written with the mask mode, as a stroke would be.
  ModeSettings settings = current_mode_settings(ctx);
  settings.draw_mode = mode::kNormal;
  painting_preparation(ctx, settings);
  for (int y = 0; y < area.height(); ++y) {
    if (esc_pressed(ctx)) escape(ctx);
    for (int x = 0; x < area.width(); ++x) {
      pixels.pipeline().set_write_colour(words[static_cast<std::size_t>(y) * area.width() + x]);
      pixels.put_pixel(area.x1 + x, area.y1 + y);
    }
  }
  keep_as_last(ctx, area);
  feedback(ctx);
}

// `fadecpy` is the fills' tool (image/fill_tools.cpp).
const ToolEntry kMovesTools[] = {
    {move_box, "move"}, {copy_box, "copy"}, {stpcopy, "stpcopy"}, {fadecpy, "fadecpy"},
    {trim, "trim"},     {dup, "dup"},       {reflect, "reflect"}, {nullptr, ""},
};

const ToolEntry kRotsTools[] = {
    {blkrot, "blkrot"}, {spin, "spin"},   {orbit, "orbit"},   {orbrep, "orbrep"},
    {undor, "undor"},   {shear, "shear"}, {relmem, "relmem"}, {nullptr, ""},
};

const ToolEntry kScalesTools[] = {
    {distort, "distort"}, {sscale, "sscale"}, {iscale, "iscale"}, {pctscal, "pctscal"},
    {pixlate, "pixlate"}, {nullptr, ""},
};

// ---- _warps ----

void getcell(Context& ctx) {
  wait_release(ctx);
  const BoxFigure b = enter_box(ctx);
  ImageHandle cell = ctx.get<ImageStore>().make(b.width(), b.height());
  if (!cell) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  hide_palette_window(ctx);
  const Words area = read_box(ctx.get<Pixels>(), b);
  for (int y = 0; y < b.height(); ++y) {
    tga::put_span(*cell, 0, y, b.width(), area.data() + static_cast<std::ptrdiff_t>(y) * b.width());
  }
  ctx.get<Cells>().push(cell.take());
  feedback(ctx);
}

void warpcel(Context& ctx) { warp_tool(ctx, false); }
void perspct(Context& ctx) { warp_tool(ctx, true); }

const ToolEntry kWarpsTools[] = {
    {getcell, "getcell"}, {warpcel, "warpcel"}, {perspct, "perspct"}, {nullptr, ""},
};

}  // namespace pictra
