/*
 * Gathers closed contours from traced picture regions, freehand strokes and previously drawn
 * figures, and returns them as a list of outline entries. Each source yields a chain of pixel
 * points; store_contour turns these into the entry's finer units and adds them to the last entry
 * of the list. region_dialogue drives this press by press, with TracedOutlines owning the list in
 * between so that an escape frees it. A copy of the last accepted result stays in HaloState, from
 * which the dialogue can take it again. Traced and freehand contours also pass through the script,
 * which in playback supplies their points.
 */
#include "outline/halo.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "config/setup_tools.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "outline/edit_ops.hpp"
#include "outline/editor.hpp"
#include "outline/groups.hpp"
#include "outline/render.hpp"
#include "outline/trig.hpp"
#include "outline/tween.hpp"
#include "shapes/curves.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/prompt_box.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {

// ---- The owned list ----

TracedOutlines& TracedOutlines::operator=(TracedOutlines&& o) noexcept {
  // Without this test a move onto itself would free the list it is meant to keep.
  if (this != &o) {
    reset();
    ctx_ = o.ctx_;
    list_ = o.list_;
    o.list_ = nullptr;
  }
  return *this;
}

void TracedOutlines::reset() {
  // Both pointers are checked because an object may own no list. Clearing list_ afterwards makes a
  // second reset harmless.
  if (list_ != nullptr && ctx_ != nullptr) ctx_->get<RecordStore>().free_list(list_, RecordKind::kEntryList, true);
  list_ = nullptr;
}

HaloState::~HaloState() {
  if (ctx != nullptr && last_traced != nullptr) {
    ctx->get<RecordStore>().free_list(last_traced, RecordKind::kEntryList, true);
  }
}

HaloState& halo_state(Context& ctx) {
  // The record store built first, so that it outlives the lists.
  ctx.get<RecordStore>();
  HaloState& s = ctx.get<HaloState>();
  // The destructor frees the kept list through this pointer, so the state should be reached
  // through this function and not through ctx.get directly.
  s.ctx = &ctx;
  return s;
}

namespace {

// Entries made here store ten units to a pixel: pixel 37 is kept as 370 and placed again as 370 *
// 100 / 1000 = 37.
constexpr int kStoredScaleN = 100;
constexpr int kStoredScaleD = 1000;
constexpr int kUnitsPerPixel = kStoredScaleD / kStoredScaleN;
constexpr int kMostRecordedPoints = 32767;

ListNode* last_entry(ListNode* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

std::int16_t clamp16(long v) { return static_cast<std::int16_t>(std::clamp<long>(v, -32768, 32767)); }

}  // namespace

void release_halo_memory(Context& ctx) {
  HaloState& s = halo_state(ctx);
  if (s.last_traced != nullptr) ctx.get<RecordStore>().free_list(s.last_traced, RecordKind::kEntryList, true);
  TweenState& t = ctx.get<TweenState>();
  // The flag goes with the data: tween_figure looks at have alone before it reads the records.
  t.tween = Tween{};
  t.have = false;
}

// The 8L makes the whole product a long. A 640 by 480 picture gives 2457600, and an empty size
// still gives 8.
long trace_budget(int width, int height) { return 8L * std::max(width, 1) * std::max(height, 1); }

std::vector<ChainPoint> trace_contour(Context& ctx, int x, int y, Seek seek, TraceDirection direction) {
  const Pixels& pixels = ctx.get<Pixels>();
  const int w = pixels.screen.width;
  const int h = pixels.screen.height;
  if (x < 0 || y < 0 || x >= w || y >= h) return {};
  // The region is whatever has the colour of the starting pixel. A start off the picture or a
  // trace that does not close gives no points, which the dialogue reports as too few.
  const std::uint32_t colour = pixels.get_pixel(x, y);
  // The picture's edge bounds the region: beyond it nothing is the region,
  // whatever get pixel gives there.
  EdgeTracer tracer([&](int px, int py) { return pixels.get_pixel(px, py) == colour; }, w, h);
  if (tracer.trace(x, y, seek, direction, trace_budget(w, h)) != EdgeTracer::Status::kClosed) return {};
  return simplify_chain(tracer.chain());
}

void record_or_play_contour(Context& ctx, std::vector<ChainPoint>& points) {
  const int mode = script_mode(ctx);
  if (mode == kPlayback) {
    if (esc_pressed(ctx)) escape(ctx);
    // The points passed in are thrown away in playback and replaced by the recorded ones, so
    // callers may pass an empty or partial contour.
    if (next_tag(ctx) != "*plyhal") script_error(ctx);
    const int n = read_tag_int(ctx);
    // Checked before the reserve, where a negative count would turn into an enormous size.
    if (n < 0 || n > kMostRecordedPoints) script_error(ctx);
    points.clear();
    points.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      // Two separate statements keep x before y, the order in which they were recorded; the order
      // of calls inside one argument list is not fixed.
      const int px = read_tag_short(ctx);
      const int py = read_tag_short(ctx);
      points.push_back({px, py});
    }
    return;
  }
  if (mode != kRecording) return;
  // The contour itself is shortened, not just its record, so the recording run stores the same
  // points that playback will read.
  if (points.size() > static_cast<std::size_t>(kMostRecordedPoints)) points.resize(kMostRecordedPoints);
  record_printf(ctx, "\n*plyhal %d \n", static_cast<int>(points.size()));
  for (const ChainPoint& p : points) record_printf(ctx, " %d %d ", p.x, p.y);
}

ListNode* new_traced_entry(Context& ctx) {
  LookDefaults d = current_look_defaults(ctx);
  // The shadow offset in the entry's units.
  d.shadow_x = clamp16(static_cast<long>(d.shadow_x) * kUnitsPerPixel);
  // An offset of 5 pixels becomes 50 units; one of 4000 would be 40000 and is held at 32767.
  d.shadow_y = clamp16(static_cast<long>(d.shadow_y) * kUnitsPerPixel);
  ListNode* made = ctx.get<RecordStore>().new_node(RecordKind::kEntry, d);
  if (made == nullptr) return nullptr;
  // The scale must be set before the first point is stored, since store_contour_into converts with
  // it. The entry is in no list yet and belongs to the caller.
  made->look()->polygon->scalen = kStoredScaleN;
  made->look()->polygon->scaled = kStoredScaleD;
  return made;
}

bool store_contour(Context& ctx, ListNode*& list, const std::vector<ChainPoint>& points, bool close) {
  // Contours gather in the last entry of the list; an empty list gets a new entry.
  ListNode* entry = last_entry(list);
  return store_contour_into(ctx, list, entry, points, close);
}

bool store_contour_into(Context& ctx, ListNode*& list, ListNode*& into, const std::vector<ChainPoint>& points,
                        bool close) {
  RecordStore& store = ctx.get<RecordStore>();
  // Works all or nothing: a new entry joins the list only after its contour is complete, so on
  // failure both list and into are as they were.
  ListNode* entry = into;
  ListNode* made = nullptr;
  if (entry == nullptr) {
    made = new_traced_entry(ctx);
    if (made == nullptr) return false;
    entry = made;
  }
  PolygonHeader& header = *entry->look()->polygon;
  Contour* contour = store.new_contour(header);
  bool ok = contour != nullptr;
  for (std::size_t i = 0; ok && i < points.size(); ++i) {
    // The reverse of placed_point: at 100/1000 with xlatex 40, pixel 65 becomes 650 - 400 = 250,
    // which is placed at 25 + 40 = 65 again.
    const int x = scale(points[i].x, header.scaled, header.scalen) - scale(header.xlatex, header.scaled, header.scalen);
    const int y = scale(points[i].y, header.scaled, header.scalen) - scale(header.xlatey, header.scaled, header.scalen);
    // A repeated point is skipped; only a failed allocation gives up.
    const OutlinePoint* before = contour->last;
    if (store.append_point(*contour, x, y) == 0 && !(before != nullptr && before->x == x && before->y == y)) ok = false;
  }
  // A chain that already ends on its first point, like the five points of a box, gets no second
  // closing point.
  if (ok && close && contour->first != nullptr && contour->last != contour->first) {
    const OutlinePoint* first = contour->first;
    if (!(contour->last->x == first->x && contour->last->y == first->y) && store.close_contour(*contour) == 0) ok = false;
  }
  if (!ok) {
    if (contour != nullptr) {
      // Take the half-made contour back off the header.
      unlink_contour(header, contour);
      store.free_contours(contour);
    }
    // The contour has been freed by now, so it must be off the header before the entry goes, or it
    // would be freed twice.
    if (made != nullptr) store.free_node(made, RecordKind::kEntry);
    return false;
  }
  if (made != nullptr) {
    store.append_to_list(list, made);
    into = made;
  }
  // The hit test rejects by the stored box, so the new contour could not be picked without this.
  update_bounds(*entry->look());
  return true;
}

// ---- The contour makers ----

std::vector<ChainPoint> freehand_contour(Context& ctx, Point start) {
  std::vector<ChainPoint> points{{start.x, start.y}};
  // The single point is a placeholder: add_region_contour fills in the recorded stroke.
  if (script_mode(ctx) == kPlayback) return points;
  // The band comes off also when an escape ends the drawing.
  OutlineHighlight band(ctx);
  std::vector<Point> drawn;
  while (read_pen(ctx) == kPenPressed) {
    const Point p = entry::pen_point(ctx);
    const ChainPoint& last = points.back();
    // Moves of one pixel or less on both axes are left out: from (10, 10), a pen at (11, 11) is
    // ignored and one at (12, 10) is kept.
    if (std::abs(p.x - last.x) <= 1 && std::abs(p.y - last.y) <= 1) continue;
    // The line is added before the push_back, because last refers into points and growing the
    // vector may move its storage.
    add_line(drawn, last.x, last.y, p.x, p.y);
    points.push_back({p.x, p.y});
    band.show_points(drawn);
  }
  band.erase();
  return points;
}

// ---- Shape figures ----

namespace {

// A full turn sampled in hundredths of a degree, the angles folded into
// -18000 .. 18000 for the sine and cosine.
int fold_angle(int a) {
  // The remainder keeps the sign of a, so both ends need folding: 27000 becomes -9000 and -27000
  // becomes 9000.
  a %= 36000;
  if (a > 18000) a -= 36000;
  if (a < -18000) a += 36000;
  return a;
}

std::vector<ChainPoint> to_chain(const std::vector<Point>& pts) {
  std::vector<ChainPoint> out;
  out.reserve(pts.size());
  for (const Point& p : pts) out.push_back({p.x, p.y});
  return out;
}

// The point at angle a of the ellipse about (cx, cy) with semi-axis u
// (corrected units, x scaled by aspy / aspx) and the perpendicular v.
ChainPoint on_ellipse(int cx, int cy, long ux, long uy, long vx, long vy, int a, const entry::Aspect& asp) {
  const long c = icos100(fold_angle(a));
  const long s = isin100(fold_angle(a));
  // Computes centre + u * cos a + v * sin a. The products are summed before the one division, so
  // truncation happens once, and x gets its aspect correction last.
  const long x = (ux * c + vx * s) / 32000;
  const long y = (uy * c + vy * s) / 32000;
  return {cx + aspect_x(static_cast<int>(x), asp.x, asp.y), cy + static_cast<int>(y)};
}

}  // namespace

std::vector<ChainPoint> figure_points(Context& ctx, int row, int column) {
  const ShapeState& shapes = ctx.get<ShapeState>();
  const entry::Aspect asp = entry::aspect(ctx);
  std::vector<ChainPoint> out;
  if (row == 0) {
    if (column < 10) {
      const BoxFigure& b = shapes.last_box;
      out = {{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}, {b.x1, b.y1}};
    } else if (column <= 18) {
      const CircleFigure& c = shapes.last_circle;
      // Larger circles get more points: a radius of 80 gives 2 * (10 + 16) = 52, a radius below 8
      // gives 32. The start is not repeated, as the caller has the contour closed.
      const int n = 2 * (c.r / 8 + 16);
      for (int i = 0; i < n; ++i) {
        const int a = div32(36000L * i, n);
        out.push_back(on_ellipse(c.cx, c.cy, c.r, 0, 0, c.r, a, asp));
      }
    } else if (column <= 27) {
      if (!shapes.last_arc || shapes.last_arc->radius <= 0) return out;
      const ArcFigure& arc = *shapes.last_arc;
      const int r = arc.radius;
      // The step shrinks with the root of the radius: 100 gives 4500 / 10 = 450, or 4.5 degrees.
      // It is held between 1 and 2000, so the loop below always advances.
      const int step = std::max(1, std::min(2000, div32(4500, isqrt(r))));
      // The x distance is taken back to uncorrected units first, as an angle measured on pixels
      // would be skewed when they are not square.
      const int a0 = iatan100(ctx, aspect_y(arc.start.x - arc.centre.x, asp.x, asp.y), arc.start.y - arc.centre.y);
      const int a1 = iatan100(ctx, aspect_y(arc.end.x - arc.centre.x, asp.x, asp.y), arc.end.y - arc.centre.y);
      int sweep = arc.direction >= 0 ? a1 - a0 : a0 - a1;
      // Brings an arc that crosses the fold to a positive sweep: from 17000 to -17000 gives
      // -34000, then 2000. Equal angles give a full turn.
      if (sweep <= 0) sweep += 36000;
      for (int t = 0; t < sweep; t += step) {
        out.push_back(on_ellipse(arc.centre.x, arc.centre.y, r, 0, 0, r, a0 + (arc.direction >= 0 ? t : -t), asp));
      }
      // The steps need not land on the end of the arc, so its exact point is added.
      out.push_back({arc.end.x, arc.end.y});
    } else {
      const EllipseFigure& e = shapes.last_ellipse;
      const long ux = aspect_y(e.ax - e.cx, asp.x, asp.y);
      const long uy = e.ay - e.cy;
      const int d = hypotenuse(static_cast<int>(ux), static_cast<int>(uy));
      // An axis without length has no direction, and the divisions below would be by zero.
      if (d == 0) return out;
      // v is u turned by a quarter and brought to the length r: u = (30, 40) has d = 50, and r =
      // 25 gives v = (-20, 15).
      const long vx = -uy * e.r / d;
      const long vy = ux * e.r / d;
      const int step = std::max(1, std::min(2000, div32(9000, isqrt(std::max(d, e.r)))));
      for (int a = 0; a < 36000; a += step) out.push_back(on_ellipse(e.cx, e.cy, ux, uy, vx, vy, a, asp));
    }
  } else if (row == 1) {
    if (column < 10) {
      // A figure that was not drawn yet leaves the result empty, which the dialogue passes over
      // without a message.
      if (shapes.last_polygon) out = to_chain(shapes.last_polygon->points);
    } else if (column <= 18) {
      if (shapes.last_curve) {
        const CurveFigure& c = *shapes.last_curve;
        out = to_chain(hermite_curve(c.list.points, c.list.closed, c.tension, asp.x, asp.y));
      }
    }
  }
  return out;
}

std::vector<std::vector<ChainPoint>> tween_figure(Context& ctx) {
  std::vector<std::vector<ChainPoint>> out;
  const TweenState& t = ctx.get<TweenState>();
  if (!t.have) {
    show_and_wait(ctx, {"~tweene"});
    return out;
  }
  for (const TweenRecord& r : t.tween.records) {
    for (const auto& contour : r.contours) {
      std::vector<ChainPoint> c;
      // The points are taken from stored units to pixels, 370 to 37, because store_contour expects
      // pixels and scales them up again.
      for (const TweenPoint& p : contour) c.push_back({scale(p.x1, kStoredScaleN, kStoredScaleD), scale(p.y1, kStoredScaleN, kStoredScaleD)});
      if (!c.empty()) out.push_back(std::move(c));
    }
  }
  return out;
}

// ---- The region dialogue ----

namespace {

constexpr int kPad = entry::kPad;
constexpr int kPrompt = entry::kPrompt;

const char* mode_message(HaloMode m) {
  switch (m) {
    case HaloMode::kTrace: return "~plyhb";
    case HaloMode::kShape: return "~plyhd";
    default: return "~plyhc";
  }
}

bool kept(const ListNode* list) {
  if (list == nullptr || list->look() == nullptr || list->look()->polygon == nullptr) return false;
  for (const Contour* c = list->look()->polygon->first; c != nullptr; c = c->next) {
    if (point_count(*c) >= 3) return true;
  }
  return false;
}

// A contour of the region dialogue: fewer than three points are dropped
// with "~plyhv"; a freehand press that did not move makes none.
void add_region_contour(Context& ctx, TracedOutlines& current, std::vector<ChainPoint> points, bool freehand) {
  // Runs before the checks, so that a contour about to be dropped is recorded too and playback
  // stays in step with the presses.
  record_or_play_contour(ctx, points);
  if (freehand && points.size() < 2) return;
  if (points.size() < 3) {
    show_and_wait(ctx, {"~plyhv"});
    return;
  }
  // store_contour may give an empty list its first entry, so ownership is let go and taken up
  // again with the new head, also after a failure.
  ListNode* list = current.release();
  const bool ok = store_contour(ctx, list, points, true);
  current = TracedOutlines(ctx, list);
  if (!ok) show_and_wait(ctx, {"~sysmem"});
}

void remove_last_contour(Context& ctx, ListNode* list) {
  ListNode* entry = last_entry(list);
  if (entry == nullptr) return;
  PolygonHeader& h = *entry->look()->polygon;
  Contour* c = h.last;
  if (c == nullptr) return;
  unlink_contour(h, c);
  ctx.get<RecordStore>().free_contours(c);
  // The entry stays even when its last contour is gone; its box becomes zero and the next contour
  // goes into it.
  update_bounds(*entry->look());
}

}  // namespace

TracedOutlines region_dialogue(Context& ctx, std::string_view prompt) {
  HaloState& state = halo_state(ctx);
  RecordStore& store = ctx.get<RecordStore>();
  const bool scripted = script_mode(ctx) != kInteractive;
  if (scripted) state.mode = HaloMode::kFreehand;
  ctx.get<OutlineDisplay>().show_lines = true;
  TracedOutlines current(ctx, nullptr);
  // The outlines so far, highlighted after every change (and taken off
  // before the dialogue returns, or by an escape).
  OutlineHighlight highlight(ctx);
  // True while the outlines are an untouched copy of the kept list; taking it again would then
  // change nothing and is refused.
  bool current_is_last = false;
  bool edit = false;
  for (;;) {
    highlight.show_list(current.first());
    entry::message(ctx, {prompt, mode_message(state.mode)});
    const int region = entry::press(ctx);
    const Point at = entry::press_point(ctx);
    // Off while the dialogue reads the picture or changes the outlines.
    highlight.erase();
    if (region == kPad) {
      if (state.mode == HaloMode::kTrace) {
        std::vector<ChainPoint> points = script_mode(ctx) == kPlayback
                                             ? std::vector<ChainPoint>{}
                                             : trace_contour(ctx, at.x, at.y, Seek::kLeft, TraceDirection::kDown);
        add_region_contour(ctx, current, std::move(points), false);
        current_is_last = false;
      } else if (state.mode == HaloMode::kFreehand) {
        add_region_contour(ctx, current, freehand_contour(ctx, at), true);
        current_is_last = false;
      }
      continue;
    }
    if (region != kPrompt) continue;
    const int line = entry::press_line(ctx);
    if (line == 8 || line == 6) {
      edit = line == 6;
      break;
    }
    if (line == 4) {
      if (scripted) continue;
      const int g = pen_column(ctx, at.x);
      if (g >= 10 && g <= 16) state.mode = HaloMode::kTrace;
      if (g >= 17 && g <= 25) state.mode = HaloMode::kFreehand;
      if (g >= 26 && g <= 37) state.mode = HaloMode::kShape;
    } else if (line == 5) {
      if (state.last_traced == nullptr) {
        show_and_wait(ctx, {"~plyhy"});
      } else if (current_is_last) {
        show_and_wait(ctx, {"~plyhe"});
      } else {
        ListNode* copy = store.copy_entries(state.last_traced);
        if (copy == nullptr) {
          show_and_wait(ctx, {"~sysmem"});
        } else {
          // The copy exists before the assignment frees the outlines gathered so far, so a failed
          // copy loses nothing.
          current = TracedOutlines(ctx, copy);
          current_is_last = true;
        }
      }
    } else if (line == 7) {
      remove_last_contour(ctx, current.first());
      current_is_last = false;
    } else if ((line == 2 || line == 3) && state.mode == HaloMode::kShape) {
      const int g = pen_column(ctx, at.x);
      std::vector<std::vector<ChainPoint>> figures;
      if (line == 3 && g >= 19 && g <= 27) {
        figures = tween_figure(ctx);
      } else {
        figures.push_back(figure_points(ctx, line - 2, g));
      }
      for (const auto& points : figures) {
        if (points.empty()) continue;
        ListNode* list = current.release();
        // Figures bypass the script record, which fits because the shape mode cannot be chosen
        // while a script is recorded or played.
        const bool ok = store_contour(ctx, list, points, true);
        current = TracedOutlines(ctx, list);
        current_is_last = false;
        if (!ok) {
          show_and_wait(ctx, {"~sysmem"});
          break;
        }
      }
    }
  }
  highlight.erase();
  entry::done(ctx);
  // Without a contour of at least three points the result is an empty list, and what was gathered
  // is freed with current.
  if (!kept(current.first())) return TracedOutlines(ctx, nullptr);
  if (edit) {
    {
      ListNode* list = current.release();
      // The list comes back into `current` however the panel ends, so an
      // escape frees it with the dialogue.
      struct Back {
        TracedOutlines& to;
        Context& ctx;
        ListNode*& list;
        ~Back() { to = TracedOutlines(ctx, list); }
      } back{current, ctx, list};
      edit_outline_list(ctx, list);
    }
    // Checked again because the panel may have removed the contours that passed the first check.
    if (!kept(current.first())) return TracedOutlines(ctx, nullptr);
  }
  // The dialogue keeps its own copy, so that the caller may change or free
  // what it gets and "take again" still finds the list.
  ListNode* copy = store.copy_entries(current.first());
  // The old kept list is freed only once the new copy exists. If the copy fails, the caller still
  // gets its outlines and the earlier list remains available.
  if (copy != nullptr) {
    if (state.last_traced != nullptr) store.free_list(state.last_traced, RecordKind::kEntryList, true);
    state.last_traced = copy;
  }
  return current;
}

}  // namespace pictra
