// menu.tab as the menu editor writes it: whatever a table held, the table
// written from its model must read back into the same model, and writing
// that model again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/registry.hpp"
#include "ui/menu_table.hpp"

namespace {

void tool(pictra::Context&) {}
const pictra::ToolEntry kTools[] = {{tool, "pen"}, {tool, "box"}, {tool, "_open"}, {nullptr, ""}};

// Passed by value, so each reader starts from its own `at` of 0 and one buffer can be read twice.
// Bytes are unsigned, so 0xFF comes out as 255 and cannot be taken for the -1 that marks the end.
struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  int get() { return at < size ? static_cast<int>(data[at++]) : -1; }
};

// Lines that do not parse are skipped. A full model ends the read but keeps what it already holds,
// and the checks still run on that part.
void read_into(pictra::MenuModel& model, Source source) {
  pictra::MenuTableBuilder builder(
      model, "pen", [](std::string_view name) { return pictra::find_in_table(kTools, name); },
      [](std::string_view, const std::string*) {});
  pictra::MenuPieces pieces([&] { return source.get(); });
  while (auto piece = pieces.next()) {
    auto line = pictra::parse_menu_line(*piece);
    if (!line) continue;
    if (builder.apply(*line) == pictra::MenuTableBuilder::Step::kFull) break;
  }
}

// The execute lines come from the old text and not from the model, so the old source is needed as
// well; they go ahead of the table lines.
std::string write(const pictra::MenuModel& model, Source old) {
  pictra::MenuPieces pieces([&] { return old.get(); });
  std::string out;
  for (const std::string& line : pictra::execute_pieces(pieces)) out += line;
  for (const std::string& line : pictra::menu_table_lines(model)) out += line;
  return out;
}

void add_tools(std::string& out, const pictra::ToolRecord* t) {
  for (; t != nullptr; t = t->next) {
    // Handlers are reduced to - for no_tool and + for the rest.
    out += t->text + '\x01' + t->name + '\x01' + std::to_string(t->size) + '\x01' + std::to_string(t->colour) +
           (t->handler == pictra::no_tool ? "-" : "+") + '\n';
  }
}

// Flattens a model to text in list order, so that two models can be compared by content although
// their records lie at different addresses.
std::string describe(const pictra::MenuModel& model) {
  std::string out;
  for (const pictra::ToolRecord* strip : model.strips) {
    out += "P\n";
    add_tools(out, strip);
  }
  for (const pictra::MenuGroup* g = model.groups; g != nullptr; g = g->next) {
    out += "G" + g->label + '\x01' + g->help + '\n';
    for (const pictra::MenuSet* s = g->sets; s != nullptr; s = s->next) {
      out += "S" + s->label + '\x01' + s->help + '\n';
      add_tools(out, s->tools);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pictra::MenuModel first;
  first.capacity = 4096;
  read_into(first, Source{data, size});
  const std::string written = write(first, Source{data, size});

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(written.data());
  pictra::MenuModel second;
  second.capacity = 4096;
  read_into(second, Source{bytes, written.size()});
  if (describe(second) != describe(first)) __builtin_trap();
  // The old text is now the written table itself, so its execute lines must also survive the
  // round.
  if (write(second, Source{bytes, written.size()}) != written) __builtin_trap();
  return 0;
}
