// The shape tools on the picture: the figures they leave, each stroke
// pixel painted once (exclusive-or on black shows a pixel painted twice as
// black), the line size and its readout, and a recorded run played back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "outline/scanline_fill.hpp"
#include "outline/vex.hpp"
#include "paint/colour.hpp"
#include "paint/disc.hpp"
#include "paint/lines.hpp"
#include "paint/pipeline.hpp"
#include "shapes/curves.hpp"
#include "shapes/entry.hpp"
#include "shapes/shape_tools.hpp"
#include "shapes/tests/shapes_fixture.hpp"

namespace pictra {

namespace {

using PixelSet = std::set<std::pair<int, int>>;
constexpr std::uint32_t kInk = 0x00FFFFFF;

class ShapeTools : public testing::ShapesTest {
 protected:
  void SetUp() override {
    ShapesTest::SetUp();
    prepare_run();
  }
  void prepare_run() {
    register_tools(*ctx, kShapesTools);
    clear();
    show_colour(*ctx, kInk);
  }
  void clear() {
    Pixels& px = ctx->get<Pixels>();
    px.pipeline().set_pipeline(mode::kMaskNone, mode::kNormal);
    px.pipeline().set_write_colour(0);
    for (int y = 0; y < px.screen.height; ++y) px.fill_span(0, y, px.screen.width - 1);
  }
  void complement() { show_draw_mode(*ctx, mode::kComplement); }
  void line_size(int n) { ctx->get<ShapeToolState>().line_size = n; }
  PixelSet painted() {
    Pixels& px = ctx->get<Pixels>();
    PixelSet out;
    for (int y = 0; y < px.screen.height; ++y) {
      for (int x = 0; x < px.screen.width; ++x) {
        if ((px.get_pixel(x, y) & 0x00FFFFFF) != 0) out.insert({x, y});
      }
    }
    return out;
  }
  // The union of the pen's discs at the points.
  PixelSet discs(const std::vector<Point>& points, int radius) {
    const Pixels& px = ctx->get<Pixels>();
    const std::vector<int> w = disc_half_widths(radius, px.aspx, px.aspy);
    PixelSet out;
    for (const Point& p : points) {
      for_each_disc_row(w, [&](int dy, int half) {
        for (int x = p.x - half; x <= p.x + half; ++x) out.insert({x, p.y + dy});
      });
    }
    return out;
  }
  // The points of the lines joining consecutive points (closed: back to
  // the first).
  static std::vector<Point> joined(const std::vector<Point>& points, bool closed = false) {
    std::vector<Point> out;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      for_each_line_point(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                          [&](int x, int y) { out.push_back({x, y}); });
    }
    if (closed && points.size() > 1) {
      for_each_line_point(points.back().x, points.back().y, points.front().x, points.front().y,
                          [&](int x, int y) { out.push_back({x, y}); });
    }
    if (points.size() == 1) out.push_back(points.front());
    return out;
  }
  static std::string phit(int x, int y) {
    return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 ";
  }
  static std::string line(int n) { return "\n*phit 7 " + std::to_string(n) + " 0 0 0 0 31 "; }
};

TEST_F(ShapeTools, BoxOfLineSizeThreeTogglesItsFivePixelFrameOnce) {
  complement();
  line_size(3);
  play("box -1 -1 " + phit(10, 10) + phit(20, 20) + phit(300, 300));
  PixelSet frame;
  for (int y = 8; y <= 22; ++y) {
    for (int x = 8; x <= 22; ++x) {
      if (!(x >= 13 && x <= 17 && y >= 13 && y <= 17)) frame.insert({x, y});
    }
  }
  ASSERT_EQ(frame.size(), 200u);
  EXPECT_EQ(painted(), frame);
}

TEST_F(ShapeTools, ABoxThinnerThanItsFrameIsStillPaintedOnce) {
  // A box 3 pixels wide with line size 4: the shrunk outlines turn inside
  // out and are left out; the grown ones cover the rest once.
  complement();
  line_size(4);
  play("box -1 -1 " + phit(50, 50) + phit(52, 70) + phit(300, 300));
  PixelSet expected;
  for (int y = 47; y <= 73; ++y) {
    for (int x = 47; x <= 55; ++x) expected.insert({x, y});
  }
  EXPECT_EQ(painted(), expected);
}

TEST_F(ShapeTools, SquareFillsItsBox) {
  complement();
  play("square -1 -1 " + phit(10, 10) + phit(20, 15) + phit(300, 300));
  EXPECT_EQ(painted().size(), 11u * 6u);
}

TEST_F(ShapeTools, FilledDiscOfRadiusZeroIsOnePixel) {
  complement();
  play("filcir -1 -1 " + phit(200, 200) + phit(200, 200) + phit(400, 50));
  EXPECT_EQ(painted(), (PixelSet{{200, 200}}));
}

TEST_F(ShapeTools, FilledShapesHoldTheIdealEllipse) {
  // The ideal shapes, aspect-corrected (x in rows is x * aspy / aspx):
  // every pixel 1 px inside is painted, none 1 px outside.
  const Pixels& px = ctx->get<Pixels>();
  const double k = static_cast<double>(px.aspy) / px.aspx;
  const auto check = [&](const PixelSet& got, auto&& distance_inside) {
    int inside = 0;
    for (int y = 0; y < px.screen.height; ++y) {
      for (int x = 0; x < px.screen.width; ++x) {
        const double d = distance_inside(x, y);
        const bool in = got.count({x, y}) != 0;
        if (d >= 1.0) {
          EXPECT_TRUE(in) << x << "," << y;
          ++inside;
        }
        if (d <= -1.0) {
          EXPECT_FALSE(in) << x << "," << y;
        }
      }
    }
    EXPECT_GT(inside, 100);
  };
  // The disc of radius 30 about (200, 200).
  play("filcir -1 -1 " + phit(200, 200) + phit(200, 230) + phit(400, 50));
  const CircleFigure c = ctx->get<ShapeState>().circle;
  check(painted(), [&](int x, int y) { return c.r - std::hypot((x - c.cx) * k, y - c.cy); });

  // The ellipse with semi-axes 30 (across) and 50 (up) about (200, 200),
  // its axis upright: x^2 / 30^2 + y^2 / 50^2 = 1 in corrected units, the
  // distance taken along the normal to first order.
  const auto ellipse_inside = [&](int x, int y) {
    const double u = (x - 200) * k;
    const double v = y - 200.0;
    const double f = u * u / 900.0 + v * v / 2500.0 - 1.0;
    const double g = 2.0 * std::hypot(u / 900.0, v / 2500.0);
    return g == 0.0 ? 30.0 : -f / g;
  };
  clear();
  play("felips -1 -1 " + phit(200, 200) + phit(200, 230) + phit(500, 10) + phit(200, 250) + phit(400, 300));
  const PixelSet filled = painted();
  check(filled, ellipse_inside);

  // The outline at line size 1: within 1 px of the ideal, closed and
  // 8-connected (every pixel has two neighbours in it).
  clear();
  line_size(1);
  play("ellips -1 -1 " + phit(200, 200) + phit(200, 230) + phit(500, 10) + phit(200, 250) + phit(400, 300));
  const PixelSet outline = painted();
  ASSERT_GT(outline.size(), 100u);
  for (const auto& [x, y] : outline) {
    EXPECT_LT(std::abs(ellipse_inside(x, y)), 1.5) << x << "," << y;
    int neighbours = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) neighbours += (dx != 0 || dy != 0) && outline.count({x + dx, y + dy});
    }
    EXPECT_GE(neighbours, 2) << x << "," << y;
  }
}

TEST_F(ShapeTools, EachStrokeIsTheUnionOfItsDiscsAtEveryLineSize) {
  complement();
  const Pixels& px = ctx->get<Pixels>();
  const std::vector<Point> poly{{100, 100}, {180, 120}, {150, 200}, {101, 101}};
  const std::vector<Point> curve_control{{60, 60}, {160, 140}, {260, 70}, {300, 200}};
  const std::vector<Point> curve = hermite_curve(curve_control, false, 50, px.aspx, px.aspy);
  for (int size = 1; size <= 8; ++size) {
    SCOPED_TRACE(size);
    line_size(size);
    const int r = size - 1;

    clear();
    play("circle -1 -1 " + phit(200, 200) + phit(200, 230) + phit(400, 50));
    std::vector<Point> circle;
    for (const Point& p : circle_outline(30, px.aspx, px.aspy)) circle.push_back({200 + p.x, 200 + p.y});
    EXPECT_EQ(painted(), discs(circle, r)) << "circle";

    clear();
    play("plylne -1 -1 " + phit(100, 100) + phit(180, 120) + phit(150, 200) + phit(101, 101) + line(7));
    EXPECT_EQ(painted(), discs(joined({poly[0], poly[1], poly[2]}, true), r)) << "plylne";

    clear();
    play("curve -1 -1 \n*nspl 4 0 50\n60 60 160 140 260 70 300 200 ");
    EXPECT_EQ(painted(), discs(joined(curve), r)) << "curve";

    clear();
    play("arc -1 -1 " + phit(100, 200) + phit(200, 200) + phit(150, 259) + line(7));
    const ArcFigure& a = ctx->get<ShapeState>().arc;
    EXPECT_EQ(painted(), discs(joined(trace_arc(a.start, a.end, a.centre, a.radius, a.direction, px.aspx, px.aspy)), r))
        << "arc";

    clear();
    play("ellips -1 -1 " + phit(200, 200) + phit(200, 230) + phit(500, 10) + phit(200, 250) + phit(400, 300));
    const EllipseFigure& e = ctx->get<ShapeState>().ellipse;
    const ConicTrace t = trace_conic(e.cx, e.cy, e.ax, e.ay, e.k, e.r);
    ASSERT_TRUE(t.closed);
    EXPECT_EQ(painted(), discs(t.points, r)) << "ellips";
  }
}

TEST_F(ShapeTools, StraightFiguresOfTheKernels) {
  complement();
  // A two-point curve with tension 0 is the chord: every pixel within 1 px
  // of it, both ends painted.
  play("curve -1 -1 \n*nspl 2 0 0\n20 30 220 110 ");
  const PixelSet curve = painted();
  EXPECT_TRUE(curve.count({20, 30}) && curve.count({220, 110}));
  for (const auto& [x, y] : curve) {
    const double d = std::abs(80.0 * (x - 20) - 200.0 * (y - 30)) / std::hypot(80.0, 200.0);
    EXPECT_LE(d, 1.0) << x << "," << y;
  }
  // An arc whose third point is on the chord draws the chord.
  clear();
  play("arc -1 -1 " + line(5) + phit(10, 10) + phit(50, 10) + phit(30, 10) + line(7));
  PixelSet chord;
  for (int x = 10; x <= 50; ++x) chord.insert({x, 10});
  EXPECT_EQ(painted(), chord);
}

TEST_F(ShapeTools, PolygonsFillAsClosedByTheEvenOddRule) {
  // An open polygon is filled as if closed.
  complement();
  play("plygon -1 -1 " + phit(100, 100) + phit(200, 100) + phit(150, 180) + line(7) + line(7));
  ASSERT_FALSE(ctx->get<ShapeState>().polygon.closed);
  const PixelSet triangle = painted();
  EXPECT_TRUE(triangle.count({150, 130}));
  EXPECT_TRUE(triangle.count({150, 175}));
  EXPECT_FALSE(triangle.count({150, 185}));

  // Random polygons against the even-odd test at pixel centres, except
  // within 1 px of an edge.
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    std::vector<Point> pts;
    const int n = 3 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) pts.push_back({20 + static_cast<int>(rng() % 200), 20 + static_cast<int>(rng() % 200)});
    // Each corner a press away from the ones before it, so the entry takes
    // it as a new corner.
    bool apart = true;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < i; ++j) apart = apart && (std::abs(pts[i].x - pts[j].x) + std::abs(pts[i].y - pts[j].y) > 8);
    }
    if (!apart) continue;
    std::string script = "plygon -1 -1 ";
    for (const Point& p : pts) script += phit(p.x, p.y);
    clear();
    play(script + line(7) + line(7));
    if (ctx->get<ShapeState>().polygon.points != pts) continue;  // an entry that read a press otherwise
    const PixelSet got = painted();
    for (int y = 10; y < 230; ++y) {
      for (int x = 10; x < 230; ++x) {
        bool inside = false;
        double nearest = 1e9;
        for (int i = 0; i < n; ++i) {
          const Point a = pts[static_cast<std::size_t>(i)];
          const Point b = pts[static_cast<std::size_t>((i + 1) % n)];
          if ((a.y > y) != (b.y > y) && x < a.x + (double)(y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
          const double vx = b.x - a.x;
          const double vy = b.y - a.y;
          const double len2 = vx * vx + vy * vy;
          double t = len2 == 0 ? 0 : ((x - a.x) * vx + (y - a.y) * vy) / len2;
          t = std::clamp(t, 0.0, 1.0);
          nearest = std::min(nearest, std::hypot(x - (a.x + t * vx), y - (a.y + t * vy)));
        }
        if (nearest > 1.0) {
          EXPECT_EQ(got.count({x, y}) != 0, inside) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(ShapeTools, EdgesOnlyLeaveAHorizontalEdgeUndrawn) {
  play("hantply -1 -1 " + phit(100, 100) + phit(200, 100) + phit(150, 180) + line(7) + line(7));
  const PixelSet edges = painted();
  EXPECT_FALSE(edges.empty());
  EXPECT_FALSE(edges.count({150, 130}));  // no interior
  for (int x = 110; x <= 190; ++x) EXPECT_FALSE(edges.count({x, 100})) << x;
}

TEST_F(ShapeTools, PlyvecStoresThePolygonEnteredLast) {
  // Nothing entered yet: the message, which waits for a press.
  bool refused = false;
  watch = [&] { refused = refused || box().find("no polygon to store") != std::string::npos; };
  const auto refuse = [&] {
    refused = false;
    press(300, 300);
    run(plyvec_tool);
    EXPECT_TRUE(refused);
  };
  refuse();
  EXPECT_FALSE(h.platform().dos.exists("POLY.VEX"));

  const std::string polygon = "plygon -1 -1 " + phit(100, 100) + phit(200, 100) + phit(150, 180) + line(7) + line(7);
  play(polygon);
  play("plyvec -1 -1 \n*f POLY.VEX ");
  const std::string text = h.read_data_file("POLY.VEX");
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  RecordStore store;
  std::size_t pos = 0;
  VexRead r = read_vex_record(store, bytes, pos, VexFrame{});
  ASSERT_EQ(r.status, VexRead::Status::kPolygon);
  std::vector<Point> points;
  for (const OutlinePoint* p = r.polygon->first->first; p != nullptr; p = p->next) points.push_back({p->x, p->y});
  EXPECT_EQ(points, (std::vector<Point>{{100, 100}, {200, 100}, {150, 180}}));
  EXPECT_EQ(r.polygon->pcolor, kInk);
  store.free_polygon(r.polygon);
  EXPECT_EQ(read_vex_record(store, bytes, pos, VexFrame{}).status, VexRead::Status::kEnd);

  // A polygon entered by another tool since: the tool polygon no longer
  // holds the last one.
  play("plylne -1 -1 " + phit(10, 10) + phit(60, 10) + line(7) + line(7));
  refuse();
  EXPECT_EQ(h.read_data_file("POLY.VEX"), text);
}

TEST_F(ShapeTools, LineSizeIsEnteredAndShownWhileTheOutlineToolsRun) {
  EXPECT_EQ(ctx->get<ShapeToolState>().line_size, 1);
  play("shpsiz -1 -1 \n*nr 5 ");
  EXPECT_EQ(ctx->get<ShapeToolState>().line_size, 5);
  // Out of range in a script: kept within 1-8.
  play("shpsiz -1 -1 \n*nr 12 ");
  EXPECT_GE(ctx->get<ShapeToolState>().line_size, 1);
  EXPECT_LE(ctx->get<ShapeToolState>().line_size, 8);

  // While `box` waits in its entry the size row shows the line size; the
  // escape that leaves it puts the pen's size back.
  ctx->get<ShapeToolState>().line_size = 4;
  show_size(*ctx, 2);
  std::string during;
  watch = [&] {
    if (during.empty()) during = h.platform().screen.dump_utf8();
  };
  hover(100, 100);
  abort_at(100, 100);
  run(box_tool);
  EXPECT_EQ(escapes, 1);
  EXPECT_NE(during.find("Line Size  4"), std::string::npos) << during;
  EXPECT_EQ(h.platform().screen.dump_utf8().find("Line Size"), std::string::npos);
  EXPECT_EQ(ctx->get<StatusLine>().links().size(), 2);
}

TEST_F(ShapeTools, ARecordedRunPlaysBackBitIdentical) {
  show_draw_mode(*ctx, mode::kTransparent);
  show_transparency(*ctx, 50);
  line_size(3);
  fill_random(3);
  const std::vector<std::uint32_t> before = picture();
  start_recording(*ctx, h.platform().dos.open("rec.anm", platform::OpenMode::kCreateRW));
  const auto tool = [&](const char* name, ToolFn fn) {
    record_head(*ctx, name, -1, -1);
    run(fn);
  };
  press(20, 20);
  press(60, 50);
  press(300, 300);
  tool("box", box_tool);
  press(200, 200);
  press(200, 230);
  press(400, 50);
  tool("circle", circle_tool);
  press(300, 200);
  press(300, 230);
  press(500, 10);
  press(300, 250);
  press(450, 350);
  tool("ellips", ellips_tool);
  press(100, 100);
  press(200, 110);
  press(150, 180);
  prompt_press(7);
  prompt_press(7);
  tool("plygon", plygon_tool);
  press(40, 300);
  press(120, 340);
  press(200, 290);
  prompt_press(7);
  prompt_press(1);
  tool("curve", curve_tool);
  press(300, 100);
  press(400, 100);
  press(350, 150);
  prompt_press(7);
  tool("arc", arc_tool);
  press(50, 150);
  press(90, 200);
  press(30, 220);
  prompt_press(7);
  prompt_press(1);
  tool("antshp", antshp_tool);
  close_script(*ctx);
  EXPECT_EQ(escapes, 0);
  const std::vector<std::uint32_t> drawn = picture();
  EXPECT_NE(drawn, before);
  const std::string script = h.read_data_file("rec.anm");

  // A fresh run on the same picture as before the recording.
  fresh_run();
  prepare_run();
  Pixels& px = ctx->get<Pixels>();
  px.pipeline().set_pipeline(mode::kMaskNone, mode::kNormal);
  for (int y = 0; y < px.screen.height; ++y) {
    for (int x = 0; x < px.screen.width; ++x) {
      px.pipeline().set_write_colour(before[static_cast<std::size_t>(y * px.screen.width + x)]);
      px.put_pixel(x, y);
    }
  }
  show_draw_mode(*ctx, mode::kTransparent);
  show_transparency(*ctx, 50);
  line_size(3);
  play(script);
  EXPECT_EQ(escapes, 0);
  EXPECT_TRUE(picture() == drawn) << script;
}

}  // namespace
}  // namespace pictra
