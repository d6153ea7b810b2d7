/*
 * Turns a linked list of groups into the bytes of an outline file and back. Writing walks groups,
 * then their entries, and puts a marker byte before each record. Reading is a small state machine:
 * read() checks the header, then passes each marker to outside() or inside() depending on whether
 * group_ is null, while entry_ and contour_ decide which records may follow. A group belongs to
 * the reader until its 'e' moves it to the result. The offsets in write_look_block() and look()
 * mirror each other and must change together.
 */
#include "outline/pgn.hpp"

#include <algorithm>
#include <array>

#include "outline/groups.hpp"
#include "outline/vex.hpp"

namespace pictra {

namespace {

void put_word(std::vector<std::uint8_t>& out, int value) { put_vector_word(out, value); }

// Red goes first, so 0x123456 becomes 12 34 56, the reverse of the little-endian words around it;
// bits 24-31 are dropped.
void put_rgb(std::vector<std::uint8_t>& out, std::uint32_t colour) {
  out.push_back(static_cast<std::uint8_t>(colour >> 16));
  out.push_back(static_cast<std::uint8_t>(colour >> 8));
  out.push_back(static_cast<std::uint8_t>(colour));
}

std::uint32_t rgb_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 16 | static_cast<std::uint32_t>(b[at + 1]) << 8 | b[at + 2];
}

// The cast to 16 signed bits brings negative values back: the bytes F6 FF make 0xFFF6, which reads
// as -10.
int word_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | b[at + 1] << 8));
}

// Needs a look whose polygon is not null. The parts must add up to kPgnLookBytes, by which the
// reader steps: 9 colour bytes and a zero, 8 for scale and shift, 28 from look_bytes (40 - 12) and
// 8 for the closing words make 54.
void write_look_block(std::vector<std::uint8_t>& out, const LookRecord& look) {
  const PolygonHeader& header = *look.polygon;
  put_rgb(out, header.pcolor);
  put_rgb(out, look.outline_colour);
  put_rgb(out, look.shadow_colour);
  out.push_back(0);
  for (int w : {header.scalen, header.scaled, header.xlatex, header.xlatey}) put_word(out, w);
  const std::array<std::uint8_t, kLookBytes> bytes = look_bytes(look);
  out.insert(out.end(), bytes.begin() + kLookStoredFrom, bytes.end());
  for (int w : {0, 0, 1, 1}) put_word(out, w);
}

}  // namespace

std::vector<std::uint8_t> write_pgn(const ListNode* groups, const PgnFrame& frame) {
  std::vector<std::uint8_t> out;
  // Eight words make the 16 bytes of kPgnHeaderBytes, the offset at which the reader expects the
  // first marker.
  for (int w : {0x4949, static_cast<int>(kPgnHeaderBytes), 1, static_cast<int>(kPgnLookBytes), frame.aspx,
                frame.aspy, frame.width, frame.height}) {
    put_word(out, w);
  }
  for (const ListNode* g = groups; g != nullptr; g = g->next) {
    out.insert(out.end(), {'G', static_cast<std::uint8_t>(RecordKind::kGroup), 0, 0, 0});
    for (const ListNode* e = g->entries(); e != nullptr; e = e->next) {
      out.insert(out.end(), {'I', static_cast<std::uint8_t>(e->kind), 0, 0, 0});
      // A reference entry stands for another entry's look: only its node
      // is stored.
      const LookRecord* look = e->look();
      // An outline without a look or polygon stops here too; the reader accepts an 'I' that no 'P'
      // follows.
      if (e->kind == RecordKind::kReference || look == nullptr || look->polygon == nullptr) continue;
      out.push_back('P');
      write_look_block(out, *look);
      put_vector_contours(out, *look->polygon);
    }
    out.push_back('e');
  }
  out.push_back('E');
  return out;
}

namespace {

class PgnReader {
 public:
  PgnReader(RecordStore& store, std::span<const std::uint8_t> bytes) : store_(store), bytes_(bytes) {}
  ~PgnReader() { store_.free_node(group_, RecordKind::kGroup); }
  PgnReader(const PgnReader&) = delete;
  PgnReader& operator=(const PgnReader&) = delete;

  PgnRead read() {
    if (bytes_.size() < kPgnHeaderBytes) return fail("~plyfilk");
    if (word_at(bytes_, 0) != 0x4949 || word_at(bytes_, 2) != static_cast<int>(kPgnHeaderBytes) ||
        word_at(bytes_, 6) != static_cast<int>(kPgnLookBytes)) {
      return fail("~plyfilm");
    }
    result_.frame = {word_at(bytes_, 8), word_at(bytes_, 10), word_at(bytes_, 12), word_at(bytes_, 14)};
    pos_ = kPgnHeaderBytes;
    // The record methods check the bytes left before they advance, so pos_ stays within the size
    // and the unsigned bytes_.size() - pos_ cannot wrap.
    for (;;) {
      if (pos_ >= bytes_.size()) return fail("~plyfilm");
      const std::uint8_t marker = bytes_[pos_++];
      const std::string_view error = group_ == nullptr ? outside(marker) : inside(marker);
      if (error == kDone) return std::move(result_);
      if (!error.empty()) return fail(error);
    }
  }

 private:
  // The handlers return an empty string to go on, this value at the final 'E', or a message. It is
  // compared by content, so no message may have the same text.
  static constexpr std::string_view kDone = "end";

  PgnRead fail(std::string_view message) {
    result_.message = message;
    return std::move(result_);
  }

  // The node's kind byte, a byte and a word; the kind, or -1 at the end.
  int node_kind() {
    // No kind is -1, so a truncated node fails the caller's kind test without a check of its own.
    if (bytes_.size() - pos_ < 4) return -1;
    const int kind = bytes_[pos_];
    pos_ += 4;
    return kind;
  }

  std::string_view outside(std::uint8_t marker) {
    if (marker == 'E') return kDone;
    if (marker != 'G') return "~plyfilm";
    if (node_kind() != static_cast<int>(RecordKind::kGroup)) return "~plyfilm";
    group_ = store_.new_node(RecordKind::kGroup);
    if (group_ == nullptr) return "~sysmem";
    entry_ = nullptr;
    contour_ = nullptr;
    return {};
  }

  std::string_view inside(std::uint8_t marker) {
    switch (marker) {
      case 'I': return entry();
      case 'P': return look();
      case 'o':
        if (entry_ == nullptr || entry_->look() == nullptr) return "~plyfilm";
        contour_ = store_.new_contour(*entry_->look()->polygon);
        return contour_ != nullptr ? std::string_view{} : "~sysmem";
      case '.': return point();
      case 'e': {
        // The boxes wait for the 'e' because only then are the contours complete. Entries without
        // a look are skipped.
        for (ListNode* e = group_->entries(); e != nullptr; e = e->next) {
          if (e->look() != nullptr) update_bounds(*e->look());
        }
        store_.append_to_list(result_.groups, group_);
        // Ownership has passed to the result; if group_ stayed set, the destructor would free a
        // group the caller holds.
        group_ = nullptr;
        return {};
      }
      default: return "~plyfilm";
    }
  }

  std::string_view entry() {
    const int kind = node_kind();
    if (kind != 6 && kind != 7 && kind != 8) return "~plyfilm";
    // The look comes with its 'P'; a reference entry has none.
    ListNode* node = store_.new_node(RecordKind::kReference);
    if (node == nullptr) return "~sysmem";
    // The node was made as a reference so that new_node attaches no look. The payload stays null
    // until look() fills it, which is how a second 'P' is noticed.
    node->kind = static_cast<RecordKind>(kind);
    ListNode* entries = group_->entries();
    store_.append_to_list(entries, node);
    // The first append changes the head, but only in the local variable, so it has to be stored
    // back.
    group_->payload = entries;
    entry_ = node;
    // Without this, a '.' right after the new 'I' would extend the previous entry's contour.
    contour_ = nullptr;
    return {};
  }

  std::string_view look() {
    if (entry_ == nullptr || entry_->kind == RecordKind::kReference || entry_->payload != nullptr) return "~plyfilm";
    if (bytes_.size() - pos_ < kPgnLookBytes) return "~plyfilm";
    const std::span<const std::uint8_t> block = bytes_.subspan(pos_, kPgnLookBytes);
    pos_ += kPgnLookBytes;
    const int scalen = word_at(block, 10);
    const int scaled = word_at(block, 12);
    if (scalen <= 0 || scaled <= 0) return "~plyfilm";
    LookRecord* look = store_.new_look(LookDefaults{});
    if (look == nullptr) return "~sysmem";
    std::array<std::uint8_t, kLookBytes> stored{};
    std::copy(block.begin() + 18, block.begin() + 46, stored.begin() + kLookStoredFrom);
    read_look_bytes(*look, stored);
    // The colours must be set after read_look_bytes, which fills them from bytes 4-11 of stored,
    // and those are zero here.
    look->outline_colour = rgb_at(block, 3);
    look->shadow_colour = rgb_at(block, 6);
    PolygonHeader& header = *look->polygon;
    header.pcolor = rgb_at(block, 0);
    header.scalen = static_cast<std::int16_t>(scalen);
    header.scaled = static_cast<std::int16_t>(scaled);
    header.xlatex = static_cast<std::int16_t>(word_at(block, 14));
    header.xlatey = static_cast<std::int16_t>(word_at(block, 16));
    // Only now does freeing the group free the look as well, so an early return added above this
    // line would have to free it itself.
    entry_->payload = look;
    return {};
  }

  std::string_view point() {
    if (contour_ == nullptr) return "~plyfilm";
    if (bytes_.size() - pos_ < 4) return "~plyfilm";
    // Appended as the file has them: a repeated point stays.
    OutlinePoint* p = store_.new_point(word_at(bytes_, pos_), word_at(bytes_, pos_ + 2));
    pos_ += 4;
    if (p == nullptr) return "~sysmem";
    (contour_->last != nullptr ? contour_->last->next : contour_->first) = p;
    contour_->last = p;
    return {};
  }

  RecordStore& store_;
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  PgnRead result_;
  ListNode* group_ = nullptr;  // the open group, owned until its 'e'
  ListNode* entry_ = nullptr;
  Contour* contour_ = nullptr;
};

}  // namespace

PgnRead read_pgn(RecordStore& store, std::span<const std::uint8_t> bytes) { return PgnReader(store, bytes).read(); }

}  // namespace pictra
