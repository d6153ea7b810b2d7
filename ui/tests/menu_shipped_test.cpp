// The menu table the program ships with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base_tools.hpp"
#include "core/main_loop.hpp"
#include "core/registry.hpp"
#include "tests/fixtures/parts.hpp"
#include "ui/menu_display.hpp"
#include "ui/menu_table.hpp"
#include "ui/messages.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

// Every registry table with its tools, as the tables are laid down for
// the program; the tools the menu must offer.
const std::map<std::string, std::vector<std::string>> kTables = {
    {"", {"exit", "magnify", "peekify", "hdzoom", "zap", "dodoc", "dodox", "wtstup"}},
    {"_forms", {"bldshp", "drawobj", "getref", "fntsiz", "shptxt", "vewvec", "crvetxt", "arctxt"}},
    {"_shapes", {"arc", "filcir", "circle", "square", "box", "plylne", "curve", "shpsiz", "plygon", "antiply",
                 "hantply", "plyvec", "ellips", "felips", "plyshp", "antshp"}},
    {"_images", {"savebuf", "fetchb", "swapbuf", "getblk", "makebuf", "delbuf", "selbuf", "getset", "airget",
                 "bufget", "bufdal"}},
    {"_cells", {"putcel", "delcel", "delall", "savcel", "lodcel", "fadecel", "elipfde", "edgfade", "halo",
                "oldhalo"}},
    {"_pens", {"pen", "antipen", "brush", "erase", "char", "rline", "arline", "qline", "crosiz", "lintool"}},
    {"_brshs", {"cybr", "sym", "pull", "buter", "cstdsk", "olddsk", "colmix", "clone"}},
    {"_disk", {"bufsav", "buflod", "load", "save", "savecmp", "delfil", "dskcom", "dsklab", "ldalien", "svalien"}},
    {"_textm", {"txtkey", "lsttext", "txtfil", "bitmap"}},
    {"_setup", {"pscale", "cstcur", "oldcur", "curfst", "defcur", "beloff", "chgbkg", "chgasp", "askpth",
                "askfnt", "asknam", "askstp", "percent", "setext", "freeit", "throtl"}},
    {"_video", {"focus", "fcsnap", "snap", "dohue", "dosat", "docont", "mnuovr", "ovrchg", "obrush", "cobrsh",
                "ovrscn", "vsave", "vidvln", "vidfrm", "vidinp", "genlock", "field", "xoff", "yoff", "ovrclr"}},
    {"_atest", {"crystl", "app4", "app5", "app6", "app7", "aatest", "aabrsh"}},
    {"_moves", {"move", "copy", "stpcopy", "fadecpy", "trim", "dup", "reflect"}},
    {"_palet", {"clrpal", "savpal", "lodpal", "movpal", "swatch", "lcrun", "svcrun"}},
    {"_smoth", {"tntset", "smrset", "strset", "watset", "stpset", "stpset2", "hntset", "nairb", "naird"}},
    {"_rots", {"blkrot", "spin", "orbit", "orbrep", "undor", "shear", "relmem"}},
    {"_fills", {"finset", "ftoset", "ftomsk", "fldscr", "change", "remove", "dgrads", "egrads", "rgrads",
                "lrgrad", "dithgd"}},
    {"_scales", {"distort", "sscale", "iscale", "pctscal", "pixlate"}},
    {"_anim", {"stanim", "endanm", "anplay", "anmlup", "anmelp", "anmstp", "anmpse", "anmmsg", "anmsgp",
               "namseq", "savseq"}},
    {"_textur", {"fndtex", "dupbsh", "randtex", "oldtex", "dotile", "stir", "texfill", "celbrsh"}},
    {"_menedt", {"menmak", "menmov", "mencpy", "menren", "mendel", "mensav"}},
    {"_masks", {"mskbrs", "mskera", "mskclr", "mskrev", "mskcut", "mskcopy", "mskpst", "mskply", "mskcir",
                "mskcol"}},
    {"_imgprc", {"setlevl", "avebsh", "avebox", "edgtrce", "edghnce", "trsbox", "brtbox", "pstbox", "emboss",
                 "embos2", "clrflt", "cstrch", "thresh", "monoch", "defocus"}},
    {"_presr", {"tipsize", "slow", "sizpen", "sizbsh", "sizcol", "pknife", "colbutr", "pcustom", "oldpcst",
                "chalk", "oldchlk", "gouache", "gouapen", "prange", "delgch", "savegch", "loadgch", "prssair"}},
    {"_fonts", {"kjilib", "kjikey", "fntang", "fntfil", "fntkey", "fntlib", "fntlst", "fntlook", "fntspc"}},
    {"_warps", {"getcell", "warpcel", "perspct"}},
    {"_polyh", {"newshap", "oldshap", "showseq", "copygrp", "joingrp", "ldplyh", "savplyh", "ldvxgrp", "savxgrp",
                "savflb", "unfold", "choke", "twnhalo", "oldtwnh", "delplyh", "deltwn", "loadtwn", "savetwn",
                "remap", "putcel2"}},
};

// The peripherals, and film output that has no tools: not in the menu.
const std::map<std::string, std::vector<std::string>> kPeripheral = {
    {"_colout", {"setform", "colpapr", "coldth", "colcol", "colblp", "colvec", "colsnp", "colfil", "colcon",
                 "colbrt"}},
    {"_tapecn", {"tapein", "tapest", "tapefr", "tapeof", "tapesn", "tapeun", "tapead", "tapeba", "tapegb",
                 "tapecp", "tapepr", "tapeip", "tapegp", "tapese", "tapepl", "tapepa", "tapemv", "tapeff",
                 "taperw", "tapecl", "taperec", "tapecut", "tapewr", "testmod"}},
    {"_bigpic", {"bigsel", "bigvew", "bigget", "bigput", "bigmak", "bigexp", "bigctf", "biggtf"}},
    {"_scaner", {"tstget", "cntrst", "scnsiz", "blowup", "bigscn", "scntyp", "bigzom", "gamast", "scnbrt",
                 "scnton"}},
    {"_grids", {"gridtog", "makeobj", "dupeobj", "editobj", "gdelete", "gravty", "gridcol", "chkrule", "inkgrid",
                "lodgrid", "savgrid"}},
    {"_vboxes", {"makvbox", "movvbox", "delvbox", "vboxsiz", "savvbox", "lodvbox", "savvimg", "vboxtog"}},
    {"_flmout", {}},
};

// Loads the menu afresh for each test and keeps what the load left: the model in the context, the
// start-up tool in current and the console output in said. text holds the raw bytes of menu.tab,
// so that a test can also look at the E lines and their order.
class ShippedMenu : public testing::PartsTest {
 protected:
  void SetUp() override {
    // The base goes first, as the steps below use its h and ctx.
    PartsTest::SetUp();
    // The shipped messages replace a file of that name already in the test's own directory;
    // without overwrite_existing the copy would fail if there were one.
    fs::copy_file(fs::path(PICTRA_SYS_DIR) / "prtstrng.err", h.sys_dir() / "prtstrng.err",
                  fs::copy_options::overwrite_existing);
    // Has to come before load_menu, whose complaints take their words from this table.
    ASSERT_TRUE(build_message_table(*ctx));
    // Binary, so that carriage returns and a Ctrl-Z reach lines() just as they stand in the file.
    std::ifstream in(fs::path(PICTRA_SYS_DIR) / "menu.tab", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    // A file that could not be opened also shows up here as an empty string. Going on would leave
    // the checks over lines() with nothing to loop over.
    ASSERT_FALSE(text.empty());
    current = load_menu(*ctx, "pen");
    said = console();
  }
  // The lines of the file, as the loader takes them.
  std::vector<MenuLine> lines() {
    std::vector<MenuLine> out;
    std::size_t at = 0;
    // Gives one byte a call and -1 at the end. Where char is signed, a byte 0xFF would without the
    // cast come out as -1 and end the file early.
    MenuPieces pieces([&] { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; });
    while (auto piece = pieces.next()) {
      if (auto line = parse_menu_line(*piece)) out.push_back(*line);
    }
    return out;
  }
  MenuModel& model() { return ctx->get<MenuModel>(); }
  // Calls f(record, strip) for the permanent strips first, then for the sets in group order. strip
  // counts from 1 for a permanent strip and is 0 for a tool in a set. f gets the record itself, so
  // a test may keep its address. A name that stands on several lines comes up once for each of
  // them.
  template <class F>
  void each_tool(F f) {
    for (int k = 0; k < kPermanentStrips; ++k) {
      for (ToolRecord* t = model().strips[static_cast<std::size_t>(k)]; t != nullptr; t = t->next) f(*t, k + 1);
    }
    for (MenuGroup* g = model().groups; g != nullptr; g = g->next) {
      for (MenuSet* s = g->sets; s != nullptr; s = s->next) {
        for (ToolRecord* t = s->tools; t != nullptr; t = t->next) f(*t, 0);
      }
    }
  }

  std::string text;
  ToolRecord* current = nullptr;
  std::string said;
};

// With every tool bound the console must be empty; otherwise it must hold one line, the ~mentb08
// text and then the names.
TEST_F(ShippedMenu, ItLoadsSayingOnlyWhichToolsAreNotBuiltYet) {
  // The space parts the message from the first name, so cutting this prefix off leaves just the
  // names.
  const std::string not_built = *message_text(*ctx, "~mentb08", true) + " ";
  bool all_bound = true;
  // The letter is the one after the ^ in the record's text: 'b' for a name the loader could not
  // find, 'l' for a bound tool.
  each_tool([&](ToolRecord& t, int) { all_bound = all_bound && t.letter() != 'b'; });
  if (all_bound) {
    EXPECT_EQ(said, "") << "every tool is bound: nothing to say";
    return;
  }
  // One line names them all.
  ASSERT_EQ(said.rfind(not_built, 0), 0u) << "unexpected: " << said;
  // The first line break is also the last character, so nothing follows the one line.
  ASSERT_EQ(said.find('\n'), said.size() - 1) << said;
  std::istringstream in(said.substr(not_built.size()));
  std::set<std::string> named;
  std::string name;
  while (in >> name) {
    EXPECT_EQ(lookup_tool(*ctx, name), nullptr) << name;
    named.insert(name);
  }
  // Every tool that is not bound was named, and no other.
  std::set<std::string> unbound;
  // Holds in both directions. The letter was settled when the tool's line was read, but this
  // look-up comes after the whole file. A tool line ahead of the E line that registers its name
  // therefore has 'b', is found here all the same, and fails.
  each_tool([&](ToolRecord& t, int) {
    EXPECT_EQ(t.letter() == 'b', lookup_tool(*ctx, t.name) == nullptr) << t.name;
    if (t.letter() == 'b') unbound.insert(t.name);
  });
  // Both sides are sets because several menu lines may name the same tool.
  EXPECT_EQ(named, unbound);
}

// The tools the shipped menu names that are not built yet, one name a line
// in ui/tests/menu_not_built.txt. Every other tool must be bound, so a
// built tool that drops out of its table fails here; a tool that lands
// takes its name out of the file.
// Nothing when the file cannot be read; an empty list once every tool
// has landed.
std::optional<std::set<std::string>> not_built_yet() {
  std::ifstream in(fs::path(PICTRA_SOURCE_DIR) / "ui/tests/menu_not_built.txt");
  if (!in) return std::nullopt;
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    // A # makes a comment only as the first character. Blanks are taken off the end but not the
    // front, so an indented name would keep them and match no tool.
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

// List and menu are held against each other both ways, so binding a tool without taking its name
// off the list fails just as losing one does.
TEST_F(ShippedMenu, OnlyTheToolsListedAsNotBuiltYetAreUnbound) {
  const std::optional<std::set<std::string>> file = not_built_yet();
  ASSERT_TRUE(file.has_value()) << "ui/tests/menu_not_built.txt was not read";
  const std::set<std::string>& listed = *file;
  std::set<std::string> named;
  each_tool([&](ToolRecord& t, int) {
    named.insert(t.name);
    if (listed.count(t.name)) {
      EXPECT_EQ(t.letter(), 'b') << t.name << " is built now: take it out of ui/tests/menu_not_built.txt";
    } else {
      EXPECT_NE(t.letter(), 'b') << t.name << " is not bound: has it dropped out of its table?";
    }
  });
  // The loop above goes by the menu's tools and cannot notice a listed name that the menu lacks;
  // this one can.
  for (const std::string& name : listed) {
    EXPECT_TRUE(named.count(name)) << name << " is listed as not built but the menu does not name it";
  }
}

TEST_F(ShippedMenu, ThePenIsBoundOnTheFirstStripAndStartsTheProgram) {
  ToolRecord* pen = nullptr;
  each_tool([&](ToolRecord& t, int strip) {
    // A pen in a set comes with strip 0 and is passed over.
    if (t.name == "pen" && strip == 1) pen = &t;
  });
  ASSERT_NE(pen, nullptr) << "the pen is on the first strip";
  EXPECT_EQ(pen->letter(), 'l');
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->name, "pen");
  // Handlers are compared, not records: the last bound line of the start-up tool becomes current,
  // and that need not be the one on the first strip.
  EXPECT_EQ(current->handler, lookup_tool(*ctx, "pen")->handler);
}

TEST_F(ShippedMenu, EveryToolOfTheTablesIsThereAndNoPeripheralOne) {
  std::set<std::string> tools;
  each_tool([&](ToolRecord& t, int) { tools.insert(t.name); });
  std::vector<std::string> executed;
  bool tool_seen = false;
  for (const MenuLine& l : lines()) {
    // One tool line sets this for the rest of the file, so the E lines must all stand ahead of the
    // first tool. The loader looks a name up on reaching its line, and an opener run later would
    // leave that tool unbound.
    if (l.keyword == 'T') tool_seen = true;
    if (l.keyword == 'E') {
      EXPECT_FALSE(tool_seen) << "E " << l.first << " comes after tool lines it should serve";
      executed.push_back(l.first);
    }
  }
  for (const auto& [opener, names] : kTables) {
    // The row without an opener has no E line to look for, but its tools must still be in the
    // menu.
    if (!opener.empty()) {
      EXPECT_NE(std::find(executed.begin(), executed.end(), opener), executed.end()) << "no E line for " << opener;
    }
    for (const std::string& name : names) EXPECT_TRUE(tools.count(name)) << name << " of " << opener;
  }
  for (const auto& [opener, names] : kPeripheral) {
    // _flmout lists no tools, so for it this is the whole check.
    EXPECT_EQ(std::find(executed.begin(), executed.end(), opener), executed.end()) << opener;
    for (const std::string& name : names) EXPECT_FALSE(tools.count(name)) << name;
  }
  // The openers run in the order of the base table.
  std::vector<std::string> in_order;
  // Keeps the executed names in base table order. With base entries one, two, three and E lines
  // three, one, this gives one, three, and the comparison fails. An E line for a name outside the
  // base table fails too, since in_order lacks it.
  for (const ToolEntry* e = kBaseTools; e->handler != nullptr; ++e) {
    const std::string name(entry_name(*e));
    if (std::find(executed.begin(), executed.end(), name) != executed.end()) in_order.push_back(name);
  }
  EXPECT_EQ(executed, in_order);
}

TEST_F(ShippedMenu, EveryLabelFitsItsPlaceAndEveryEntryCanBeReached) {
  int groups = 0;
  for (MenuGroup* g = model().groups; g != nullptr; g = g->next, ++groups) {
    EXPECT_TRUE(is_menu_label(g->label)) << g->label;
    // is_menu_name turns down an empty string, which is_help_name would accept, so a shipped group
    // must have a help name.
    EXPECT_TRUE(is_menu_name(g->help)) << g->label << ": no help name";
    int sets = 0;
    for (MenuSet* s = g->sets; s != nullptr; s = s->next, ++sets) {
      EXPECT_TRUE(is_menu_label(s->label)) << s->label;
      EXPECT_TRUE(is_menu_name(s->help)) << s->label << ": no help name";
      int count = 0;
      for (ToolRecord* t = s->tools; t != nullptr; t = t->next) ++count;
      EXPECT_GE(count, 1) << s->label;
      // The first tool column's height is the measure for every set, whichever column shows it.
      EXPECT_LE(count, region_rect(kFirstToolColumn).rows()) << s->label;
    }
    EXPECT_GE(sets, 1) << g->label;
    EXPECT_LE(sets, region_rect(kFirstGroupColumn).rows()) << g->label;
  }
  EXPECT_LE(groups, region_rect(kGroupList).rows());
  std::vector<int> strip_tools(kPermanentStrips, 0);
  each_tool([&](ToolRecord& t, int strip) {
    EXPECT_TRUE(is_menu_label(t.label())) << t.name;
    // -1 is what the loader stores when a line gives no number, so shipped tool lines carry
    // neither size nor colour.
    EXPECT_EQ(t.size, -1) << t.name;
    EXPECT_EQ(t.colour, -1) << t.name;
    // Tools in sets stop here; the count and the width concern the permanent strips.
    if (strip == 0) return;
    ++strip_tools[static_cast<std::size_t>(strip - 1)];
    // The fourth strip is one column narrower than the others.
    EXPECT_LE(static_cast<int>(t.label().size()), region_rect(kFirstStrip + strip - 1).width()) << t.name;
  });
  // Equal, not at most: each permanent strip must be filled to its last row.
  for (int n : strip_tools) EXPECT_EQ(n, region_rect(kFirstStrip).rows());
}

TEST_F(ShippedMenu, TheFirstScreenShowsTheFirstThreeGroups) {
  draw_screen(*ctx);
  std::string list;
  // Nine cells, the length of the longest label: PAINT and four blanks, so a stray character
  // behind the name would show.
  for (int col = 40; col <= 48; ++col) list += static_cast<char>(screen().get(col, 22).ch);
  EXPECT_EQ(list, "PAINT    ");
  ToolRecord* tools = nullptr;
  // Regions 4 to 6 are the tool columns; each must have a set with at least one tool as soon as
  // the menu is loaded.
  for (int column = 4; column <= 6; ++column) {
    EXPECT_TRUE(column_set(*ctx, column, tools)) << column;
    EXPECT_NE(tools, nullptr) << column;
  }
}

}  // namespace
}  // namespace pictra
