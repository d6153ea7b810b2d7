// The menus on the text screen: the group list, the three group columns
// with the sets of the group shown in each, the three tool columns below
// them with the tools of the set chosen there, and the four permanent
// strips; the full redraw of the screen; and what a press on a group or a
// set does.
#pragma once

#include <array>
#include <string>

#include "core/tool.hpp"
#include "ui/menu_model.hpp"

namespace pictra {

class Context;

struct MenuDisplay {
  std::array<MenuGroup*, 3> groups{};  // shown in group columns 1-3
  std::array<MenuSet*, 3> sets{};      // shown in tool columns 4-6
  bool filled = false;                 // the columns have been filled once
};

// Clears and redraws the whole text screen: frames, banner, group list,
// columns, strips, status fields and the coordinate box. The first time
// the group columns take the first three groups; afterwards each keeps its
// group.
void draw_screen(Context& ctx);

// Puts a group into group column 1-3 (its sets, and its shown set in the
// tool column below). A null group, or one no longer in the menu, leaves
// both columns empty.
void show_group(Context& ctx, MenuGroup* group, int column);
// Puts a set into tool column 4-6; null shows an empty column.
void show_set(Context& ctx, MenuSet* set, int column);
// Redraws a tool column with the set it shows (after a tool's state letter
// changed).
void redraw_tool_column(Context& ctx, int column);

// Redraws after the menu model changed: the group list; the three group
// columns with their tool columns, each tool column keeping the set it
// showed while that set still belongs to the group above it (else the
// group's shown set, or its first); the four permanent strips.
void redraw_group_list(Context& ctx);
void redraw_menu_columns(Context& ctx);
void redraw_strips(Context& ctx);

// A press on row `item` of the group list: the artist then presses the
// column to show that group in.
void group_picker(Context& ctx, int item);
// A press on row `item` of group column 1-3: that set goes to the tool
// column below.
void select_set(Context& ctx, int column, int item);

// The tools of the set shown in tool column 4-6; false when it shows none.
bool column_set(Context& ctx, int column, ToolRecord*& tools);
// The tools of permanent strip 1-4.
ToolRecord* strip_tools(Context& ctx, int strip);

// The help names of the group on a row of the group list and of the set on
// a row of group column 1-3; empty when the row holds none.
std::string group_help_name(Context& ctx, int item);
std::string set_help_name(Context& ctx, int column, int item);

}  // namespace pictra
