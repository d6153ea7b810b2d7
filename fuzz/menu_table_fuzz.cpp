// menu.tab is a text file anyone may edit: any bytes must load into a
// model whose every label and name is a word that fits, without reading
// past what it was given; and the table the menu editor writes of that
// model must load back into a model it writes the same way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/registry.hpp"
#include "ui/menu_table.hpp"

namespace {

void tool(pictra::Context&) {}
const pictra::ToolEntry kTools[] = {{tool, "pen"}, {tool, "box"}, {tool, "_open"}, {nullptr, ""}};

void check(const pictra::ToolRecord* t) {
  for (; t != nullptr; t = t->next) {
    if (!pictra::is_menu_label(t->label()) || !pictra::is_menu_name(t->name)) __builtin_trap();
  }
}

// Loads a table into a model; false when the model filled up.
bool load(pictra::MenuModel& model, const std::uint8_t* data, std::size_t size) {
  model.capacity = 4096;
  pictra::MenuTableBuilder builder(
      model, "pen", [](std::string_view name) { return pictra::find_in_table(kTools, name); },
      [](std::string_view, const std::string*) {});
  std::size_t at = 0;
  pictra::MenuPieces pieces([&] { return at < size ? static_cast<int>(data[at++]) : -1; });
  while (auto piece = pieces.next()) {
    if (piece->size() > pictra::kMenuPiece) __builtin_trap();
    auto line = pictra::parse_menu_line(*piece);
    if (!line) continue;
    if (builder.apply(*line) == pictra::MenuTableBuilder::Step::kFull) return false;
  }
  return true;
}

std::string table_of(const pictra::MenuModel& model) {
  std::string out;
  for (const std::string& line : pictra::menu_table_lines(model)) out += line;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pictra::MenuModel model;
  const bool whole = load(model, data, size);
  for (const pictra::MenuGroup* g = model.groups; g != nullptr; g = g->next) {
    if (!pictra::is_menu_label(g->label) || !pictra::is_help_name(g->help)) __builtin_trap();
    for (const pictra::MenuSet* s = g->sets; s != nullptr; s = s->next) {
      if (!pictra::is_menu_label(s->label) || !pictra::is_help_name(s->help)) __builtin_trap();
      check(s->tools);
    }
  }
  for (const pictra::ToolRecord* strip : model.strips) check(strip);

  if (!whole) return 0;
  const std::string written = table_of(model);
  pictra::MenuModel again;
  if (!load(again, reinterpret_cast<const std::uint8_t*>(written.data()), written.size())) __builtin_trap();
  if (table_of(again) != written) __builtin_trap();
  return 0;
}
