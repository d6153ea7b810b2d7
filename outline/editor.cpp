/*
 * Runs the interactive outline editor: panels loop on presses, pick outlines or contours with the
 * pen, drag or copy them and change their looks. The list being edited is reached through the
 * current group in OutlineGroups, so an entry point must set that group before anything else runs.
 * Each change goes into the list's records, and a refresh then recomputes bounds and redraws the
 * one shared highlight held in EditorState. Guard objects restore display flags, the highlight and
 * the current group on scope exit, which covers the early returns in the panels.
 */
#include "outline/editor.hpp"

#include <algorithm>
#include <optional>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/script.hpp"
#include "core/timing.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "input/pen.hpp"
#include "outline/font_tools.hpp"
#include "outline/groups.hpp"
#include "outline/halo.hpp"
#include "outline/render.hpp"
#include "paint/colour.hpp"
#include "paint/colour_tools.hpp"
#include "shapes/entry_support.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

// Defaulted here, where OutlineHighlight is a complete type, because deleting the owned highlight
// needs its full definition.
EditorState::~EditorState() = default;

namespace editor {

ListNode* list(Context& ctx) { return ctx.get<OutlineGroups>().current_list(); }

// Writes a list head back to the current group. Code that may change the head works on a local
// copy from list() and must store it here, or the group keeps the old head. With no current group
// the new head is dropped.
void set_list(Context& ctx, ListNode* l) {
  OutlineGroups& g = ctx.get<OutlineGroups>();
  if (g.current != nullptr) g.current->payload = l;
}

namespace {

// Creates the highlight on first use and keeps it in EditorState, so every caller draws and erases
// through the same object.
OutlineHighlight& highlight(Context& ctx) {
  EditorState& s = ctx.get<EditorState>();
  if (!s.highlight) s.highlight = std::make_unique<OutlineHighlight>(ctx);
  return *s.highlight;
}

template <class T>
bool holds(const std::vector<const T*>& v, const T* x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// The highlight's pixels of the list, the given outlines and contours
// drawn selected, and `skip` (an outline or a contour being dragged) left out.
std::vector<Point> list_points(Context& ctx, const std::vector<const ListNode*>& outlines,
                               const std::vector<const Contour*>& contours, const ListNode* skip_outline = nullptr,
                               const Contour* skip_contour = nullptr) {
  OutlineDisplay& d = ctx.get<OutlineDisplay>();
  // The flag is shared display state that the loop sets anew for each contour, so the caller's
  // value is put back at the end.
  const bool saved = d.selected;
  std::vector<Point> out;
  for (const ListNode* e = list(ctx); e != nullptr; e = e->next) {
    const PolygonHeader* h = polygon_of(e);
    if (h == nullptr || e == skip_outline) continue;
    for (const Contour* c = h->first; c != nullptr; c = c->next) {
      if (c == skip_contour) continue;
      // A contour counts as selected when it is named itself or when its whole outline is.
      d.selected = holds(outlines, e) || holds(contours, c);
      add_contour_highlight(ctx, *h, *c, out);
    }
  }
  d.selected = saved;
  return out;
}

}  // namespace

// Bounds are brought up to date before drawing because move_press relies on the stored ones to
// find the outline under the pen. Call this after any change to the list.
void refresh(Context& ctx) {
  for (ListNode* e = list(ctx); e != nullptr; e = e->next) {
    if (polygon_of(e) != nullptr) update_bounds(*e->look());
  }
  highlight(ctx).show_points(list_points(ctx, {}, {}));
}

void show_selected(Context& ctx, const std::vector<const ListNode*>& outlines,
                   const std::vector<const Contour*>& contours) {
  highlight(ctx).show_points(list_points(ctx, outlines, contours));
}

// Playback skips the pause but still draws the selection and then the plain list, so the highlight
// ends in the same state either way.
void blink(Context& ctx, const std::vector<const ListNode*>& outlines, const std::vector<const Contour*>& contours,
           int n) {
  show_selected(ctx, outlines, contours);
  if (script_mode(ctx) != kPlayback) delay(ctx, n);
  refresh(ctx);
}

void hide(Context& ctx) { highlight(ctx).erase(); }

// Waits for a press and returns its region. press_line and press_point describe that press, so the
// panels read them only afterwards.
int press(Context& ctx) { return entry::press(ctx); }
int press_line(Context& ctx) { return entry::press_line(ctx); }
Point press_point(Context& ctx) { return entry::press_point(ctx); }

void message(Context& ctx, std::string_view code) { entry::message(ctx, {code}); }

// The removal may change the head of the list, so the local head is stored back into the group.
void remove_outline(Context& ctx, ListNode* entry) {
  ListNode* l = list(ctx);
  remove_outline_node(ctx, l, entry, RecordKind::kEntry);
  set_list(ctx, l);
}

// Reports only the two failures; any other result passes silently, so callers can hand over every
// result unchecked.
void tell_result(Context& ctx, EditResult result) {
  if (result == EditResult::kNoMemory) show_and_wait(ctx, {"~sysmem"});
  if (result == EditResult::kOutOfRange) show_and_wait(ctx, {"~plyedaj"});
}

// Translates a hit into a pick. The optional `entry` is written before the kind is examined, so it
// is also overwritten when nothing was hit; in that case the pick returned is an empty one.
ContourPick pick_of(Context& ctx, Point press, int tolerance, ListNode** entry) {
  const OutlineHit hit = hit_outline(list(ctx), press.x, press.y, tolerance);
  if (entry != nullptr) *entry = hit.entry;
  ContourPick p{hit.contour, hit.point, PickKind::kInner};
  switch (hit.kind) {
    case HitKind::kFirstPoint: p.kind = PickKind::kFirst; break;
    case HitKind::kLastPoint: p.kind = PickKind::kLast; break;
    case HitKind::kInnerPoint: p.kind = PickKind::kInner; break;
    case HitKind::kEdge: p.kind = PickKind::kEdge; break;
    case HitKind::kNone: return ContourPick{};
  }
  return p;
}

int aspx(Context& ctx) { return entry::aspect(ctx).x; }
int aspy(Context& ctx) { return entry::aspect(ctx).y; }

// Whether the highlight was drawn has to be noted before hide() erases it. The flag changes only
// while the highlight is down, and the destructor follows the same order in reverse.
ShowPoints::ShowPoints(Context& ctx)
    : ctx_(ctx), saved_(ctx.get<OutlineDisplay>().show_points), shown_(highlight(ctx).drawn()) {
  hide(ctx);
  ctx.get<OutlineDisplay>().show_points = true;
  refresh(ctx);
}

ShowPoints::~ShowPoints() {
  hide(ctx_);
  ctx_.get<OutlineDisplay>().show_points = saved_;
  // A highlight that was not up when the guard was made stays down.
  if (shown_) refresh(ctx_);
}

// Becomes owner only if no highlight is up yet. Guards nest this way: when edit_panel calls
// move_press, the inner guard finds the list drawn and leaves it alone on exit.
ListShown::ListShown(Context& ctx) : ctx_(ctx), owner_(!highlight(ctx).drawn()) {
  if (owner_) refresh(ctx);
}

ListShown::~ListShown() {
  // During an EditorSession the highlight stays up between panels; the session's destructor erases
  // it.
  if (owner_ && !ctx_.get<EditorState>().in_edit) hide(ctx_);
}

}  // namespace editor

using namespace editor;

namespace {

// ---- Dragging ----

// Drags the pixels from `from` until a pad press drops them: the offset at
// the drop, or nothing when the back action put them back. The rest of the
// list stays highlighted as `rest`.
std::optional<Point> drag(Context& ctx, std::vector<Point> moving, std::vector<Point> rest, Point from) {
  highlight(ctx).show_points(std::move(rest));
  // The moving pixels get a highlight of their own, so each pen movement redraws them without
  // touching the rest of the list.
  OutlineHighlight band(ctx);
  Point offset{0, 0};
  Point last = from;
  bool put_back = false;
  auto draw = [&] {
    // Shifts a fresh copy of the original pixels by the total offset, so successive movements do
    // not add up in `moving`.
    std::vector<Point> shifted = moving;
    for (Point& p : shifted) {
      p.x += offset.x;
      p.y += offset.y;
    }
    band.show_points(std::move(shifted));
  };
  draw();
  // The handlers capture locals of this function by reference, so `actions` must not outlive the
  // call.
  entry::Actions actions(ctx, [](Context&) {});
  actions.motion([&](Context& c) {
    // After the back action the pixels rest at their starting place and ignore the pen, but the
    // loop still waits for a pad press before it returns nothing.
    if (put_back) return;
    const Point p = entry::pen_point(c);
    offset.x += p.x - last.x;
    offset.y += p.y - last.y;
    last = p;
    draw();
  });
  actions.back([&](Context&) {
    put_back = true;
    offset = Point{0, 0};
    draw();
  });
  for (;;) {
    if (press(ctx) != kPad) continue;
    band.erase();
    if (put_back) return std::nullopt;
    // The result comes from the press itself, not from the summed movements: from (100, 50) to a
    // drop at (130, 45) gives (30, -5).
    const Point at = press_point(ctx);
    return Point{at.x - from.x, at.y - from.y};
  }
}

std::vector<Point> outline_points(Context& ctx, const ListNode* e) {
  std::vector<Point> out;
  if (e->look() != nullptr) add_outline_highlight(ctx, *e->look(), out);
  return out;
}

// `entry` must hold a polygon and `contour` must belong to it. The list is refreshed even after a
// cancelled drag, because the highlight was drawn without this contour.
void drag_contour(Context& ctx, ListNode* entry, Contour* contour, Point from) {
  PolygonHeader& h = *polygon_of(entry);
  std::vector<Point> moving;
  add_contour_highlight(ctx, h, *contour, moving);
  const std::optional<Point> offset = drag(ctx, std::move(moving), list_points(ctx, {}, {}, nullptr, contour), from);
  if (offset) {
    Contour* one[] = {contour};
    tell_result(ctx, move_contours(h, one, offset->x, offset->y));
  }
  refresh(ctx);
}

// Decides at the end of a session whether the group is worth keeping: outlines without contours
// count as nothing.
bool any_contour(const ListNode* l) {
  for (const ListNode* e = l; e != nullptr; e = e->next) {
    const PolygonHeader* h = polygon_of(e);
    if (h != nullptr && h->first != nullptr) return true;
  }
  return false;
}

int outline_count(const ListNode* l) {
  int n = 0;
  for (const ListNode* e = l; e != nullptr; e = e->next) n += polygon_of(e) != nullptr ? 1 : 0;
  return n;
}

// Copies the translation of the first outline in the list into every outline's look as its
// reference position. Entries without a polygon are passed over, and a list with no outlines is
// left alone.
void set_reference_positions(Context& ctx) {
  const PolygonHeader* first = nullptr;
  for (ListNode* e = list(ctx); e != nullptr && first == nullptr; e = e->next) first = polygon_of(e);
  if (first == nullptr) return;
  for (ListNode* e = list(ctx); e != nullptr; e = e->next) {
    if (polygon_of(e) == nullptr) continue;
    e->look()->reference_x = first->xlatex;
    e->look()->reference_y = first->xlatey;
  }
}

// The highlight is taken down before rendering and rebuilt afterwards, so it is not on the picture
// while the outlines are painted.
void paint_outlines(Context& ctx) {
  hide(ctx);
  render_outline_list(ctx, list(ctx));
  refresh(ctx);
}

// ---- Looks ----

int interior_of(std::uint8_t flags) {
  if ((flags & look_flag::kInterior) == 0) return interior_mode::kOff;
  if ((flags & look_flag::kTexture) != 0) return interior_mode::kTexture;
  if ((flags & look_flag::kBuffer) != 0) return interior_mode::kBuffer;
  return interior_mode::kColour;
}

// The reverse of interior_of. The mode indexes the table and is clamped first, so 7 is treated as
// 3 and gives 9, while -1 gives 0.
std::uint8_t flags_of(int interior, bool shadow) {
  static constexpr std::uint8_t kInteriorFlags[] = {0, 1, 5, 9};
  std::uint8_t f = kInteriorFlags[std::clamp(interior, 0, 3)];
  if (shadow) f |= look_flag::kShadow;
  return f;
}

// Puts one outline's values into the shared colour and look settings; read_settings is its
// counterpart, and a field added to one must be added to both.
void load_settings(Context& ctx, const LookValues& v) {
  set_current_colour(ctx, v.pcolor);
  set_outline_colour(ctx, v.outline_colour);
  set_shadow_colour(ctx, v.shadow_colour);
  PolyLook& look = ctx.get<OutlineRenderState>().look;
  look.outline_mode = v.outline_mode;
  look.aliasing = v.aliasing;
  look.interior_mode = interior_of(v.flags);
  look.shadow = (v.flags & look_flag::kShadow) != 0 ? 1 : 0;
  look.shadow_x = v.shadow_x;
  look.shadow_y = v.shadow_y;
}

void read_settings(Context& ctx, LookValues& v) {
  const ColourState& colours = ctx.get<ColourState>();
  const PolyLook& look = ctx.get<OutlineRenderState>().look;
  v.outline_colour = colours.outline;
  v.pcolor = colours.current;
  v.shadow_colour = colours.shadow;
  v.outline_mode = look.outline_mode;
  v.aliasing = look.aliasing;
  // The flags are rebuilt from the settings, so only the interior and shadow bits are carried
  // through.
  v.flags = flags_of(look.interior_mode, look.shadow != 0);
  v.shadow_x = look.shadow_x;
  v.shadow_y = look.shadow_y;
}

// Edits one outline by copying its look into LookValues, running the shared look dialogue and
// storing the result. The entry must have a look and a polygon, as neither is checked here.
void one_outline_look(Context& ctx, ListNode* entry) {
  LookRecord& look = *entry->look();
  PolygonHeader& h = *look.polygon;
  // The initialiser is positional and follows the field order of LookValues. The shadow offsets
  // are converted with the outline's scale here, and the same call with the two factors swapped
  // converts them back below.
  LookValues v{look.outline_colour, h.pcolor, look.shadow_colour, look.outline_mode, look.flags, look.aliasing,
               scale(look.shadow_x, h.scalen, h.scaled), scale(look.shadow_y, h.scalen, h.scaled)};
  modify_all_with(ctx, v);
  look.outline_colour = v.outline_colour;
  h.pcolor = v.pcolor;
  look.shadow_colour = v.shadow_colour;
  // The mode is limited to 0 to 3 before it is narrowed to a byte, and aliasing is reduced to 0 or
  // 1.
  look.outline_mode = static_cast<std::uint8_t>(std::clamp(v.outline_mode, 0, 3));
  look.aliasing = static_cast<std::uint8_t>(v.aliasing != 0 ? 1 : 0);
  look.flags = v.flags;
  look.shadow_x = static_cast<std::int16_t>(scale(v.shadow_x, h.scaled, h.scalen));
  look.shadow_y = static_cast<std::int16_t>(scale(v.shadow_y, h.scaled, h.scalen));
}

// The Modify-all panel's fields: message, width and the text before the
// messages are read.
struct Field {
  const char* code;
  std::size_t width;
  const char* builtin;
};
// The order is fixed by FieldAt, whose values are indices into this table: each title is followed
// by its choices. The message for NO appears with width 13 or 6 to match the other choices of its
// row.
constexpr Field kFields[] = {
    {"~qplyea", 23, "  Modify all outlines :"}, {"~qplyeb", 13, " NO.         "}, {"~qplyec", 13, " DON'T DRAW. "},
    {"~qplyed", 13, " DRAW THIN.  "},           {"~qplyee", 13, " DRAW THICK. "}, {"~qplyef", 13, " LINETOOL.   "},
    {"~qplyeg", 23, "  Modify all interiors:"}, {"~qplyeb", 13, " NO.         "}, {"~qplyeh", 13, " DON'T FILL. "},
    {"~qplyes", 13, " COLOR       "},           {"~qplyet", 13, " TEXTURE     "}, {"~qplyeu", 13, " BUFFER      "},
    {"~qplyej", 23, "  Modify all shadows  :"}, {"~qplyeb", 13, " NO.         "}, {"~qplyec", 13, " DON'T DRAW. "},
    {"~qplyek", 13, " DRAW.       "},           {"~qplyel", 23, "  Modify all aliasing :"}, {"~qplyeb", 6, " NO.  "},
    {"~qplyem", 6, " OFF. "},                   {"~qplyen", 6, " ON.  "},
    {"~qplyeo", 27, "Modify all outline colors :"}, {"~qplyep", 27, "Modify all interior colors:"},
    {"~qplyeq", 27, "Modify all shadow colors  :"}, {"~qplyeb", 6, " NO.  "}, {"~qplyer", 6, " YES. "},
};
enum FieldAt { kOutlineTitle = 0, kInteriorTitle = 6, kShadowTitle = 12, kAliasTitle = 16, kColourTitles = 20, kYesNo = 23 };

// Reads the messages once and keeps them in EditorState; later calls return the same vector.
const std::vector<std::string>& modify_texts(Context& ctx) {
  EditorState& s = ctx.get<EditorState>();
  if (!s.texts_loaded) {
    s.texts.clear();
    StatusLine& status = ctx.get<StatusLine>();
    for (const Field& f : kFields) {
      std::string t = status.label(f.code, f.width, f.builtin);
      // Pads or cuts to the exact width, so a short choice fully covers a longer one written
      // earlier in the same place.
      t.resize(f.width, ' ');
      s.texts.push_back(std::move(t));
    }
    s.texts_loaded = true;
  }
  return s.texts;
}

// In the four counters 0 leaves the outlines unchanged and n stands for mode n - 1, so an outline
// value of 3 (THICK) is stored as mode 2.
struct ModifyChoices {
  int outline = 0;   // NO, DON'T DRAW, THIN, THICK, LINETOOL
  int interior = 0;  // NO, DON'T FILL, COLOR, TEXTURE, BUFFER
  int shadow = 0;    // NO, DON'T DRAW, DRAW
  int aliasing = 0;  // NO, OFF, ON
  bool colours[3] = {false, false, false};  // outline, interior, shadow
  int shadow_x = 32000;                     // 32000: unchanged
  int shadow_y = 32000;
};

void write_row(Context& ctx, int row, const std::string& text) {
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(row));
  write_text(ctx, text);
}

void show_choices(Context& ctx, const ModifyChoices& c) {
  if (script_mode(ctx) == kPlayback) return;
  const std::vector<std::string>& t = modify_texts(ctx);
  // The choice is found by its distance from the title: with outline at 3, the index is 0 + 1 + 3
  // = 4, the DRAW THICK text.
  write_row(ctx, 1, t[kOutlineTitle] + t[kOutlineTitle + 1 + c.outline]);
  write_row(ctx, 2, t[kInteriorTitle] + t[kInteriorTitle + 1 + c.interior]);
  write_row(ctx, 3, t[kShadowTitle] + t[kShadowTitle + 1 + c.shadow]);
  write_row(ctx, 4, t[kAliasTitle] + t[kAliasTitle + 1 + c.aliasing]);
}

// Toggles which colours are to be applied; the colours themselves are the current settings, read
// later by modify_all_edit. Playback skips the drawing but handles presses alike.
void colour_panel(Context& ctx, ModifyChoices& c) {
  for (;;) {
    message(ctx, "~plyedab");
    if (script_mode(ctx) != kPlayback) {
      const std::vector<std::string>& t = modify_texts(ctx);
      for (int i = 0; i < 3; ++i) write_row(ctx, 4 + i, t[kColourTitles + i] + t[kYesNo + (c.colours[i] ? 1 : 0)]);
    }
    if (press(ctx) != kPrompt) continue;
    const int line = press_line(ctx);
    if (line >= 4 && line <= 6) c.colours[line - 4] = !c.colours[line - 4];
    if (line == 8) return;
  }
}

void modify_all_edit(Context& ctx) {
  ModifyChoices c;
  PolyLook& look = ctx.get<OutlineRenderState>().look;
  for (bool going = true; going;) {
    message(ctx, "~plyedy");
    show_choices(ctx, c);
    if (press(ctx) != kPrompt) continue;
    switch (press_line(ctx)) {
      // Cycles through the choices and wraps from the last one back to NO.
      case 1: c.outline = (c.outline + 1) % 5; break;
      case 2: c.interior = (c.interior + 1) % 5; break;
      case 3: c.shadow = (c.shadow + 1) % 3; break;
      case 4: c.aliasing = (c.aliasing + 1) % 3; break;
      // The answer goes into the shared look at once as well as into the choices. The unchanged
      // mark, 32000, lies outside the -200 to 200 passed here, so an answer of 0 still counts as a
      // change.
      case 5: c.shadow_x = look.shadow_x = ask_number(ctx, "~plyedz", 0, -200, 200); break;
      case 6: c.shadow_y = look.shadow_y = ask_number(ctx, "~plyedaa", 0, -200, 200); break;
      case 7: colour_panel(ctx, c); break;
      case 8: going = false; break;
      default: break;
    }
  }
  if (c.outline != 0) look.outline_mode = c.outline - 1;
  if (c.interior != 0) look.interior_mode = c.interior - 1;
  if (c.shadow != 0) look.shadow = c.shadow - 1;
  if (c.aliasing != 0) look.aliasing = c.aliasing - 1;
  const ColourState& colours = ctx.get<ColourState>();
  for (ListNode* e = list(ctx); e != nullptr; e = e->next) {
    PolygonHeader* h = polygon_of(e);
    if (h == nullptr) continue;
    LookRecord& l = *e->look();
    if (c.colours[0]) l.outline_colour = colours.outline;
    if (c.colours[1]) h->pcolor = colours.current;
    if (c.colours[2]) l.shadow_colour = colours.shadow;
    if (c.outline != 0) l.outline_mode = static_cast<std::uint8_t>(c.outline - 1);
    if (c.interior != 0) {
      // Clears the old interior bits before setting the new ones and keeps the shadow bit.
      // Choosing TEXTURE makes c.interior 3, and flags_of(2) supplies 5.
      l.flags = static_cast<std::uint8_t>((l.flags & ~(look_flag::kInterior | look_flag::kTexture | look_flag::kBuffer)) |
                                          flags_of(c.interior - 1, false));
    }
    if (c.shadow != 0) {
      l.flags = static_cast<std::uint8_t>(c.shadow == 2 ? l.flags | look_flag::kShadow : l.flags & ~look_flag::kShadow);
    }
    if (c.aliasing != 0) l.aliasing = static_cast<std::uint8_t>(c.aliasing - 1);
    // Each outline has its own scale, so the same panel offset can be stored as a different number
    // in each.
    if (c.shadow_x != 32000) l.shadow_x = static_cast<std::int16_t>(scale(c.shadow_x, h->scaled, h->scalen));
    if (c.shadow_y != 32000) l.shadow_y = static_cast<std::int16_t>(scale(c.shadow_y, h->scaled, h->scalen));
  }
  refresh(ctx);
}

}  // namespace

// ---- Entry points ----

EditorSession::EditorSession(Context& ctx, ListNode* group) : ctx_(ctx), group_(group) {
  ctx.get<OutlineGroups>().current = group;
  ctx.get<EditorState>().in_edit = true;
  unify_transforms(list(ctx));
  refresh(ctx);
}

EditorSession::~EditorSession() {
  EditorState& s = ctx_.get<EditorState>();
  // Tests the pointer instead of calling hide(), which would create a highlight just to erase it.
  if (s.highlight) s.highlight->erase();
  s.in_edit = false;
  // A group left without contours is deleted here, so the caller must not assume that its pointer
  // is still valid after the session.
  if (!any_contour(group_->entries())) delete_group(ctx_, group_);
  ctx_.get<OutlineGroups>().current = nullptr;
}

// The values travel through the shared settings: load, let fntlook work on them, read back. The
// settings are not restored, so they keep the last outline's look.
void modify_all_with(Context& ctx, LookValues& values) {
  load_settings(ctx, values);
  fntlook(ctx);
  read_settings(ctx, values);
}

void look_panel(Context& ctx) {
  const ListShown shown(ctx);
  // With a single outline there is nothing to pick, so its look is edited directly. The count of
  // one also guarantees that the search below ends.
  if (outline_count(list(ctx)) == 1) {
    ListNode* e = list(ctx);
    while (polygon_of(e) == nullptr) e = e->next;
    one_outline_look(ctx, e);
    refresh(ctx);
    return;
  }
  for (;;) {
    message(ctx, "~plyedt");
    const int region = press(ctx);
    if (region == kPad) {
      const OutlineHit hit = hit_outline(list(ctx), press_point(ctx).x, press_point(ctx).y, kPickTolerance);
      if (!hit || polygon_of(hit.entry) == nullptr) continue;
      show_selected(ctx, {hit.entry});
      one_outline_look(ctx, hit.entry);
      refresh(ctx);
      continue;
    }
    if (region != kPrompt) continue;
    const int line = press_line(ctx);
    if (line == 4) {
      modify_all_edit(ctx);
      return;
    }
    if (line >= 5 && line <= 8) return;
  }
}

void move_one_outline(Context& ctx, ListNode* entry, Point from) {
  PolygonHeader* h = polygon_of(entry);
  if (h == nullptr) return;
  // The outline is left out of the resting pixels, or it would be shown at its old place during
  // the drag.
  const std::optional<Point> offset = drag(ctx, outline_points(ctx, entry), list_points(ctx, {}, {}, entry), from);
  if (offset) {
    const std::vector<Contour*> all = contours_of(*h);
    tell_result(ctx, move_contours(*h, all, offset->x, offset->y));
  }
  refresh(ctx);
}

void move_all_outlines(Context& ctx, Point from) {
  // Everything moves, so no pixels are left to rest.
  const std::optional<Point> offset = drag(ctx, list_points(ctx, {}, {}), {}, from);
  if (offset) move_all(list(ctx), offset->x, offset->y);
  refresh(ctx);
}

// Decides what a press drags: a contour if one is hit, otherwise the first outline in list order
// that contains the point, otherwise the whole list.
void move_press(Context& ctx, Point at) {
  const ListShown shown(ctx);
  ListNode* l = list(ctx);
  const OutlineHit hit = hit_outline(l, at.x, at.y, kPointTolerance);
  if (hit && polygon_of(hit.entry) != nullptr) {
    const PolygonHeader& h = *polygon_of(hit.entry);
    // When the list is just one contour, dragging it means moving everything, so the move goes to
    // the whole list.
    const bool single = h.first == h.last && outline_count(l) == 1;
    if (!single) {
      drag_contour(ctx, hit.entry, hit.contour, at);
      return;
    }
    move_all_outlines(ctx, at);
    return;
  }
  for (ListNode* e = l; e != nullptr; e = e->next) {
    const PolygonHeader* h = polygon_of(e);
    // The stored rectangle is a cheap first test that spares most presses the full inside test.
    if (h != nullptr && stored_bounds(*e->look()).holds(at.x, at.y, 0) && inside_test(*h, at.x, at.y) != Inside::kOutside) {
      move_one_outline(ctx, e, at);
      return;
    }
  }
  move_all_outlines(ctx, at);
}

// Copies picked contours or whole outlines and drags each copy at once. `receiving` belongs to the
// caller and collects contour copies; null means that the first copy creates a new outline.
void contour_copy(Context& ctx, ListNode*& receiving) {
  const ListShown shown(ctx);
  RecordStore& store = ctx.get<RecordStore>();
  bool outline_mode = false;
  for (;;) {
    message(ctx, outline_mode ? "~plyedw" : "~plyedx");
    const int region = press(ctx);
    if (region == kPrompt) {
      const int line = press_line(ctx);
      if (line == 0) outline_mode = !outline_mode;
      if (line > 1) return;
      continue;
    }
    if (region != kPad) continue;
    const Point at = press_point(ctx);
    const OutlineHit hit = hit_outline(list(ctx), at.x, at.y, kPickTolerance);
    if (!hit || polygon_of(hit.entry) == nullptr) continue;
    if (outline_mode) {
      ListNode* copy = store.copy_entry(hit.entry);
      if (copy == nullptr) {
        show_and_wait(ctx, {"~sysmem"});
        return;
      }
      copy->kind = RecordKind::kEntryList;
      ListNode* l = list(ctx);
      store.append_to_list(l, copy);
      set_list(ctx, l);
      // Contours copied after this go into the new outline.
      receiving = copy;
      refresh(ctx);
      move_one_outline(ctx, copy, at);
      continue;
    }
    const bool made = receiving == nullptr;
    if (made) {
      receiving = store.new_node(RecordKind::kEntryList, current_look_defaults(ctx));
      if (receiving == nullptr) {
        show_and_wait(ctx, {"~sysmem"});
        return;
      }
      PolygonHeader& h = *polygon_of(receiving);
      const PolygonHeader* first = polygon_of(list(ctx));
      h.scalen = 100;
      h.scaled = 1000;
      // A new outline takes the translation of the first list entry, so that it starts from the
      // same origin.
      if (first != nullptr) {
        h.xlatex = first->xlatex;
        h.xlatey = first->xlatey;
      }
    }
    PolygonHeader& to = *polygon_of(receiving);
    // The source's transform is passed along because source and target may differ in scale and
    // translation.
    const EditResult r = copy_contour_into(store, *hit.contour, transform_of(*polygon_of(hit.entry)), to);
    if (r != EditResult::kDone) {
      if (made) store.free_node(receiving, RecordKind::kEntry);
      tell_result(ctx, r);
      if (r == EditResult::kNoMemory) return;
      continue;
    }
    // The new outline joins the list only after its first contour is in, so a failed copy never
    // leaves an empty outline there. It must be listed before the refresh and the drag, which draw
    // from the list.
    if (made) {
      ListNode* l = list(ctx);
      store.append_to_list(l, receiving);
      set_list(ctx, l);
    }
    refresh(ctx);
    // The copy just added is the last contour of the target; dragging it from the press point
    // lifts it off the original.
    drag_contour(ctx, receiving, to.last, at);
  }
}

void edit_panel(Context& ctx) {
  const ListShown shown(ctx);
  for (;;) {
    message(ctx, "~plyedu");
    const int region = press(ctx);
    if (region == kPad) {
      move_press(ctx, press_point(ctx));
      continue;
    }
    if (region != kPrompt) continue;
    switch (press_line(ctx)) {
      case 1: scale_dialogue(ctx); break;
      case 2: rotate_dialogue(ctx); break;
      case 3: simplify_panel(ctx); break;
      case 4: curve_panel(ctx); break;
      case 5: point_panel(ctx); break;
      case 6: cut_join_panel(ctx); break;
      case 7: {
        // The highlight is erased before the flag changes and then redrawn under the new setting.
        hide(ctx);
        OutlineDisplay& d = ctx.get<OutlineDisplay>();
        d.show_lines = !d.show_lines;
        refresh(ctx);
        break;
      }
      case 8: return;
      default: break;
    }
  }
}

void edit_outline_list(Context& ctx, ListNode*& list) {
  // A group node of the editor's own holds the list; it is never on the
  // group list, so nothing frees it.
  class Held {
   public:
    // Makes the holder current so that list() and set_list() work on the caller's list.
    Held(Context& c, ListNode*& l) : ctx_(c), list_(l), saved_(c.get<OutlineGroups>().current) {
      holder_.kind = RecordKind::kGroup;
      holder_.payload = l;
      c.get<OutlineGroups>().current = &holder_;
    }
    ~Held() {
      hide(ctx_);
      // Edits may have replaced the head through set_list, which writes to the holder, so the
      // caller's pointer is updated from there.
      list_ = holder_.entries();
      ctx_.get<OutlineGroups>().current = saved_;
    }
    // The current group points at the holder inside this object, so a copy would restore the state
    // twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    Context& ctx_;
    ListNode*& list_;
    ListNode* saved_;
    ListNode holder_;
  };
  const Held held(ctx, list);
  edit_panel(ctx);
}

void edit_group(Context& ctx, ListNode* group) {
  if (group == nullptr) return;
  // The session must outlive main_panel: it makes the group current and cleans up on return.
  const EditorSession session(ctx, group);
  main_panel(ctx);
}

void main_panel(Context& ctx) {
  for (;;) {
    message(ctx, "~plyedv");
    const int region = press(ctx);
    if (region == kPad) {
      move_press(ctx, press_point(ctx));
      continue;
    }
    if (region != kPrompt) continue;
    switch (press_line(ctx)) {
      case 3: paint_outlines(ctx); break;
      case 4: look_panel(ctx); break;
      case 5: edit_panel(ctx); break;
      case 6:
        hide(ctx);
        shape_dialogue(ctx);
        refresh(ctx);
        break;
      case 8:
        // Reference positions are set last, so they reflect the moves made in the session.
        set_reference_positions(ctx);
        entry::done(ctx);
        return;
      default: break;
    }
  }
}

}  // namespace pictra
