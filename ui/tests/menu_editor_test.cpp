// The menu editor: its edits of the model, the writer of menu.tab, the
// tools against the real prompt texts, and a session through the whole
// program that a fresh run reads back.
#include "ui/menu_editor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/startup.hpp"
#include "tests/fixtures/message_files.hpp"
#include "tests/fixtures/typed_keys.hpp"
#include "tests/harness/harness.hpp"
#include "ui/menu_display.hpp"
#include "ui/menu_table.hpp"
#include "ui/messages.hpp"
#include "ui/prompt_box.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

void handler_a(Context&) {}
void handler_b(Context&) {}
const ToolEntry kNames[] = {{handler_a, "pen"}, {handler_b, "box"}, {handler_a, "_open"}, {nullptr, ""}};

// Reads a table's text into the model, binding the names above.
void read_table(MenuModel& model, const std::string& text) {
  MenuTableBuilder builder(
      model, "pen", [](std::string_view name) { return find_in_table(kNames, name); },
      [](std::string_view, const std::string*) {});
  std::size_t at = 0;
  MenuPieces pieces([&] { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; });
  while (auto piece = pieces.next()) {
    if (auto line = parse_menu_line(*piece)) {
      if (builder.apply(*line) == MenuTableBuilder::Step::kFull) break;
    }
  }
}

// What the editor's save writes for a model that was read from `old`.
std::string written(const MenuModel& model, const std::string& old) {
  std::size_t at = 0;
  MenuPieces pieces([&] { return at < old.size() ? static_cast<unsigned char>(old[at++]) : -1; });
  std::string out;
  for (const std::string& line : execute_pieces(pieces)) out += line;
  for (const std::string& line : menu_table_lines(model)) out += line;
  return out;
}

// The model one record a line; "+" marks a tool bound to a handler.
std::string dump(const MenuModel& model) {
  std::string out;
  auto tools = [&out](const ToolRecord* t, const char* indent) {
    for (; t != nullptr; t = t->next) {
      out += std::string(indent) + t->text + " " + t->name + " " + std::to_string(t->size) + " " +
             std::to_string(t->colour) + (t->handler != no_tool ? " +" : "") + "\n";
    }
  };
  for (int k = 0; k < kPermanentStrips; ++k) {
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

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- The writer ----

TEST(MenuWriter, WritesExecuteLinesFirstThenStripsThenGroups) {
  const std::string old =
      "# a comment is lost\n"
      "perm 2\ntool Pen pen 3 -2\n"
      "execute _open and a note\r\n"
      "group G1 h1\nset S1\ntool Box box\ntool Gone gone 1 2\n"
      "group G2\n"
      "e\t_late\n";
  MenuModel model;
  read_table(model, old);
  const std::string text = written(model, old);
  EXPECT_EQ(text,
            "execute _open and a note\n"
            "e\t_late\n"
            "\tperm\t1\n"
            "\tperm\t2\n"
            "\t\ttool\tPen\tpen\t3\t-2\n"
            "\tperm\t3\n"
            "\tperm\t4\n"
            "group\tG1\th1\n"
            "\tset\tS1\t\n"
            "\t\ttool\tBox\tbox\t-1\t-1\n"
            "\t\ttool\tGone\tgone\t1\t2\n"
            "group\tG2\t\n");
  // Read back, the same model; written again, the same text.
  MenuModel again;
  read_table(again, text);
  EXPECT_EQ(dump(again), dump(model));
  EXPECT_EQ(written(again, text), text);
}

TEST(MenuWriter, ExecuteLinesAreKeptAsTheReaderTookThem) {
  const std::string long_note(90, 'x');
  struct Case {
    std::string old;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"E _a\r\n", "E _a\n"},
      {"  e\t_a", "  e\t_a\n"},  // no line break at the end of the file
      {"Tool E x\nset E\n", ""},
      // A long line is read in pieces of 79; the reader runs the first
      // and takes the rest for a line of its own.
      {"E _a " + long_note + "\n", "E _a " + long_note.substr(0, 74) + "\n"},
      {"G " + std::string(77, 'y') + "E _b\n", "E _b\n"},
  };
  for (const Case& c : cases) {
    std::size_t at = 0;
    MenuPieces pieces([&] { return at < c.old.size() ? static_cast<unsigned char>(c.old[at++]) : -1; });
    std::string kept;
    for (const std::string& line : execute_pieces(pieces)) kept += line;
    EXPECT_EQ(kept, c.kept) << c.old;
  }
}

TEST(MenuWriter, EveryColourSurvivesASaveAndAReload) {
  MenuModel model;
  model.capacity = 70000;
  MenuGroup* g = model.new_group();
  MenuSet* s = model.new_set();
  g->label = "G";
  g->sets = s;
  s->label = "S";
  model.groups = g;
  ToolRecord** tail = &s->tools;
  std::vector<std::int32_t> colours;
  for (std::int32_t c = -32768; c <= 32767; ++c) colours.push_back(c);
  // A colour set wider than a table line keeps its low 16 bits, signed.
  const std::vector<std::pair<std::int32_t, std::int32_t>> wide = {{0x12345, 0x2345}, {0x18000, -32768}, {-65537, -1}};
  for (const auto& [set, kept] : wide) colours.push_back(set);
  for (std::int32_t c : colours) {
    ToolRecord* t = model.new_tool();
    ASSERT_NE(t, nullptr);
    t->text = "^lT";
    t->name = "box";
    t->colour = c;
    *tail = t;
    tail = &t->next;
  }
  MenuModel again;
  again.capacity = 70000;
  read_table(again, written(model, ""));
  std::vector<std::int32_t> read;
  for (const ToolRecord* t = again.groups->sets->tools; t != nullptr; t = t->next) read.push_back(t->colour);
  ASSERT_EQ(read.size(), colours.size());
  for (std::size_t i = 0; i < 65536; ++i) ASSERT_EQ(read[i], colours[i]) << i;
  for (std::size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(read[65536 + i], wide[i].second);
}

// ---- Edits of the model ----

struct Entry {
  Entry* next = nullptr;
  char name;
};

std::string names(const Entry* e) {
  std::string s;
  for (; e != nullptr; e = e->next) s += e->name;
  return s;
}

TEST(MenuEdits, AMovedEntryEndsOnTheRowPressed) {
  struct Case {
    int from;
    int to;
    const char* after;
  };
  const Case cases[] = {
      {1, 1, "ABCD"},  // onto its own place: nothing changes
      {0, 2, "BCAD"}, {3, 0, "DABC"}, {1, 9, "ACDB"}, {2, 3, "ABDC"},
  };
  for (const Case& c : cases) {
    Entry e[4] = {{nullptr, 'A'}, {nullptr, 'B'}, {nullptr, 'C'}, {nullptr, 'D'}};
    Entry* list = nullptr;
    for (int i = 3; i >= 0; --i) insert_entry(&list, 0, &e[i]);
    move_entry(&list, &e[c.from], &list, c.to);
    EXPECT_EQ(names(list), c.after) << c.from << " to " << c.to;
  }
  // Between lists; an entry a list does not hold is left alone.
  Entry a{nullptr, 'A'}, b{nullptr, 'B'}, x{nullptr, 'X'};
  Entry* one = &a;
  a.next = &b;
  Entry* two = &x;
  move_entry(&one, &b, &two, 0);
  EXPECT_EQ(names(one), "A");
  EXPECT_EQ(names(two), "BX");
  move_entry(&one, &x, &one, 0);
  EXPECT_EQ(names(one), "A");
  EXPECT_EQ(names(two), "BX");
}

TEST(MenuEdits, ACopiedSetHasNewToolsSharingHandlersAndNames) {
  MenuModel model;
  MenuSet* set = model.new_set();
  set->label = "Three";
  set->help = "sthree";
  const char* texts[] = {"^hRunning", "^lIdle", "^bGone"};
  ToolRecord** tail = &set->tools;
  for (const char* text : texts) {
    ToolRecord* t = model.new_tool();
    t->text = text;
    t->name = text[1] == 'b' ? "gone" : "box";
    t->handler = text[1] == 'b' ? no_tool : handler_b;
    t->size = 4;
    t->colour = -7;
    *tail = t;
    tail = &t->next;
  }
  MenuSet* copy = copy_set(model, *set);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(copy->label, "Three");
  EXPECT_EQ(copy->help, "sthree");
  // The running entry's copy starts idle; an unbound one stays unbound.
  const char* expected[] = {"^lRunning", "^lIdle", "^bGone"};
  const ToolRecord* t = set->tools;
  const ToolRecord* c = copy->tools;
  for (const char* text : expected) {
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, t);
    EXPECT_EQ(c->text, text);
    EXPECT_EQ(c->handler, t->handler);
    EXPECT_EQ(c->name, t->name);
    EXPECT_EQ(c->size, 4);
    EXPECT_EQ(c->colour, -7);
    t = t->next;
    c = c->next;
  }
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(model.records(), 8u);

  // A model that cannot hold the whole copy makes none of it.
  model.capacity = model.records() + 3;
  EXPECT_EQ(copy_set(model, *set), nullptr);
  EXPECT_EQ(model.records(), 8u);
  model.capacity = model.records();
  EXPECT_EQ(copy_tool(model, *set->tools), nullptr);

  ToolRecord unbound;
  unbound.text = "^bGone";
  ToolRecord running;
  running.text = "^hPen";
  EXPECT_EQ(renamed_tool_text(unbound, "Dead"), "^bDead");
  EXPECT_EQ(renamed_tool_text(running, "Quill"), "^lQuill");
}

// ---- The tools, with the prompt texts the program ships ----

class MenuEditorTools : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = std::make_unique<testing::SampleTablet>();
    tablet = t.get();
    tablet->dry_limit = 300;
    h.platform().tablet_override = std::move(t);
    ctx = std::make_unique<Context>(h.platform(), Options{});
    ctx->get<StartupState>().system_dir = h.sys_dir().string() + "/";
    ASSERT_TRUE(build_message_table(*ctx));
    keys.install(*ctx);
  }
  void load(const std::string& text) {
    h.write_sys_file("menu.tab", text);
    ASSERT_NE(load_menu(*ctx, "pen"), nullptr);
    draw_screen(*ctx);
  }
  // A press on a row, after a hover far enough away for the row's
  // hysteresis to settle on it.
  void press(int region, int item) {
    const TextCell cell = testing::cell_of(region, item);
    const testing::RawPoint away = testing::raw_for_cell(cell.col, cell.row >= 12 ? cell.row - 6 : cell.row + 6);
    const testing::RawPoint at = testing::raw_for_cell(cell.col, cell.row);
    tablet->samples.push_back({1, away.x, away.y});
    tablet->samples.push_back({1, at.x, at.y});
    tablet->samples.push_back({3, at.x, at.y});
    tablet->samples.push_back({1, at.x, at.y});
  }
  // Runs a tool. When it waits with no input left, gives what the prompt
  // box shows then; when it returns, an empty text.
  std::string run(ToolFn tool) {
    try {
      RecoveryPoint point(*ctx);
      tool(*ctx);
    } catch (const testing::SampleTablet::Dry&) {
      return testing::prompt_box_text(h.platform().screen);
    }
    tablet->samples.clear();
    return {};
  }
  MenuModel& model() { return ctx->get<MenuModel>(); }
  MenuDisplay& display() { return ctx->get<MenuDisplay>(); }
  std::string cells(int row, int left, int right) {
    std::string s;
    for (int col = left; col <= right; ++col) s += static_cast<char>(h.platform().screen.get(col, row).ch);
    return s;
  }

  testing::Harness h;
  testing::SampleTablet* tablet = nullptr;
  std::unique_ptr<Context> ctx;
  testing::KeysWhenShown keys;
};

constexpr const char* kSmallMenu =
    "E _pens\nE _menedt\n"
    "perm 1\ntool Pen pen\n"
    "group Only only\nset First first\ntool Pen pen\n";

TEST_F(MenuEditorTools, ANameThatIsNotOneWordIsAskedForAgain) {
  load(kSmallMenu);
  press(0, 1);  // the group list, below its only group
  keys.type_when("Type the name of the new group", "New Grp\r");
  keys.type_when("A name is one word", "\r");
  keys.type_when("A name is one word", "Fresh\r");
  EXPECT_EQ(run(menmak), "");
  keys.expect_all_typed();
  ASSERT_NE(model().groups->next, nullptr);
  EXPECT_EQ(model().groups->next->label, "Fresh");
  EXPECT_EQ(model().groups->next->help, "ugroup");
  EXPECT_EQ(cells(21, 40, 48), "Fresh    ");
}

TEST_F(MenuEditorTools, ANewSetNeedsAColumnThatShowsAGroup) {
  load(kSmallMenu);
  ASSERT_EQ(display().groups[1], nullptr);
  press(2, 0);  // group column 2 shows no group: asked again
  press(1, 0);  // before the first set of Only
  keys.type_when("Type the name of the new set", "Before\r");
  EXPECT_EQ(run(menmak), "");
  keys.expect_all_typed();
  EXPECT_EQ(model().groups->sets->label, "Before");
  EXPECT_EQ(model().groups->sets->help, "uset");
  EXPECT_EQ(model().groups->sets->next->label, "First");
  // The column still shows the set it showed, under the new one's row.
  EXPECT_EQ(cells(22, 50, 58), "Before   ");
  EXPECT_EQ(cells(21, 50, 58), "First    ");
  EXPECT_EQ(cells(14, 50, 58), "  First  ");
}

TEST_F(MenuEditorTools, DeletingUnlinksTheRecordsAndTheLastGroupLeavesEmptyColumns) {
  load(kSmallMenu);
  ToolRecord* in_strip = model().strips[0];
  ToolRecord* in_set = model().groups->sets->tools;
  set_current_tool(*ctx, in_set);

  // A group that still has a set stays.
  press(0, 0);
  EXPECT_NE(run(mendel).find("The group still has sets"), std::string::npos);
  EXPECT_NE(model().groups, nullptr);

  // The current tool: gone from the menu, its record still there.
  press(4, 0);
  press(7, 3);  // yes
  EXPECT_EQ(run(mendel), "");
  EXPECT_EQ(model().groups->sets->tools, nullptr);
  EXPECT_EQ(current_tool(*ctx)->name, "pen");
  EXPECT_EQ(cells(13, 50, 58), "         ");

  press(1, 0);  // the set, now empty
  press(7, 3);
  EXPECT_EQ(run(mendel), "");
  press(0, 0);  // the last group
  press(7, 3);
  EXPECT_EQ(run(mendel), "");
  EXPECT_EQ(model().groups, nullptr);
  EXPECT_EQ(display().groups[0], nullptr);
  EXPECT_EQ(display().sets[0], nullptr);
  EXPECT_EQ(cells(23, 50, 58), "         ");  // an empty title
  EXPECT_EQ(cells(22, 40, 48), "         ");
  EXPECT_EQ(cells(22, 50, 58), "         ");
  EXPECT_EQ(model().strips[0], in_strip);  // the strip's own Pen was never touched
}

TEST_F(MenuEditorTools, ToolsMoveAndCopyBetweenColumnsAndStrips) {
  load(kSmallMenu);
  ToolRecord* pen = model().groups->sets->tools;
  press(4, 0);   // the Pen of the set First
  press(11, 0);  // to strip 2
  EXPECT_EQ(run(menmov), "");
  EXPECT_EQ(model().strips[1], pen);
  EXPECT_EQ(model().groups->sets->tools, nullptr);
  EXPECT_EQ(cells(12, 11, 19), "Pen      ");
  EXPECT_EQ(cells(13, 50, 58), "         ");

  // The running entry is copied idle, before the strip's first tool.
  pen->text = "^hPen";
  press(11, 0);
  press(10, 0);
  EXPECT_EQ(run(mencpy), "");
  ASSERT_NE(model().strips[0], nullptr);
  EXPECT_EQ(model().strips[0]->text, "^lPen");
  EXPECT_NE(model().strips[0], pen);
  EXPECT_EQ(model().strips[0]->next->name, "pen");

  // A tool column that shows no set has no place for it.
  press(10, 0);
  press(5, 0);
  EXPECT_NE(run(mencpy).find("That column shows no set"), std::string::npos);
  EXPECT_EQ(model().strips[0]->next->next, nullptr);
}

// Each run of mensav is given a fault at its k-th file operation, for every
// k until a run meets none. Whatever fails, menu.tab either is the old
// table byte for byte or the complete new one, and nothing half written is
// left behind.
TEST_F(MenuEditorTools, ASaveThatFailsAnywhereLeavesMenuTabAsItWas) {
  load(kSmallMenu);
  const fs::path dir = h.sys_dir();
  const std::string old = slurp(dir / "menu.tab");
  const std::string fresh = written(model(), old);
  ASSERT_NE(fresh, old);
  auto leftovers = [&] {
    int n = 0;
    for (const auto& f : fs::directory_iterator(dir)) {
      if (f.path().filename().string().rfind(".menu.new", 0) == 0) ++n;
    }
    return n;
  };
  std::set<std::string> outcomes;
  int unwritten = 0;
  int k = 0;
  int last_rename = -1;
  for (;; ++k) {
    ASSERT_LT(k, 100);
    SCOPED_TRACE(k);
    h.write_sys_file("menu.tab", old);
    fs::remove(dir / "menu.new");
    fs::remove(dir / "menu.bak");
    press(7, 3);  // yes, save
    h.platform().dos.inject_fault(ENOSPC, 1, k);
    const std::string box = run(save_menu);
    h.platform().dos.inject_fault(0, 0);
    EXPECT_EQ(leftovers(), 0);
    if (box.empty()) {
      EXPECT_EQ(slurp(dir / "menu.tab"), fresh);
      EXPECT_EQ(slurp(dir / "menu.bak"), old);
      EXPECT_FALSE(fs::exists(dir / "menu.new"));
      outcomes.insert("saved");
      break;
    }
    EXPECT_EQ(slurp(dir / "menu.tab"), old);
    if (box.find("MENU.TAB cannot be read") != std::string::npos) {
      outcomes.insert("~editp");
      EXPECT_FALSE(fs::exists(dir / "menu.new"));
    } else if (box.find("MENU.NEW cannot be written") != std::string::npos) {
      outcomes.insert("~editq");
      ++unwritten;
      EXPECT_FALSE(fs::exists(dir / "menu.new"));
      EXPECT_FALSE(fs::exists(dir / "menu.bak"));
    } else if (box.find("MENU.TAB cannot be renamed") != std::string::npos) {
      outcomes.insert("~editr");
      EXPECT_EQ(slurp(dir / "menu.new"), fresh);
    } else if (box.find("MENU.TAB is the old menu") != std::string::npos) {
      outcomes.insert("~edits");
      EXPECT_EQ(slurp(dir / "menu.new"), fresh);
      EXPECT_FALSE(fs::exists(dir / "menu.bak"));
      last_rename = k;
    } else {
      ADD_FAILURE() << box;
    }
  }
  EXPECT_EQ(outcomes, (std::set<std::string>{"saved", "~editp", "~editq", "~editr", "~edits"}));
  // Its making, each of its lines and its close: every one was checked.
  EXPECT_EQ(unwritten, static_cast<int>(std::count(fresh.begin(), fresh.end(), '\n')) + 2);

  // The last rename and the rename back both failing: the two menus are
  // kept and the box says where.
  ASSERT_GE(last_rename, 0);
  h.write_sys_file("menu.tab", old);
  fs::remove(dir / "menu.bak");
  press(7, 3);
  h.platform().dos.inject_fault(ENOSPC, 2, last_rename);
  const std::string box = run(save_menu);
  h.platform().dos.inject_fault(0, 0);
  EXPECT_NE(box.find("nor MENU.BAK back"), std::string::npos) << box;
  EXPECT_EQ(slurp(dir / "menu.bak"), old);
  EXPECT_EQ(slurp(dir / "menu.new"), fresh);
  EXPECT_FALSE(fs::exists(dir / "menu.tab"));
}

// ---- A session through the whole program ----

constexpr const char* kSessionMenu =
    "E\t_pens\n"
    "E\t_menedt\n"
    "perm\t1\n"
    "tool\tPen\tpen\n"
    "group\tEDIT\tedit\n"
    "set\tEditor\tseditor\n"
    "tool\tMenuNew\tmenmak\n"
    "tool\tMenuMove\tmenmov\n"
    "tool\tMenuCopy\tmencpy\n"
    "tool\tRename\tmenren\n"
    "tool\tMenuDel\tmendel\n"
    "tool\tMenuSave\tmensav\n"
    "set\tThree\tsthree\n"
    "tool\tZap\tzap\t5\t-300\n"
    "tool\tHelp\tdodoc\t-1\t32767\n"
    "tool\tExit\texit\t-1\t-32768\n"
    "group\tSPARE\tspare\n"
    "set\tEmpty\tsempty\n"
    "group\tTHIRD\tthird\n"
    "set\tMisc\tsmisc\n"
    "tool\tNothing\tnosuch\n"
    "group\tVOID\tvoid\n";

// Cells of the text screen as replay lines press them (tool column 1 holds
// the editor's tools from row 13 down).
constexpr const char* kSession =
    "# a new group at the end of the group list; the name with a blank is refused\n"
    "press-cell 54 13\n"
    "press-cell 44 18\n"
    "key N\nkey e\nkey w\nkey space\nkey G\nkey r\nkey p\nkey enter\n"
    "key N\nkey e\nkey w\nkey G\nkey r\nkey p\nkey enter\n"
    "# a new set after the last one of SPARE, in group column 2\n"
    "press-cell 54 13\n"
    "press-cell 64 21\n"
    "key F\nkey r\nkey e\nkey s\nkey h\nkey enter\n"
    "# copy the set Three to the top of THIRD, in group column 3\n"
    "press-cell 54 11\n"
    "press-cell 54 21\n"
    "press-cell 74 22\n"
    "# move the set Editor onto its own place\n"
    "press-cell 54 12\n"
    "press-cell 54 22\n"
    "press-cell 54 22\n"
    "# rename the unbound tool in tool column 3\n"
    "press-cell 54 10\n"
    "press-cell 74 13\n"
    "key D\nkey e\nkey a\nkey d\nkey enter\n"
    "# delete the empty group VOID, yes\n"
    "press-cell 54 9\n"
    "press-cell 44 19\n"
    "press-cell 10 18\n"
    "# save, yes\n"
    "press-cell 54 8\n"
    "press-cell 10 18\n";

constexpr const char* kSaved =
    "E\t_pens\n"
    "E\t_menedt\n"
    "\tperm\t1\n"
    "\t\ttool\tPen\tpen\t-1\t-1\n"
    "\tperm\t2\n"
    "\tperm\t3\n"
    "\tperm\t4\n"
    "group\tEDIT\tedit\n"
    "\tset\tEditor\tseditor\n"
    "\t\ttool\tMenuNew\tmenmak\t-1\t-1\n"
    "\t\ttool\tMenuMove\tmenmov\t-1\t-1\n"
    "\t\ttool\tMenuCopy\tmencpy\t-1\t-1\n"
    "\t\ttool\tRename\tmenren\t-1\t-1\n"
    "\t\ttool\tMenuDel\tmendel\t-1\t-1\n"
    "\t\ttool\tMenuSave\tmensav\t-1\t-1\n"
    "\tset\tThree\tsthree\n"
    "\t\ttool\tZap\tzap\t5\t-300\n"
    "\t\ttool\tHelp\tdodoc\t-1\t32767\n"
    "\t\ttool\tExit\texit\t-1\t-32768\n"
    "group\tSPARE\tspare\n"
    "\tset\tEmpty\tsempty\n"
    "\tset\tFresh\tuset\n"
    "group\tTHIRD\tthird\n"
    "\tset\tThree\tsthree\n"
    "\t\ttool\tZap\tzap\t5\t-300\n"
    "\t\ttool\tHelp\tdodoc\t-1\t32767\n"
    "\t\ttool\tExit\texit\t-1\t-32768\n"
    "\tset\tMisc\tsmisc\n"
    "\t\ttool\tDead\tnosuch\t-1\t-1\n"
    "group\tNewGrp\tugroup\n";

struct Seen {
  std::string model;
  std::string menus;  // the menu regions as a fresh start draws them
  bool copies_are_new = false;
};

// The menus drawn as at a fresh start: the first three groups, each showing
// its first set.
std::string fresh_menus(Context& ctx) {
  ctx.get<MenuDisplay>() = MenuDisplay();
  for (MenuGroup* g = ctx.get<MenuModel>().groups; g != nullptr; g = g->next) g->shown = nullptr;
  draw_screen(ctx);
  const platform::TextScreen& screen = ctx.platform.screen;
  std::string out;
  for (int row = 23; row >= 1; --row) {
    for (int col = 40; col <= 79; ++col) {
      if (region_at(col, row) == kCoordinateBox) continue;  // where the pen last was
      out += static_cast<char>(screen.get(col, row).ch);
      out += static_cast<char>('0' + screen.get(col, row).attr % 64);
    }
    out += '\n';
  }
  for (int row = 12; row >= 10; --row) {
    for (int col = 0; col <= 39; ++col) out += static_cast<char>(screen.get(col, row).ch);
    out += '\n';
  }
  return out;
}

TEST(MenuEditorSession, EditsMadeByReplayAreSavedAndAFreshRunReadsTheSameMenu) {
  testing::Harness h;
  h.write_sys_file("menu.tab", kSessionMenu);
  Seen first;
  h.at_end = [&first](Context& ctx) {
    const MenuModel& model = ctx.get<MenuModel>();
    first.model = dump(model);
    const MenuSet* source = model.groups->sets->next;
    const MenuSet* copy = model.groups->next->next->sets;
    bool fresh = source != copy && copy->label == "Three";
    const ToolRecord* c = copy->tools;
    for (const ToolRecord* t = source->tools; t != nullptr; t = t->next, c = c->next) {
      fresh = fresh && c != nullptr && c != t && c->handler == t->handler && c->name == t->name;
    }
    first.copies_are_new = fresh && c == nullptr;
    first.menus = fresh_menus(ctx);
  };
  testing::RunResult r = h.run({"--headless", "--replay", h.write_replay(kSession)});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(slurp(h.sys_dir() / "menu.tab"), kSaved);
  EXPECT_EQ(slurp(h.sys_dir() / "menu.bak"), kSessionMenu);
  EXPECT_FALSE(fs::exists(h.sys_dir() / "menu.new"));
  EXPECT_TRUE(first.copies_are_new);

  Seen second;
  h.at_end = [&second](Context& ctx) {
    second.model = dump(ctx.get<MenuModel>());
    second.menus = fresh_menus(ctx);
  };
  r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(second.model, first.model);
  EXPECT_EQ(second.menus, first.menus);
  EXPECT_NE(first.model.find("^bDead nosuch"), std::string::npos) << first.model;
}

}  // namespace
}  // namespace pictra
