// The outline records: points, contours, polygon headers, look records and
// the list nodes of outline entries, reference entries and groups.
//
// Every record is made and freed by the record store, which counts what it
// has handed out. A record owns everything below it (single ownership):
//
//   entry (6) -> look record (5) -> polygon header (4) -> contours (3) -> points (1)
//   group (9) -> its entry list (7)
//
// A reference entry (8) only points at the look record of the entry it
// stands for and owns nothing. Freeing by kind frees the whole tree below
// and sets the caller's pointer to null. The kind numbers are the ones the
// outline and tween files carry, so they stay as they are.
//
// The store's allocator can be told to fail at its n-th call from now, so
// that tests can check that every operation that builds several records
// gives back what it had built when one allocation fails.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pictra {

class Context;

enum class RecordKind : std::uint8_t {
  kPoint = 1,
  kPlain = 2,      // a plain singly linked list, freed node by node
  kContour = 3,
  kPolygon = 4,
  kLook = 5,
  kEntry = 6,      // one outline entry
  kEntryList = 7,  // outline entries as a list
  kReference = 8,
  kGroup = 9,
};

struct OutlinePoint {
  OutlinePoint* next = nullptr;
  std::int16_t x = 0;  // outline units
  std::int16_t y = 0;
};

struct PlainNode {
  PlainNode* next = nullptr;
  std::int32_t value = 0;
};

struct Contour {
  Contour* next = nullptr;
  OutlinePoint* first = nullptr;
  OutlinePoint* last = nullptr;  // points are appended in constant time
  Contour* previous = nullptr;   // the contour appended before this one
};

// A point (x, y) lies on the picture at
// (scale(x, scalen, scaled) + xlatex, scale(y, scalen, scaled) + xlatey).
struct PolygonHeader {
  std::int16_t scalen = 1;
  std::int16_t scaled = 1;
  std::int16_t xlatex = 0;
  std::int16_t xlatey = 0;
  std::uint32_t pcolor = 0;
  Contour* first = nullptr;
  Contour* last = nullptr;
};

// Flags of a look record.
namespace look_flag {
inline constexpr std::uint8_t kInterior = 1;
inline constexpr std::uint8_t kShadow = 2;
inline constexpr std::uint8_t kTexture = 4;
inline constexpr std::uint8_t kBuffer = 8;
}  // namespace look_flag

// The look settings frozen with one outline.
struct LookRecord {
  PolygonHeader* polygon = nullptr;
  std::uint32_t outline_colour = 0;
  std::uint32_t shadow_colour = 0;
  std::uint8_t flags = 0;
  std::uint8_t outline_mode = 0;  // 0 OFF, 1 THIN, 2 THICK, 3 LINETOOL
  std::uint8_t aliasing = 0;
  std::uint8_t reserved = 0;
  std::int16_t reserved_word = 0;
  std::int16_t shadow_x = 0;  // outline units of the polygon
  std::int16_t shadow_y = 0;
  std::int16_t reference_x = 0;  // pixels; the outline editor's
  std::int16_t reference_y = 0;
  std::int16_t left = 0;  // the outline's extent on the picture
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
  std::array<std::uint8_t, 6> reserved_tail{};
};

// The serialised look record, little-endian:
//
//   offset  size  field
//   0       4     polygon (a far pointer; written as 0)
//   4       4     outline colour
//   8       4     shadow colour
//   12      1     flags
//   13      1     outline mode
//   14      1     aliasing
//   15      1     reserved
//   16      2     reserved word (0)
//   18      2,2   shadow offset x, y
//   22      2,2   reference position x, y
//   26      2x4   bounding box left, top, right, bottom
//   34      6     reserved
//
// Outline files store bytes 12-39.
constexpr std::size_t kLookBytes = 40;
constexpr std::size_t kLookStoredFrom = 12;
std::array<std::uint8_t, kLookBytes> look_bytes(const LookRecord& look);
// Reads every field but the polygon pointer from the 40 bytes.
void read_look_bytes(LookRecord& look, std::span<const std::uint8_t, kLookBytes> bytes);

// Outline entries, reference entries and groups: nodes of doubly linked
// lists. The payload is an entry's look record (owned), a group's entry
// list (owned) or, for a reference entry, the payload of the entry it
// refers to (not owned).
struct ListNode {
  ListNode* next = nullptr;
  ListNode* previous = nullptr;
  void* payload = nullptr;
  RecordKind kind = RecordKind::kEntry;

  LookRecord* look() const { return static_cast<LookRecord*>(payload); }
  ListNode* entries() const { return static_cast<ListNode*>(payload); }
};

// What a new look record copies.
struct LookDefaults {
  std::uint8_t flags = look_flag::kInterior;
  std::uint8_t outline_mode = 0;
  std::uint8_t aliasing = 1;
  std::int16_t shadow_x = 0;
  std::int16_t shadow_y = 0;
  std::uint32_t outline_colour = 15;
  std::uint32_t shadow_colour = 0;
  std::uint32_t polygon_colour = 15;  // the new header's pcolor
};

class RecordStore {
 public:
  RecordStore() = default;
  explicit RecordStore(Context&) {}
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // The n-th allocation from now (1 the next) fails, and only that one;
  // 0 lets every allocation succeed.
  void fail_at(long n) { fail_countdown_ = n; }
  // Records handed out and not yet freed.
  long live() const { return live_; }

  // ---- New records (null when the memory is not there) ----
  OutlinePoint* new_point(int x = 0, int y = 0);
  PlainNode* new_plain();
  Contour* new_contour();
  PolygonHeader* new_polygon(std::uint32_t colour);
  // A look record with a new polygon header; null (nothing left) when
  // either cannot be made.
  LookRecord* new_look(const LookDefaults& defaults);
  // Kind 6 or 7: a node with a new look record. Kinds 8 and 9: an empty node.
  ListNode* new_node(RecordKind kind, const LookDefaults& defaults = {});

  // ---- Freeing by kind: the tree below goes too; the pointer becomes null ----
  void free_points(OutlinePoint*& list);            // kind 1
  void free_plain(PlainNode*& list);                // kind 2
  void free_contours(Contour*& list, bool deep = true);  // kind 3
  void free_polygon(PolygonHeader*& header);        // kind 4
  void free_look(LookRecord*& look);                // kind 5
  // Kinds 6-9 on one node or list: 6 an entry with its look record, 7 a
  // list of entries, 8 one reference node, 9 a group with its entries.
  void free_node(ListNode*& node, RecordKind kind);
  // A whole list: kinds 7 and 9 deep unless `deep` is off; kind 8 lists
  // are always freed node by node only.
  void free_list(ListNode*& list, RecordKind kind, bool deep);

  // ---- List operations on kinds 7-9 (and 6) ----
  // Unlinks the node and frees it by kind (an entry list node as one
  // entry). False, and nothing freed, when the node is not on the list.
  bool remove_from_list(ListNode*& list, ListNode* node, RecordKind kind);
  // Appends at the end, setting the node's previous pointer.
  void append_to_list(ListNode*& list, ListNode* node);
  void append_to_list(Contour*& list, Contour* contour);
  void append_to_list(OutlinePoint*& list, OutlinePoint* point);
  // Selection lists: when a node of the list matches (same payload), it is
  // unlinked and freed and so is the given node (nodes only, once when they
  // are the same node); otherwise the given node is appended.
  void toggle_in_list(ListNode*& list, ListNode* node);
  // The same for contour lists: a contour with the same first point.
  void toggle_in_list(Contour*& list, Contour* contour);

  // ---- Deep copies: all or nothing ----
  OutlinePoint* copy_points(const OutlinePoint* list);  // kind 1
  Contour* copy_contours(const Contour* list);          // kind 3
  ListNode* copy_entry(const ListNode* entry);          // kind 6
  ListNode* copy_entries(const ListNode* list);         // kind 7
  ListNode* copy_references(const ListNode* list);      // kind 8, shallow

  // ---- Contour bookkeeping ----
  // Appends an empty contour and makes it the header's last; null when out
  // of memory.
  Contour* new_contour(PolygonHeader& header);
  // Appends (x, y) unless it equals the last point: 1 when added, 0 when
  // skipped or out of memory.
  int append_point(Contour& contour, int x, int y);
  // Appends a copy of the first point, unless the last point equals it:
  // 1 when added, 0 otherwise.
  int close_contour(Contour& contour);

 private:
  template <class T>
  T* make();
  template <class T>
  void drop(T*& record);
  PolygonHeader* copy_polygon(const PolygonHeader* header);
  LookRecord* copy_look(const LookRecord* look);

  long fail_countdown_ = 0;
  long live_ = 0;
};

// The list removal with its message: "~plyprm" when the node is not on the
// list.
void remove_outline_node(Context& ctx, ListNode*& list, ListNode* node, RecordKind kind);

}  // namespace pictra
