#include "core/registry.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base_tools.hpp"
#include "core/context.hpp"
#include "core/startup.hpp"
#include "ui/messages.hpp"

namespace pictra {

ToolRegistry::ToolRegistry() { tables.push_back(kBaseTools); }

std::string_view entry_name(const ToolEntry& entry) {
  return std::string_view(entry.name, strnlen(entry.name, sizeof entry.name));
}

const ToolEntry* find_in_table(const ToolEntry* table, std::string_view name) {
  if (table == nullptr || name.size() > 7) return nullptr;
  for (const ToolEntry* e = table; e->handler != nullptr; ++e) {
    if (entry_name(*e) == name) return e;
  }
  return nullptr;
}

void register_tools(Context& ctx, const ToolEntry* table) {
  if (table == nullptr) return;
  auto& tables = ctx.get<ToolRegistry>().tables;
  // A table already there moves to the front; the others keep their order,
  // so every lookup finds what a second copy at the front would give, and
  // an opener run over and over leaves the registry as short as once.
  if (auto it = std::find(tables.begin(), tables.end(), table); it != tables.end()) {
    std::rotate(it, it + 1, tables.end());
    return;
  }
  try {
    tables.push_back(table);
  } catch (const std::bad_alloc&) {
    if (auto text = message_text(ctx, "~toolt01", false)) ctx.platform.console->write(*text);
    shutdown(ctx, 1);
  }
}

const ToolEntry* lookup_tool(Context& ctx, std::string_view name) {
  const auto& tables = ctx.get<ToolRegistry>().tables;
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
    if (const ToolEntry* e = find_in_table(*it, name)) return e;
  }
  return nullptr;
}

void no_tool(Context&) {}

ToolRecord make_tool_record(Context& ctx, const std::string& label, const std::string& name, int size,
                            std::int32_t colour) {
  ToolRecord r;
  const ToolEntry* e = lookup_tool(ctx, name);
  r.text = std::string(e ? "^l" : "^b") + label.substr(0, 9);
  r.handler = e ? e->handler : no_tool;
  r.name = name.substr(0, 7);
  r.size = static_cast<std::int16_t>(size);
  r.colour = colour;
  return r;
}

}  // namespace pictra
