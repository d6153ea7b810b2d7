/*
 * Checks how menu text becomes a model of strips, groups, sets and tools. The table-driven tests
 * use load(), which takes a string through MenuPieces, parse_menu_line and MenuTableBuilder with a
 * small registry of its own, and returns the model as text with the messages and openers met. The
 * MenuLoad tests call load_menu on a menu.tab instead, with the context's registry and message
 * table. Either way a tool's name is looked up when its line is read, so an E line has to stand
 * ahead of the tools it registers.
 */
#include "ui/menu_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/main_loop.hpp"
#include "core/registry.hpp"
#include "core/unwind.hpp"
#include "tests/fixtures/parts.hpp"
#include "ui/messages.hpp"

namespace pictra {
namespace {

using namespace std::string_literals;

// The bodies are empty because the tests look at names and addresses. A handler that is not null
// also sets an entry apart from the one that ends a table.
void handler_a(Context&) {}
void handler_b(Context&) {}

// The model as one line per record: "G label/help", " S label/help",
// "  T text name size colour", "P1" etc. for the strips.
std::string dump(const MenuModel& model) {
  std::string out;
  // text still has its colour code in front, so a dump shows ^l for a bound tool and ^b for an
  // unbound one.
  auto tools = [&out](const ToolRecord* t, const char* indent) {
    for (; t != nullptr; t = t->next) {
      out += std::string(indent) + "T " + t->text + " " + t->name + " " + std::to_string(t->size) + " " +
             std::to_string(t->colour) + "\n";
    }
  };
  for (int k = 0; k < kPermanentStrips; ++k) {
    // An empty strip leaves no line, so one that was emptied looks the same as one never filled.
    // Groups and sets are written even when they hold nothing.
    if (model.strips[static_cast<std::size_t>(k)] == nullptr) continue;
    out += "P" + std::to_string(k + 1) + "\n";
    tools(model.strips[static_cast<std::size_t>(k)], " ");
  }
  for (const MenuGroup* g = model.groups; g != nullptr; g = g->next) {
    out += "G " + g->label + "/" + g->help + "\n";
    for (const MenuSet* s = g->sets; s != nullptr; s = s->next) {
      out += " S " + s->label + "/" + s->help + "\n";
      tools(s->tools, "  ");
    }
  }
  return out;
}

// The loader over a text with a registry of a few names; "_late" is an
// opener that registers "late".
struct Loaded {
  std::string model;
  std::vector<std::string> said;
  std::string current;  // "text name" of the current tool, or empty
  // Names of the openers the builder asked to have run, in file order.
  std::vector<std::string> ran;
};

// Gives the text to the builder line by line as the start-up would, but runs no handler. capacity
// limits the records the model may hold.
Loaded load(const std::string& text, const std::string& start = "pen", std::size_t capacity = kMaxMenuRecords) {
  // "longnam" has the seven letters a name is cut to, so a line that says longname1 finds it.
  static const ToolEntry kBound[] = {{handler_a, "pen"},     {handler_a, "box"},  {handler_b, "longnam"},
                                     {handler_b, "_late"},   {nullptr, ""}};
  static const ToolEntry kLate[] = {{handler_b, "late"}, {nullptr, ""}};
  // The look-up below holds this by reference, so setting it in the middle of the text changes
  // what the following lines find.
  bool late = false;
  Loaded out;
  MenuModel model;
  model.capacity = capacity;
  MenuTableBuilder builder(
      model, start,
      [&late](std::string_view name) -> const ToolEntry* {
        if (late) {
          if (const ToolEntry* e = find_in_table(kLate, name)) return e;
        }
        return find_in_table(kBound, name);
      },
      [&out](std::string_view code, const std::string* detail) {
        // A message without a detail is kept as the bare code; an empty detail still adds the
        // space, as in "~mentb09 ".
        out.said.push_back(std::string(code) + (detail ? " " + *detail : ""));
      });
  std::size_t at = 0;
  MenuPieces pieces([&] { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; });
  while (auto piece = pieces.next()) {
    auto line = parse_menu_line(*piece);
    if (!line) continue;
    const auto step = builder.apply(*line);
    // The builder has already reported the full model; the rest of the text is not read.
    if (step == MenuTableBuilder::Step::kFull) break;
    // The builder does not run the opener itself but hands it out through to_run(). Setting late
    // here has the effect of an opener that registers a table.
    if (step == MenuTableBuilder::Step::kRun) {
      out.ran.push_back(std::string(entry_name(*builder.to_run())));
      if (entry_name(*builder.to_run()) == "_late") late = true;
    }
  }
  out.model = dump(model);
  // Stays empty when no bound line had the start-up tool's name.
  if (ToolRecord* t = builder.current()) out.current = t->text + " " + t->name;
  return out;
}

using Said = std::vector<std::string>;

TEST(MenuTable, TheLoaderReadsEachKindOfLine) {
  std::string pad79 = "tool Pad pen";  // a piece of its own
  // Twelve characters and 67 blanks make a full piece of 79. The next line can then follow without
  // a line break and still be read as a line of its own.
  pad79.resize(79, ' ');
  std::string comment = "# a comment whose 80th character starts a line: ";
  // Filled up to 79 in the same way, so the tool line put behind the comment is not swallowed by
  // it.
  comment.resize(79, '-');
  struct Case {
    const char* what;
    std::string text;
    std::string model;
    Said said;
  };
  // Each row gives the text, the expected dump and the expected messages. In the number row 70000
  // does not fit 16 bits and wraps to 70000 - 65536 = 4464, and -70000 to -4464; a word that is no
  // number gives -1. The row with a NUL needs the s suffix, since a plain literal would end at the
  // NUL.
  const Case cases[] = {
      {"a tool line without numbers has size and colour -1", "group G g\nset S s\ntool Box box\n",
       "G G/g\n S S/s\n  T ^lBox box -1 -1\n", {}},
      {"numbers are 16-bit words, the colour widened with its sign",
       "group G\nset S\ntool A box 12 -5\ntool B box -32768 32767\ntool C box 70000 -70000\ntool D box 7 x\n"
       "tool E box y 9\n",
       "G G/\n S S/\n  T ^lA box 12 -5\n  T ^lB box -32768 32767\n  T ^lC box 4464 -4464\n  T ^lD box 7 -1\n"
       "  T ^lE box -1 -1\n",
       {}},
      {"an 11-letter tool label is said and cut to 9", "group G\nset S\ntool Abcdefghijk box\n",
       "G G/\n S S/\n  T ^lAbcdefghi box -1 -1\n", {"~mentb07 Abcdefghijk"}},
      {"long group and set labels and long names are said and cut",
       "group Paintbrush1 helpname\nset Pencils123 pencilset\ntool Long longname1\n",
       "G Paintbrus/helpnam\n S Pencils12/pencils\n  T ^lLong longnam -1 -1\n",
       {"~mentb03 Paintbrush1", "~mentb04 helpname", "~mentb05 Pencils123", "~mentb04 pencilset",
        "~mentb04 longname1"}},
      {"an unknown name is shown in the error colour", "group G\nset S\ntool Nope nosuch 3 4\n",
       "G G/\n S S/\n  T ^bNope nosuch 3 4\n", {"~mentb08 nosuch"}},
      {"perm 5 is refused and the tools go on to the previous tail",
       "group G\nset S\ntool A pen\nperm 5\ntool B box\n", "G G/\n S S/\n  T ^lA pen -1 -1\n  T ^lB box -1 -1\n",
       {"~mentb06"}},
      {"a perm line without a number is refused", "perm\nperm x\nperm 4\ntool A box\n", "P4\n T ^lA box -1 -1\n",
       {"~mentb06", "~mentb06"}},
      {"a second perm line for strip 2 empties it again",
       "perm 2\ntool A pen\ntool B box\nperm 2\ntool C box\nperm 1\ntool D box\n",
       "P1\n T ^lD box -1 -1\nP2\n T ^lC box -1 -1\n", {}},
      {"only the strip number's first character is read", "perm 3rd\ntool A box\n", "P3\n T ^lA box -1 -1\n", {}},
      {"an execute line after the tools it serves leaves them unbound",
       "group G\nset S\ntool Early late\nexec _late\ntool Later late\n",
       "G G/\n S S/\n  T ^bEarly late -1 -1\n  T ^lLater late -1 -1\n", {"~mentb08 late"}},
      {"an execute line for a name not registered is said", "E nosuch\nE\n", "", {"~mentb09 nosuch", "~mentb09 "}},
      {"80-character lines are read in pieces of 79",
       "perm 1\n" + pad79 + "tool Cut box\n" + comment + "tool Hidden box\n",
       "P1\n T ^lPad pen -1 -1\n T ^lCut box -1 -1\n T ^lHidden box -1 -1\n", {}},
      {"DOS line breaks, tabs, any case and longer keywords",
       "PERM\t1\r\n\tTool\tA\tbox\t1\t2\r\nGroup G\r\nsets S\r\ntOOL B pen\r\n",
       "P1\n T ^lA box 1 2\nG G/\n S S/\n  T ^lB pen -1 -1\n", {}},
      {"other keywords, blank lines and a NUL are passed over",
       "# note\n\n   \n; tool X box\nX tool\nperm 1\ntool A box\ntool B\0box\n"s,
       "P1\n T ^lA box -1 -1\n", {}},
      {"a Ctrl-Z ends the file", "perm 1\ntool A box\n\x1Atool B box\n", "P1\n T ^lA box -1 -1\n", {}},
      {"tools before any set or perm, and sets before any group, have no place",
       "tool A box\nset S\ngroup G\ntool B box\nset T\ntool C box\n", "G G/\n S T/\n  T ^lC box -1 -1\n", {}},
      {"a group line goes on filling the previous set until a set line",
       "group G\nset S\ngroup H\ntool A box\n", "G G/\n S S/\n  T ^lA box -1 -1\nG H/\n", {}},
      {"lines without their label or function name are left out",
       "group\ngroup G\nset\nset S\ntool\ntool A\ntool B box\n", "G G/\n S S/\n  T ^lB box -1 -1\n", {}},
  };
  for (const Case& c : cases) {
    const Loaded got = load(c.text);
    EXPECT_EQ(got.model, c.model) << c.what;
    EXPECT_EQ(got.said, c.said) << c.what;
  }
}

TEST(MenuTable, TheLastBoundLineOfTheStartUpToolBecomesCurrent) {
  struct Case {
    const char* what;
    std::string text;
    std::string start;
    std::string current;
  };
  // In the third row the E line comes after its tool, so that tool is unbound and cannot become
  // current. In the fourth, longname1 is cut to longnam before it is compared with the start name.
  const Case cases[] = {
      {"the last of two", "perm 1\ntool First pen\ngroup G\nset S\ntool Second pen\n", "pen", "^lSecond pen"},
      {"a name beginning dum stands for the pen", "perm 1\ntool P pen\n", "dummy", "^lP pen"},
      {"an unbound line never", "perm 1\ntool P late\nE _late\n", "late", ""},
      {"the name is compared after it is cut", "perm 1\ntool P longname1\n", "longnam", "^lP longnam"},
      {"no line with the name", "perm 1\ntool B box\n", "pen", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(load(c.text, c.start).current, c.current) << c.what;
}

TEST(MenuTable, AFullModelSaysSoAndKeepsWhatWasRead) {
  // Strip tool A, group G and set S use up the three records. Tool B is the fourth and brings
  // ~mentb02, so tool C and the E line are never reached.
  const Loaded got = load("perm 1\ntool A box\ngroup G\nset S\ntool B box\ntool C box\nE _late\n", "pen", 3);
  EXPECT_EQ(got.model, "P1\n T ^lA box -1 -1\nG G/\n S S/\n");
  EXPECT_EQ(got.said, Said{"~mentb02"});
  EXPECT_TRUE(got.ran.empty());  // reading stopped at the full model
}

TEST(MenuTable, EveryLabelTheLoaderKeepsIsAWordThatFits) {
  // Whatever the bytes, labels are words of 1-9 characters and names
  // words of 1-7 (help names 0-7): a written line reads back the same.
  std::string text = "group \x01\x02\x03 \xff\xfe\ngroup ^b^^x\nset a\0b\nset s\x7f help\ttail\n"s;
  // Both words are far too long and are cut, to 9 and 7 characters.
  text += "tool " + std::string(40, 'L') + " " + std::string(30, 'n') + "\n";
  text += "perm 1\ntool \x80 \x81\n";
  MenuModel model;
  // Nothing is ever found, so both tools stay unbound, but the model keeps them all the same.
  MenuTableBuilder builder(model, "pen", [](std::string_view) { return nullptr; },
                           [](std::string_view, const std::string*) {});
  std::size_t at = 0;
  // The text holds a byte 0xFF, which must arrive as 255 and not as the -1 that ends the input.
  MenuPieces pieces([&] { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; });
  while (auto piece = pieces.next()) {
    if (auto line = parse_menu_line(*piece)) builder.apply(*line);
  }
  int tools = 0;
  auto check_tools = [&](const ToolRecord* t) {
    for (; t != nullptr; t = t->next, ++tools) {
      EXPECT_TRUE(is_menu_label(t->label())) << t->label();
      EXPECT_TRUE(is_menu_name(t->name)) << t->name;
    }
  };
  int groups = 0;
  for (const MenuGroup* g = model.groups; g != nullptr; g = g->next, ++groups) {
    EXPECT_TRUE(is_menu_label(g->label)) << g->label;
    // The second group line has no help name, so an empty one has to pass here.
    EXPECT_TRUE(is_help_name(g->help)) << g->help;
    for (const MenuSet* s = g->sets; s != nullptr; s = s->next) {
      EXPECT_TRUE(is_menu_label(s->label)) << s->label;
      EXPECT_TRUE(is_help_name(s->help)) << s->help;
      check_tools(s->tools);
    }
  }
  for (const ToolRecord* strip : model.strips) check_tools(strip);
  // The counts show that the loops above did meet records and did not pass over an empty model.
  EXPECT_EQ(groups, 2);
  EXPECT_EQ(tools, 2);
}

TEST(MenuTable, LabelsAndNamesAreSingleWordsThatFit) {
  struct Case {
    std::string s;
    bool label, name, help;
  };
  // The lengths sit on the limits: 8 letters are too many for a name but fit a label, 9 still fit,
  // 10 do not. An empty string passes only as a help name. A caret counts as an ordinary
  // character.
  const Case cases[] = {
      {"", false, false, true},          {"Pen", true, true, true},
      {"Abcdefgh", true, false, false},  {"Abcdefghi", true, false, false},
      {"Abcdefghij", false, false, false}, {"two words", false, false, false},
      {"tab\tx", false, false, false},   {std::string("nul\0x", 5), false, false, false},
      {"^b^^", true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_menu_label(c.s), c.label) << c.s;
    EXPECT_EQ(is_menu_name(c.s), c.name) << c.s;
    EXPECT_EQ(is_help_name(c.s), c.help) << c.s;
  }
}

// The file as the start-up reads it.
class MenuLoad : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    // Short texts of its own, so that the console can be compared to the letter.
    h.write_sys_file("prtstrng.err", testing::index_file({{"mentb01", "M01 no menu"},
                                                          {"mentb07", "M07 long label:"},
                                                          {"mentb08", "M08 no tool:"}}));
    ASSERT_TRUE(build_message_table(*ctx));
  }
};

// Declared ahead because the table below names it before its body, which needs kOpened, can
// follow.
void registers(Context& ctx);
const ToolEntry kLoadTools[] = {{registers, "_load"}, {nullptr, ""}};
const ToolEntry kOpened[] = {{handler_a, "opened"}, {nullptr, ""}};
void registers(Context& ctx) { register_tools(ctx, kOpened); }

TEST_F(MenuLoad, ExecuteLinesRunTheOpenerWhileTheFileIsRead) {
  // The opener must be known before the load, as the E line looks it up in the registry.
  register_tools(*ctx, kLoadTools);
  h.write_sys_file("menu.tab", "perm 1\r\ntool Before opened\r\nE _load\r\ntool After opened\r\ntool Overlong12 opened\r\n");
  ToolRecord* current = load_menu(*ctx, "opened");
  ToolRecord* strip = ctx->get<MenuModel>().strips[0];
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->text, "^bBefore");
  ASSERT_NE(strip->next, nullptr);
  EXPECT_EQ(strip->next->text, "^lAfter");
  EXPECT_EQ(strip->next->handler, &handler_a);
  // The third record is the last bound line for "opened", and its cut label does not keep it from
  // becoming current.
  EXPECT_EQ(current, strip->next->next);
  // The unbound tool stands first in the file but is named last: load_menu says a long label as it
  // meets it and keeps the unbound names for one line at the end.
  EXPECT_EQ(console(), "M07 long label: Overlong12\nM08 no tool: opened\n");
}

TEST_F(MenuLoad, AMissingMenuTableEndsTheStartWithCodeOne) {
  h.remove_sys_file("menu.tab");
  try {
    load_menu(*ctx, "pen");
    // Reached only if load_menu returns; the missing file has to end in a ProgramExit.
    ADD_FAILURE() << "the load went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_EQ(console(), "\nM01 no menu\n");
}

}  // namespace
}  // namespace pictra
