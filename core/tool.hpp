// Tools are plain functions found by name. A tool table is static data: an
// array of (handler, name) entries ending at the first entry whose handler
// is null. Names have at most 7 characters and are compared exactly.
#pragma once

#include <cstdint>
#include <string>

namespace pictra {

class Context;

using ToolFn = void (*)(Context& ctx);

struct ToolEntry {
  ToolFn handler;
  char name[8];
};

// The handler of a menu entry whose name is not in the registry.
void no_tool(Context& ctx);

// One menu entry. The display text is "^", the state letter and the label
// (at most 9 characters), so writing it with the colour escapes shows the
// label in the colour of its state:
//   l  bound, idle      normal colour
//   h  bound, running   highlighted
//   b  unbound          error colour (its handler does nothing)
struct ToolRecord {
  ToolRecord* next = nullptr;  // next entry of the same set or strip
  std::string text = "^l";
  std::int16_t size = -1;     // -1: the tool uses the current size
  std::int32_t colour = -1;   // -1: the tool uses the current colour
  ToolFn handler = no_tool;
  std::string name;  // the registry name (at most 7 characters)

  char letter() const { return text.size() >= 2 ? text[1] : 'l'; }
  void set_letter(char c) {
    if (text.size() < 2) text = "^l";
    text[1] = c;
  }
  std::string label() const { return text.size() > 2 ? text.substr(2) : std::string(); }
};

// A record for a name: bound to the registry's handler ("^l" + label) or
// unbound ("^b" + label, no-op handler) when the name is not registered.
ToolRecord make_tool_record(Context& ctx, const std::string& label, const std::string& name,
                            int size = -1, std::int32_t colour = -1);

}  // namespace pictra
