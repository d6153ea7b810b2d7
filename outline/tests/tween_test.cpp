/*
 * Tests the tween file format and the pairing of two outlines into in-between frames. The file
 * tests write a sample tween, read it back, and then cut or alter its bytes to see the reader
 * refuse them. The pairing test builds two outlines in a record store, matches their points, makes
 * the first and last frames, and frees everything it took, so that the store's live count ends at
 * zero.
 */
#include "outline/tween.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outline/records.hpp"

namespace pictra {
namespace {

// Covers the shapes a file can take: a record whose contours hold three, no and one pair, and a
// bare record without contours. Read low byte first, the opening look bytes 100, 0, 0xE8, 3 are
// 100 and 1000.
Tween sample_tween() {
  Tween t;
  t.aspx = 17;
  t.aspy = 20;
  t.width = 512;
  t.height = 400;
  TweenRecord r;
  r.word1 = 6;
  r.word2 = 0xBEEF;
  r.colours = {0x00102030, 0x00FFFFFF, 0x00000080};
  r.look = {100, 0, 0xE8, 3, 0, 0, 0, 0, 1, 2, 1, 0};
  r.contours = {{{0, 0, 10, 10}, {100, 0, 110, -10}, {-5, 7, 3, 3}}, {}, {{1, 2, 3, 4}}};
  TweenRecord bare;
  bare.look = {100, 0, 0xE8, 3};
  t.records = {r, bare};
  return t;
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(TwnFile, RoundTripAndByteCounts) {
  const Tween t = sample_tween();
  // The sum below comes to 16 + 86 + 47 + 1 = 150 bytes.
  const auto bytes = write_twn(t);
  // Header 16; per record 'I' 5, 'T' 41, 'o' 1 a contour, 'l' 9 a pair, 'e' 1; 'E' 1.
  EXPECT_EQ(bytes.size(), 16u + (5 + 41 + 3 + 4 * 9 + 1) + (5 + 41 + 1) + 1);
  const TwnRead r = read_twn(bytes);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.tween, t);
}

TEST(TwnFile, MalformedFilesAreRefused) {
  // The malformed files are spliced from pieces of a good one, so each differs from a readable
  // file in the one respect its name gives. The offsets 16, 5 and 41 used here must follow the
  // format if it changes.
  const auto good = write_twn(sample_tween());
  const std::string header(good.begin(), good.begin() + 16);
  const std::string block(good.begin() + 16 + 5, good.begin() + 16 + 46);  // 'T' and its 40 bytes
  struct Case {
    std::string what;
    std::vector<std::uint8_t> file;
    std::string_view message;
  };
  std::string block54 = header;
  block54[6] = 54;
  std::string not_ii = header;
  not_ii[0] = 'M';
  std::string zero_scale = block;
  zero_scale[11] = 0;
  zero_scale[12] = 0;
  // The explicit length 5 is needed: without it the string would stop at the first zero byte and
  // hold just the 'I'.
  const std::string rec = std::string("I\0\0\0\0", 5) + block;
  const Case cases[] = {
      {"ten bytes", bytes_of(header.substr(0, 10)), "~plyfilk"},
      {"a block length of 54", bytes_of(block54 + "E"), "~tweenq"},
      {"not II", bytes_of(not_ii + "E"), "~tweenq"},
      {"no end", bytes_of(header), "~tweenq"},
      {"bytes after the end", bytes_of(header + "EE"), "~tweenq"},
      {"T without I", bytes_of(header + block + "eE"), "~tweenq"},
      {"o before T", bytes_of(header + std::string("I\0\0\0\0", 5) + "oeE"), "~tweenq"},
      {"l before o", bytes_of(header + rec + "l12345678eE"), "~tweenq"},
      {"a short point", bytes_of(header + rec + "ol1234"), "~tweenq"},
      {"a short block", bytes_of(header + rec.substr(0, 20)), "~tweenq"},
      {"E inside a record", bytes_of(header + rec + "E"), "~tweenq"},
      {"I inside a record", bytes_of(header + rec + rec + "eE"), "~tweenq"},
      {"e outside a record", bytes_of(header + "eE"), "~tweenq"},
      {"an unknown byte", bytes_of(header + rec + "xeE"), "~tweenq"},
      {"a scale of 0", bytes_of(header + std::string("I\0\0\0\0", 5) + zero_scale + "eE"), "~tweenq"},
  };
  // A refusal must also leave no records, even when the fault comes after a complete 'T' block. A
  // header that is too short has its own message, and the other cases share "~tweenq".
  for (const Case& c : cases) {
    const TwnRead r = read_twn(c.file);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
    EXPECT_TRUE(r.tween.records.empty()) << c.what;
  }
  // What is well formed reads: an empty record, and a record with an empty
  // contour.
  EXPECT_TRUE(read_twn(bytes_of(header + rec + "eE")).ok);
  EXPECT_TRUE(read_twn(bytes_of(header + rec + "oeE")).ok);
}

// An outline entry of the store at 100/1000 with one closed contour.
ListNode* outline(RecordStore& store, const std::vector<std::pair<int, int>>& pts) {
  // The caller owns the entry and must free it with free_node. The contour is closed by the caller
  // repeating its first point at the end.
  ListNode* e = store.new_node(RecordKind::kEntry, LookDefaults{});
  e->look()->polygon->scalen = 100;
  e->look()->polygon->scaled = 1000;
  Contour* c = store.new_contour(*e->look()->polygon);
  for (auto [x, y] : pts) store.append_point(*c, x, y);
  return e;
}

TEST(TweenPairing, PointsMatchAndFramesGoFromStartToEnd) {
  RecordStore store;
  ListNode* start = outline(store, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  // The end has more points and starts elsewhere.
  ListNode* end = outline(store, {{500, 500}, {300, 500}, {200, 550}, {200, 300}, {300, 300}, {500, 300}, {500, 500}});
  // Of the end's points, (200, 300) lies nearest to the start's (0, 0), about 361 away against 424
  // for (300, 300), so the end is turned to begin there. Both contours repeat their first point,
  // so the last pair equals the first.
  const Tween t = pair_outlines(start, end);
  ASSERT_EQ(t.records.size(), 1u);
  ASSERT_EQ(t.records[0].contours.size(), 1u);
  const auto& pairs = t.records[0].contours[0];
  ASSERT_EQ(pairs.size(), 7u);  // every point of the longer contour
  EXPECT_EQ(pairs.front(), (TweenPoint{0, 0, 200, 300})) << "the end turned to its point nearest (0, 0)";
  EXPECT_EQ(pairs.back(), (TweenPoint{0, 0, 200, 300}));
  // Frames count from 0, so 0 and 4 are the two ends of five and must land exactly on the start
  // and the end outline.
  for (int f : {0, 4}) {
    ListNode* frame = tween_frame(store, t, f, 5);
    ASSERT_NE(frame, nullptr);
    const OutlinePoint* p = frame->look()->polygon->first->first;
    EXPECT_EQ(p->x, f == 0 ? 0 : 200);
    EXPECT_EQ(p->y, f == 0 ? 0 : 300);
    store.free_list(frame, RecordKind::kEntryList, true);
  }
  store.free_node(start, RecordKind::kEntry);
  store.free_node(end, RecordKind::kEntry);
  EXPECT_EQ(store.live(), 0);
}

}  // namespace
}  // namespace pictra
