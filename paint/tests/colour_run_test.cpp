/*
 * Checks the colour run, a list of up to 32 colours with an insertion mark: blending a colour out
 * of it, editing it on a strip of cells and storing it as a fixed-size file. Lookups take a
 * position as a of b, or as a pressure from 0 to 31, and blend between neighbouring colours. The
 * editing and file tests share two helpers that build a run from a plain list and read its counted
 * slots back.
 */
#include "paint/colour_run.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pictra {
namespace {

TEST(ColourRunLookup, BlendsAlongTheRunAndNeverReadsPastIt) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> run;
    int a, b;
    std::uint32_t want;
  };
  std::vector<std::uint32_t> grades(32);
  for (int i = 0; i < 32; ++i) grades[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i * 8) * 0x010101u;
  // Position a / b is spread over the n - 1 gaps between the colours. For the 32 greys at 31 of 62
  // that is 15.5, half way between 120 and 128, so 124 or 0x7C.
  const Case cases[] = {
      {"black to white, 1 of 2", {0x000000, 0xFFFFFF}, 1, 2, 0x808080},
      {"black to white, 2 of 2", {0x000000, 0xFFFFFF}, 2, 2, 0xFFFFFF},
      {"black to white, 0 of 2", {0x000000, 0xFFFFFF}, 0, 2, 0x000000},
      {"a below 0 is the first", {0x000000, 0xFFFFFF}, -5, 2, 0x000000},
      {"a beyond b is the last", {0x000000, 0xFFFFFF}, 9, 2, 0xFFFFFF},
      {"32 colours at a = b: the last", grades, 7, 7, grades[31]},
      {"32 colours half way", grades, 31, 62, 0x7C7C7C},
      {"b = 0: the first", {0x102030, 0xFFFFFF}, 0, 0, 0x102030},
      {"one colour", {0x00ABCDEF}, 3, 4, 0x00ABCDEF},
      {"red to blue a third of the way", {0xFF0000, 0x0000FF}, 1, 3, 0xAA0055},
      {"the mask bit is not a component", {0x80FFFFFF, 0x80FFFFFF}, 1, 2, 0x00FFFFFF},
  };
  for (const Case& c : cases) {
    // A heap block of exactly n slots: a read past the last is reported.
    const std::vector<std::uint32_t> run(c.run);
    EXPECT_EQ(run_colour_at(run, c.a, c.b), c.want) << c.what;
  }
  EXPECT_EQ(run_colour_at({}, 1, 2), 0u) << "an empty run";
}

TEST(ColourRunLookup, PressureBlendsToThePenultimateSegmentOnly) {
  const std::vector<std::uint32_t> bw = {0x000000, 0xFFFFFF};
  // Pressure counts in 32nds, so the top value 31 stops just short of the last colour: towards
  // white it gives 0xF8, and with three colours 31 * 2 / 32 = 1.9375 leaves about a sixteenth of
  // the white, 0x10.
  EXPECT_EQ(run_colour_at_pressure(bw, 0), 0x000000u);
  EXPECT_EQ(run_colour_at_pressure(bw, 16), 0x808080u);
  EXPECT_EQ(run_colour_at_pressure(bw, 31), 0xF8F8F8u);
  EXPECT_EQ(run_colour_at_pressure(bw, 99), 0xF8F8F8u) << "clamped to 31";
  const std::vector<std::uint32_t> three = {0x000000, 0xFFFFFF, 0x000000};
  EXPECT_EQ(run_colour_at_pressure(three, 31), 0x101010u);
}

TEST(ColourRunDefault, CurrentGreyBackgroundGreyOrBlackGreyWhiteGrey) {
  const ColourRun usual = default_colour_run(0x00FF0000, 0x00000000);
  EXPECT_EQ(usual.colours().size(), 4u);
  EXPECT_EQ(std::vector<std::uint32_t>(usual.colours().begin(), usual.colours().end()),
            (std::vector<std::uint32_t>{0x00FF0000, kMiddleGrey, 0x00000000, kMiddleGrey}));
  const ColourRun greys = default_colour_run(kMiddleGrey, kMiddleGrey);
  EXPECT_EQ(std::vector<std::uint32_t>(greys.colours().begin(), greys.colours().end()),
            (std::vector<std::uint32_t>{0x00000000, kMiddleGrey, 0x00FFFFFF, kMiddleGrey}));
}

ColourRun run_of(std::vector<std::uint32_t> colours, int insertion) {
  ColourRun run;
  run.count = static_cast<int>(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) run.slots[i] = colours[i];
  run.insertion = insertion;
  return run;
}

std::vector<std::uint32_t> colours_of(const ColourRun& run) { return {run.colours().begin(), run.colours().end()}; }

TEST(ColourRunStrip, PressesOnTheStripMoveTheMarkOrTakeItsColourOut) {
  // The mark counts from 1 and may stand one past the last colour. A press on another cell moves
  // it and returns false; a press on the marked cell takes that colour out, and the colours after
  // it close up under the mark.
  ColourRun run = run_of({1, 2, 3}, 1);
  EXPECT_FALSE(press_run_cell(run, 2));
  EXPECT_EQ(run.insertion, 2);
  EXPECT_TRUE(press_run_cell(run, 2));
  EXPECT_EQ(colours_of(run), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_TRUE(press_run_cell(run, 2)) << "again: the next colour";
  EXPECT_EQ(colours_of(run), (std::vector<std::uint32_t>{1}));
  EXPECT_FALSE(press_run_cell(run, 2)) << "the mark stands after the last colour: nothing to take";
  EXPECT_EQ(colours_of(run), (std::vector<std::uint32_t>{1}));
  EXPECT_FALSE(press_run_cell(run, 9));
  EXPECT_EQ(run.insertion, 2) << "not past n + 1";

  ColourRun full = run_of(std::vector<std::uint32_t>(32, 7), 32);
  EXPECT_FALSE(insert_run_colour(full, 8)) << "a 33rd colour";
  EXPECT_EQ(full.count, 32);
  EXPECT_FALSE(press_run_cell(full, 33));

  ColourRun some = run_of({1, 2}, 2);
  EXPECT_TRUE(insert_run_colour(some, 9));
  EXPECT_TRUE(insert_run_colour(some, 8));
  EXPECT_EQ(colours_of(some), (std::vector<std::uint32_t>{1, 9, 8, 2})) << "each goes in after the one before";
  EXPECT_EQ(some.insertion, 4);
}

TEST(ColourRunStrip, CellsAreAtLeastOnePixelWide) {
  struct Case {
    int offset, width, cell;
  };
  // At width 160 a cell is 160 / 32 = 5 pixels, so offset 5 begins cell 2. At width 20 the
  // division gives 0, and the one-pixel minimum puts offset 19 in cell 20; results stay within 1
  // to 32.
  const Case cases[] = {{0, 160, 1}, {4, 160, 1}, {5, 160, 2}, {159, 160, 32}, {0, 20, 1},
                        {19, 20, 20}, {40, 20, 32}, {0, 0, 1},   {-3, 160, 1}};
  for (const Case& c : cases) EXPECT_EQ(run_strip_cell(c.offset, c.width), c.cell) << c.offset << " of " << c.width;
}

TEST(CrfFile, IsAlways129BytesAndReadsOnlyTheCountedSlots) {
  ColourRun run = run_of({0x00112233, 0x80445566, 0x00778899}, 4);
  run.slots[10] = 0x0BADBEEF;  // an unused slot is written too
  const auto bytes = encode_crf(run);
  // One count byte and 32 slots of 4 bytes, lowest byte first: slot i starts at 1 + 4 * i, so slot
  // 10 starts at byte 41.
  EXPECT_EQ(bytes.size(), 129u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 0x33);
  EXPECT_EQ(bytes[8], 0x80) << "the second slot's attribute byte";
  EXPECT_EQ(bytes[41], 0xEF);
  const CrfResult back = decode_crf(bytes);
  EXPECT_EQ(back.fault, CrfFault::kNone);
  EXPECT_EQ(colours_of(back.run), (std::vector<std::uint32_t>{0x00112233, 0x80445566, 0x00778899}));
  // Count and slots fill the 129 bytes, which leaves no room for the mark; after decoding it
  // stands behind the last colour, at 3 + 1.
  EXPECT_EQ(back.run.insertion, 4);

  std::vector<std::uint8_t> bad(bytes.begin(), bytes.end());
  bad[0] = 40;
  EXPECT_EQ(decode_crf(bad).fault, CrfFault::kCount);
  bad[0] = 32;
  EXPECT_EQ(decode_crf(bad).fault, CrfFault::kNone);
  // Count 32 has just been accepted, so this fault comes from the length alone.
  bad.pop_back();
  EXPECT_EQ(decode_crf(bad).fault, CrfFault::kShort);
  EXPECT_EQ(decode_crf({}).fault, CrfFault::kShort);
}

}  // namespace
}  // namespace pictra
