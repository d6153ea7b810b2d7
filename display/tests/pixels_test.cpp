/*
 * Tests the primitives that read, fill, copy and exchange pixels, with most care for what happens
 * at the edges of an image. A test points target, or source and destination, at the board's screen
 * or at small memory images, describes the run in the shared copy record or the block, and calls
 * the primitive with the destination position. Colours and write modes come from the pipeline in
 * the same context, so they are set there beforehand. Whole rows or whole images are compared in
 * many places, so a stray write fails as surely as a missing one.
 */
#include "display/pixels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "paint/pipeline.hpp"

namespace pictra {
namespace {

// A distinct value for every position, so a pixel read from the wrong row
// or column shows.
constexpr std::uint32_t mark(int x, int y) {
  // The low eight bits of the row sit above the column, so mark(511, 399) is 0x008F01FF. The top
  // byte stays 0, which keeps the mask bit clear.
  return 0x00000000u | (static_cast<std::uint32_t>(y & 0xFF) << 16) | static_cast<std::uint32_t>(x & 0xFFFF);
}

struct Machine {
  // The order of the members matters: ctx is built from platform, and the two references below are
  // taken out of ctx, so they are good just as long as this Machine lives.
  platform::Platform platform;
  Context ctx{platform, {}};
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = ctx.get<Pipeline>();

  void mark_image(MemoryImage& image) {
    for (int y = 0; y < image.image().height; ++y) {
      for (int x = 0; x < image.image().width; ++x) image.at(x, y) = mark(x, y);
    }
  }
};

TEST(PixelLayout, ColourComponentsAndMakeColour) {
  EXPECT_EQ(make_colour(1, 2, 3), 0x00010203u);
  // The 0x80 in the top byte belongs to no component, so red is 0xFF and not a larger number.
  EXPECT_EQ(red(0x80FF1020), 255);
  EXPECT_EQ(green(0x80FF1020), 16);
  EXPECT_EQ(blue(0x80FF1020), 32);
  EXPECT_EQ(make_colour(red(0x00ABCDEF), green(0x00ABCDEF), blue(0x00ABCDEF)), 0x00ABCDEFu);
}

TEST(Pixels, ScreenImageLiesOnTheBoardsFrameMemory) {
  Machine run;
  EXPECT_EQ(run.px.screen_image, &run.px.screen);
  EXPECT_EQ(run.px.target, run.px.screen_image);
  EXPECT_EQ(run.px.screen.storage, Storage::kBoard);
  EXPECT_EQ(run.px.screen.width, 512);
  EXPECT_EQ(run.px.screen.height, 400);
  // put_pixel takes no colour; the value it writes comes from the pipeline.
  run.pipe.set_write_colour(0x00ABCDEF);
  run.px.put_pixel(7, 3);
  EXPECT_EQ(run.platform.board->row(3)[7], 0x00ABCDEFu);  // row 0 is the bottom row of memory too
  // Rows lie 512 words apart in the frame memory, so this is word 15 * 512 + 511 = 8191.
  EXPECT_EQ(run.px.screen.locate(511, 15), run.platform.board->memory() + 15 * 512 + 511);

  run.px.set_screen_height(200);
  EXPECT_EQ(run.px.screen.height, 200);
  // The height may exceed the 400 rows of the start, but stops at 512.
  run.px.set_screen_height(600);
  EXPECT_EQ(run.px.screen.height, 512);
}

TEST(Pixels, ReadsOffTheTargetGiveTheOffImageColour) {
  Machine run;
  // Fills the rows above the 400 row screen too. A read that missed the height check would then
  // return a mark and not the background colour.
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) run.platform.board->row(y)[x] = mark(x, y);
  }
  MemoryImage small(5, 4);
  run.mark_image(small);
  run.px.background_colour = 0x00C0FFEE;
  struct Case {
    std::string what;
    Image* target;
    int x, y;
    std::uint32_t want;
  };
  // Several of these positions fall on real pixels if the column is not checked: column 512 of row
  // 0 is the same word as column 0 of row 1, and column 5 of the small image is likewise the start
  // of its next row.
  const Case cases[] = {
      {"left of row 0", &run.px.screen, -1, 0, 0x00C0FFEE},
      {"right of row 0", &run.px.screen, 512, 0, 0x00C0FFEE},
      {"above the top row", &run.px.screen, 0, 400, 0x00C0FFEE},  // memory is there, the screen is not
      {"below the bottom row", &run.px.screen, 0, -1, 0x00C0FFEE},
      {"last pixel", &run.px.screen, 511, 399, mark(511, 399)},
      {"first pixel", &run.px.screen, 0, 0, mark(0, 0)},
      {"memory image, past the row", &small.image(), 5, 0, 0x00C0FFEE},
      {"memory image, past the top", &small.image(), 0, 4, 0x00C0FFEE},
      {"memory image, inside", &small.image(), 4, 3, mark(4, 3)},
  };
  for (const auto& c : cases) {
    run.px.target = c.target;
    EXPECT_EQ(run.px.get_pixel(c.x, c.y), c.want) << c.what;
  }
}

TEST(Pixels, FillSpanOrdersAndClipsItsEnds) {
  struct Case {
    std::string what;
    int x1, y, x2;
    int first, last;  // columns of row `y` expected filled; first > last: none
  };
  const Case cases[] = {
      {"ends in either order", 10, 5, 3, 3, 10},
      {"wholly left", -20, 5, -1, 1, 0},
      {"wholly right", 600, 5, 700, 1, 0},
      {"over both edges", -5, 5, 600, 0, 511},
      {"one pixel", 7, 5, 7, 7, 7},
      {"last column", 511, 5, 520, 511, 511},
      {"row below", 0, -1, 10, 1, 0},
      {"row above", 0, 400, 10, 1, 0},
  };
  for (const auto& c : cases) {
    // A fresh machine for each case, since the comparison expects zero wherever the span did not
    // write.
    Machine run;
    run.pipe.set_write_colour(0x00FF0000);
    run.px.fill_span(c.x1, c.y, c.x2);
    // Covers all 512 rows, so a span at y 400, which is off the screen but still inside the
    // memory, would be noticed.
    std::vector<std::uint32_t> want(512 * 512, 0);
    // For the cases with nothing to fill first is greater than last, so the loop does not run and
    // a y of -1 is not used as an index.
    for (int x = c.first; x <= c.last; ++x) want[c.y * 512 + x] = 0x00FF0000;
    const std::uint32_t* memory = run.platform.board->memory();
    EXPECT_TRUE(std::equal(want.begin(), want.end(), memory)) << c.what;
  }
}

TEST(Pixels, FillRectangleVisitsRowsUpward) {
  struct Case {
    std::string what;
    // Unlike the ends of fill_span, these are not put in order: 4 to 2 fills nothing.
    int y1, y2;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"y1 above y2", 4, 2, {}},
      {"one row", 3, 3, {3}},
      {"three rows", 1, 3, {1, 2, 3}},
      {"clipped to the image", -2, 1, {0, 1}},
  };
  for (const auto& c : cases) {
    Machine run;
    MemoryImage image(6, 5);
    run.px.target = &image.image();
    run.pipe.set_write_colour(9);
    // Columns 1 to 4 of an image 6 wide, so columns 0 and 5 must stay 0 in the filled rows as
    // well.
    run.px.fill_rectangle(1, c.y1, 4, c.y2);
    for (int y = 0; y < 5; ++y) {
      const bool on = std::find(c.rows.begin(), c.rows.end(), y) != c.rows.end();
      EXPECT_EQ(image.row(y), on ? (std::vector<std::uint32_t>{0, 9, 9, 9, 9, 0})
                                 : std::vector<std::uint32_t>(6, 0))
          << c.what << " row " << y;
    }
  }
}

TEST(Pixels, CopySpanClipsBothEndsAndMirrorsTheWholeRun) {
  // The source row holds S0 .. S9 as 100 .. 109 at columns 0 .. 9.
  const std::uint32_t o = 0;  // untouched destination
  struct Case {
    std::string what;
    int source_x, count, dx;
    bool mirror;
    std::vector<std::uint32_t> want;  // destination columns 0 .. 11
  };
  // Clipping must not shift the pairing of pixels. Unmirrored, destination column d takes source
  // column source_x + d - dx; mirrored, it takes source_x + count - 1 - (d - dx), with the count
  // as asked for and not as clipped. With count 10 and dx -3, column 0 takes S3 plain and S6
  // mirrored. With source_x 8, count 5 and dx 1, the mirrored columns 1 to 3 would need S12 to
  // S10, so they stay untouched and S9 lands on column 4.
  const Case cases[] = {
      {"front cut", 0, 10, -3, false, {103, 104, 105, 106, 107, 108, 109, o, o, o, o, o}},
      {"front cut, mirrored: the true mirror", 0, 10, -3, true,
       {106, 105, 104, 103, 102, 101, 100, o, o, o, o, o}},
      {"mirrored A B C D", 0, 4, 2, true, {o, o, 103, 102, 101, 100, o, o, o, o, o, o}},
      {"source front cut moves the destination", -2, 5, 0, false, {o, o, 100, 101, 102, o, o, o, o, o, o, o}},
      {"source front cut, mirrored", -2, 5, 0, true, {102, 101, 100, o, o, o, o, o, o, o, o, o}},
      {"source end cut", 8, 5, 1, false, {o, 108, 109, o, o, o, o, o, o, o, o, o}},
      {"source end cut, mirrored", 8, 5, 1, true, {o, o, o, o, 109, 108, o, o, o, o, o, o}},
      {"destination end cut", 0, 5, 9, false, {o, o, o, o, o, o, o, o, o, 100, 101, 102}},
      {"destination end cut, mirrored", 0, 5, 9, true, {o, o, o, o, o, o, o, o, o, 104, 103, 102}},
      {"count 0", 0, 0, 0, false, std::vector<std::uint32_t>(12, o)},
      {"negative count", 0, -4, 0, true, std::vector<std::uint32_t>(12, o)},
      {"wholly left", 0, 3, -3, false, std::vector<std::uint32_t>(12, o)},
      {"source wholly right", 10, 3, 0, false, std::vector<std::uint32_t>(12, o)},
  };
  for (const auto& c : cases) {
    Machine run;
    MemoryImage src(10, 2);
    MemoryImage dst(12, 2);
    // The values go in row 1 and are copied to row 0, so a mix-up of source and destination rows
    // shows.
    for (int x = 0; x < 10; ++x) src.at(x, 1) = 100 + x;
    run.px.source = &src.image();
    run.px.destination = &dst.image();
    run.px.copy.source_x = c.source_x;
    run.px.copy.source_y = 1;
    run.px.copy.count = c.count;
    run.px.copy.mirror = c.mirror;
    run.px.copy_span(c.dx, 0);
    EXPECT_EQ(dst.row(0), c.want) << c.what;
    EXPECT_EQ(dst.row(1), std::vector<std::uint32_t>(12, o)) << c.what;
  }
}

TEST(Pixels, CopySpanLeavesRowsOffEitherImage) {
  Machine run;
  MemoryImage src(4, 2, 7);
  MemoryImage dst(4, 2);
  run.px.source = &src.image();
  run.px.destination = &dst.image();
  run.px.copy.count = 4;
  // In each pair one row is valid and the other lies just outside an image of two rows, which
  // tests the source check and the destination check separately.
  for (const auto& [sy, dy] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 2}}) {
    run.px.copy.source_y = sy;
    run.px.copy_span(0, dy);
  }
  EXPECT_EQ(dst.pixels(), std::vector<std::uint32_t>(8, 0));
}

TEST(Pixels, RowsWiderThanTheScratchRowAreMovedWhole) {
  Machine run;
  constexpr int kWide = 2000;
  MemoryImage a(kWide, 1);
  MemoryImage b(kWide, 1);
  // The two ranges, 1 to 2000 and 100000 to 101999, do not overlap, so a value tells which image
  // it came from.
  for (int x = 0; x < kWide; ++x) a.at(x, 0) = 1 + x, b.at(x, 0) = 100000 + x;
  run.px.source = &a.image();
  run.px.destination = &b.image();
  run.px.copy.source_x = 0;
  run.px.copy.source_y = 0;
  run.px.copy.count = kWide;

  // The same record serves both calls: here it describes the run in a that trades places with b.
  run.px.span_exchange(0, 0);
  for (int x = 0; x < kWide; ++x) {
    ASSERT_EQ(a.at(x, 0), 100000u + x) << x;
    ASSERT_EQ(b.at(x, 0), 1u + x) << x;
  }

  run.px.copy.mirror = true;
  run.px.copy_span(0, 0);  // a (now 100000 ..) reversed onto b
  for (int x = 0; x < kWide; ++x) ASSERT_EQ(b.at(x, 0), 100000u + (kWide - 1 - x)) << x;
}

TEST(Pixels, SpanExchangeRefusesRunsOutsideItsImages) {
  Machine run;
  MemoryImage a(4, 1, 1);
  MemoryImage b(4, 1, 2);
  run.px.source = &a.image();
  run.px.destination = &b.image();
  run.px.copy.source_y = 0;
  struct Case {
    int sx, count, dx;
  };
  // An exchange of a span is not clipped the way copy_span is: a run that does not fit is refused
  // whole. Here 5 pixels exceed the source, -1 starts before it, and 2 pixels from column 3 would
  // end at column 4 of the destination. A count of 0 also changes nothing.
  for (const auto& c : {Case{0, 5, 0}, Case{-1, 2, 0}, Case{0, 2, 3}, Case{0, 0, 0}}) {
    run.px.copy.source_x = c.sx;
    run.px.copy.count = c.count;
    run.px.span_exchange(c.dx, 0);
    EXPECT_EQ(a.row(0), std::vector<std::uint32_t>(4, 1));
    EXPECT_EQ(b.row(0), std::vector<std::uint32_t>(4, 2));
  }
}

TEST(Pixels, SetBlockOrdersTheCorners) {
  Machine run;
  run.px.set_block(10, 20, 5, 8);
  EXPECT_EQ(run.px.block.x1, 5);
  EXPECT_EQ(run.px.block.y1, 8);
  EXPECT_EQ(run.px.block.x2, 10);
  EXPECT_EQ(run.px.block.y2, 20);
  // Both corners belong to the block, hence 10 - 5 + 1 = 6 and 20 - 8 + 1 = 13.
  EXPECT_EQ(run.px.block.width, 6);
  EXPECT_EQ(run.px.block.height, 13);
}

TEST(Pixels, BlockCopyTurnsTheBlockOverOnceWithTheRowOrderFlag) {
  Machine run;
  MemoryImage src(4, 4);
  run.mark_image(src);
  MemoryImage dst(4, 6);
  run.px.source = &src.image();
  run.px.destination = &dst.image();
  run.px.set_block(1, 1, 2, 3);  // 2 x 3

  run.px.copy.row_order = true;
  run.px.copy.mirror = true;
  run.px.block_copy(0, 2);
  // block_copy uses up both flags, so a caller must set them again before another turned or
  // mirrored copy.
  EXPECT_FALSE(run.px.copy.row_order);
  EXPECT_FALSE(run.px.copy.mirror);
  // Source row 1 lands on row 2 + 2, row 3 on row 2; each row mirrored.
  EXPECT_EQ(dst.row(4), (std::vector<std::uint32_t>{mark(2, 1), mark(1, 1), 0, 0}));
  EXPECT_EQ(dst.row(3), (std::vector<std::uint32_t>{mark(2, 2), mark(1, 2), 0, 0}));
  EXPECT_EQ(dst.row(2), (std::vector<std::uint32_t>{mark(2, 3), mark(1, 3), 0, 0}));

  // The flags were cleared: the next copy runs straight.
  MemoryImage again(4, 6);
  // Source and block are still those of the first copy; just the destination is new.
  run.px.destination = &again.image();
  run.px.block_copy(1, 0);
  EXPECT_EQ(again.row(0), (std::vector<std::uint32_t>{0, mark(1, 1), mark(2, 1), 0}));
  EXPECT_EQ(again.row(1), (std::vector<std::uint32_t>{0, mark(1, 2), mark(2, 2), 0}));
  EXPECT_EQ(again.row(2), (std::vector<std::uint32_t>{0, mark(1, 3), mark(2, 3), 0}));
  EXPECT_EQ(again.row(3), std::vector<std::uint32_t>(4, 0));
}

TEST(Pixels, BlockCopyGoesThroughThePipeline) {
  Machine run;
  MemoryImage src(3, 1, 0x000000F0);
  MemoryImage dst(3, 1, 0x0000000F);
  // The stencil's reference colour is the mask bit, so this pixel is protected and keeps
  // 0x8000000F.
  dst.at(1, 0) |= PixelLayout::mask_bit;
  run.px.source = &src.image();
  run.px.destination = &dst.image();
  run.px.set_block(0, 0, 2, 0);
  run.pipe.set_reference_colour(PixelLayout::mask_bit);
  run.pipe.set_pipeline(mode::kStencil, mode::kComplement);
  run.px.block_copy(0, 0);
  // 0xF0 and 0x0F have no bit in common, so 0xFF shows that source and destination were combined;
  // a plain copy would have left 0xF0.
  EXPECT_EQ(dst.row(0), (std::vector<std::uint32_t>{0xFF, 0x8000000F, 0xFF}));
}

TEST(Pixels, ExchangeCopyTwiceIsTheIdentityAndLeavesAPlainCopy) {
  for (const bool row_order : {false, true}) {
    Machine run;
    MemoryImage a(8, 6);
    MemoryImage b(7, 5);
    run.mark_image(a);
    // These values start at 0x00800000, above the marks of a, whose rows end at 5, so the images
    // share no value.
    for (std::size_t i = 0; i < b.pixels().size(); ++i) b.pixels()[i] = 0x00800000u + static_cast<std::uint32_t>(i);
    const auto a0 = a.pixels();
    const auto b0 = b.pixels();
    run.px.source = &a.image();
    run.px.destination = &b.image();
    run.pipe.set_pipeline(mode::kWrite, mode::kTransparent);
    run.px.set_block(2, 1, 5, 3);
    for (int pass = 0; pass < 2; ++pass) {
      // Set in both passes because the call clears it. The checks below are the same for either
      // setting: the flag does not turn an exchange over.
      run.px.copy.row_order = row_order;
      // The block is 4 by 3, but from (4, 3) the 7 by 5 destination has room for 3 columns and 2
      // rows.
      run.px.exchange_copy(4, 3);  // clipped at the destination's right and top
      EXPECT_FALSE(run.px.copy.row_order);
      if (pass == 0) {
        EXPECT_NE(a.pixels(), a0);
        EXPECT_EQ(b.at(4, 3), mark(2, 1));
        // Row 3, column 4 of b before the exchange, at 7 words a row.
        EXPECT_EQ(a.at(2, 1), b0[3 * 7 + 4]);
      }
    }
    EXPECT_EQ(a.pixels(), a0);
    EXPECT_EQ(b.pixels(), b0);
    // The exchange has replaced the modes set before it, so a caller who needs them must set them
    // again.
    EXPECT_EQ(run.pipe.mask_code(), 2);
    EXPECT_EQ(run.pipe.operation_code(), 2);
  }
}

TEST(Pixels, ExchangeCopyClipsTheBlockOnceAgainstBothImages) {
  struct Case {
    std::string what;
    int x1, x2, dx;
    std::vector<std::uint32_t> a, b;  // row 0 of each afterwards
  };
  // a: 1 .. 12 (12 wide); b: 101 .. 108 (8 wide).
  const Case cases[] = {
      {"left of the destination", 1, 10, -4,
       {1, 2, 3, 4, 5, 101, 102, 103, 104, 105, 106, 12},
       {6, 7, 8, 9, 10, 11, 107, 108}},
      {"past the destination's end", 0, 3, 6,
       {107, 108, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {101, 102, 103, 104, 105, 106, 1, 2}},
      {"left of the source", -2, 1, 0,
       {103, 104, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {101, 102, 1, 2, 105, 106, 107, 108}},
      {"wholly left", -5, -1, 0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {101, 102, 103, 104, 105, 106, 107, 108}},
      {"past the destination", 0, 2, 8,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {101, 102, 103, 104, 105, 106, 107, 108}},
  };
  // Column 1 of the first case's block is aimed at -4, so columns 1 to 4 fall on -4 to -1 and drop
  // out of both images, and columns 5 to 10 of a trade with 0 to 5 of b.
  for (const auto& c : cases) {
    Machine run;
    MemoryImage a(12, 1);
    MemoryImage b(8, 1);
    for (int x = 0; x < 12; ++x) a.at(x, 0) = 1 + x;
    for (int x = 0; x < 8; ++x) b.at(x, 0) = 101 + x;
    run.px.source = &a.image();
    run.px.destination = &b.image();
    run.px.set_block(c.x1, 0, c.x2, 0);
    run.pipe.set_pipeline(mode::kWrite, mode::kTransparent);
    // Read after set_pipeline, so these are the codes that a case without any movement has to
    // keep.
    const int mask_before = run.pipe.mask_code();
    const int operation_before = run.pipe.operation_code();
    run.px.exchange_copy(c.dx, 0);
    EXPECT_EQ(a.row(0), c.a) << c.what;
    EXPECT_EQ(b.row(0), c.b) << c.what;
    // An exchange that moves nothing leaves the pipeline as it was.
    const bool moved = a.row(0) != std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(run.pipe.mask_code(), moved ? 2 : mask_before) << c.what;
    EXPECT_EQ(run.pipe.operation_code(), moved ? 2 : operation_before) << c.what;
  }
}

TEST(Pixels, PrimitivesLeaveImagesWithoutPixelsAlone) {
  Machine run;
  Image none;
  none.access = Access::kNone;
  // With a size of 10 by 10 the positions below pass a bounds check, so it is the access kind
  // alone that must stop them.
  none.width = 10;
  none.height = 10;
  run.px.background_colour = 5;
  run.px.target = &none;
  run.px.source = &none;
  run.px.destination = &none;
  // Reads as the background colour, just like a position off the image.
  EXPECT_EQ(run.px.get_pixel(1, 1), 5u);
  run.px.put_pixel(1, 1);
  run.px.fill_span(0, 1, 9);
  run.px.copy.count = 3;
  run.px.copy_span(0, 0);
  run.px.span_exchange(0, 0);
  run.px.set_block(0, 0, 2, 2);
  run.px.block_copy(1, 1);
  run.px.exchange_copy(1, 1);  // none of these may locate through the null locator
  EXPECT_EQ(run.px.get_pixel(1, 1), 5u);
}

}  // namespace
}  // namespace pictra
