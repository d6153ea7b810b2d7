// The tool registry: the registered tool tables, searched newest first, so
// a table registered later shadows same-named entries of earlier ones. At
// the start of a run it holds the base table alone; tables are only ever
// added or moved to the head.
#pragma once

#include <string_view>
#include <vector>

#include "core/tool.hpp"

namespace pictra {

struct ToolRegistry {
  ToolRegistry();
  std::vector<const ToolEntry*> tables;  // oldest first
};

// Puts a table at the head of the registry. A table registered again moves
// to the head instead of being added twice.
void register_tools(Context& ctx, const ToolEntry* table);

// The first entry of the newest table whose name equals `name` exactly
// (case matters), or null.
const ToolEntry* lookup_tool(Context& ctx, std::string_view name);

// The first entry of one table with that name, or null.
const ToolEntry* find_in_table(const ToolEntry* table, std::string_view name);

// An entry's name as a string (names fill at most 7 of their 8 bytes).
std::string_view entry_name(const ToolEntry& entry);

}  // namespace pictra
