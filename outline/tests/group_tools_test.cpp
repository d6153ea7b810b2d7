// The group tools played from scripts over the real message texts: vector
// files loaded as groups and written back, outline files loaded and saved,
// groups deleted, and the script behaviour that carries the groups.
#include "outline/group_tools.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "outline/groups.hpp"
#include "outline/pgn.hpp"
#include "outline/vex.hpp"
#include "shapes/tests/shapes_fixture.hpp"

namespace pictra {
namespace {

using Points = std::vector<std::pair<int, int>>;

// A polygon as plain values, so that what went into a file and what came out compare with ==,
// independent of the store's linked records.
struct Record {
  int scalen, scaled, xlatex, xlatey;
  std::uint32_t colour;
  std::vector<Points> contours;
  friend bool operator==(const Record&, const Record&) = default;
};

// Makes the text of a vector file by building each record as a polygon in a store of its own and
// writing it with write_vex_record. The scale and translation are cut to 16 bits, so test values
// have to fit.
std::string vex_file(const std::vector<Record>& records) {
  std::vector<std::uint8_t> out;
  RecordStore store;
  for (const Record& r : records) {
    PolygonHeader* p = store.new_polygon(r.colour);
    p->scalen = static_cast<std::int16_t>(r.scalen);
    p->scaled = static_cast<std::int16_t>(r.scaled);
    p->xlatex = static_cast<std::int16_t>(r.xlatex);
    p->xlatey = static_cast<std::int16_t>(r.xlatey);
    for (const Points& pts : r.contours) {
      Contour* c = store.new_contour(*p);
      for (const auto& [x, y] : pts) store.append_point(*c, x, y);
    }
    write_vex_record(*p, VexFrame{}, out);
    store.free_polygon(p);
  }
  return std::string(out.begin(), out.end());
}

// The reverse of vex_file. The loop relies on read_vex_record moving pos past each record, and any
// status but kPolygon ends it. A damaged record thus looks like the end of the file, and shows
// only as missing records in the caller's comparison.
std::vector<Record> vex_records(const std::string& text) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  RecordStore store;
  std::vector<Record> out;
  std::size_t pos = 0;
  for (;;) {
    VexRead r = read_vex_record(store, bytes, pos, VexFrame{});
    if (r.status != VexRead::Status::kPolygon) break;
    Record rec{r.polygon->scalen, r.polygon->scaled, r.polygon->xlatex, r.polygon->xlatey, r.polygon->pcolor, {}};
    for (const Contour* c = r.polygon->first; c != nullptr; c = c->next) {
      rec.contours.emplace_back();
      for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) rec.contours.back().emplace_back(p->x, p->y);
    }
    out.push_back(rec);
    store.free_polygon(r.polygon);
  }
  return out;
}

// The points as stored, before the polygon's scale and translation are applied.
std::vector<Points> contours_of(const LookRecord& look) {
  std::vector<Points> out;
  for (const Contour* c = look.polygon->first; c != nullptr; c = c->next) {
    out.emplace_back();
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) out.back().emplace_back(p->x, p->y);
  }
  return out;
}

void htgl(Context& ctx) { halotogl(ctx); }
// Lets the scripts call the tool as htgl; the entry with the null function ends the table.
const ToolEntry kTestTools[] = {{htgl, "htgl"}, {nullptr, ""}};

class GroupTools : public testing::ShapesTest {
 protected:
  void SetUp() override {
    ShapesTest::SetUp();
    prepare_run();
  }
  // Kept apart from SetUp so that new_run can register the tools again after fresh_run.
  void prepare_run() {
    register_tools(*ctx, kPolyTools);
    register_tools(*ctx, kTestTools);
  }
  // The groups in memory are gone after this, but the data files stay, which is how a test carries
  // groups from one run to the next.
  void new_run() {
    fresh_run();
    prepare_run();
  }
  OutlineGroups& groups() { return ctx->get<OutlineGroups>(); }
  // A press on the picture at (x, y): region and item are both -1.
  static std::string phit(int x, int y) {
    return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 ";
  }
  // A press on line n of the prompt, which is region 7; the coordinates are left at 0.
  static std::string line(int n) { return "\n*phit 7 " + std::to_string(n) + " 0 0 0 0 31 "; }
  // The contours of every outline of every group.
  std::vector<std::vector<Points>> outlines() {
    std::vector<std::vector<Points>> out;
    for (const ListNode* g = groups().groups; g != nullptr; g = g->next) {
      for (const ListNode* e = g->entries(); e != nullptr; e = e->next) {
        // Entries without a look are passed over. The result is one flat list, so it does not tell
        // which group an outline belongs to.
        if (e->look() != nullptr) out.push_back(contours_of(*e->look()));
      }
    }
    return out;
  }
};

const Record kTriangle{1, 1, 0, 0, 0x00FF8040, {{{100, 100}, {200, 100}, {150, 180}}}};
// The second contour lies inside the first, so a tool that keeps only one contour per record is
// found out.
const Record kSquare{1, 1, 0, 0, 0x000000FF, {{{300, 50}, {350, 50}, {350, 90}, {300, 90}}, {{310, 60}, {320, 60}, {315, 70}}}};

TEST_F(GroupTools, AVectorFileBecomesOneGroupOfFilledOutlines) {
  h.write_data_file("A.VEX", vex_file({{1, 20, 5, 6, 0x00102030, {{{40, 60}, {400, 0}, {0, 600}}}}, kTriangle}));
  play("ldvxgrp -1 -1 \n*f A.VEX ");
  // Two records in the file, but one group: each record becomes an entry of it.
  ASSERT_EQ(groups().count(), 1);
  const ListNode* first = groups().groups->entries();
  ASSERT_NE(first, nullptr);
  const LookRecord& look = *first->look();
  // Finer than 1/10: rescaled to 100/1000, the points keep their places.
  EXPECT_EQ(look.polygon->scalen, 100);
  EXPECT_EQ(look.polygon->scaled, 1000);
  // Going from 1/20 to 100/1000 = 1/10 halves the stored numbers: 40 / 20 and 20 / 10 are both 2.
  EXPECT_EQ(contours_of(look), (std::vector<Points>{{{20, 30}, {200, 0}, {0, 300}}}));
  EXPECT_EQ(look.flags, look_flag::kInterior);
  EXPECT_EQ(look.outline_mode, 0);
  EXPECT_EQ(look.aliasing, 1);
  EXPECT_EQ(look.outline_colour, 0x00102030u);
  EXPECT_EQ(look.shadow_colour, 0x00102030u);
  EXPECT_EQ(look.shadow_x, 0);
  // The box is in picture coordinates: x reaches from 0 to 200 / 10 = 20, moved by 5, and y from 0
  // to 300 / 10 = 30, moved by 6.
  EXPECT_EQ((std::vector<int>{look.left, look.top, look.right, look.bottom}), (std::vector<int>{5, 6, 25, 36}));
  EXPECT_EQ(first->next->look()->polygon->scalen, 1);  // 1/1 stays

  // No records: no group, and the tool says it is done.
  h.write_data_file("EMPTY.VEX", "");
  prompt_press(3);  // the selector's rows: the picture name, A, EMPTY
  run(ldvxgrp);
  EXPECT_EQ(groups().count(), 1);
  EXPECT_NE(box().find("loaded as a new"), std::string::npos) << box();
  EXPECT_EQ(escapes, 0);
}

TEST_F(GroupTools, VectorRecordsComeBackThroughAnOutlineFileInAFreshRun) {
  // The polygon tool's record of an entered triangle, and a record with
  // two contours after it.
  register_tools(*ctx, kShapesTools);
  // The polygon tool's record takes the current colour, which must be the triangle's for the
  // comparison with kTriangle to hold.
  show_colour(*ctx, kTriangle.colour);
  play("plygon -1 -1 " + phit(100, 100) + phit(200, 100) + phit(150, 180) + line(7) + line(7));
  play("plyvec -1 -1 \n*f IN.VEX ");
  // A vector file is a plain run of records, so a second one can be added by joining the texts.
  h.write_data_file("IN.VEX", h.read_data_file("IN.VEX") + vex_file({kSquare}));
  // Checked before the round trip, so that a later difference points to the group tools and not to
  // the input.
  ASSERT_EQ(vex_records(h.read_data_file("IN.VEX")), (std::vector<Record>{kTriangle, kSquare}));
  play("ldvxgrp -1 -1 \n*f IN.VEX ");
  play("savplyh -1 -1 \n*f KEEP.PGN ");
  ASSERT_TRUE(h.platform().dos.exists("KEEP.PGN"));
  // Without the fresh run the groups would still be in memory, and OUT.VEX would prove nothing
  // about KEEP.PGN.
  new_run();
  play("ldplyh -1 -1 \n*f KEEP.PGN ");
  EXPECT_EQ(groups().count(), 1);
  play("savxgrp -1 -1 \n*f OUT.VEX ");
  EXPECT_EQ(escapes, 0);
  EXPECT_EQ(vex_records(h.read_data_file("OUT.VEX")), (std::vector<Record>{kTriangle, kSquare}));
}

TEST_F(GroupTools, LoadingAnOutlineFileDropsTheGroupsOnlyWhenAsked) {
  h.write_data_file("A.VEX", vex_file({kTriangle}));
  play("ldvxgrp -1 -1 \n*f A.VEX ");
  play("savplyh -1 -1 \n*f ONE.PGN ");
  // Read only: loading needs no write access.
  ASSERT_EQ(chmod((h.data_dir() / "ONE.PGN").c_str(), 0444), 0);
  play("ldplyh -1 -1 \n*f ONE.PGN " + phit(10, 10));  // keeps them
  EXPECT_EQ(groups().count(), 2);
  play("ldplyh -1 -1 \n*f ONE.PGN " + line(1));  // drops them
  EXPECT_EQ(groups().count(), 1);
  // A damaged file is reported and leaves the groups alone.
  std::string damaged = h.read_data_file("ONE.PGN");
  damaged[6] = 40;
  h.write_data_file("BAD.PGN", damaged);
  bool refused = false;
  // Latched, because the box may show another text by the time play returns.
  watch = [&] { refused = refused || box().find("not an outline file") != std::string::npos; };
  press(10, 10);  // the acknowledgement
  play("ldplyh -1 -1 \n*f BAD.PGN " + line(0));
  EXPECT_EQ(groups().count(), 1);
  EXPECT_TRUE(refused);
}

TEST_F(GroupTools, DeletingKeepsAGroupPressedTwiceAndLineSixDeletesAll) {
  h.write_data_file("A.VEX", vex_file({kTriangle}));
  h.write_data_file("B.VEX", vex_file({kSquare}));
  for (const char* name : {"A", "B", "A"}) play(std::string("ldvxgrp -1 -1 \n*f ") + name + ".VEX ");
  ASSERT_EQ(groups().count(), 3);
  // The loading order makes this the square's group. The presses below fit that: (150, 101) is one
  // pixel off the triangle's bottom edge, and (350, 70) lies on the square's right edge.
  ListNode* second = groups().groups->next;
  // On the first group's outline twice: it stays; then the second group is
  // shown, picked and deleted with a press beside it; line 8 ends.
  play("delplyh -1 -1 " + phit(150, 101) + phit(150, 101) + phit(350, 70) + phit(10, 10) + line(8));
  EXPECT_EQ(groups().count(), 2);
  // The deleted group is compared by address only; second must not be dereferenced any more.
  for (const ListNode* g = groups().groups; g != nullptr; g = g->next) EXPECT_NE(g, second);
  play("delplyh -1 -1 " + line(6));
  EXPECT_EQ(groups().groups, nullptr);
  // Counts the records of the whole store, so the entries, polygons, contours and points have to
  // be released along with the groups.
  EXPECT_EQ(ctx->get<RecordStore>().live(), 0);
}

TEST_F(GroupTools, TheScriptBehaviourCarriesTheGroupsIntoAPlayback) {
  h.write_data_file("A.VEX", vex_file({kTriangle, kSquare}));
  play("ldvxgrp -1 -1 \n*f A.VEX ");
  h.write_data_file("GROUPS.PGN", "");  // listed, so the selector offers it
  prompt_press(2);                      // its row
  const std::string script = record_run("htgl", htgl);
  EXPECT_NE(script.find(" *halotogl 1 "), std::string::npos) << script;
  const std::string saved = h.read_data_file("GROUPS.PGN");
  // The file was created empty, so its size shows that the recording wrote the groups into it.
  EXPECT_GT(saved.size(), 16u);

  new_run();
  play(script);
  EXPECT_EQ(escapes, 0);
  // The fresh run starts without groups, so these outlines can only have come through the script
  // and the file it names.
  EXPECT_EQ(outlines(), (std::vector<std::vector<Points>>{kTriangle.contours, kSquare.contours}));

  // A file that gives no group ends the playback with a script error.
  new_run();
  // A well-formed file with no groups in it. It passes as an outline file, so the message is a
  // different one from that for a damaged file.
  const std::vector<std::uint8_t> none = write_pgn(nullptr, PgnFrame{});
  h.write_data_file("NONE.PGN", std::string(none.begin(), none.end()));
  std::vector<std::string> shown;
  // Keeps each text the box shows, since two messages follow one another and the first must be the
  // one about the groups.
  watch = [&] { shown.push_back(box()); };
  press(10, 10);  // the message, then the script error
  press(10, 10);
  play("\nhtgl -1 -1  *halotogl 1 *f NONE.PGN ");
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.front().find("no outline groups"), std::string::npos) << shown.front();
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                          [](const std::string& b) { return b.find("playback ends") != std::string::npos; }));
  EXPECT_EQ(groups().groups, nullptr);
}

}  // namespace
}  // namespace pictra
