// The cell list, the gallery and the played picks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/recovery.hpp"
#include "core/script.hpp"
#include "image/cells.hpp"
#include "image/tests/cells_fixture.hpp"
#include "input/pen.hpp"
#include "platform/devices.hpp"

namespace pictra {
namespace {

// Each row starts afresh, pushes cells 0, 1 and 2, deletes, and pushes once more. The new number
// comes from the head alone: with cell 2 gone the head is 1, so the next is 2; with cell 1 gone
// the head is still 2, so the next is 3 and the gap stays open.
TEST(CellList, ANewCellIsNumberedOneAboveTheHead) {
  struct Case {
    const char* what;
    int deleted;  // of cells 0, 1, 2 (head 2); -1 deletes all
    int next;
  };
  const Case cases[] = {
      {"deleting the head lets its number be used again", 2, 2},
      {"deleting an older cell does not", 1, 3},
      {"deleting every cell starts again at 0", -1, 0},
  };
  for (const Case& c : cases) {
    ImageStore store(nullptr, 1 << 20);
    ASSERT_TRUE(store.set_up());
    Cells cells(store);
    EXPECT_EQ(cells.next_number(), 0);
    for (int i = 0; i < 3; ++i) cells.push(store.allocate(4, 4));
    ASSERT_EQ(cells.head()->number, 2);
    if (c.deleted < 0) {
      cells.delete_all();
    } else {
      ASSERT_TRUE(cells.remove(cells.find(c.deleted)));
    }
    Image* made = store.allocate(4, 4);
    cells.push(made);
    EXPECT_EQ(made->number, c.next) << c.what;
    EXPECT_EQ(cells.head(), made) << c.what;
  }
}

// Nothing here releases the reference that came with allocate, because the list takes it over at
// push and drops it in remove. With the brush's extra reference the count is 2 while listed and 1
// afterwards, so the image outlives its cell.
TEST(CellList, TheListsReferenceGoesWithTheCellAndAHolderKeepsIt) {
  ImageStore store(nullptr, 1 << 20);
  ASSERT_TRUE(store.set_up());
  Cells cells(store);
  const long before = store.conventional_free();
  Image* held = store.allocate(8, 8);
  cells.push(held);
  store.add_reference(held);  // a cell brush holds it
  ASSERT_TRUE(cells.remove(held));
  EXPECT_TRUE(cells.empty());
  EXPECT_EQ(held->reference_count, 1) << "the brush still has it";
  // A second remove must fail without touching the count, or the release below would act on memory
  // already given back.
  EXPECT_FALSE(cells.remove(held)) << "it is no longer on the list";
  store.release(held);
  EXPECT_EQ(store.conventional_free(), before);
}

// The first cell stands at (1, 21) and each next one at the last x plus its width plus 2, so
// widths 10 and 20 give 1, 13 and 35. A cell that would pass the right edge starts a new line, at
// the old y plus the tallest height plus 2: 21 + 40 + 2 = 63. The result may hold fewer spots than
// sizes: a second 300 x 300 cell would reach 323 + 300 = 623, past 400, and is left for another
// page.
TEST(GalleryLayout, LinesAndPages) {
  using Sizes = std::vector<GallerySize>;
  using Spots = std::vector<GallerySpot>;
  struct Case {
    const char* what;
    Sizes sizes;
    Spots spots;
  };
  auto xs = [](const Spots& s) {
    std::string out;
    for (const GallerySpot& p : s) out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return out;
  };
  const Case cases[] = {
      {"side by side, 2 pixels apart", {{10, 5}, {20, 8}, {3, 3}}, {{1, 21}, {13, 21}, {35, 21}}},
      {"a new line above the tallest", {{300, 40}, {250, 60}, {100, 10}}, {{1, 21}, {1, 63}, {253, 63}}},
      {"a cell that just fits ends at the right edge", {{509, 5}, {1, 5}}, {{1, 21}, {1, 28}}},
      {"a cell wider than the screen stands alone", {{700, 10}, {5, 5}}, {{1, 21}, {1, 33}}},
      {"the page ends before a cell that would reach the top", {{300, 300}, {300, 300}}, {{1, 21}}},
      {"a first cell taller than the screen is still shown, with its line",
       {{10, 900}, {10, 10}, {600, 5}},
       {{1, 21}, {13, 21}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xs(lay_out_gallery_page(c.sizes, 512, 400)), xs(c.spots)) << c.what;
  }
}

TEST(CellSequence, TheFrameCounterChoosesTheEntry) {
  struct Case {
    int n, frame, entry;
  };
  // The counter starts at 1 and the entries at 0, so the entry is (frame - 1) mod n: frame 7 of 3
  // gives 6 mod 3 = 0, frame 6 gives 5 mod 3 = 2.
  const Case cases[] = {{3, 7, 0}, {3, 6, 2}, {3, 1, 0}, {3, 2, 1}, {1, 5, 0}, {4, 4, 3}, {1000, 999, 998}};
  for (const Case& c : cases) EXPECT_EQ(sequence_entry(c.n, c.frame), c.entry) << c.n << " " << c.frame;
}

// The test tool: picks a cell and notes what it got.
struct PickLog {
  std::vector<int> numbers;  // -1 for none
  std::vector<int> frames;
  std::vector<std::pair<int, int>> pens;
  std::vector<std::pair<int, int>> spots;  // the cell's x and y
};

// Everything is noted after pick_cell returns, so the pen logged is the one the pick left behind.
// A pick that ends in a script error never comes back here and adds no entry.
void tpick(Context& ctx) {
  PickLog& log = ctx.get<PickLog>();
  Image* cell = pick_cell(ctx);
  log.numbers.push_back(cell != nullptr ? cell->number : -1);
  log.frames.push_back(loop_pass(ctx));
  const PenEvent& pen = pen_event(ctx);
  log.pens.emplace_back(pen.x, pen.y);
  log.spots.emplace_back(cell != nullptr ? cell->x : -1, cell != nullptr ? cell->y : -1);
}

const ToolEntry kPickTools[] = {{tpick, "tpick"}, {nullptr, ""}};

class CellPick : public testing::CellsTest {
 protected:
  void SetUp() override {
    CellsTest::SetUp();
    register_tools(*ctx, kAnimTools);
    register_tools(*ctx, kPickTools);
  }
  PickLog& log() { return ctx->get<PickLog>(); }
  int script_errors() { return ctx->get<RecoveryState>().escapes; }
};

TEST_F(CellPick, TheGalleryLeavesTheFrameMemoryAsItWas) {
  // 300 x 300 cells: one a page. The head (tag 3) is on the first page.
  add_cell(300, 300, 1);
  add_cell(300, 300, 2);
  add_cell(300, 300, 3);
  struct Case {
    const char* what;
    std::function<void()> input;
    int picked;  // the number, -1 for none
    int escapes;
  };
  // The cell covers x 1 to 300 and y 21 to 320, so a press at (450, 390) misses it and turns the
  // page, while (299, 320) still hits its last row. Pages run from the head down, 2, 1, 0, so
  // three turns come round to 2.
  const Case cases[] = {
      {"a pick on the first page", [&] { press(150, 150); }, 2, 0},
      {"pages turned round the list, then a pick", [&] {
         press(450, 390);
         press(450, 390);
         press(450, 390);
         press(5, 25);
       }, 2, 0},
      {"the second page picked", [&] { press(450, 390); press(299, 320); }, 1, 0},
      {"an escape on the third page", [&] { press(450, 390); press(450, 390); abort_at(100, 100); }, -1, 1},
  };
  for (const Case& c : cases) {
    fill_random(11);
    const auto before = picture();
    bool shown = false;
    // The flag is sticky, because the page is gone again before the checks run. The frame pixel at
    // (0, 20) is the old one with its 24 colour bits inverted and its top byte kept.
    watch = [&] {
      // While a page is up, the cell stands at (1, 21) framed.
      shown = shown || (pixels().get_pixel(1, 21) == testing::cell_pattern(3, 0, 0) &&
                        pixels().get_pixel(0, 20) == (before[20 * 512] ^ 0x00FFFFFFu));
    };
    log().numbers.clear();
    const int escapes_before = escapes;
    c.input();
    run(tpick);
    // The watch refers to before and shown, which end with this pass, and presses left unread
    // would go to the next case.
    watch = nullptr;
    tablet->samples.clear();
    EXPECT_TRUE(shown) << c.what;
    EXPECT_EQ(picture() == before, true) << c.what;
    EXPECT_EQ(escapes - escapes_before, c.escapes) << c.what;
    if (c.escapes == 0) {
      ASSERT_EQ(log().numbers.size(), 1u) << c.what;
      EXPECT_EQ(log().numbers[0], c.picked) << c.what;
    }
    for (Image* cell = cells().head(); cell != nullptr; cell = cell->next) {
      EXPECT_EQ(differs(*cell, cell->number + 1), "") << c.what << ": cell " << cell->number << " keeps its picture";
    }
  }
}

TEST_F(CellPick, AWideCellStandsAloneAndThePickIsRecordedWithItsHandle) {
  add_cell(20, 20, 1);
  add_cell(600, 10, 2);  // the head, wider than the screen
  fill_random(5);
  const auto before = picture();
  // The handle is the press relative to the cell's corner: (5 - 1, 37 - 33) = (4, 4), recorded
  // after the cell number 0. The corner's y comes from the wide cell's line: 21 + 10 + 2 = 33.
  press(5, 37);  // the small cell stands at (1, 33) on the second line
  start_recording(*ctx, h.platform().dos.open("rec.anm", platform::OpenMode::kCreateRW));
  run(tpick);
  close_script(*ctx);
  EXPECT_EQ(h.read_data_file("rec.anm"), "*cn 0 4 4 ");
  EXPECT_EQ(log().numbers, std::vector<int>{0});
  EXPECT_EQ(log().spots[0], std::make_pair(1, 33));
  EXPECT_EQ(picture() == before, true);
  EXPECT_EQ(differs(*cells().find(1), 2), "");
}

TEST_F(CellPick, WithoutCellsThePickSaysSoAndLeavesNoLineInTheRecording) {
  start_recording(*ctx, h.platform().dos.open("rec.anm", platform::OpenMode::kCreateRW));
  // With the head of the line already recorded, an empty file at the end shows that the failed
  // pick took it back.
  record_head(*ctx, "tpick", -1, -1);
  std::string shown;
  watch = [&] {
    if (shown.empty()) shown = box();
  };
  press_anywhere();
  run(tpick);
  close_script(*ctx);
  EXPECT_NE(shown.find("There are no cells"), std::string::npos) << shown;
  EXPECT_EQ(log().numbers, std::vector<int>{-1});
  EXPECT_EQ(h.read_data_file("rec.anm"), "");
}

TEST_F(CellPick, PlaybackNamesTheCellAndTheHandleBecomesThePen) {
  add_cell(8, 8, 1);
  add_cell(8, 8, 2);
  play("\ntpick -1 -1 *cn 0 3 5 ");
  EXPECT_EQ(log().numbers, std::vector<int>{0});
  EXPECT_EQ(log().pens[0], std::make_pair(3, 5));
  EXPECT_EQ(log().spots[0], std::make_pair(0, 0));
  EXPECT_EQ(script_errors(), 0);
}

TEST_F(CellPick, APlayedSequenceGivesTheEntryOfTheLoopPass) {
  add_cell(8, 8, 1);
  add_cell(8, 8, 2);
  add_cell(8, 8, 3);
  // The pick line offers three entries to each of the 8 passes. The log counts from 0 and passes
  // from 1, so index 5 is pass 6, (6 - 1) mod 3 = 2, the third entry, and index 6 is pass 7, back
  // at the first.
  play("\nanmlup -1 -1 \n*nr 8 \ntpick -1 -1 \n*anmb 3 \n*cn 0 1 1 *cn 1 2 2 *cn 2 3 3 \nanmelp -1 -1 ");
  ASSERT_EQ(log().numbers.size(), 8u);
  EXPECT_EQ(log().frames[5], 6);
  EXPECT_EQ(log().numbers[5], 2) << "frame 6 of 3 entries: the third";
  EXPECT_EQ(log().frames[6], 7);
  EXPECT_EQ(log().numbers[6], 0) << "frame 7: the first";
  EXPECT_EQ(log().pens[6], std::make_pair(1, 1));
  EXPECT_EQ(script_errors(), 0);
}

TEST_F(CellPick, BadPicksInAScriptAreScriptErrors) {
  add_cell(8, 8, 1);
  const char* scripts[] = {
      "\ntpick -1 -1 *cn 4 0 0 ",             // no such cell
      "\ntpick -1 -1 *anmb 0 ",               // no entries: no frame can be chosen
      "\ntpick -1 -1 *anmb -2 *cn 0 0 0 ",    // a negative count
      "\ntpick -1 -1 *anmb 1001 *cn 0 0 0 ",  // past the bound
      "\ntpick -1 -1 *anmb 2 *cn 0 0 0 *phit 0 0 0 ",  // an entry that is not one
      "\ntpick -1 -1 *anmb 1 *cn 3 0 0 ",     // the entry used names no cell
      "\ntpick -1 -1 *phit -1 -1 0 0 1 1 31 ",
      "\ntpick -1 -1 *cn 0 1 ",
  };
  // The error count is not reset between scripts, so each script must add exactly one. The log is
  // not cleared either: a single pick that got through would fail this check and the later ones.
  int errors = 0;
  for (const char* script : scripts) {
    press_anywhere();  // the script error's message waits for it
    play(script);
    EXPECT_EQ(script_errors(), ++errors) << script;
    EXPECT_TRUE(log().numbers.empty()) << script;
    EXPECT_EQ(script_mode(*ctx), kInteractive) << script;
    tablet->samples.clear();
  }
}

}  // namespace
}  // namespace pictra
