// The circle, ellipse, line, polygon, curve, arc and rotated box entries:
// scripted presses, the pen's own samples, escapes, and a recording played
// in a fresh run.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "shapes/entry.hpp"
#include "shapes/tests/shapes_fixture.hpp"

namespace pictra {
namespace {

// What the test tools took, each from its entry.
struct Taken {
  CircleFigure circle;
  EllipseFigure ellipse;
  LineFigure line;
  PointList list;
  CurveFigure curve;
  ArcFigure arc;
  RotatedBox rotated;
  int runs = 0;
};

void tcirc(Context& ctx) {
  ctx.get<Taken>().circle = enter_circle(ctx);
  ++ctx.get<Taken>().runs;
}
void telip(Context& ctx) {
  ctx.get<Taken>().ellipse = enter_ellipse(ctx);
  ++ctx.get<Taken>().runs;
}
void tegrad(Context& ctx) {
  ctx.get<Taken>().ellipse = enter_ellipse_by_axes(ctx);
  ++ctx.get<Taken>().runs;
}
void tline(Context& ctx) {
  ctx.get<Taken>().line = enter_line(ctx, "~linea");
  ++ctx.get<Taken>().runs;
}
void tpoly(Context& ctx) {
  enter_polygon(ctx);
  ctx.get<Taken>().list = ctx.get<ShapeState>().polygon;
  ++ctx.get<Taken>().runs;
}
void tcurve(Context& ctx) {
  enter_curve(ctx, "~shapea");
  ctx.get<Taken>().curve = ctx.get<ShapeState>().curve;
  ++ctx.get<Taken>().runs;
}
void tarc(Context& ctx) {
  ctx.get<Taken>().arc = enter_arc(ctx);
  ++ctx.get<Taken>().runs;
}
void trot(Context& ctx) {
  ctx.get<Taken>().rotated = enter_rotated_box(ctx);
  ++ctx.get<Taken>().runs;
}

const ToolEntry kEntryTools[] = {{tcirc, "tcirc"}, {telip, "telip"}, {tegrad, "tegrad"}, {tline, "tline"},
                                 {tpoly, "tpoly"}, {tcurve, "tcurve"}, {tarc, "tarc"},     {trot, "trot"},
                                 {nullptr, ""}};

class Entries : public testing::ShapesTest {
 protected:
  Taken& taken() { return ctx->get<Taken>(); }
  void play_tools(const std::string& script) {
    register_tools(*ctx, kEntryTools);
    play(script);
  }
  static std::string phit(int x, int y) {
    return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 ";
  }
  static std::string line(int n) { return "\n*phit 7 " + std::to_string(n) + " 0 0 0 0 31 "; }
};

TEST_F(Entries, ACirclesRadiusIsCountedInRows) {
  // On the centre's row, 17 columns look as long as 20 rows.
  play_tools("tcirc -1 -1 " + phit(200, 200) + phit(217, 200) + phit(400, 50));
  EXPECT_EQ(taken().circle, (CircleFigure{200, 200, 20}));
  // The box holds its bounds; line 6 gives the same circle again.
  EXPECT_EQ(ctx->get<ShapeState>().box, (BoxFigure{183, 180, 217, 220, 200, 200}));
  play_tools("tcirc -1 -1 " + line(6) + phit(10, 10));
  EXPECT_EQ(taken().circle, (CircleFigure{200, 200, 20}));
  // By its diameter, then moved by its centre.
  play_tools("tcirc -1 -1 " + line(4) + phit(100, 100) + phit(100, 140) + phit(100, 120) + phit(300, 300) +
             phit(0, 0));
  EXPECT_EQ(taken().circle, (CircleFigure{300, 300, 20}));
}

TEST_F(Entries, TheEllipseAsksItsAxisAgainWhenItIsTooThin) {
  // Circle radius 30 about (200, 200), the axis point 50 rows up.
  play_tools("telip -1 -1 " + phit(200, 200) + phit(200, 230) + phit(500, 10) + phit(200, 250) +
             phit(400, 300));
  EXPECT_EQ(taken().runs, 1);
  EXPECT_EQ(taken().ellipse.r, 30);
  EXPECT_EQ(taken().ellipse.ax, 200);
  EXPECT_EQ(taken().ellipse.ay, 250);
  EXPECT_GT(taken().ellipse.half_width, 0);
  // Radius 12: an axis 100 rows long is too thin (12 <= 100 / 32 + 10)
  // and the axis press is taken again; 60 rows is drawable.
  play_tools("telip -1 -1 " + phit(200, 200) + phit(200, 212) + phit(500, 10) + phit(200, 300) + phit(200, 260) +
             phit(400, 300));
  EXPECT_EQ(taken().ellipse.r, 12);
  EXPECT_EQ(taken().ellipse.ay, 260);
  EXPECT_EQ(taken().runs, 2);
}

TEST_F(Entries, TheLineStartsFromTheBuiltInLastLine) {
  play_tools("tline -1 -1 " + line(3) + phit(0, 0));
  EXPECT_EQ(taken().line, (LineFigure{128, 200, 128, 100}));
  play_tools("tline -1 -1 " + phit(10, 20) + phit(50, 60) + phit(11, 21) + phit(30, 40) + phit(300, 300));
  EXPECT_EQ(taken().line, (LineFigure{30, 40, 50, 60}));
}

TEST_F(Entries, PolygonsCloseOnTheirFirstCornerAndNeedEnoughCorners) {
  play_tools("tpoly -1 -1 " + phit(100, 100) + phit(200, 100) + phit(150, 180) + phit(101, 101) + line(7));
  EXPECT_EQ(taken().list, (PointList{{{100, 100}, {200, 100}, {150, 180}}, true}));
  // A one-corner polygon closed: "~polyg", back to adding.
  play_tools("tpoly -1 -1 " + phit(10, 10) + phit(10, 10) + line(7) + phit(60, 10) + line(7) + line(7));
  EXPECT_EQ(taken().list, (PointList{{{10, 10}, {60, 10}}, false}));
  EXPECT_EQ(taken().runs, 2);
  // An edge press adds a corner that follows the pen; the last polygon
  // comes back from line 1.
  play_tools("tpoly -1 -1 " + line(1) + phit(35, 10) + phit(35, 40) + line(7));
  EXPECT_EQ(taken().list, (PointList{{{10, 10}, {35, 40}, {60, 10}}, false}));
}

TEST_F(Entries, TheBackActionTakesBackTheCornerBeingDragged) {
  // Two corners, then the second dragged and taken back with Backspace:
  // one corner is too few, so the entry adds another before it finishes.
  play_tools("tpoly -1 -1 " + phit(10, 10) + phit(60, 10) + line(7) + phit(60, 10) + "\n*back " + line(7) +
             phit(30, 30) + line(7) + line(7));
  EXPECT_EQ(taken().list, (PointList{{{10, 10}, {30, 30}}, false}));
}

TEST_F(Entries, ARegularPolygonIsRecordedWithItsLiftAndPlaysBack) {
  const std::string script = "tpoly -1 -1 " + line(4) + "\n*nr 4 " + phit(200, 200) + phit(200, 250) +
                             phit(10, 10) + line(7);
  play_tools(script);
  ASSERT_EQ(taken().list.points.size(), 4u);
  EXPECT_TRUE(taken().list.closed);
  EXPECT_EQ(taken().list.points[0], (Point{200, 250}));
  EXPECT_EQ(taken().list.points[2], (Point{200, 150}));
  EXPECT_EQ(taken().list.points[1], (Point{200 - 43, 200}));
}

TEST_F(Entries, CurvesPlayFromTheirOneTag) {
  play_tools("tcurve -1 -1 \n*nspl 3 0 75\n10 10 100 50 200 10 ");
  EXPECT_EQ(taken().curve, (CurveFigure{{{{10, 10}, {100, 50}, {200, 10}}, false}, 75}));
  // Recorded the old way: the presses and tension come first and are
  // passed over.
  play_tools("tcurve -1 -1 " + phit(1, 1) + "\n*nr 20 \n*nspl 3 1 0\n10 10 100 50 200 10 ");
  EXPECT_EQ(taken().curve, (CurveFigure{{{{10, 10}, {100, 50}, {200, 10}}, true}, 0}));
  EXPECT_EQ(taken().runs, 2);
  // Too few points for a closed curve: a script error (its message waits
  // for a press).
  tablet->press();
  play_tools("tcurve -1 -1 \n*nspl 2 1 50\n10 10 100 50 ");
  EXPECT_EQ(taken().runs, 2);
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 1);
}

TEST_F(Entries, ArcsThroughThreePointsAndByTheirBulge) {
  // Through (100, 200), (200, 200) and the top (150, 259): 50 columns
  // look as long as 59 rows, so the centre is about (150, 200).
  play_tools("tarc -1 -1 " + phit(100, 200) + phit(200, 200) + phit(150, 259) + line(7));
  EXPECT_EQ(taken().arc.centre.x, 150);
  EXPECT_NEAR(taken().arc.centre.y, 200, 1);
  EXPECT_NEAR(taken().arc.radius, 59, 1);
  EXPECT_EQ(taken().arc.direction, -1);  // clockwise over the top
  EXPECT_FALSE(taken().arc.straight);
  // Bulge mode (line 3): a chord 400 rows long and a bulge of 20 needs
  // 32-bit arithmetic: (400^2 / 4 + 20^2) / 40 = 1010.
  play_tools("tarc -1 -1 " + line(3) + phit(0, 100) + phit(0, 500) + phit(-17, 300) + line(7));
  EXPECT_EQ(taken().arc.radius, 1010);
  EXPECT_EQ(taken().arc.centre.y, 300);
  // In line: straight.
  play_tools("tarc -1 -1 " + line(5) + phit(10, 10) + phit(50, 10) + phit(30, 10) + line(7));
  EXPECT_TRUE(taken().arc.straight);
}

TEST_F(Entries, AnArcByItsCentresOffsetTakesTheOffsetTheBulgeLeft) {
  // The bulge arc leaves its centre 990 rows right of the chord's middle;
  // the next arc by the offset puts its centre as far from its own chord.
  play_tools("tarc -1 -1 " + line(3) + phit(0, 100) + phit(0, 500) + phit(-17, 300) + line(7));
  play_tools("tarc -1 -1 " + line(4) + phit(100, 100) + phit(100, 300) + phit(80, 200) + line(7));
  EXPECT_EQ(taken().arc.centre.y, 200);
  EXPECT_NEAR(taken().arc.centre.x, 100 + 990 * 17 / 20, 1);
}

TEST_F(Entries, TheRotatedBoxIsSizedByItsFarCorner) {
  play_tools("trot -1 -1 " + phit(100, 100) + phit(200, 150) + phit(400, 10) + phit(200, 150) + phit(220, 170) +
             line(7));
  const RotatedBox& b = taken().rotated;
  EXPECT_EQ(b.angle, 0);
  EXPECT_EQ(b.width, 141);
  EXPECT_EQ(b.height, 70);
  EXPECT_EQ(b.p[2], (Point{220, 170}));
  EXPECT_EQ(b.p[0], (Point{100, 100}));
}

TEST_F(Entries, TheRotatedBoxTurnsAboutItsFirstCorner) {
  // A box (100, 100)-(200, 150), then its second corner dragged to the
  // top: 90 degrees.
  play_tools("trot -1 -1 " + phit(100, 100) + phit(200, 150) + phit(400, 10) + phit(200, 100) + phit(100, 300) +
             line(7));
  const RotatedBox& b = taken().rotated;
  EXPECT_EQ(b.angle, 90);
  EXPECT_EQ(b.width, 118);
  EXPECT_EQ(b.height, 50);
  EXPECT_EQ(b.p[0], (Point{100, 100}));
  EXPECT_EQ(b.p[1], (Point{100, 218}));
}

// Each entry: a session at the pen, recorded, played in a fresh run.
struct Session {
  const char* name;
  ToolFn tool;
  std::function<void(testing::ShapesTest&)> pen;
};

TEST_F(Entries, EveryEntryRecordedPlaysBackToTheSameFigure) {
  using T = testing::ShapesTest;
  const Session sessions[] = {
      {"tcirc", tcirc, [](T& t) { t.hover(5, 5); t.press(200, 200); t.hover(230, 210); t.press(230, 210); t.press(10, 10); }},
      {"telip", telip, [](T& t) { t.hover(5, 5); t.press(200, 200); t.press(230, 200); t.press(400, 20); t.hover(210, 260); t.press(210, 260); t.press(400, 20); }},
      {"tegrad", tegrad, [](T& t) { t.hover(5, 5); t.press(200, 200); t.press(240, 200); t.press(240, 230); }},
      {"tline", tline, [](T& t) { t.hover(5, 5); t.press(20, 30); t.hover(90, 80); t.press(100, 90); t.press(300, 300); }},
      {"tpoly", tpoly, [](T& t) { t.hover(5, 5); t.press(20, 30); t.press(120, 30); t.press(70, 90); t.press(20, 30); t.prompt_press(7); }},
      {"tpoly", tpoly, [](T& t) {
         t.hover(5, 5); t.prompt_press(5, false); t.type_next("5\r"); t.cross_to_picture(); t.hover(250, 250);
         t.press(250, 200); t.hover(260, 230); t.hover(270, 240); t.at(0, 270, 240); t.press(10, 10); t.prompt_press(7); }},
      {"tcurve", tcurve, [](T& t) { t.hover(5, 5); t.press(20, 30); t.press(120, 60); t.press(220, 30); t.prompt_press(7); t.prompt_press(6, false); t.type_next("0\r"); t.cross_to_picture(); t.prompt_press(2); }},
      {"tcurve", tcurve, [](T& t) { t.hover(5, 5); t.press(20, 30); t.press(120, 60); t.press(220, 30); t.press(120, 150); t.press(20, 30); t.prompt_press(6, false); t.type_next("75\r"); t.cross_to_picture(); t.prompt_press(2); }},
      {"tarc", tarc, [](T& t) { t.hover(5, 5); t.press(100, 200); t.hover(150, 200); t.press(200, 200); t.hover(150, 240); t.press(150, 260); t.prompt_press(7); }},
      {"trot", trot, [](T& t) { t.hover(5, 5); t.press(100, 100); t.press(200, 150); t.press(400, 10); t.press(200, 100); t.hover(220, 140); t.press(230, 150); t.prompt_press(7); }},
  };
  std::vector<int> tensions;
  std::vector<std::size_t> polygon_sizes;
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.name);
    fresh_run();
    tablet->samples.clear();
    queued = 0;
    keys_at.clear();
    s.pen(*this);
    const std::string script = record_run(s.name, s.tool);
    ASSERT_EQ(taken().runs, 1) << script << box();
    const Taken live = taken();
    fresh_run();
    play_tools(script);
    ASSERT_EQ(taken().runs, 1) << script;
    EXPECT_EQ(taken().circle, live.circle);
    EXPECT_EQ(taken().ellipse.ax, live.ellipse.ax);
    EXPECT_EQ(taken().ellipse.ay, live.ellipse.ay);
    EXPECT_EQ(taken().ellipse.r, live.ellipse.r);
    EXPECT_EQ(taken().line, live.line);
    EXPECT_EQ(taken().list, live.list);
    EXPECT_EQ(taken().curve, live.curve);
    EXPECT_EQ(taken().arc, live.arc);
    EXPECT_EQ(taken().rotated.p, live.rotated.p);
    if (std::string(s.name) == "tpoly") polygon_sizes.push_back(live.list.points.size());
    if (std::string(s.name) == "tcurve") {
      tensions.push_back(live.curve.tension);
      EXPECT_EQ(script.find("*phit"), std::string::npos) << script;
      EXPECT_NE(script.find("*nspl"), std::string::npos) << script;
    }
  }
  EXPECT_EQ(tensions, (std::vector<int>{0, 75}));
  EXPECT_EQ(polygon_sizes, (std::vector<std::size_t>{3, 5}));
}

TEST_F(Entries, ThePictureIsUntouchedAfterEveryEntryAndEveryEscape) {
  fill_random(5);
  const auto before = picture();
  const ToolFn tools[] = {tcirc, telip, tegrad, tline, tpoly, tcurve, tarc, trot};
  std::mt19937 rng(99);
  for (ToolFn tool : tools) {
    for (int trial = 0; trial < 6; ++trial) {
      fresh_run();
      tablet->samples.clear();
      queued = 0;
      keys_at.clear();
      hover(5, 5);
      const int presses = static_cast<int>(rng() % 7);
      for (int i = 0; i < presses; ++i) {
        const int x = 60 + static_cast<int>(rng() % 380);
        const int y = 60 + static_cast<int>(rng() % 280);
        hover(x + 7, y - 3);
        if (rng() % 5 == 0) {
          prompt_press(1 + static_cast<int>(rng() % 7));
        } else {
          press(x, y);
        }
      }
      hover(200, 200);
      hover(210, 190);
      abort_at(212, 188);
      run(tool);
      ASSERT_EQ(picture(), before) << "trial " << trial;
      EXPECT_FALSE(ctx->get<ShapeState>().band.drawn());
    }
  }
}

}  // namespace
}  // namespace pictra
