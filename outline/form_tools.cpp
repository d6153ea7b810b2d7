/*
 * Builds the contours that outline text can run along, keeps them in the form of OutlineTextState,
 * and lets the artist paint the form, place its reference point or set text on it; a separate
 * viewer paints vector files. Shape entries come back as figures in pixels, turn into chains of
 * points in eighths of a pixel and join the form, whose reference is then brought back into range.
 * The form outlasts the tool that built it, and painting, placing and text entry refuse to run
 * while it is empty. The viewer saves the picture before it paints.
 */
#include "outline/form_tools.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "config/settings.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"
#include "core/tool.hpp"
#include "display/pixels.hpp"
#include "image/store.hpp"
#include "input/cursor.hpp"
#include "input/pen.hpp"
#include "outline/font_tools.hpp"
#include "outline/render.hpp"
#include "outline/trig.hpp"
#include "outline/vex.hpp"
#include "paint/colour.hpp"
#include "platform/dos.hpp"
#include "platform/platform.hpp"
#include "shapes/curves.hpp"
#include "shapes/entry_support.hpp"
#include "shapes/rubber_band.hpp"
#include "core/recovery.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kPromptRegion = 7;
constexpr int kFull = 36000;

// A point at `angle` hundredths on the circle of radius r (corrected
// units) about (cx, cy), in eighths on the picture.
std::pair<int, int> on_circle(int cx, int cy, int r, int angle, int aspx, int aspy) {
  const int a = fold_hundredths(angle);
  // icos100 gives the cosine times 32000 and the 8 makes eighths; only x is stretched by aspx /
  // aspy. With r = 100, angle 0 and square pixels this is 800, or 100 pixels to the right of the
  // centre.
  const std::int64_t x = scale_wide(8LL * r * icos100(a), aspx, 32000LL * aspy);
  const std::int64_t y = scale_wide(8LL * r, isin100(a), 32000);
  return {static_cast<int>(8LL * cx + x), static_cast<int>(8LL * cy + y)};
}

// Larger circles get finer steps: radius 100 gives 4500 / 10 = 450 hundredths of a degree, thus 80
// points, while radius 4 would give 2250 and is held to 2000. The inner max keeps radius 0 from
// dividing by zero.
int circle_step(int radius) { return std::min(2000, div32(4500, std::max(isqrt(radius), 1))); }

void close(FormContour& c) {
  if (!c.empty() && c.back() != c.front()) c.push_back(c.front());
}

// Drops a point equal to the one before it, since neighbouring steps of a small figure can round
// to the same eighth of a pixel.
void push(FormContour& c, std::pair<int, int> p) {
  if (c.empty() || c.back() != p) c.push_back(p);
}

FormContour scaled_points(const std::vector<Point>& points) {
  FormContour c;
  for (const Point& p : points) push(c, {8 * p.x, 8 * p.y});
  return c;
}

}  // namespace

FormContour arc_contour(Context& ctx, const ArcFigure& arc, int aspx, int aspy) {
  FormContour c;
  if (arc.straight || arc.radius <= 0) {
    push(c, {8 * arc.start.x, 8 * arc.start.y});
    push(c, {8 * arc.end.x, 8 * arc.end.y});
    return c;
  }
  const Point o = arc.centre;
  // Taking the aspect out of x first gives angles in the corrected units where the arc is truly
  // round, the same units on_circle starts from.
  const int start = iatan100(ctx, scale(arc.start.x - o.x, aspy, aspx), arc.start.y - o.y);
  const int end = iatan100(ctx, scale(arc.end.x - o.x, aspy, aspx), arc.end.y - o.y);
  const int dir = arc.direction >= 0 ? 1 : -1;
  // The turn from start to end in the arc's own direction, brought into 0 .. 35999: from 35000 to
  // 1000 it is 2000 with dir 1 and 34000 with dir -1.
  int sweep = ((dir * (end - start)) % kFull + kFull) % kFull;
  // Ends at the same angle mean a whole turn, not an empty arc.
  if (sweep == 0) sweep = kFull;
  const int step = circle_step(arc.radius);
  for (int a = 0; a < sweep; a += step) push(c, on_circle(o.x, o.y, arc.radius, start + dir * a, aspx, aspy));
  // The loop stops short of the full sweep, and the exact end point is added here, so that rounded
  // angles cannot move the arc's end.
  push(c, {8 * arc.end.x, 8 * arc.end.y});
  return c;
}

FormContour circle_contour(const CircleFigure& circle, int aspx, int aspy) {
  FormContour c;
  const int step = circle_step(circle.r);
  for (int a = 0; a < kFull; a += step) push(c, on_circle(circle.cx, circle.cy, circle.r, a, aspx, aspy));
  close(c);
  return c;
}

FormContour ellipse_contour(const EllipseFigure& e, int aspx, int aspy) {
  // One semi-axis runs to the axis point, the other (length r) across it.
  const std::int64_t ux = scale(e.ax - e.cx, aspy, aspx);
  const std::int64_t uy = e.ay - e.cy;
  const int d = hypotenuse(static_cast<int>(ux), static_cast<int>(uy));
  // An axis point on the centre gives no direction to turn the ellipse to, and d divides below, so
  // the figure is taken as a circle of radius r.
  if (d == 0) return circle_contour({e.cx, e.cy, e.r}, aspx, aspy);
  // (-uy, ux) is the first axis turned by a right angle, here brought to length r: with (ux, uy) =
  // (30, 40) and r = 25, d is 50 and the second axis is (-20, 15).
  const std::int64_t vx = scale_wide(-uy, e.r, d);
  const std::int64_t vy = scale_wide(ux, e.r, d);
  const int step = std::min(2000, div32(9000, std::max(isqrt(std::max(d, e.r)), 1)));
  FormContour c;
  for (int a = 0; a < kFull; a += step) {
    const int f = fold_hundredths(a);
    const std::int64_t co = icos100(f);
    const std::int64_t si = isin100(f);
    const std::int64_t x = ux * co + vx * si;  // corrected units x 32000
    const std::int64_t y = uy * co + vy * si;
    push(c, {static_cast<int>(8LL * e.cx + scale_wide(8 * x, aspx, 32000LL * aspy)),
             static_cast<int>(8LL * e.cy + scale_wide(8 * y, 1, 32000))});
  }
  close(c);
  return c;
}

FormContour box_contour(const RotatedBox& box) {
  FormContour c;
  for (const Point& p : box.p) push(c, {8 * p.x, 8 * p.y});
  close(c);
  return c;
}

namespace {

TextForm& the_form(Context& ctx) { return ctx.get<OutlineTextState>().form; }

// The form as a polygon header (scalen 1, scaled 8) in the current colour;
// null when there is none or no memory.
PolygonHeader* form_polygon(Context& ctx) {
  const TextForm& form = the_form(ctx);
  RecordStore& store = ctx.get<RecordStore>();
  PolygonHeader* h = store.new_polygon(ctx.get<ColourState>().current);
  if (h == nullptr) return nullptr;
  // A stored coordinate of 800 thus stands for pixel 100, which lets the form's eighths go in
  // unchanged.
  h->scalen = 1;
  h->scaled = 8;
  for (const auto& contour : form.contours) {
    if (contour.empty()) continue;
    Contour* k = store.new_contour(*h);
    if (k == nullptr) {
      store.free_polygon(h);
      return nullptr;
    }
    for (auto [x, y] : contour) {
      const int px = std::clamp(x, -32768, 32767);
      const int py = std::clamp(y, -32768, 32767);
      // push has dropped equal neighbours already, but clamping can make new ones: 33000 and 34000
      // both become 32767.
      if (k->last != nullptr && k->last->x == px && k->last->y == py) continue;
      if (store.append_point(*k, px, py) == 0) {
        store.free_polygon(h);
        return nullptr;
      }
    }
  }
  return h;
}

// The form's outline in the guide colour by exclusive-or while a form tool
// runs, with a small cross at the reference point for getref; taken off
// when the tool ends or is unwound.
class FormGuide {
 public:
  explicit FormGuide(Context& ctx) : ctx_(ctx) {}
  ~FormGuide() { band_.erase(ctx_); }
  FormGuide(const FormGuide&) = delete;
  FormGuide& operator=(const FormGuide&) = delete;

  void show(std::optional<int> reference = std::nullopt) {
    const TextForm& form = the_form(ctx_);
    std::vector<Point> points;
    for (const auto& contour : form.contours) {
      for (std::size_t i = 1; i < contour.size(); ++i) {
        add_line(points, pixel(contour[i - 1].first), pixel(contour[i - 1].second), pixel(contour[i].first),
                 pixel(contour[i].second));
      }
    }
    if (reference) {
      const entry::Aspect a = entry::aspect(ctx_);
      const FormPlace at = form_place(ctx_, form, 8LL * *reference, a.x, a.y);
      add_cross(points, pixel(static_cast<int>(at.x)), pixel(static_cast<int>(at.y)), 4);
    }
    band_.show(ctx_, std::move(points), kGuideGrey);
  }

 private:
  // Rounds to the nearest pixel: 11 eighths give 1 and 12 give 2.
  static int pixel(int eighths) { return (eighths + 4) >> 3; }
  Context& ctx_;
  RubberBand band_;
};

int answer_line(Context& ctx, int& region) {
  // The pen has to be up before the answer is read, so that a press still held from the last menu
  // does not answer this one too.
  wait_release(ctx);
  region = read_answer(ctx);
  wait_release(ctx);
  return pen_event(ctx).item;
}

// Adds one contour from the entry chosen on the menu's line; false for a
// line that is no entry.
bool add_outline(Context& ctx, int line) {
  const entry::Aspect a = entry::aspect(ctx);
  FormContour c;
  switch (line) {
    case 2: c = arc_contour(ctx, enter_arc(ctx), a.x, a.y); break;
    case 3: c = circle_contour(enter_circle(ctx), a.x, a.y); break;
    case 4: c = ellipse_contour(enter_ellipse(ctx), a.x, a.y); break;
    case 5: c = box_contour(enter_rotated_box(ctx)); break;
    case 6: {
      const bool closed = enter_curve(ctx, "~formse");
      // enter_curve returns only whether the curve is closed; its points and tension are left in
      // ShapeState and are picked up from there.
      const CurveFigure& curve = ctx.get<ShapeState>().curve;
      c = scaled_points(hermite_curve(curve.list.points, closed, curve.tension, a.x, a.y));
      break;
    }
    default: return false;
  }
  OutlineTextState& state = ctx.get<OutlineTextState>();
  if (!c.empty()) state.form.contours.push_back(std::move(c));
  state.form_exists = true;
  return true;
}

// The form's length in pixels and its reference point kept within it.
void keep_reference(Context& ctx) {
  TextForm& form = the_form(ctx);
  const entry::Aspect a = entry::aspect(ctx);
  const int length = form_length(form, a.x, a.y);
  // clamp needs its lower bound no higher than its upper, and 8 .. length - 8 is a range only from
  // length 16 on. A length of 100 allows 8 .. 92, while one of 10 gives the middle, 5.
  form.reference = length < 16 ? length / 2 : std::clamp(form.reference, 8, length - 8);
}

// A new form from one entry (crvetxt, arctxt), then text along it.
void new_form_then_text(Context& ctx, int line) {
  OutlineTextState& state = ctx.get<OutlineTextState>();
  state.form = TextForm{};
  if (line == 6) show_unless_playback(ctx, {"~formse"});
  add_outline(ctx, line);
  keep_reference(ctx);
  shptxt(ctx);
}

}  // namespace

void bldshp(Context& ctx) {
  OutlineTextState& state = ctx.get<OutlineTextState>();
  if (!state.form.empty()) {
    for (;;) {
      show_unless_playback(ctx, {"~formsa"});
      int region = 0;
      const int n = answer_line(ctx, region);
      if (region != kPromptRegion) continue;
      if (n == 2) break;
      if (n == 4) {
        state.form = TextForm{};
        break;
      }
    }
  }
  FormGuide guide(ctx);
  for (;;) {
    guide.show();
    show_unless_playback(ctx, {"~formsb"});
    int region = 0;
    const int n = answer_line(ctx, region);
    if (region != kPromptRegion) continue;
    if (n == 8) break;
    if (add_outline(ctx, n)) keep_reference(ctx);
  }
  clear_prompt(ctx);
}

void drawobj(Context& ctx) {
  if (the_form(ctx).empty()) {
    show_and_wait(ctx, {"~formsd"});
    return;
  }
  PolygonHeader* h = form_polygon(ctx);
  if (h == nullptr) {
    show_and_wait(ctx, {"~sysmem"});
    return;
  }
  struct Free {
    RecordStore& store;
    PolygonHeader*& h;
    ~Free() { store.free_polygon(h); }
  } free_it{ctx.get<RecordStore>(), h};
  remove_pen_cursor(ctx);
  render_outline(ctx, *h, 3);
}

void getref(Context& ctx) {
  TextForm& form = the_form(ctx);
  if (form.empty()) {
    show_and_wait(ctx, {"~formsd"});
    return;
  }
  const entry::Aspect a = entry::aspect(ctx);
  const int length = form_length(form, a.x, a.y);
  if (length < 16) {
    // No range 8 .. length - 8 to choose from: the middle.
    form.reference = length / 2;
    return;
  }
  // The cross follows the value as it changes.
  FormGuide guide(ctx);
  const int start = std::clamp(form.reference, 8, length - 8);
  guide.show(start);
  AbortHooks& hooks = abort_hooks(ctx);
  // The local objects go in reverse order: the old hook is back before the guide that the new hook
  // refers to is destroyed.
  struct KeepMove {
    AbortHooks& hooks;
    std::function<void(Context&, int)> saved;
    ~KeepMove() { hooks.cursor_move = saved; }
  } keep{hooks, hooks.cursor_move};
  hooks.cursor_move = [&guide](Context&, int value) { guide.show(value); };
  // The answer is clamped again, so the stored reference stays within 8 .. length - 8 whatever
  // number comes back.
  form.reference = std::clamp(ask_number(ctx, "~formsf", start, 8, length - 8), 8, length - 8);
  clear_prompt(ctx);
}

void shptxt(Context& ctx) {
  OutlineTextState& state = ctx.get<OutlineTextState>();
  if (state.form.empty()) {
    show_and_wait(ctx, {"~formsc"});
    return;
  }
  outline_text_entry(ctx, state.font.two_byte, nullptr, true);
}

void crvetxt(Context& ctx) { new_form_then_text(ctx, 6); }

void arctxt(Context& ctx) { new_form_then_text(ctx, 2); }

void vewvec(Context& ctx) {
  Image& screen = ctx.get<Pixels>().screen;
  SavedPicture saved(ctx);
  if (!saved.save()) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "VEX", "~qforma");
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  std::vector<std::uint8_t> bytes;
  {
    std::uint8_t chunk[4096];
    for (;;) {
      const std::size_t n = file.read(chunk, sizeof chunk);
      bytes.insert(bytes.end(), chunk, chunk + n);
      if (n < sizeof chunk) break;
    }
  }
  VexFrame frame;
  frame.mapping = ask_vex_mapping(ctx);
  frame.width = std::max<int>(screen.width, 1);
  frame.height = std::max<int>(screen.height, 1);
  clear_prompt(ctx);
  remove_pen_cursor(ctx);
  RecordStore& store = ctx.get<RecordStore>();
  std::size_t pos = 0;
  for (;;) {
    VexRead r = read_vex_record(store, bytes, pos, frame);
    if (r.status == VexRead::Status::kEnd) break;
    // A damaged record stops the reading, but the polygons painted before it stay up and the
    // artist is still asked whether to keep them.
    if (r.status == VexRead::Status::kError) {
      show_and_wait(ctx, {r.message});
      break;
    }
    // One polygon lives for one pass only; the guard frees it after the fill, also when the fill
    // is unwound.
    struct Free {
      RecordStore& store;
      PolygonHeader*& h;
      ~Free() { store.free_polygon(h); }
    } free_it{store, r.polygon};
    fill_in_own_colour(ctx, *r.polygon);
  }
  show_unless_playback(ctx, {"~filmq"});
  int region = 0;
  const int n = answer_line(ctx, region);
  clear_prompt(ctx);
  if (region == kPromptRegion && n == 7) return;
  saved.restore();
}

// The `_forms` group, in the order of its menu.
const ToolEntry kFormsTools[] = {{bldshp, "bldshp"}, {drawobj, "drawobj"}, {getref, "getref"},
                                 {fntsiz, "fntsiz"}, {shptxt, "shptxt"},   {vewvec, "vewvec"},
                                 {crvetxt, "crvetxt"}, {arctxt, "arctxt"},  {nullptr, ""}};

}  // namespace pictra
