// The operation panels of the outline editor's edit panel: the selection
// dialogue of scaling and turning with its centre and number entries,
// fewer points, the curve bend, the point panel with start point and
// direction, and cut and join. The geometry is outline/edit_ops.hpp's.
#include <algorithm>
#include <functional>
#include <optional>

#include "config/setup_tools.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "input/pen.hpp"
#include "outline/editor.hpp"
#include "outline/groups.hpp"
#include "shapes/curves.hpp"
#include "shapes/entry_support.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

using namespace editor;

namespace {

RecordStore& store(Context& ctx) { return ctx.get<RecordStore>(); }

// List entries for which polygon_of gives null are left out, so callers can use the header of each
// returned entry without testing it again.
std::vector<ListNode*> all_outlines(Context& ctx) {
  std::vector<ListNode*> out;
  for (ListNode* e = list(ctx); e != nullptr; e = e->next) {
    if (polygon_of(e) != nullptr) out.push_back(e);
  }
  return out;
}

template <class T>
void toggle(std::vector<const T*>& v, const T* x) {
  const auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) {
    v.erase(it);
  } else {
    v.push_back(x);
  }
}

// Where the outline's own scale and translation put the point on the screen. The result is out of
// date as soon as the outline moves.
Point placed(const PolygonHeader& h, const OutlinePoint& p) { return placed_point(h, p.x, p.y); }

// ---- Scaling and turning ----

enum class Op { kScale, kRotate };

// What an operation works on: whole outlines, or contours of one outline.
struct Targets {
  std::vector<PolygonHeader*> polygons;
  // Runs parallel to `polygons`: contours[i] belongs to polygons[i], and about_centre walks both
  // with one index.
  std::vector<std::vector<Contour*>> contours;  // per polygon
  // True when the targets are all the outlines of the list. uniform_scale may then leave them with
  // a new transform, since no other outline has to agree with it.
  bool whole_list = false;
  // In this mode there is one polygon, and contours.front() holds the picked contours;
  // uniform_scale looks at nothing else.
  bool contour_mode = false;
};

// The entries must come from all_outlines or an equally tested source, because each header is
// dereferenced here.
Targets outline_targets(const std::vector<ListNode*>& entries, bool whole) {
  Targets t;
  t.whole_list = whole;
  for (ListNode* e : entries) {
    PolygonHeader* h = polygon_of(e);
    t.polygons.push_back(h);
    t.contours.push_back(contours_of(*h));
  }
  return t;
}

// Both centres start in the middle of the screen, for example (400, 300) on 800 by 600. They stay
// in EditorState, so a centre chosen in one operation is offered again in the next.
void set_centres_once(Context& ctx) {
  EditorState& s = ctx.get<EditorState>();
  if (s.centres_set) return;
  const Image& screen = ctx.get<Pixels>().screen;
  s.scale_centre = s.rotation_centre = Point{div32(screen.width, 2), div32(screen.height, 2)};
  s.centres_set = true;
}

std::vector<Point> cross_at(Point c) {
  std::vector<Point> out;
  add_cross(out, c.x, c.y, 20);  // lines of 41 pixels
  return out;
}

// The centre question; nothing when the artist gives up. The cross marks
// the centre, and stays on (in `cross`) for the number entry.
std::optional<Point> choose_centre(Context& ctx, Op op, OutlineHighlight& cross) {
  EditorState& s = ctx.get<EditorState>();
  // A reference into the editor state, so a press in the picture also becomes the default for the
  // next operation of this kind. Scaling and turning remember separate centres.
  Point& centre = op == Op::kRotate ? s.rotation_centre : s.scale_centre;
  for (;;) {
    static constexpr const char* kScaleCodes[] = {"~plyedg", "~plyedh", "~plyedi"};
    message(ctx, op == Op::kRotate ? "~plyedf" : kScaleCodes[std::clamp(s.scale_mode, 0, 2)]);
    cross.show_points(cross_at(centre));
    const int region = press(ctx);
    if (region == kPad) {
      centre = press_point(ctx);
      cross.show_points(cross_at(centre));
      return centre;
    }
    if (region != kPrompt) continue;
    const int line = press_line(ctx);
    if (line == 2) return centre;
    if (line >= 6) {
      cross.erase();
      return std::nullopt;
    }
    if (line == 4 && op == Op::kScale) {
      const int g = pen_column(ctx, pen_event(ctx).x);
      if (g >= 11 && g <= 17) s.scale_mode = 0;
      if (g >= 19 && g <= 27) s.scale_mode = 1;
      if (g >= 29 && g <= 37) s.scale_mode = 2;
    }
  }
}

// A number entry whose values are previewed: for each value shown the
// saved points are put back and `apply` runs on them; the entry's cancel
// action puts them back for good.
int previewed_number(Context& ctx, const PointSnapshot& saved, std::string_view prompt, int start, int minimum,
                     int maximum, const std::function<EditResult(int)>& apply) {
  // The value last previewed. A pen motion that leaves the number as it was returns early and does
  // not recompute the points.
  std::optional<int> applied;
  // The action holds a reference to `saved`, so the snapshot must outlive the number entry.
  entry::Actions actions(ctx, [&saved](Context&) { saved.put_back(); });
  actions.motion([&](Context& c) {
    const std::optional<int> v = number_entry_value(c);
    if (!v || v == applied) return;
    applied = v;
    // Each preview starts from the saved points, otherwise the values would multiply: a stretch of
    // 1100 followed by 1200 would show 1.32 times the size instead of 1.2. An operation that is
    // refused halfway may have changed some outlines already, hence the second put_back.
    saved.put_back();
    if (apply(*v) != EditResult::kDone) saved.put_back();
    refresh(c);
  });
  return ask_number(ctx, prompt, start, minimum, maximum);
}

// Applies the value for good: from the saved points; a refusal puts them
// back and says so.
void finish(Context& ctx, const PointSnapshot& saved, EditResult result) {
  if (result != EditResult::kDone) saved.put_back();
  tell_result(ctx, result);
  refresh(ctx);
}

// Picked contours share their outline's scale with the contours left alone, so their points are
// rewritten. For whole outlines the scale in the header changes instead, after the centre has been
// made the origin.
void uniform_scale(Context& ctx, Targets& t, Point centre) {
  const PointSnapshot original(t.polygons);
  if (t.contour_mode) {
    PolygonHeader& h = *t.polygons.front();
    refine_scale(h);
    const PointSnapshot base(t.polygons);
    auto apply = [&](int v) {
      // v is the wanted scale in ten-thousandths, and num / scalen is the factor from the present
      // scale to it. With a scale of 100/1000 and v = 2000, num is 1000 * 2000 / 10000 = 200, and
      // 200/100 doubles the contour. The lower bound of 1 keeps a tiny v from giving a factor of
      // zero.
      const int num = std::max(1, scale(h.scaled, v, 10000));
      return scale_about(h, t.contours.front(), centre, kAxesBoth, num, h.scalen);
    };
    const int v = previewed_number(ctx, original, "~plyedk", uniform_scale_value(h), 1, 10000, apply);
    base.put_back();
    finish(ctx, original, apply(v));
    return;
  }
  const PolygonHeader* first = polygon_of(list(ctx));
  // Inside an edit the outlines share one transform, so the first outline's is the one that a
  // partial selection has to return to.
  const OutlineTransform former = transform_of(*first);
  for (PolygonHeader* h : t.polygons) {
    refine_scale(*h);
    // The scale is kept and the translation becomes the centre, so a later change of scale leaves
    // the centre in place. With the centre at x = 400 and a scale of 100/1000, a point at 1000
    // units shows at 500; at 200/1000 it shows at 600, twice as far from the centre.
    const OutlineTransform at{h->scalen, h->scaled, centre.x, centre.y};
    const EditResult r = move_polygon_to(*h, at);
    // Outlines earlier in the loop have been moved already, so a refusal puts all of them back
    // from `original`.
    if (r != EditResult::kDone) {
      finish(ctx, original, r);
      return;
    }
  }
  const PointSnapshot base(t.polygons);
  auto apply = [&](int v) {
    for (PolygonHeader* h : t.polygons) set_uniform_scale(*h, v);
    return EditResult::kDone;
  };
  const int v = previewed_number(ctx, original, "~plyedk", uniform_scale_value(*t.polygons.front()), 1, 10000, apply);
  // The final value is applied once, to the points as they were after the move to the centre and
  // not to whatever the last preview left.
  base.put_back();
  apply(v);
  EditResult r = EditResult::kDone;
  // Outlines that were not picked still have the former transform. The picked ones are converted
  // back to it, so that the list shares one transform again; if their points do not fit there, the
  // whole operation is undone by finish.
  if (!t.whole_list) {
    for (PolygonHeader* h : t.polygons) {
      r = move_polygon_to(*h, former);
      if (r != EditResult::kDone) break;
    }
  }
  finish(ctx, original, r);
}

// Stretching (r / 1000 on one axis) and turning (whole degrees): the
// points of every target turned or stretched about the centre.
void about_centre(Context& ctx, Targets& t, Point centre, Op op) {
  const PointSnapshot original(t.polygons);
  // Mode 0 does not come here for scaling, because run_operation sends it to uniform_scale. For
  // turning the axis is not used.
  const int axis = ctx.get<EditorState>().scale_mode == 1 ? kAxisX : kAxisY;
  // Stops at the first refusal and leaves the earlier outlines changed. Both users of this lambda
  // put the saved points back in that case.
  auto apply = [&](int v) {
    for (std::size_t i = 0; i < t.polygons.size(); ++i) {
      const EditResult r = op == Op::kRotate
                               ? rotate_about(*t.polygons[i], t.contours[i], centre, rotation_for(v), aspx(ctx), aspy(ctx))
                               : scale_about(*t.polygons[i], t.contours[i], centre, axis, v, 1000);
      if (r != EditResult::kDone) return r;
    }
    return EditResult::kDone;
  };
  // Turning starts at 0 degrees and stretching at 1000, the values that change nothing. A stretch
  // of 500 halves the distances from the centre on the chosen axis, and a negative value mirrors
  // them.
  const int v = op == Op::kRotate ? previewed_number(ctx, original, "~plyedj", 0, -360, 360, apply)
                                  : previewed_number(ctx, original, "~plyedl", 1000, -10000, 10000, apply);
  // The last preview is still in the points. Without this step a turn previewed at 90 degrees
  // would end up as 180.
  original.put_back();
  finish(ctx, original, apply(v));
}

void run_operation(Context& ctx, Op op, Targets t) {
  // An empty list reaches this point through the all-outlines line of the dialogue. The code below
  // takes the front polygon and the first list entry for granted.
  if (t.polygons.empty()) return;
  set_centres_once(ctx);
  // Declared here and not in choose_centre, so that the cross lasts through the number entry.
  OutlineHighlight cross(ctx);
  const std::optional<Point> centre = choose_centre(ctx, op, cross);
  if (!centre) return;
  if (op == Op::kScale && ctx.get<EditorState>().scale_mode == 0) {
    uniform_scale(ctx, t, *centre);
  } else {
    about_centre(ctx, t, *centre, op);
  }
}

void selection_dialogue(Context& ctx, Op op) {
  bool contour_mode = false;
  std::vector<const ListNode*> outlines;
  std::vector<const Contour*> contours;
  ListNode* owner = nullptr;
  // Forgets the picks and draws the list unselected. It also runs after each operation, so the
  // next one starts with nothing picked.
  auto drop = [&] {
    outlines.clear();
    contours.clear();
    owner = nullptr;
    refresh(ctx);
  };
  for (;;) {
    const char* code = op == Op::kScale ? (contour_mode ? "~plyedo" : "~plyedm") : (contour_mode ? "~plyedp" : "~plyedn");
    message(ctx, code);
    const int region = press(ctx);
    if (region == kPad) {
      ListNode* entry = nullptr;
      const ContourPick pick = pick_of(ctx, press_point(ctx), kPickTolerance, &entry);
      if (pick.contour == nullptr || polygon_of(entry) == nullptr) continue;
      if (!contour_mode) {
        toggle<ListNode>(outlines, entry);
      } else if (owner != nullptr && entry != owner) {
        show_and_wait(ctx, {"~plyeds"});
      } else {
        owner = entry;
        toggle<Contour>(contours, pick.contour);
        // When the last contour is unpicked the owner is released, and the next pick may be in
        // another outline.
        if (contours.empty()) owner = nullptr;
      }
      show_selected(ctx, outlines, contours);
      continue;
    }
    if (region != kPrompt) continue;
    const int line = press_line(ctx);
    if (line == 0) {
      // Outline picks and contour picks are not mixed: switching drops what was picked, and tells
      // the artist when there was something to drop.
      if (!outlines.empty() || !contours.empty()) {
        drop();
        show_and_wait(ctx, {"~plyhn"});
      }
      contour_mode = !contour_mode;
    } else if (line == 5) {
      if (contour_mode && contours.empty()) {
        show_and_wait(ctx, {"~plyedq"});
      } else if (!contour_mode && outlines.empty()) {
        show_and_wait(ctx, {"~plyedr"});
      } else if (contour_mode) {
        Targets t;
        t.contour_mode = true;
        t.polygons.push_back(polygon_of(owner));
        std::vector<Contour*> cs;
        // The selection is const for the highlight's sake. The contours themselves came from
        // pick_of as modifiable records, so the cast gives back access they already had.
        for (const Contour* c : contours) cs.push_back(const_cast<Contour*>(c));
        t.contours.push_back(std::move(cs));
        refresh(ctx);
        run_operation(ctx, op, std::move(t));
      } else {
        std::vector<ListNode*> picked;
        // Walking the list puts the picks in list order, whatever order they were pressed in. The
        // number entry of a uniform scale therefore starts from the earliest picked outline in the
        // list.
        for (ListNode* e : all_outlines(ctx)) {
          if (std::find(outlines.begin(), outlines.end(), e) != outlines.end()) picked.push_back(e);
        }
        refresh(ctx);
        run_operation(ctx, op, outline_targets(picked, picked.size() == all_outlines(ctx).size()));
      }
      drop();
    } else if (line == 7) {
      const std::vector<ListNode*> all = all_outlines(ctx);
      blink(ctx, std::vector<const ListNode*>(all.begin(), all.end()), {}, 50);
      run_operation(ctx, op, outline_targets(all, true));
      drop();
      return;
    } else if (line == 8) {
      drop();
      return;
    }
  }
}

// ---- Picking a contour for the point operations ----

struct Picked {
  // The list entry of the outline that holds the picked contour; the operations need it to reach
  // the header or to remove the outline.
  ListNode* entry = nullptr;
  ContourPick pick;
};

// "~plyedac" for a contour of a single point when two are needed.
bool has_two_points(Context& ctx, const Contour& c) {
  if (point_count(c) >= 2) return true;
  show_and_wait(ctx, {"~plyedac"});
  return false;
}

// The first press of a two-press operation: a contour (points and edges
// at tolerance 2); nothing for a line press.
std::optional<Picked> pick_contour(Context& ctx, std::string_view code, bool two_points) {
  for (;;) {
    message(ctx, code);
    const int region = press(ctx);
    if (region == kPrompt) return std::nullopt;
    if (region != kPad) continue;
    Picked p;
    p.pick = pick_of(ctx, press_point(ctx), kPointTolerance, &p.entry);
    if (p.pick.contour == nullptr || polygon_of(p.entry) == nullptr) continue;
    if (two_points && !has_two_points(ctx, *p.pick.contour)) continue;
    return p;
  }
}

// The second press: a place on the same contour; nothing for a line press.
std::optional<ContourPick> pick_on(Context& ctx, const Contour* contour, Point* at) {
  for (;;) {
    message(ctx, "~plyedag");
    const int region = press(ctx);
    if (region == kPrompt) return std::nullopt;
    if (region != kPad) continue;
    const ContourPick p = pick_of(ctx, press_point(ctx), kPointTolerance, nullptr);
    // A press beside the outlines gives a null contour, which cannot equal the contour of the
    // first press, so misses and other contours both lead back to the question.
    if (p.contour != contour) continue;
    *at = press_point(ctx);
    return p;
  }
}

// The callers refuse a press on an edge that has no outline units before they get here, so the
// zero is passed on only with a pick on an existing point.
Point units_or_zero(const PolygonHeader& h, Point at) { return outline_units(h, at).value_or(Point{0, 0}); }

void start_point(Context& ctx) {
  const std::optional<Picked> first = pick_contour(ctx, "~plyedc", true);
  if (!first) return;
  blink(ctx, {}, {first->pick.contour}, 25);
  Point at;
  const std::optional<ContourPick> place = pick_on(ctx, first->pick.contour, &at);
  if (!place) return;
  const PolygonHeader& h = *polygon_of(first->entry);
  // On an edge the press itself gives the coordinates, so it must convert to outline units. On an
  // existing point the conversion may fail without harm.
  if (place->kind == PickKind::kEdge && !outline_units(h, at)) {
    tell_result(ctx, EditResult::kOutOfRange);
    return;
  }
  hide(ctx);
  tell_result(ctx, set_start_point(store(ctx), *place, units_or_zero(h, at)));
  refresh(ctx);
}

void direction(Context& ctx) {
  const std::optional<Picked> first = pick_contour(ctx, "~plyedd", false);
  if (!first) return;
  Point at;
  // The second press only confirms: it must hit the same contour, but its position is not used. A
  // line press leaves the direction as it was.
  if (!pick_on(ctx, first->pick.contour, &at)) return;
  hide(ctx);
  reverse_contour(*first->pick.contour);
  refresh(ctx);
}

// ---- Dragging a point ----

// Removes an emptied contour, and asks about an emptied outline.
void after_removal(Context& ctx, ListNode* entry, Contour* contour) {
  PolygonHeader& h = *polygon_of(entry);
  // A contour that still has points needs nothing more. An emptied one is unlinked before it is
  // freed, so that the outline does not keep a pointer to it.
  if (contour->first != nullptr) return;
  unlink_contour(h, contour);
  store(ctx).free_contours(contour);
  if (h.first != nullptr) return;
  for (;;) {
    message(ctx, "~plyedad");
    if (press(ctx) != kPrompt) continue;
    const int line = press_line(ctx);
    if (line == 3) {
      remove_outline(ctx, entry);
      return;
    }
    if (line == 6) return;
  }
}

void drag_point(Context& ctx, ListNode* entry, Contour* contour, OutlinePoint* point) {
  PolygonHeader& h = *polygon_of(entry);
  const bool lines = ctx.get<OutlineDisplay>().show_lines;
  // The neighbours wrap round the ends: the first point follows the last, and the last precedes
  // the first. In a contour of one point both neighbours are the point itself, so `single`
  // suppresses the lines.
  OutlinePoint* before = point == contour->first ? contour->last : point_before(*contour, point);
  OutlinePoint* after = point->next != nullptr ? point->next : contour->first;
  const bool single = contour->first == contour->last;
  OutlineHighlight band(ctx);
  bool removed = false;
  auto draw = [&](Point at) {
    std::vector<Point> pts;
    if (lines && !single) {
      const Point b = placed(h, *before);
      const Point a = placed(h, *after);
      add_line(pts, b.x, b.y, at.x, at.y);
      add_line(pts, at.x, at.y, a.x, a.y);
    }
    add_disc(pts, at.x, at.y, 1, aspx(ctx), aspy(ctx));
    band.show_points(std::move(pts));
  };
  draw(placed(h, *point));
  {
    // The cancel action has nothing to restore, because the point's record is not touched until
    // the press has ended the drag.
    entry::Actions actions(ctx, [](Context&) {});
    actions.motion([&](Context& c) {
      if (!removed) draw(entry::pen_point(c));
    });
    // The back action marks the point for removal and stops the preview. The loop below still
    // waits for a press in the picture, whose position is then ignored.
    actions.back([&](Context&) {
      removed = true;
      band.erase();
    });
    while (press(ctx) != kPad) {
    }
  }
  band.erase();
  hide(ctx);
  if (removed) {
    remove_point(store(ctx), *contour, point);
    after_removal(ctx, entry, contour);
    refresh(ctx);
    return;
  }
  const Point at = press_point(ctx);
  std::optional<Point> u = outline_units(h, at);
  if (!u) {
    tell_result(ctx, EditResult::kOutOfRange);
    refresh(ctx);
    return;
  }
  // Close means at most 3 pixels on each axis, measured where the other point shows on the screen.
  auto near_px = [&](const OutlinePoint& other) {
    const Point o = placed(h, other);
    return std::abs(o.x - at.x) <= 3 && std::abs(o.y - at.y) <= 3;
  };
  // An end dropped near the other end takes over its exact coordinates in outline units, which
  // closes the contour without a gap. If the last point shows at (200, 100), dropping the first at
  // (203, 98) snaps to it, while (204, 98) does not.
  if (!single && point == contour->first && near_px(*contour->last)) u = Point{contour->last->x, contour->last->y};
  if (!single && point == contour->last && near_px(*contour->first)) u = Point{contour->first->x, contour->first->y};
  point->x = static_cast<std::int16_t>(u->x);
  point->y = static_cast<std::int16_t>(u->y);
  refresh(ctx);
}

// ---- The curve bend ----

std::vector<Point> curve_pixels(Context& ctx, Point s, Point control, Point e) {
  const std::vector<Point> curve = hermite_curve({s, control, e}, false, 50, aspx(ctx), aspy(ctx));
  std::vector<Point> out;
  // Neighbouring line pieces share an end pixel, so a pixel equal to the one before is skipped and
  // the run has no immediate repeats.
  for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
    std::vector<Point> seg;
    add_line(seg, curve[i].x, curve[i].y, curve[i + 1].x, curve[i + 1].y);
    for (const Point& p : seg) {
      if (out.empty() || out.back() != p) out.push_back(p);
    }
  }
  // The result is never empty. one_bend uses an empty run to ask for a straight line, so a curve
  // without pieces must still give one pixel.
  if (out.empty()) out.push_back(s);
  return out;
}

// One bend. False when a line press leaves the panel.
bool one_bend(Context& ctx, ListNode* entry, Contour* contour, OutlinePoint* s) {
  OutlineHighlight marks(ctx);
  PolygonHeader& h = *polygon_of(entry);
  auto mark = [&](std::initializer_list<const OutlinePoint*> pts) {
    std::vector<Point> out;
    for (const OutlinePoint* p : pts) {
      const Point at = placed(h, *p);
      add_disc(out, at.x, at.y, 3, aspx(ctx), aspy(ctx));
    }
    marks.show_points(std::move(out));
  };
  mark({s});
  // The second end.
  OutlinePoint* e = nullptr;
  while (e == nullptr) {
    const int region = press(ctx);
    if (region == kPrompt) return false;
    if (region != kPad) continue;
    ListNode* other = nullptr;
    const ContourPick p = pick_of(ctx, press_point(ctx), kPickTolerance, &other);
    // A press beside the contours moves the whole picture of outlines. The mark comes off first
    // and is set again afterwards from the new positions.
    if (p.contour == nullptr) {
      marks.erase();
      move_all_outlines(ctx, press_point(ctx));
      mark({s});
      continue;
    }
    // The second end must be a point of the same contour in another place. Coordinates are
    // compared and not pointers, because the first and last points can be two records at one
    // position, as drag_point makes them.
    if (p.contour == contour && p.kind != PickKind::kEdge && (p.point->x != s->x || p.point->y != s->y)) e = p.point;
  }
  mark({s, e});
  // The side.
  ContourPick side;
  // Two points split a contour into two runs. This press tells which of them is to be bent.
  while (side.contour == nullptr) {
    const int region = press(ctx);
    if (region == kPrompt) return false;
    if (region != kPad) continue;
    const ContourPick p = pick_of(ctx, press_point(ctx), kPickTolerance, nullptr);
    if (p.contour == nullptr) {
      marks.erase();
      move_all_outlines(ctx, press_point(ctx));
      mark({s, e});
      continue;
    }
    if (p.contour == contour) side = p;
  }
  // From here on the run goes forward from s to e. With s at point 1, e at point 4 and the side
  // pressed at point 5 of 0 to 5, the ends are exchanged and the run goes 4, 5, 0, 1.
  if (!pick_on_forward_run(*contour, s, e, side)) std::swap(s, e);
  // The curve's middle control point follows the pen until a press.
  const Point sp = placed(h, *s);
  // The end positions are taken only now, since the presses above may have moved the outlines.
  const Point ep = placed(h, *e);
  OutlineHighlight band(ctx);
  Point control = press_point(ctx);
  bool straight = false;
  band.show_points(curve_pixels(ctx, sp, control, ep));
  {
    entry::Actions actions(ctx, [](Context&) {});
    actions.motion([&](Context& c) {
      // Once the back action has chosen the straight line, pen motion no longer brings the curve
      // back.
      if (straight) return;
      control = entry::pen_point(c);
      band.show_points(curve_pixels(ctx, sp, control, ep));
    });
    actions.back([&](Context&) {
      straight = true;
      std::vector<Point> line;
      add_line(line, sp.x, sp.y, ep.x, ep.y);
      band.show_points(std::move(line));
    });
    while (press(ctx) != kPad) {
    }
  }
  if (!straight) control = press_point(ctx);
  band.erase();
  marks.erase();
  hide(ctx);
  const std::vector<Point> pixels = straight ? std::vector<Point>{} : curve_pixels(ctx, sp, control, ep);
  tell_result(ctx, bend_run(store(ctx), h, *contour, s, e, pixels));
  refresh(ctx);
  // A refused bend has been reported and also returns true, so the panel goes on to the next bend.
  return true;
}

// ---- Cut and join ----

void cut(Context& ctx) {
  const std::optional<Picked> first = pick_contour(ctx, "~plyedae", false);
  if (!first) return;
  Point at;
  const std::optional<ContourPick> place = pick_on(ctx, first->pick.contour, &at);
  if (!place) return;
  PolygonHeader& h = *polygon_of(first->entry);
  if (place->kind == PickKind::kEdge && !outline_units(h, at)) {
    tell_result(ctx, EditResult::kOutOfRange);
    return;
  }
  hide(ctx);
  tell_result(ctx, cut_contour(store(ctx), h, *place, units_or_zero(h, at)));
  refresh(ctx);
}

// The lines from A's ends to where A goes into B.
std::vector<Point> join_preview(const PolygonHeader& ah, const Contour& a, const PolygonHeader& bh, const Contour& b,
                                const ContourPick& at, bool turned) {
  // Turned means that A is read from its last point to its first, so its two ends change places.
  const Point a_first = placed(ah, turned ? *a.last : *a.first);
  const Point a_last = placed(ah, turned ? *a.first : *a.last);
  std::vector<Point> out;
  auto line = [&](Point p, const OutlinePoint* q) {
    if (q == nullptr) return;
    const Point t = placed(bh, *q);
    add_line(out, p.x, p.y, t.x, t.y);
  };
  // Before B's first point, A's end meets that point; after B's last point, A's beginning does.
  // Anywhere else A goes between the picked point and the next one, which takes two lines. A
  // missing neighbour draws no line.
  switch (at.kind) {
    case PickKind::kFirst: line(a_last, b.first); break;
    case PickKind::kLast: line(a_first, b.last); break;
    default:
      line(a_first, at.point);
      line(a_last, at.point->next);
      break;
  }
  return out;
}

void join(Context& ctx) {
  const std::optional<Picked> a = pick_contour(ctx, "~plyedaf", false);
  if (!a) return;
  show_selected(ctx, {}, {a->pick.contour});
  std::optional<Picked> b;
  while (!b) {
    message(ctx, "~plyedag");
    const int region = press(ctx);
    if (region == kPrompt) {
      refresh(ctx);
      return;
    }
    if (region != kPad) continue;
    Picked p;
    p.pick = pick_of(ctx, press_point(ctx), kPointTolerance, &p.entry);
    // B must be another contour, but it may lie in the same outline as A.
    if (p.pick.contour != nullptr && p.pick.contour != a->pick.contour && polygon_of(p.entry) != nullptr) b = p;
  }
  PolygonHeader& ah = *polygon_of(a->entry);
  PolygonHeader& bh = *polygon_of(b->entry);
  bool turned = false;
  OutlineHighlight band(ctx);
  for (bool deciding = true; deciding;) {
    band.show_points(join_preview(ah, *a->pick.contour, bh, *b->pick.contour, b->pick, turned));
    message(ctx, "~plyedah");
    const int region = press(ctx);
    if (region == kPrompt && press_line(ctx) == 6) {
      turned = !turned;
      continue;
    }
    if (region == kPrompt && press_line(ctx) == 8) {
      band.erase();
      refresh(ctx);
      return;
    }
    deciding = false;
  }
  band.erase();
  hide(ctx);
  const JoinResult r = join_contours(store(ctx), ah, a->pick.contour, bh, b->pick, turned);
  tell_result(ctx, r.result);
  // When A and B are in the same outline the joined contour still lives there, so the entry must
  // stay. In different outlines A's may have lost its last contour and is then removed.
  if (r.a_emptied && a->entry != b->entry) remove_outline(ctx, a->entry);
  refresh(ctx);
}

}  // namespace

// ---- The panels ----

void scale_dialogue(Context& ctx) { selection_dialogue(ctx, Op::kScale); }
void rotate_dialogue(Context& ctx) { selection_dialogue(ctx, Op::kRotate); }

void simplify_panel(Context& ctx) {
  const ListShown shown(ctx);
  // Declared after `shown`, so it is destroyed first: the show-points flag goes back while the
  // list is still on display.
  const ShowPoints points(ctx);
  for (;;) {
    message(ctx, "~plyedb");
    const int region = press(ctx);
    if (region == kPad) {
      const ContourPick p = pick_of(ctx, press_point(ctx), kPickTolerance, nullptr);
      if (p.contour == nullptr) continue;
      blink(ctx, {}, {p.contour}, 50);
      hide(ctx);
      simplify_contour(store(ctx), *p.contour);
      refresh(ctx);
      continue;
    }
    if (region != kPrompt) continue;
    const int line = press_line(ctx);
    if (line == 4) {
      hide(ctx);
      for (ListNode* e : all_outlines(ctx)) {
        for (Contour* c = polygon_of(e)->first; c != nullptr; c = c->next) simplify_contour(store(ctx), *c);
      }
      refresh(ctx);
    }
    if (line >= 6 && line <= 8) return;
  }
}

void curve_panel(Context& ctx) {
  const ListShown shown(ctx);
  const ShowPoints points(ctx);
  for (;;) {
    message(ctx, "~plyeda");
    const int region = press(ctx);
    if (region == kPrompt && press_line(ctx) == 7) return;
    if (region != kPad) continue;
    ListNode* entry = nullptr;
    const ContourPick p = pick_of(ctx, press_point(ctx), kPickTolerance, &entry);
    if (p.contour == nullptr) {
      move_all_outlines(ctx, press_point(ctx));
      continue;
    }
    // A bend starts at a point, so a press on an edge is ignored.
    if (p.kind == PickKind::kEdge || polygon_of(entry) == nullptr) continue;
    if (!has_two_points(ctx, *p.contour)) continue;
    // A line press in the middle of a bend leaves the whole panel, not just that bend.
    if (!one_bend(ctx, entry, p.contour, p.point)) return;
  }
}

void point_panel(Context& ctx) {
  const ListShown shown(ctx);
  const ShowPoints points(ctx);
  for (;;) {
    message(ctx, "~plyede");
    const int region = press(ctx);
    if (region == kPrompt) {
      const int line = press_line(ctx);
      if (line == 5) start_point(ctx);
      if (line == 6) direction(ctx);
      if (line == 8) return;
      continue;
    }
    if (region != kPad) continue;
    const Point at = press_point(ctx);
    ListNode* entry = nullptr;
    const ContourPick p = pick_of(ctx, at, kPointTolerance, &entry);
    // A press that hits no contour drags all the outlines instead.
    if (p.contour == nullptr || polygon_of(entry) == nullptr) {
      move_all_outlines(ctx, at);
      continue;
    }
    if (p.kind != PickKind::kEdge) {
      drag_point(ctx, entry, p.contour, p.point);
      continue;
    }
    // No point is inserted on the edge from the last point back to the first.
    if (p.on_closing_edge()) continue;
    const std::optional<Point> u = outline_units(*polygon_of(entry), at);
    if (!u) {
      tell_result(ctx, EditResult::kOutOfRange);
      continue;
    }
    hide(ctx);
    const EditResult r = insert_point_after(store(ctx), *p.contour, p.point, u->x, u->y);
    refresh(ctx);
    if (r != EditResult::kDone) {
      tell_result(ctx, r);
      continue;
    }
    // The new point follows the picked one and goes straight into a drag. The back action there
    // takes it out again, and a press elsewhere moves it.
    drag_point(ctx, entry, p.contour, p.point->next);
  }
}

void cut_join_panel(Context& ctx) {
  const ListShown shown(ctx);
  const ShowPoints points(ctx);
  for (;;) {
    message(ctx, "~plyedai");
    const int region = press(ctx);
    if (region == kPad) {
      move_press(ctx, press_point(ctx));
      continue;
    }
    if (region != kPrompt) continue;
    const int line = press_line(ctx);
    if (line == 3) cut(ctx);
    if (line == 5) join(ctx);
    if (line == 7 || line == 8) return;
  }
}

}  // namespace pictra
