// The menu editor: tools that make, move, copy, rename and delete the
// groups, sets and tools of the menu model while the program runs, and the
// save of the model to menu.tab. The artist points at entries with the pen;
// a place is a region and a row (the group list and a row is a group, a
// group column and a row a set of the group shown there, a tool column or
// a permanent strip and a row a tool), and an entry put at a row goes
// before the entry now on it, or at the end of a shorter list.
//
// Records are only ever unlinked, never freed: the current tool, the
// running tool and the shown sets may still point at them.
#pragma once

#include <string>
#include <string_view>

#include "core/tool.hpp"
#include "ui/menu_model.hpp"

namespace pictra {

class Context;

// The `_menedt` table, registered by its group opener.
extern const ToolEntry kMenuEditTools[];

// ---- Kernels: edits of the model ----

// A copy of a tool: the same label, handler, function name, size and
// colour, shown idle (l), or unbound (b) when the source is. Null when the
// model can hold no more records.
ToolRecord* copy_tool(MenuModel& model, const ToolRecord& tool);

// A copy of a set with a copy of each of its tools, linked nowhere yet.
// Null when the model cannot hold them all; the model then links nothing
// new.
MenuSet* copy_set(MenuModel& model, const MenuSet& set);

// The display text of a tool given a new label: an unbound tool stays
// marked unbound, any other shows idle.
std::string renamed_tool_text(const ToolRecord& tool, std::string_view label);

// Takes a record out of one list and puts it at row `index` of another (or
// the same) list, counted after it was taken out: putting it back on its
// own row changes nothing.
template <class T>
void move_entry(T** from, T* record, T** to, int index) {
  if (!take_entry(from, record)) return;
  insert_entry(to, index, record);
}

// ---- The tools ----

void menmak(Context& ctx);  // a new group or set
void menmov(Context& ctx);  // moves a group, set or tool
void mencpy(Context& ctx);  // copies a set or tool
void menren(Context& ctx);  // renames a group, set or tool
void mendel(Context& ctx);  // deletes an empty group or set, or a tool

// Asks, then writes the menu model to menu.tab in the system directory:
// the new table goes to menu.new, the old one becomes menu.bak and menu.new
// becomes menu.tab. Any failure says so and leaves menu.tab as it was.
void save_menu(Context& ctx);

}  // namespace pictra
