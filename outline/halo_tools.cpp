/*
 * Works on outline groups that already exist: blends two of them into a tween, steps a highlight
 * through one, or shifts contours by a distance with a live preview. The current tween and its
 * frame count sit in one TweenState held by the context. twnhalo and loadtwn fill it, oldtwnh and
 * savetwn use it, and deltwn empties it, so these three first turn back when no tween is there.
 * The choke keeps its results apart from the outlines until the user accepts them. Objects that
 * borrow the highlight, the current group or a hook give it back when they go out of scope.
 */
#include "outline/halo_tools.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/timing.hpp"
#include "display/pixels.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "outline/choke.hpp"
#include "outline/edit_ops.hpp"
#include "outline/editor.hpp"
#include "outline/group_tools.hpp"
#include "outline/groups.hpp"
#include "outline/halo.hpp"
#include "outline/render.hpp"
#include "outline/tween.hpp"
#include "platform/dos.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {

namespace {

// The largest tween file read: far more than the outlines of a picture.
constexpr std::int64_t kMostTweenBytes = 16 << 20;

TweenState& tween_state(Context& ctx) { return ctx.get<TweenState>(); }

// True means there is nothing to work on and the user has already been told, so a caller only has
// to return.
bool no_tween(Context& ctx) {
  if (tween_state(ctx).have) return false;
  show_and_wait(ctx, {"~tweene"});
  return true;
}

// Every frame of the tween painted, start and end included.
void draw_tween(Context& ctx, const Tween& tween, int frames) {
  RecordStore& store = ctx.get<RecordStore>();
  for (int f = 0; f < frames; ++f) {
    // The frame list belongs to this loop and is freed right after it is painted, so only one
    // frame is held in memory at a time. When a frame cannot be made the run ends there, with the
    // earlier frames already painted.
    ListNode* frame = tween_frame(store, tween, f, frames);
    if (frame == nullptr) {
      show_and_wait(ctx, {"~sysmem"});
      return;
    }
    render_outline_list(ctx, frame);
    store.free_list(frame, RecordKind::kEntryList, true);
  }
}

void ask_frames_and_draw(Context& ctx) {
  TweenState& s = tween_state(ctx);
  // The answer is kept in the state and offered the next time. The lower limit of 2 leaves room
  // for both ends: with 2 frames, f takes 0 and 1, the start and the end.
  s.frames = ask_number(ctx, "~tweenr", s.frames, 2, 100);
  draw_tween(ctx, s.tween, s.frames);
}

// The group as the current group for as long as it lives (the editor's
// moves work on the current list); the one before and the editor's
// highlight come back at the end.
class CurrentGroup {
 public:
  CurrentGroup(Context& ctx, ListNode* group) : ctx_(ctx), saved_(ctx.get<OutlineGroups>().current) {
    ctx.get<OutlineGroups>().current = group;
  }
  ~CurrentGroup() {
    // The highlight comes off while this group is still the current one; only then is the previous
    // group put back.
    editor::hide(ctx_);
    ctx_.get<OutlineGroups>().current = saved_;
  }
  CurrentGroup(const CurrentGroup&) = delete;
  CurrentGroup& operator=(const CurrentGroup&) = delete;

 private:
  Context& ctx_;
  ListNode* saved_;
};

// The start group laid over the end: "~tweenh" shows both; a pad press
// drags the start with the pen (the editor's move of all outlines) and the
// drop gives the offset; the start is then put back where it was. A press
// on the prompt box, or the back action during the drag, gives none.
Point tween_offset(Context& ctx, ListNode* start, ListNode* end) {
  // The same group picked twice has nothing to line up, so the user is not asked to drag.
  if (start == end) return {0, 0};
  OutlineHighlight end_shown(ctx);
  end_shown.show_list(end->entries());
  // Declared after end_shown and so destroyed before it: on any return the current group is
  // restored first and the end's highlight goes last.
  const CurrentGroup current(ctx, start);
  editor::refresh(ctx);
  editor::message(ctx, "~tweenh");
  int region = editor::press(ctx);
  while (region != editor::kPad && region != editor::kPrompt) region = editor::press(ctx);
  if (region != editor::kPad) return {0, 0};
  // Entries without a polygon are left out, so a group with none of them gives no offset and
  // front() below is never called on an empty vector.
  std::vector<PolygonHeader*> polygons;
  for (ListNode* e = start->entries(); e != nullptr; e = e->next) {
    if (PolygonHeader* h = polygon_of(e)) polygons.push_back(h);
  }
  if (polygons.empty()) return {0, 0};
  const PointSnapshot saved(polygons);
  // A copy taken before the drag, since the move changes the header itself. If the first polygon's
  // xlatex goes from 120 to 150, the offset's x is 30. One polygon is enough to measure, as the
  // move is applied to the whole group.
  const Point before{polygons.front()->xlatex, polygons.front()->xlatey};
  move_all_outlines(ctx, editor::press_point(ctx));
  // Must be read before put_back, which undoes the move that is being measured.
  const Point offset{polygons.front()->xlatex - before.x, polygons.front()->xlatey - before.y};
  editor::hide(ctx);
  saved.put_back();
  for (ListNode* e = start->entries(); e != nullptr; e = e->next) {
    // The drag changed the outlines, so their bounds are worked out again from the restored state.
    if (polygon_of(e) != nullptr) update_bounds(*e->look());
  }
  return offset;
}

}  // namespace

// Builds the new tween in a local and moves it into the state only at the end, so a cancelled pick
// or a press elsewhere leaves the earlier tween as it was. With two or more groups the user picks
// start and end and may drag an offset; with a single group the last traced list is the partner
// and the offset stays 0, 0.
void twnhalo(Context& ctx) {
  wait_release(ctx);
  halotogl(ctx, "~tweenn");
  OutlineGroups& groups = ctx.get<OutlineGroups>();
  const int count = groups.count();
  ListNode* start = nullptr;
  ListNode* end = nullptr;
  Point offset{0, 0};
  if (count >= 2) {
    ListNode* a = pick_group(ctx, "~qtweena");
    if (a == nullptr) return;
    ListNode* b = pick_group(ctx, "~qtweenb");
    if (b == nullptr) return;
    offset = tween_offset(ctx, a, b);
    start = a->entries();
    end = b->entries();
  } else if (count == 1) {
    // One group: the other shape is the last traced outline.
    ListNode* other = ctx.get<HaloState>().last_traced;
    if (other == nullptr) {
      show_and_wait(ctx, {"~plyhy"});
      return;
    }
    show_unless_playback(ctx, {"~tweenf"});
    const int region = outline_press(ctx);
    const int line = pen_event(ctx).item;
    clear_prompt(ctx);
    if (region != kPromptRegion || (line != 3 && line != 5)) return;
    // The row pressed sets the direction: row 3 runs from the group to the traced outline, row 5
    // the other way round.
    start = line == 3 ? groups.groups->entries() : other;
    end = line == 3 ? other : groups.groups->entries();
  } else {
    show_and_wait(ctx, {"~plyha"});
    return;
  }
  Tween t = pair_outlines(start, end, offset.x, offset.y);
  // The aspect and screen size of the moment are stored in the tween itself, so they travel with
  // it.
  const Pixels& pixels = ctx.get<Pixels>();
  t.aspx = pixels.aspx;
  t.aspy = pixels.aspy;
  t.width = pixels.screen.width;
  t.height = pixels.screen.height;
  TweenState& s = tween_state(ctx);
  s.tween = std::move(t);
  s.have = true;
  ask_frames_and_draw(ctx);
  show_unless_playback(ctx, {"~tweenp"});
  feedback(ctx);
}

void oldtwnh(Context& ctx) {
  wait_release(ctx);
  if (no_tween(ctx)) return;
  ask_frames_and_draw(ctx);
  feedback(ctx);
}

void deltwn(Context& ctx) {
  wait_release(ctx);
  if (no_tween(ctx)) return;
  TweenState& s = tween_state(ctx);
  s.tween = Tween{};
  s.have = false;
  feedback(ctx);
}

// Reads the whole file into memory and parses it there. The current tween is replaced only after
// read_twn succeeds, so a file that cannot be opened, is too long or is malformed leaves it in
// place. Nothing is painted here; oldtwnh does that.
void loadtwn(Context& ctx) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "TWN", "~tweenk");
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[4096];
  for (;;) {
    const std::size_t n = file.read(buf, sizeof buf);
    bytes.insert(bytes.end(), buf, buf + n);
    // A short block marks the end. A file of 8192 bytes therefore takes three reads, the last one
    // giving 0. The size limit is tested only after full blocks.
    if (n < sizeof buf) break;
    if (static_cast<std::int64_t>(bytes.size()) > kMostTweenBytes) {
      show_and_wait(ctx, {"~mem"});
      return;
    }
  }
  TwnRead r = read_twn(bytes);
  if (!r.ok) {
    show_and_wait(ctx, {r.message});
    return;
  }
  TweenState& s = tween_state(ctx);
  s.tween = std::move(r.tween);
  s.have = true;
  show_and_wait(ctx, {"~tweeno"});
}

void savetwn(Context& ctx) {
  if (no_tween(ctx)) return;
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "TWN", "~tweenl");
  platform::SaveFile save(ctx.platform.dos, path);
  if (!save) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  const std::vector<std::uint8_t> bytes = write_twn(tween_state(ctx).tween);
  // The commit is tried only when the write went through; if either fails the save is abandoned
  // and the user gets the same message as for a failed open.
  if (!save.file().write(bytes.data(), bytes.size()) || !save.commit()) {
    save.abandon();
    show_and_wait(ctx, {"~open"});
    return;
  }
  show_and_wait(ctx, {"~tweenm"});
}

// ---- showseq ----

void showseq(Context& ctx) {
  wait_release(ctx);
  ListNode* group = pick_group(ctx, "~qplyhk");
  if (group == nullptr) return;
  // The sequence only shows (the highlight comes off again), so a played
  // script has nothing to wait for: only the pick is in the script.
  if (script_mode(ctx) != kPlayback) {
    show(ctx, {"~qplyhl", "~qplyhm"});
    OutlineHighlight highlight(ctx);
    bool stop = false;
    while (!stop) {
      bool any = false;
      for (ListNode* e = group->entries(); e != nullptr && !stop; e = e->next) {
        if (e->look() == nullptr) continue;
        any = true;
        highlight.show_outline(*e->look());
        // Half a second each, the pen read every twentieth.
        for (int t = 0; t < 10 && !stop; ++t) {
          if (esc_pressed(ctx)) escape(ctx);
          delay(ctx, 5);
          stop = read_pen(ctx) == kPenPressed;
        }
      }
      // Without this a group whose entries all lack a look would spin for ever, since the delay
      // and the pen reading happen only inside an entry's turn.
      if (!any) break;
    }
    highlight.erase();
    wait_release(ctx);
  }
  show_unless_playback(ctx, {"~plyhn"});
}

// ---- choke ----

namespace {

// Held by the context, so the last distance entered is offered again in the next choke.
struct ChokeState {
  int distance = 0;
};

std::vector<ChokePoint> points_of(const Contour& c) {
  std::vector<ChokePoint> out;
  for (const OutlinePoint* p = c.first; p != nullptr; p = p->next) out.push_back({p->x, p->y});
  return out;
}

// Closed means the last point repeats the first: (0,0), (10,0), (10,10), (0,0) is closed, the same
// without the final (0,0) is open. A single point is its own first and last and does not count as
// closed.
bool closed_contour(const Contour& c) {
  return c.first != nullptr && c.last != nullptr && c.first != c.last && c.first->x == c.last->x &&
         c.first->y == c.last->y;
}

// A result not yet stored. The entry and contour are borrowed from the group; only the points are
// owned here.
struct Choked {
  ListNode* entry;
  Contour* contour;
  std::vector<ChokePoint> points;
};

// Computes without changing the outlines, so it can run again for each number tried. Entries must
// have a look and a polygon, which is not checked here. The siblings are read from the stored
// outlines, so when several contours of one outline are chosen, each is worked out against the
// others' old points.
std::vector<Choked> choke_selection(Context& ctx, const std::vector<std::pair<ListNode*, Contour*>>& chosen,
                                    int distance) {
  const Pixels& pixels = ctx.get<Pixels>();
  std::vector<Choked> out;
  for (auto [entry, contour] : chosen) {
    const PolygonHeader& h = *entry->look()->polygon;
    std::vector<std::vector<ChokePoint>> others;
    for (const Contour* c = h.first; c != nullptr; c = c->next) {
      if (c != contour) others.push_back(points_of(*c));
    }
    ChokeParams p;
    p.distance = distance;
    p.aspx = pixels.aspx;
    p.aspy = pixels.aspy;
    // Contour units per pixel: a scale of 100/1000 gives 1000 / 100 = 10. The division drops the
    // remainder, so the result is held to at least 1, and a scale numerator of 0 or less gives 1
    // without dividing.
    p.pixel_units = h.scalen > 0 ? std::max(1, h.scaled / h.scalen) : 1;
    out.push_back({entry, contour, choke_contour(points_of(*contour), closed_contour(*contour), others, p)});
  }
  return out;
}

// The choked contours as lines on the picture, for the preview.
std::vector<Point> preview_points(const std::vector<Choked>& choked) {
  std::vector<Point> out;
  for (const Choked& c : choked) {
    const PolygonHeader& h = *c.entry->look()->polygon;
    // Written as i + 1 < size because size - 1 would wrap round for an empty result. Contours of
    // no points or one point add no line.
    for (std::size_t i = 0; i + 1 < c.points.size(); ++i) {
      const Point a = placed_point(h, static_cast<int>(c.points[i].x), static_cast<int>(c.points[i].y));
      const Point b = placed_point(h, static_cast<int>(c.points[i + 1].x), static_cast<int>(c.points[i + 1].y));
      add_line(out, a.x, a.y, b.x, b.y);
    }
  }
  return out;
}

// The number entry's cursor-move hook for as long as it lives.
class PreviewHook {
 public:
  PreviewHook(Context& ctx, std::function<void(Context&, int)> f) : ctx_(ctx), saved_(abort_hooks(ctx).cursor_move) {
    abort_hooks(ctx).cursor_move = std::move(f);
  }
  ~PreviewHook() { abort_hooks(ctx_).cursor_move = std::move(saved_); }
  PreviewHook(const PreviewHook&) = delete;
  PreviewHook& operator=(const PreviewHook&) = delete;

 private:
  Context& ctx_;
  std::function<void(Context&, int)> saved_;
};

// Swaps the points but keeps the Contour object, so pointers to it stay good. Coordinates are held
// to the 16-bit range: 40000 is stored as 32767 instead of wrapping to a negative number.
void replace_points(RecordStore& store, Contour& contour, const std::vector<ChokePoint>& points) {
  store.free_points(contour.first);
  contour.last = nullptr;
  for (const ChokePoint& p : points) {
    store.append_point(contour, static_cast<int>(std::clamp<std::int64_t>(p.x, -32768, 32767)),
                       static_cast<int>(std::clamp<std::int64_t>(p.y, -32768, 32767)));
  }
}

}  // namespace

// Each round redraws the selection, then takes one press: on the pad it selects or deselects, on
// the prompt rows it acts. Whole outlines and single contours are kept in two sets, and switching
// between the modes clears neither, so a choke can take in both kinds at once.
void choke(Context& ctx) {
  wait_release(ctx);
  halotogl(ctx);
  ListNode* group = pick_group(ctx, "~qchokb");
  if (group == nullptr) return;
  ChokeState& state = ctx.get<ChokeState>();
  RecordStore& store = ctx.get<RecordStore>();
  bool by_contour = false;
  std::set<ListNode*> outlines;
  std::set<Contour*> contours;
  OutlineHighlight highlight(ctx);
  for (;;) {
    // The selection highlighted, or the whole group while nothing is
    // selected.
    std::vector<Point> shown;
    if (outlines.empty() && contours.empty()) {
      add_list_highlight(ctx, group->entries(), shown);
    } else {
      for (ListNode* e : outlines) add_outline_highlight(ctx, *e->look(), shown);
      for (ListNode* e = group->entries(); e != nullptr; e = e->next) {
        if (e->look() == nullptr) continue;
        for (Contour* c = e->look()->polygon->first; c != nullptr; c = c->next) {
          if (contours.count(c) != 0) add_contour_highlight(ctx, *e->look()->polygon, *c, shown);
        }
      }
    }
    highlight.show_points(shown);
    show_unless_playback(ctx, {by_contour ? "~chokd" : "~chokc"});
    const int region = outline_press(ctx);
    const PenEvent& pen = pen_event(ctx);
    if (region == kPadArea) {
      const OutlineHit hit = hit_outline(group->entries(), pen.x, pen.y, kPickTolerance);
      if (!hit) continue;
      if (by_contour) {
        // A second press on the same contour takes it out again: erase returns 0 only when it was
        // not selected, and then it is inserted.
        if (!contours.erase(hit.contour)) contours.insert(hit.contour);
      } else if (!outlines.erase(hit.entry)) {
        outlines.insert(hit.entry);
      }
      continue;
    }
    if (region != kPromptRegion) continue;
    if (pen.item == 8) break;
    if (pen.item == 0) {
      outlines.clear();
      contours.clear();
    }
    if (pen.item == 1) by_contour = !by_contour;
    // Row 7 goes on to the choke, and only with something selected; the other rows return to the
    // top, where the highlight and the prompt are refreshed.
    if (pen.item != 7 || (outlines.empty() && contours.empty())) continue;
    // The selection's contours, each once.
    std::vector<std::pair<ListNode*, Contour*>> chosen;
    // Walking the group rather than the sets gives list order instead of address order, and lists
    // a contour once even when its outline is selected as well.
    for (ListNode* e = group->entries(); e != nullptr; e = e->next) {
      if (e->look() == nullptr) continue;
      for (Contour* c = e->look()->polygon->first; c != nullptr; c = c->next) {
        if (outlines.count(e) != 0 || contours.count(c) != 0) chosen.emplace_back(e, c);
      }
    }
    highlight.erase();
    {
      // While the number changes, its result is shown (the old preview
      // taken off first).
      PreviewHook preview(ctx, [&](Context& c, int v) { highlight.show_points(preview_points(choke_selection(c, chosen, v))); });
      state.distance = ask_number(ctx, "~pchoka", state.distance, -2000, 2000);
    }
    // Worked out again from the number finally accepted, so what is shown and stored does not
    // depend on the last preview.
    std::vector<Choked> choked = choke_selection(ctx, chosen, state.distance);
    highlight.show_points(preview_points(choked));
    const bool keep = ask(ctx, "~choka");
    highlight.erase();
    if (keep) {
      for (Choked& c : choked) {
        replace_points(store, *c.contour, c.points);
        update_bounds(*c.entry->look());
      }
    }
    // The selection is dropped whether the result was kept or refused, so the next round starts
    // with the whole group highlighted.
    outlines.clear();
    contours.clear();
  }
  highlight.erase();
  clear_prompt(ctx);
}

}  // namespace pictra
