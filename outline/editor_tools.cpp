// The `_polyh` tools that open the outline editor: `oldshap`, `copygrp`,
// `joingrp` and `unfold`.
#include <algorithm>
#include <functional>
#include <optional>

#include "config/setup_tools.hpp"
#include "core/context.hpp"
#include "core/script.hpp"
#include "input/pen.hpp"
#include "outline/editor.hpp"
#include "outline/group_tools.hpp"
#include "outline/groups.hpp"
#include "outline/render.hpp"
#include "shapes/entry_support.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

using namespace editor;

namespace {

// ---- unfold ----

std::vector<Point> run_pixels(const std::vector<UnfoldRun>& runs) {
  // Joins neighbouring points of each run with lines in placed coordinates. Separate runs are not
  // joined, and a run of fewer than two points adds nothing; testing `i + 1 < size` keeps an empty
  // run from wrapping the unsigned size.
  std::vector<Point> out;
  for (const UnfoldRun& r : runs) {
    const PolygonHeader& h = *polygon_of(r.entry);
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
      const Point a = placed_point(h, r.points[i].x, r.points[i].y);
      const Point b = placed_point(h, r.points[i + 1].x, r.points[i + 1].y);
      add_line(out, a.x, a.y, b.x, b.y);
    }
  }
  return out;
}

// The outlines' contours swapped for their visible parts while they are
// painted; the contours come back and the parts are freed on every way out.
class VisibleParts {
 public:
  VisibleParts(Context& ctx, const std::vector<UnfoldRun>& runs) : store_(ctx.get<RecordStore>()) {
    for (ListNode* e = list(ctx); e != nullptr; e = e->next) {
      PolygonHeader* h = polygon_of(e);
      if (h == nullptr) continue;
      // The saved pointers go into `swaps_` before any contour is allocated, so an early return
      // below still leaves the destructor what it needs to restore this header. Outlines not yet
      // reached are untouched.
      Swap s{h, h->first, h->last};
      h->first = h->last = nullptr;
      swaps_.push_back(s);
      for (const UnfoldRun& r : runs) {
        if (r.entry != e) continue;
        Contour* c = store_.new_contour(*h);
        if (c == nullptr) {
          // Lack of memory is reported through ok() and a plain return: the constructor completes,
          // so the destructor still runs and puts the contours back.
          ok_ = false;
          return;
        }
        for (const Point& p : r.points) {
          OutlinePoint* q = store_.new_point(p.x, p.y);
          if (q == nullptr) {
            ok_ = false;
            return;
          }
          (c->last != nullptr ? c->last->next : c->first) = q;
          c->last = q;
        }
      }
    }
  }
  ~VisibleParts() {
    for (Swap& s : swaps_) {
      // The header now holds just the parts built here, the real contours having been detached, so
      // these must be freed before the saved pointers overwrite them.
      store_.free_contours(s.header->first);
      s.header->first = s.first;
      s.header->last = s.last;
    }
  }
  VisibleParts(const VisibleParts&) = delete;
  VisibleParts& operator=(const VisibleParts&) = delete;
  bool ok() const { return ok_; }

 private:
  struct Swap {
    PolygonHeader* header;
    Contour* first;
    Contour* last;
  };
  RecordStore& store_;
  std::vector<Swap> swaps_;
  bool ok_ = true;
};

void paint_visible(Context& ctx, UnfoldUnit unit, int h, int t) {
  hide(ctx);
  {
    // The argument is evaluated before the constructor starts, so unfold_runs still sees the full
    // contours. The enclosing block ends the swap before refresh, which runs with the real
    // contours back in place.
    const VisibleParts parts(ctx, unfold_runs(list(ctx), unit, h, t));
    if (parts.ok()) {
      render_outline_list(ctx, list(ctx));
    } else {
      show_and_wait(ctx, {"~sysmem"});
    }
  }
  refresh(ctx);
}

int previewed_part(Context& ctx, std::string_view prompt, int start, const std::function<std::vector<Point>(int)>& part) {
  hide(ctx);
  OutlineHighlight band(ctx);
  std::optional<int> shown;
  int value = 0;
  {
    // The handlers hold `band` by reference, so it is declared outside this block and outlives
    // them. The block ends before the final erase, when no preview can be drawn any more.
    entry::Actions actions(ctx, [&band](Context&) { band.erase(); });
    actions.motion([&](Context& c) {
      const std::optional<int> v = number_entry_value(c);
      // Nothing is redrawn while the entry holds no number or the number already shown. `shown`
      // starts empty, so the first number is drawn whatever it is.
      if (!v || v == shown) return;
      shown = v;
      band.show_points(part(*v));
    });
    value = ask_number(ctx, prompt, start, 0, 1000);
  }
  band.erase();
  refresh(ctx);
  return value;
}

void show_unfold_panel(Context& ctx, UnfoldUnit unit) {
  message(ctx, "~plyfiln");
  if (script_mode(ctx) == kPlayback) return;
  // Indexed by the numeric value of the unit, so the order must follow UnfoldUnit, and a new unit
  // needs a code here.
  static constexpr const char* kUnitCodes[] = {"~qplyfc", "~qplyfd", "~qplyfe"};
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(6));
  std::string line = prompt_label(ctx, kUnitCodes[static_cast<int>(unit)]);
  if (line.size() > 44) line.resize(44);
  write_text(ctx, line);
}

}  // namespace

void oldshap(Context& ctx) {
  ListNode* group = pick_group(ctx, "~qplyfa");
  if (group == nullptr) return;
  ctx.get<OutlineDisplay>().show_lines = true;
  edit_group(ctx, group);
}

void copygrp(Context& ctx) {
  ListNode* source = pick_group(ctx, "~qplyfb");
  if (source == nullptr) return;
  RecordStore& store = ctx.get<RecordStore>();
  ListNode* copy = store.copy_entries(source->entries());
  // A null copy is a failure only when the source had entries; an empty group simply copies to an
  // empty group.
  if (copy == nullptr && source->entries() != nullptr) {
    show_and_wait(ctx, {"~sysmem"});
    return;
  }
  ListNode* group = new_group(ctx);
  if (group == nullptr) {
    // No group owns the copy yet, so it has to be freed here.
    store.free_list(copy, RecordKind::kEntryList, true);
    show_and_wait(ctx, {"~sysmem"});
    return;
  }
  group->payload = copy;
  const EditorSession session(ctx, group);
  // The drag starts at the middle of the first outline's box.
  Point from = entry::pen_point(ctx);
  for (const ListNode* e = copy; e != nullptr; e = e->next) {
    if (polygon_of(e) == nullptr) continue;
    const OutlineBox box = stored_bounds(*e->look());
    // A box from 10 to 30 gives 20. The loop stops at the first entry with a polygon even if its
    // box is empty, and the pen's point then remains the start.
    if (!box.empty) from = Point{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    break;
  }
  move_all_outlines(ctx, from);
  main_panel(ctx);
}

void joingrp(Context& ctx) {
  OutlineGroups& groups = ctx.get<OutlineGroups>();
  if (groups.groups == nullptr) {
    show_and_wait(ctx, {"~plyha"});
    return;
  }
  ListNode* first = pick_group(ctx, "~qplyhn");
  ListNode* second = first != nullptr ? pick_group(ctx, "~qplyho") : nullptr;
  if (first == nullptr || second == nullptr) {
    show_and_wait(ctx, {"~plyht"});
    return;
  }
  // With one group picked twice, the code below would pass the same node to delete_group and then
  // to edit_group.
  if (first == second) {
    show_and_wait(ctx, {"~plyhu"});
    return;
  }
  // The second group's entries go to the end of the first's; the emptied
  // group goes from the list. The edit converts them to the first's scale.
  ListNode* moved = second->entries();
  // The entries change owner here: the second group must let go of them before delete_group,
  // because the first group keeps using them.
  second->payload = nullptr;
  ListNode* head = first->entries();
  if (head == nullptr) {
    head = moved;
  } else if (moved != nullptr) {
    ListNode* last = head;
    while (last->next != nullptr) last = last->next;
    last->next = moved;
    moved->previous = last;
  }
  first->payload = head;
  delete_group(ctx, second);
  ctx.get<OutlineDisplay>().show_lines = true;
  edit_group(ctx, first);
}

void unfold(Context& ctx) {
  halotogl(ctx);
  ListNode* group = pick_group(ctx, "~qplyff");
  if (group == nullptr) return;
  ctx.get<OutlineDisplay>().show_lines = true;
  const EditorSession session(ctx, group);
  int head = 0;
  int trail = 1000;
  UnfoldUnit unit = UnfoldUnit::kGroup;
  // `unit` is captured by reference, so a unit chosen later in the loop applies to the next
  // preview without rebuilding this function.
  auto part = [&](int h, int t) { return run_pixels(unfold_runs(list(ctx), unit, h, t)); };
  for (;;) {
    show_unfold_panel(ctx, unit);
    const int region = press(ctx);
    if (region == kPad) {
      move_press(ctx, press_point(ctx));
      continue;
    }
    if (region != kPrompt) continue;
    switch (press_line(ctx)) {
      case 2: paint_visible(ctx, unit, head, trail); break;
      case 3: look_panel(ctx); break;
      // The preview varies one end while the other stays fixed; `head` itself changes only once
      // the prompt has returned its number.
      case 4: head = previewed_part(ctx, "~plyfilo", head, [&](int v) { return part(v, trail); }); break;
      case 5:
        trail = previewed_part(ctx, "~plyfilp", std::min(trail, head), [&](int v) { return part(head, v); });
        break;
      case 6: {
        const int g = pen_column(ctx, pen_event(ctx).x);
        // The column picks the unit. Columns between the ranges, such as 22 and 30, leave it as it
        // was.
        if (g >= 15 && g <= 21) unit = UnfoldUnit::kContour;
        if (g >= 23 && g <= 29) unit = UnfoldUnit::kShape;
        if (g >= 31 && g <= 38) unit = UnfoldUnit::kGroup;
        break;
      }
      case 8: entry::done(ctx); return;
      default: break;
    }
  }
}

}  // namespace pictra
