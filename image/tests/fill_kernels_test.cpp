// The fill tools' kernels on private images: the flood fill (against an outside
// image tool's flood fills on three pictures), the ramp's values and
// fetches, the gradient painters' coverage and the fading copy's weights.
#include "image/fill.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "display/pixels.hpp"
#include "image/store.hpp"
#include "paint/colour_run.hpp"
#include "paint/pipeline.hpp"
#include "paint/random.hpp"
#include "platform/hardware.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMask = PixelLayout::mask_bit;
constexpr std::uint32_t kRed = 0x00FF0000;
constexpr std::uint32_t kWall = 0x00FFFFFF;
constexpr std::uint32_t kPaint = 0x0000C000;

// A picture with a pipeline of its own, so that each test starts from known modes. The constructor
// leaves drawing unmasked and in the normal mode; a test that calls flood_fill directly has to set
// its own write colour.
struct Surface {
  Surface(int w, int h, std::uint32_t fill = 0) : img(w, h, fill), px(board, pipeline) {
    px.target = &img.image();
    pipeline.set_pipeline(mode::kMaskNone, mode::kNormal);
  }
  // Gives the pipeline and the fill the same mask mode and reference, so that the fill's test and
  // the drawing agree. The seed colour is read from the picture first, so (x, y) must lie inside
  // it.
  FillEnd fill(FillKind kind, int x, int y, std::uint32_t colour, FillCounts* counts = nullptr, int mask = 2,
               std::size_t max_seeds = SIZE_MAX) {
    pipeline.set_pipeline(mask, mode::kNormal);
    pipeline.set_reference_colour(mask == mode::kStencil ? kMask : 0);
    pipeline.set_write_colour(colour);
    FloodFill f;
    f.kind = kind;
    f.seed = img.at(x, y);
    f.fill_colour = colour;
    f.mask_mode = mask;
    f.mask_reference = mask == mode::kStencil ? kMask : 0;
    // The limit on waiting seeds; the default is too large ever to be reached, and a small one
    // brings out kNoMemory.
    f.max_seeds = max_seeds;
    return flood_fill(px, f, x, y, counts);
  }
  // Compares whole values, mask bit included: a masked red pixel is not counted as red.
  long count(std::uint32_t v) const {
    long n = 0;
    for (const std::uint32_t p : img.pixels()) n += p == v;
    return n;
  }
  // Members are built in the order declared here. px comes last because it is given the board and
  // the pipeline, and the constructor's body then points it at img.
  platform::Board board;
  Pipeline pipeline;
  MemoryImage img;
  Pixels px;
};

// ---- The flood fill ----

TEST(FloodFill, AnEmptyAreaFilledFromAnyRowIsFilledWhole) {
  // The first row, one inside and the last one, so the fill has to spread upwards only, both ways
  // and downwards only.
  for (const int row : {0, 12, 47}) {
    Surface s(64, 48);
    FillCounts counts;
    EXPECT_EQ(s.fill(FillKind::kSeedColour, 30, row, kPaint, &counts), FillEnd::kDone);
    EXPECT_EQ(s.count(kPaint), 64 * 48) << row;
    // Together with the count of painted pixels this shows that none was plotted twice.
    EXPECT_EQ(counts.pixels_plotted, 64 * 48) << row;
  }
}

TEST(FloodFill, KindOneOverMaskedSeedColourEndsWithTheRegionOfTheDrawColour) {
  // Red drawn over masked red under NONE: every plotted pixel still has
  // the seed's colour in bits 0-30.
  Surface s(40, 30, kRed | kMask);
  s.img.at(10, 10) = kWall;
  FillCounts counts;
  EXPECT_EQ(s.fill(FillKind::kSeedColour, 5, 5, kRed, &counts), FillEnd::kDone);
  // The wall pixel is the one left out, so 1199 of 1200 change. A fill that relied on the new
  // colour to tell finished pixels would never end here, as plotted pixels still match the seed.
  EXPECT_EQ(s.count(kRed), 40 * 30 - 1);
  EXPECT_EQ(counts.pixels_plotted, 40 * 30 - 1);
}

TEST(FloodFill, StencilStopsAtMaskedPixels) {
  Surface s(20, 10);
  // A full column of masked pixels parts columns 0 to 7 from the rest, so 8 x 10 pixels are
  // filled.
  for (int y = 0; y < 10; ++y) s.img.at(8, y) |= kMask;
  s.fill(FillKind::kSeedColour, 2, 2, kPaint, nullptr, mode::kStencil);
  EXPECT_EQ(s.count(kPaint), 8 * 10);
  EXPECT_EQ(s.img.at(8, 3), kMask);
  EXPECT_EQ(s.img.at(9, 3), 0u);
}

TEST(FloodFill, KindZeroFillsTheInsideOfAnOutlineOrElseToTheEdges) {
  for (const bool closed : {true, false}) {
    Surface s(30, 20);
    for (int i = 5; i <= 15; ++i) {
      // Each step sets one pixel on all four sides of the square from 5 to 15.
      s.img.at(i, 5) = s.img.at(i, 15) = s.img.at(5, i) = s.img.at(15, i) = kPaint;
    }
    // One missing pixel is enough to let the fill out.
    if (!closed) s.img.at(15, 10) = 0;
    s.fill(FillKind::kToColour, 10, 10, kPaint);
    // The closed square counts 11 x 11 = 121 because its outline already has the paint colour;
    // only the 9 x 9 inside is filled. With the gap all 600 pixels end up painted.
    EXPECT_EQ(s.count(kPaint), closed ? 11 * 11 : 30 * 20);
    EXPECT_EQ(s.img.at(4, 10), closed ? 0u : kPaint);
  }
}

TEST(FloodFill, KindTwoTurnsTheMaskOnOverTheUnmaskedRegion) {
  Surface s(16, 8, 0x00123456);
  for (int y = 0; y < 8; ++y) s.img.at(5, y) |= kMask;
  // Complementing with only the mask bit as write colour flips that bit and leaves the colour
  // alone.
  s.pipeline.set_pipeline(mode::kMaskNone, mode::kComplement);
  s.pipeline.set_write_colour(kMask);
  FloodFill f;
  f.kind = FillKind::kUnmasked;
  EXPECT_EQ(flood_fill(s.px, f, 1, 1), FillEnd::kDone);
  // Columns 0 to 4 are filled and column 5 was masked from the start, which makes 6 x 8 pixels.
  EXPECT_EQ(s.count(0x00123456 | kMask), 8 * 6);
  EXPECT_EQ(s.img.at(7, 3), 0x00123456u);
}

TEST(FloodFill, AFailedPushEndsTheFillAndEscapeFromASeedLeavesWhatWasWritten) {
  Surface s(20, 20);
  // The first seed takes the one place there is. Its row is painted, then the row on one side
  // takes the place and the row on the other side has none left, so the fill ends with part of the
  // picture done.
  EXPECT_EQ(s.fill(FillKind::kSeedColour, 3, 3, kPaint, nullptr, 2, 1), FillEnd::kNoMemory);
  EXPECT_GT(s.count(kPaint), 0);
  EXPECT_LT(s.count(kPaint), 400);

  Surface t(20, 20);
  FloodFill f;
  f.kind = FillKind::kSeedColour;
  int seeds = 0;
  struct Stop {};
  f.per_seed = [&] {
    // An escape is an exception thrown from the seed callback. It passes straight through
    // flood_fill, and nothing painted before it is undone.
    if (++seeds == 3) throw Stop{};
  };
  t.pipeline.set_write_colour(kPaint);
  EXPECT_THROW(flood_fill(t.px, f, 3, 3), Stop);
  EXPECT_GT(t.count(kPaint), 0);
  EXPECT_LT(t.count(kPaint), 400);
}

// ---- The same fills as an outside image tool makes them ----

std::vector<std::uint32_t> picture(int kind, int w, int h) {
  // Kind 0 is this empty picture; kind 1 scatters walls over it and kind 2 builds a maze.
  std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h, 0);
  // A fixed starting state gives the same pictures in every run.
  std::uint16_t state = 1234;
  if (kind == 1) {
    for (auto& v : p) v = next_random_byte(state) < 107 ? kWall : 0;  // 42 %
  } else if (kind == 2) {
    // A maze: walls on even rows and columns, every cell opened to one
    // random neighbour.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x % 2 == 0 || y % 2 == 0) p[static_cast<std::size_t>(y) * w + x] = kWall;
    // Cells lie on odd rows and columns, so stepping by two visits each once.
    for (int y = 1; y < h - 1; y += 2)
      for (int x = 1; x < w - 1; x += 2) {
        const bool right = (next_random_byte(state) & 1) != 0;
        const int ox = right ? x + 1 : x;
        const int oy = right ? y : y + 1;
        // An opening that would break the right or top border is dropped, so the outer wall stays
        // whole.
        if (ox < w - 1 && oy < h - 1) p[static_cast<std::size_t>(oy) * w + ox] = 0;
      }
  }
  return p;
}

// Only the three colour channels are written; a mask bit would be lost on the way.
void write_ppm(const fs::path& path, const std::vector<std::uint32_t>& p, int w, int h) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  for (int row = h - 1; row >= 0; --row)  // the file's first row is the top
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = p[static_cast<std::size_t>(row) * w + x];
      out.put(static_cast<char>(red(v))).put(static_cast<char>(green(v))).put(static_cast<char>(blue(v)));
    }
}

std::vector<std::uint32_t> read_ppm(const fs::path& path, int w, int h) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int fw = 0, fh = 0, maxv = 0;
  in >> magic >> fw >> fh >> maxv;
  // The extraction stops right after 255, so the one white-space byte before the pixel data has to
  // be taken by hand.
  in.get();
  // The filler is none of the colours in the test pictures, so after a wrong header every pixel
  // counts as different.
  std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h, 0xDEADBEEF);
  if (magic != "P6" || fw != w || fh != h || maxv != 255) return p;
  for (int row = h - 1; row >= 0; --row)
    for (int x = 0; x < w; ++x) {
      // The initialisers of one declaration run from left to right. Calls to get() written as
      // arguments of make_colour could run in any order and swap the channels.
      const int r = in.get(), g = in.get(), b = in.get();
      p[static_cast<std::size_t>(row) * w + x] = make_colour(r, g, b);
    }
  return p;
}

TEST(FloodFill, MatchesTheOutsideToolsFloodFillsPixelForPixel) {
  if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no convert";
  // The process id keeps runs that go on at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("fill_cmp_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  constexpr int w = 97;
  constexpr int h = 61;
  for (int pic = 0; pic < 3; ++pic) {
    const std::vector<std::uint32_t> base = picture(pic, w, h);
    const int sx = 41;
    const int sy = 29;  // odd, odd: an open cell of the maze
    for (const FillKind kind : {FillKind::kSeedColour, FillKind::kToColour}) {
      Surface s(w, h);
      s.img.pixels() = base;
      // In the scattered picture the start may be a wall, so it is opened before either fill sees
      // it.
      s.img.at(sx, sy) = 0;
      // Taken before s.fill changes the picture, because the outside tool must start from the same
      // pixels.
      std::vector<std::uint32_t> start = s.img.pixels();
      // Kind 0 fills up to pixels of its own colour: the walls.
      const std::uint32_t colour = kind == FillKind::kToColour ? kWall : kPaint;
      s.fill(kind, sx, sy, colour);
      write_ppm(dir / "p.ppm", start, w, h);
      const std::string hex = kind == FillKind::kToColour ? "#FFFFFF" : "#00C000";
      // The tool counts rows from the top, so row 29 of 61 is given as 61 - 1 - 29 = 31.
      const std::string how = kind == FillKind::kToColour
                                  ? "-bordercolor '" + hex + "' -draw 'color " + std::to_string(sx) + "," +
                                        std::to_string(h - 1 - sy) + " filltoborder'"
                                  : "-fuzz 0 -draw 'color " + std::to_string(sx) + "," +
                                        std::to_string(h - 1 - sy) + " floodfill'";
      const std::string cmd = "convert " + (dir / "p.ppm").string() + " -fill '" + hex + "' " + how + " " +
                              (dir / "q.ppm").string();
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      const std::vector<std::uint32_t> theirs = read_ppm(dir / "q.ppm", w, h);
      long differ = 0;
      for (std::size_t i = 0; i < theirs.size(); ++i) differ += theirs[i] != s.img.pixels()[i];
      EXPECT_EQ(differ, 0) << "picture " << pic << " kind " << static_cast<int>(kind);
    }
  }
  fs::remove_all(dir);
}

// The fill as it was first written, a pixel at a time through the locator,
// the mask test and the kind test: the span fill must take the same seeds
// in the same order and plot the same pixels.
FillEnd pixel_by_pixel_fill(Pixels& pixels, const FloodFill& fill, int sx, int sy, FillCounts& counts) {
  Image& image = *pixels.target;
  const int w = image.width;
  const int h = image.height;
  // A second pipeline does the mask test only. The one behind `pixels` may be set to other modes
  // for drawing and must not be disturbed.
  Pipeline tester;
  tester.set_pipeline(fill.mask_mode, op_code::kStore);
  tester.set_reference_colour(fill.mask_reference);
  tester.set_tolerance(fill.tolerance);
  // Marks finished pixels. Without it a draw mode that leaves a pixel fillable would have the fill
  // take the same span for ever.
  std::vector<bool> plotted(static_cast<std::size_t>(w) * h);
  std::vector<std::pair<int, int>> stack;
  const auto kind_passes = [&](std::uint32_t v) {
    switch (fill.kind) {
      case FillKind::kToColour:
        return v != fill.fill_colour;
      case FillKind::kSeedColour:
        // The mask bit is left out on both sides, so masked and unmasked pixels of the seed's
        // colour belong to one region.
        return (v & ~kMask) == (fill.seed & ~kMask);
      case FillKind::kUnmasked:
        return (v & kMask) == 0;
    }
    return false;
  };
  const auto fillable = [&](int x, int y) {
    // The bounds are tested first: the index into `plotted` and locate() are only valid inside the
    // picture.
    if (x < 0 || x >= w || y < 0 || y >= h || plotted[static_cast<std::size_t>(y) * w + x]) return false;
    const std::uint32_t v = *image.locate(x, y);
    return tester.test(v) && kind_passes(v);
  };
  // Refuses a seed once max_seeds are waiting; with a limit of 0 even the first push fails and
  // nothing is plotted.
  const auto push = [&](int x, int y) {
    if (stack.size() >= fill.max_seeds) return false;
    stack.emplace_back(x, y);
    return true;
  };
  if (!push(sx, sy)) return FillEnd::kNoMemory;
  while (!stack.empty()) {
    // Called before the seed is popped, so it also runs for seeds that turn out to have nothing to
    // fill.
    if (fill.per_seed) fill.per_seed();
    auto [x, y] = stack.back();
    stack.pop_back();
    ++counts.seeds_popped;
    // A seed may lie off the picture or fail the tests, or a span filled since it was pushed may
    // have covered it. It still counts as popped.
    if (!fillable(x, y)) continue;
    // Walks left to the first pixel that cannot be filled, so the span starts one to the right of
    // where the walk ends.
    int left = x;
    while (fillable(left, y)) --left;
    x = left + 1;
    int right = x;
    while (fillable(right + 1, y)) ++right;
    pixels.fill_span(x, y, right);
    // Marked before the neighbouring rows are searched, since `fillable` must already see this
    // span as done when its seeds come up.
    for (int i = x; i <= right; ++i) plotted[static_cast<std::size_t>(y) * w + i] = true;
    counts.pixels_plotted += right - x + 1;
    // Each flag is true while the next fillable pixel on its side would begin a new run: `below`
    // goes with row y + 1 and `above` with y - 1. If pixels 2 to 4 and 6 to 7 of a neighbouring
    // row can be filled, seeds are pushed at 2 and 6 only.
    bool below = true;
    bool above = true;
    for (int i = x; i <= right; ++i) {
      if (!fillable(i, y + 1)) {
        below = true;
      } else if (below) {
        if (!push(i, y + 1)) return FillEnd::kNoMemory;
        below = false;
      }
      if (!fillable(i, y - 1)) {
        above = true;
      } else if (above) {
        // The two rows are searched together, column by column, and the last seed pushed is popped
        // first. Searching one whole row before the other would change the order of the seeds.
        if (!push(i, y - 1)) return FillEnd::kNoMemory;
        above = false;
      }
    }
  }
  return FillEnd::kDone;
}

TEST(FloodFill, TakesTheSeedsAndPlotsThePixelsOfThePixelByPixelFill) {
  // Random pictures of a few colours with some mask bits, every kind and
  // mask mode, draw modes that keep a plotted pixel fillable, seeds on
  // and off the picture, short stacks; the widths cross the plotted map's
  // 64-bit words. The last rounds fill a pool image (its rows through the
  // expanded-memory window) and compare it with a conventional copy.
  std::mt19937 rng(2026);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int masks[] = {mode::kMaskNone, mode::kStencil, mode::kWrite, mode::kProtect, test_code::kNear, 0};
  const int draws[] = {mode::kNormal, mode::kComplement, mode::kTransparent, mode::kTint};
  platform::Ems ems(64);
  ImageStore store(&ems, 400 * 1024);
  ASSERT_TRUE(store.set_up());
  for (int round = 0; round < 400; ++round) {
    const bool pool = round >= 380;
    // Pool rounds use larger pictures; the assertion on the storage further down checks that they
    // really land in the pool.
    const int w = pool ? pick(130, 200) : pick(1, 140);
    const int h = pool ? pick(100, 120) : pick(1, 40);
    const int colours = pick(1, 3);
    std::vector<std::uint32_t> start(static_cast<std::size_t>(w) * h);
    // The colours are small multiples of one value, so neighbours often match and regions form;
    // about one pixel in eight is masked.
    for (std::uint32_t& p : start) p = static_cast<std::uint32_t>(pick(0, colours - 1)) * 0x405060u | (pick(0, 7) == 0 ? kMask : 0);
    FloodFill f;
    f.kind = static_cast<FillKind>(pick(0, 2));
    // The range reaches one pixel past each edge, so some seeds lie outside; those cannot be read
    // from the picture and get the colour 0.
    const int sx = pick(-1, w), sy = pick(-1, h);
    f.seed = sx >= 0 && sx < w && sy >= 0 && sy < h ? start[static_cast<std::size_t>(sy) * w + sx] : 0;
    f.fill_colour = static_cast<std::uint32_t>(pick(0, colours)) * 0x405060u;
    f.mask_mode = masks[pick(0, 5)];
    f.mask_reference = pick(0, 1) ? kMask : f.fill_colour;
    f.tolerance = pick(0, 200);
    // About one round in ten has room for at most 12 seeds, so both fills must give up at the same
    // point.
    if (pick(0, 9) == 0) f.max_seeds = static_cast<std::size_t>(pick(0, 12));
    const int draw = draws[pick(0, 3)];
    const std::uint32_t colour = static_cast<std::uint32_t>(pick(0, colours)) * 0x405060u;

    std::vector<std::vector<std::uint32_t>> results;
    std::vector<std::vector<long>> tallies;
    // The reference runs first, so index 0 of results and tallies is the pixel-by-pixel fill and
    // index 1 the span fill.
    for (const bool reference : {true, false}) {
      Surface s(w, h);
      s.img.pixels() = start;
      ImageHandle pooled;
      if (pool && !reference) {
        pooled = store.make(w, h);
        ASSERT_TRUE(pooled);
        ASSERT_EQ(pooled->storage, Storage::kPool);
        // Copied row by row because a pool picture is reached through locate() and its rows need
        // not be in memory together.
        for (int y = 0; y < h; ++y) std::copy_n(&start[static_cast<std::size_t>(y) * w], w, pooled->locate(0, y));
        s.px.target = pooled.get();
      }
      s.pipeline.set_pipeline(mode::kMaskNone, draw);
      s.pipeline.set_transparency_numerator(40);
      s.pipeline.set_transparency_denominator(100);
      s.pipeline.set_write_colour(colour);
      long calls = 0;
      // `f` serves both passes, so the callback is replaced each time to count into this pass's
      // own variable.
      f.per_seed = [&calls] { ++calls; };
      FillCounts counts;
      const FillEnd end = reference ? pixel_by_pixel_fill(s.px, f, sx, sy, counts) : flood_fill(s.px, f, sx, sy, &counts);
      std::vector<std::uint32_t> out(start.size());
      // Reads through the current target, which is the pooled image in one case and the surface's
      // own in the others.
      for (int y = 0; y < h; ++y) std::copy_n(s.px.target->locate(0, y), w, &out[static_cast<std::size_t>(y) * w]);
      results.push_back(out);
      tallies.push_back({static_cast<long>(end), calls, counts.seeds_popped, counts.pixels_plotted});
    }
    // The end code, the callback count, the seeds popped and the pixels plotted must all agree.
    // The first round that differs ends the test, since later ones would add nothing.
    ASSERT_EQ(tallies[0], tallies[1]) << "round " << round;
    ASSERT_EQ(results[0], results[1]) << "round " << round;
  }
}

// ---- The ramp ----

TEST(Ramp, BlackToWhiteOverTenStepsRoundsUp) {
  const std::uint32_t run[] = {0x000000, 0xFFFFFF};
  std::uint16_t state = 42;
  Ramp ramp(run, false, state);
  // A step is 25.5: odd steps fall on a half and go up, as 25.5 to 26 and 76.5 to 77, while even
  // ones such as 51 are exact.
  const int want[] = {0, 26, 51, 77, 102, 128, 153, 179, 204, 230, 255};
  for (int p = 0; p <= 10; ++p) EXPECT_EQ(ramp.at(p, 10), make_colour(want[p], want[p], want[p])) << p;
  // Falling runs round toward the first colour too.
  const std::uint32_t down[] = {0xFFFFFF, 0x000000};
  Ramp back(down, false, state);
  // 255 - 25.5 = 229.5, which gives 230.
  EXPECT_EQ(back.at(1, 10), make_colour(230, 230, 230));
}

TEST(Ramp, EndsRangesAndRunsOfOneStayInsideTheRun) {
  ColourRun run;
  run.count = 32;
  // Every slot has a different colour, so a returned colour tells which slot it came from.
  for (int i = 0; i < 32; ++i) run.slots[static_cast<std::size_t>(i)] = make_colour(i * 8, 0, 255 - i * 8);
  std::uint16_t state = 42;
  Ramp ramp(run.colours(), false, state);
  EXPECT_EQ(ramp.at(100, 100), run.slots[31]);
  // At p = L the position is exactly on the last colour; fetching a slot after it would leave the
  // run.
  EXPECT_EQ(ramp.highest_fetched(), 31);
  EXPECT_EQ(ramp.at(500, 100), run.slots[31]);   // p past L
  EXPECT_EQ(ramp.at(-20, 100), run.slots[0]);    // p below 0
  EXPECT_EQ(ramp.at(7, 0), run.slots[0]);        // L = 0
  EXPECT_EQ(ramp.highest_fetched(), 31);

  // Fetches happen only when the segment changes.
  Ramp walk(run.colours(), false, state);
  for (int p = 0; p <= 310; ++p) walk.at(p, 310);
  // 32 colours make 31 segments of 10 steps here, and each segment fetches its two end colours
  // once.
  EXPECT_EQ(walk.fetches(), 2 * 31);

  const std::uint32_t one[] = {0x00123456 | kMask};
  Ramp single(one, true, state);
  // A run of one has no second colour to blend with, so dithering changes nothing, and the mask
  // bit does not come through.
  EXPECT_EQ(single.at(3, 9), 0x00123456u);
}

TEST(Ramp, DitherTakesAtMostOneOff) {
  const std::uint32_t run[] = {0x000000, 0x00FF80FF, 0x0010E020};
  // Two separate states, so that the dithered ramp's random bytes cannot affect the plain one.
  std::uint16_t plain_state = 42;
  std::uint16_t dither_state = 42;
  Ramp plain(run, false, plain_state);
  Ramp dithered(run, true, dither_state);
  bool changed = false;
  for (int p = 0; p <= 37; ++p) {
    const std::uint32_t a = plain.at(p, 37);
    const std::uint32_t b = dithered.at(p, 37);
    for (const int shift : {0, 8, 16}) {
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      // The plain ramp rounds up, so the dithered value is either equal or one lower, in each
      // channel by itself.
      EXPECT_TRUE(d == 0 || d == 1) << p;
      changed |= d != 0;
    }
  }
  // Guards against a dither that does nothing, which would pass the check above.
  EXPECT_TRUE(changed);
}

// ---- Gradients ----

struct Probe {
  // Reading with [] adds a zero entry for a pixel never visited, so code that goes on to use the
  // map's size should look up only pixels it expects there.
  std::map<std::pair<int, int>, int> visits;
  std::map<std::pair<int, int>, std::uint32_t> colour;
  // The callback keeps a pointer to this Probe, which must stay alive and in place while the
  // painter runs.
  GradientSink sink() {
    return GradientSink{[this](int x, int y, std::uint32_t c) {
                          ++visits[{x, y}];
                          colour[{x, y}] = c;
                        },
                        nullptr};
  }
};

TEST(Gradients, DirectionalRunsFromWhereTheLineStarts) {
  const std::uint32_t run[] = {0x000000, 0xFFFFFF};
  std::uint16_t state = 42;
  Ramp ramp(run, false, state);
  Probe probe;
  // A horizontal line drawn right to left: the first colour on the right.
  paint_directional(DirectionalGradient{10, 10, 20, 12, 300, 50, 100, 50, 17, 20}, ramp, probe.sink());
  EXPECT_EQ((probe.colour[{20, 11}]), 0x000000u);
  EXPECT_EQ((probe.colour[{10, 11}]), 0xFFFFFFu);
  EXPECT_EQ(probe.visits.size(), 11u * 3u);
  // A one-column box paints with the first colour.
  Probe column;
  paint_directional(DirectionalGradient{5, 0, 5, 9, 0, 0, 50, 0, 17, 20}, ramp, column.sink());
  EXPECT_EQ(column.visits.size(), 10u);
  EXPECT_EQ((column.colour[{5, 4}]), 0x000000u);
  // A slanted line up and to the left: the bottom right is the start.
  Probe slant;
  // The start of the line is at the lower right, so (30, 0) gets the first colour and the opposite
  // corner (0, 30) the last.
  paint_directional(DirectionalGradient{0, 0, 30, 30, 30, 0, 0, 30, 17, 20}, ramp, slant.sink());
  EXPECT_EQ((slant.colour[{30, 0}]), 0x000000u);
  EXPECT_EQ((slant.colour[{0, 30}]), 0xFFFFFFu);
}

TEST(Gradients, ConcentricAndRadialVisitEveryPixelInsideOnce) {
  const std::uint32_t run[] = {0x000000, 0xFFFFFF};
  std::uint16_t state = 42;
  Ramp ramp(run, false, state);
  // A wide ellipse, a tall one, one with no width that shrinks to a column of 11 pixels, and a
  // circle.
  for (const auto& [a, b] : {std::pair{40, 25}, std::pair{12, 30}, std::pair{0, 5}, std::pair{9, 9}}) {
    Probe probe;
    paint_concentric(100, 100, a, b, ramp, probe.sink());
    long inside = 0;
    for (int dx = -a; dx <= a; ++dx)
      for (int dy = -b; dy <= b; ++dy) {
        // A half-width of 0 is handled apart, as the ellipse formula would divide by zero.
        const bool in = a == 0 ? dx == 0 : (static_cast<double>(dx) * dx / (a * a) +
                                            (b == 0 ? 0.0 : static_cast<double>(dy) * dy / (b * b))) <= 1.0;
        inside += in;
        if (in) {
          EXPECT_EQ((probe.visits[{100 + dx, 100 + dy}]), 1) << a << " " << b << " " << dx << "," << dy;
        }
      }
    // Every inside pixel was looked up above, so an equal size means that nothing outside was
    // painted.
    EXPECT_EQ(static_cast<long>(probe.visits.size()), inside);
    EXPECT_EQ((probe.colour[{100, 100}]), 0x000000u);
  }
  Probe radial;
  // The centre (0, 0) lies outside the box. The ramp is stretched over the box itself: its nearest
  // corner gets the first colour and its farthest the last.
  paint_radial(RadialGradient{10, 10, 60, 40, 0, 0, 17, 20}, ramp, radial.sink());
  EXPECT_EQ(radial.visits.size(), 51u * 31u);
  for (const auto& [at, n] : radial.visits) EXPECT_EQ(n, 1);
  EXPECT_EQ((radial.colour[{10, 10}]), 0x000000u);
  EXPECT_EQ((radial.colour[{60, 40}]), 0xFFFFFFu);
  Probe point;  // a one-pixel box: dfar = dnear
  paint_radial(RadialGradient{5, 5, 5, 5, 5, 5, 17, 20}, ramp, point.sink());
  EXPECT_EQ((point.colour[{5, 5}]), 0x000000u);
}

// ---- The fading copy ----

TEST(FadeCopyRows, WritesTheSavedAreaFadingAndSkipsTheBackground) {
  Surface s(40, 10, 0x00000000);
  // The 11 x 3 area placed at (20, 4) covers columns 20 to 30 and rows 4 to 6.
  MemoryImage saved(11, 3, 0x00C8C8C8);
  saved.at(5, 1) = 0;  // the background colour: skipped
  FadeCopy f;
  f.x0 = 20;
  f.y0 = 4;
  // The line gives the direction only: it is 50 long, yet the fade runs over the 10 columns the
  // area spans.
  f.ax = 0;
  f.ay = 0;
  f.bx = 50;
  f.by = 0;
  f.move_mode = mode::kTransparent;
  std::uint16_t state = 42;
  fade_copy_rows(s.px, saved.image(), f, false, state, nullptr);
  EXPECT_EQ(s.img.at(20, 5), 0x00C8C8C8u);  // full at the start side
  EXPECT_EQ(s.img.at(30, 5), 0x00000000u);  // faded out at the far side
  EXPECT_EQ(s.img.at(25, 5), 0u);            // the skipped background pixel
  // Column 25 is halfway along, so half of 200 over black leaves 100. The row below the skipped
  // pixel is used to see it.
  EXPECT_EQ(s.img.at(25, 4), make_colour(100, 100, 100));
  EXPECT_EQ(s.img.at(19, 5), 0u);
}

}  // namespace
}  // namespace pictra
