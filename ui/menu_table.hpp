// The menu table menu.tab: a plain text file of one entry per line that
// the start-up reads into the menu model.
//
//   keyword  first name  second name  first number  second number
//   G...     label       help name                        a group
//   S...     label       help name                        a set of the latest group
//   T...     label       function    size   colour        a tool of the latest set or strip
//   P...     "1"-"4"                                      empties a strip; tools follow
//   E...     registry name                                runs that tool now (a group opener)
//
// Only the keyword's first letter counts, in either case; any other line
// is ignored. A line is read in pieces of at most 79 characters (its line
// break counted), each piece taken as a line of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool.hpp"
#include "ui/menu_model.hpp"

namespace pictra {

class Context;

constexpr std::size_t kMenuPiece = 79;

// Cuts a byte stream into the pieces the reader takes as lines. `get`
// gives the next byte, or -1 at the end. A carriage return before a line
// break is dropped, as a DOS text file is read.
class MenuPieces {
 public:
  explicit MenuPieces(std::function<int()> get) : get_(std::move(get)) {}
  std::optional<std::string> next();

 private:
  int take();
  std::function<int()> get_;
  int ahead_ = -2;  // a byte read ahead; -2 none
};

// The fields of one piece. Names a line does not give are empty; numbers
// it does not give are -1. Numbers are 16-bit words, as the table holds
// them: longer ones keep their low 16 bits.
struct MenuLine {
  char keyword = 0;  // the first character of the keyword, in upper case
  std::string first;
  std::string second;
  std::int16_t first_number = -1;
  std::int16_t second_number = -1;
};

// Nothing when the piece holds no keyword.
std::optional<MenuLine> parse_menu_line(std::string_view piece);

// Builds the model from the lines in order. Tool names are bound through
// `lookup`; what the table's author should hear goes to `say` (a message
// code, and the name or label it is about, if any).
class MenuTableBuilder {
 public:
  using Lookup = std::function<const ToolEntry*(std::string_view name)>;
  using Say = std::function<void(std::string_view code, const std::string* detail)>;

  MenuTableBuilder(MenuModel& model, std::string_view start_tool, Lookup lookup, Say say);

  enum class Step {
    kNext,  // go on with the next line
    kRun,   // an execute line: run `to_run` now, then go on
    kFull,  // no record could be made: stop reading
  };
  Step apply(const MenuLine& line);

  // What the last execute line asks to run.
  const ToolEntry* to_run() const { return to_run_; }
  // The last tool line bound to the start-up tool's name.
  ToolRecord* current() const { return current_; }

 private:
  Step group_line(const MenuLine& line);
  Step set_line(const MenuLine& line);
  Step tool_line(const MenuLine& line);
  void perm_line(const MenuLine& line);
  Step execute_line(const MenuLine& line);
  std::string cut(const std::string& name, std::size_t longest, std::string_view code);

  MenuModel& model_;
  std::string start_tool_;
  Lookup lookup_;
  Say say_;
  MenuGroup** group_tail_;
  MenuSet** set_tail_ = nullptr;
  ToolRecord** tool_tail_ = nullptr;
  const ToolEntry* to_run_ = nullptr;
  ToolRecord* current_ = nullptr;
};

// ---- The writer ----
//
// menu.tab as the menu editor saves it, line by line:
//   the execute lines of the table it replaces, in their order
//   "\tperm\t%d\n" for strips 1 to 4, each followed by its tool lines
//   "group\t%s\t%s\n" (label, help name) for each group, and for each of
//   its sets "\tset\t%s\t%s\n" followed by the set's tool lines
//   "\t\ttool\t%s\t%s\t%d\t%d\n": label, function name, size, and the
//   colour as a 16-bit signed number (its low 16 bits)
// Read back, it gives the same model, the openers running first.

// The pieces of a table that the reader takes as execute lines, each cut
// after its last character that is not a line break or carriage return
// and ended with one line break, so that reading them again gives the
// same pieces.
std::vector<std::string> execute_pieces(MenuPieces& pieces);

std::string menu_tool_line(const ToolRecord& tool);

// Everything after the execute lines.
std::vector<std::string> menu_table_lines(const MenuModel& model);

// The start-up tool's name as the menu knows it: a name beginning "dum"
// stands for "pen".
std::string menu_start_tool(std::string_view start_tool);

// Reads menu.tab of the system directory into the run's menu model and
// gives the tool that becomes current: the last tool line bound to the
// start-up tool's name, or null. A missing file prints "~mentb01" and ends
// the program with exit code 1.
ToolRecord* load_menu(Context& ctx, const std::string& start_tool);

}  // namespace pictra
