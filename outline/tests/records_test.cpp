/*
 * Builds trees of outline records in a store, copies, edits and frees them, and checks each time
 * that the store's count of live records returns to what it was. Small helpers make a polygon or a
 * list of entries, and the tests hand these to the store's calls for freeing by kind, copying,
 * removing and toggling. The count is the shared measure: a leaked record leaves it too high.
 * Failure tests arm the store with fail_at(k) before a call and disarm it with fail_at(0) after.
 * The last test needs no store and checks the byte layout of a look.
 */
#include "outline/records.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace pictra {
namespace {

// A polygon of `contours` contours of `points` points each.
PolygonHeader* polygon(RecordStore& s, int contours, int points) {
  PolygonHeader* h = s.new_polygon(7);
  for (int c = 0; c < contours; ++c) {
    Contour* contour = s.new_contour(*h);
    // Neighbouring points differ, so append_point does not skip one as a repeat: contour 1, point
    // 2 is (102, 6).
    for (int p = 0; p < points; ++p) s.append_point(*contour, c * 100 + p, p * 3);
  }
  return h;
}

// An entry list of n entries, each with a polygon of 2 x 3 points.
ListNode* entries(RecordStore& s, int n) {
  ListNode* list = nullptr;
  for (int i = 0; i < n; ++i) {
    ListNode* e = s.new_node(RecordKind::kEntryList);
    // A new entry node already has a look with a polygon of its own. It is freed before the
    // pointer is overwritten, or it would stay in the live count with nothing pointing at it.
    s.free_polygon(e->look()->polygon);
    e->look()->polygon = polygon(s, 2, 3);
    e->look()->shadow_x = static_cast<std::int16_t>(i);
    s.append_to_list(list, e);
  }
  return list;
}

// The x values in chain order. The chain ends at a null pointer and does not run round, so a
// closed contour shows its first x again at the end.
std::vector<int> xs(const Contour& c) {
  std::vector<int> out;
  for (const OutlinePoint* p = c.first; p != nullptr; p = p->next) out.push_back(p->x);
  return out;
}

TEST(OutlineRecords, FreeingByKindFreesTheWholeTree) {
  RecordStore s;
  const std::vector<std::function<void()>> trees = {
      [&] {
        PolygonHeader* h = polygon(s, 3, 4);
        s.free_polygon(h);
        EXPECT_EQ(h, nullptr);
      },
      [&] {
        LookRecord* look = s.new_look({});
        ASSERT_NE(look->polygon, nullptr);
        s.free_look(look);
      },
      [&] {
        ListNode* group = s.new_node(RecordKind::kGroup);
        group->payload = entries(s, 3);
        // The group owns the entry list in its payload: freeing by kind takes the list with it, or
        // the live count below would not reach 0.
        s.free_node(group, RecordKind::kGroup);
        EXPECT_EQ(group, nullptr);
      },
      [&] {
        ListNode* list = entries(s, 4);
        s.free_list(list, RecordKind::kEntryList, true);
      },
      [&] {
        PolygonHeader* h = polygon(s, 2, 5);
        // The copied contours belong to no header, so they are freed on their own; freeing the
        // polygon afterwards shows that the two share no record.
        Contour* copy = s.copy_contours(h->first);
        s.free_contours(copy);
        s.free_polygon(h);
      },
      [&] {
        PlainNode* plain = s.new_plain();
        plain->next = s.new_plain();
        s.free_plain(plain);
      },
  };
  // The trees share one store, so the count is checked after each one, before the next tree adds
  // to it.
  for (const auto& tree : trees) {
    tree();
    EXPECT_EQ(s.live(), 0);
  }
}

TEST(OutlineRecords, ReferencesAndShallowFreesLeaveWhatTheyPointAt) {
  RecordStore s;
  ListNode* list = entries(s, 3);
  ListNode* refs = s.copy_references(list);
  const long with_refs = s.live();
  s.free_list(refs, RecordKind::kReference, true);  // references own nothing
  // One record goes for each of the three references; the entries they point at stay.
  EXPECT_EQ(s.live(), with_refs - 3);
  ListNode* copy = s.copy_entries(list);
  ASSERT_NE(copy, nullptr);
  s.free_list(copy, RecordKind::kEntryList, true);
  // Had the copied entries shared a look or polygon with the originals, freeing the copy would
  // have lowered the count further.
  EXPECT_EQ(s.live(), with_refs - 3);
  s.free_list(list, RecordKind::kEntryList, true);
  EXPECT_EQ(s.live(), 0);
}

// Every deep copy is made again with its k-th allocation failing, for each
// k until one succeeds: each failure leaves nothing behind.
TEST(OutlineRecords, DeepCopiesAreAllOrNothing) {
  RecordStore s;
  ListNode* list = entries(s, 3);
  ListNode* refs = s.copy_references(list);
  const long before = s.live();
  // One kind of copy: make returns the result as an untyped pointer so that one loop serves them
  // all, and free must cast it back to the type that make returned.
  struct Copy {
    const char* name;
    std::function<void*()> make;
    std::function<void(void*)> free;
  };
  const std::vector<Copy> copies = {
      {"points", [&]() -> void* { return s.copy_points(list->look()->polygon->first->first); },
       [&](void* p) {
         auto* points = static_cast<OutlinePoint*>(p);
         s.free_points(points);
       }},
      {"contours", [&]() -> void* { return s.copy_contours(list->look()->polygon->first); },
       [&](void* p) {
         auto* contours = static_cast<Contour*>(p);
         s.free_contours(contours);
       }},
      {"entry", [&]() -> void* { return s.copy_entry(list); },
       [&](void* p) {
         auto* e = static_cast<ListNode*>(p);
         s.free_node(e, RecordKind::kEntry);
       }},
      {"entries", [&]() -> void* { return s.copy_entries(list); },
       [&](void* p) {
         auto* e = static_cast<ListNode*>(p);
         s.free_list(e, RecordKind::kEntryList, true);
       }},
      {"references", [&]() -> void* { return s.copy_references(refs); },
       [&](void* p) {
         auto* e = static_cast<ListNode*>(p);
         s.free_list(e, RecordKind::kReference, false);
       }},
  };
  for (const Copy& copy : copies) {
    // k rises until the copy finishes before reaching its k-th allocation. A copy needing 3
    // allocations returns null for k = 1, 2 and 3 and succeeds at k = 4.
    for (long k = 1;; ++k) {
      s.fail_at(k);
      void* made = copy.make();
      // Disarmed at once: after a successful copy the failure has not struck yet and would hit a
      // later allocation.
      s.fail_at(0);
      if (made != nullptr) {
        // Success at k = 1 would mean that the first allocation failed unnoticed.
        EXPECT_GT(k, 1) << copy.name;
        copy.free(made);
        EXPECT_EQ(s.live(), before) << copy.name;
        break;
      }
      EXPECT_EQ(s.live(), before) << copy.name << " failing at allocation " << k;
      // Stops the otherwise endless loop if a copy returns null for every k.
      ASSERT_LT(k, 100) << copy.name;
    }
  }
  s.free_list(refs, RecordKind::kReference, false);
  s.free_list(list, RecordKind::kEntryList, true);
  EXPECT_EQ(s.live(), 0);
}

// An entry needs a node, a look and a polygon. Whichever of the first three allocations fails, the
// caller gets null and the parts already made are freed.
TEST(OutlineRecords, AnEntryIsNullWhenItsLookCannotBeMade) {
  RecordStore s;
  for (long k = 1; k <= 3; ++k) {
    s.fail_at(k);
    ListNode* e = s.new_node(RecordKind::kEntry);
    s.fail_at(0);
    EXPECT_EQ(e, nullptr) << k;
    EXPECT_EQ(s.live(), 0) << k;
  }
}

TEST(OutlineRecords, ContourBookkeepingSkipsRepeatsAndCloses) {
  RecordStore s;
  PolygonHeader* h = s.new_polygon(0);
  Contour* c = s.new_contour(*h);
  // append_point returns the number of points it added, 0 or 1.
  EXPECT_EQ(s.append_point(*c, 1, 1), 1);
  EXPECT_EQ(s.append_point(*c, 1, 1), 0);  // the last point again
  EXPECT_EQ(s.append_point(*c, 5, 1), 1);
  EXPECT_EQ(s.append_point(*c, 1, 1), 1);  // equal to the first, not the last
  EXPECT_EQ(s.close_contour(*c), 0);       // it ends on its first point already
  Contour* d = s.new_contour(*h);
  EXPECT_EQ(h->last, d);
  EXPECT_EQ(d->previous, c);
  s.append_point(*d, 2, 2);
  s.append_point(*d, 3, 3);
  // The contour ends on (3, 3), so closing it appends (2, 2) again and reports one point.
  EXPECT_EQ(s.close_contour(*d), 1);
  EXPECT_EQ(xs(*c), (std::vector<int>{1, 5, 1}));
  EXPECT_EQ(xs(*d), (std::vector<int>{2, 3, 2}));
  s.fail_at(1);
  // A repeated point also gives 0, but (9, 9) differs from the last point (2, 2), so this 0 comes
  // from the failed allocation.
  EXPECT_EQ(s.append_point(*d, 9, 9), 0);  // out of memory
  s.free_polygon(h);
  EXPECT_EQ(s.live(), 0);
}

// A list of three nodes of a kind, and what the previous pointers say.
struct ThreeNodes {
  ListNode* list = nullptr;
  ListNode* n[3]{};
};
ThreeNodes three(RecordStore& s, RecordKind kind) {
  ThreeNodes t;
  // A reference to the array slot, so that the new node is stored in t.n as well as linked into
  // the list.
  for (ListNode*& node : t.n) {
    node = s.new_node(kind);
    s.append_to_list(t.list, node);
  }
  return t;
}

TEST(OutlineRecords, RemovingMendsThePreviousPointerOfEveryKind) {
  for (RecordKind kind : {RecordKind::kEntryList, RecordKind::kReference, RecordKind::kGroup}) {
    RecordStore s;
    ThreeNodes t = three(s, kind);
    ASSERT_TRUE(s.remove_from_list(t.list, t.n[1], kind));
    EXPECT_EQ(t.n[0]->next, t.n[2]);
    EXPECT_EQ(t.n[2]->previous, t.n[0]) << static_cast<int>(kind);
    // Removing the head moves the caller's list pointer on to the next node.
    ASSERT_TRUE(s.remove_from_list(t.list, t.n[0], kind));
    EXPECT_EQ(t.list, t.n[2]);
    EXPECT_EQ(t.n[2]->previous, nullptr);
    ListNode* stranger = s.new_node(kind);
    const long live = s.live();
    // A node that is not found is left alone and still belongs to the caller, who frees it below.
    EXPECT_FALSE(s.remove_from_list(t.list, stranger, kind));
    EXPECT_EQ(s.live(), live);  // nothing freed
    s.free_node(stranger, kind);
    s.free_list(t.list, kind, true);
    EXPECT_EQ(s.live(), 0);
  }
}

TEST(OutlineRecords, ToggleFreesAMatchOnceAndAppendsOtherwise) {
  RecordStore s;
  ListNode* list = nullptr;
  // Never given values: the references are matched by these addresses, not by what is stored
  // there.
  int payloads[2];
  ListNode* a = s.new_node(RecordKind::kReference);
  a->payload = &payloads[0];
  s.toggle_in_list(list, a);  // appended
  ASSERT_EQ(list, a);
  ListNode* b = s.new_node(RecordKind::kReference);
  b->payload = &payloads[1];
  s.toggle_in_list(list, b);
  EXPECT_EQ(b->previous, a);
  ListNode* a_again = s.new_node(RecordKind::kReference);
  a_again->payload = &payloads[0];
  s.toggle_in_list(list, a_again);  // both the match and the given node go
  EXPECT_EQ(list, b);
  EXPECT_EQ(b->previous, nullptr);
  EXPECT_EQ(s.live(), 1);
  s.toggle_in_list(list, b);  // the node itself: freed once
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(s.live(), 0);

  // Contour lists match by the first point, and free nodes only.
  PolygonHeader* h = polygon(s, 2, 3);
  Contour* selection = nullptr;
  Contour* pick = s.new_contour();
  // The pick borrows the polygon's first point. Freeing the pick must leave that point alone, as
  // free_polygon frees it later.
  pick->first = h->first->first;
  s.toggle_in_list(selection, pick);
  ASSERT_EQ(selection, pick);
  Contour* same = s.new_contour();
  same->first = h->first->first;
  s.toggle_in_list(selection, same);
  EXPECT_EQ(selection, nullptr);
  s.free_polygon(h);
  EXPECT_EQ(s.live(), 0);
}

TEST(OutlineRecords, TheLookRecordHasItsFortyByteLayout) {
  LookRecord look;
  look.outline_colour = 0x11223344;
  look.shadow_colour = 0x55667788;
  look.flags = look_flag::kInterior | look_flag::kShadow;
  look.outline_mode = 2;
  look.aliasing = 1;
  look.shadow_x = -3;
  look.shadow_y = 5;
  look.reference_x = 0x0102;
  look.left = -1;
  look.bottom = 400;
  const auto b = look_bytes(look);
  // Numbers are stored low byte first: 400 is 0x0190 and becomes 0x90, 1, while -3 in 16 bits is
  // 0xFFFD and becomes 0xFD, 0xFF.
  const std::array<std::uint8_t, kLookBytes> expected = {
      0,    0,    0, 0,  0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 3, 2, 1, 0, 0, 0, 0xFD, 0xFF,
      5,    0,    2, 1,  0,    0,    0xFF, 0xFF, 0,    0,    0,    0,    0x90, 1, 0, 0, 0, 0, 0,    0};
  EXPECT_EQ(b, expected);
  LookRecord back;
  read_look_bytes(back, b);
  EXPECT_EQ(look_bytes(back), b);
  // The sign must survive the way back: read without it, 0xFFFD would give 65533.
  EXPECT_EQ(back.shadow_x, -3);
  EXPECT_EQ(back.bottom, 400);
}

}  // namespace
}  // namespace pictra
