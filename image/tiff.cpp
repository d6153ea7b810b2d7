// The TIFF writer and its LZW encoder.
#include "image/tiff.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace pictra::tiff {

namespace {

constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirstFree = 258;
constexpr int kTableFull = 4094;
constexpr int kMinWidth = 9;

// The shift binds tighter than the mask, so this takes the top 13 bits of the 32-bit product and
// then masks them. The 13 is tied to kHashSize = 1 << 13: in a larger table the upper slots would
// never be a first choice.
std::uint32_t slot_of(std::uint32_t key, int size) { return (key * 2654435761u) >> (32 - 13) & (size - 1); }

}  // namespace

// Tags of 0 match generation_ 0, so the table looks full until reset() moves on to generation 1.
// encode() calls it before the first lookup.
LzwEncoder::LzwEncoder() : tags_(kHashSize, 0), codes_(kHashSize) {}

void LzwEncoder::reset() {
  ++generation_;
  if (generation_ == 0) {  // after 2^32 resets: start the stamps again
    std::fill(tags_.begin(), tags_.end(), 0);
    generation_ = 1;
  }
  next_code_ = kFirstFree;
  width_ = kMinWidth;
}

void LzwEncoder::encode(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) {
  // Room for every code at 12 bits, a Clear per 3836 codes and the ends.
  const std::size_t start = out.size();
  // put() writes through a bare pointer with no check, so this bound must cover the worst case,
  // and `out` must not grow again until the final resize cuts it to length.
  out.resize(start + (n + n / 3000 + 8) * 3 / 2 + 8);
  std::uint8_t* p = out.data() + start;
  std::uint64_t bits = 0;
  int count = 0;
  // Fewer than 8 bits wait between calls. Bits already written stay above them in `bits` and are
  // cut off by the cast. Clear, 256 in 9 bits, gives the byte 0x80 and leaves one 0 bit waiting.
  auto put = [&](int code) {
    bits = bits << width_ | static_cast<std::uint64_t>(code);
    count += width_;
    while (count >= 8) {
      count -= 8;
      *p++ = static_cast<std::uint8_t>(bits >> count);
    }
  };
  reset();
  put(kClear);
  if (n > 0) {
    // Widening after the code is assigned and the Clear at 4094 are what
    // the decoders expect (they run one code behind the encoder).
    auto assigned = [&]() {
      // The Clear must go out before reset(), while the width is still 12 bits; codes after it
      // have 9.
      if (next_code_ == kTableFull) {
        put(kClear);
        reset();
      } else if (next_code_ > (1 << width_) - 1) {
        ++width_;
      }
    };
    // prefix is the code of the longest string matched so far. For the bytes 7 7 7, the first pair
    // is new, so 7 is written and 258 assigned; the second pair is found and prefix becomes 258.
    // The strip is then Clear, 7, 258, End.
    int prefix = data[0];
    for (std::size_t i = 1; i < n; ++i) {
      const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | data[i];
      const std::uint64_t tag = static_cast<std::uint64_t>(generation_) << 32 | key;
      std::uint32_t slot = slot_of(key, kHashSize);
      bool found = false;
      // A slot of an older generation is free.
      while (tags_[slot] >> 32 == generation_) {
        if (tags_[slot] == tag) {
          found = true;
          break;
        }
        // The probing ends because a table holds at most 3836 codes in 8192 slots. Where it ends
        // without a match is the free slot that the new code takes.
        slot = (slot + 1) & (kHashSize - 1);
      }
      if (found) {
        prefix = codes_[slot];
        continue;
      }
      put(prefix);
      tags_[slot] = tag;
      codes_[slot] = static_cast<std::uint16_t>(next_code_++);
      // The next string starts from a plain byte, so no code of the old table is left in use if
      // assigned() now sends a Clear.
      prefix = data[i];
      assigned();
    }
    put(prefix);
    // The decoder adds an entry for this last code too.
    ++next_code_;
    assigned();
  }
  put(kEnd);
  // The last bits move to the top of their byte with zeros below. An empty strip is Clear and End,
  // 18 bits, and so takes 3 bytes.
  if (count > 0) *p++ = static_cast<std::uint8_t>(bits << (8 - count));
  out.resize(static_cast<std::size_t>(p - out.data()));
}

// Going backwards, row[i - s] still has its original value when it is subtracted. With stride 1,
// 10 13 12 becomes 10 3 255, the differences wrapping at 256. The first `stride` bytes stay as
// they are.
void difference_row(std::uint8_t* row, std::size_t n, int stride) {
  const std::size_t s = static_cast<std::size_t>(stride);
  for (std::size_t i = n; i-- > s;) row[i] = static_cast<std::uint8_t>(row[i] - row[i - s]);
}

bool MemoryOutput::append(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + n);
  return true;
}

// Only overwrites bytes already appended and never makes the file longer.
bool MemoryOutput::write_at(std::int64_t offset, const void* data, std::size_t n) {
  if (offset < 0 || static_cast<std::uint64_t>(offset) + n > bytes.size()) return false;
  std::memcpy(bytes.data() + offset, data, n);
  return true;
}

// The 6 bytes a row are the offset and count tables, which are there even when their values stand
// in the entries. A colour file of 2 x 1 has 216 + 6 + 6 = 228 bytes.
std::int64_t uncompressed_size(int width, int height, bool grey) {
  const int fixed = grey ? kFixedGrey : kFixedColour;
  return fixed + 6LL * height + static_cast<std::int64_t>(width) * height * (grey ? 1 : 3);
}

namespace {

constexpr int kShort = 3;
constexpr int kLong = 4;
constexpr int kRational = 5;

struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;  // a SHORT value in the low half, or an offset
};

void put_entry(std::uint8_t* p, const Entry& e) {
  tga::put16(p, e.tag);
  tga::put16(p + 2, e.type);
  tga::put32(p + 4, e.count);
  // In little-endian order a SHORT in the low half comes first in the value field, where readers
  // look for it.
  tga::put32(p + 8, e.value);
}

// These offsets follow from the IFD's size: 8 + 2 + 15 x 12 + 4 = 194, then two rationals of 8
// bytes. Another entry would move them all, and kFixedGrey and kFixedColour with them.
constexpr int kIfd = 8;
constexpr int kXResolution = 194;
constexpr int kYResolution = 202;
constexpr int kBitsPerSample = 210;
// Where the value field of entry i stands.
constexpr std::int64_t value_field(int i) { return kIfd + 2 + 12 * i + 8; }
// Places of tags 273 and 279 in the entries of write_tiff(); they must change if an entry is put
// in before them.
constexpr int kStripOffsetsEntry = 6;
constexpr int kStripCountsEntry = 9;

}  // namespace

Status write_tiff(Output& out, int width, int height, const tga::RowSource& rows, const Options& o,
                  const tga::RowCheck& after_row) {
  if (width < 1 || width > 32767 || height < 1 || height > 32767) return Status::kWriteFailed;
  const int samples = o.grey ? 1 : 3;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * samples;
  // In colour 21845 pixels are the most, 65535 bytes. This is known before anything is written,
  // while an LZW strip can turn out too long after others have gone out.
  if (!o.lzw && row_bytes > 0xFFFF) return Status::kTooWide;
  const std::uint32_t fixed = o.grey ? kFixedGrey : kFixedColour;
  const std::uint32_t offsets_table = fixed;
  const std::uint32_t counts_table = offsets_table + 4u * static_cast<std::uint32_t>(height);

  // The tables start as zeros to hold their place, since the strips' offsets and lengths are not
  // known yet.
  std::vector<std::uint8_t> head(fixed + 6u * static_cast<std::uint32_t>(height), 0);
  head[0] = 'I';
  head[1] = 'I';
  tga::put16(&head[2], 42);
  tga::put32(&head[4], kIfd);
  const std::uint32_t w = static_cast<std::uint32_t>(width);
  const std::uint32_t h = static_cast<std::uint32_t>(height);
  // TIFF wants the entries in ascending order of tag.
  const std::array<Entry, kEntries> entries = {{
      {254, kShort, 1, 0},
      {256, kShort, 1, w},
      {257, kShort, 1, h},
      {258, kShort, static_cast<std::uint32_t>(samples), o.grey ? 8u : static_cast<std::uint32_t>(kBitsPerSample)},
      {259, kShort, 1, o.lzw ? 5u : 1u},
      {262, kShort, 1, o.grey ? 1u : 2u},
      {273, kLong, h, offsets_table},  // the value itself when h = 1
      {277, kShort, 1, static_cast<std::uint32_t>(samples)},
      {278, kShort, 1, 1},
      {279, kShort, h, counts_table},  // the values themselves when h <= 2
      {282, kRational, 1, kXResolution},
      {283, kRational, 1, kYResolution},
      {284, kShort, 1, 1},
      {296, kShort, 1, 1},
      {317, kShort, 1, o.lzw ? 2u : 1u},
  }};
  tga::put16(&head[kIfd], kEntries);
  for (int i = 0; i < kEntries; ++i) put_entry(&head[kIfd + 2 + 12 * i], entries[static_cast<std::size_t>(i)]);
  tga::put32(&head[kIfd + 2 + 12 * kEntries], 0);
  tga::put32(&head[kXResolution], static_cast<std::uint32_t>(o.aspect_x));
  tga::put32(&head[kXResolution + 4], static_cast<std::uint32_t>(o.aspect_y));
  tga::put32(&head[kYResolution], 1);
  tga::put32(&head[kYResolution + 4], 1);
  if (!o.grey) {
    for (int i = 0; i < 3; ++i) tga::put16(&head[kBitsPerSample + 2 * i], 8);
  }
  if (!out.append(head.data(), head.size())) return Status::kWriteFailed;

  std::vector<std::uint32_t> offsets(h);
  std::vector<std::uint16_t> counts(h);
  std::vector<std::uint32_t> scratch(w);
  std::vector<std::uint8_t> samples_row(row_bytes);
  std::vector<std::uint8_t> coded;
  LzwEncoder encoder;
  std::uint64_t end = head.size();
  for (int strip = 0; strip < height; ++strip) {
    // Strip 0 is the top row: with height 3 the strips read rows 2, 1 and 0.
    const std::uint32_t* row = rows(height - 1 - strip, scratch.data());
    std::uint8_t* p = samples_row.data();
    if (o.grey) {
      for (int x = 0; x < width; ++x) p[x] = grey_of(o.conversion, row[x]);
    } else {
      for (int x = 0; x < width; ++x, p += 3) {
        p[0] = static_cast<std::uint8_t>(row[x] >> 16);
        p[1] = static_cast<std::uint8_t>(row[x] >> 8);
        p[2] = static_cast<std::uint8_t>(row[x]);
      }
    }
    const std::uint8_t* data = samples_row.data();
    std::size_t n = row_bytes;
    if (o.lzw) {
      // The stride is the number of samples a pixel, so red is subtracted from red. The row may be
      // changed in place because it is filled afresh for each strip.
      difference_row(samples_row.data(), row_bytes, samples);
      coded.clear();
      encoder.encode(samples_row.data(), row_bytes, coded);
      data = coded.data();
      n = coded.size();
      if (n > 0xFFFF) return Status::kTooWide;
    }
    // Keeps every offset within the 32 bits of its entry.
    if (end + n > 0xFFFFFFFFu) return Status::kWriteFailed;
    offsets[static_cast<std::size_t>(strip)] = static_cast<std::uint32_t>(end);
    counts[static_cast<std::size_t>(strip)] = static_cast<std::uint16_t>(n);
    if (!out.append(data, n)) return Status::kWriteFailed;
    end += n;
    if (after_row && after_row(strip)) return Status::kStopped;
  }

  // The tables, or the values in their entries where they fit there.
  if (height == 1) {
    std::uint8_t v[4];
    tga::put32(v, offsets[0]);
    if (!out.write_at(value_field(kStripOffsetsEntry), v, 4)) return Status::kWriteFailed;
  } else {
    std::vector<std::uint8_t> table(4 * h);
    for (std::uint32_t i = 0; i < h; ++i) tga::put32(&table[4 * i], offsets[i]);
    if (!out.write_at(offsets_table, table.data(), table.size())) return Status::kWriteFailed;
  }
  if (height <= 2) {
    std::uint8_t v[4] = {};
    // Two counts fill the 4 bytes; with one row the second half stays zero.
    for (std::uint32_t i = 0; i < h; ++i) tga::put16(&v[2 * i], counts[i]);
    if (!out.write_at(value_field(kStripCountsEntry), v, 4)) return Status::kWriteFailed;
  } else {
    std::vector<std::uint8_t> table(2 * h);
    for (std::uint32_t i = 0; i < h; ++i) tga::put16(&table[2 * i], counts[i]);
    if (!out.write_at(counts_table, table.data(), table.size())) return Status::kWriteFailed;
  }
  return Status::kWritten;
}

}  // namespace pictra::tiff
