// The vector file's polygon record: its bytes, a round trip through every
// mapping, the scale mapping between picture widths, and the files the
// reader refuses without leaving anything behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "outline/records.hpp"
#include "outline/vex.hpp"

namespace pictra {
namespace {

using Points = std::vector<std::vector<std::pair<int, int>>>;

// Links the points itself through new_point, so that the contour holds the given points as they
// are, repeats included. The caller frees the polygon.
PolygonHeader* make(RecordStore& store, const Points& contours, std::uint32_t colour = 0x102030) {
  PolygonHeader* p = store.new_polygon(colour);
  for (const auto& c : contours) {
    Contour* contour = store.new_contour(*p);
    for (const auto& [x, y] : c) {
      OutlinePoint* point = store.new_point(x, y);
      if (contour->last == nullptr) {
        contour->first = point;
      } else {
        contour->last->next = point;
      }
      contour->last = point;
    }
  }
  return p;
}

// Copies the linked lists into nested vectors, so that two polygons can be compared by value and a
// mismatch gets printed.
Points points_of(const PolygonHeader& p) {
  Points out;
  for (const Contour* c = p.first; c != nullptr; c = c->next) {
    out.emplace_back();
    for (const OutlinePoint* q = c->first; q != nullptr; q = q->next) out.back().emplace_back(q->x, q->y);
  }
  return out;
}

TEST(Vex, OneContourOfThreePointsIsThirtyThreeBytesAndReadsBack) {
  RecordStore store;
  PolygonHeader* p = make(store, {{{1, 2}, {300, -4}, {1, 2}}});
  p->xlatex = 7;
  p->xlatey = -9;
  std::vector<std::uint8_t> bytes;
  write_vex_record(*p, VexFrame{}, bytes);
  // The header with its 'P' takes 16 bytes, the contour marker 1, three points 5 each, and the
  // closing 'e' 1: 16 + 1 + 15 + 1 = 33.
  EXPECT_EQ(bytes.size(), 33u);
  EXPECT_EQ(bytes.front(), 'P');
  EXPECT_EQ(bytes.back(), 'e');
  // Two polygons in a file, for every mapping the same reference on both
  // ways.
  PolygonHeader* q = make(store, {{{5, 5}, {6, 7}}, {{-1, -1}}}, 0xFF00FF);
  q->scalen = 3;
  q->scaled = 2;
  // Since the same frame is used for writing and reading, even the scale mapping must return the
  // fraction 3/2 and the negative offset unchanged.
  for (const VexMapping m : {VexMapping::kAsIs, VexMapping::kOffset, VexMapping::kScale}) {
    const VexFrame frame{m, 512, 400, 40, 30};
    std::vector<std::uint8_t> file;
    write_vex_record(*p, frame, file);
    write_vex_record(*q, frame, file);
    // The reader moves pos past each record it returns, so one variable walks the file, and the
    // read after the second polygon finds the end.
    std::size_t pos = 0;
    for (PolygonHeader* original : {p, q}) {
      VexRead r = read_vex_record(store, file, pos, frame);
      ASSERT_EQ(r.status, VexRead::Status::kPolygon);
      // The repeated point is kept.
      EXPECT_EQ(points_of(*r.polygon), points_of(*original));
      EXPECT_EQ(r.polygon->scalen, original->scalen);
      EXPECT_EQ(r.polygon->scaled, original->scaled);
      EXPECT_EQ(r.polygon->xlatex, original->xlatex);
      EXPECT_EQ(r.polygon->xlatey, original->xlatey);
      EXPECT_EQ(r.polygon->pcolor, original->pcolor);
      store.free_polygon(r.polygon);
    }
    EXPECT_EQ(read_vex_record(store, file, pos, frame).status, VexRead::Status::kEnd);
  }
  store.free_polygon(p);
  store.free_polygon(q);
  EXPECT_EQ(store.live(), 0);
}

TEST(Vex, TheScaleMappingFitsARecordToTheCurrentWidth) {
  RecordStore store;
  PolygonHeader* p = make(store, {{{0, 0}, {100, 100}}});
  p->xlatex = 200;
  p->xlatey = 100;
  std::vector<std::uint8_t> file;
  // Written for a picture 1024 wide and read into one 512 wide, so the offsets 200 and 100 come
  // back as 100 and 50. The scale is checked as a ratio, because 1/2 and 500/1000 are equally
  // right.
  write_vex_record(*p, VexFrame{VexMapping::kScale, 1024, 800, 0, 0}, file);
  std::size_t pos = 0;
  VexRead r = read_vex_record(store, file, pos, VexFrame{VexMapping::kScale, 512, 400, 0, 0});
  ASSERT_EQ(r.status, VexRead::Status::kPolygon);
  EXPECT_EQ(r.polygon->scalen * 2, r.polygon->scaled);  // halved
  EXPECT_EQ(r.polygon->xlatex, 100);
  EXPECT_EQ(r.polygon->xlatey, 50);
  store.free_polygon(r.polygon);
  store.free_polygon(p);
  EXPECT_EQ(store.live(), 0);
}

TEST(Vex, BrokenFilesAreRefusedAndLeaveNothing) {
  RecordStore store;
  PolygonHeader* p = make(store, {{{1, 2}, {3, 4}}});
  std::vector<std::uint8_t> good;
  write_vex_record(*p, VexFrame{}, good);
  store.free_polygon(p);

  std::vector<std::uint8_t> scaled_zero = good;
  // Bytes 3 and 4 hold scaled, the divisor of the scale, which may not be 0.
  scaled_zero[3] = scaled_zero[4] = 0;
  std::vector<std::uint8_t> unknown = good;
  unknown[16] = 'x';  // the contour's marker
  std::vector<std::uint8_t> point_first = good;
  point_first.erase(point_first.begin() + 16);  // a point before any contour
  // Cutting three bytes drops the closing 'e' and half of the last point's coordinates. Cutting
  // one drops the 'e' alone, which shows that the end marker is required.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
      {"truncated in the points", {good.begin(), good.end() - 3}},
      {"truncated before the end", {good.begin(), good.end() - 1}},
      {"truncated in the header", {good.begin(), good.begin() + 5}},
      {"scaled 0", scaled_zero},
      {"unknown marker", unknown},
      {"point outside a contour", point_first},
      {"no record start", {'Q'}},
  };
  // The polygon made for the sample is already freed, so a live count above 0 here would be
  // something the reader left behind.
  for (const auto& [name, bytes] : cases) {
    std::size_t pos = 0;
    const VexRead r = read_vex_record(store, bytes, pos, VexFrame{});
    EXPECT_EQ(r.status, VexRead::Status::kError) << name;
    EXPECT_EQ(r.message, "~vecd") << name;
    EXPECT_EQ(r.polygon, nullptr) << name;
    EXPECT_EQ(store.live(), 0) << name;
  }
  // Out of memory at every allocation: the message, and nothing left.
  for (long n = 1; n <= 4; ++n) {
    store.fail_at(n);
    std::size_t pos = 0;
    const VexRead r = read_vex_record(store, good, pos, VexFrame{});
    // Switches the forced failure off again, so that it does not reach beyond this read.
    store.fail_at(0);
    EXPECT_EQ(r.status, VexRead::Status::kError) << n;
    EXPECT_EQ(r.message, n == 1 ? "~sysmem" : "~vecj") << n;
    EXPECT_EQ(store.live(), 0) << n;
  }
}

}  // namespace
}  // namespace pictra
