// The coverage mask against FreeType's anti-aliasing rasteriser: each test
// polygon as a FreeType outline of on-curve points in 26.6 units, filled
// even-odd, rendered through the direct span callback. Only this test and
// the outline benchmark link FreeType; the program never does.
//
// Our integer point (X, Y) is the centre of pixel (X, Y); FreeType's pixel
// i covers i .. i + 1. So our point x is FreeType's x + 1/2.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "outline/render.hpp"
#include "outline/tests/freetype/ft_outline.hpp"
#include "outline/tests/polygons.hpp"
#include "platform/hardware.hpp"

namespace pictra {
namespace {

using testing_polygons::Polygon;

constexpr int kWidth = 512;
constexpr int kHeight = 400;

struct Coverage {
  std::vector<int> v = std::vector<int>(kWidth * kHeight, 0);
  int& at(int x, int y) { return v[static_cast<std::size_t>(y) * kWidth + x]; }
};

void gather(int y, int count, const FT_Span* spans, void* user) {
  auto& out = *static_cast<Coverage*>(user);
  if (y < 0 || y >= kHeight) return;
  for (int i = 0; i < count; ++i) {
    for (int x = spans[i].x; x < spans[i].x + spans[i].len; ++x) {
      if (x >= 0 && x < kWidth) out.at(x, y) = spans[i].coverage;
    }
  }
}

Coverage freetype_coverage(const Polygon& p) {
  testing_polygons::FtOutline outline(p);
  FT_Library library;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  Coverage out;
  FT_Raster_Params params{};
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = gather;
  params.user = &out;
  params.clip_box = {0, 0, kWidth, kHeight};
  EXPECT_EQ(FT_Outline_Render(library, outline.get(), &params), 0);
  FT_Done_FreeType(library);
  return out;
}

// The distance from pixel (x, y)'s centre to the nearest edge.
double edge_distance(const Polygon& p, int x, int y) {
  double best = 1e9;
  for (const auto& contour : p.contours()) {
    for (std::size_t k = 0; k < contour.size(); ++k) {
      const double ax = contour[k].first, ay = contour[k].second;
      const double bx = contour[(k + 1) % contour.size()].first, by = contour[(k + 1) % contour.size()].second;
      const double dx = bx - ax, dy = by - ay;
      const double len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
      t = std::fmax(0, std::fmin(1, t));
      best = std::fmin(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
  }
  return best;
}

TEST(OutlineAgainstFreeType, MasksAgreeInsideOutsideAndOnTheEdges) {
  struct Case {
    const char* name;
    Polygon polygon;
  };
  std::vector<Case> cases;
  cases.push_back({"triangle", Polygon({{{40, 30}, {300, 80}, {120, 260}}})});
  cases.push_back({"45-degree square", Polygon({{{200, 50}, {300, 150}, {200, 250}, {100, 150}}})});
  cases.push_back({"star", testing_polygons::star(256, 200, 150, 5, 2)});
  cases.push_back({"spiky star", Polygon({testing_polygons::spiky_points(256, 200, 180, 16)})});
  cases.push_back({"ring", testing_polygons::ring(250, 200, 120, 60, 32, false)});
  cases.push_back({"ring, inner reversed", testing_polygons::ring(250, 200, 120, 60, 32, true)});
  cases.push_back({"off the left", testing_polygons::star(30, 200, 100, 7, 3)});
  platform::Ems ems(256);
  ImageStore store(&ems, 400 * 1024);
  ASSERT_TRUE(store.set_up());
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoverageMask mask;
    ASSERT_TRUE(mask.build(store, c.polygon.header(), kWidth, kHeight, true));
    Coverage ft = freetype_coverage(c.polygon);
    double difference = 0;
    int edge_pixels = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int ours = mask.at(x - mask.origin_x(), y - mask.origin_y());
        const int theirs = ft.at(x, y);
        if (edge_distance(c.polygon, x, y) > 1.5) {
          if (theirs == 255) {
            EXPECT_EQ(ours, 128) << x << "," << y;
          } else if (theirs == 0) {
            EXPECT_EQ(ours, 0) << x << "," << y;
          }
        } else {
          difference += std::fabs(ours / 128.0 - theirs / 255.0);
          ++edge_pixels;
        }
      }
    }
    ASSERT_GT(edge_pixels, 0);
    EXPECT_LE(difference / edge_pixels, 0.06);
    RecordProperty(c.name, std::to_string(difference / edge_pixels));
  }
}

}  // namespace
}  // namespace pictra
