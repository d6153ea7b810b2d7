/*
 * Tests the editing operations on polygons, which are linked lists of contours that are themselves
 * linked lists of points. The fixture builds them in a RecordStore, a test runs one operation, and
 * the helpers read the result back as plain vectors: points gives the stored units, places the
 * picture positions after the polygon's scale and translation. Operations that change links are
 * often followed by expect_consistent. The store can be told to fail at a chosen allocation, and
 * its count of live records at the end of each test shows whether an operation, failed or not,
 * left anything behind.
 */
#include "outline/edit_ops.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace pictra {
namespace {

using Pts = std::vector<std::pair<int, int>>;

// Polygons built in one store, freed with it; the store must have handed
// back everything by then.
class EditOps : public ::testing::Test {
 protected:
  ~EditOps() override {
    // Polygons made by polygon() and those inside entry lists are kept apart, as the latter go
    // with their list; registering one in both places would free it twice. The count is read only
    // after both loops.
    for (PolygonHeader*& h : made_) store.free_polygon(h);
    for (ListNode*& l : lists_) store.free_list(l, RecordKind::kEntryList, true);
    EXPECT_EQ(store.live(), 0) << "records left behind";
  }

  // The reference stays valid while more polygons are made, because made_ holds pointers and its
  // growth does not move the headers.
  PolygonHeader& polygon(const std::vector<Pts>& contours, OutlineTransform t = {}) {
    PolygonHeader* h = store.new_polygon(0);
    fill(*h, contours, t);
    made_.push_back(h);
    return *h;
  }
  // Appends to what the header already has, in the order given. No contours leaves the polygon
  // empty, and an empty point list gives a contour without points.
  void fill(PolygonHeader& h, const std::vector<Pts>& contours, OutlineTransform t) {
    set_transform(h, t);
    for (const Pts& pts : contours) {
      Contour* c = store.new_contour(h);
      for (const auto& [x, y] : pts) {
        OutlinePoint* p = store.new_point(x, y);  // repeated points kept, as files have them
        (c->last != nullptr ? c->last->next : c->first) = p;
        // Must follow the linking above, which still needs the old last point to hang the new one
        // on.
        c->last = p;
      }
    }
  }
  // An entry list whose polygons have these transforms and contours.
  ListNode*& entries(const std::vector<std::pair<OutlineTransform, std::vector<Pts>>>& outlines) {
    ListNode* list = nullptr;
    for (const auto& [t, contours] : outlines) {
      ListNode* e = store.new_node(RecordKind::kEntryList);
      // A new entry node already has a polygon of its own, so that one is filled and no second one
      // is made.
      fill(*e->look()->polygon, contours, t);
      store.append_to_list(list, e);
    }
    lists_.push_back(list);
    // Refers to the slot in lists_, so that a test which changes the head changes what the
    // destructor frees. Another call to entries may move the slots and end the reference.
    return lists_.back();
  }

  static Pts points(const Contour& c) {
    Pts out;
    for (const OutlinePoint* p = c.first; p != nullptr; p = p->next) out.emplace_back(p->x, p->y);
    return out;
  }
  static std::vector<Pts> points(const PolygonHeader& h) {
    std::vector<Pts> out;
    for (const Contour* c = h.first; c != nullptr; c = c->next) out.push_back(points(*c));
    return out;
  }
  // The picture positions of the polygon's points, to 1/1000 pixel.
  static std::vector<std::pair<double, double>> places(const PolygonHeader& h) {
    std::vector<std::pair<double, double>> out;
    for (const Contour* c = h.first; c != nullptr; c = c->next) {
      for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
        // Works in doubles so that fractions of a pixel survive: x = 123 at 100/1000 with a
        // translation of 37 is 49.3.
        out.emplace_back(double(p->x) * h.scalen / h.scaled + h.xlatex, double(p->y) * h.scalen / h.scaled + h.xlatey);
      }
    }
    return out;
  }
  // Every contour's links agree with the header.
  static void expect_consistent(const PolygonHeader& h) {
    const Contour* prev = nullptr;
    for (const Contour* c = h.first; c != nullptr; c = c->next) {
      EXPECT_EQ(c->previous, prev);
      // Finds the true last point by walking the links instead of trusting the header. A contour
      // without points must have a null last.
      const OutlinePoint* last = c->first;
      while (last != nullptr && last->next != nullptr) last = last->next;
      EXPECT_EQ(c->last, last);
      prev = c;
    }
    EXPECT_EQ(h.last, prev);
  }

  // The index counts from the first point and must be below the number of points. For kEdge the
  // point is the one where the edge begins, so the index of the last point means the closing edge.
  static ContourPick pick_at(Contour* c, std::size_t index, PickKind kind) {
    OutlinePoint* p = c->first;
    for (std::size_t i = 0; i < index; ++i) p = p->next;
    return ContourPick{c, p, kind};
  }

  RecordStore store;

 private:
  std::vector<PolygonHeader*> made_;
  std::vector<ListNode*> lists_;
};

// ---- The inside test ----

TEST_F(EditOps, InsideTestAtVerticesThatTurnBackAndPassThrough) {
  //   a diamond (passes through its left and right vertices on row 10)
  //   and a "W"-topped shape whose middle vertex at (10, 10) turns back.
  PolygonHeader& diamond = polygon({{{0, 10}, {10, 0}, {20, 10}, {10, 20}}});
  //   (0,20)        (20,20)
  //     |  \   /  |       the top dips to (10, 10)
  //     |   \/    |
  //   (0,0)-------(20,0)
  PolygonHeader& dip = polygon({{{0, 0}, {20, 0}, {20, 20}, {10, 10}, {0, 20}}});
  // On row 10 a ray from inside the diamond meets a vertex with one edge above and one below,
  // which has to count once. In the dip both edges at (10, 10) lie above the row, so counting it
  // once would turn (5, 10) or (15, 10) to outside, depending on the side the ray goes. The point
  // (30, 0) is in line with the bottom edge but beyond its end.
  struct Case {
    const PolygonHeader* h;
    int x, y;
    Inside want;
  } const cases[] = {
      {&diamond, 10, 10, Inside::kInside},    {&diamond, 25, 10, Inside::kOutside},
      {&diamond, -3, 10, Inside::kOutside},   {&diamond, 0, 10, Inside::kBoundary},
      {&diamond, 5, 5, Inside::kBoundary},    {&diamond, 15, 14, Inside::kInside},
      {&dip, 5, 10, Inside::kInside},         {&dip, 15, 10, Inside::kInside},
      {&dip, 25, 10, Inside::kOutside},       {&dip, 10, 10, Inside::kBoundary},
      {&dip, 10, 15, Inside::kOutside},       {&dip, 10, 5, Inside::kInside},
      {&dip, 10, 0, Inside::kBoundary},       {&dip, 30, 0, Inside::kOutside},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inside_test(*c.h, c.x, c.y), c.want) << c.x << "," << c.y;
  }
}

TEST_F(EditOps, InsideTestIsEvenOddWithTheTransform) {
  // A ring at 100/1000 placed at (50, 50): points are tenths of a pixel.
  PolygonHeader& ring = polygon({{{0, 0}, {400, 0}, {400, 400}, {0, 400}}, {{100, 100}, {100, 300}, {300, 300}, {300, 100}}},
                                {100, 1000, 50, 50});
  // In the ring's units this is ((55 - 50) x 10, (70 - 50) x 10) = (50, 200), between the outer
  // edge and the hole.
  EXPECT_EQ(inside_test(ring, 55, 70), Inside::kInside);
  EXPECT_EQ(inside_test(ring, 70, 70), Inside::kOutside);  // the hole
  EXPECT_EQ(inside_test(ring, 95, 70), Inside::kOutside);
}

// ---- Point conversion ----

TEST_F(EditOps, ConversionKeepsPicturePositions) {
  const OutlineTransform transforms[] = {
      {1, 1, 0, 0}, {100, 1000, 37, -12}, {48, 4096, 200, 100}, {1, 8, 3, 5}, {10, 1, -40, 7},
  };
  const Pts pts = {{0, 0}, {123, -45}, {-300, 250}, {77, 1}, {-1, -999}};
  for (const OutlineTransform& from : transforms) {
    for (const OutlineTransform& to : transforms) {
      // Points that stay within 16 bits under both scales.
      Pts scaled_pts;
      // The division by 40 keeps the points within 25 pixels of the translation. At 48/4096, -999
      // would otherwise become -85248; with it the value is -2131.
      for (auto [x, y] : pts) scaled_pts.emplace_back(x * from.scaled / from.scalen / 40, y * from.scaled / from.scalen / 40);
      PolygonHeader& h = polygon({scaled_pts}, from);
      const auto before = places(h);
      ASSERT_EQ(move_polygon_to(h, to), EditResult::kDone);
      EXPECT_EQ(transform_of(h), to);
      const auto after = places(h);
      // Within half a unit of the new scale, and within a pixel.
      const double tolerance = std::max(1.0, 0.5 * to.scalen / to.scaled);
      for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i].first, before[i].first, tolerance) << from.scalen << "/" << from.scaled << " -> "
                                                                << to.scalen << "/" << to.scaled;
        EXPECT_NEAR(after[i].second, before[i].second, tolerance);
      }
    }
  }
  // The scaled product of the new point: n2 x d1 / d2 would be 0 here.
  EXPECT_EQ(convert_coordinate(1000, 100, 1000, 0, 1, 8, 0), 800);
  EXPECT_EQ(convert_coordinate(5, 1, 1, 0, 48, 4096, 0), 427);  // 5 x 4096 / 48 = 426.67
}

TEST_F(EditOps, ConversionThatLeavesSixteenBitsIsRefused) {
  // 1/1 to 48/4096 past 384 pixels gives more than 32767 units.
  PolygonHeader& h = polygon({{{0, 0}, {400, 10}}}, {1, 1, 0, 0});
  const auto before = points(h);
  // 400 x 4096 / 48 is about 34133. The first point would fit, so all points have to be checked
  // before one is written; the next lines require points and transform to be untouched.
  EXPECT_EQ(move_polygon_to(h, {48, 4096, 0, 0}), EditResult::kOutOfRange);
  EXPECT_EQ(points(h), before);
  EXPECT_EQ(transform_of(h), (OutlineTransform{1, 1, 0, 0}));
}

TEST_F(EditOps, MoveAllMovesOutlinesOfDifferentTranslationsTogether) {
  ListNode*& list = entries({
      {{1, 1, 10, 20}, {{{0, 0}, {10, 0}, {10, 10}}}},
      {{1, 1, 100, -5}, {{{5, 5}, {6, 9}}}},
      {{100, 1000, 0, 0}, {{{100, 200}, {300, 400}}}},
      {{1, 1, 0, 0}, {{{400, 0}}}},  // 48/4096 would overflow: keeps its scale
  });
  // The last one is converted to 48/4096 when the first has that scale.
  polygon_of(list)->scalen = 48;
  polygon_of(list)->scaled = 4096;
  std::vector<std::vector<std::pair<double, double>>> before;
  // Taken after the scale of the first outline was overwritten, as that changes where its points
  // lie: (10, 0) is now only about 0.12 pixel from its translation.
  for (ListNode* e = list; e != nullptr; e = e->next) before.push_back(places(*polygon_of(e)));
  // Gives every outline the translation of the first, (10, 20), adjusting the points so that they
  // stay in place. The move then has to change translations only.
  unify_transforms(list);
  move_all(list, 7, -3);
  int i = 0;
  for (ListNode* e = list; e != nullptr; e = e->next, ++i) {
    const PolygonHeader& h = *polygon_of(e);
    // 10 + 7 across and 20 - 3 up happen to give the same number.
    EXPECT_EQ(h.xlatex, 17) << i;
    EXPECT_EQ(h.xlatey, 17) << i;
    const auto after = places(h);
    for (std::size_t k = 0; k < after.size(); ++k) {
      EXPECT_NEAR(after[k].first, before[i][k].first + 7, 1.0) << i;
      EXPECT_NEAR(after[k].second, before[i][k].second - 3, 1.0) << i;
    }
  }
  // Seen from the shared translation its point lies 390 pixels away, which at 48/4096 would be
  // 33280 units. It therefore takes the translation but not the scale.
  EXPECT_EQ(polygon_of(list->next->next->next)->scaled, 1) << "kept its scale";
}

TEST_F(EditOps, ContourCopyTakesTheReceivingTransform) {
  PolygonHeader& from = polygon({{{10, 10}, {20, 10}, {20, 30}}}, {1, 1, 5, 5});
  PolygonHeader& to = polygon({}, {100, 1000, 0, 0});
  ASSERT_EQ(copy_contour_into(store, *from.first, transform_of(from), to), EditResult::kDone);
  // Each coordinate is (value + 5) x 10: the 5 is the source's translation, the 10 comes from
  // going from 1/1 to 100/1000.
  EXPECT_EQ(points(to), (std::vector<Pts>{{{150, 150}, {250, 150}, {250, 350}}}));
  expect_consistent(to);
  // Fails the second allocation, when part of the copy has already been made. The receiving
  // polygon must still show one contour, and the destructor's count catches a record that was not
  // given back.
  store.fail_at(2);
  EXPECT_EQ(copy_contour_into(store, *from.first, transform_of(from), to), EditResult::kNoMemory);
  EXPECT_EQ(points(to).size(), 1u);
}

// ---- Scaling, stretching, rotating ----

TEST_F(EditOps, StretchMirrorsAndKeeps) {
  const Pts square = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
  struct Case {
    int axes, r;
    Pts want;  // picture positions with the translation (10, 10) and scale 1/2
  } const cases[] = {
      {kAxisX, 1000, {{10, 10}, {30, 10}, {30, 20}, {10, 20}}},
      {kAxisX, -1000, {{30, 10}, {10, 10}, {10, 20}, {30, 20}}},  // about x = 20
      {kAxisY, -1000, {{10, 20}, {30, 20}, {30, 10}, {10, 10}}},  // about y = 15
      {kAxisX, 2000, {{0, 10}, {40, 10}, {40, 20}, {0, 20}}},
  };
  for (const Case& c : cases) {
    PolygonHeader& h = polygon({square}, {1, 2, 10, 10});
    std::vector<Contour*> all = contours_of(h);
    // The centre is a picture position. The square covers columns 10 to 30 and rows 10 to 20, so
    // (20, 15) is its middle. With 2000/1000 the left side goes to 20 - 10 x 2 = 0 and the right
    // side to 40.
    ASSERT_EQ(scale_about(h, all, Point{20, 15}, c.axes, c.r, 1000), EditResult::kDone);
    Pts got;
    for (const auto& [x, y] : places(h)) got.emplace_back(int(std::lround(x)), int(std::lround(y)));
    EXPECT_EQ(got, c.want) << c.axes << " " << c.r;
  }
  // A stretch whose points would leave 16 bits changes nothing.
  PolygonHeader& big = polygon({{{0, 0}, {10000, 0}}}, {100, 1000, 0, 0});
  std::vector<Contour*> all = contours_of(big);
  // 10000 x 10 does not fit into 16 bits.
  EXPECT_EQ(scale_about(big, all, Point{0, 0}, kAxisX, 10000, 1000), EditResult::kOutOfRange);
  EXPECT_EQ(points(big), (std::vector<Pts>{{{0, 0}, {10000, 0}}}));
}

TEST_F(EditOps, UniformScaleKeepsANumeratorOfOne) {
  PolygonHeader& h = polygon({{{0, 0}}}, {100, 1000, 0, 0});
  // The value is the scale in ten-thousandths: 100 / 1000 x 10000.
  EXPECT_EQ(uniform_scale_value(h), 1000);
  set_uniform_scale(h, 4);  // 1000 x 4 / 10000 = 0.4
  // A numerator of 0 would put all points on the translation, and the shape could not be scaled up
  // from there.
  EXPECT_EQ(h.scalen, 1);
  set_uniform_scale(h, 2500);
  EXPECT_EQ(h.scalen, 250);
  // A scale of 1/1 is refined to 1000/1000, so that the entry's steps tell.
  PolygonHeader& unit = polygon({{{3, 4}}}, {1, 1, 0, 0});
  refine_scale(unit);
  // The ratio is still 1, so the points keep their values, but the numerator can now change in
  // steps of a thousandth.
  EXPECT_EQ(transform_of(unit), (OutlineTransform{1000, 1000, 0, 0}));
  EXPECT_EQ(points(unit), (std::vector<Pts>{{{3, 4}}}));
  // Above 1 the points take the scale.
  PolygonHeader& ten = polygon({{{3, -4}}}, {10, 1, 5, 5});
  refine_scale(ten);
  EXPECT_EQ(transform_of(ten), (OutlineTransform{1000, 1000, 5, 5}));
  // Nothing moves in the picture: 3 x 10 + 5 before and 30 x 1 + 5 after are both 35.
  EXPECT_EQ(points(ten), (std::vector<Pts>{{{30, -40}}}));
}

TEST_F(EditOps, RotationSinesAndFullTurns) {
  EXPECT_EQ(rotation_for(0), (Rotation{0, 32000}));
  EXPECT_EQ(rotation_for(360), (Rotation{0, 32000}));
  EXPECT_EQ(rotation_for(-360), (Rotation{0, 32000}));
  EXPECT_EQ(rotation_for(180), (Rotation{0, -32000}));
  // The pair holds the negated sine and the cosine, both times 32000.
  EXPECT_EQ(rotation_for(90), (Rotation{-32000, 0}));
  const Pts shape = {{0, 0}, {30, 0}, {30, 17}, {-12, 40}};
  for (int a : {0, 360, -360}) {
    PolygonHeader& h = polygon({shape}, {1, 1, 100, 100});
    std::vector<Contour*> all = contours_of(h);
    ASSERT_EQ(rotate_about(h, all, Point{120, 90}, rotation_for(a), 17, 20), EditResult::kDone);
    // Compared exactly, without a tolerance: a full turn about a centre away from the translation
    // must not let rounding or the aspect correction shift a point.
    EXPECT_EQ(points(h), std::vector<Pts>{shape}) << a;
  }
  // 180 degrees about the translation point turns every point round.
  PolygonHeader& h = polygon({shape}, {1, 1, 100, 100});
  std::vector<Contour*> all = contours_of(h);
  ASSERT_EQ(rotate_about(h, all, Point{100, 100}, rotation_for(180), 17, 20), EditResult::kDone);
  // Half a turn only changes signs, so the aspect correction cancels out.
  EXPECT_EQ(points(h), (std::vector<Pts>{{{0, 0}, {-30, 0}, {-30, -17}, {12, -40}}}));
  // Rows count upward: +90 takes a point right of the centre above it
  // (anticlockwise on the board), with the aspect correction.
  EXPECT_EQ(rotate_point(Point{20, 0}, rotation_for(90), 17, 20), (Point{0, 24}));
  // Twenty rows are as long as 20 x 17 / 20 = 17 columns. The other way round, above, 20 columns
  // become 23.5 rows, rounded to 24.
  EXPECT_EQ(rotate_point(Point{0, 20}, rotation_for(90), 17, 20), (Point{-17, 0}));
}

TEST_F(EditOps, PointSnapshotPutsBackWhatAPreviewChanged) {
  PolygonHeader& h = polygon({{{1, 2}, {3, 4}}, {{5, 6}}}, {100, 1000, 3, 4});
  PolygonHeader* both[] = {&h};
  // Has to be taken before the first change, since it records the points and the transform as they
  // are now.
  const PointSnapshot snapshot(both);
  std::vector<Contour*> all = contours_of(h);
  ASSERT_EQ(rotate_about(h, all, Point{50, 50}, rotation_for(33), 17, 20), EditResult::kDone);
  set_uniform_scale(h, 77);
  // The rotation changed the points and the scaling the transform, so both checks below are
  // needed. Two contours show that the restore does not stop after the first.
  snapshot.put_back();
  EXPECT_EQ(points(h), (std::vector<Pts>{{{1, 2}, {3, 4}}, {{5, 6}}}));
  EXPECT_EQ(transform_of(h), (OutlineTransform{100, 1000, 3, 4}));
}

// ---- Simplify ----

TEST_F(EditOps, SimplifyPasses) {
  struct Case {
    const char* what;
    Pts in, want;
  } const cases[] = {
      {"first pass, then the last point", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 0}, {2, 0}}},
      // m = 40: the short step goes in the first pass, the second pass
      // takes the middle of two vertical steps.
      {"two vertical steps", {{0, 0}, {0, 50}, {0, 100}, {0, 101}, {60, 101}}, {{0, 0}, {0, 100}, {60, 101}}},
      {"a vertical step, then another", {{0, 0}, {0, 80}, {70, 90}, {70, 91}}, {{0, 0}, {0, 80}, {70, 90}}},
      {"in line by the scaled product", {{0, 0}, {40, 20}, {80, 40}, {80, 41}, {80, 42}},
       {{0, 0}, {80, 40}, {80, 42}}},
      {"a spike's tip stays", {{0, 0}, {0, 100}, {0, 0}, {1, 0}}, {{0, 0}, {0, 100}, {0, 0}}},
      {"a single point", {{4, 4}}, {{4, 4}}},
      // The closing point (equal to the first) is never taken by the first pass.
      {"closed", {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 1}, {0, 0}}, {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}},
  };
  for (const Case& c : cases) {
    PolygonHeader& h = polygon({c.in});
    simplify_contour(store, *h.first);
    // The first point stays in every case, while the last may go: in the first case (3, 0) is
    // dropped, so the contour's last pointer has to move back to (2, 0). The consistency check
    // after this would find a stale one.
    EXPECT_EQ(points(*h.first), c.want) << c.what;
    expect_consistent(h);
  }
}

// ---- Start point and direction ----

TEST_F(EditOps, StartPointAndDirection) {
  const Pts open = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Pts closed = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  // Picks that would leave the contour starting where it already does give kNoChange. An edge pick
  // on an open contour adds one point. A closed contour loses its old closing point and gets a new
  // one equal to the new start, so it stays closed: five points for an inner pick, six for an
  // edge.
  struct Case {
    const char* what;
    Pts in;
    std::size_t at;
    PickKind kind;
    EditResult result;
    Pts want;
  } const cases[] = {
      {"inner point", open, 2, PickKind::kInner, EditResult::kDone, {{10, 10}, {0, 10}, {0, 0}, {10, 0}}},
      {"last point", open, 3, PickKind::kLast, EditResult::kDone, {{0, 10}, {0, 0}, {10, 0}, {10, 10}}},
      {"first point", open, 0, PickKind::kFirst, EditResult::kNoChange, open},
      {"edge from the first", open, 0, PickKind::kEdge, EditResult::kNoChange, open},
      {"closing edge", open, 3, PickKind::kEdge, EditResult::kNoChange, open},
      {"on an edge", open, 1, PickKind::kEdge, EditResult::kDone, {{10, 5}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}},
      {"closed, inner", closed, 2, PickKind::kInner, EditResult::kDone, {{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}},
      {"closed, edge", closed, 3, PickKind::kEdge, EditResult::kDone,
       {{0, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}},
  };
  for (const Case& c : cases) {
    PolygonHeader& h = polygon({c.in});
    // The position matters only for edge picks: (10, 5) on the edge from (10, 0) to (10, 10), and
    // (0, 5) on the one from (0, 10) to (0, 0). For the other kinds it is a filler that must not
    // turn up in the result.
    EXPECT_EQ(set_start_point(store, pick_at(h.first, c.at, c.kind), Point{c.kind == PickKind::kEdge ? (c.at == 1 ? 10 : 0) : 0, 5}),
              c.result)
        << c.what;
    EXPECT_EQ(points(*h.first), c.want) << c.what;
    expect_consistent(h);
  }
  PolygonHeader& h = polygon({closed});
  reverse_contour(*h.first);
  // Both ends of a closed contour are the same place, so the start stays at (0, 0) and only the
  // direction changes.
  EXPECT_EQ(points(*h.first), (Pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}));
  reverse_contour(*h.first);
  EXPECT_EQ(points(*h.first), closed);
  expect_consistent(h);
}

// ---- Cut and join ----

TEST_F(EditOps, CutCases) {
  const Pts line = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  // A cut puts the cutting point into both halves, as the end of one and the start of the other.
  // The second half follows directly after the first, ahead of the unrelated contour (5, 5). A cut
  // at either end would leave nothing to separate and changes nothing.
  struct Case {
    const char* what;
    std::size_t at;
    PickKind kind;
    EditResult result;
    std::vector<Pts> want;
  } const cases[] = {
      {"inner point", 1, PickKind::kInner, EditResult::kDone, {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}, {30, 0}}, {{5, 5}}}},
      {"edge", 1, PickKind::kEdge, EditResult::kDone, {{{0, 0}, {10, 0}, {15, 0}}, {{15, 0}, {20, 0}, {30, 0}}, {{5, 5}}}},
      {"edge from the first", 0, PickKind::kEdge, EditResult::kDone, {{{0, 0}, {15, 0}}, {{15, 0}, {10, 0}, {20, 0}, {30, 0}}, {{5, 5}}}},
      {"first point", 0, PickKind::kFirst, EditResult::kNoChange, {line, {{5, 5}}}},
      {"last point", 3, PickKind::kLast, EditResult::kNoChange, {line, {{5, 5}}}},
      {"closing edge", 3, PickKind::kEdge, EditResult::kNoChange, {line, {{5, 5}}}},
  };
  for (const Case& c : cases) {
    PolygonHeader& h = polygon({line, {{5, 5}}});
    // The position is taken as given and not moved onto the picked edge. The case that cuts the
    // edge from (0, 0) to (10, 0) therefore gets 15 as its new point, beyond the edge's end.
    EXPECT_EQ(cut_contour(store, h, pick_at(h.first, c.at, c.kind), Point{15, 0}), c.result) << c.what;
    EXPECT_EQ(points(h), c.want) << c.what;
    expect_consistent(h);
  }
  // Out of memory at each record leaves the contour as it was.
  for (long k = 1; k <= 3; ++k) {
    PolygonHeader& h = polygon({line});
    // Armed only after the polygon exists, so that its own records do not use up the count. An
    // edge cut needs three records, a contour and one new point for each half, and each is made to
    // fail in turn.
    store.fail_at(k);
    EXPECT_EQ(cut_contour(store, h, pick_at(h.first, 1, PickKind::kEdge), Point{15, 0}), EditResult::kNoMemory) << k;
    // Switched off again, since the next round has to build its polygon.
    store.fail_at(0);
    EXPECT_EQ(points(h), std::vector<Pts>{line});
  }
}

TEST_F(EditOps, JoinCasesWithTheirJunctions) {
  // B: (0,0) (100,0) (200,0) at 100/1000, so three pixels are 30 units.
  const Pts b = {{0, 0}, {100, 0}, {200, 0}};
  // Where an end of A comes within 30 units of its neighbour in B, A's point is dropped and B's is
  // kept. The reach is measured for each axis: (229, 29) is 29 away from (200, 0) in both
  // directions and is dropped, although the straight distance is about 41. At 131 the gap to 100
  // is 31, and the point stays.
  struct Case {
    const char* what;
    Pts a;
    std::size_t at;
    PickKind kind;
    bool turned;
    Pts want;
  } const cases[] = {
      {"before B's first", {{-50, 0}, {-20, 0}}, 0, PickKind::kFirst, false, {{-50, 0}, {0, 0}, {100, 0}, {200, 0}}},
      {"before B's first, far end", {{-90, 0}, {-50, 0}}, 0, PickKind::kFirst, false,
       {{-90, 0}, {-50, 0}, {0, 0}, {100, 0}, {200, 0}}},
      {"after B's last", {{220, 0}, {300, 0}}, 2, PickKind::kLast, false, {{0, 0}, {100, 0}, {200, 0}, {300, 0}}},
      {"after B's last, turned", {{300, 0}, {229, 29}}, 2, PickKind::kLast, true, {{0, 0}, {100, 0}, {200, 0}, {300, 0}}},
      {"at an inner point", {{110, 10}, {150, 50}, {180, 5}}, 1, PickKind::kInner, false,
       {{0, 0}, {100, 0}, {150, 50}, {200, 0}}},
      {"on an edge", {{50, 40}, {60, 40}}, 0, PickKind::kEdge, false, {{0, 0}, {50, 40}, {60, 40}, {100, 0}, {200, 0}}},
      {"a junction just out of reach", {{131, 0}, {150, 50}}, 1, PickKind::kInner, false,
       {{0, 0}, {100, 0}, {131, 0}, {150, 50}, {200, 0}}},
  };
  for (const Case& c : cases) {
    PolygonHeader& h = polygon({b, c.a}, {100, 1000, 0, 0});
    // A and B are two contours of the same polygon here. The join uses up A, so one contour
    // remains, and the polygon is not reported as emptied because B is still in it.
    const JoinResult r = join_contours(store, h, h.last, h, pick_at(h.first, c.at, c.kind), c.turned);
    EXPECT_EQ(r.result, EditResult::kDone) << c.what;
    EXPECT_FALSE(r.a_emptied);
    EXPECT_EQ(points(h), std::vector<Pts>{c.want}) << c.what;
    expect_consistent(h);
  }
}

TEST_F(EditOps, JoinAcrossOutlinesConvertsAndEmpties) {
  PolygonHeader& b = polygon({{{0, 0}, {100, 0}}}, {100, 1000, 0, 0});
  PolygonHeader& a = polygon({{{20, 0}, {30, 0}}}, {1, 1, 0, 0});  // pixels 20 and 30
  // In B's units, pixels 20 and 30 are 200 and 300. The junction from 100 to 200 is wider than 30
  // units, so no point is dropped.
  const JoinResult r = join_contours(store, a, a.first, b, pick_at(b.first, 1, PickKind::kLast), false);
  EXPECT_EQ(r.result, EditResult::kDone);
  EXPECT_TRUE(r.a_emptied);
  // The header itself is still there, only without contours; the join does not free it, and the
  // fixture does so later.
  EXPECT_EQ(a.first, nullptr);
  EXPECT_EQ(a.last, nullptr);
  EXPECT_EQ(points(b), (std::vector<Pts>{{{0, 0}, {100, 0}, {200, 0}, {300, 0}}}));
  // A junction tolerance of three pixels in B's units: at 10/1 that is 0 units.
  PolygonHeader& big = polygon({{{0, 0}, {5, 0}}, {{6, 0}, {9, 0}}}, {10, 1, 0, 0});
  // The points (5, 0) and (6, 0) are one unit apart, which is ten pixels, so both must stay.
  join_contours(store, big, big.last, big, pick_at(big.first, 1, PickKind::kLast), false);
  EXPECT_EQ(points(big), (std::vector<Pts>{{{0, 0}, {5, 0}, {6, 0}, {9, 0}}}));
}

// ---- The curve bend ----

TEST_F(EditOps, BendReplacesTheRunAndKeepsTheEnds) {
  const Pts square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<Point> curve = {{10, 0}, {12, 4}, {13, 6}, {12, 9}, {10, 10}};
  {
    PolygonHeader& h = polygon({square});
    Contour& c = *h.first;
    // The curve repeats both ends of the run, and they must appear only once in the result. There
    // is nothing between the two points to remove, so the three inner curve points are simply
    // added.
    ASSERT_EQ(bend_run(store, h, c, c.first->next, c.first->next->next, curve), EditResult::kDone);
    EXPECT_EQ(points(c), (Pts{{0, 0}, {10, 0}, {12, 4}, {13, 6}, {12, 9}, {10, 10}, {0, 10}}));
  }
  {
    // A run over the wrap: from (0, 10) forward to (10, 0) through (0, 0);
    // E becomes the first point. No pixels: the straight connection.
    PolygonHeader& h = polygon({square});
    Contour& c = *h.first;
    OutlinePoint* s = c.last;
    OutlinePoint* e = c.first->next;
    ContourPick p{&c, c.first, PickKind::kInner};
    // The order of the two ends decides which way round the run goes. From (0, 10) forward it
    // passes (0, 0); from (10, 0) forward it passes (10, 10) and does not.
    EXPECT_TRUE(pick_on_forward_run(c, s, e, p));
    EXPECT_FALSE(pick_on_forward_run(c, e, s, p));
    ASSERT_EQ(bend_run(store, h, c, s, e, {}), EditResult::kDone);
    // The picked point (0, 0) belonged to the run and is gone, so the pick must not be used after
    // the bend.
    EXPECT_EQ(points(c), (Pts{{10, 0}, {10, 10}, {0, 10}}));
    expect_consistent(h);
  }
  {
    // A closed contour stays closed.
    PolygonHeader& h = polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
    Contour& c = *h.first;
    OutlinePoint* s = c.first->next->next->next;  // (0, 10)
    OutlinePoint* e = c.first->next;              // (10, 0)
    ASSERT_EQ(bend_run(store, h, c, s, e, std::vector<Point>{{0, 10}, {-2, 5}, {10, 0}}), EditResult::kDone);
    // The run took both copies of (0, 0), the first and the closing point. The contour now starts
    // at (10, 0) and needs a new closing point there.
    EXPECT_EQ(points(c), (Pts{{10, 0}, {10, 10}, {0, 10}, {-2, 5}, {10, 0}}));
    expect_consistent(h);
  }
  // Out of memory while making the curve changes nothing.
  PolygonHeader& h = polygon({square});
  Contour& c = *h.first;
  // The curve needs three new points and the second one fails. The whole curve has to be made
  // before the contour is touched, and the point already made must be given back.
  store.fail_at(2);
  EXPECT_EQ(bend_run(store, h, c, c.first->next, c.first->next->next, curve), EditResult::kNoMemory);
  store.fail_at(0);
  EXPECT_EQ(points(c), square);
}

// ---- Unfolding ----

TEST_F(EditOps, UnfoldShowsAPartOfThePathLength) {
  // Two outlines of 100 pixels of path each: a traced one at 100/1000 in two
  // contours, and one at 1/1.
  ListNode*& list = entries({
      {{100, 1000, 0, 0}, {{{0, 0}, {400, 0}}, {{0, 100}, {600, 100}}}},
      {{1, 1, 0, 0}, {{{0, 50}, {100, 50}}}},
  });
  auto runs = [&](UnfoldUnit unit, int h, int t) {
    std::vector<Pts> out;
    // The two numbers are thousandths of the unit's path length. The expected runs show that the
    // first is where the visible stretch ends and the second how long it is: 750 and 500 show 250
    // to 750. A start before 0 is cut off, so 500 and 1000 show the first half.
    for (const UnfoldRun& r : unfold_runs(list, unit, h, t)) {
      Pts pts;
      // Run points are in the units of their own outline, so 10 pixels of the traced one end at
      // 100, while 50 pixels of the other end at 50.
      for (const Point& p : r.points) pts.emplace_back(p.x, p.y);
      out.push_back(pts);
    }
    return out;
  };
  // The whole group's first half: the first outline.
  EXPECT_EQ(runs(UnfoldUnit::kGroup, 500, 1000), (std::vector<Pts>{{{0, 0}, {400, 0}}, {{0, 100}, {600, 100}}}));
  // Each outline's first half: 50 pixels, 40 in the first contour and 10 more.
  EXPECT_EQ(runs(UnfoldUnit::kShape, 500, 1000),
            (std::vector<Pts>{{{0, 0}, {400, 0}}, {{0, 100}, {100, 100}}, {{0, 50}, {50, 50}}}));
  // Each contour from 25% to 75% of its own length.
  EXPECT_EQ(runs(UnfoldUnit::kContour, 750, 500),
            (std::vector<Pts>{{{100, 0}, {300, 0}}, {{150, 100}, {450, 100}}, {{25, 50}, {75, 50}}}));
  EXPECT_TRUE(runs(UnfoldUnit::kGroup, 0, 1000).empty());
  // Even when everything is shown there is one run for each contour, so contours are not connected
  // to each other.
  EXPECT_EQ(runs(UnfoldUnit::kGroup, 1000, 1000).size(), 3u);
}

}  // namespace
}  // namespace pictra
