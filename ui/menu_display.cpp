/*
 * Draws the menu on the text screen and records in MenuDisplay which group and set each column
 * shows, so that presses and help requests can be traced back to what is on view. Group columns 1
 * to 3 are paired with tool columns 4 to 6: show_group fills the first and calls show_set for its
 * partner. draw_screen builds the whole screen, the redraw functions repaint parts of it, and
 * group_picker and select_set change the columns after a press. The functions that repaint a
 * region call suspend_menu_cursor before they write.
 */
#include "ui/menu_display.hpp"

#include <algorithm>
#include <cstdio>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "input/pen.hpp"
#include "platform/text_screen.hpp"
#include "ui/dialogue.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {

namespace {

constexpr const char* kBanner = "^mPICTRA^l   true-colour paint, composition and lettering";

bool is_group_column(int column) { return column >= 1 && column <= 3; }
bool is_tool_column(int column) { return column >= 4 && column <= 6; }

std::uint8_t normal_attr(Context& ctx) { return static_cast<std::uint8_t>(ctx.get<Settings>().text); }
std::uint8_t line_attr(Context& ctx) { return static_cast<std::uint8_t>(ctx.get<Settings>().line); }
// The low three bits of the line colour become the background, with foreground 0: a line colour of
// 14 gives 6 * 16 = 96.
std::uint8_t title_attr(Context& ctx) { return static_cast<std::uint8_t>((ctx.get<Settings>().line & 7) * 16); }

void clear_region(Context& ctx, const ScreenRegion& r) {
  const std::uint8_t attr = normal_attr(ctx);
  // Screen rows count upwards, so bottom is the smaller number. Menu rows count downwards from the
  // top, which is why the writers below use r.top - row.
  for (int row = r.bottom; row <= r.top; ++row) {
    for (int col = r.left; col <= r.right; ++col) ctx.platform.screen.put(col, row, ' ', attr);
  }
}

// Titles sit on the frame row above the region.
void write_title(Context& ctx, const ScreenRegion& r, std::string_view label) {
  // The loop reads r.width() characters of the title, so title_text must return at least that
  // many.
  const std::string title = title_text(label, r.width());
  const std::uint8_t attr = title_attr(ctx);
  for (int i = 0; i < r.width(); ++i) {
    ctx.platform.screen.put(r.left + i, r.top + 1, static_cast<std::uint8_t>(title[static_cast<std::size_t>(i)]),
                            attr);
  }
}

// Group and set labels are shown as they are, in the normal colour.
void write_label(Context& ctx, const ScreenRegion& r, int row, std::string_view label) {
  const std::uint8_t attr = normal_attr(ctx);
  const int n = std::min(static_cast<int>(label.size()), r.width());
  for (int i = 0; i < n; ++i) {
    ctx.platform.screen.put(r.left + i, r.top - row, static_cast<std::uint8_t>(label[static_cast<std::size_t>(i)]),
                            attr);
  }
}

// Tool texts carry their state's colour escape; they are cut to the
// region, so a label never runs over the frame.
void write_entry(Context& ctx, const ScreenRegion& r, int row, std::string_view text) {
  set_text_cursor(ctx, r.left, r.top - row);
  write_text(ctx, fit_text(text, r.width()));
}

void write_tools(Context& ctx, const ScreenRegion& r, const ToolRecord* tools) {
  int row = 0;
  // Tools beyond the last row of the region are not drawn.
  for (const ToolRecord* t = tools; t != nullptr && row < r.rows(); t = t->next, ++row) {
    write_entry(ctx, r, row, t->text);
  }
}

MenuGroup* group_on_row(Context& ctx, int item) {
  // Rows below the visible list are refused, so a group that was not drawn for lack of room cannot
  // be picked.
  if (item >= region_rect(kGroupList).rows()) return nullptr;
  return nth_entry(ctx.get<MenuModel>().groups, item);
}

MenuSet* set_on_row(MenuGroup* group, int item) {
  // The height of the first group column stands for all three, so they must be equally tall.
  if (group == nullptr || item >= region_rect(kFirstGroupColumn).rows()) return nullptr;
  return nth_entry(group->sets, item);
}

}  // namespace

void show_set(Context& ctx, MenuSet* set, int column) {
  if (!is_tool_column(column)) return;
  suspend_menu_cursor(ctx);
  // Recorded even when null: the column is then blank and column_set reports that it has no set.
  ctx.get<MenuDisplay>().sets[static_cast<std::size_t>(column - kFirstToolColumn)] = set;
  const ScreenRegion& r = region_rect(column);
  clear_region(ctx, r);
  write_title(ctx, r, set != nullptr ? std::string_view(set->label) : std::string_view());
  if (set != nullptr) write_tools(ctx, r, set->tools);
}

void show_group(Context& ctx, MenuGroup* group, int column) {
  if (!is_group_column(column)) return;
  suspend_menu_cursor(ctx);
  // A group the menu no longer holds is not shown.
  if (!list_holds(ctx.get<MenuModel>().groups, group)) group = nullptr;
  ctx.get<MenuDisplay>().groups[static_cast<std::size_t>(column - kFirstGroupColumn)] = group;
  const ScreenRegion& r = region_rect(column);
  clear_region(ctx, r);
  write_title(ctx, r, group != nullptr ? std::string_view(group->label) : std::string_view());
  if (group == nullptr) {
    // The paired tool column is emptied too, or it would go on showing tools of a group that is no
    // longer there.
    show_set(ctx, nullptr, column + 3);
    return;
  }
  int row = 0;
  for (const MenuSet* s = group->sets; s != nullptr && row < r.rows(); s = s->next, ++row) {
    write_label(ctx, r, row, s->label);
  }
  // A group remembers the set last chosen in it by select_set. If the group no longer holds that
  // set, its first one takes over, and a group without sets leaves the tool column blank.
  if (!list_holds(group->sets, group->shown)) group->shown = group->sets;
  show_set(ctx, group->shown, column + 3);
}

void redraw_tool_column(Context& ctx, int column) {
  if (!is_tool_column(column)) return;
  show_set(ctx, ctx.get<MenuDisplay>().sets[static_cast<std::size_t>(column - kFirstToolColumn)], column);
}

void redraw_group_list(Context& ctx) {
  suspend_menu_cursor(ctx);
  const ScreenRegion& list = region_rect(kGroupList);
  clear_region(ctx, list);
  int row = 0;
  for (const MenuGroup* g = ctx.get<MenuModel>().groups; g != nullptr && row < list.rows(); g = g->next, ++row) {
    write_label(ctx, list, row, g->label);
  }
}

void redraw_menu_columns(Context& ctx) {
  MenuDisplay& display = ctx.get<MenuDisplay>();
  for (int c = 1; c <= 3; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    // Read before show_group, which overwrites this slot with the group's remembered set. The two
    // differ when one group stands in two columns: with set A on view in column 4, choosing set B
    // through column 2 makes B the remembered set, and a plain redraw of column 1 would replace A.
    MenuSet* kept = display.sets[i];
    show_group(ctx, display.groups[i], c);
    MenuGroup* g = display.groups[i];
    // Puts the earlier set back only if the group still holds it. show_set leaves the group's
    // remembered set as it is.
    if (g != nullptr && kept != display.sets[i] && list_holds(g->sets, kept)) show_set(ctx, kept, c + 3);
  }
}

void redraw_strips(Context& ctx) {
  suspend_menu_cursor(ctx);
  const MenuModel& model = ctx.get<MenuModel>();
  for (int k = 0; k < kPermanentStrips; ++k) {
    const ScreenRegion& r = region_rect(kFirstStrip + k);
    // Cleared first, because a shorter list would leave old entries standing below it.
    clear_region(ctx, r);
    write_tools(ctx, r, model.strips[static_cast<std::size_t>(k)]);
  }
}

void draw_screen(Context& ctx) {
  suspend_menu_cursor(ctx);
  refresh_text_colours(ctx);
  platform::TextScreen& screen = ctx.platform.screen;
  screen.clear(7);
  draw_frames(screen, line_attr(ctx));

  set_text_cursor(ctx, 0, 24);
  write_text(ctx, kBanner);

  MenuModel& model = ctx.get<MenuModel>();
  const ScreenRegion& list = region_rect(kGroupList);
  int row = 0;
  for (const MenuGroup* g = model.groups; g != nullptr && row < list.rows(); g = g->next, ++row) {
    write_label(ctx, list, row, g->label);
  }

  MenuDisplay& display = ctx.get<MenuDisplay>();
  // Only the first drawing assigns the leading groups of the menu to the columns. Later drawings
  // keep what the columns held, and show_group blanks a column whose group is gone.
  if (!display.filled) {
    for (int i = 0; i < 3; ++i) display.groups[static_cast<std::size_t>(i)] = nth_entry(model.groups, i);
    display.filled = true;
  }
  for (int c = 1; c <= 3; ++c) show_group(ctx, display.groups[static_cast<std::size_t>(c - 1)], c);

  for (int k = 0; k < kPermanentStrips; ++k) {
    write_tools(ctx, region_rect(kFirstStrip + k), model.strips[static_cast<std::size_t>(k)]);
  }

  // The clear above wiped the status line and the coordinates as well, so both are written again.
  update_status_line(ctx);
  const PenState& pen = ctx.get<PenState>();
  show_pen_coordinates(ctx, pen.x, pen.y);
}

void group_picker(Context& ctx, int item) {
  MenuGroup* group = group_on_row(ctx, item);
  // A press on an empty row ends here, before any feedback or question.
  if (group == nullptr) return;
  feedback_and_release(ctx);
  show_unless_playback(ctx, {"~menua"});
  const bool playing = script_mode(ctx) == kPlayback;
  if (playing && esc_pressed(ctx)) escape(ctx);
  for (;;) {
    // The press that takes the column is recorded as "*phit", so a played
    // script shows the group where its recording showed it; a script
    // without it (an older recording) waits for a real press.
    int region;
    if (playing && take_tag_if(ctx, "*phit")) {
      region = read_press_numbers(ctx);
    } else {
      region = wait_hit(ctx);
      // Ctrl-A while recording a loop makes every wait give up at once; the
      // picker then gives up too instead of asking for ever.
      if (ctx.get<ScriptState>().break_flag) break;
    }
    int column = 0;
    if (is_group_column(region)) column = region;
    // A press on a tool column counts for the group column it belongs to: region 5 gives column 2.
    // Other regions leave 0, and the loop asks again.
    if (is_tool_column(region)) column = region - 3;
    if (column == 0) continue;
    // Records the region as it was pressed, not the column worked out from it, so a played press
    // goes through the same mapping.
    record_press(ctx, region);
    show_group(ctx, group, column);
    break;
  }
  // Reached after giving up as well as after a choice, so the question does not stay in the box.
  clear_prompt(ctx);
}

void select_set(Context& ctx, int column, int item) {
  if (!is_group_column(column)) return;
  MenuGroup* group = ctx.get<MenuDisplay>().groups[static_cast<std::size_t>(column - 1)];
  MenuSet* set = set_on_row(group, item);
  // A null group also ends here, since set_on_row returns null for it; the group can be used below
  // without a test of its own.
  if (set == nullptr) return;
  show_set(ctx, set, column + 3);
  // Remembered in the group, not in the column, so the group opens with this set wherever it is
  // shown next.
  group->shown = set;
}

bool column_set(Context& ctx, int column, ToolRecord*& tools) {
  // On false, tools is left untouched, so the caller must give it a value first, as help_topic
  // does. True with a null list is possible for a set without tools.
  if (!is_tool_column(column)) return false;
  MenuSet* set = ctx.get<MenuDisplay>().sets[static_cast<std::size_t>(column - kFirstToolColumn)];
  if (set == nullptr) return false;
  tools = set->tools;
  return true;
}

ToolRecord* strip_tools(Context& ctx, int strip) {
  // Strips are numbered from 1 here but stored from 0.
  if (strip < 1 || strip > kPermanentStrips) return nullptr;
  return ctx.get<MenuModel>().strips[static_cast<std::size_t>(strip - 1)];
}

std::string group_help_name(Context& ctx, int item) {
  const MenuGroup* g = group_on_row(ctx, item);
  // Empty both for a row without a group and for a group without a help name; help_topic treats
  // the two alike.
  return g != nullptr ? g->help : std::string();
}

std::string set_help_name(Context& ctx, int column, int item) {
  if (!is_group_column(column)) return {};
  // The row is looked up in the group this column shows now, so the answer follows what is on the
  // screen.
  const MenuSet* s = set_on_row(ctx.get<MenuDisplay>().groups[static_cast<std::size_t>(column - 1)], item);
  return s != nullptr ? s->help : std::string();
}

}  // namespace pictra
