// The outline remap: its kernels on hand-made outlines, and the tool
// driven by played scripts (outlines given as "*plyhal" contours).
#include "image/remap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/settings.hpp"
#include "core/group_tables.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "display/pixels_layout.hpp"
#include "image/tests/cells_fixture.hpp"
#include "image/transform.hpp"
#include "outline/records.hpp"
#include "paint/pipeline.hpp"

namespace pictra {
namespace {

using Points = std::vector<std::pair<int, int>>;

// One-contour outlines of whole pixels, freed with the holder.
class Polygons {
 public:
  ~Polygons() {
    for (PolygonHeader*& h : made_) store_.free_polygon(h);
  }
  PolygonHeader* operator()(const Points& points) {
    PolygonHeader* h = store_.new_polygon(0);
    Contour* c = store_.new_contour(*h);
    for (const auto& [x, y] : points) store_.append_point(*c, x, y);
    made_.push_back(h);
    return h;
  }

 private:
  RecordStore store_;
  std::vector<PolygonHeader*> made_;
};

std::vector<std::uint32_t> pattern(int w, int h) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out.push_back(make_colour(x * 29 % 256, y * 41 % 256, (x * y * 7) % 256));
  }
  return out;
}

// Rectangles with their corners on pixel centres cover every row of their
// box but the top one, whole; the remap of one into another is then the
// columns resampled to B's height and the rows to B's width.
TEST(RemapKernel, ARectangleIntoARectangleIsTheTwoPassResampling) {
  struct Case {
    int wa, ha, wb, hb;
  };
  for (const Case& c : {Case{6, 4, 6, 4}, Case{6, 4, 13, 7}, Case{9, 9, 4, 3}, Case{5, 8, 11, 2}}) {
    Polygons polygon;
    PolygonHeader* a = polygon({{10, 20}, {10 + c.wa - 1, 20}, {10 + c.wa - 1, 20 + c.ha - 1}, {10, 20 + c.ha - 1}});
    PolygonHeader* b = polygon({{50, 60}, {50 + c.wb - 1, 60}, {50 + c.wb - 1, 60 + c.hb - 1}, {50, 60 + c.hb - 1}});
    const PixelBox a_box = outline_box(*a);
    const OutlineCover cover = cover_of(*b, outline_box(*b));
    ASSERT_EQ(a_box.width(), c.wa);
    ASSERT_EQ(cover.box.height(), c.hb);
    ASSERT_EQ(cover.row_count(c.hb - 1), 0) << "the top row lies on the edge";
    const std::vector<std::uint32_t> area = pattern(c.wa, c.ha);
    const std::vector<std::uint32_t> got = remap_area(area, *a, a_box, cover, 0x00ABCDEF);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.wb * c.hb));
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(c.wa * c.hb));
    for (int x = 0; x < c.wa; ++x) {
      std::vector<std::uint32_t> column;
      for (int y = 0; y < c.ha; ++y) column.push_back(area[static_cast<std::size_t>(y * c.wa + x)]);
      const auto line = remap_line(column, c.hb);
      for (int y = 0; y < c.hb; ++y) columns[static_cast<std::size_t>(y * c.wa + x)] = line[static_cast<std::size_t>(y)];
    }
    for (int y = 0; y < c.hb - 1; ++y) {
      const std::vector<std::uint32_t> row(columns.begin() + y * c.wa, columns.begin() + (y + 1) * c.wa);
      const auto want = remap_line(row, c.wb);
      for (int x = 0; x < c.wb; ++x) {
        EXPECT_EQ(got[static_cast<std::size_t>(y * c.wb + x)], want[static_cast<std::size_t>(x)])
            << c.wa << "x" << c.ha << " into " << c.wb << "x" << c.hb << " at " << x << ", " << y;
      }
    }
    for (int x = 0; x < c.wb; ++x) EXPECT_EQ(got[static_cast<std::size_t>((c.hb - 1) * c.wb + x)], 0x00ABCDEFu);
    if (c.wa == c.wb && c.ha == c.hb) {
      for (int y = 0; y < c.hb - 1; ++y) {
        for (int x = 0; x < c.wb; ++x) {
          EXPECT_EQ(got[static_cast<std::size_t>(y * c.wb + x)], area[static_cast<std::size_t>(y * c.wa + x)]);
        }
      }
    }
  }
}

// A thin slanted band leaves rows of its box empty once stretched; B is
// still filled throughout, from the nearest rows that have pixels.
TEST(RemapKernel, AThinAreaStillFillsEveryPixelOfTheShape) {
  Polygons polygon;
  //  A:      /
  //        /
  //      /      (one pixel wide, 12 rows)
  PolygonHeader* a = polygon({{0, 0}, {2, 0}, {14, 11}, {12, 11}});
  PolygonHeader* b = polygon({{100, 100}, {140, 100}, {140, 140}, {100, 140}});
  const PixelBox a_box = outline_box(*a);
  const OutlineCover cover = cover_of(*b, outline_box(*b));
  std::vector<std::uint32_t> area(static_cast<std::size_t>(a_box.width() * a_box.height()), make_colour(200, 10, 10));
  const std::vector<std::uint32_t> got = remap_area(area, *a, a_box, cover, 0);
  ASSERT_FALSE(got.empty());
  for (int y = 0; y < cover.box.height(); ++y) {
    for (int x = 0; x < cover.box.width(); ++x) {
      if (!cover.at(x, y)) continue;
      EXPECT_EQ(got[static_cast<std::size_t>(y * cover.box.width() + x)], make_colour(200, 10, 10)) << x << ", " << y;
    }
  }
  // A single row cannot be stretched to many: the kernel gives nothing.
  PolygonHeader* flat = polygon({{0, 0}, {10, 0}, {5, 0}});
  EXPECT_TRUE(remap_area(std::vector<std::uint32_t>(11), *flat, outline_box(*flat), cover, 0).empty());
}

// ---- The tool ----

class RemapTool : public testing::CellsTest {
 protected:
  void SetUp() override {
    CellsTest::SetUp();
    register_tools(*ctx, kPolyTools);
    ctx->get<Settings>().move = mode::kBlock;
    pixels().aspx = 1;
    pixels().aspy = 1;
    fill_random(7);
  }
  static std::string at(int x, int y, int region = -1, int item = -1) {
    return "\n*phit " + std::to_string(region) + " " + std::to_string(item) + " 0 0 " + std::to_string(x) + " " +
           std::to_string(y) + " 31 ";
  }
  static std::string line(int n) { return at(10, 10, 7, n); }
  // A region dialogue: one freehand contour of the points (moved by dx,
  // dy), then Done.
  static std::string outline(const Points& points, int dx = 0, int dy = 0) {
    std::string s = at(points[0].first + dx, points[0].second + dy) + "\n*plyhal " + std::to_string(points.size()) + " \n";
    for (const auto& [x, y] : points) s += " " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " ";
    return s + line(8);
  }
  std::uint32_t px(const std::vector<std::uint32_t>& pic, int x, int y) { return pic[static_cast<std::size_t>(y) * 512 + x]; }
  std::uint32_t now(int x, int y) { return pixels().get_pixel(x, y); }
  int errors() { return ctx->get<RecoveryState>().escapes; }
  void error_box_press() {
    for (int i = 0; i < 10; ++i) hover(500, 390);
    press_anywhere();
  }
  // The pixels of the outline moved by (dx, dy), as the filler gives them.
  std::vector<std::pair<int, int>> inside(const Points& points, int dx, int dy) {
    Polygons polygon;
    Points moved;
    for (const auto& [x, y] : points) moved.push_back({x + dx, y + dy});
    PolygonHeader* h = polygon(moved);
    const OutlineCover c = cover_of(*h, outline_box(*h));
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < c.box.height(); ++y) {
      for (int x = 0; x < c.box.width(); ++x) {
        if (c.at(x, y)) out.push_back({c.box.x0 + x, c.box.y0 + y});
      }
    }
    return out;
  }

  // A five-sided shape with slanted edges.
  const Points kShape = {{100, 100}, {140, 95}, {150, 130}, {120, 150}, {95, 125}};
};

TEST_F(RemapTool, TwoIdenticalOutlinesCopyTheInsideOfAIntoB) {
  const auto before = picture();
  play("\nremap -1 -1 " + outline(kShape) + outline(kShape, 200, 120) + line(7));
  ASSERT_EQ(errors(), 0);
  const auto b = inside(kShape, 200, 120);
  ASSERT_GT(b.size(), 1000u);
  int changed = 0;
  for (const auto& [x, y] : b) {
    EXPECT_EQ(now(x, y), px(before, x - 200, y - 120)) << x << ", " << y;
    changed += now(x, y) != px(before, x, y);
  }
  EXPECT_GT(changed, 1000);
  // Outside B nothing changes.
  auto after = picture();
  for (const auto& [x, y] : b) after[static_cast<std::size_t>(y) * 512 + x] = px(before, x, y);
  EXPECT_TRUE(after == before);
  EXPECT_TRUE(cells().empty());
}

TEST_F(RemapTool, TheShapeMovesAndIsKeptAsACellAndEscapeOrUndoPutTheScreenBack) {
  const auto before = picture();
  const Points square = {{300, 50}, {339, 50}, {339, 89}, {300, 89}};
  // Kept as a cell, moved 60 columns right by a press inside and one where
  // it goes, then Done.
  play("\nremap -1 -1 " + outline(kShape) + outline(square) + line(3) + line(3) + at(320, 70) + at(380, 70) +
       line(7));
  ASSERT_EQ(errors(), 0);
  ASSERT_EQ(cells().count(), 1) << "one cell per remap";
  Image& cell = *cells().head();
  EXPECT_EQ(cell.width, 40);
  EXPECT_EQ(cell.height, 40);
  for (int x = 300; x < 340; ++x) EXPECT_EQ(now(x, 60), px(before, x, 60)) << "the old place is put back";
  for (int x = 0; x < 40; ++x) EXPECT_EQ(now(360 + x, 60), *cell.locate(x, 10));
  EXPECT_NE(*cell.locate(10, 10), px(before, 370, 60));

  // The script ends while the shape is placed (its error box is an
  // escape): the screen comes back, the kept cell stays.
  const auto moved = picture();
  error_box_press();
  play("\nremap -1 -1 " + outline(kShape) + outline(square) + line(3) + at(320, 70) + at(380, 70));
  EXPECT_EQ(errors(), 1);
  EXPECT_TRUE(picture() == moved) << "the escape leaves the frame memory as it was";
  EXPECT_EQ(cells().count(), 2);
  // Row 5 undoes and stops.
  play("\nremap -1 -1 " + outline(kShape) + outline(square) + line(5));
  EXPECT_EQ(errors(), 1);
  EXPECT_TRUE(picture() == moved);
  // An escape while B is traced.
  error_box_press();
  play("\nremap -1 -1 " + outline(kShape) + at(320, 70));
  EXPECT_EQ(errors(), 2);
  EXPECT_TRUE(picture() == moved);
}

TEST_F(RemapTool, OutlinesOffThePictureOrOfTwoContoursEndTheTool) {
  const auto before = picture();
  error_box_press();  // for the wait of "~remapc"
  play("\nremap -1 -1 " + outline({{-5, 100}, {40, 100}, {20, 140}}));
  EXPECT_EQ(errors(), 0);
  EXPECT_TRUE(picture() == before);
  // Two contours in B: row 8 of the warning stops.
  const std::string two = at(300, 50) + "\n*plyhal 3 \n 300 50  340 50  320 80 " + at(400, 50) +
                          "\n*plyhal 3 \n 400 50  440 50  420 80 " + line(8);
  play("\nremap -1 -1 " + outline(kShape) + two + line(8));
  EXPECT_EQ(errors(), 0);
  EXPECT_TRUE(picture() == before);
  // Any other press goes on: both triangles are filled.
  play("\nremap -1 -1 " + outline(kShape) + two + at(10, 10) + line(7));
  EXPECT_EQ(errors(), 0);
  EXPECT_NE(now(320, 60), px(before, 320, 60));
  EXPECT_NE(now(420, 60), px(before, 420, 60));
}

}  // namespace
}  // namespace pictra
