// The shape dialogue of `newshap` (and of line 6 of the outline editor's
// main panel): traced, drawn and figure contours into the current outline
// list, with its options panel and its delete panel.
#include <string>
#include <vector>

#include "config/setup_tools.hpp"
#include "core/context.hpp"
#include "core/script.hpp"
#include "core/timing.hpp"
#include "outline/edit_ops.hpp"
#include "outline/editor.hpp"
#include "outline/groups.hpp"
#include "outline/halo.hpp"
#include "outline/halo_tools.hpp"
#include "shapes/entry_support.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

using namespace editor;

namespace {

// The widths of the option and description texts.
constexpr std::size_t kOptionWidth = 36;
constexpr std::size_t kTraceWidth = 30;

std::string label_of(Context& ctx, std::string_view code, std::size_t width) {
  std::string t = prompt_label(ctx, code);
  if (t.size() > width) t.resize(width);
  return t;
}

bool any_outline(const ListNode* l) {
  for (; l != nullptr; l = l->next) {
    if (polygon_of(l) != nullptr) return true;
  }
  return false;
}

// ---- The options panel ----

void options_panel(Context& ctx) {
  HaloState& state = ctx.get<HaloState>();
  for (;;) {
    message(ctx, "~plyhf");
    if (script_mode(ctx) != kPlayback) {
      set_text_cursor(ctx, kPromptLeft, prompt_screen_row(2));
      write_text(ctx, label_of(ctx, state.seek == Seek::kLeft ? "~qplyha" : "~qplyhb", kOptionWidth));
      set_text_cursor(ctx, kPromptLeft, prompt_screen_row(4));
      write_text(ctx, label_of(ctx, state.direction == TraceDirection::kUp ? "~qplyhc" : "~qplyhd", kOptionWidth));
    }
    if (press(ctx) != kPrompt) continue;
    const int line = press_line(ctx);
    if (line == 2) state.seek = state.seek == Seek::kLeft ? Seek::kRight : Seek::kLeft;
    if (line == 4) {
      state.direction = state.direction == TraceDirection::kUp ? TraceDirection::kDown : TraceDirection::kUp;
    }
    if (line > 4) return;
  }
}

// ---- The delete panel ----

// "~plyhh": row 2 removes the emptied outline, row 4 keeps it.
bool remove_emptied_outline(Context& ctx) {
  for (;;) {
    message(ctx, "~plyhh");
    if (press(ctx) != kPrompt) continue;
    const int line = press_line(ctx);
    if (line == 2) return true;
    if (line == 4) return false;
  }
}

// Deletes contours or whole outlines of the list; `current` is cleared
// when its outline goes.
void delete_panel(Context& ctx, ListNode*& current) {
  RecordStore& store = ctx.get<RecordStore>();
  bool outlines = false;
  ListNode* picked_entry = nullptr;
  Contour* picked_contour = nullptr;
  const auto drop_pick = [&] {
    picked_entry = nullptr;
    picked_contour = nullptr;
  };
  while (any_outline(list(ctx))) {
    if (picked_entry == nullptr) {
      refresh(ctx);
    } else if (outlines) {
      show_selected(ctx, {picked_entry});
    } else {
      show_selected(ctx, {}, {picked_contour});
    }
    message(ctx, outlines ? "~plyhg" : "~plyhx");
    const int region = press(ctx);
    if (region == kPrompt) {
      const int line = press_line(ctx);
      if (line == 0) {
        outlines = !outlines;
        drop_pick();
      }
      if (line == 6) drop_pick();
      if (line == 8) break;
      continue;
    }
    if (region != kPad) continue;
    if (picked_entry == nullptr) {
      const Point at = press_point(ctx);
      const OutlineHit hit = hit_outline(list(ctx), at.x, at.y, kPickTolerance);
      if (hit && polygon_of(hit.entry) != nullptr) {
        picked_entry = hit.entry;
        picked_contour = hit.contour;
      }
      continue;
    }
    // The press after a pick deletes it.
    hide(ctx);
    ListNode* entry = picked_entry;
    bool remove = outlines;
    if (!outlines) {
      PolygonHeader& h = *polygon_of(entry);
      unlink_contour(h, picked_contour);
      store.free_contours(picked_contour);
      update_bounds(*entry->look());
      if (h.first == nullptr) {
        refresh(ctx);
        remove = remove_emptied_outline(ctx);
        hide(ctx);
      }
    }
    if (remove) {
      if (entry == current) current = nullptr;
      remove_outline(ctx, entry);
    }
    drop_pick();
  }
  hide(ctx);
}

// ---- Contours ----

// Stores a traced or drawn contour (recorded as "*plyhal", or read from
// the script in playback) into the current outline. A freehand press that
// did not move makes none; a single point asks "~plyhw" after a pause: a
// pad press keeps it, a press on a prompt line drops it.
void add_contour(Context& ctx, ListNode*& current, std::vector<ChainPoint> points, bool freehand) {
  record_or_play_contour(ctx, points);
  if (points.empty() || (freehand && points.size() < 2)) return;
  const bool new_outline = current == nullptr;
  ListNode* l = list(ctx);
  const bool ok = store_contour_into(ctx, l, current, points, true);
  set_list(ctx, l);
  if (!ok) {
    show_and_wait(ctx, {"~sysmem"});
    return;
  }
  if (points.size() != 1) return;
  refresh(ctx);
  if (script_mode(ctx) != kPlayback) delay(ctx, 50);
  for (;;) {
    message(ctx, "~plyhw");
    const int region = press(ctx);
    if (region == kPad) return;
    if (region == kPrompt) break;
  }
  hide(ctx);
  PolygonHeader& h = *polygon_of(current);
  Contour* c = h.last;
  unlink_contour(h, c);
  ctx.get<RecordStore>().free_contours(c);
  update_bounds(*current->look());
  // An outline made for the dropped point goes with it.
  if (new_outline && h.first == nullptr) {
    remove_outline(ctx, current);
    current = nullptr;
  }
}

// The figures of a figure row (0 or 1) at pen column g, as contours of the
// current outline. The full turns (circle and ellipse) are closed.
void add_figures(Context& ctx, ListNode*& current, int row, int g) {
  std::vector<std::vector<ChainPoint>> figures;
  if (row == 1 && g >= 19 && g <= 27) {
    figures = tween_figure(ctx);
  } else {
    figures.push_back(figure_points(ctx, row, g));
  }
  const bool full_turn = row == 0 && ((g >= 10 && g <= 18) || g >= 28);
  for (const std::vector<ChainPoint>& points : figures) {
    if (points.empty()) continue;
    ListNode* l = list(ctx);
    const bool ok = store_contour_into(ctx, l, current, points, full_turn);
    set_list(ctx, l);
    if (!ok) {
      show_and_wait(ctx, {"~sysmem"});
      return;
    }
  }
}

void show_mode(Context& ctx, HaloMode mode) {
  const HaloState& state = ctx.get<HaloState>();
  switch (mode) {
    case HaloMode::kTrace: {
      if (script_mode(ctx) == kPlayback) return;
      const std::string seek = label_of(ctx, state.seek == Seek::kLeft ? "~qplyhg" : "~qplyhh", kOptionWidth);
      const std::string trace =
          label_of(ctx, state.direction == TraceDirection::kDown ? "~qplyhi" : "~qplyhj", kTraceWidth);
      entry::message(ctx, {seek, trace, "~plyhi"});
      return;
    }
    case HaloMode::kFreehand: message(ctx, "~plyhj"); return;
    case HaloMode::kShape: message(ctx, "~plyhk"); return;
  }
}

}  // namespace

void shape_dialogue(Context& ctx) {
  HaloState& state = halo_state(ctx);
  if (script_mode(ctx) != kInteractive) state.mode = HaloMode::kFreehand;
  ListNode* current = nullptr;
  for (;;) {
    refresh(ctx);
    show_mode(ctx, state.mode);
    const int region = press(ctx);
    const Point at = press_point(ctx);
    if (region == kPad) {
      if (state.mode == HaloMode::kShape) continue;
      // Off while the picture is read and the contour is drawn.
      hide(ctx);
      if (state.mode == HaloMode::kTrace) {
        std::vector<ChainPoint> points;
        if (script_mode(ctx) != kPlayback) points = trace_contour(ctx, at.x, at.y, state.seek, state.direction);
        add_contour(ctx, current, std::move(points), false);
      } else {
        add_contour(ctx, current, freehand_contour(ctx, at), true);
      }
      continue;
    }
    if (region != kPrompt) continue;
    const int line = press_line(ctx);
    const int g = pen_column(ctx, at.x);
    if (line == 8) break;
    switch (line) {
      case 1:
      case 2:
        if (state.mode == HaloMode::kShape) {
          hide(ctx);
          add_figures(ctx, current, line - 1, g);
        }
        break;
      case 3:
        if (state.mode == HaloMode::kTrace) options_panel(ctx);
        break;
      case 4:
        if (g >= 10 && g <= 16) state.mode = HaloMode::kTrace;
        if (g >= 17 && g <= 25) state.mode = HaloMode::kFreehand;
        if (g >= 26 && g <= 37) state.mode = HaloMode::kShape;
        break;
      case 5: contour_copy(ctx, current); break;
      // A new outline: the next contour starts it (an outline made and
      // never given a contour would only be an empty record).
      case 6: current = nullptr; break;
      case 7: delete_panel(ctx, current); break;
      default: break;
    }
  }
  hide(ctx);
  // Every outline in the first one's scale and translation (those of
  // earlier runs have them already).
  unify_transforms(list(ctx));
  entry::done(ctx);
}

void newshap(Context& ctx) {
  ListNode* group = new_group(ctx);
  if (group == nullptr) {
    show_and_wait(ctx, {"~sysmem"});
    return;
  }
  ctx.get<OutlineDisplay>().show_lines = true;
  // The edit's end removes the group when no outline has a contour, also
  // when an escape ends the dialogue.
  const EditorSession session(ctx, group);
  shape_dialogue(ctx);
  for (const ListNode* e = group->entries(); e != nullptr; e = e->next) {
    const PolygonHeader* h = polygon_of(e);
    if (h != nullptr && h->first != nullptr) {
      main_panel(ctx);
      return;
    }
  }
}

}  // namespace pictra
