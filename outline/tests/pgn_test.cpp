// The outline file: a round trip, the byte counts, and the malformed files
// the reader refuses without leaking.
#include "outline/pgn.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictra {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A group list built in a store of its own, freed with it.
class Groups {
 public:
  // The store is held by reference and used again in the destructor, so declare it before the
  // Groups object. Locals are destroyed in reverse order, which frees the list while its store
  // still exists.
  explicit Groups(RecordStore& store) : store_(store) {}
  ~Groups() { store_.free_list(list, RecordKind::kGroup, true); }
  ListNode* group() {
    ListNode* g = store_.new_node(RecordKind::kGroup);
    store_.append_to_list(list, g);
    return g;
  }
  // Hands back the entry's look so a test can set fields after the contours are in. It suits only
  // kinds whose new node comes with a look and a polygon; a reference entry has to go in through
  // append().
  LookRecord* outline(ListNode* g, const std::vector<std::vector<std::pair<int, int>>>& contours,
                      RecordKind kind = RecordKind::kEntry) {
    ListNode* e = store_.new_node(kind);
    PolygonHeader& h = *e->look()->polygon;
    for (const auto& pts : contours) {
      Contour* c = store_.new_contour(h);
      for (const auto& [x, y] : pts) store_.append_point(*c, x, y);
    }
    append(g, e);
    return e->look();
  }
  // The first entry of an empty group becomes the head of its list, so the head is taken out,
  // passed to the store and written back to the payload. Without the write-back the group would
  // stay empty and the entry would leak.
  void append(ListNode* g, ListNode* e) {
    ListNode* entries = g->entries();
    store_.append_to_list(entries, e);
    g->payload = entries;
  }
  ListNode* list = nullptr;

 private:
  RecordStore& store_;
};

// Sixteen bytes, numbers low byte first. The last eight read 17, 20, 512 (0 + 2 * 256) and 400
// (144 + 1 * 256). The look length is a parameter so that a case can give one the reader must
// refuse.
Bytes header(int look_length = 54) {
  return {'I', 'I', 16, 0, 1, 0, static_cast<std::uint8_t>(look_length), 0, 17, 0, 20, 0, 0, 2, 144, 1};
}
Bytes look_block(int scalen = 1, int scaled = 1) {
  Bytes b(54, 0);
  b[10] = static_cast<std::uint8_t>(scalen);
  b[11] = static_cast<std::uint8_t>(scalen >> 8);
  b[12] = static_cast<std::uint8_t>(scaled);
  b[13] = static_cast<std::uint8_t>(scaled >> 8);
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
const Bytes kGroup = {'G', 9, 0, 0, 0};
const Bytes kEntry6 = {'I', 6, 0, 0, 0};
// The reference kind: unlike kEntry6, no 'P' block may follow it.
const Bytes kEntry8 = {'I', 8, 0, 0, 0};
// A tag, then x and y as two bytes each, low byte first: this is the point (5, 6).
const Bytes kPoint = {'.', 5, 0, 6, 0};
const Bytes kEnd = {'E'};

// Flattens the linked contours to plain vectors so that two looks compare by value and in order. A
// contour without points still gives an empty vector, so a lost one shows up as a difference.
std::vector<std::vector<std::pair<int, int>>> contours_of(const LookRecord& look) {
  std::vector<std::vector<std::pair<int, int>>> out;
  for (const Contour* c = look.polygon->first; c != nullptr; c = c->next) {
    out.emplace_back();
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) out.back().emplace_back(p->x, p->y);
  }
  return out;
}

TEST(Pgn, GroupsComeBackWithEveryLookAndAReferenceEntry) {
  RecordStore store;
  {
    Groups groups(store);
    // Every combination of interior, shadow, outline mode and aliasing, over
    // two groups; a reference entry in the second.
    ListNode* groups_made[2] = {groups.group(), groups.group()};
    int n = 0;
    // Seven flag values, four modes and two aliasing values make 56 looks, n running from 0 to 55.
    // Aliasing is the innermost loop, so n % 2 equals it: the first group gets the 28 looks with
    // aliasing 0, the second the 28 with aliasing 1.
    for (std::uint8_t flags : {0, 1, 3, 5, 7, 9, 11}) {
      for (std::uint8_t mode = 0; mode < 4; ++mode) {
        for (std::uint8_t aliasing = 0; aliasing < 2; ++aliasing, ++n) {
          LookRecord* look = groups.outline(groups_made[n % 2], {{{n, -n}, {n + 40, 3}, {-7, n * 2}}, {{1, 1}}},
                                            n % 3 == 0 ? RecordKind::kEntryList : RecordKind::kEntry);
          look->flags = flags;
          look->outline_mode = mode;
          look->aliasing = aliasing;
          look->shadow_x = static_cast<std::int16_t>(-n);
          look->shadow_y = static_cast<std::int16_t>(2 * n);
          look->reference_x = static_cast<std::int16_t>(n * 5);
          look->reserved_tail[5] = static_cast<std::uint8_t>(n);
          // Every channel gets its own value and none carries into the next: at n = 55 this is
          // 0x376EA5.
          look->outline_colour = 0x010203u * static_cast<std::uint32_t>(n);
          look->shadow_colour = 0xFF8000u + static_cast<std::uint32_t>(n);
          look->polygon->pcolor = 0x00FF00u + static_cast<std::uint32_t>(n);
          // Starts at 1 because the reader refuses a scale of 0.
          look->polygon->scalen = static_cast<std::int16_t>(n + 1);
          look->polygon->scaled = 1000;
          // From -300 to -245: negative and too large for one byte, so both stored bytes and the
          // sign must survive.
          look->polygon->xlatex = static_cast<std::int16_t>(-300 + n);
          look->polygon->xlatey = static_cast<std::int16_t>(n);
        }
      }
    }
    ListNode* reference = store.new_node(RecordKind::kReference);
    reference->payload = groups_made[0]->entries()->look();  // not owned, and not stored
    groups.append(groups_made[1], reference);

    const Bytes bytes = write_pgn(groups.list, PgnFrame{17, 20, 512, 400});
    PgnRead read = read_pgn(store, bytes);
    ASSERT_EQ(read.message, "");
    EXPECT_EQ(read.frame.width, 512);
    const ListNode* a = groups.list;
    const ListNode* b = read.groups;
    // Each loop stops at the end of the shorter list; the null checks after it catch lists of
    // different length.
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
      EXPECT_EQ(b->kind, RecordKind::kGroup);
      const ListNode* ea = a->entries();
      const ListNode* eb = b->entries();
      for (; ea != nullptr && eb != nullptr; ea = ea->next, eb = eb->next) {
        EXPECT_EQ(eb->kind, ea->kind);
        if (ea->kind == RecordKind::kReference) {
          // The reader leaves the payload null, so the loop must skip on before look() is
          // dereferenced below.
          EXPECT_EQ(eb->payload, nullptr);
          continue;
        }
        const LookRecord& la = *ea->look();
        LookRecord lb = *eb->look();
        EXPECT_EQ(contours_of(lb), contours_of(la));
        EXPECT_EQ(lb.polygon->pcolor, la.polygon->pcolor);
        EXPECT_EQ(lb.polygon->scalen, la.polygon->scalen);
        EXPECT_EQ(lb.polygon->scaled, la.polygon->scaled);
        EXPECT_EQ(lb.polygon->xlatex, la.polygon->xlatex);
        EXPECT_EQ(lb.polygon->xlatey, la.polygon->xlatey);
        EXPECT_EQ(lb.outline_colour, la.outline_colour);
        EXPECT_EQ(lb.shadow_colour, la.shadow_colour);
        // Bytes 12-39 but the box, which the reader makes afresh.
        const auto ba = look_bytes(la);
        const auto bb = look_bytes(lb);
        EXPECT_TRUE(std::equal(ba.begin() + 12, ba.begin() + 26, bb.begin() + 12));
        EXPECT_TRUE(std::equal(ba.begin() + 34, ba.end(), bb.begin() + 34));
        // The test never computes a box for the looks it built, so there is nothing to compare
        // with; a nonzero edge shows that the reader filled one in.
        EXPECT_NE(lb.right, 0);
      }
      EXPECT_EQ(ea, nullptr);
      EXPECT_EQ(eb, nullptr);
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    // The lists read and written share one store, and both must be gone before live() is checked:
    // this one is freed here, the other by Groups at the end of the block.
    store.free_list(read.groups, RecordKind::kGroup, true);
  }
  EXPECT_EQ(store.live(), 0);
}

TEST(Pgn, OneGroupOfOneTriangleIs99Bytes) {
  RecordStore store;
  Groups groups(store);
  groups.outline(groups.group(), {{{0, 0}, {10, 0}, {5, 8}}});
  const Bytes bytes = write_pgn(groups.list, PgnFrame{});
  // 16 for the header, 5 for the group, 5 for the entry, 1 + 54 for the look, 1 for the contour, 3
  // * 5 for the points, 1 for the group's end and 1 for the file's end.
  ASSERT_EQ(bytes.size(), 99u);
  EXPECT_EQ((Bytes(bytes.begin(), bytes.begin() + 8)), (Bytes{'I', 'I', 16, 0, 1, 0, 54, 0}));
  EXPECT_EQ(bytes[16], 'G');
  EXPECT_EQ(bytes[21], 'I');
  EXPECT_EQ(bytes[26], 'P');
  EXPECT_EQ((Bytes(bytes.begin() + 27 + 46, bytes.begin() + 27 + 54)), (Bytes{0, 0, 0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(bytes[81], 'o');
  EXPECT_EQ(bytes[97], 'e');
  EXPECT_EQ(bytes[98], 'E');
}

TEST(Pgn, MalformedFilesAreRefusedAndTheFailingGroupIsFreed) {
  const Bytes good_group = cat({kGroup, kEntry6, {'P'}, look_block(), {'o'}, kPoint, {'e'}});
  struct Case {
    const char* what;
    Bytes bytes;
    std::string_view message;
    int groups_kept;
  };
  // A file shorter than the 16-byte header has a message of its own; the other faults share one.
  // The last number counts the groups finished before the fault, which the reader still hands
  // over.
  const std::vector<Case> cases = {
      {"ten bytes", Bytes(10, 'I'), "~plyfilk", 0},
      {"a look length of 40", cat({header(40), kEnd}), "~plyfilm", 0},
      {"no end", header(), "~plyfilm", 0},
      {"an entry outside a group", cat({header(), kEntry6, kEnd}), "~plyfilm", 0},
      {"a look before an entry", cat({header(), kGroup, {'P'}, look_block(), {'e'}, kEnd}), "~plyfilm", 0},
      {"two looks", cat({header(), kGroup, kEntry6, {'P'}, look_block(), {'P'}, look_block(), {'e'}, kEnd}),
       "~plyfilm", 0},
      {"a look after a reference", cat({header(), kGroup, kEntry8, {'P'}, look_block(), {'e'}, kEnd}), "~plyfilm",
       0},
      {"a contour before the look", cat({header(), kGroup, kEntry6, {'o'}, {'e'}, kEnd}), "~plyfilm", 0},
      {"a point before a contour", cat({header(), kGroup, kEntry6, {'P'}, look_block(), kPoint, {'e'}, kEnd}),
       "~plyfilm", 0},
      {"a group in a group", cat({header(), kGroup, kGroup, {'e'}, {'e'}, kEnd}), "~plyfilm", 0},
      {"the end in a group", cat({header(), kGroup, kEntry6, kEnd}), "~plyfilm", 0},
      {"a group of kind 7", cat({header(), {'G', 7, 0, 0, 0}, {'e'}, kEnd}), "~plyfilm", 0},
      {"an entry of kind 9", cat({header(), kGroup, {'I', 9, 0, 0, 0}, {'e'}, kEnd}), "~plyfilm", 0},
      {"a scale of 0", cat({header(), kGroup, kEntry6, {'P'}, look_block(0, 1), {'e'}, kEnd}), "~plyfilm", 0},
      {"a negative scale", cat({header(), kGroup, kEntry6, {'P'}, look_block(1, -4), {'e'}, kEnd}), "~plyfilm", 0},
      {"a short look", cat({header(), kGroup, kEntry6, {'P'}, Bytes(20, 1)}), "~plyfilm", 0},
      {"a short point", cat({header(), good_group, kGroup, kEntry6, {'P'}, look_block(), {'o', '.', 1, 0}}),
       "~plyfilm", 1},
      {"an unknown byte after a whole group", cat({header(), good_group, {'x'}}), "~plyfilm", 1},
      {"two whole groups, then the end missing", cat({header(), good_group, good_group}), "~plyfilm", 2},
  };
  for (const Case& k : cases) {
    // A new store for each case, so live() counts only what that case left behind.
    RecordStore store;
    PgnRead read = read_pgn(store, k.bytes);
    EXPECT_EQ(read.message, k.message) << k.what;
    int kept = 0;
    for (const ListNode* g = read.groups; g != nullptr; g = g->next) ++kept;
    EXPECT_EQ(kept, k.groups_kept) << k.what;
    // The caller owns the finished groups even when there is a message. If records remain after
    // this, the reader leaked part of the group it was in. With no groups kept, the list passed is
    // null.
    store.free_list(read.groups, RecordKind::kGroup, true);
    EXPECT_EQ(store.live(), 0) << k.what;
  }
}

TEST(Pgn, AFailedAllocationFreesWhatTheReaderHadMade) {
  const Bytes file = cat({header(), kGroup, kEntry6, {'P'}, look_block(), {'o'}, kPoint, kPoint, kEntry8, {'e'},
                          kGroup, {'e'}, kEnd});
  RecordStore store;
  PgnRead whole = read_pgn(store, file);
  ASSERT_EQ(whole.message, "");
  // Counted before the list is freed. Each record still live took an allocation, so a failure at
  // any n from 1 to this count must strike during the read.
  const long made = store.live();
  store.free_list(whole.groups, RecordKind::kGroup, true);
  for (long n = 1; n <= made; ++n) {
    // Set again on each round, as the count starts from this call. Late values of n fail in the
    // second group, when the first is already finished and comes back to be freed below.
    store.fail_at(n);
    PgnRead read = read_pgn(store, file);
    EXPECT_EQ(read.message, "~sysmem") << n;
    store.free_list(read.groups, RecordKind::kGroup, true);
    EXPECT_EQ(store.live(), 0) << n;
  }
  store.fail_at(0);
}

TEST(Pgn, RepeatedPointsAndEmptyFilesAreKept) {
  RecordStore store;
  PgnRead empty = read_pgn(store, cat({header(), kEnd}));
  EXPECT_EQ(empty.message, "");
  // A null list is a valid result here, so only the message tells an empty file from a refused
  // one.
  EXPECT_EQ(empty.groups, nullptr);
  // Reading stops at 'E', so the two bytes after it do no harm, though an unknown byte before it
  // is refused. The equal points must both stay, with no closing point added.
  PgnRead read = read_pgn(store, cat({header(), kGroup, kEntry6, {'P'}, look_block(), {'o'}, kPoint, kPoint, {'e'},
                                      kEnd, {'x', 'y'}}));
  ASSERT_EQ(read.message, "");
  EXPECT_EQ(contours_of(*read.groups->entries()->look()),
            (std::vector<std::vector<std::pair<int, int>>>{{{5, 6}, {5, 6}}}));
  store.free_list(read.groups, RecordKind::kGroup, true);
  EXPECT_EQ(store.live(), 0);
}

}  // namespace
}  // namespace pictra
