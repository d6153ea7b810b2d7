/*
 * Checks how tool names are resolved to handlers. The registry keeps a list of tables and searches
 * from the last one registered back to the base table, so a newer group can replace a tool by
 * reusing its name. Opening a group registers its table, and menu records take their handler from
 * the same lookup.
 */
#include "core/registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base_tools.hpp"
#include "core/group_tables.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

// Handlers are plain functions and cannot capture, so they reach the running test's list through
// this pointer, which SetUp sets and TearDown clears.
std::vector<std::string>* g_ran = nullptr;
void old_selbuf(Context&) { g_ran->push_back("old"); }
void new_selbuf(Context&) { g_ran->push_back("new"); }
void other(Context&) { g_ran->push_back("other"); }

// The entry with a null handler ends the table; loops over a table stop there, as no length is
// passed along.
const ToolEntry kOldTable[] = {{old_selbuf, "selbuf"}, {other, "other"}, {nullptr, ""}};
const ToolEntry kNewTable[] = {{new_selbuf, "selbuf"}, {nullptr, ""}};

class RegistryTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    g_ran = &ran;
  }
  void TearDown() override { g_ran = nullptr; }
  void run(const char* name) {
    const ToolEntry* e = lookup_tool(*ctx, name);
    // A failed assertion leaves just this helper, not the test that called it, but it does prevent
    // a call through a null entry.
    ASSERT_NE(e, nullptr) << name;
    e->handler(*ctx);
  }
  std::vector<std::string> ran;
};

TEST_F(RegistryTest, TheBaseTableHoldsItsToolsAndTheOpenersInOrder) {
  std::vector<std::string> names;
  // The walk stops at the null handler, so the closing entry's name does not enter the list.
  for (const ToolEntry* e = kBaseTools; e->handler != nullptr; ++e) names.emplace_back(entry_name(*e));
  const std::vector<std::string> want = {
      "exit",    "magnify", "peekify", "hdzoom",  "zap",     "dodoc",   "dodox",  "wtstup",  "_forms",  "_shapes",
      "_images", "_cells",  "_pens",   "_brshs",  "_disk",   "_textm",  "_setup", "_video",  "_atest",
      "_moves",  "_palet",  "_smoth",  "_rots",   "_fills",  "_scales", "_anim",  "_textur", "_flmout",
      "_menedt", "_masks",  "_imgprc", "_presr",  "_fonts",  "_colout", "_tapecn", "_bigpic", "_scaner",
      "_warps",  "_grids",  "_polyh",  "_vboxes"};
  EXPECT_EQ(names, want);
  // At the start of a run the registry holds the base table alone.
  EXPECT_EQ(ctx->get<ToolRegistry>().tables, std::vector<const ToolEntry*>{kBaseTools});
}

TEST_F(RegistryTest, ALaterTableShadowsTheSameNameOfAnEarlierOne) {
  register_tools(*ctx, kOldTable);
  run("selbuf");
  register_tools(*ctx, kNewTable);
  run("selbuf");
  run("other");  // names the newer table lacks are still found
  register_tools(*ctx, kOldTable);  // registering again brings the older table to the front
  run("selbuf");
  EXPECT_EQ(ran, (std::vector<std::string>{"old", "new", "other", "old"}));
  // The front of the search is the back of this vector. The old table was moved there, not added
  // twice.
  EXPECT_EQ(ctx->get<ToolRegistry>().tables, (std::vector<const ToolEntry*>{kBaseTools, kNewTable, kOldTable}));
}

TEST_F(RegistryTest, NamesAreComparedExactly) {
  register_tools(*ctx, kOldTable);
  for (const char* name : {"Selbuf", "selbu", "selbuff", "", "selbuf "}) {
    EXPECT_EQ(lookup_tool(*ctx, name), nullptr) << '"' << name << '"';
  }
}

TEST_F(RegistryTest, OpeningGridsMakesTheFormsToolsAvailable) {
  // Whatever the forms group holds comes with the grids, without _forms.
  run("_grids");
  // Comparing entry addresses, not just names, also shows that no table registered later shadows a
  // forms tool.
  for (const ToolEntry* e = kFormsTools; e->handler != nullptr; ++e) {
    EXPECT_EQ(lookup_tool(*ctx, entry_name(*e)), e) << entry_name(*e);
  }
  const auto& tables = ctx->get<ToolRegistry>().tables;
  EXPECT_NE(std::find(tables.begin(), tables.end(), kFormsTools), tables.end());
  // The grids' own table is registered after the forms table, so on an equal name the grids tool
  // would win.
  EXPECT_EQ(tables.back(), kGridsTools);
}

TEST_F(RegistryTest, AnOpenerRunAgainMovesItsGroupToTheFrontWithoutACopy) {
  run("_pens");
  run("_anim");
  // Many repeats would make the list grow by a table each time if an opener merely appended; it
  // must stay at three.
  for (int i = 0; i < 1000; ++i) run("_pens");
  const auto& tables = ctx->get<ToolRegistry>().tables;
  EXPECT_EQ(tables, (std::vector<const ToolEntry*>{kBaseTools, kAnimTools, kPensTools}));
}

TEST_F(RegistryTest, AMenuRecordIsBoundByNameOrShownUnbound) {
  register_tools(*ctx, kOldTable);
  ToolRecord bound = make_tool_record(*ctx, "Buffers", "selbuf", 4, -1);
  EXPECT_EQ(bound.text, "^lBuffers");
  EXPECT_EQ(bound.handler, old_selbuf);
  EXPECT_EQ(bound.size, 4);
  // A name that is not found still gives a usable record: its handler is no_tool, not null, and
  // the letter b marks it in the menu.
  ToolRecord unbound = make_tool_record(*ctx, "Nothing", "nosuch");
  EXPECT_EQ(unbound.text, "^bNothing");
  EXPECT_EQ(unbound.letter(), 'b');
  EXPECT_EQ(unbound.handler, no_tool);
}

}  // namespace
}  // namespace pictra
