/*
 * Turns the text of menu.tab into the linked groups, sets, strips and tools of the menu model, and
 * turns a model back into such text. Loading draws bytes through MenuPieces, parses each piece
 * into a MenuLine and hands it to MenuTableBuilder, which appends records through tail pointers.
 * Those tails are the only link between lines, so order matters: a set needs an earlier group, and
 * a tool an earlier set or strip. Execute lines go back to the load loop, which runs them before
 * it reads on.
 */
#include "ui/menu_table.hpp"

#include "core/context.hpp"
#include "core/registry.hpp"
#include "core/startup.hpp"
#include "ui/messages.hpp"

namespace pictra {

namespace {

constexpr int kCtrlZ = 0x1A;  // the end of a DOS text file

// Depends on neither the locale nor the sign of char, so a byte above 0x7F is part of a word.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads the fields as a "%s %s %s %d %d" scan does: each name is a run of
// non-blanks after blanks; the first field that cannot be read ends the
// scan, and a NUL ends the text.
class FieldScanner {
 public:
  explicit FieldScanner(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

  std::optional<std::string> word() {
    skip_blanks();
    const std::size_t start = at_;
    while (at_ < text_.size() && !is_blank(text_[at_])) ++at_;
    if (at_ == start) return std::nullopt;
    return std::string(text_.substr(start, at_ - start));
  }

  // A decimal number, kept to its low 16 bits as a 16-bit word would be.
  std::optional<std::int16_t> number() {
    skip_blanks();
    // Works on a copy of the position, so a field without digits leaves at_ before its sign; only
    // the blanks are used up.
    std::size_t p = at_;
    bool negative = false;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
    std::uint32_t value = 0;
    const std::size_t digits = p;
    while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') {
      // Masking at each digit keeps the sum far inside 32 bits however long the number is, and
      // still gives the right low 16 bits: 70000 becomes 4464.
      value = (value * 10 + static_cast<std::uint32_t>(text_[p] - '0')) & 0xFFFF;
      ++p;
    }
    if (p == digits) return std::nullopt;
    at_ = p;
    // Two's complement in 16 bits: "-1" becomes 0xFFFF and is returned as -1, and the mask brings
    // "-0" back to 0. Without a sign, 40000 comes out as -25536.
    if (negative) value = (0x10000 - value) & 0xFFFF;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

int MenuPieces::take() {
  // The value -2 means nothing is held, as -1 already stands for the end. Once the end is held,
  // get_ is not called again.
  int c = ahead_ != -2 ? ahead_ : get_();
  ahead_ = -2;
  if (c == kCtrlZ) c = -1;
  if (c < 0) {
    ahead_ = -1;  // the end stays the end
    return -1;
  }
  if (c == '\r') {
    const int after = get_();
    if (after == '\n') return '\n';
    // A carriage return without a line break is passed on as itself, and the byte after it waits
    // for the next call. That byte gets the full treatment then, so a Ctrl-Z or a second carriage
    // return here still works.
    ahead_ = after;
  }
  return c;
}

std::optional<std::string> MenuPieces::next() {
  std::string piece;
  // A line of 100 characters and its break gives one piece of 79 and one of 22, the break
  // included. A last line without a break is still returned; only a read that yields no byte at
  // all gives nothing.
  while (piece.size() < kMenuPiece) {
    const int c = take();
    if (c < 0) break;
    piece += static_cast<char>(c);
    if (c == '\n') break;
  }
  if (piece.empty()) return std::nullopt;
  return piece;
}

std::optional<MenuLine> parse_menu_line(std::string_view piece) {
  FieldScanner scan(piece);
  auto keyword = scan.word();
  if (!keyword) return std::nullopt;
  MenuLine line;
  char k = (*keyword)[0];
  if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
  line.keyword = k;
  auto first = scan.word();
  // Each early return leaves the remaining fields at their defaults: "T Pen" has an empty second
  // name and both numbers -1, and "T Pen pen 3 x" has 3 and -1.
  if (!first) return line;
  line.first = *first;
  auto second = scan.word();
  if (!second) return line;
  line.second = *second;
  auto n1 = scan.number();
  if (!n1) return line;
  line.first_number = *n1;
  if (auto n2 = scan.number()) line.second_number = *n2;
  return line;
}

std::vector<std::string> execute_pieces(MenuPieces& pieces) {
  std::vector<std::string> out;
  while (auto piece = pieces.next()) {
    auto line = parse_menu_line(*piece);
    if (!line || line->keyword != 'E') continue;
    // The text is kept as read, not rebuilt from its fields. A full piece of 79 characters grows
    // to 80 with the break; on reading again the break becomes a piece of its own, which holds no
    // keyword and is passed over.
    std::string kept = *piece;
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
    out.push_back(kept + "\n");
  }
  return out;
}

std::string menu_tool_line(const ToolRecord& tool) {
  // Matches what FieldScanner::number gives on reading: a colour of 65535 is written as -1.
  const auto colour = static_cast<std::int16_t>(static_cast<std::uint16_t>(tool.colour & 0xFFFF));
  return "\t\ttool\t" + tool.label() + "\t" + tool.name + "\t" + std::to_string(tool.size) + "\t" +
         std::to_string(colour) + "\n";
}

std::vector<std::string> menu_table_lines(const MenuModel& model) {
  std::vector<std::string> out;
  for (int k = 1; k <= kPermanentStrips; ++k) {
    // Written for an empty strip too, since reading this line is what empties the strip in the
    // model.
    out.push_back("\tperm\t" + std::to_string(k) + "\n");
    for (const ToolRecord* t = model.strips[static_cast<std::size_t>(k - 1)]; t != nullptr; t = t->next) {
      out.push_back(menu_tool_line(*t));
    }
  }
  for (const MenuGroup* g = model.groups; g != nullptr; g = g->next) {
    out.push_back("group\t" + g->label + "\t" + g->help + "\n");
    for (const MenuSet* s = g->sets; s != nullptr; s = s->next) {
      out.push_back("\tset\t" + s->label + "\t" + s->help + "\n");
      for (const ToolRecord* t = s->tools; t != nullptr; t = t->next) out.push_back(menu_tool_line(*t));
    }
  }
  return out;
}

std::string menu_start_tool(std::string_view start_tool) {
  // Only the first three characters are compared, and a shorter name is simply unequal, so "dummy"
  // gives "pen" and "du" stays "du".
  if (start_tool.substr(0, 3) == "dum") return "pen";
  return std::string(start_tool);
}

// The builder keeps a reference to the model and pointers into it, so the model must outlive it.
// Only the group tail is set here; the set and tool tails stay null until a line opens a place for
// them.
MenuTableBuilder::MenuTableBuilder(MenuModel& model, std::string_view start_tool, Lookup lookup, Say say)
    : model_(model),
      start_tool_(menu_start_tool(start_tool)),
      lookup_(std::move(lookup)),
      say_(std::move(say)),
      group_tail_(list_end(&model.groups)) {}

std::string MenuTableBuilder::cut(const std::string& name, std::size_t longest, std::string_view code) {
  if (name.size() <= longest) return name;
  // Reported before the cut, so the message names the whole name.
  say_(code, &name);
  return name.substr(0, longest);
}

MenuTableBuilder::Step MenuTableBuilder::apply(const MenuLine& line) {
  // Cleared for each line, so to_run() holds a tool only between a kRun step and the next call.
  to_run_ = nullptr;
  switch (line.keyword) {
    case 'G':
      return group_line(line);
    case 'S':
      return set_line(line);
    case 'T':
      return tool_line(line);
    case 'P':
      perm_line(line);
      return Step::kNext;
    case 'E':
      return execute_line(line);
    default:
      return Step::kNext;
  }
}

// A group, set or tool line without its label (or a tool line without its
// function name) is left out: the entry could be neither shown nor written
// back as it was read.
MenuTableBuilder::Step MenuTableBuilder::group_line(const MenuLine& line) {
  if (line.first.empty()) return Step::kNext;
  MenuGroup* g = model_.new_group();
  if (g == nullptr) {
    say_("~mentb02", nullptr);
    return Step::kFull;
  }
  g->label = cut(line.first, kMaxMenuLabel, "~mentb03");
  g->help = cut(line.second, kMaxMenuName, "~mentb04");
  *group_tail_ = g;
  group_tail_ = &g->next;
  // Sets now go to this group. The tool tail is left alone, so a tool line ahead of the group's
  // first set still joins the latest set or strip.
  set_tail_ = &g->sets;
  return Step::kNext;
}

MenuTableBuilder::Step MenuTableBuilder::set_line(const MenuLine& line) {
  if (set_tail_ == nullptr || line.first.empty()) return Step::kNext;
  MenuSet* s = model_.new_set();
  if (s == nullptr) {
    say_("~mentb02", nullptr);
    return Step::kFull;
  }
  s->label = cut(line.first, kMaxMenuLabel, "~mentb05");
  s->help = cut(line.second, kMaxMenuName, "~mentb04");
  *set_tail_ = s;
  set_tail_ = &s->next;
  tool_tail_ = &s->tools;
  return Step::kNext;
}

MenuTableBuilder::Step MenuTableBuilder::tool_line(const MenuLine& line) {
  if (tool_tail_ == nullptr || line.first.empty() || line.second.empty()) return Step::kNext;
  ToolRecord* t = model_.new_tool();
  if (t == nullptr) {
    say_("~mentb02", nullptr);
    return Step::kFull;
  }
  const std::string label = cut(line.first, kMaxMenuLabel, "~mentb07");
  t->name = cut(line.second, kMaxMenuName, "~mentb04");
  // The lookup uses the name after cutting, the same one the record keeps and the writer puts out.
  if (const ToolEntry* e = lookup_(t->name)) {
    t->text = "^l" + label;
    t->handler = e->handler;
    // A later match replaces an earlier one, so the last such tool line wins.
    if (t->name == start_tool_) current_ = t;
  } else {
    say_("~mentb08", &t->name);
    // An unknown tool keeps its place in the menu, bound to no_tool and marked with the escape
    // that write_text shows in the bad colour.
    t->text = "^b" + label;
    t->handler = no_tool;
  }
  t->size = line.first_number;
  t->colour = line.second_number;
  *tool_tail_ = t;
  tool_tail_ = &t->next;
  return Step::kNext;
}

void MenuTableBuilder::perm_line(const MenuLine& line) {
  // Only the first character counts, so "12" means strip 1; a missing field becomes NUL and fails
  // the range test.
  const char k = line.first.empty() ? '\0' : line.first[0];
  if (k < '1' || k > '4') {
    say_("~mentb06", nullptr);
    return;
  }
  // A reference to the slot in the model, not a local copy, because tool_tail_ keeps its address
  // after the return.
  ToolRecord*& strip = model_.strips[static_cast<std::size_t>(k - '1')];
  strip = nullptr;
  tool_tail_ = &strip;
}

MenuTableBuilder::Step MenuTableBuilder::execute_line(const MenuLine& line) {
  if (const ToolEntry* e = lookup_(line.first)) {
    to_run_ = e;
    return Step::kRun;
  }
  say_("~mentb09", &line.first);
  return Step::kNext;
}

ToolRecord* load_menu(Context& ctx, const std::string& start_tool) {
  platform::File file = ctx.platform.dos.open(system_file(ctx, "menu.tab"), platform::OpenMode::kRead);
  if (!file) {
    ctx.platform.console->write("\n");
    startup_failure(ctx, "~mentb01");
  }
  // The tools the program does not have are named together on one line
  // at the end, not one line each.
  std::string missing;
  auto say = [&ctx, &missing](std::string_view code, const std::string* detail) {
    if (code == "~mentb08" && detail != nullptr) {
      missing += " " + *detail;
      return;
    }
    // With a detail the line break is stripped, so that the name follows on the same line.
    if (auto text = message_text(ctx, code, detail != nullptr)) ctx.platform.console->write(*text);
    if (detail != nullptr) ctx.platform.console->write(" " + *detail + "\n");
  };
  auto lookup = [&ctx](std::string_view name) { return lookup_tool(ctx, name); };
  MenuTableBuilder builder(ctx.get<MenuModel>(), start_tool, lookup, say);
  MenuPieces pieces([&file] { return file.getc(); });
  while (auto piece = pieces.next()) {
    auto line = parse_menu_line(*piece);
    if (!line) continue;
    const MenuTableBuilder::Step step = builder.apply(*line);
    // What was built so far stays in the model, and the missing tools are still reported below.
    if (step == MenuTableBuilder::Step::kFull) break;
    // The tool runs while the model holds only the lines before this one.
    if (step == MenuTableBuilder::Step::kRun) builder.to_run()->handler(ctx);
  }
  if (!missing.empty()) {
    if (auto text = message_text(ctx, "~mentb08", true)) ctx.platform.console->write(*text);
    ctx.platform.console->write(missing + "\n");
  }
  return builder.current();
}

}  // namespace pictra
