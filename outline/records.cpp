/*
 * Makes, links, copies and frees the outline records, and converts a look record to and from its
 * 40-byte form. Allocation goes through make() and release through drop(), which together keep the
 * live count and the test countdown right. The free functions work down the ownership tree, from
 * group to entries to look, polygon, contours and points. The copy functions build the same tree
 * and, when an allocation fails, release what they had built and return null. Nodes that share a
 * payload or points with another owner must be freed without going deeper.
 */
#include "outline/records.hpp"

#include <new>

#include "core/context.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

void put16(std::array<std::uint8_t, kLookBytes>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The low half goes first, so 0x00123456 is stored as 56 34 12 00; get32 reverses this.
void put32(std::array<std::uint8_t, kLookBytes>& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
std::uint32_t get16(std::span<const std::uint8_t, kLookBytes> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t get32(std::span<const std::uint8_t, kLookBytes> b, std::size_t at) {
  return get16(b, at) | get16(b, at + 2) << 16;
}
// Narrowing to 16 bits first lets the sign come out right: 0xFFFE becomes -2.
std::int16_t signed16(std::uint32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

}  // namespace

std::array<std::uint8_t, kLookBytes> look_bytes(const LookRecord& look) {
  std::array<std::uint8_t, kLookBytes> b{};
  put32(b, 4, look.outline_colour);
  put32(b, 8, look.shadow_colour);
  b[12] = look.flags;
  b[13] = look.outline_mode;
  b[14] = look.aliasing;
  b[15] = look.reserved;
  put16(b, 16, static_cast<std::uint16_t>(look.reserved_word));
  // The order here is the stored order, and read_look_bytes must list the same fields in the same
  // order. The eight words start at 18, 20 and so on to 32, ending just where the tail begins at
  // 34.
  const std::int16_t words[] = {look.shadow_x, look.shadow_y, look.reference_x, look.reference_y,
                                look.left,     look.top,      look.right,       look.bottom};
  for (std::size_t i = 0; i < 8; ++i) put16(b, 18 + 2 * i, static_cast<std::uint16_t>(words[i]));
  for (std::size_t i = 0; i < 6; ++i) b[34 + i] = look.reserved_tail[i];
  return b;
}

void read_look_bytes(LookRecord& look, std::span<const std::uint8_t, kLookBytes> b) {
  look.outline_colour = get32(b, 4);
  look.shadow_colour = get32(b, 8);
  look.flags = b[12];
  look.outline_mode = b[13];
  look.aliasing = b[14];
  look.reserved = b[15];
  look.reserved_word = signed16(get16(b, 16));
  std::int16_t* words[] = {&look.shadow_x, &look.shadow_y, &look.reference_x, &look.reference_y,
                           &look.left,     &look.top,      &look.right,       &look.bottom};
  for (std::size_t i = 0; i < 8; ++i) *words[i] = signed16(get16(b, 18 + 2 * i));
  for (std::size_t i = 0; i < 6; ++i) look.reserved_tail[i] = b[34 + i];
}

template <class T>
T* RecordStore::make() {
  // After fail_at(2) the first call lowers the count to 1 and succeeds, the second reaches 0 and
  // returns null, and later calls succeed because 0 switches the countdown off.
  if (fail_countdown_ > 0 && --fail_countdown_ == 0) return nullptr;
  T* record = new (std::nothrow) T{};
  if (record != nullptr) ++live_;
  return record;
}

// Releases this one record and nothing below it, so whatever it owns must be freed or handed on
// first. The caller's pointer becomes null, and a null record leaves the count alone.
template <class T>
void RecordStore::drop(T*& record) {
  if (record == nullptr) return;
  delete record;
  record = nullptr;
  --live_;
}

// Coordinates are narrowed to 16 bits, so callers should keep them within -32768 to 32767.
OutlinePoint* RecordStore::new_point(int x, int y) {
  OutlinePoint* p = make<OutlinePoint>();
  if (p != nullptr) {
    p->x = static_cast<std::int16_t>(x);
    p->y = static_cast<std::int16_t>(y);
  }
  return p;
}

PlainNode* RecordStore::new_plain() { return make<PlainNode>(); }
Contour* RecordStore::new_contour() { return make<Contour>(); }

PolygonHeader* RecordStore::new_polygon(std::uint32_t colour) {
  PolygonHeader* h = make<PolygonHeader>();
  if (h != nullptr) h->pcolor = colour;
  return h;
}

LookRecord* RecordStore::new_look(const LookDefaults& d) {
  LookRecord* look = make<LookRecord>();
  if (look == nullptr) return nullptr;
  look->flags = d.flags;
  look->outline_mode = d.outline_mode;
  look->aliasing = d.aliasing;
  look->shadow_x = d.shadow_x;
  look->shadow_y = d.shadow_y;
  look->outline_colour = d.outline_colour;
  look->shadow_colour = d.shadow_colour;
  look->polygon = new_polygon(d.polygon_colour);
  // Dropping also nulls look, so the return below reports the failure.
  if (look->polygon == nullptr) drop(look);
  return look;
}

ListNode* RecordStore::new_node(RecordKind kind, const LookDefaults& defaults) {
  ListNode* node = make<ListNode>();
  if (node == nullptr) return nullptr;
  node->kind = kind;
  if (kind == RecordKind::kEntry || kind == RecordKind::kEntryList) {
    node->payload = new_look(defaults);
    if (node->payload == nullptr) drop(node);
  }
  return node;
}

void RecordStore::free_points(OutlinePoint*& list) {
  while (list != nullptr) {
    // The link is read before the drop, since the record is gone afterwards. The loop ends with
    // the caller's pointer null.
    OutlinePoint* next = list->next;
    drop(list);
    list = next;
  }
}

void RecordStore::free_plain(PlainNode*& list) {
  while (list != nullptr) {
    PlainNode* next = list->next;
    drop(list);
    list = next;
  }
}

// With deep off the points stay, as they must when the contours share them with another list, such
// as one kept by toggle_in_list.
void RecordStore::free_contours(Contour*& list, bool deep) {
  while (list != nullptr) {
    Contour* next = list->next;
    if (deep) free_points(list->first);
    drop(list);
    list = next;
  }
}

void RecordStore::free_polygon(PolygonHeader*& header) {
  if (header == nullptr) return;
  free_contours(header->first);
  drop(header);
}

void RecordStore::free_look(LookRecord*& look) {
  if (look == nullptr) return;
  free_polygon(look->polygon);
  drop(look);
}

// The kind passed in, not the node's own, chooses what is freed. Kinds 6, 8 and 9 take a single
// node and do not relink its neighbours, so a node still on a list goes through remove_from_list;
// kind 7 follows the next pointers to the end.
void RecordStore::free_node(ListNode*& node, RecordKind kind) {
  switch (kind) {
    case RecordKind::kEntry:
      if (node == nullptr) return;
      {
        // The payload is an untyped pointer, so a typed local is needed for free_look to take by
        // reference.
        LookRecord* look = node->look();
        free_look(look);
      }
      drop(node);
      return;
    case RecordKind::kEntryList:
      while (node != nullptr) {
        ListNode* next = node->next;
        // A reference entry among outline entries owns nothing.
        free_node(node, node->kind == RecordKind::kReference ? RecordKind::kReference : RecordKind::kEntry);
        node = next;
      }
      return;
    case RecordKind::kGroup:
      if (node == nullptr) return;
      {
        ListNode* entries = node->entries();
        free_node(entries, RecordKind::kEntryList);
      }
      drop(node);
      return;
    default:
      drop(node);
      return;
  }
}

void RecordStore::free_list(ListNode*& list, RecordKind kind, bool deep) {
  while (list != nullptr) {
    ListNode* next = list->next;
    // Either the list's kind or the node's own kind can mark a reference; in both cases only the
    // node goes and the look it points at stays with its owner.
    if (deep && kind != RecordKind::kReference && list->kind != RecordKind::kReference) {
      free_node(list, kind == RecordKind::kGroup ? RecordKind::kGroup : RecordKind::kEntry);
    } else {
      drop(list);
    }
    list = next;
  }
}

bool RecordStore::remove_from_list(ListNode*& list, ListNode* node, RecordKind kind) {
  // Walking the address of each link rather than the nodes lets the head be unlinked by the same
  // assignment as a later node.
  ListNode** link = &list;
  while (*link != nullptr && *link != node) link = &(*link)->next;
  if (*link == nullptr || node == nullptr) return false;
  *link = node->next;
  // Every list of these nodes is doubly linked, references too.
  if (node->next != nullptr) node->next->previous = node->previous;
  node->next = nullptr;
  // kEntryList would mean a whole list to free_node, so it is turned into kEntry for the one node
  // taken out.
  free_node(node, kind == RecordKind::kEntryList ? RecordKind::kEntry : kind);
  return true;
}

// The node must not be on a list already, because its next pointer is overwritten. Finding the end
// takes a walk over the whole list.
void RecordStore::append_to_list(ListNode*& list, ListNode* node) {
  node->next = nullptr;
  if (list == nullptr) {
    node->previous = nullptr;
    list = node;
    return;
  }
  ListNode* last = list;
  while (last->next != nullptr) last = last->next;
  last->next = node;
  node->previous = last;
}

// Works on a bare list head and leaves a polygon header's last pointer alone; new_contour(header)
// is the way to add to a polygon.
void RecordStore::append_to_list(Contour*& list, Contour* contour) {
  contour->next = nullptr;
  if (list == nullptr) {
    contour->previous = nullptr;
    list = contour;
    return;
  }
  Contour* last = list;
  while (last->next != nullptr) last = last->next;
  last->next = contour;
  contour->previous = last;
}

// A contour's last pointer is not updated here, unlike in append_point.
void RecordStore::append_to_list(OutlinePoint*& list, OutlinePoint* point) {
  point->next = nullptr;
  OutlinePoint** link = &list;
  while (*link != nullptr) link = &(*link)->next;
  *link = point;
}

void RecordStore::toggle_in_list(ListNode*& list, ListNode* node) {
  ListNode** link = &list;
  while (*link != nullptr && (*link)->payload != node->payload) link = &(*link)->next;
  if (*link == nullptr) {
    append_to_list(list, node);
    return;
  }
  ListNode* match = *link;
  *link = match->next;
  if (match->next != nullptr) match->next->previous = match->previous;
  // This must be decided before the drop, which nulls match; compared afterwards, the same node
  // would be freed twice.
  const bool same = match == node;
  drop(match);
  if (!same) drop(node);
}

// Contours match when they share the first point record itself, not when their coordinates are
// equal. The points are not freed with the contour.
void RecordStore::toggle_in_list(Contour*& list, Contour* contour) {
  Contour** link = &list;
  while (*link != nullptr && (*link)->first != contour->first) link = &(*link)->next;
  if (*link == nullptr) {
    append_to_list(list, contour);
    return;
  }
  Contour* match = *link;
  *link = match->next;
  if (match->next != nullptr) match->next->previous = match->previous;
  const bool same = match == contour;
  drop(match);
  if (!same) drop(contour);
}

OutlinePoint* RecordStore::copy_points(const OutlinePoint* list) {
  OutlinePoint* head = nullptr;
  OutlinePoint** tail = &head;
  for (const OutlinePoint* p = list; p != nullptr; p = p->next) {
    *tail = new_point(p->x, p->y);
    // The failed link is already null, so the partial list is properly ended and can be freed from
    // its head.
    if (*tail == nullptr) {
      free_points(head);
      return nullptr;
    }
    tail = &(*tail)->next;
  }
  return head;
}

Contour* RecordStore::copy_contours(const Contour* list) {
  Contour* head = nullptr;
  Contour* last = nullptr;
  for (const Contour* c = list; c != nullptr; c = c->next) {
    Contour* copy = new_contour();
    if (copy == nullptr) {
      free_contours(head);
      return nullptr;
    }
    // The copy is linked in before its points are made, so that freeing head after a failure below
    // releases it too.
    copy->previous = last;
    (last != nullptr ? last->next : head) = copy;
    last = copy;
    // copy_points returns null both for an empty list and for a failure; testing the source first
    // leaves failure as the only meaning.
    if (c->first != nullptr) {
      copy->first = copy_points(c->first);
      if (copy->first == nullptr) {
        free_contours(head);
        return nullptr;
      }
      copy->last = copy->first;
      while (copy->last->next != nullptr) copy->last = copy->last->next;
    }
  }
  return head;
}

PolygonHeader* RecordStore::copy_polygon(const PolygonHeader* header) {
  if (header == nullptr) return nullptr;
  PolygonHeader* copy = make<PolygonHeader>();
  if (copy == nullptr) return nullptr;
  *copy = *header;
  // The assignment above also copied the pointers to the source's contours. They are cleared so
  // that the two headers never own the same contours.
  copy->first = copy->last = nullptr;
  if (header->first != nullptr) {
    copy->first = copy_contours(header->first);
    if (copy->first == nullptr) {
      drop(copy);
      return nullptr;
    }
    copy->last = copy->first;
    while (copy->last->next != nullptr) copy->last = copy->last->next;
  }
  return copy;
}

LookRecord* RecordStore::copy_look(const LookRecord* look) {
  if (look == nullptr) return nullptr;
  LookRecord* copy = make<LookRecord>();
  if (copy == nullptr) return nullptr;
  *copy = *look;
  // As with the polygon's contours, the copied pointer still belongs to the source and has to go
  // before anything can fail.
  copy->polygon = nullptr;
  if (look->polygon != nullptr) {
    copy->polygon = copy_polygon(look->polygon);
    if (copy->polygon == nullptr) drop(copy);
  }
  return copy;
}

ListNode* RecordStore::copy_entry(const ListNode* entry) {
  if (entry == nullptr) return nullptr;
  ListNode* copy = make<ListNode>();
  if (copy == nullptr) return nullptr;
  copy->kind = entry->kind;
  copy->payload = copy_look(entry->look());
  // A null payload counts as a failure only when the source had one; an entry without a look
  // copies to an entry without a look.
  if (copy->payload == nullptr && entry->payload != nullptr) drop(copy);
  return copy;
}

ListNode* RecordStore::copy_entries(const ListNode* list) {
  ListNode* head = nullptr;
  for (const ListNode* e = list; e != nullptr; e = e->next) {
    ListNode* copy = copy_entry(e);
    if (copy == nullptr) {
      free_node(head, RecordKind::kEntryList);
      return nullptr;
    }
    append_to_list(head, copy);
  }
  return head;
}

ListNode* RecordStore::copy_references(const ListNode* list) {
  ListNode* head = nullptr;
  for (const ListNode* e = list; e != nullptr; e = e->next) {
    ListNode* copy = make<ListNode>();
    if (copy == nullptr) {
      free_list(head, RecordKind::kReference, false);
      return nullptr;
    }
    copy->kind = e->kind;
    // The payload is shared, and the kind is kept even if it is 6. Free such a list with kind 8 or
    // with deep off, or the source's looks go with it.
    copy->payload = e->payload;
    append_to_list(head, copy);
  }
  return head;
}

Contour* RecordStore::new_contour(PolygonHeader& header) {
  Contour* c = new_contour();
  if (c == nullptr) return nullptr;
  // Uses the header's last pointer, so no walk is needed; first is set only when the polygon had
  // no contour yet.
  c->previous = header.last;
  (header.last != nullptr ? header.last->next : header.first) = c;
  header.last = c;
  return c;
}

int RecordStore::append_point(Contour& contour, int x, int y) {
  // Only the point just before is compared, so an outline may pass through the same place again
  // later.
  if (contour.last != nullptr && contour.last->x == x && contour.last->y == y) return 0;
  OutlinePoint* p = new_point(x, y);
  if (p == nullptr) return 0;
  (contour.last != nullptr ? contour.last->next : contour.first) = p;
  contour.last = p;
  return 1;
}

// With (0,0), (10,0), (10,10) a fourth point (0,0) is added and the result is 1. A single point is
// its own last point, so nothing is added, and an empty contour gives 0 as well.
int RecordStore::close_contour(Contour& contour) {
  if (contour.first == nullptr) return 0;
  return append_point(contour, contour.first->x, contour.first->y);
}

void remove_outline_node(Context& ctx, ListNode*& list, ListNode* node, RecordKind kind) {
  // When the message is shown, the list and the node are unchanged and the node has not been
  // freed.
  if (!ctx.get<RecordStore>().remove_from_list(list, node, kind)) show_and_wait(ctx, {"~plyprm"});
}

}  // namespace pictra
